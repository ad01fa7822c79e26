// Prints the kind, name and arguments of each shader named on the command
// line, through the public interface of the reader only; the same output as
// the C consumer.
#include <parvex/parvex.h>

#include <iostream>
#include <string>

namespace {

// Releases the reader when the scope of one load ends, whatever the load gave.
struct HeldShader {
  explicit HeldShader(const char* name) : loaded(slc_load_shader(name) == 0) {}
  ~HeldShader() { slc_release_shader(); }
  HeldShader(const HeldShader&) = delete;
  HeldShader& operator=(const HeldShader&) = delete;
  const bool loaded;
};

int float_count(ArgType type) {
  switch (type) {
    case ARG_TYPE_FLOAT:
      return 1;
    case ARG_TYPE_POINT:
    case ARG_TYPE_COLOR:
    case ARG_TYPE_VECTOR:
    case ARG_TYPE_NORMAL:
      return 3;
    case ARG_TYPE_MATRIX:
      return 16;
    default:
      return 0;
  }
}

void print_argument(const SHADER_ARG& arg) {
  std::cout << "  " << slc_detail_name(arg.detail) << ' ' << slc_type_name(arg.arg_type) << ' ' << arg.arg_name;
  if (arg.default_value != nullptr && arg.arg_type == ARG_TYPE_STRING) {
    std::cout << " = \"" << static_cast<const char*>(arg.default_value) << '"';
  } else if (arg.default_value != nullptr) {
    for (int i = 0; i < float_count(arg.arg_type); ++i) std::cout << (i == 0 ? " = " : " ") << arg.values[i];
  }
  if (arg.space != nullptr) std::cout << " in \"" << arg.space << '"';
  std::cout << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const HeldShader shader(argv[i]);
    if (!shader.loaded) {
      std::cerr << "cannot load " << argv[i] << '\n';
      status = 1;
      continue;
    }
    std::cout << slc_type_name(slc_shader_type()) << ' ' << slc_shader_name() << ", " << slc_arg_count()
              << " arguments\n";
    for (int position = 1; position <= slc_arg_count(); ++position) print_argument(*slc_arg_by_index(position));
  }
  return status;
}
