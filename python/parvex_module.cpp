// The Python module parvex._parvex: readers, shaders and load errors over the
// reader-instance interface of parvex/parvex.h.
//
// A load runs with the interpreter lock released, inside the Reader's own
// lock, and gives a copy of the shader (reader_copy.h); the Python objects
// are made from the copy afterwards.  A Shader makes its Parameter objects
// the first time they are asked for, and keeps them.
#include <pybind11/pybind11.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "inspect/report_shape.h"
#include "parameter_object.h"
#include "python_texts.h"
#include "reader_copy.h"

namespace {

// ---- Shader ----------------------------------------------------------------

class Shader {
 public:
  // Touches no Python object, since parameters_ starts as null. The load functions rely on this:
  // they build the Shader while the GIL is released.
  explicit Shader(ShaderCopy copy) : copy_(std::move(copy)) {}

  const ShaderCopy& copy() const { return copy_; }

  // The list of Parameter objects, in declaration order; made on first use.
  py::list parameters() {
    if (!parameters_) {
      py::object made = new_reference(PyList_New(static_cast<Py_ssize_t>(copy_.parameters.size())));
      for (std::size_t i = 0; i < copy_.parameters.size(); ++i) {
        PyList_SET_ITEM(made.ptr(), static_cast<Py_ssize_t>(i), make_parameter(copy_.parameters[i]).release().ptr());
      }
      parameters_ = std::move(made);
    }
    return py::reinterpret_borrow<py::list>(parameters_);
  }

  // The position of the first parameter named `name` (compared as Latin-1
  // bytes), or none.
  std::optional<std::size_t> position_of(py::handle name) const {
    const auto bytes = py::reinterpret_steal<py::object>(PyUnicode_AsLatin1String(name.ptr()));
    if (!bytes) {
      // A character beyond Latin-1: no parameter can bear that name.  Any
      // other error (memory running out) is raised on.
      if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) throw py::error_already_set();
      PyErr_Clear();
      return std::nullopt;
    }
    const std::string_view wanted(PyBytes_AS_STRING(bytes.ptr()),
                                  static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
    for (std::size_t i = 0; i < copy_.parameters.size(); ++i) {
      if (copy_.parameters[i].name == wanted) return i;
    }
    return std::nullopt;
  }

