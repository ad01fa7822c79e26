/*
 * Defines a Python type in C whose instances carry the values of one ParameterCopy as ready-made
 * Python objects. add_parameter_type() has to run first, because make_parameter() allocates
 * through the type pointer it stores. make_parameter() converts each value once and gives the
 * object ownership of the result; the read-only attributes, the repr and parameter_dict() then
 * read those same fields. The deallocator drops the references, also for an object whose filling
 * broke off halfway.
 */
#include "parameter_object.h"

#include <structmember.h>

#include <cstddef>
#include <new>
#include <string>

#include "inspect/report_shape.h"
#include "python_texts.h"

// The type is made with flags of Python 3.10.
#if PY_VERSION_HEX < 0x030A0000
#error "the parvex module needs Python 3.10 or later"
#endif

namespace {

// Each pointer owns one reference, or is null while make_parameter() is still filling the object.
// The object header must stay first, since the code casts between PyObject* and ParameterObject*.
struct ParameterObject {
  PyObject_HEAD PyObject* name;  // str
  PyObject* type;                // str: "float", "point", ... "unknown"
  PyObject* storage;             // str: "parameter" or "outputparameter"
  PyObject* detail;              // str: "varying", "uniform" or "unknown"
  PyObject* is_output;           // bool
  PyObject* has_default;         // bool: the source declares a default
  PyObject* array_length;        // int: element count of an array, 0 for a single value
  PyObject* space;               // str or None
  PyObject* default_value;       // float, tuple of 3 or 16 floats, str, or None
};

// The type, made at import and kept for the life of the process.
PyTypeObject* parameter_type = nullptr;

// The deallocator walks this list, so a field added to the struct but not here would leak its
// object.
constexpr PyObject* ParameterObject::*all_fields[] = {
    &ParameterObject::name,         &ParameterObject::type,      &ParameterObject::storage,
    &ParameterObject::detail,       &ParameterObject::is_output, &ParameterObject::has_default,
    &ParameterObject::array_length, &ParameterObject::space,     &ParameterObject::default_value,
};

void parameter_dealloc(PyObject* self) {
  auto* parameter = reinterpret_cast<ParameterObject*>(self);
  // Py_XDECREF accepts null, which the later fields still hold when a conversion in
  // make_parameter() threw.
  for (PyObject* ParameterObject::*field : all_fields) Py_XDECREF(parameter->*field);
  // An instance of a heap type holds a reference to its type. The type is read before tp_free()
  // releases the memory it is read from, and let go last, because tp_free is itself looked up in
  // it.
  PyTypeObject* type = Py_TYPE(self);
  type->tp_free(self);
  Py_DECREF(type);
}

// A text wins over numbers. Without one, a count of 0 gives None, 1 a plain float, and 3 a tuple
// of three floats.
py::object default_of(const ParameterCopy& parameter) {
  if (parameter.text) return latin1_text(*parameter.text);
  if (parameter.value_count == 0) return py::none();
  if (parameter.value_count == 1) return new_reference(PyFloat_FromDouble(parameter.values[0]));
  py::object values = new_reference(PyTuple_New(parameter.value_count));
  for (std::size_t i = 0; i < static_cast<std::size_t>(parameter.value_count); ++i) {
    PyObject* value = PyFloat_FromDouble(parameter.values[i]);
    if (value == nullptr) throw py::error_already_set();
    // Hands the new float to the tuple without another reference. If a later float fails, the
    // tuple is released with its remaining slots null, which tuples allow.
    PyTuple_SET_ITEM(values.ptr(), static_cast<Py_ssize_t>(i), value);
  }
  return values;
}

// The attribute that holds the value of report member `field`.
PyObject* ParameterObject::*member_of(ArgumentField field) {
  // is_output has no case, as no report member maps to it; the storage word tells the same.
  switch (field) {
    case ArgumentField::name:
      return &ParameterObject::name;
    case ArgumentField::type:
      return &ParameterObject::type;
    case ArgumentField::storage:
      return &ParameterObject::storage;
    case ArgumentField::detail:
      return &ParameterObject::detail;
    case ArgumentField::array_length:
      return &ParameterObject::array_length;
    case ArgumentField::space:
      return &ParameterObject::space;
    case ArgumentField::has_default:
      return &ParameterObject::has_default;
    case ArgumentField::default_value:
      return &ParameterObject::default_value;
  }
  return &ParameterObject::name;
}

// The cast is unchecked, so `parameter` must be a parvex.Parameter. The handle returned is
// borrowed and lasts no longer than the parameter's own reference.
py::handle field(py::handle parameter, PyObject* ParameterObject::*member) {
  return reinterpret_cast<ParameterObject*>(parameter.ptr())->*member;
}

// A default value as repr() shows it: numbers in their shortest form, a
// matrix by its first row, a text cut short.
std::string default_repr(py::handle value) {
  // Expects what default_of() makes, except None, which the caller handles: whatever is neither
  // str nor float is read as a tuple without a check.
  if (PyUnicode_Check(value.ptr())) return short_repr(value);
  if (PyFloat_Check(value.ptr())) return float_text(static_cast<float>(PyFloat_AS_DOUBLE(value.ptr())));
  const Py_ssize_t count = PyTuple_GET_SIZE(value.ptr());
  // A matrix shows 4 of its 16 numbers and ends in ", ...)"; a point shows all 3 and ends in ")".
  const Py_ssize_t shown = count == 16 ? 4 : count;
  std::string out = "(";
  for (Py_ssize_t i = 0; i < shown; ++i) {
    if (i > 0) out += ", ";
    out += float_text(static_cast<float>(PyFloat_AS_DOUBLE(PyTuple_GET_ITEM(value.ptr(), i))));
  }
  return out + (shown < count ? ", ...)" : ")");
}

// <parvex.Parameter 'Kd': parameter uniform float, default 0.5>
std::string parameter_repr(py::handle self) {
  const auto* parameter = reinterpret_cast<const ParameterObject*>(self.ptr());
  std::string out = "<parvex.Parameter " + short_repr(parameter->name);
  const long array_length = PyLong_AsLong(parameter->array_length);
  if (array_length != 0) out += "[" + std::to_string(array_length) + "]";
  out += ": " + std::string(py::str(parameter->storage)) + " " + std::string(py::str(parameter->detail)) + " " +
         std::string(py::str(parameter->type));
  if (parameter->space != Py_None) out += ", space " + short_repr(parameter->space);
  if (parameter->default_value != Py_None) {
    out += ", default " + default_repr(parameter->default_value);
  } else {
    // A default can be declared and still have no value here, so None alone does not mean that the
    // source has none.
    out += parameter->has_default == Py_True ? ", default not read" : ", no default";
  }
  return out + ">";
}

// The interpreter calls this through a C slot, which no C++ exception may cross, so each becomes a
// Python error and a null result. The two specific handlers stand before std::exception, their
// base, or their errors would turn into RuntimeError.
PyObject* parameter_repr_slot(PyObject* self) {
  try {
    return py::str(parameter_repr(self)).release().ptr();
  } catch (py::error_already_set& error) {
    error.restore();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_RuntimeError, error.what());
  }
  return nullptr;
}

