#include "common/program_runner.h"

#include <algorithm>
#include <cstdlib>

std::map<std::string, std::string> program_environment(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> all = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}, {"TZ", "UTC"}};
  // The suites run once with zavedo's default thread count and once with the
  // count their ctest registration sets.
  if (const char* jobs = std::getenv("ZAVEDO_JOBS")) all["ZAVEDO_JOBS"] = jobs;
  for (const auto& [key, value] : env) all[key] = value;
  return all;
}

std::vector<std::string> shader_names_in(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() == ".slc") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
