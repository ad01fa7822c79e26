"""Shader.to_dict() and the attributes against `parvex --json`, field by field,
for every example shader and every test module, found the same way.

The two sides write some values differently, and the comparison maps one onto
the other rather than ignoring them:
  - numbers: JSON has the shortest decimal text of each float ("inf", "-inf"
    and "nan" quoted); Python has the float itself.  Both are compared as
    32-bit floats, bit for bit.
  - shader texts: JSON keeps well-formed UTF-8 and writes each other byte as
    the Latin-1 character of its value; Python decodes every byte as Latin-1.
  - triples and matrices: JSON lists, Python tuples.
"""

import codecs
import math
import struct

import pytest

import parvex
from helpers import EXAMPLE_SHADERS, MODULE_SHADERS, parvex_json


def _latin1_fallback(error):
    return error.object[error.start:error.start + 1].decode("latin-1"), error.start + 1


codecs.register_error("parvex_json_latin1", _latin1_fallback)


def as_json_text(text):
    """A shader text of the module as `parvex --json` writes it."""
    if text is None:
        return None
    return text.encode("latin-1").decode("utf-8", errors="parvex_json_latin1")


def float_bits(value):
    if isinstance(value, str):
        value = float(value)  # "inf", "-inf", "nan"
    if math.isnan(value):
        return "nan"
    return struct.pack("<f", value)


def assert_number(json_value, python_value, where):
    assert isinstance(python_value, float), where
    assert float_bits(json_value) == float_bits(python_value), where


def assert_default(json_default, parameter, where):
    value = parameter["default"]
    if json_default is None:
        assert value is None, where
    elif isinstance(json_default, list):
        assert isinstance(value, tuple) and len(value) == len(json_default), where
        for index, (expected, got) in enumerate(zip(json_default, value)):
            assert_number(expected, got, "%s[%d]" % (where, index))
    elif isinstance(json_default, str) and parameter["type"] == "string":
        assert as_json_text(value) == json_default, where
    else:
        assert_number(json_default, value, where)


SHADER_TEXT_FIELDS = {"name"}
ARGUMENT_TEXT_FIELDS = {"name", "space"}


def assert_argument(expected, got, where):
    assert list(got) == list(expected), where
    for key, value in expected.items():
        field = "%s.%s" % (where, key)
        if key == "default":
            assert_default(value, got, field)
        elif key in ARGUMENT_TEXT_FIELDS:
            assert as_json_text(got[key]) == value, field
        else:
            assert type(got[key]) is type(value) and got[key] == value, field


def assert_same_as_json(expected, got):
    assert list(got) == list(expected)
    for key, value in expected.items():
        if key == "arguments":
            assert len(got[key]) == len(value)
            for index, (want, have) in enumerate(zip(value, got[key])):
                assert_argument(want, have, "arguments[%d]" % index)
        elif key in SHADER_TEXT_FIELDS:
            assert as_json_text(got[key]) == value, key
        else:
            assert type(got[key]) is type(value) and got[key] == value, key


def loaded_shaders():
    return [pytest.param(directory, name, id=name) for directory, name in EXAMPLE_SHADERS + MODULE_SHADERS
            if parvex_json(name, directory)["loaded"]]


@pytest.mark.parametrize("directory,name", loaded_shaders())
def test_to_dict_matches_parvex_json(directory, name, in_directory):
    in_directory(directory)
    assert_same_as_json(parvex_json(name, directory), parvex.Reader().load(name).to_dict())


def attributes_as_report(shader, request):
    """The shader's attributes, laid out as `parvex --json` lays out its report."""
    return {
        "request": request, "loaded": True, "reason": "none", "file": shader.found_path,
        "form": "module" if shader.is_module else "text", "kind": shader.kind, "name": shader.name,
        "argument_count": len(shader),
        "arguments": [{"name": p.name, "type": p.type, "storage": p.storage, "detail": p.detail,
                       "array_length": p.array_length, "space": p.space, "has_default": p.has_default,
                       "default": p.default} for p in shader],
        "messages": shader.messages,
    }


@pytest.mark.parametrize("directory,name", loaded_shaders())
def test_attributes_match_parvex_json(directory, name, in_directory):
    in_directory(directory)
    shader = parvex.load(name)
    assert_same_as_json(parvex_json(name, directory), attributes_as_report(shader, name))
    for parameter in shader:
        assert parameter.is_output == (parameter.storage == "outputparameter")


@pytest.mark.parametrize("directory,name", [pytest.param(d, n, id=n) for d, n in EXAMPLE_SHADERS + MODULE_SHADERS
                                            if not parvex_json(n, d)["loaded"]])
def test_failed_loads_match_parvex_json(directory, name, in_directory):
    in_directory(directory)
    expected = parvex_json(name, directory)
    with pytest.raises(parvex.LoadError) as raised:
        parvex.load(name)
    error = raised.value
    assert (error.reason, error.found_path, error.messages) == (expected["reason"], expected["file"], expected["messages"])


def test_every_kind_of_shader_is_compared():
    """The shaders above cover both forms and every kind of the examples."""
    forms = {parvex_json(name, directory)["form"] for directory, name in EXAMPLE_SHADERS + MODULE_SHADERS}
    assert forms >= {"text", "module"}
    kinds = {parvex_json(name, directory)["kind"] for directory, name in EXAMPLE_SHADERS}
    assert kinds >= {"surface", "light", "displacement", "volume"}
