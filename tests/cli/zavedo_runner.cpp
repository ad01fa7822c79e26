/*
 * Turns the four output files of a run into text that can be compared between runs made at
 * different times. The time line of each is checked and replaced by a fixed marker, and the
 * resulting map, keyed by file name, is what the comparison takes for both runs.
 */
#include "cli/zavedo_runner.h"

#include <regex>

#include "common/golden_case.h"
#include "common/scratch_dir.h"

const char* const dialog_script_files[4] = {"RMatmosphere.ds", "RMdisplace.ds", "RMlight.ds", "RMshader.ds"};

const char* const normalised_banner =
    "# Houdini RenderMan Dialog Script generated automatically\n"
    "# by zarnds. Contact zavedo-dev@zavedo.org\n"
    "# Generated: @TIME@\n"
    "\n";

std::map<std::string, std::string> normalised_outputs(const std::filesystem::path& directory) {
  // The day needs two digits, as in "Mon Jun 03 09:05:00 2024", and the line feed is part of the
  // match.
  static const std::regex time_line(
      "# Generated: (Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
      "[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n");
  std::map<std::string, std::string> outputs;
  std::string first_time_line;
  for (const char* name : dialog_script_files) {
    std::string content = read_file(directory / name);
    const std::size_t start = content.find("# Generated: ");
    // When start is npos, this search gives npos too.
    const std::size_t end = content.find('\n', start);
    if (start == std::string::npos || end == std::string::npos) {
      ADD_FAILURE() << name << " has no time line";
      // The entry is still stored, so that at() finds all four names later.
      outputs[name] = content;
      continue;
    }
    const std::string line = content.substr(start, end + 1 - start);
    EXPECT_TRUE(std::regex_match(line, time_line)) << name << ": " << line;
    // The first time line found becomes the reference for the files after it.
    if (first_time_line.empty()) first_time_line = line;
    EXPECT_EQ(line, first_time_line) << name << " has another time than " << dialog_script_files[0];
    content.replace(start, line.size(), "# Generated: @TIME@\n");
    outputs[name] = content;
  }
  return outputs;
}

void expect_same_output(const ProgramRun& expected, const std::map<std::string, std::string>& expected_outputs,
                        const ProgramRun& actual, const std::map<std::string, std::string>& actual_outputs) {
  // EXPECT rather than ASSERT lets one failing run report every stream and file that differs.
  EXPECT_TRUE(same_bytes("stdout", expected.out, actual.out));
  EXPECT_TRUE(same_bytes("stderr", expected.err, actual.err));
  for (const char* name : dialog_script_files) {
    EXPECT_TRUE(same_bytes(name, expected_outputs.at(name), actual_outputs.at(name)));
  }
}
