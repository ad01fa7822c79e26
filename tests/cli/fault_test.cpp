// zavedo under faults: outputs that cannot be created or written, and inputs
// far larger than any real shader.
#include <fstream>

#include "cli/zavedo_runner.h"
#include "common/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class Faults : public ::testing::Test {
 protected:
  // The tests write through relative paths but run zavedo in work.path(), so both must name the
  // same directory.
  ScratchDir work;
};

TEST_F(Faults, OutputThatCannotBeCreatedStopsBeforeAnyShader) {
  write_file("s.slc", "surface s\n");
  // A directory already holding the name makes opening it for writing fail even for root, which
  // permission bits would not.
  fs::create_directory("RMlight.ds");
  const ProgramRun result = run_zavedo_in(work.path(), {"s.slc"});
  EXPECT_EQ(result.status, 1);
  // No progress line, so the failure came before the first shader was processed.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "zavedo: cannot create RMlight.ds: Is a directory\n");
  // RMshader.ds is created after RMlight.ds, so its absence shows that the run stopped at the
  // failure.
  EXPECT_FALSE(fs::exists("RMshader.ds"));
}

TEST_F(Faults, HundredThousandArgumentsAreAllWritten) {
  std::ofstream shader("many.slc");
  shader << "surface many\n";
  for (int i = 0; i < 100000; ++i) shader << "param float p" << i << ' ' << i << '\n';
  shader.close();
  const ProgramRun result = run_zavedo_in(work.path(), {"many.slc"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string script = read_file("RMshader.ds");
  std::size_t parms = 0;
  // The step past each match keeps find() from returning the same one forever.
  for (std::size_t at = 0; (at = script.find("\tparm {\n", at)) != std::string::npos; ++at) ++parms;
  EXPECT_EQ(parms, 100000u);
  // The two closing braces tie this block to the end of the shader's script, so p99999 must come
  // last. 99999 is below 2^24, so a float holds it exactly.
  EXPECT_NE(script.find("\t\tname    p99999\n\t\toption  p99999\n\t\tlabel   \"p99999 (float)\"\n"
                        "\t\ttype    float\n\t\tdefault { 99999.000000 }\n\t}\n}\n"),
            std::string::npos);
}

TEST_F(Faults, HugeCodeSectionIsSkippedToTheDeclarationAfterIt) {
  {
    // The inner scope closes the stream, which flushes the file before zavedo reads it.
    std::ofstream shader("big.slc");
    shader << "surface big\nparam float a 1\ncode\n";
    const std::string line = "\tmulff $t0 a 2.5 \"label\" _branch_target_17 ; L1: [ ] ( ) -\n";
    for (std::size_t written = 0; written < ZAVEDO_BIG_INPUT_BYTES; written += line.size()) shader << line;
    shader << "param varying float z 2\n";
  }
  const ProgramRun result = run_zavedo_in(work.path(), {"big.slc"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string script = read_file("RMshader.ds");
  EXPECT_NE(script.find("\t\tname    a\n"), std::string::npos);
  EXPECT_NE(script.find("\t\tname    z\n"), std::string::npos);
}

}  // namespace