 private:
  ShaderCopy copy_;        // what the load gave
  py::object parameters_;  // the list of Parameter objects once made; null before (and without the GIL)
};

py::str kind_of(const Shader& shader) { return type_word(shader.copy().kind); }

// Serves shader[key]. A str is looked up by name and fails with KeyError; an int or slice goes to
// the kept list; other keys raise TypeError. Positions from position_of fit the list because both
// follow copy_.parameters.
py::object parameter_lookup(Shader& shader, py::handle key) {
  const py::list parameters = shader.parameters();
  if (PyUnicode_Check(key.ptr())) {
    const std::optional<std::size_t> position = shader.position_of(key);
    if (!position) {
      // Passes the key object itself, so that the KeyError carries what the caller wrote.
      PyErr_SetObject(PyExc_KeyError, key.ptr());
      throw py::error_already_set();
    }
    return parameters[*position];
  }
  // PyIndex_Check accepts objects with __index__, True among them. With 5 parameters, -1 gives the
  // last one and 5 raises IndexError; a slice gives a new list.
  if (PySlice_Check(key.ptr()) || PyIndex_Check(key.ptr())) {
    // Python's own list indexing: negative positions, slices, IndexError.
    auto found = py::reinterpret_steal<py::object>(PyObject_GetItem(parameters.ptr(), key.ptr()));
    if (!found) {
      // Only IndexError gets the new wording, as the list's own message would speak of a list.
      // Other errors, such as the ValueError for a slice step of 0, pass through unchanged.
      if (PyErr_ExceptionMatches(PyExc_IndexError)) {
        PyErr_Clear();
        throw py::index_error("parameter index out of range");
      }
      throw py::error_already_set();
    }
    return found;
  }
  throw py::type_error("parameters are indexed by int, slice or str, not " + type_name_of(key));
}

py::object shader_member(Shader& shader, ShaderField field) {
  const ShaderCopy& copy = shader.copy();
  switch (field) {
    case ShaderField::request:
      return file_system_text_or_none(copy.request);
    case ShaderField::loaded:
      return py::bool_(true);
    case ShaderField::reason:
      return py::str(slc_reason_name(SLC_REASON_NONE));
    case ShaderField::file:
      return file_system_text_or_none(copy.found_path);
    case ShaderField::form:
      return py::str(found_form_word(copy.is_module ? SLC_FOUND_MODULE : SLC_FOUND_TEXT));
    case ShaderField::kind:
      return kind_of(shader);
    case ShaderField::name:
      return latin1_text(copy.name);
    case ShaderField::argument_count:
      return new_reference(PyLong_FromSize_t(copy.parameters.size()));
    case ShaderField::arguments: {
      py::object arguments = new_reference(PyList_New(0));
      for (const py::handle parameter : shader.parameters()) {
        if (PyList_Append(arguments.ptr(), parameter_dict(parameter).ptr()) != 0) throw py::error_already_set();
      }
      return arguments;
    }
    case ShaderField::messages:
      return message_text(copy.messages);
  }
  return py::none();
}

// The report of one load, as `parvex --json` writes it, with Python values.
py::dict shader_dict(Shader& shader) {
  auto fields = new_reference<py::dict>(PyDict_New());
  for (const ShaderMember& member : shader_members) fields[member.key] = shader_member(shader, member.field);
  return fields;
}

// <parvex.Shader surface 'plastic', 5 parameters, from './plastic.slc'>
std::string shader_repr(const Shader& shader) {
  // Reads the count from the copy, so showing a shader does not make its Parameter objects.
  const ShaderCopy& copy = shader.copy();
  std::string out = "<parvex.Shader " + std::string(kind_of(shader)) + " " + short_repr(latin1_text(copy.name));
  const std::size_t count = copy.parameters.size();
  // Gives "1 parameter", but "0 parameters" and "5 parameters".
  out += ", " + std::to_string(count) + (count == 1 ? " parameter" : " parameters");
  // The path is shown whole, unlike the name, which short_repr may cut.
  if (copy.found_path) out += ", from " + std::string(py::repr(file_system_text(*copy.found_path)));
  return out + ">";
}

// ---- LoadError -------------------------------------------------------------

// What went wrong, in words: the reader's text of the reason, then the file
// found and the system's reason, where there are such.
std::string failure_cause(const LoadFailure& failure) {
  const char* text = slc_reason_text(failure.reason);
  std::string cause = text != nullptr ? text : "the reader refused it";
  if (!failure.found_path) return cause;
  cause += " (" + std::string(file_system_text(*failure.found_path));
  if (failure.error_number != 0) cause += std::string(": ") + std::strerror(failure.error_number);
  return cause + ")";
}

// The readable text of a failed load: what was asked, why it failed with the
// reason word in brackets, then the reader's own messages.
std::string failure_text(const LoadFailure& failure, py::handle name, const py::str& messages) {
  std::string out = "cannot load shader";
  if (!name.is_none()) out += " " + std::string(py::repr(name));
  out += ": " + failure_cause(failure);
  const char* reason = slc_reason_name(failure.reason);
  if (reason != nullptr) out += std::string(" [") + reason + "]";
  std::string text = messages;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (!text.empty()) out += "\n" + text;
  return out;
}

// parvex.LoadError, made at import and kept for the life of the process.
PyObject* load_error_type = nullptr;

// A load that ran out of memory raises MemoryError, with the same text.
void raise_load_error(const LoadFailure& failure) {
  const py::object name = file_system_text_or_none(failure.request);
  const py::str messages = message_text(failure.messages);
  if (failure.reason == SLC_REASON_OUT_OF_MEMORY) {
    PyErr_SetString(PyExc_MemoryError, failure_text(failure, name, messages).c_str());
    return;
  }
  const char* reason = slc_reason_name(failure.reason);
  py::object error = py::reinterpret_borrow<py::object>(load_error_type)(failure_text(failure, name, messages));
  error.attr("name") = name;
  error.attr("reason") = py::str(reason != nullptr ? reason : "unknown");
  error.attr("messages") = messages;
  error.attr("found_path") = file_system_text_or_none(failure.found_path);
  error.attr("errno") = failure.error_number != 0 ? py::object(py::int_(failure.error_number)) : py::object(py::none());
  PyErr_SetObject(load_error_type, error.ptr());
}

void add_load_error(py::module_& module) {
  // The null base makes LoadError derive from Exception. It is not an OSError, although it has an
  // errno attribute, so `except OSError` does not catch it.
  load_error_type = PyErr_NewExceptionWithDoc(
      "parvex.LoadError",
      "A shader could not be loaded.  Attributes: name (what was asked for), reason (the reader's reason word, "
      "such as 'not_found'), messages (the reader's messages), found_path (the file found, or None) and errno "
      "(the system's error number of an open or read failure, or None).",
      nullptr, nullptr);
  if (load_error_type == nullptr) throw py::error_already_set();
  module.attr("LoadError") = py::reinterpret_borrow<py::object>(load_error_type);
  // pybind11 calls this for a C++ exception that leaves a binding. An exception other than
  // LoadFailure escapes the try block, which tells pybind11 to ask the next translator.
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const LoadFailure& failure) {
      raise_load_error(failure);
    }
  });
}

