#include "tool/driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "tool/command_line.h"
#include "tool/jobs.h"
#include "tool/listings.h"
#include "tool/read_ahead.h"
#include "tool/shader_step.h"
#include "tool/system.h"

namespace {

constexpr const char* contact_address = "zavedo-dev@zavedo.org";

// One dialog-script file of the run.
struct OutputFile {
  const char* name;
  int descriptor = -1;                           // open for appending; -1 while not open
  int close_error = 0;                           // errno of a failed close; 0 while none
  std::unique_ptr<ScriptOutput> text = nullptr;  // the scripts bound for the file, in large writes

  // The errno of the first failure that lost text of this file; 0 when none did.
  int error() const { return text != nullptr && text->error() != 0 ? text->error() : close_error; }
};

// The four outputs in the order in which they are created, written and closed.
struct OutputSet {
  OutputFile files[4] = {{"RMatmosphere.ds"}, {"RMdisplace.ds"}, {"RMlight.ds"}, {"RMshader.ds"}};

  DialogOutputs by_kind(ScriptOutput& progress) const {
    return {files[0].text.get(), files[1].text.get(), files[2].text.get(), files[3].text.get(), &progress};
  }
};

bool ready_standard_streams() {
  int error = 0;
  if (system_ready_standard_streams(error)) return true;
  std::fprintf(stderr, "zavedo: cannot open /dev/null: %s\n", std::strerror(error));
  return false;
}

void report_open_failure(const char* name, int error) {
  std::fprintf(stderr, "zavedo: cannot create %s: %s\n", name, std::strerror(error));
}

// Truncates the file, then keeps it open for appending, so that nothing of an
// earlier run survives.
bool open_output(OutputFile& output) {
  int error = 0;
  const int created = system_open_output(output.name, true, error);
  if (created >= 0) error = system_close(created);
  if (created < 0 || error != 0) {
    report_open_failure(output.name, error);
    return false;
  }
  output.descriptor = system_open_output(output.name, false, error);
  if (output.descriptor < 0) {
    report_open_failure(output.name, error);
    return false;
  }
  output.text = std::make_unique<ScriptOutput>(output.descriptor);
  return true;
}

// A failed close can lose what the system had not yet stored: it counts as a
// failed write, reason included.  The descriptor is gone either way; it is
// never closed twice.
void close_all(OutputSet& outputs) {
  for (OutputFile& output : outputs.files) {
    if (output.descriptor < 0) continue;
    if (output.text != nullptr) output.text->flush();
    output.close_error = system_close(output.descriptor);
    output.descriptor = -1;
  }
}

bool open_all(OutputSet& outputs) {
  for (OutputFile& output : outputs.files) {
    if (!open_output(output)) {
      close_all(outputs);
      return false;
    }
  }
  return true;
}

// Through the output buffer, with the scripts that follow it.
void write_banners(OutputSet& outputs, std::time_t start) {
  const std::string time = format_banner_time(start);
  for (OutputFile& output : outputs.files) {
    *output.text << "# Houdini RenderMan Dialog Script generated automatically\n"
                    "# by zarnds. Contact "
                 << std::string_view(contact_address) << "\n# Generated: " << std::string_view(time) << "\n";
  }
}

// False when a shader was lost (its file found but not read, or not opened
// for want of a resource).  On a terminal each progress line is shown as
// soon as it is written.
bool walk_arguments(const NameList& shaders, ScriptReader& reader, const DialogOutputs& outputs,
                    const ReadAheadSettings& settings) {
  const bool line_by_line = system_is_terminal(standard_output_descriptor);
  const auto after_each = [&outputs, line_by_line] {
    if (line_by_line) outputs.progress->flush();
  };
  if (settings.threads > 1) {
    return write_dialog_scripts_ahead(reader, shaders.data(), shaders.size(), outputs, settings, after_each);
  }
  return write_dialog_scripts(reader, shaders.data(), shaders.size(), outputs, after_each);
}

// Reports every output that lost text; false when there was one.
bool report_write_errors(const OutputSet& outputs, const ScriptOutput& progress) {
  bool all_written = true;
  for (const OutputFile& output : outputs.files) {
    if (output.error() == 0) continue;
    std::fprintf(stderr, "zavedo: error writing %s: %s\n", output.name, std::strerror(output.error()));
    all_written = false;
  }
  if (progress.error() != 0) {
    std::fprintf(stderr, "zavedo: error writing standard output: %s\n", std::strerror(progress.error()));
    all_written = false;
  }
  return all_written;
}

}  // namespace

std::string format_banner_time(std::time_t when) {
  static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm local = system_local_time(when);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d\n", weekdays[local.tm_wday], months[local.tm_mon],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
  return text;
}

namespace {

int run(int argc, char** argv) {
  // Before the standard streams are readied: a list on a closed standard
  // input is an input that cannot be read, not an empty one.
  const CommandLine command = read_command_line(argc, argv);
  if (!ready_standard_streams()) return 1;
  if (command.request != CommandLine::walk) return answer_request(command);
  // The run's settings, read once, before any shader module's code may
  // change the environment.
  ReadAheadSettings settings;
  const int jobs = jobs_of(std::getenv("ZAVEDO_JOBS"));
  settings.listing_mode = listing_mode_of_this_run();
  ScriptReader reader(settings.listing_mode);
  if (!reader.usable()) throw std::bad_alloc();
  OutputSet outputs;
  if (!open_all(outputs)) return 1;
  ScriptOutput progress(standard_output_descriptor);
  const std::time_t start = std::time(nullptr);
  write_banners(outputs, start);
  // Each reading thread holds one shader file open at a time.
  settings.threads = static_cast<std::size_t>(jobs_within_descriptors(jobs));
  const bool all_read = walk_arguments(command.shaders, reader, outputs.by_kind(progress), settings);
  close_all(outputs);
  progress.flush();
  if (command.stop) warn_of_stop(*command.stop);
  const bool all_written = report_write_errors(outputs, progress);
  return all_read && all_written ? 0 : 1;
}

}  // namespace

// Each shader's steps take their own want of memory; what is left is the
// run's start, before any shader.
int run_zavedo(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "zavedo: out of memory\n");
    return 1;
  }
}
