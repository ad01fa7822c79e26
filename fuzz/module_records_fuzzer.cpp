// Feeds arbitrary parameter tables to the conversion of a shader module's
// `param_info` records into argument records, from memory, with and without
// a known table size.  Each result is checked against a plain model of the
// conversion written from the record layout: names and spaces copied, the
// type and detail codes mapped, defaults copied only where the type has
// numbers and the record asks for them, string defaults pointing at the
// module's own text, the table ending at its first record without a name.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "parvex/parvex_internal.h"

namespace {

// Reads the fuzz input front to back; zeros once it is used up.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return used_ < size_ ? data_[used_++] : 0; }
  int32_t int32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | byte();
    return static_cast<int32_t>(value);
  }
  std::string text() {
    std::string result(byte() % 24, '\0');
    for (char& c : result) c = static_cast<char>(byte() % 255 + 1);  // no NUL inside
    return result;
  }
  bool empty() const { return used_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t used_ = 0;
};

// One record and the storage its pointers point into.
struct Record {
  std::string name, space, text_default;
  bool named = true, has_space = false, has_default = false;
  float values[16] = {};
  PARAM_INFO info{};
};

struct ModelType {
  ArgType type;
  int floats;
};

ModelType model_type(int code) {
  switch (code) {
    case 1:
      return {ARG_TYPE_FLOAT, 1};
    case 2:
      return {ARG_TYPE_POINT, 3};
    case 3:
      return {ARG_TYPE_COLOR, 3};
    case 4:
      return {ARG_TYPE_STRING, 0};
    case 6:
      return {ARG_TYPE_VECTOR, 3};
    case 7:
      return {ARG_TYPE_NORMAL, 3};
    case 9:
      return {ARG_TYPE_MATRIX, 16};
    default:
      return {ARG_TYPE_UNKNOWN, 0};
  }
}

ArgDetail model_detail(int code) {
  if (code == 1 || code == 2) return ARG_DETAIL_UNIFORM;
  if (code == 3 || code == 4) return ARG_DETAIL_VARYING;
  return ARG_DETAIL_UNKNOWN;
}

std::vector<Record> records_from(Bytes& bytes) {
  std::vector<Record> records(bytes.byte() % 40);
  for (Record& record : records) {
    record.named = bytes.byte() % 16 != 0;
    record.name = bytes.text();
    record.has_space = bytes.byte() % 2 != 0;
    record.space = bytes.text();
    record.has_default = bytes.byte() % 4 != 0;
    record.text_default = bytes.text();
    for (float& value : record.values) value = static_cast<float>(bytes.int32()) / 256.0f;
    PARAM_INFO& info = record.info;
    info.type_code = static_cast<signed char>(bytes.byte() % 12 - 1);
    info.detail_code = static_cast<signed char>(bytes.byte() % 7 - 1);
    info.skip_default = bytes.byte() % 3 == 0 ? bytes.byte() : 0;
    info.is_output = bytes.byte() % 2 == 0 ? 0 : bytes.byte() | 1;
    info.array_length = bytes.int32();
  }
  return records;
}

// Points each record at its own storage; `table` is what the module exports.
std::vector<PARAM_INFO> table_of(std::vector<Record>& records) {
  std::vector<PARAM_INFO> table;
  for (Record& record : records) {
    PARAM_INFO info = record.info;
    info.param_name = record.named ? record.name.c_str() : nullptr;
    info.space = record.has_space ? record.space.c_str() : nullptr;
    const void* data = info.type_code == 4 ? static_cast<const void*>(record.text_default.c_str()) : record.values;
    info.default_value = record.has_default ? data : nullptr;
    table.push_back(info);
  }
  return table;
}

void check_record(const SHADER_ARG& arg, const Record& record) {
  const PARAM_INFO& info = record.info;
  const ModelType type = model_type(info.type_code);
  FUZZ_CHECK(arg.arg_name != nullptr && arg.arg_name == record.name);
  FUZZ_CHECK(arg.arg_name != record.name.c_str());  // a copy, not the module's text
  FUZZ_CHECK(arg.arg_type == type.type);
  FUZZ_CHECK(arg.storage == (info.is_output != 0 ? ARG_STORAGE_OUTPUTPARAMETER : ARG_STORAGE_PARAMETER));
  FUZZ_CHECK(arg.detail == model_detail(info.detail_code));
  FUZZ_CHECK(record.has_space ? arg.space != nullptr && arg.space == record.space : arg.space == nullptr);
  FUZZ_CHECK(arg.flags == (record.has_default ? ARG_HAS_DEFAULT : 0));
  FUZZ_CHECK(arg.array_length == (info.array_length > 1 ? info.array_length : 0));
  const bool copied = record.has_default && info.skip_default == 0;
  if (copied && info.type_code == 4) {
    FUZZ_CHECK(arg.default_value == record.text_default.c_str());
  } else if (copied && type.floats > 0) {
    FUZZ_CHECK(arg.default_value == arg.values);
    FUZZ_CHECK(std::memcmp(arg.values, record.values, sizeof(float) * type.floats) == 0);
  } else {
    FUZZ_CHECK(arg.default_value == nullptr);
  }
  for (int i = copied ? type.floats : 0; i < 16; ++i) FUZZ_CHECK(arg.values[i] == 0.0f);
}

slc_reader& reader() {
  static slc_reader* const made = slc_reader_new();
  FUZZ_CHECK(made != nullptr);
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes bytes(data, size);
  const bool size_known = bytes.byte() % 2 == 0;
  std::vector<Record> records = records_from(bytes);
  const std::vector<PARAM_INFO> table = table_of(records);
  size_t end = 0;
  while (end < records.size() && records[end].named) ++end;
  // Without a known size the table must end in a record without a name.
  if (!size_known && end == records.size()) return 0;

  slc_reader& target = reader();
  const long count = size_known ? static_cast<long>(table.size()) : -1;
  const bool ended = slc_read_module_table(target, table.data(), count);
  FUZZ_CHECK(ended == (end < records.size()));
  FUZZ_CHECK(slc_reader_arg_count(&target) == static_cast<int>(end));
  for (size_t i = 0; i < end; ++i) {
    const SHADER_ARG* arg = slc_reader_arg_by_index(&target, static_cast<int>(i) + 1);
    FUZZ_CHECK(arg != nullptr);
    check_record(*arg, records[i]);
  }
  FUZZ_CHECK(slc_reader_arg_by_index(&target, static_cast<int>(end) + 1) == nullptr);
  slc_reader_release(&target);
  FUZZ_CHECK(slc_reader_arg_count(&target) == 0);
  return 0;
}
