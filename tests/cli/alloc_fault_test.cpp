// Programs of the reader when memory runs out.  Each program runs once on the
// examples (some of them in a search directory), a shader module and a
// missing name to count its heap allocations; then again for every
// allocation K of that run, with alloc_fault_shim making the Kth allocation
// fail, once and from K on.  zavedo is swept in each state its search cache
// can be in: serial and on several threads (whose readers share listings),
// listing lazily and eagerly, in a current directory with and without the
// four files it writes (a directory it changes is listed again after a
// module ran; one it leaves alone keeps its listing).
// Whatever fails, nothing crashes or hangs (nor exits with a status above 2,
// which the C host gives for a reader not left empty), exit status 0 comes
// only with the clean run's output, and every other outcome brings a
// message that the clean run does not give.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "common/program_runner.h"
#include "common/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A run with more allocations than this per mode is sampled at evenly
// spaced K (the first and the last included), so that a sweep stays within
// a few seconds.
constexpr long max_injections_per_mode = 1000;

// Longer than any clean run takes; a run that outlasts it hangs.
constexpr const char* run_time_limit = "60";

const char* const dialog_script_files[] = {"RMatmosphere.ds", "RMdisplace.ds", "RMlight.ds", "RMshader.ds"};

struct SweptProgram {
  std::string program;
  std::vector<std::string> leading_args;  // before the shader names
  bool names_with_extension;              // hands "N.slc" rather than "N"
  std::map<std::string, std::string> env;
  bool outputs_kept = false;  // the four files are there before each run, else removed
};

// The directory of the search path, beside the current directory.
constexpr const char* search_directory = "lib";
// Longer than the search cache's margin for a directory changed just before
// it was listed, so that a directory made by SetUp() can be shared.
constexpr auto settled = std::chrono::milliseconds(120);

// What one run gave: its status, its output (standard output and, for
// zavedo, the dialog scripts with the time line normalised) and its messages.
struct Outcome {
  int status = -1;
  std::string output;
  std::string messages;
  long allocations = -1;  // counted by the shim; -1 when the run ended before its exit
};

std::string normalised(std::string script) {
  const std::size_t start = script.find("# Generated: ");
  const std::size_t end = script.find('\n', start);
  if (start != std::string::npos && end != std::string::npos) script.replace(start, end - start, "# Generated: @TIME@");
  return script;
}

class AllocationSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(search_directory);
    int count = 0;
    for (const std::string& name : shader_names_in(EXAMPLES_DIR)) {
      const fs::path where = count++ % 2 == 0 ? fs::path(".") : fs::path(search_directory);
      fs::copy_file(fs::path(EXAMPLES_DIR) / (name + ".slc"), where / (name + ".slc"));
      names_.push_back(name);
    }
    fs::copy_file(fs::path(ZAVEDO_TEST_MODULE_DIR) / "fullshader.intelnt.slc", "fullshader.intelnt.slc");
    // The module halfway: what it may have changed is looked at again by the
    // look-ups after it, and those meet whatever a failed allocation there
    // left behind.
    names_.insert(names_.begin() + static_cast<std::ptrdiff_t>(names_.size() / 2), "fullshader");
    names_.push_back("nosuch");
  }

  // Runs `swept` with `fault` as the shim's ZAVEDO_ALLOC_FAULT (empty: none).
  // The shim is preloaded through env(1), after timeout(1), so that only the
  // program itself runs with it.
  Outcome run(const SweptProgram& swept, const std::string& fault) {
    for (const char* name : dialog_script_files) {
      if (!swept.outputs_kept) fs::remove(name);
    }
    const fs::path log = work_.path() / "alloc.log";
    fs::remove(log);
    std::vector<std::string> args = {run_time_limit, "/usr/bin/env",
                                     std::string("LD_PRELOAD=") + ZAVEDO_ALLOC_FAULT_SHIM,
                                     "ZAVEDO_ALLOC_FAULT_LOG=" + log.string()};
    if (!fault.empty()) args.push_back("ZAVEDO_ALLOC_FAULT=" + fault);
    args.push_back(swept.program);
    args.insert(args.end(), swept.leading_args.begin(), swept.leading_args.end());
    for (const std::string& name : names_) args.push_back(swept.names_with_extension ? name + ".slc" : name);
    std::map<std::string, std::string> env = swept.env;
    env["ZARNSHADERS"] = search_directory;
    const ProgramRun ran = run_program("/usr/bin/timeout", args, work_.path(), env);

    Outcome outcome;
    outcome.status = ran.status;
    outcome.output = ran.out;
    outcome.messages = ran.err;
    for (const char* name : dialog_script_files) {
      if (fs::exists(name)) outcome.output += std::string("\n==== ") + name + "\n" + normalised(read_file(name));
    }
    std::istringstream counts(read_file(log));
    std::string word;
    counts >> word >> outcome.allocations;
    return outcome;
  }

  // Sweeps every allocation of `swept`'s clean run and checks each outcome.
  void sweep(const SweptProgram& swept) {
    if (swept.outputs_kept) {
      for (const char* name : dialog_script_files) write_file(name, "");
    }
    std::this_thread::sleep_for(settled);
    const Outcome clean = run(swept, "");
    ASSERT_GT(clean.allocations, 0) << "the shim counted nothing: " << clean.messages;
    ASSERT_NE(clean.status, -1);
    const long count = clean.allocations;
    const long injections = std::min(count, max_injections_per_mode);
    long crashes = 0, silent = 0, unreported = 0, failed_runs = 0;
    for (const char* mode : {"once", "from"}) {
      for (long i = 0; i < injections; ++i) {
        const long k = injections == count ? i + 1 : 1 + i * (count - 1) / (injections - 1);
        const std::string fault = std::string(mode) + " " + std::to_string(k);
        const Outcome outcome = run(swept, fault);
        const bool as_clean = outcome.output == clean.output;
        if (as_clean && outcome.status == clean.status) continue;
        ++failed_runs;
        if (outcome.status == -1 || outcome.status > 2) {
          ++crashes;
          ADD_FAILURE() << fault << ": crashed, hung or failed its own check (status " << outcome.status << ")\n"
                        << outcome.output << outcome.messages;
        } else if (outcome.status == 0) {
          ++silent;
          ADD_FAILURE() << fault << ": status 0 without the clean output\n"
                        << first_difference(clean.output, outcome.output) << outcome.messages;
        } else if (!has_new_message(outcome.messages, clean.messages)) {
          ++unreported;
          ADD_FAILURE() << fault << ": status " << outcome.status << " without a message\n" << outcome.messages;
        }
      }
    }
    std::printf(
        "%s: %ld allocations, %ld injections, %ld runs not clean, %ld crashes, %ld silent losses, %ld "
        "unreported\n",
        fs::path(swept.program).filename().c_str(), count, 2 * injections, failed_runs, crashes, silent, unreported);
  }

  // Where `output` first differs from the clean run's, with some of each side.
  static std::string first_difference(const std::string& clean, const std::string& output) {
    std::size_t at = 0;
    while (at < clean.size() && at < output.size() && clean[at] == output[at]) ++at;
    const std::size_t from = at < 80 ? 0 : at - 80;
    return "first difference at byte " + std::to_string(at) + "\n--- clean:\n" + clean.substr(from, 240) +
           "\n--- this run:\n" + output.substr(from, 240) + "\n";
  }

  // True when `messages` hold a line that the clean run's do not.
  static bool has_new_message(const std::string& messages, const std::string& clean) {
    std::istringstream lines(messages);
    for (std::string line; std::getline(lines, line);) {
      if (clean.find(line) == std::string::npos) return true;
    }
    return false;
  }

  ScratchDir work_;
  std::vector<std::string> names_;
};

