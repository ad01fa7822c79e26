// The Python module parvex._parvex: reader objects, shaders and parameters
// over the reader-instance interface of parvex/parvex.h.
//
// A load copies everything the reader holds into a Shader and releases the
// reader at once, so Python objects never point into the reader: a Shader
// and its Parameters stay valid after the reader loads another shader or is
// collected.  The copying happens with the GIL released, inside the Reader's
// lock; Python objects are made from the copies afterwards.
//
// Texts cross into Python by three rules, each chosen so that nothing raises:
//   - the shader's own texts (its name, parameter names, spaces and string
//     defaults) are decoded as Latin-1, so that every byte survives and
//     text.encode("latin-1") gives the bytes back;
//   - file paths and search paths go through the file-system encoding, as
//     os.fsencode() and os.fsdecode() do, so that they work with open();
//   - messages, which are for people, are UTF-8 with other bytes written as
//     \xNN escapes.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parvex/parvex.h"

namespace py = pybind11;

namespace {

// ---- Copies of what a load gives -------------------------------------------

// One argument of a loaded shader, copied out of its SHADER_ARG record.
struct Parameter {
  std::string name;                 // the argument's name, raw bytes
  ArgType type = ARG_TYPE_UNKNOWN;  // argument type
  ArgStorage storage = ARG_STORAGE_UNKNOWN;
  ArgDetail detail = ARG_DETAIL_UNKNOWN;
  std::optional<std::string> space;  // space of the default value, raw bytes
  bool has_default = false;          // the source declares a default (ARG_HAS_DEFAULT)
  int array_length = 0;              // element count of an array, 0 for a single value
  int value_count = 0;               // floats in `values` that form the default: 0, 1, 3 or 16
  std::array<float, 16> values{};    // the numeric default, in source order
  std::optional<std::string> text;   // the default of a string argument, raw bytes
};

// Shared by the Shader and the Python objects handed out, never changed after the load.
using ParameterPtr = std::shared_ptr<Parameter>;

// A loaded shader: everything the queries gave, owned by Python.
struct Shader {
  std::optional<std::string> request;     // the name it was asked for, file-system bytes; none for a text in memory
  std::string name;                       // the shader's own name, raw bytes
  ArgType kind = ARG_TYPE_UNKNOWN;        // surface ... imager
  std::optional<std::string> found_path;  // the file that was loaded; none for an unnamed text in memory
  bool is_module = false;                 // a shader module rather than a text file
  std::string messages;                   // what the load reported (a version warning)
  std::vector<ParameterPtr> parameters;   // in declaration order
};

// A failed load, thrown from Reader and turned into parvex.LoadError.
struct LoadFailure {
  std::optional<std::string> request;     // the name asked for, file-system bytes
  SlcReason reason = SLC_REASON_NONE;     // why the load failed
  int error_number = 0;                   // errno for open_failed and read_failed
  std::optional<std::string> found_path;  // the file found, when one was
  std::string messages;                   // what the load reported
};

// Floats of the default value of an argument of `type`; 0 for strings and the unknown type.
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

std::optional<std::string> copy_text(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

ParameterPtr copy_parameter(const SHADER_ARG& arg) {
  auto parameter = std::make_shared<Parameter>();
  parameter->name = arg.arg_name;
  parameter->type = arg.arg_type;
  parameter->storage = arg.storage;
  parameter->detail = arg.detail;
  parameter->space = copy_text(arg.space);
  parameter->has_default = (arg.flags & ARG_HAS_DEFAULT) != 0;
  parameter->array_length = arg.array_length;
  if (arg.default_value != nullptr) {
    if (arg.arg_type == ARG_TYPE_STRING) {
      parameter->text = static_cast<const char*>(arg.default_value);
    } else {
      parameter->value_count = float_count(arg.arg_type);
      std::copy(arg.values, arg.values + parameter->value_count, parameter->values.begin());
    }
  }
  return parameter;
}

// The shader that `reader` holds after a successful load.
Shader copy_held(const slc_reader* reader, bool is_module) {
  Shader shader;
  shader.name = slc_reader_shader_name(reader);
  shader.kind = slc_reader_shader_type(reader);
  shader.found_path = copy_text(slc_reader_found_path(reader));
  shader.is_module = is_module;
  shader.messages = slc_reader_messages(reader);
  const int count = slc_reader_arg_count(reader);
  shader.parameters.reserve(static_cast<std::size_t>(count));
  for (int position = 1; position <= count; ++position) {
    shader.parameters.push_back(copy_parameter(*slc_reader_arg_by_index(reader, position)));
  }
  return shader;
}

LoadFailure copy_failure(const slc_reader* reader) {
  LoadFailure failure;
  failure.reason = slc_reader_reason(reader);
  failure.error_number = slc_reader_errno(reader);
  failure.found_path = copy_text(slc_reader_found_path(reader));
  failure.messages = slc_reader_messages(reader);
  return failure;
}

// ---- The reader ------------------------------------------------------------

struct ReaderFree {
  void operator()(slc_reader* reader) const { slc_reader_free(reader); }
};

// One slc_reader behind a lock, so that Python threads sharing a Reader take
// turns.  Every member function is called with the GIL released.
class Reader {
 public:
  Reader() : reader_(slc_reader_new()) {
    if (!reader_) throw std::bad_alloc();
    // Messages are kept in the reader and handed to Python, never printed.
    slc_reader_set_message_callback(reader_.get(), nullptr, nullptr);
  }

  // Finds and loads shader `name` (file-system bytes); throws LoadFailure.
  Shader load(const std::string& name) {
    const std::lock_guard<std::mutex> hold(lock_);
    const int form = slc_reader_find(reader_.get(), name.c_str());
    const bool loaded = form != 0 && slc_reader_load_found(reader_.get()) == 0;
    return take_outcome(loaded, form == 1, name);
  }

  // Loads a compiled shader text from memory; `found_path` names it in the
  // messages and in Shader.found_path.  Throws LoadFailure.
  Shader load_text(std::string_view data, const std::optional<std::string>& found_path) {
    const std::lock_guard<std::mutex> hold(lock_);
    const char* path = found_path ? found_path->c_str() : nullptr;
    const bool loaded = slc_reader_load_text(reader_.get(), data.data(), data.size(), path) == 0;
    return take_outcome(loaded, false, found_path);
  }

  std::optional<std::string> path() {
    const std::lock_guard<std::mutex> hold(lock_);
    return copy_text(slc_reader_get_path(reader_.get()));
  }

  void set_path(const std::string& path) {
    const std::lock_guard<std::mutex> hold(lock_);
    slc_reader_set_path(reader_.get(), path.c_str());
  }

  std::string messages() {
    const std::lock_guard<std::mutex> hold(lock_);
    return messages_;
  }

 private:
  // Copies the outcome of the load just made and releases the reader.
  Shader take_outcome(bool loaded, bool is_module, const std::optional<std::string>& request) {
    messages_ = slc_reader_messages(reader_.get());
    if (!loaded) {
      LoadFailure failure = copy_failure(reader_.get());
      failure.request = request;
      slc_reader_release(reader_.get());
      throw failure;
    }
    Shader shader = copy_held(reader_.get(), is_module);
    shader.request = request;
    slc_reader_release(reader_.get());
    return shader;
  }

  std::mutex lock_;                                 // taken by every use of reader_
  std::unique_ptr<slc_reader, ReaderFree> reader_;  // holds a shader only inside load()
  std::string messages_;                            // the messages of the last load
};

// ---- Python texts ----------------------------------------------------------

py::str latin1_text(const std::string& bytes) {
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeLatin1(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr));
}

py::str file_system_text(const std::string& bytes) {
  PyObject* text = PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

py::object file_system_text_or_none(const std::optional<std::string>& bytes) {
  return bytes ? py::object(file_system_text(*bytes)) : py::object(py::none());
}

py::str message_text(const std::string& bytes) {
  PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "backslashreplace");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// A display word of the enumerations, or the number when it has none.
py::str word_or_number(const char* word, int value) {
  return word != nullptr ? py::str(word) : py::str(std::to_string(value));
}

std::string type_name_of(const py::handle& value) { return Py_TYPE(value.ptr())->tp_name; }

// `value` as file-system bytes without NUL; a TypeError unless it is a str.
std::string file_system_bytes(const py::handle& value, const char* what) {
  if (!PyUnicode_Check(value.ptr())) {
    throw py::type_error(std::string(what) + " must be str, not " + type_name_of(value));
  }
  const auto bytes = py::reinterpret_steal<py::bytes>(PyUnicode_EncodeFSDefault(value.ptr()));
  if (!bytes) throw py::error_already_set();
  std::string text = bytes;
  if (text.find('\0') != std::string::npos) {
    throw py::value_error(std::string("embedded null character in ") + what);
  }
  return text;
}

std::optional<std::string> optional_file_system_bytes(const py::handle& value, const char* what) {
  if (value.is_none()) return std::nullopt;
  if (!PyUnicode_Check(value.ptr())) {
    throw py::type_error(std::string(what) + " must be str or None, not " + type_name_of(value));
  }
  return file_system_bytes(value, what);
}

// The shortest decimal text that reads back as `value`, as `parvex` prints numbers.
std::string float_text(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// ---- Parameter -------------------------------------------------------------

py::object default_value(const Parameter& parameter) {
  if (parameter.text) return latin1_text(*parameter.text);
  if (parameter.value_count == 0) return py::none();
  if (parameter.value_count == 1) return py::float_(parameter.values[0]);
  py::tuple values(static_cast<std::size_t>(parameter.value_count));
  for (int i = 0; i < parameter.value_count; ++i) {
    PyTuple_SET_ITEM(values.ptr(), i, PyFloat_FromDouble(parameter.values[static_cast<std::size_t>(i)]));
  }
  return values;
}

py::object space_of(const Parameter& parameter) {
  return parameter.space ? py::object(latin1_text(*parameter.space)) : py::object(py::none());
}

py::str type_of(const Parameter& parameter) { return word_or_number(slc_type_name(parameter.type), parameter.type); }
py::str storage_of(const Parameter& parameter) {
  return word_or_number(slc_storage_name(parameter.storage), parameter.storage);
}
py::str detail_of(const Parameter& parameter) {
  return word_or_number(slc_detail_name(parameter.detail), parameter.detail);
}

// The object of one argument in `parvex --json`, with Python values.
py::dict parameter_dict(const Parameter& parameter) {
  py::dict fields;
  fields["name"] = latin1_text(parameter.name);
  fields["type"] = type_of(parameter);
  fields["storage"] = storage_of(parameter);
  fields["detail"] = detail_of(parameter);
  fields["array_length"] = parameter.array_length;
  fields["space"] = space_of(parameter);
  fields["has_default"] = parameter.has_default;
  fields["default"] = default_value(parameter);
  return fields;
}

// Texts in a repr are cut to this many characters, so that a repr stays one
// readable line whatever the shader holds.
constexpr Py_ssize_t repr_text_limit = 40;

std::string short_repr(const py::str& text) {
  if (PyUnicode_GetLength(text.ptr()) <= repr_text_limit) return py::repr(text);
  const auto start = py::reinterpret_steal<py::str>(PyUnicode_Substring(text.ptr(), 0, repr_text_limit));
  return std::string(py::repr(start)) + "...";
}

std::string default_repr(const Parameter& parameter) {
  if (parameter.text) return short_repr(latin1_text(*parameter.text));
  // A matrix shows its first row: enough to recognise it on one line.
  const int shown = parameter.value_count == 16 ? 4 : parameter.value_count;
  std::string out = parameter.value_count > 1 ? "(" : "";
  for (int i = 0; i < shown; ++i) {
    if (i > 0) out += ", ";
    out += float_text(parameter.values[static_cast<std::size_t>(i)]);
  }
  if (shown < parameter.value_count) out += ", ...";
  if (parameter.value_count > 1) out += ")";
  return out;
}

// <parvex.Parameter Kd: parameter uniform float, default 0.5>
std::string parameter_repr(const Parameter& parameter) {
  std::string out = "<parvex.Parameter " + short_repr(latin1_text(parameter.name));
  if (parameter.array_length != 0) out += "[" + std::to_string(parameter.array_length) + "]";
  out += ": " + std::string(storage_of(parameter)) + " " + std::string(detail_of(parameter)) + " " +
         std::string(type_of(parameter));
  if (parameter.space) out += ", space " + short_repr(latin1_text(*parameter.space));
  if (parameter.text || parameter.value_count > 0) {
    out += ", default " + default_repr(parameter);
  } else {
    out += parameter.has_default ? ", default not read" : ", no default";
  }
  return out + ">";
}

// ---- Shader ----------------------------------------------------------------

py::str kind_of(const Shader& shader) { return word_or_number(slc_type_name(shader.kind), shader.kind); }

// The parameter at a 0-based `index`, negative indices counting from the end.
const ParameterPtr& parameter_at(const Shader& shader, Py_ssize_t index) {
  const auto count = static_cast<Py_ssize_t>(shader.parameters.size());
  if (index < 0) index += count;
  if (index < 0 || index >= count) throw py::index_error("parameter index out of range");
  return shader.parameters[static_cast<std::size_t>(index)];
}

// The first parameter named `name` (compared as Latin-1 bytes), or null.
const ParameterPtr* parameter_named(const Shader& shader, const py::str& name) {
  const auto bytes = py::reinterpret_steal<py::object>(PyUnicode_AsLatin1String(name.ptr()));
  if (!bytes) {
    PyErr_Clear();  // a character beyond Latin-1: no parameter can bear that name
    return nullptr;
  }
  const std::string_view wanted(PyBytes_AS_STRING(bytes.ptr()),
                                static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
  for (const ParameterPtr& parameter : shader.parameters) {
    if (parameter->name == wanted) return &parameter;
  }
  return nullptr;
}

py::object parameter_lookup(const Shader& shader, const py::object& key) {
  if (PyUnicode_Check(key.ptr())) {
    const ParameterPtr* found = parameter_named(shader, key);
    if (found == nullptr) {
      PyErr_SetObject(PyExc_KeyError, key.ptr());
      throw py::error_already_set();
    }
    return py::cast(*found);
  }
  if (PySlice_Check(key.ptr())) {
    const auto slice = py::reinterpret_borrow<py::slice>(key);
    std::size_t start = 0, stop = 0, step = 0, length = 0;
    if (!slice.compute(shader.parameters.size(), &start, &stop, &step, &length)) throw py::error_already_set();
    py::list chosen(length);
    for (std::size_t i = 0; i < length; ++i, start += step) chosen[i] = py::cast(shader.parameters[start]);
    return chosen;
  }
  if (PyIndex_Check(key.ptr())) {
    const Py_ssize_t index = PyNumber_AsSsize_t(key.ptr(), PyExc_IndexError);
    if (index == -1 && PyErr_Occurred()) throw py::error_already_set();
    return py::cast(parameter_at(shader, index));
  }
  throw py::type_error("parameters are indexed by int, slice or str, not " + type_name_of(key));
}

py::list parameter_list(const Shader& shader) {
  py::list list(shader.parameters.size());
  for (std::size_t i = 0; i < shader.parameters.size(); ++i) list[i] = py::cast(shader.parameters[i]);
  return list;
}

// The object of one load in `parvex --json`, with Python values.
py::dict shader_dict(const Shader& shader) {
  py::dict fields;
  fields["request"] = file_system_text_or_none(shader.request);
  fields["loaded"] = true;
  fields["file"] = file_system_text_or_none(shader.found_path);
  fields["form"] = shader.is_module ? "module" : "text";
  fields["kind"] = kind_of(shader);
  fields["name"] = latin1_text(shader.name);
  fields["argument_count"] = shader.parameters.size();
  py::list arguments(shader.parameters.size());
  for (std::size_t i = 0; i < shader.parameters.size(); ++i) arguments[i] = parameter_dict(*shader.parameters[i]);
  fields["arguments"] = std::move(arguments);
  fields["messages"] = message_text(shader.messages);
  return fields;
}

// <parvex.Shader surface 'plastic', 5 parameters, from './plastic.slc'>
std::string shader_repr(const Shader& shader) {
  std::string out = "<parvex.Shader " + std::string(kind_of(shader)) + " " + short_repr(latin1_text(shader.name));
  const std::size_t count = shader.parameters.size();
  out += ", " + std::to_string(count) + (count == 1 ? " parameter" : " parameters");
  if (shader.found_path) out += ", from " + std::string(py::repr(file_system_text(*shader.found_path)));
  return out + ">";
}

// ---- LoadError -------------------------------------------------------------

// What went wrong, in words, for a failed load of `reason` on the file `path`.
std::string failure_cause(SlcReason reason, const std::string& path, int error_number) {
  const std::string system = error_number != 0 ? std::string(": ") + std::strerror(error_number) : "";
  switch (reason) {
    case SLC_REASON_NOT_FOUND:
      return "not found in the current directory or along the search path";
    case SLC_REASON_OPEN_FAILED:
      return "cannot open " + path + system;
    case SLC_REASON_READ_FAILED:
      return "cannot read " + path + system;
    case SLC_REASON_NOT_REGULAR_FILE:
      return path + " is not a regular file";
    case SLC_REASON_NEWER_VERSION:
      return path + " was compiled for a newer reader than " SLC_VERSION;
    case SLC_REASON_NO_KIND:
      return path + " names no shader kind";
    case SLC_REASON_MODULE_REFUSED:
      return "the dynamic loader refused " + path;
    case SLC_REASON_RECORD_SIZE:
      return path + " was built with another PARAM_INFO record size";
    case SLC_REASON_NO_TABLE:
      return path + " exports no param_info table";
    case SLC_REASON_BAD_TABLE:
      return path + " has a param_info table without its end record";
    default:
      return "the reader refused it";
  }
}

// The readable text of a failed load: what was asked, why it failed with the
// reason word in brackets, then the reader's own messages.
std::string failure_text(const LoadFailure& failure, const py::object& name, const py::str& messages) {
  std::string out = "cannot load shader";
  if (!name.is_none()) out += " " + std::string(py::repr(name));
  const std::string path =
      failure.found_path ? std::string(py::str(file_system_text(*failure.found_path))) : "the text";
  out += ": " + failure_cause(failure.reason, path, failure.error_number);
  const char* reason = slc_reason_name(failure.reason);
  if (reason != nullptr) out += std::string(" [") + reason + "]";
  std::string text = messages;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (!text.empty()) out += "\n" + text;
  return out;
}

// parvex.LoadError, made once when the module is imported.
PyObject* load_error_type = nullptr;

void raise_load_error(const LoadFailure& failure) {
  const py::object name = file_system_text_or_none(failure.request);
  const py::str messages = message_text(failure.messages);
  const char* reason = slc_reason_name(failure.reason);
  py::object error = py::reinterpret_borrow<py::object>(load_error_type)(failure_text(failure, name, messages));
  error.attr("name") = name;
  error.attr("reason") = py::str(reason != nullptr ? reason : "unknown");
  error.attr("messages") = messages;
  error.attr("found_path") = file_system_text_or_none(failure.found_path);
  error.attr("errno") = failure.error_number != 0 ? py::object(py::int_(failure.error_number)) : py::object(py::none());
  PyErr_SetObject(load_error_type, error.ptr());
}

// ---- Module functions ------------------------------------------------------

Shader load_with(Reader& reader, const py::handle& name) {
  const std::string bytes = file_system_bytes(name, "shader name");
  const py::gil_scoped_release unlocked;
  return reader.load(bytes);
}

// Holds the bytes of a bytes-like object for as long as it lives.
class HeldBuffer {
 public:
  explicit HeldBuffer(const py::handle& data) {
    if (PyUnicode_Check(data.ptr()) || !PyObject_CheckBuffer(data.ptr())) {
      throw py::type_error("data must be a bytes-like object, not " + type_name_of(data));
    }
    if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  }
  ~HeldBuffer() { PyBuffer_Release(&view_); }
  HeldBuffer(const HeldBuffer&) = delete;
  HeldBuffer& operator=(const HeldBuffer&) = delete;

  std::string_view bytes() const {
    return std::string_view(static_cast<const char*>(view_.buf), static_cast<std::size_t>(view_.len));
  }

 private:
  Py_buffer view_{};
};

Shader load_text_with(Reader& reader, const py::handle& data, const py::handle& name) {
  const HeldBuffer held(data);
  const std::optional<std::string> found_path = optional_file_system_bytes(name, "name");
  const py::gil_scoped_release unlocked;
  return reader.load_text(held.bytes(), found_path);
}

std::unique_ptr<Reader> new_reader(const py::handle& path) {
  const std::optional<std::string> bytes = optional_file_system_bytes(path, "path");
  auto reader = std::make_unique<Reader>();
  if (bytes) reader->set_path(*bytes);
  return reader;
}

}  // namespace

PYBIND11_MODULE(_parvex, module) {
  module.doc() = "Compiled RenderMan shader arguments, read by the parvex library.";
  module.attr("__version__") = slc_library_version();
  module.attr("FORMAT_VERSION") = SLC_VERSION;

  load_error_type = PyErr_NewExceptionWithDoc(
      "parvex.LoadError",
      "A shader could not be loaded.  Attributes: name (what was asked for), reason (the reader's reason word, "
      "such as 'not_found'), messages (the reader's messages), found_path (the file found, or None) and errno "
      "(the system's error number of an open or read failure, or None).",
      nullptr, nullptr);
  if (load_error_type == nullptr) throw py::error_already_set();
  module.attr("LoadError") = py::reinterpret_borrow<py::object>(load_error_type);
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const LoadFailure& failure) {
      raise_load_error(failure);
    }
  });

