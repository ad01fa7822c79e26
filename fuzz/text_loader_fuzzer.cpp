// Feeds arbitrary bytes to the compiled shader text loader, through the
// public cycle of one reader: load from memory, query, release.  The reader
// is built here with read blocks of a few bytes (see CMakeLists.txt), so that
// tokens, CR LF pairs and keywords straddle the ends of its blocks.
//
// Every input is loaded twice, with a release in between; the state left by
// the previous input is the starting point of each run, so loads follow
// loads as they do in zavedo.
// Checked after each load: the counts and the records agree, every text the
// reader hands out is readable and was read from the file, positions outside
// 1..count give nothing, a second load of the same file gives the same
// shader, and the shader is the one that a plain model of the format reads
// from the bytes (shader_text_model.h).  Checked after each release: the
// reader is empty.
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "parvex/parvex.h"
#include "shader_text_model.h"

namespace {

// The one reader of the run; it prints nothing.
slc_reader* reader() {
  static slc_reader* const silent = [] {
    slc_reader* made = slc_reader_new();
    FUZZ_CHECK(made != nullptr);
    slc_reader_set_message_callback(made, nullptr, nullptr);
    return made;
  }();
  return silent;
}

// What the loads report as the found path.
constexpr const char* input_name = "memory:fuzzed";

// The reader only hands out texts it read from the file: every text must
// occur in the input.  Tokens never span a line end, so the loader's CR LF
// translation cannot make a text that the raw bytes lack.
bool read_from_input(const char* text, std::string_view file) {
  return std::string_view(text).empty() || file.find(text) != std::string_view::npos;
}

bool is_point_like(int type) {
  return type == ARG_TYPE_POINT || type == ARG_TYPE_COLOR || type == ARG_TYPE_VECTOR || type == ARG_TYPE_NORMAL;
}

// Number of `values` elements a type's default fills; the rest stay 0.
int value_components(int type) {
  if (type == ARG_TYPE_FLOAT) return 1;
  if (is_point_like(type)) return 3;
  if (type == ARG_TYPE_MATRIX) return 16;
  return 0;
}

bool is_argument_type(int type) {
  return (type >= ARG_TYPE_UNKNOWN && type <= ARG_TYPE_STRING) || (type >= ARG_TYPE_VECTOR && type <= ARG_TYPE_MATRIX);
}

// Everything the queries tell about one argument, in comparable form.
struct Argument {
  std::string name;
  int type, storage, detail, flags, array_length;
  bool has_space;
  std::string space;
  std::string text_default;             // string arguments
  std::array<uint32_t, 16> value_bits;  // `values`, bit for bit (NaN-safe)

  bool operator==(const Argument&) const = default;
};

// What a load left in the reader.
struct Loaded {
  int status;
  int type;
  std::string found_path;
  std::string name;
  std::vector<Argument> arguments;

  bool operator==(const Loaded&) const = default;
};

Argument check_argument(const SHADER_ARG& arg, std::string_view file) {
  FUZZ_CHECK(arg.arg_name != nullptr);
  FUZZ_CHECK(read_from_input(arg.arg_name, file));
  FUZZ_CHECK(is_argument_type(arg.arg_type));
  FUZZ_CHECK(arg.storage == ARG_STORAGE_PARAMETER);
  FUZZ_CHECK(arg.detail == ARG_DETAIL_VARYING || arg.detail == ARG_DETAIL_UNIFORM);
  FUZZ_CHECK(arg.space == nullptr || is_point_like(arg.arg_type));
  FUZZ_CHECK(arg.space == nullptr || read_from_input(arg.space, file));

  const bool unknown = arg.arg_type == ARG_TYPE_UNKNOWN;
  FUZZ_CHECK(arg.flags == (unknown ? 0 : ARG_HAS_DEFAULT));
  if (unknown) {
    FUZZ_CHECK(arg.default_value == nullptr);
  } else if (arg.arg_type == ARG_TYPE_STRING) {
    FUZZ_CHECK(arg.default_value != nullptr && arg.default_value != arg.values);
    FUZZ_CHECK(read_from_input(static_cast<const char*>(arg.default_value), file));
  } else {
    FUZZ_CHECK(arg.default_value == arg.values);
  }
  for (int i = value_components(arg.arg_type); i < 16; ++i) FUZZ_CHECK(arg.values[i] == 0.0f);

  Argument seen{arg.arg_name,
                arg.arg_type,
                arg.storage,
                arg.detail,
                arg.flags,
                arg.array_length,
                arg.space != nullptr,
                arg.space != nullptr ? arg.space : "",
                "",
                {}};
  if (arg.arg_type == ARG_TYPE_STRING) seen.text_default = static_cast<const char*>(arg.default_value);
  std::memcpy(seen.value_bits.data(), arg.values, sizeof arg.values);
  return seen;
}

// Positions outside 1..count give nothing.
void check_positions_outside(int count) {
  for (int position : {INT_MIN, -1, 0, count + 1, count + 2, INT_MAX}) {
    FUZZ_CHECK(slc_reader_arg_by_index(reader(), position) == nullptr);
  }
}

// slc_arg_by_name gives the first record of that name.  Its search is linear,
// so only the first records and the last are looked up.
void check_lookup_by_name(const std::vector<Argument>& arguments) {
  constexpr size_t looked_up = 16;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i >= looked_up && i + 1 != arguments.size()) continue;
    const SHADER_ARG* found = slc_reader_arg_by_name(reader(), arguments[i].name.c_str());
    FUZZ_CHECK(found != nullptr && found->arg_name == arguments[i].name);
    size_t first = 0;
    while (arguments[first].name != arguments[i].name) ++first;
    FUZZ_CHECK(found == slc_reader_arg_by_index(reader(), static_cast<int>(first) + 1));
  }
}

