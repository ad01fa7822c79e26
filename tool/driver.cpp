#include "tool/driver.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tool/dialog_script.h"
#include "tool/jobs.h"
#include "tool/read_ahead.h"

namespace {

constexpr const char* contact_address = "zavedo-dev@zavedo.org";

// One dialog-script file of the run and the first error met on it.
struct OutputFile {
  const char* name;
  std::FILE* file = nullptr;
  int error = 0;                                 // errno of the first failed write, flush or close; 0 while none
  std::unique_ptr<ScriptOutput> text = nullptr;  // the scripts bound for `file`, in large writes
};

// The four outputs in the order in which they are created, written and closed.
struct OutputSet {
  OutputFile files[4] = {{"RMatmosphere.ds"}, {"RMdisplace.ds"}, {"RMlight.ds"}, {"RMshader.ds"}};

  DialogOutputs by_kind() const {
    return {files[0].text.get(), files[1].text.get(), files[2].text.get(), files[3].text.get()};
  }
};

// The progress lines go to a file or a pipe in blocks as large as the
// dialog scripts' writes, instead of the C library's 4 KiB; a terminal keeps
// its line buffering, and so does a buffering chosen by whoever started
// zavedo (stdbuf sets it before main).
void buffer_standard_output() {
  static char buffer[1 << 16];
  if (isatty(STDOUT_FILENO) || __fbufsize(stdout) != 0 || __flbf(stdout) != 0) return;
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

void report_open_failure(const char* name) {
  std::fprintf(stderr, "zavedo: cannot create %s: %s\n", name, std::strerror(errno));
}

// Truncates the file, then keeps it open for appending, so that nothing of an
// earlier run survives.
bool open_output(OutputFile& output) {
  std::FILE* created = std::fopen(output.name, "w");
  if (created == nullptr || std::fclose(created) != 0) {
    report_open_failure(output.name);
    return false;
  }
  output.file = std::fopen(output.name, "a");
  if (output.file == nullptr) {
    report_open_failure(output.name);
    return false;
  }
  output.text = std::make_unique<ScriptOutput>(output.file);
  return true;
}

// Records the reason of a write that failed since the last check, while errno
// still holds it.
void note_write_error(OutputFile& output) {
  if (output.error == 0 && std::ferror(output.file)) output.error = errno != 0 ? errno : EIO;
}

void close_all(OutputSet& outputs) {
  for (OutputFile& output : outputs.files) {
    if (output.file == nullptr) continue;
    if (output.text != nullptr) {
      output.text->flush();
      note_write_error(output);
    }
    if (std::fclose(output.file) != 0 && output.error == 0) output.error = errno;
    output.file = nullptr;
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

void note_write_errors(OutputSet& outputs) {
  for (OutputFile& output : outputs.files) note_write_error(output);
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

void walk_arguments(int argc, char** argv, OutputSet& outputs, int jobs) {
  const DialogOutputs by_kind = outputs.by_kind();
  if (jobs > 1) {
    int count = 0;
    while (1 + count < argc && has_slc_suffix(argv[1 + count])) ++count;
    write_dialog_scripts_ahead(argv + 1, count, by_kind, jobs, [&outputs] { note_write_errors(outputs); });
    return;
  }
  for (int i = 1; i < argc && has_slc_suffix(argv[i]); ++i) {
    const std::string shader_name(argv[i], std::strlen(argv[i]) - 4);
    write_dialog_script(shader_name.c_str(), by_kind);
    note_write_errors(outputs);
  }
}

// Reports every output that lost data; false when there was one.
bool report_write_errors(const OutputSet& outputs) {
  bool all_written = true;
  for (const OutputFile& output : outputs.files) {
    if (output.error == 0) continue;
    std::fprintf(stderr, "zavedo: error writing %s: %s\n", output.name, std::strerror(output.error));
    all_written = false;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "zavedo: error writing standard output: %s\n", std::strerror(errno));
    all_written = false;
  }
  return all_written;
}

}  // namespace

bool has_slc_suffix(const char* argument) {
  const std::size_t length = std::strlen(argument);
  return length >= 4 && std::strcmp(argument + length - 4, ".slc") == 0;
}

std::string format_banner_time(std::time_t when) {
  static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d\n", weekdays[local.tm_wday], months[local.tm_mon],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
  return text;
}

int run_zavedo(int argc, char** argv) {
  buffer_standard_output();
  const int jobs = jobs_of_this_run();
  OutputSet outputs;
  if (!open_all(outputs)) return 1;
  const std::time_t start = std::time(nullptr);
  write_banners(outputs, start);
  note_write_errors(outputs);
  walk_arguments(argc, argv, outputs, jobs);
  close_all(outputs);
  return report_write_errors(outputs) ? 0 : 1;
}
