// The C++ half of the Python module: a reader behind a lock, and copies of
// what its loads give.  Nothing here touches Python, so all of it runs with
// the interpreter lock released.
//
// A load copies everything the reader holds and releases the reader at once:
// the copies never point into the reader, so they stay valid after it loads
// another shader or is freed.  Texts are copied as the reader's bytes.
#ifndef PARVEX_PYTHON_READER_COPY_H
#define PARVEX_PYTHON_READER_COPY_H

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parvex/parvex.h"

// One argument of a loaded shader, copied out of its SHADER_ARG record.
struct ParameterCopy {
  std::string name;                          // the argument's name
  ArgType type = ARG_TYPE_UNKNOWN;           // argument type
  ArgStorage storage = ARG_STORAGE_UNKNOWN;  // parameter or outputparameter
  ArgDetail detail = ARG_DETAIL_UNKNOWN;     // varying, uniform or unknown
  std::optional<std::string> space;          // space of the default value
  bool has_default = false;                  // the source declares a default (ARG_HAS_DEFAULT)
  int array_length = 0;                      // element count of an array, 0 for a single value
  int value_count = 0;                       // floats of `values` that form the default: 0, 1, 3 or 16
  std::array<float, 16> values{};            // the numeric default, in source order
  std::optional<std::string> text;           // the default of a string argument
};

// A loaded shader.
struct ShaderCopy {
  std::optional<std::string> request;     // the name it was asked for; none for an unnamed text in memory
  std::string name;                       // the shader's own name
  ArgType kind = ARG_TYPE_UNKNOWN;        // surface ... imager
  std::optional<std::string> found_path;  // the file loaded; none for an unnamed text in memory
  bool is_module = false;                 // a shader module rather than a text file
  std::string messages;                   // what the load reported (a version warning)
  std::vector<ParameterCopy> parameters;  // in declaration order
};

// A failed load; thrown by Reader.
struct LoadFailure {
  std::optional<std::string> request;     // the name asked for; none for an unnamed text in memory
  SlcReason reason = SLC_REASON_NONE;     // why the load failed
  int error_number = 0;                   // errno for open_failed and read_failed
  std::optional<std::string> found_path;  // the file found, when one was
  std::string messages;                   // what the load reported
};

// One slc_reader behind a lock, so that threads sharing a Reader take turns.
// The reader prints nothing: its messages are kept for the caller.
class Reader {
 public:
  Reader();  // throws std::bad_alloc

  // Finds and loads shader `name`; throws LoadFailure.
  ShaderCopy load(const std::string& name);
  // Loads a compiled shader text from memory; `found_path` names it in the
  // messages and in ShaderCopy::found_path.  Throws LoadFailure.
  ShaderCopy load_text(std::string_view data, const std::optional<std::string>& found_path);

  std::optional<std::string> path();
  void set_path(const std::string& path);  // a leading '&' appends
  void set_listing_cache(bool on);         // off in a new Reader; on reads search directories once
  std::string messages();                  // the messages of the last load

 private:
  struct Free {
    void operator()(slc_reader* reader) const { slc_reader_free(reader); }
  };

  ShaderCopy take_outcome(bool loaded, bool is_module, const std::optional<std::string>& request);

  std::mutex lock_;                           // taken by every use of reader_
  std::unique_ptr<slc_reader, Free> reader_;  // holds a shader only inside load() and load_text()
};

#endif  // PARVEX_PYTHON_READER_COPY_H