Loaded load_and_check(std::string_view file) {
  const ArgType type_before = slc_reader_shader_type(reader());
  Loaded loaded{slc_reader_load_text(reader(), file.data(), file.size(), input_name), 0, "", "", {}};
  FUZZ_CHECK(loaded.status == 0 || loaded.status == -1);
  FUZZ_CHECK(loaded.status == 0 ? slc_reader_reason(reader()) == SLC_REASON_NONE
                                : slc_reader_reason(reader()) != SLC_REASON_NONE);
  FUZZ_CHECK(slc_found_path() == nullptr);  // the default reader is not the one used
  FUZZ_CHECK(slc_reader_found_path(reader()) != nullptr &&
             std::string_view(input_name) == slc_reader_found_path(reader()));
  loaded.found_path = slc_reader_found_path(reader());
  loaded.type = slc_reader_shader_type(reader());

  const int count = slc_reader_arg_count(reader());
  if (loaded.status != 0) {
    // A refused file leaves the reader as the release left it.
    FUZZ_CHECK(loaded.type == type_before);
    FUZZ_CHECK(slc_reader_shader_name(reader()) == nullptr);
    FUZZ_CHECK(count == 0);
  } else {
    FUZZ_CHECK(loaded.type >= ARG_TYPE_SURFACE && loaded.type <= ARG_TYPE_IMAGER);
    FUZZ_CHECK(slc_reader_shader_name(reader()) != nullptr);
    FUZZ_CHECK(read_from_input(slc_reader_shader_name(reader()), file));
    loaded.name = slc_reader_shader_name(reader());
    // Every declaration takes at least its type word from the file.
    FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) <= file.size());
  }
  for (int position = 1; position <= count; ++position) {
    const SHADER_ARG* arg = slc_reader_arg_by_index(reader(), position);
    FUZZ_CHECK(arg != nullptr);
    loaded.arguments.push_back(check_argument(*arg, file));
  }
  check_positions_outside(count);
  check_lookup_by_name(loaded.arguments);
  return loaded;
}

void release_and_check(const Loaded& loaded) {
  slc_reader_release(reader());
  FUZZ_CHECK(slc_reader_arg_count(reader()) == 0);
  FUZZ_CHECK(slc_reader_shader_name(reader()) == nullptr);
  FUZZ_CHECK(slc_reader_found_path(reader()) == nullptr);
  FUZZ_CHECK(slc_reader_arg_by_index(reader(), 1) == nullptr);
  if (!loaded.arguments.empty())
    FUZZ_CHECK(slc_reader_arg_by_name(reader(), loaded.arguments[0].name.c_str()) == nullptr);
  check_positions_outside(0);
}

// The reader's texts end at their first NUL byte; the model's do not.
std::string as_text(const std::string& model_text) { return model_text.c_str(); }

bool same_bits(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }

void check_against_model(const Loaded& loaded, std::string_view file) {
  namespace model = shader_text_model;
  const model::Shader expected = model::Loader(file).load();
  FUZZ_CHECK(loaded.status == expected.status);
  if (expected.status != 0) return;
  FUZZ_CHECK(loaded.type == expected.kind);
  FUZZ_CHECK(loaded.name == as_text(expected.name));
  FUZZ_CHECK(loaded.arguments.size() == expected.arguments.size());
  for (size_t i = 0; i < expected.arguments.size(); ++i) {
    const Argument& arg = loaded.arguments[i];
    const model::Argument& want = expected.arguments[i];
    FUZZ_CHECK(arg.name == as_text(want.name));
    FUZZ_CHECK(arg.type == want.type);
    FUZZ_CHECK(arg.detail == want.detail);
    FUZZ_CHECK(!want.array_length || arg.array_length == *want.array_length);
    FUZZ_CHECK(arg.has_space == want.has_space && arg.space == as_text(want.space));
    FUZZ_CHECK(arg.flags == (want.has_default ? ARG_HAS_DEFAULT : 0));
    FUZZ_CHECK(arg.text_default == as_text(want.text_default));
    for (int k = 0; k < value_components(want.type); ++k) {
      float value;
      std::memcpy(&value, &arg.value_bits[k], sizeof value);
      FUZZ_CHECK(same_bits(value, want.values[k]));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const Loaded first = load_and_check(file);
  check_against_model(first, file);
  release_and_check(first);
  const Loaded second = load_and_check(file);
  FUZZ_CHECK(second == first);
  release_and_check(second);
  return 0;
}
