// zavedo under a limit on open files: the reading threads never lose a shader
// that a serial run reads, and a run that loses one does not end as a
// success.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/zavedo_runner.h"
#include "common/golden_case.h"
#include "common/scratch_dir.h"

namespace {

constexpr int shader_count = 2000;

// The undefined-behaviour checker tests whether memory it looks at can be
// read by writing it into a pipe of its own; a sanitizer build gives each
// limit those two descriptors, or the checker reports what it cannot read.
constexpr unsigned checker_descriptors = ZAVEDO_SANITIZER_DESCRIPTORS;

class Descriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* const kinds[] = {"surface", "light", "displacement", "volume"};
    char text[160];
    for (int i = 0; i < shader_count; ++i) {
      const std::string name = "s" + std::to_string(i);
      std::snprintf(text, sizeof text, "version ZARN 2.5.0b\n%s %s\nparam uniform float Kd %d\n", kinds[i % 4],
                    name.c_str(), i);
      write_file(work.path() / (name + ".slc"), text);
      args.push_back(name + ".slc");
    }
    whole = run_zavedo_in(work.path(), args, {{"ZAVEDO_JOBS", "1"}});
    whole_outputs = normalised_outputs(work.path());
    ASSERT_EQ(whole.status, 0);
    ASSERT_EQ(whole.err, "");
  }

  ScratchDir work;
  std::vector<std::string> args;
  ProgramRun whole;
  std::map<std::string, std::string> whole_outputs;
};

struct Limit {
  unsigned open_files;
  const char* jobs;  // 16: the most threads the default gives
};

TEST_F(Descriptors, EnoughForASerialRunIsEnoughForTheThreads) {
  for (const Limit limit : {Limit{8, "1"}, Limit{8, "16"}, Limit{16, "1"}, Limit{16, "16"}}) {
    SCOPED_TRACE(std::to_string(limit.open_files) + " open files, ZAVEDO_JOBS=" + limit.jobs);
    const ProgramRun run =
        run_zavedo_in(work.path(), args, {{"ZAVEDO_JOBS", limit.jobs}}, limit.open_files + checker_descriptors);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(same_bytes("stdout", whole.out, run.out));
    const auto outputs = normalised_outputs(work.path());
    for (const char* name : dialog_script_files)
      EXPECT_TRUE(same_bytes(name, whole_outputs.at(name), outputs.at(name)));
  }
}

TEST_F(Descriptors, TooFewGiveTheWholeOutputOrAFailedRun) {
  for (const char* jobs : {"1", "16"}) {
    SCOPED_TRACE(std::string("ZAVEDO_JOBS=") + jobs);
    const ProgramRun run = run_zavedo_in(work.path(), args, {{"ZAVEDO_JOBS", jobs}}, 7 + checker_descriptors);
    const auto outputs = normalised_outputs(work.path());
    const bool whole_output = run.out == whole.out && outputs == whole_outputs;
    EXPECT_TRUE(whole_output || run.status == 1) << run.status;
    if (!whole_output) {
      EXPECT_NE(run.err.find("Too many open files"), std::string::npos);
    }
  }
}

}  // namespace
