#include "tool/jobs.h"

#include <gtest/gtest.h>

#include <string>

#include "tool/listings.h"

namespace {

TEST(ParseJobs, TakesPositiveDecimalIntegersOnly) {
  const struct {
    const char* text;
    int jobs;
  } cases[] = {
      {"1", 1},  {"8", 8},  {"16", 16}, {"0017", 17}, {"256", 256}, {"0", 0},    {"", 0},
      {"-2", 0}, {"+4", 0}, {" 4", 0},  {"4 ", 0},    {"4x", 0},    {"four", 0}, {"2.5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_jobs(c.text), c.jobs) << '"' << c.text << '"';
}

TEST(ListingMode, OnUnlessZeroEagerOnRequest) {
  const struct {
    const char* text;
    int mode;
  } cases[] = {
      {nullptr, SLC_LISTINGS_ON}, {"1", SLC_LISTINGS_ON},        {"", SLC_LISTINGS_ON},      {"00", SLC_LISTINGS_ON},
      {"0", SLC_LISTINGS_OFF},    {"eager", SLC_LISTINGS_EAGER}, {"EAGER", SLC_LISTINGS_ON}, {"0 ", SLC_LISTINGS_ON},
  };
  for (const auto& c : cases) EXPECT_EQ(listing_mode_of(c.text), c.mode) << (c.text != nullptr ? c.text : "unset");
}

TEST(ParseJobs, LargeValuesGiveTheMostThreads) {
  EXPECT_EQ(parse_jobs("257"), max_jobs);
  EXPECT_EQ(parse_jobs("100000"), max_jobs);
  EXPECT_EQ(parse_jobs(std::string(400, '9').c_str()), max_jobs);
}

}  // namespace