// ---- Loads -----------------------------------------------------------------

Shader load_with(Reader& reader, py::handle name) {
  // The name is converted before the GIL is released, because the conversion uses Python objects.
  // The load then works on the std::string alone.
  const std::string bytes = file_system_bytes(name, "shader name");
  // Lives until the Shader has been built, and takes the GIL back on a normal return and on an
  // exception alike, so errors are translated with the GIL held.
  const py::gil_scoped_release unlocked;
  return Shader(reader.load(bytes));
}

// Holds the bytes of a bytes-like object for as long as it lives.
class HeldBuffer {
 public:
  // PyBUF_SIMPLE asks for one contiguous block, so a memoryview with a step is refused with
  // Python's own error. If the constructor throws, the destructor does not run, and a view that
  // was never obtained is not released.
  explicit HeldBuffer(py::handle data) {
    if (PyUnicode_Check(data.ptr()) || !PyObject_CheckBuffer(data.ptr())) {
      throw py::type_error("data must be a bytes-like object, not " + type_name_of(data));
    }
    if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  }
  // Needs the GIL, so a HeldBuffer must be destroyed where it is held.
  ~HeldBuffer() { PyBuffer_Release(&view_); }
  // A copy would release the same view twice.
  HeldBuffer(const HeldBuffer&) = delete;
  HeldBuffer& operator=(const HeldBuffer&) = delete;

  // The view points into the Python object's memory and is valid while this object lives. Until
  // the release, a bytearray refuses to be resized, so the pointer stays good during the load.
  std::string_view bytes() const {
    return std::string_view(static_cast<const char*>(view_.buf), static_cast<std::size_t>(view_.len));
  }

 private:
  Py_buffer view_{};
};

Shader load_text_with(Reader& reader, py::handle data, py::handle name) {
  // Has to be declared before `unlocked`. Locals are destroyed in reverse order, so the GIL is
  // taken back first and the buffer is released with it held, also when the load throws.
  const HeldBuffer held(data);
  const std::optional<std::string> found_path = optional_file_system_bytes(name, "name");
  const py::gil_scoped_release unlocked;
  return Shader(reader.load_text(held.bytes(), found_path));
}

std::unique_ptr<Reader> new_reader(py::handle path, bool listing_cache) {
  const std::optional<std::string> bytes = optional_file_system_bytes(path, "path");
  auto reader = std::make_unique<Reader>();
  if (bytes) reader->set_path(*bytes);
  if (listing_cache) reader->set_listing_cache(true);
  return reader;
}

// ---- Bindings --------------------------------------------------------------

