// Reads a shader module: a dynamic library that describes its shader through
// exported data (`shadername`, `shadertype`, `paraminfosize`, `param_info`).
// The module's code is never called; its data is only read.
#include <cstring>

#include "parvex/parvex_internal.h"

namespace {

struct ModuleType {
  ArgType type;
  int float_count;  // floats copied from the default data; 0 copies nothing
};

// Indexed by PARAM_INFO.type_code: 1 float, 2 point, 3 color, 4 string,
// 5 integer, 6 vector, 7 normal, 8 hpoint, 9 matrix.
constexpr ModuleType module_types[] = {
    {ARG_TYPE_UNKNOWN, 0}, {ARG_TYPE_FLOAT, 1},  {ARG_TYPE_POINT, 3},  {ARG_TYPE_COLOR, 3},   {ARG_TYPE_STRING, 0},
    {ARG_TYPE_UNKNOWN, 0}, {ARG_TYPE_VECTOR, 3}, {ARG_TYPE_NORMAL, 3}, {ARG_TYPE_UNKNOWN, 0}, {ARG_TYPE_MATRIX, 16},
};

ModuleType module_type(int code) {
  constexpr int count = static_cast<int>(sizeof module_types / sizeof module_types[0]);
  return code > 0 && code < count ? module_types[code] : module_types[0];
}

// 1 constant and 2 uniform are uniform; 3 varying and 4 vertex are varying.
ArgDetail module_detail(int code) {
  if (code == 1 || code == 2) return ARG_DETAIL_UNIFORM;
  if (code == 3 || code == 4) return ARG_DETAIL_VARYING;
  return ARG_DETAIL_UNKNOWN;
}

// The text that an exported `const char *` data object points to, or null.
const char* exported_text(const char* symbol) {
  const auto* pointer = static_cast<const char* const*>(platform_find_symbol(slc_state.shader_module, symbol));
  return pointer != nullptr ? *pointer : nullptr;
}

void read_default(const PARAM_INFO& info, SHADER_ARG& arg) {
  if (info.default_value == nullptr || info.skip_default != 0) return;
  if (info.type_code == 4) {
    // The text stays in the module, which is kept loaded until the release.
    arg.default_value = info.default_value;
    return;
  }
  const ModuleType type = module_type(info.type_code);
  if (type.float_count == 0) return;
  std::memcpy(arg.values, info.default_value, sizeof(float) * type.float_count);
  arg.default_value = arg.values;
}

void read_parameter(const PARAM_INFO& info) {
  SHADER_ARG& arg = slc_new_arg();
  arg.arg_name = slc_state.texts.copy(info.param_name);
  arg.arg_type = module_type(info.type_code).type;
  arg.storage = info.is_output != 0 ? ARG_STORAGE_OUTPUTPARAMETER : ARG_STORAGE_PARAMETER;
  arg.detail = module_detail(info.detail_code);
  arg.space = info.space != nullptr ? slc_state.texts.copy(info.space) : nullptr;
  read_default(info, arg);
  arg.flags = info.default_value != nullptr ? ARG_HAS_DEFAULT : 0;
  arg.array_length = info.array_length > 1 ? info.array_length : 0;
  ++slc_state.arg_count;
}

}  // namespace

int find_dso(const char* path, const char* search, void** module) {
  if (search == nullptr) search = ".";
  *module = nullptr;
  slc_state.dynlib_error.clear();
  std::string found;
  if (!find_in_path(path, search, found)) return -5;
  *module = platform_load_library(found.c_str(), slc_state.dynlib_error);
  if (*module == nullptr) {
    std::fprintf(stderr, "find_dso error: %s\n", slc_state.dynlib_error.c_str());
    return -3;
  }
  return 0;
}

int slc_load_dso(const char* path) {
  ReaderState& s = slc_state;
  const char* name = exported_text("shadername");
  s.current_shader_name = s.texts.copy(name != nullptr ? name : path);

  const char* kind_word = exported_text("shadertype");
  ArgType kind;
  if (kind_word == nullptr || !slc_kind_of_word(kind_word, kind)) return -1;
  s.current_shader_type = kind;

  const auto* record_size = static_cast<const int32_t*>(platform_find_symbol(s.shader_module, "paraminfosize"));
  if (record_size == nullptr || *record_size != PARAM_INFO_SIZE) {
    std::fprintf(stderr,
                 "parvex error: Compiled shader %s reports a different size of the\n"
                 "\tPARAM_INFO structure.  Recompile!",
                 path);
    return -1;
  }

  s.arg_count = 0;
  const auto* table = static_cast<const PARAM_INFO*>(platform_find_symbol(s.shader_module, "param_info"));
  if (table == nullptr) {
    std::fprintf(stderr, "parvex error: Compiled shader %s exports no param_info table\n", path);
    return -1;
  }
  for (const PARAM_INFO* info = table; info->param_name != nullptr; ++info) read_parameter(*info);
  return 0;
}
