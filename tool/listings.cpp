#include "tool/listings.h"

#include <cstdlib>
#include <cstring>

int listing_mode_of(const char* setting) {
  if (setting != nullptr && std::strcmp(setting, "0") == 0) return SLC_LISTINGS_OFF;
  if (setting != nullptr && std::strcmp(setting, "eager") == 0) return SLC_LISTINGS_EAGER;
  return SLC_LISTINGS_ON;
}

// Read once: readers are made on reading threads and for each shader module
// found ahead, and every one of them takes the setting the run started with.
void apply_listing_setting(slc_reader* reader) {
  static const int mode = listing_mode_of(std::getenv("ZAVEDO_LISTINGS"));
  slc_reader_set_listing_cache(reader, mode);
}
