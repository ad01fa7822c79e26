// Feeds arbitrary bytes to the compiled shader text loader as a shader file,
// through the reader's public cycle: load by name, query, release.
//
// Every input is written to the same file in a private directory and loaded
// twice, with a release in between; the state left by the previous input is
// the starting point of each run, so loads follow loads as they do in zavedo.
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
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "parvex/parvex.h"
#include "shader_text_model.h"

namespace {

// The directory and the one shader file in it; removed at exit.
struct ShaderFile {
  std::string directory;  // private temporary directory
  std::string name;       // what slc_load_shader is given: explicit, no extension
  std::string path;       // the file the reader must find: name + ".slc"
};

ShaderFile& shader_file() {
  static ShaderFile file;
  return file;
}

void remove_shader_file() {
  std::remove(shader_file().path.c_str());
  rmdir(shader_file().directory.c_str());
}

void make_shader_directory() {
  const std::string directory = make_private_directory();
  shader_file() = {directory, directory + "/fuzzed", directory + "/fuzzed.slc"};
  std::atexit(remove_shader_file);
}

void write_shader_file(std::string_view bytes) {
  std::FILE* out = std::fopen(shader_file().path.c_str(), "wb");
  FUZZ_CHECK(out != nullptr);
  FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size());
  FUZZ_CHECK(std::fclose(out) == 0);
}

// The reader takes its file in blocks of this size; a file is cut into them
// at multiples of it.
constexpr size_t reader_block_bytes = 64 * 1024;

// The bytes written for an input.  Short inputs never reach the end of the
// reader's first block, so one input in eight (chosen by its hash, so that
// the choice is stable) is written with a run of line feeds inserted at a
// point of the input such that the block boundary falls at another point of
// it: tokens, CR LF pairs and keywords then straddle the boundary.  The model
// reads the same bytes, so any layout is fair.
std::string file_bytes(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t hash = std::hash<std::string>{}(input);
  if (hash % 8 != 0 || size >= reader_block_bytes) return input;
  const size_t cut = (hash >> 3) % (size + 1);
  const size_t boundary_after_cut = (hash >> 16) % (size - cut + 1);
  return input.substr(0, cut) + std::string(reader_block_bytes - cut - boundary_after_cut, '\n') + input.substr(cut);
}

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
    FUZZ_CHECK(slc_arg_by_index(position) == nullptr);
  }
}

// slc_arg_by_name gives the first record of that name.  Its search is linear,
// so only the first records and the last are looked up.
void check_lookup_by_name(const std::vector<Argument>& arguments) {
  constexpr size_t looked_up = 16;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i >= looked_up && i + 1 != arguments.size()) continue;
    const SHADER_ARG* found = slc_arg_by_name(arguments[i].name.c_str());
    FUZZ_CHECK(found != nullptr && found->arg_name == arguments[i].name);
    size_t first = 0;
    while (arguments[first].name != arguments[i].name) ++first;
    FUZZ_CHECK(found == slc_arg_by_index(static_cast<int>(first) + 1));
  }
}

Loaded load_and_check(std::string_view file) {
  const ArgType type_before = slc_shader_type();
  Loaded loaded{slc_load_shader(shader_file().name.c_str()), 0, "", "", {}};
  FUZZ_CHECK(loaded.status == 0 || loaded.status == -1);
  FUZZ_CHECK(slc_found_path() != nullptr && shader_file().path == slc_found_path());
  loaded.found_path = slc_found_path();
  loaded.type = slc_shader_type();

  const int count = slc_arg_count();
  if (loaded.status != 0) {
    // A refused file leaves the reader as the release left it.
    FUZZ_CHECK(loaded.type == type_before);
    FUZZ_CHECK(slc_shader_name() == nullptr);
    FUZZ_CHECK(count == 0);
  } else {
    FUZZ_CHECK(loaded.type >= ARG_TYPE_SURFACE && loaded.type <= ARG_TYPE_IMAGER);
    FUZZ_CHECK(slc_shader_name() != nullptr);
    FUZZ_CHECK(read_from_input(slc_shader_name(), file));
    loaded.name = slc_shader_name();
    // Every declaration takes at least its type word from the file.
    FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) <= file.size());
  }
  for (int position = 1; position <= count; ++position) {
    const SHADER_ARG* arg = slc_arg_by_index(position);
    FUZZ_CHECK(arg != nullptr);
    loaded.arguments.push_back(check_argument(*arg, file));
  }
  check_positions_outside(count);
  check_lookup_by_name(loaded.arguments);
  return loaded;
}

void release_and_check(const Loaded& loaded) {
  slc_release_shader();
  FUZZ_CHECK(slc_arg_count() == 0);
  FUZZ_CHECK(slc_shader_name() == nullptr);
  FUZZ_CHECK(slc_found_path() == nullptr);
  FUZZ_CHECK(slc_arg_by_index(1) == nullptr);
  if (!loaded.arguments.empty()) FUZZ_CHECK(slc_arg_by_name(loaded.arguments[0].name.c_str()) == nullptr);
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  make_shader_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = file_bytes(data, size);
  write_shader_file(file);
  const Loaded first = load_and_check(file);
  check_against_model(first, file);
  release_and_check(first);
  const Loaded second = load_and_check(file);
  FUZZ_CHECK(second == first);
  release_and_check(second);
  return 0;
}
