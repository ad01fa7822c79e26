/*
 * Turns the setting's text into a listing mode by exact, case-sensitive comparison with a small
 * table of words.
 */
#include "tool/listings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool parse_listing_mode(const char* text, SlcListingMode& mode) {
  const struct {
    const char* word;
    SlcListingMode mode;
  } words[] = {
      {"off", SLC_LISTINGS_OFF}, {"on", SLC_LISTINGS_ON}, {"eager", SLC_LISTINGS_EAGER}, {"0", SLC_LISTINGS_OFF}};
  for (const auto& word : words) {
    if (std::strcmp(text, word.word) == 0) {
      mode = word.mode;
      return true;
    }
  }
  return false;
}

SlcListingMode listing_mode_of_this_run() {
  SlcListingMode mode = SLC_LISTINGS_ON;
  const char* setting = std::getenv("ZAVEDO_LISTINGS");
  // A variable set to empty text is not null and matches no word, so it warns too, and mode keeps
  // its starting value.
  if (setting != nullptr && !parse_listing_mode(setting, mode))
    std::fprintf(stderr, "zavedo: ZAVEDO_LISTINGS is not off, on or eager; the listings stay on\n");
  return mode;
}
