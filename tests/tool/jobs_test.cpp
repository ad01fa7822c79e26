/*
 * Checks how texts for a thread count and for a listing mode are parsed, through tables of
 * accepted and refused texts.
 */
#include "tool/jobs.h"

#include <gtest/gtest.h>

#include <string>

#include "tool/listings.h"

namespace {

TEST(ParseJobs, TakesPositiveDecimalIntegersOnly) {
  const struct {
    // Zero is the answer for a refused text, so "0" cannot be told from one. Leading zeros do not
    // make a number octal: 0017 gives 17.
    const char* text;
    int jobs;
  } cases[] = {
      {"1", 1},  {"8", 8},  {"16", 16}, {"0017", 17}, {"256", 256}, {"0", 0},    {"", 0},
      {"-2", 0}, {"+4", 0}, {" 4", 0},  {"4 ", 0},    {"4x", 0},    {"four", 0}, {"2.5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_jobs(c.text), c.jobs) << '"' << c.text << '"';
}

TEST(ListingMode, TheWordsOfTheModes) {
  const struct {
    const char* text;
    bool named;
    SlcListingMode mode;  // when named
  } cases[] = {
      {"off", true, SLC_LISTINGS_OFF},
      {"on", true, SLC_LISTINGS_ON},
      {"eager", true, SLC_LISTINGS_EAGER},
      {"0", true, SLC_LISTINGS_OFF},
      {"1", false, {}},
      {"", false, {}},
      {"EAGER", false, {}},
      {"Off", false, {}},
      {"on ", false, {}},
      {"00", false, {}},
      {"eagerly", false, {}},
  };
  // A text that names no mode leaves the mode as it was, whatever it was.
  for (const auto& c : cases) {
    // Two starting values are needed: with one alone, a parser that reset the mode to that value
    // on refusal would pass unnoticed.
    for (const SlcListingMode before : {SLC_LISTINGS_OFF, SLC_LISTINGS_EAGER}) {
      SlcListingMode mode = before;
      EXPECT_EQ(parse_listing_mode(c.text, mode), c.named) << '"' << c.text << '"';
      EXPECT_EQ(mode, c.named ? c.mode : before) << '"' << c.text << '"';
    }
  }
}

TEST(ParseJobs, LargeValuesGiveTheMostThreads) {
  EXPECT_EQ(parse_jobs("257"), max_jobs);
  EXPECT_EQ(parse_jobs("100000"), max_jobs);
  // Four hundred nines fit no built-in integer type, so the limit must hold without relying on
  // overflow.
  EXPECT_EQ(parse_jobs(std::string(400, '9').c_str()), max_jobs);
}

}  // namespace
