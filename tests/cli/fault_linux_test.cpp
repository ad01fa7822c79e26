// zavedo under faults that need Linux: /proc, where nothing can be created,
// /dev/full, where every write fails, and arguments longer than a Windows
// command line holds.
#include "cli/zavedo_runner.h"
#include "common/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class LinuxFaults : public ::testing::Test {
 protected:
  ScratchDir work;
};

TEST_F(LinuxFaults, UnwritableDirectoryIsReported) {
  // Nothing can be created in /proc, whoever runs the test.
  const ProgramRun result = run_zavedo_in("/proc", {"s.slc"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("zavedo: cannot create RMatmosphere.ds: ", 0), 0u) << result.err;
}

TEST_F(LinuxFaults, WriteErrorIsReportedAndSetsTheStatus) {
  write_file("s.slc", "surface s\nparam float Kd 1\n");
  fs::create_symlink("/dev/full", "RMshader.ds");
  const ProgramRun result = run_zavedo_in(work.path(), {"s.slc"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Processing shader = s (surface)\n");
  EXPECT_EQ(result.err, "zavedo: error writing RMshader.ds: No space left on device\n");
  // The other outputs hold their banners, with a 24-character time in place of @TIME@.
  EXPECT_EQ(read_file("RMlight.ds").size(), std::string(normalised_banner).size() - 6 + 24);
}

// Longer than the reader's 64 KiB input block and the writer's 64 KiB buffer.
TEST_F(LinuxFaults, LongNamesAreNeverCut) {
  constexpr std::size_t length = 100000;
  const std::string long_name(length, 'n');
  write_file("s.slc", "surface " + long_name + "\nparam string " + long_name + " \"" + long_name + "\"\n");
  const std::string long_argument = std::string(length, 'x') + ".slc";
  const ProgramRun result = run_zavedo_in(work.path(), {"s.slc", long_argument});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "Processing shader = s (surface)\nProcessing shader = " + std::string(length, 'x') + " (unknown)\n");
  EXPECT_NE(read_file("RMshader.ds").find("\t\tname    " + long_name + "\n\t\toption  " + long_name + "\n"),
            std::string::npos);
  EXPECT_NE(read_file("RMshader.ds").find("\t\tdefault { \"" + long_name + "\" }\n"), std::string::npos);
}

}  // namespace