  py::class_<Parameter, ParameterPtr>(module, "Parameter", "One parameter of a loaded shader.")
      .def_property_readonly("name", [](const Parameter& p) { return latin1_text(p.name); })
      .def_property_readonly("type", &type_of)
      .def_property_readonly("storage", &storage_of)
      .def_property_readonly("detail", &detail_of)
      .def_property_readonly("is_output", [](const Parameter& p) { return p.storage == ARG_STORAGE_OUTPUTPARAMETER; })
      .def_property_readonly("has_default", [](const Parameter& p) { return p.has_default; })
      .def_property_readonly("array_length", [](const Parameter& p) { return p.array_length; })
      .def_property_readonly("space", &space_of)
      .def_property_readonly("default", &default_value)
      .def("__repr__", &parameter_repr);

  py::class_<Shader>(module, "Shader",
                     "A loaded shader: its kind, name, file and parameters, copied out of the reader.")
      .def_property_readonly("name", [](const Shader& s) { return latin1_text(s.name); })
      .def_property_readonly("kind", &kind_of)
      .def_property_readonly("found_path", [](const Shader& s) { return file_system_text_or_none(s.found_path); })
      .def_property_readonly("is_module", [](const Shader& s) { return s.is_module; })
      .def_property_readonly("messages", [](const Shader& s) { return message_text(s.messages); })
      .def_property_readonly("parameters", &parameter_list)
      .def("__len__", [](const Shader& s) { return s.parameters.size(); })
      .def("__getitem__", &parameter_lookup)
      .def(
          "__iter__", [](const Shader& s) { return py::make_iterator(s.parameters.begin(), s.parameters.end()); },
          py::keep_alive<0, 1>())
      .def("__contains__",
           [](const Shader& s, const py::object& key) {
             return PyUnicode_Check(key.ptr()) && parameter_named(s, key) != nullptr;
           })
      .def("to_dict", &shader_dict)
      .def("__repr__", &shader_repr);

