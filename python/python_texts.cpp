#include "python_texts.h"

#include <vector>

#include "parvex/parvex.h"

namespace {

// Takes ownership of a new reference; a borrowed one passed here would be released once too often.
py::str checked(PyObject* text) {
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// The display words of one enumeration as Python texts, made on first use
// and kept for the life of the process: the module is never unloaded, and
// freeing them at exit would come after the interpreter is gone.
class Words {
 public:
  // A word that cannot be made raises its Python error; the statics that
  // hold a Words are then made again at the next use.
  Words(const char* (*name_of)(int), int count) : name_of_(name_of) {
    words_.reserve(static_cast<std::size_t>(count));
    for (int value = 0; value < count; ++value) {
      PyObject* word = PyUnicode_InternFromString(name_of(value));
      if (word == nullptr) {
        for (PyObject* made : words_) Py_DECREF(made);
        throw py::error_already_set();
      }
      words_.push_back(word);
    }
  }

  py::str operator()(int value) const {
    // Values outside the table ask name_of directly and fall back to the digits, so an unknown 99
    // reads "99" and does not fail.
    if (value < 0 || static_cast<std::size_t>(value) >= words_.size()) {
      const char* word = name_of_(value);
      return word != nullptr ? py::str(word) : py::str(std::to_string(value));
    }
    return py::reinterpret_borrow<py::str>(words_[static_cast<std::size_t>(value)]);
  }

 private:
  const char* (*name_of_)(int);
  std::vector<PyObject*> words_;  // one new reference per value, never released
};

// Texts in a repr are cut to this many characters.
constexpr Py_ssize_t repr_text_limit = 40;

}  // namespace

py::str latin1_text(std::string_view bytes) {
  return checked(PyUnicode_DecodeLatin1(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr));
}

py::object latin1_text_or_none(const std::optional<std::string>& bytes) {
  return bytes ? py::object(latin1_text(*bytes)) : py::object(py::none());
}

py::str file_system_text(std::string_view bytes) {
  return checked(PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

py::object file_system_text_or_none(const std::optional<std::string>& bytes) {
  return bytes ? py::object(file_system_text(*bytes)) : py::object(py::none());
}

py::str message_text(std::string_view bytes) {
  return checked(PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "backslashreplace"));
}

std::string file_system_bytes(py::handle value, const char* what) {
  if (!PyUnicode_Check(value.ptr())) {
    throw py::type_error(std::string(what) + " must be str, not " + type_name_of(value));
  }
  // Fails with a Python error when the text cannot be encoded.
  const auto bytes = py::reinterpret_steal<py::bytes>(PyUnicode_EncodeFSDefault(value.ptr()));
  if (!bytes) throw py::error_already_set();
  std::string text = bytes;
  // C file functions would stop at the NUL and use a shorter name than the caller gave.
  if (text.find('\0') != std::string::npos) throw py::value_error(std::string("embedded null character in ") + what);
  return text;
}

std::optional<std::string> optional_file_system_bytes(py::handle value, const char* what) {
  if (value.is_none()) return std::nullopt;
  // Repeats the check of file_system_bytes so that the message can say "str or None".
  if (!PyUnicode_Check(value.ptr())) {
    throw py::type_error(std::string(what) + " must be str or None, not " + type_name_of(value));
  }
  return file_system_bytes(value, what);
}

py::str type_word(int type) {
  // The count is tied to the last enumerator, so a value added after it must replace it here to
  // get a kept word.
  static const Words words(slc_type_name, ARG_TYPE_MATRIX + 1);
  return words(type);
}

py::str storage_word(int storage) {
  static const Words words(slc_storage_name, ARG_STORAGE_GSTATE + 1);
  return words(storage);
}

py::str detail_word(int detail) {
  static const Words words(slc_detail_name, ARG_DETAIL_UNIFORM + 1);
  return words(detail);
}

std::string type_name_of(py::handle value) { return Py_TYPE(value.ptr())->tp_name; }

std::string short_repr(py::handle text) {
  // Counts characters before quoting and escaping. A text of 41 characters shows its first 40 in
  // quotes, with the dots after the closing quote.
  if (PyUnicode_GetLength(text.ptr()) <= repr_text_limit) return py::repr(text);
  const auto start = checked(PyUnicode_Substring(text.ptr(), 0, repr_text_limit));
  return std::string(py::repr(start)) + "...";
}
