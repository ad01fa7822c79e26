// Texts between the reader and Python.  Three rules, each chosen so that no
// byte of a shader's texts can make a conversion fail (only memory running
// out can, which raises MemoryError):
//   - the shader's own texts (its name, parameter names, spaces and string
//     defaults) are decoded as Latin-1, so that every byte survives and
//     text.encode("latin-1") gives the bytes back;
//   - file paths and search paths go through the file-system encoding, as
//     os.fsencode() and os.fsdecode() do, so that they work with open();
//   - messages, which are for people, are UTF-8, other bytes written as \xNN.
#ifndef PARVEX_PYTHON_TEXTS_H
#define PARVEX_PYTHON_TEXTS_H

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <string_view>

namespace py = pybind11;

py::str latin1_text(std::string_view bytes);
py::object latin1_text_or_none(const std::optional<std::string>& bytes);
py::str file_system_text(std::string_view bytes);
py::object file_system_text_or_none(const std::optional<std::string>& bytes);
py::str message_text(std::string_view bytes);

// `value` as file-system bytes; a TypeError unless it is a str, a ValueError
// when it holds a NUL.  `what` names the value in the messages.
std::string file_system_bytes(py::handle value, const char* what);
// The same, taking None as no value.
std::optional<std::string> optional_file_system_bytes(py::handle value, const char* what);

// The display word of a type, storage or detail value (slc_type_name(),
// slc_storage_name(), slc_detail_name()), or the number when it has none.
// The words are made at their first use and kept for the process (made
// again at the next use if memory ran out while they were).
py::str type_word(int type);
py::str storage_word(int storage);
py::str detail_word(int detail);

// `made`, a new reference from a Python function, as an object of type T;
// when the function failed, its Python error (a MemoryError, as a rule) is
// raised.  pybind11's own constructors (py::list(n), py::dict(), py::int_...)
// turn a failed allocation into a RuntimeError instead.
template <typename T = py::object>
T new_reference(PyObject* made) {
  if (made == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<T>(made);
}

// The name of the type of `value`, for messages.
std::string type_name_of(py::handle value);
// repr() of `text`, cut after a few dozen characters, so that a repr stays one readable line.
std::string short_repr(py::handle text);

#endif  // PARVEX_PYTHON_TEXTS_H
