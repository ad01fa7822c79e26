// Reads a shader module: a dynamic library that describes its shader through
// exported data (`shadername`, `shadertype`, `paraminfosize`, `param_info`).
// The module's code is never called; its data is only read.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "parvex/parvex_internal.h"

namespace {

// Indexed by PARAM_INFO.type_code: 1 float, 2 point, 3 color, 4 string,
// 5 integer, 6 vector, 7 normal, 8 hpoint, 9 matrix.
constexpr ArgType module_types[] = {
    ARG_TYPE_UNKNOWN, ARG_TYPE_FLOAT,  ARG_TYPE_POINT,  ARG_TYPE_COLOR,   ARG_TYPE_STRING,
    ARG_TYPE_UNKNOWN, ARG_TYPE_VECTOR, ARG_TYPE_NORMAL, ARG_TYPE_UNKNOWN, ARG_TYPE_MATRIX,
};

ArgType module_type(int code) {
  constexpr int count = static_cast<int>(sizeof module_types / sizeof module_types[0]);
  return code > 0 && code < count ? module_types[code] : ARG_TYPE_UNKNOWN;
}

// 1 constant and 2 uniform are uniform; 3 varying and 4 vertex are varying.
ArgDetail module_detail(int code) {
  if (code == 1 || code == 2) return ARG_DETAIL_UNIFORM;
  if (code == 3 || code == 4) return ARG_DETAIL_VARYING;
  return ARG_DETAIL_UNKNOWN;
}

// The text that an exported `const char *` data object points to, or null;
// an object too small for a pointer counts as absent.
const char* exported_text(void* module, const char* symbol) {
  std::size_t size = 0;
  const void* object = platform_find_symbol(module, symbol, size);
  if (object == nullptr || (size != 0 && size < sizeof(const char*))) return nullptr;
  return *static_cast<const char* const*>(object);
}

// The exported record size, or null when absent or too small to hold one.
const std::int32_t* exported_record_size(void* module) {
  std::size_t size = 0;
  const void* object = platform_find_symbol(module, "paraminfosize", size);
  if (object == nullptr || (size != 0 && size < sizeof(std::int32_t))) return nullptr;
  return static_cast<const std::int32_t*>(object);
}

void read_default(const PARAM_INFO& info, SHADER_ARG& arg) {
  if (info.default_value == nullptr || info.skip_default != 0) return;
  if (info.type_code == 4) {
    // The text stays in the module, which is kept loaded until the release.
    arg.default_value = info.default_value;
    return;
  }
  const int float_count = slc_type_value_count(module_type(info.type_code));
  if (float_count == 0) return;
  std::memcpy(arg.values, info.default_value, sizeof(float) * static_cast<std::size_t>(float_count));
  arg.default_value = arg.values;
}

void read_parameter(HeldShader& shader, const PARAM_INFO& info) {
  SHADER_ARG& arg = shader.new_arg();
  arg.arg_name = shader.texts.copy(info.param_name);
  arg.arg_type = module_type(info.type_code);
  arg.storage = info.is_output != 0 ? ARG_STORAGE_OUTPUTPARAMETER : ARG_STORAGE_PARAMETER;
  arg.detail = module_detail(info.detail_code);
  arg.space = info.space != nullptr ? shader.texts.copy(info.space) : nullptr;
  read_default(info, arg);
  arg.flags = info.default_value != nullptr ? ARG_HAS_DEFAULT : 0;
  arg.array_length = info.array_length > 1 ? info.array_length : 0;
  ++shader.arg_count;
}

// Whether the record's texts and default value may lie in the module: one
// whose pointers leave it is past the end of a table that lacks its end
// record, where the platform does not tell the table's size.
bool within_module(void* module, const PARAM_INFO& info) {
  for (const void* data :
       {static_cast<const void*>(info.param_name), static_cast<const void*>(info.space), info.default_value}) {
    if (data != nullptr && !platform_library_may_hold(module, data)) return false;
  }
  return true;
}

}  // namespace

// The file is named to the dynamic loader with a directory part, so that it
// loads exactly that file; it is looked for only when the loader failed, to
// tell a file gone since the search from one the loader refused.
DsoStatus find_dso(slc_reader& reader, const char* path, void** module, std::string& loader_error) {
  *module = nullptr;
  loader_error.clear();
  const std::string name = is_explicit_path(path) ? std::string(path) : "./" + std::string(path);
  bool out_of_memory = false;
  *module = platform_load_library(name.c_str(), loader_error, out_of_memory);
  if (*module != nullptr) return DsoStatus::loaded;
  if (!out_of_memory && !platform_path_exists(name.c_str())) {
    loader_error.clear();
    return DsoStatus::not_found;
  }
  reader.messages.report("find_dso error: %s\n", loader_error.c_str());
  // A loader that ran out of memory did not refuse the module: the load
  // fails for want of memory, as any other allocation of it would.
  if (out_of_memory) throw std::bad_alloc();
  return DsoStatus::refused;
}

bool slc_read_module_table(slc_reader& reader, const PARAM_INFO* table, long count) {
  for (long i = 0; count < 0 || i < count; ++i) {
    if (table[i].param_name == nullptr) return true;
    if (!within_module(reader.shader.module, table[i])) return false;
    read_parameter(reader.shader, table[i]);
  }
  return false;
}

int slc_load_dso(slc_reader& reader, const char* path) {
  HeldShader& shader = reader.shader;
  const char* name = exported_text(shader.module, "shadername");
  shader.name = shader.texts.copy(name != nullptr ? name : path);

  const char* kind_word = exported_text(shader.module, "shadertype");
  ArgType kind;
  if (kind_word == nullptr || !slc_kind_of_word(kind_word, kind)) return reader.fail(SLC_REASON_NO_KIND);
  shader.type = kind;

  const std::int32_t* record_size = exported_record_size(shader.module);
  if (record_size == nullptr || *record_size != PARAM_INFO_SIZE) {
    reader.messages.report(
        "parvex error: Compiled shader %s reports a different size of the\n"
        "\tPARAM_INFO structure.  Recompile!",
        path);
    return reader.fail(SLC_REASON_RECORD_SIZE);
  }

  shader.arg_count = 0;
  std::size_t table_size = 0;
  const auto* table = static_cast<const PARAM_INFO*>(platform_find_symbol(shader.module, "param_info", table_size));
  if (table == nullptr) {
    reader.messages.report("parvex error: Compiled shader %s exports no param_info table\n", path);
    return reader.fail(SLC_REASON_NO_TABLE);
  }
  const long count = table_size != 0 ? static_cast<long>(table_size / sizeof(PARAM_INFO)) : -1;
  if (!slc_read_module_table(reader, table, count)) {
    reader.messages.report("parvex error: Compiled shader %s has no end record in its param_info table\n", path);
    return reader.fail(SLC_REASON_BAD_TABLE);
  }
  return 0;
}

int slc_load_module(slc_reader& reader, const char* path) {
  std::string loader_error;
  const DsoStatus status = find_dso(reader, path, &reader.shader.module, loader_error);
  if (status == DsoStatus::loaded) return slc_load_dso(reader, path);
  reader.messages.report("Found DSO %s, but couln't dlopen: %s\n", path, loader_error.c_str());
  return status == DsoStatus::refused ? reader.fail(SLC_REASON_MODULE_REFUSED)
                                      : reader.fail(SLC_REASON_OPEN_FAILED, ENOENT);
}
