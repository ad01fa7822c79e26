#include "tool/listings.h"

#include <cstdlib>
#include <cstring>

int listing_mode_of(const char* setting) {
  if (setting != nullptr && std::strcmp(setting, "0") == 0) return SLC_LISTINGS_OFF;
  if (setting != nullptr && std::strcmp(setting, "eager") == 0) return SLC_LISTINGS_EAGER;
  return SLC_LISTINGS_ON;
}

void apply_listing_setting(slc_reader* reader) {
  slc_reader_set_listing_cache(reader, listing_mode_of(std::getenv("ZAVEDO_LISTINGS")));
}
