// zavedo on bad input, the same on every system: each case gives a clear
// answer, and the good shader after it is still written.
#include <map>
#include <string>
#include <vector>

#include "cli/zavedo_runner.h"
#include "common/scratch_dir.h"

namespace {

struct BadInputCase {
  const char* what;
  std::string argument;                    // the bad shader's argument, given before ok.slc
  std::map<std::string, std::string> env;  // added to the run's environment
  std::string name;                        // the shader name of its progress line
  const char* kind;                        // the kind word of its progress line
  const char* err;                         // standard error
};

std::string search_path_of_100_elements() {
  std::string path;
  for (int i = 1; i < 100; ++i) path += "nowhere" + std::to_string(i) + (i % 2 == 0 ? ";" : ":");
  return path + "lib";
}

TEST(BadInput, EachCaseAnswersClearlyAndLosesNothing) {
  const std::string name_255(251, 'a'), name_300(296, 'b');
  const BadInputCase cases[] = {
      {"missing file", "missing.slc", {}, "missing", "unknown", ""},
      {"directory named like a shader",
       "dir.slc",
       {},
       "dir",
       "unknown",
       "parvex error: ./dir.slc is not a regular file\n"},
      {"name of 255 characters", name_255 + ".slc", {}, name_255, "unknown", ""},
      {"name longer than the reader's candidates", name_300 + ".slc", {}, name_300, "unknown", ""},
      {"search path of 100 elements", "far.slc", {{"ZARNSHADERS", search_path_of_100_elements()}}, "far", "light", ""},
  };
  for (const BadInputCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir work;
    write_file("ok.slc", "surface ok\nparam float Kd 1\n");
    write_file("lib/far.slc", "light far\n");
    std::filesystem::create_directory("dir.slc");
    const ProgramRun run = run_zavedo_in(work.path(), {c.argument, "ok.slc"}, c.env);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Processing shader = " + c.name + " (" + c.kind + ")\nProcessing shader = ok (surface)\n");
    EXPECT_EQ(run.err, c.err);
    EXPECT_NE(read_file("RMshader.ds").find("\tname        ok\n"), std::string::npos);
  }
}

}  // namespace
