// parvex.Parameter: one parameter of a loaded shader as a Python object.
//
// A program that looks through many shaders makes one of these for every
// parameter and reads its attributes, so the type is a plain CPython type
// whose read-only attributes are Python objects made when it is: a pybind11
// instance costs several times as much to make, and each of its attributes
// is a function call.
#ifndef PARVEX_PYTHON_PARAMETER_OBJECT_H
#define PARVEX_PYTHON_PARAMETER_OBJECT_H

#include <pybind11/pybind11.h>

#include "reader_copy.h"

namespace py = pybind11;

// Makes the type and adds it to `module` as Parameter; once, at import.
void add_parameter_type(py::module_& module);

// A new parvex.Parameter with the values of `parameter`.
py::object make_parameter(const ParameterCopy& parameter);

// The object of one argument in `parvex --json`, with Python values.
py::dict parameter_dict(py::handle parameter);

#endif  // PARVEX_PYTHON_PARAMETER_OBJECT_H
