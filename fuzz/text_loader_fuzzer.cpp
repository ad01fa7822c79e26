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
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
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

// Texts and bytes are compared by hand (shader_text_model::same for bytes):
// libFuzzer hooks strcmp, memcmp and the like to learn words from the code
// under test, and the checks' own comparisons would only feed it noise.
bool same_bytes(const char* a, const char* b, size_t length) {
  return shader_text_model::same(std::string_view(a, length), std::string_view(b, length));
}

bool same_text(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// The reader only hands out texts it read from the file: every text must
// occur in the input.  Tokens never span a line end, so the loader's CR LF
// translation cannot make a text that the raw bytes lack.
bool read_from_input(const char* text, std::string_view file) {
  const size_t length = std::strlen(text);
  if (length == 0) return true;
  const char* const end = file.data() + file.size();
  for (const char* at = file.data(); static_cast<size_t>(end - at) >= length; ++at) {
    at = static_cast<const char*>(std::memchr(at, text[0], static_cast<size_t>(end - at) - length + 1));
    if (at == nullptr) return false;
    if (same_bytes(at, text, length)) return true;
  }
  return false;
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

const char* string_default(const SHADER_ARG& arg) { return static_cast<const char*>(arg.default_value); }

bool is_argument_type(int type) {
  return (type >= ARG_TYPE_UNKNOWN && type <= ARG_TYPE_STRING) || (type >= ARG_TYPE_VECTOR && type <= ARG_TYPE_MATRIX);
}

// The records a load left, in order; kept across runs.
using Records = std::vector<const SHADER_ARG*>;

// The fixed-size fields of an argument record; its values bit for bit, so
// that NaNs compare.
struct Fields {
  int type, storage, detail, flags, array_length;
  uint32_t value_bits[16];
};

// Everything the queries tell about a loaded shader, field after field, as
// one byte string: two loads of the same file must give the same bytes.  The
// buffer is kept across runs, so that a run allocates nothing for it.
class Description {
 public:
  void clear() { size_ = 0; }
  void add(int value) { append(&value, sizeof value); }
  // A null pointer, or a text with its terminating NUL.
  void add(const char* text) {
    put(text == nullptr ? 'n' : 't');
    if (text == nullptr) return;
    do {
      put(*text);
    } while (*text++ != '\0');
  }
  void add(const Fields& fields) { append(&fields, sizeof fields); }
  bool operator==(const Description& other) const {
    return size_ == other.size_ && same_bytes(bytes_.get(), other.bytes_.get(), size_);
  }

 private:
  void put(char c) {
    if (size_ == capacity_) grow(size_ + 1);
    bytes_[size_++] = c;
  }
  void append(const void* data, size_t length) {
    if (capacity_ - size_ < length) grow(size_ + length);
    std::memcpy(bytes_.get() + size_, data, length);
    size_ += length;
  }
  void grow(size_t needed) {
    const size_t capacity = std::max(needed, 2 * capacity_);
    auto bigger = std::make_unique<char[]>(capacity);
    if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
    bytes_ = std::move(bigger);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0, capacity_ = 0;
};

void check_argument(const SHADER_ARG& arg, std::string_view file) {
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
    FUZZ_CHECK(read_from_input(string_default(arg), file));
  } else {
    FUZZ_CHECK(arg.default_value == arg.values);
  }
  for (int i = value_components(arg.arg_type); i < 16; ++i) FUZZ_CHECK(arg.values[i] == 0.0f);
}

void describe_argument(const SHADER_ARG& arg, Description& out) {
  out.add(arg.arg_name);
  out.add(arg.space);
  out.add(arg.arg_type == ARG_TYPE_STRING ? string_default(arg) : nullptr);
  Fields fields{arg.arg_type, arg.storage, arg.detail, arg.flags, arg.array_length, {}};
  for (int i = 0; i < 16; ++i) fields.value_bits[i] = std::bit_cast<uint32_t>(arg.values[i]);
  out.add(fields);
}

// Positions outside 1..count give nothing.
void check_positions_outside(int count) {
  for (int position : {INT_MIN, -1, 0, count + 1, count + 2, INT_MAX}) {
    FUZZ_CHECK(slc_reader_arg_by_index(reader(), position) == nullptr);
  }
}

// slc_arg_by_name gives the first record of that name.  Its search is linear,
// so only the first records and the last are looked up.
void check_lookup_by_name(const Records& records) {
  constexpr size_t looked_up = 16;
  for (size_t i = 0; i < records.size(); ++i) {
    if (i >= looked_up && i + 1 != records.size()) continue;
    const char* name = records[i]->arg_name;
    const SHADER_ARG* found = slc_reader_arg_by_name(reader(), name);
    FUZZ_CHECK(found != nullptr && same_text(found->arg_name, name));
    size_t first = 0;
    while (!same_text(records[first]->arg_name, name)) ++first;
    FUZZ_CHECK(found == records[first]);
  }
}

// Loads `file`, checks what the reader holds and describes it into `out`;
// `records` are then the reader's records in order.  Returns the load's
// status.
int load_and_check(std::string_view file, Description& out, Records& records) {
  const ArgType type_before = slc_reader_shader_type(reader());
  const int status = slc_reader_load_text(reader(), file.data(), file.size(), input_name);
  FUZZ_CHECK(status == 0 || status == -1);
  FUZZ_CHECK(status == 0 ? slc_reader_reason(reader()) == SLC_REASON_NONE
                         : slc_reader_reason(reader()) != SLC_REASON_NONE);
  FUZZ_CHECK(slc_found_path() == nullptr);  // the default reader is not the one used
  FUZZ_CHECK(slc_reader_found_path(reader()) != nullptr && same_text(slc_reader_found_path(reader()), input_name));
  const ArgType type = slc_reader_shader_type(reader());
  const int count = slc_reader_arg_count(reader());
  if (status != 0) {
    // A refused file leaves the reader as the release left it.
    FUZZ_CHECK(type == type_before);
    FUZZ_CHECK(slc_reader_shader_name(reader()) == nullptr);
    FUZZ_CHECK(count == 0);
  } else {
    FUZZ_CHECK(type >= ARG_TYPE_SURFACE && type <= ARG_TYPE_IMAGER);
    FUZZ_CHECK(slc_reader_shader_name(reader()) != nullptr);
    FUZZ_CHECK(read_from_input(slc_reader_shader_name(reader()), file));
    // Every declaration takes at least its type word from the file.
    FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) <= file.size());
  }

  out.clear();
  for (int field : {status, static_cast<int>(type), count}) out.add(field);
  out.add(slc_reader_found_path(reader()));
  out.add(slc_reader_shader_name(reader()));
  records.clear();
  for (int position = 1; position <= count; ++position) {
    const SHADER_ARG* arg = slc_reader_arg_by_index(reader(), position);
    FUZZ_CHECK(arg != nullptr);
    check_argument(*arg, file);
    describe_argument(*arg, out);
    records.push_back(arg);
  }
  check_positions_outside(count);
  check_lookup_by_name(records);
  return status;
}

