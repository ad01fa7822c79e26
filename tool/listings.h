// Whether zavedo's readers keep listings of the search directories:
// ZAVEDO_LISTINGS, one of the words of SlcListingMode ("off", "on",
// "eager"); on when it is not set.
#ifndef ZAVEDO_LISTINGS_H
#define ZAVEDO_LISTINGS_H

#include "parvex/parvex.h"

// The mode that a ZAVEDO_LISTINGS text names: "off", "on" or "eager", as
// SLC_LISTINGS_OFF, _ON and _EAGER; "0", the setting's earlier word for
// off, is taken too.  False, with `mode` untouched, for any other text.
bool parse_listing_mode(const char* text, SlcListingMode& mode);

// The mode of this run, from ZAVEDO_LISTINGS; on when it is not set.  Warns
// on standard error, and keeps the listings on, when it names no mode.
SlcListingMode listing_mode_of_this_run();

#endif  // ZAVEDO_LISTINGS_H