// pybind11 makes an instance with the type's tp_alloc and uses it unchecked,
// so a failed allocation would be dereferenced.  The classes allocate
// through this, which throws instead: pybind11 turns that into MemoryError
// where it makes an instance for a C++ value; where Python makes one
// (Reader()), tp_new below catches it.
PyObject* instance_alloc(PyTypeObject* type, Py_ssize_t items) {
  PyObject* made = PyType_GenericAlloc(type, items);
  if (made == nullptr) throw std::bad_alloc();
  return made;
}

PyObject* instance_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  try {
    return py::detail::pybind11_object_new(type, args, kwargs);
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return nullptr;
  }
}

// The type slots above, for py::custom_type_setup.
void allocate_safely(PyHeapTypeObject* heap_type) {
  heap_type->ht_type.tp_alloc = instance_alloc;
  heap_type->ht_type.tp_new = instance_new;
}

void add_shader_class(py::module_& module) {
  py::class_<Shader>(module, "Shader",
                     "A loaded shader: its kind, name, file and parameters, copied out of the reader.",
                     py::custom_type_setup(allocate_safely))
      .def_property_readonly("name", [](const Shader& s) { return latin1_text(s.copy().name); })
      .def_property_readonly("kind", &kind_of)
      .def_property_readonly("found_path",
                             [](const Shader& s) { return file_system_text_or_none(s.copy().found_path); })
      .def_property_readonly("is_module", [](const Shader& s) { return s.copy().is_module; })
      .def_property_readonly("messages", [](const Shader& s) { return message_text(s.copy().messages); })
      .def_property_readonly(
          "parameters",
          [](Shader& s) {
            // A list of its own, so that changing it changes nothing of the shader.
            const py::list parameters = s.parameters();
            return new_reference(PyList_GetSlice(parameters.ptr(), 0, PyList_GET_SIZE(parameters.ptr())));
          })
      .def("__len__", [](const Shader& s) { return s.copy().parameters.size(); })
      .def("__getitem__", &parameter_lookup)
      .def("__iter__", [](Shader& s) { return py::iter(s.parameters()); })
      .def("__contains__",
           [](const Shader& s, py::handle key) { return PyUnicode_Check(key.ptr()) && s.position_of(key).has_value(); })
      .def("to_dict", &shader_dict)
      .def("__repr__", &shader_repr)
      .attr("__module__") = "parvex";
}

void add_reader_class(py::module_& module) {
  py::class_<Reader>(module, "Reader", "A shader reader with its own search path; loads one shader at a time.",
                     py::custom_type_setup(allocate_safely))
      .def(py::init(&new_reader), py::arg("path") = py::none(), py::kw_only(), py::arg("listing_cache") = false)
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
          [](Reader& r, py::handle path) {
            const std::string bytes = file_system_bytes(path, "path");
            const py::gil_scoped_release unlocked;
            r.set_path(bytes);
          })
      .def_property_readonly("messages",
                             [](Reader& r) {
                               std::string messages;
                               {
                                 const py::gil_scoped_release unlocked;
                                 messages = r.messages();
                               }
                               return message_text(messages);
                             })
      .attr("__module__") = "parvex";
}

}  // namespace

PYBIND11_MODULE(_parvex, module) {
  module.doc() = "Compiled RenderMan shader arguments, read by the parvex library.";
  module.attr("__version__") = slc_library_version();
  module.attr("FORMAT_VERSION") = SLC_VERSION;
  add_load_error(module);
  add_parameter_type(module);
  add_shader_class(module);
  add_reader_class(module);

  module.def(
      "load",
      [](py::handle name, py::handle path) {
        const auto reader = new_reader(path, false);
        return load_with(*reader, name);
      },
      py::arg("name"), py::arg("path") = py::none(), "Loads shader `name` with a fresh Reader(path).");
  module.def(
      "load_text",
      [](py::handle data, py::handle name) {
        Reader reader;
        return load_text_with(reader, data, name);
      },
      py::arg("data"), py::arg("name") = py::none(), "Loads a compiled shader text held in `data` (bytes).");
}