// `first_name` is the name of the first argument the released shader had,
// or null.
void release_and_check(const char* first_name) {
  slc_reader_release(reader());
  FUZZ_CHECK(slc_reader_arg_count(reader()) == 0);
  FUZZ_CHECK(slc_reader_shader_name(reader()) == nullptr);
  FUZZ_CHECK(slc_reader_found_path(reader()) == nullptr);
  FUZZ_CHECK(slc_reader_arg_by_index(reader(), 1) == nullptr);
  if (first_name != nullptr) FUZZ_CHECK(slc_reader_arg_by_name(reader(), first_name) == nullptr);
  check_positions_outside(0);
}

// The reader's texts end at their first NUL byte; the model's do not.
bool same_as_model(const char* text, const std::string& model_text) { return same_text(text, model_text.c_str()); }

bool same_bits(float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); }

// Compares what the reader holds with the shader the model reads.
void check_against_model(int status, std::string_view file, const Records& records) {
  namespace model = shader_text_model;
  static model::Loader model_loader;
  const model::Shader& expected = model_loader.load(file);
  FUZZ_CHECK(status == expected.status);
  if (expected.status != 0) return;
  FUZZ_CHECK(slc_reader_shader_type(reader()) == expected.kind);
  FUZZ_CHECK(same_as_model(slc_reader_shader_name(reader()), expected.name));
  FUZZ_CHECK(records.size() == expected.arguments.size());
  for (size_t i = 0; i < expected.arguments.size(); ++i) {
    const SHADER_ARG& arg = *records[i];
    const model::Argument& want = expected.arguments[i];
    FUZZ_CHECK(same_as_model(arg.arg_name, want.name));
    FUZZ_CHECK(arg.arg_type == want.type);
    FUZZ_CHECK(arg.detail == want.detail);
    FUZZ_CHECK(!want.array_length || arg.array_length == *want.array_length);
    FUZZ_CHECK((arg.space != nullptr) == want.has_space &&
               same_as_model(arg.space != nullptr ? arg.space : "", want.space));
    FUZZ_CHECK(arg.flags == (want.has_default ? ARG_HAS_DEFAULT : 0));
    FUZZ_CHECK(same_as_model(arg.arg_type == ARG_TYPE_STRING ? string_default(arg) : "", want.text_default));
    for (int k = 0; k < value_components(want.type); ++k) FUZZ_CHECK(same_bits(arg.values[k], want.values[k]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Description first, second;
  static Records records;
  static std::string first_name;
  const std::string_view file(reinterpret_cast<const char*>(data), size);

  const int status = load_and_check(file, first, records);
  check_against_model(status, file, records);
  const bool has_arguments = !records.empty();
  if (has_arguments) first_name = records[0]->arg_name;
  release_and_check(has_arguments ? first_name.c_str() : nullptr);

  load_and_check(file, second, records);
  FUZZ_CHECK(second == first);
  release_and_check(has_arguments ? first_name.c_str() : nullptr);
  return 0;
}