  py::class_<Reader>(module, "Reader", "A shader reader with its own search path; loads one shader at a time.")
      .def(py::init(&new_reader), py::arg("path") = py::none())
      .def("load", &load_with, py::arg("name"))
      .def("load_text", &load_text_with, py::arg("data"), py::arg("name") = py::none())
      .def_property(
          "path",
          [](Reader& r) {
            std::optional<std::string> path;
            {
              const py::gil_scoped_release unlocked;
              path = r.path();
            }
            return file_system_text_or_none(path);
          },
          [](Reader& r, const py::handle& path) {
            const std::string bytes = file_system_bytes(path, "path");
            const py::gil_scoped_release unlocked;
            r.set_path(bytes);
          })
      .def_property_readonly("messages", [](Reader& r) {
        std::string messages;
        {
          const py::gil_scoped_release unlocked;
          messages = r.messages();
        }
        return message_text(messages);
      });

  module.def(
      "load",
      [](const py::handle& name, const py::handle& path) {
        const auto reader = new_reader(path);
        return load_with(*reader, name);
      },
      py::arg("name"), py::arg("path") = py::none());
  module.def(
      "load_text",
      [](const py::handle& data, const py::handle& name) {
        Reader reader;
        return load_text_with(reader, data, name);
      },
      py::arg("data"), py::arg("name") = py::none());
}
