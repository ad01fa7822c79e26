# What the Python module needs: a Python 3 interpreter with its development
# files, and pybind11 (Debian: python3-dev, pybind11-dev).  Sets
# ZAVEDO_PYTHON_AVAILABLE, and ZAVEDO_PYTHON_MISSING to the packages lacking.
# Python3_Interpreter_FOUND tells the tests and benchmarks that are Python
# scripts whether they can run: a machine without Python builds without them.
#
# Debian installs its development files and pytest for its own interpreter,
# /usr/bin/python3, while pyenv or a virtual environment may put another
# python3 first on PATH that lacks one or both.  Unless -DPython3_EXECUTABLE
# names one, the first of PATH's python3 and /usr/bin/python3 that has both
# is taken (by its real path, not a pyenv shim); when neither has both,
# FindPython chooses as usual.
function(zavedo_pick_python)
  if(DEFINED Python3_EXECUTABLE)
    return()
  endif()
  find_program(path_python3 NAMES python3 NO_CACHE)
  set(check [=[
import os, sys, sysconfig
import pytest
assert os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h"))
print(sys.executable, end="")
]=])
  foreach(candidate IN ITEMS ${path_python3} /usr/bin/python3)
    if(EXISTS "${candidate}")
      execute_process(COMMAND "${candidate}" -c "${check}"
        RESULT_VARIABLE failed OUTPUT_VARIABLE executable ERROR_QUIET)
      if(NOT failed)
        set(Python3_EXECUTABLE "${executable}" CACHE FILEPATH "The Python interpreter of the parvex module and its tests")
        return()
      endif()
    endif()
  endforeach()
endfunction()

zavedo_pick_python()
find_package(Python3 COMPONENTS Interpreter Development.Module)
set(ZAVEDO_PYTHON_AVAILABLE OFF)
set(ZAVEDO_PYTHON_MISSING python3-dev pybind11-dev)
if(Python3_Development.Module_FOUND)
  # Only now: pybind11's package config insists on finding Python itself.
  find_package(pybind11 2.10 CONFIG QUIET)
  set(ZAVEDO_PYTHON_MISSING pybind11-dev)
  if(pybind11_FOUND)
    set(ZAVEDO_PYTHON_AVAILABLE ON)
    set(ZAVEDO_PYTHON_MISSING)
  endif()
endif()