// Uses one name for both the attribute and the struct field. "default" is written out in the table
// because a C++ keyword cannot name a field.
#define PARVEX_MEMBER(field, doc) \
  { #field, T_OBJECT, offsetof(ParameterObject, field), READONLY, doc }

PyMemberDef parameter_members[] = {
    PARVEX_MEMBER(name, "The parameter's name."),
    PARVEX_MEMBER(type, "'float', 'point', 'color', 'string', 'vector', 'normal', 'matrix' or 'unknown'."),
    PARVEX_MEMBER(storage, "'parameter' or 'outputparameter'."),
    PARVEX_MEMBER(detail, "'varying', 'uniform' or 'unknown'."),
    PARVEX_MEMBER(is_output, "True for an output parameter."),
    PARVEX_MEMBER(has_default, "True when the source declares a default value (it may still be None)."),
    PARVEX_MEMBER(array_length, "The element count of an array, 0 for a single value."),
    PARVEX_MEMBER(space, "The space the default value is given in, or None."),
    {"default", T_OBJECT, offsetof(ParameterObject, default_value), READONLY,
     "float for a float; a tuple of 3 floats for a point, color, vector or normal, of 16 for a matrix; str for a "
     "string; None without a default."},
    {nullptr, 0, 0, 0, nullptr},
};

#undef PARVEX_MEMBER

}  // namespace

void add_parameter_type(py::module_& module) {
  PyType_Slot slots[] = {
      {Py_tp_dealloc, reinterpret_cast<void*>(parameter_dealloc)},
      {Py_tp_repr, reinterpret_cast<void*>(parameter_repr_slot)},
      {Py_tp_members, parameter_members},
      {Py_tp_doc, const_cast<char*>("One parameter of a loaded shader; its attributes are read-only.")},
      {0, nullptr},
  };
  // Python code can neither call the type to make an instance nor change its attributes, so no
  // half-empty Parameter arises from a script.
  PyType_Spec description = {"parvex.Parameter", sizeof(ParameterObject), 0,
                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE, slots};
  PyObject* type = PyType_FromSpec(&description);
  if (type == nullptr) throw py::error_already_set();
  // Keeps the reference that PyType_FromSpec() returned; the module attribute takes another, so
  // deleting it leaves make_parameter() working.
  parameter_type = reinterpret_cast<PyTypeObject*>(type);
  module.attr("Parameter") = py::reinterpret_borrow<py::object>(type);
}

py::object make_parameter(const ParameterCopy& parameter) {
  // tp_alloc gives zeroed memory, so the fields start as null. `made` owns the object from here
  // on, and a throw below runs parameter_dealloc() on it.
  auto made = py::reinterpret_steal<py::object>(parameter_type->tp_alloc(parameter_type, 0));
  if (!made) throw py::error_already_set();
  auto* object = reinterpret_cast<ParameterObject*>(made.ptr());
  // release() passes the reference on to the field, here and below, without counting it twice.
  object->name = latin1_text(parameter.name).release().ptr();
  object->type = type_word(parameter.type).release().ptr();
  object->storage = storage_word(parameter.storage).release().ptr();
  object->detail = detail_word(parameter.detail).release().ptr();
  object->is_output = py::bool_(parameter.storage == ARG_STORAGE_OUTPUTPARAMETER).release().ptr();
  object->has_default = py::bool_(parameter.has_default).release().ptr();
  object->array_length = new_reference(PyLong_FromLong(parameter.array_length)).release().ptr();
  object->space = latin1_text_or_none(parameter.space).release().ptr();
  object->default_value = default_of(parameter).release().ptr();
  return made;
}

// The keys and their order come from argument_members. The dict is new on each call but shares its
// value objects with the parameter.
py::dict parameter_dict(py::handle parameter) {
  auto fields = new_reference<py::dict>(PyDict_New());
  for (const ArgumentMember& member : argument_members) {
    fields[member.key] = field(parameter, member_of(member.field));
  }
  return fields;
}