TEST_F(AllocationSweep, ReaderHost) { sweep({READER_HOST_BINARY, {}, false, {}}); }

// Two readers of one process, the second taking the first one's listings.
TEST_F(AllocationSweep, ReaderHostSharingListings) { sweep({READER_HOST_BINARY, {"--listings=eager"}, false, {}}); }

TEST_F(AllocationSweep, ParvexJson) { sweep({PARVEX_BINARY, {"--json"}, false, {}}); }

// The messages of the parvex command, byte for byte: memory that runs out
// before any shader is looked at, and the first allocation of the reader's
// own that fails.
TEST_F(AllocationSweep, ParvexSaysWhatRanOutOfMemory) {
  names_ = {"plastic"};
  const SweptProgram parvex{PARVEX_BINARY, {}, false, {}};
  const Outcome at_start = run(parvex, "from 1");
  EXPECT_EQ(at_start.status, 1);
  EXPECT_EQ(at_start.output, "");
  EXPECT_EQ(at_start.messages, "parvex: out of memory\n");

  const long count = run(parvex, "").allocations;
  const std::string reader_message = "parvex error: out of memory while loading plastic\n";
  for (long k = 1; k <= count; ++k) {
    const Outcome outcome = run(parvex, "once " + std::to_string(k));
    if (outcome.messages.rfind(reader_message, 0) != 0) continue;
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "plastic:\n  load failed: out_of_memory\n");
    EXPECT_EQ(outcome.messages, reader_message + "parvex: cannot load shader plastic: out of memory\n");
    return;
  }
  ADD_FAILURE() << "no allocation of the reader's failed the load";
}

struct ZavedoCase {
  const char* name;
  const char* jobs;
  const char* listings;
  bool outputs_kept;
};

void PrintTo(const ZavedoCase& c, std::ostream* out) { *out << c.name; }

class ZavedoSweep : public AllocationSweep, public ::testing::WithParamInterface<ZavedoCase> {};

TEST_P(ZavedoSweep, NeitherCrashesNorLosesOutput) {
  const ZavedoCase& c = GetParam();
  sweep({ZAVEDO_BINARY, {}, true, {{"ZAVEDO_JOBS", c.jobs}, {"ZAVEDO_LISTINGS", c.listings}}, c.outputs_kept});
}

const ZavedoCase zavedo_cases[] = {
    {"Serial", "1", "on", false},
    {"SerialEager", "1", "eager", false},
    {"SerialKept", "1", "on", true},
    {"SerialEagerKept", "1", "eager", true},
    {"Threaded", "4", "on", false},
    {"ThreadedEager", "4", "eager", false},
    {"ThreadedKept", "4", "on", true},
    {"ThreadedEagerKept", "4", "eager", true},
    {"SerialWithoutListings", "1", "off", false},
};

INSTANTIATE_TEST_SUITE_P(States, ZavedoSweep, ::testing::ValuesIn(zavedo_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
