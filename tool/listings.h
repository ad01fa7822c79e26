// Whether zavedo's readers keep listings of the search directories:
// ZAVEDO_LISTINGS, on unless it is 0.
#ifndef ZAVEDO_LISTINGS_H
#define ZAVEDO_LISTINGS_H

#include "parvex/parvex.h"

// The reader's search-cache mode for a ZAVEDO_LISTINGS text (null: not
// set): "0" is off, "eager" reads every directory at its first look-up,
// anything else (unset included) reads a directory once that pays.
int listing_mode_of(const char* setting);

#endif  // ZAVEDO_LISTINGS_H
