"""Paths and helpers shared by the module's tests.

ctest hands the tests the built `parvex` command, the example shaders and the
directories of the test shader modules through the environment:
  PARVEX_COMMAND      the parvex inspection command
  PARVEX_EXAMPLES     the directory of example shader texts
  PARVEX_MODULE_DIRS  directories of test shader modules, separated by ':'
"""

import functools
import json
import os
import subprocess

import pytest

MODULE_SUFFIX = ".intelnt.slc"


def setting(name):
    value = os.environ.get(name)
    if not value:
        pytest.exit("%s is not set: run these tests through ctest" % name, returncode=2)
    return value


def shader_names(directory, suffix):
    """Names of the shaders in `directory` whose files end in `suffix`, sorted."""
    return sorted(entry[: -len(suffix)] for entry in os.listdir(directory)
                  if entry.endswith(suffix) and not (suffix == ".slc" and entry.endswith(MODULE_SUFFIX)))


EXAMPLES = setting("PARVEX_EXAMPLES")
MODULE_DIRS = setting("PARVEX_MODULE_DIRS").split(":")
PARVEX_COMMAND = setting("PARVEX_COMMAND")

# (directory, shader name) of every example shader and every test module.
EXAMPLE_SHADERS = [(EXAMPLES, name) for name in shader_names(EXAMPLES, ".slc")]
MODULE_SHADERS = [(directory, name) for directory in MODULE_DIRS for name in shader_names(directory, MODULE_SUFFIX)]


def module_path(name):
    """The test module `name`, as a shader name with its directory (no extension)."""
    for directory, module in MODULE_SHADERS:
        if module == name:
            return os.path.join(directory, name)
    raise LookupError("no test module " + name)


def clean_environment():
    """The process environment without the shader search path variables."""
    return {key: value for key, value in os.environ.items() if key not in ("ZARNSHADERS", "SHADERS")}


@functools.lru_cache(maxsize=None)
def parvex_json(name, cwd):
    """The `parvex --json` object of shader `name`, looked up from `cwd` (not to be changed)."""
    result = subprocess.run([PARVEX_COMMAND, "--json", name], cwd=cwd, env=clean_environment(),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    assert result.returncode in (0, 1), result.stderr
    # "-0" must stay a negative zero; every other integer stays an int.
    return json.loads(result.stdout, parse_int=lambda text: -0.0 if text == "-0" else int(text))

