// A fresh working directory for one test: created under the system's
// temporary directory, entered, and removed afterwards (kept and printed
// when the test failed).
#ifndef ZAVEDO_TESTS_SCRATCH_DIR_H
#define ZAVEDO_TESTS_SCRATCH_DIR_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/test_system.h"

class ScratchDir {
 public:
  ScratchDir() : previous_(std::filesystem::current_path()), path_(make_temporary_directory("zavedo-test-")) {
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(previous_);
    if (::testing::Test::HasFailure()) {
      std::fprintf(stderr, "kept test directory %s\n", path_.string().c_str());
    } else {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// Writes `content` to `path` (relative to the current directory), making its
// parent directories.
inline void write_file(const std::filesystem::path& path, const std::string& content) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

#endif  // ZAVEDO_TESTS_SCRATCH_DIR_H
