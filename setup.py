"""Builds the Python module parvex with the project's CMake.

The package's Python files come from python/parvex; the extension _parvex is
the CMake target parvex_python, configured for the interpreter that runs
this build, without the tests, and copied into the package.  The version is
the project's, read from the top-level CMakeLists.txt.
"""

import os
import pathlib
import re
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(\s*zavedo\s+VERSION\s+([0-9.]+)", text)
    if match is None:
        sys.exit("setup.py: no project VERSION in CMakeLists.txt")
    return match.group(1)


def pybind11_options():
    """Where pybind11's CMake files are when it was installed for Python
    (an isolated build, or Debian's python3-pybind11); else CMake's own
    search finds pybind11-dev."""
    try:
        import pybind11
    except ImportError:
        return []
    return ["-Dpybind11_DIR=" + pybind11.get_cmake_dir()]


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DBUILD_TESTING=OFF", "-DZAVEDO_PYTHON=ON", "-DPython3_EXECUTABLE=" + sys.executable,
                        *pybind11_options()], check=True)
        jobs = str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build), "--target", "parvex_python", "--parallel", jobs], check=True)
        built = sorted((build / "python" / "parvex").glob("_parvex*" + os.path.splitext(self.get_ext_filename("x"))[1]))
        if len(built) != 1:
            sys.exit("setup.py: the CMake build made no single _parvex module: %s" % built)
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        self.copy_file(str(built[0]), str(target))


setup(
    version=project_version(),
    packages=["parvex"],
    package_dir={"": "python"},
    package_data={"parvex": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("parvex._parvex", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-wheel"}, "egg_info": {"egg_base": "build-wheel"}},
    zip_safe=False,
)
