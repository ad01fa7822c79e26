/*
 * Checks the suffix test for .slc names and the text form of banner times, the latter with the
 * time zone pinned so that results do not depend on the machine's own zone.
 */
#include "tool/driver.h"

#include <gtest/gtest.h>

#include "common/test_system.h"

namespace {

TEST(HasSlcSuffix, ExactLowerCaseSuffixOfFourCharacters) {
  for (const char* accepted : {"plastic.slc", ".slc", "dir/x.slc", "a.intelnt.slc"}) {
    EXPECT_TRUE(has_slc_suffix(accepted)) << accepted;
  }
  for (const char* refused : {"plastic.SLC", "slc", "", "plastic.sl", "plastic.slc ", "plastic.slcx", "b.txt"}) {
    EXPECT_FALSE(has_slc_suffix(refused)) << refused;
  }
}

class BannerTime : public ::testing::Test {
 protected:
  void SetUp() override { set_variable("TZ", "UTC"); }
};

TEST_F(BannerTime, HasTheFixedFormWithATwoDigitDay) {
  EXPECT_EQ(format_banner_time(1694250487), "Sat Sep 09 09:08:07 2023\n");
  EXPECT_EQ(format_banner_time(0), "Thu Jan 01 00:00:00 1970\n");
  EXPECT_EQ(format_banner_time(1798761599), "Thu Dec 31 23:59:59 2026\n");
}

TEST_F(BannerTime, IsLocalTime) {
  // EST5 is five hours behind UTC with no daylight saving, so 09:08:07 in the test above becomes
  // 04:08:07 here.
  set_variable("TZ", "EST5");
  EXPECT_EQ(format_banner_time(1694250487), "Sat Sep 09 04:08:07 2023\n");
}

}  // namespace
