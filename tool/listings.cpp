#include "tool/listings.h"

#include <cstring>

int listing_mode_of(const char* setting) {
  if (setting != nullptr && std::strcmp(setting, "0") == 0) return SLC_LISTINGS_OFF;
  if (setting != nullptr && std::strcmp(setting, "eager") == 0) return SLC_LISTINGS_EAGER;
  return SLC_LISTINGS_ON;
}
