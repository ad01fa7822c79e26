"""The module's interface: names and constants, shaders as sequences and
mappings of parameters, Python values of every type, texts that keep every
byte, the lifetime of the copies, and the errors of the caller."""

import gc
import math
import os
import subprocess

import pytest

import parvex
from helpers import EXAMPLES, PARVEX_COMMAND, module_path

EVERY_TYPE = b"""version ZARN 2.5.0b
surface everytype
param uniform float Kd .5
param varying point origin 1 2 3 "object"
param uniform color tint .25
param uniform vector up 0 1 0
param uniform normal facing 0 0 -1 "world"
param uniform matrix place 1 0 0 0 0 2 0 0 0 0 3 0 4 5 6 1
param uniform string map "maps/wood.tx"
param uniform float weights[4] 2
param uniform integer count
code
\tret
"""


@pytest.fixture
def everytype():
    return parvex.load_text(EVERY_TYPE, name="everytype.slc")


def test_versions():
    assert parvex.FORMAT_VERSION == "2.5.0b"
    version = subprocess.run([PARVEX_COMMAND, "--version"], stdout=subprocess.PIPE, check=True, text=True).stdout
    assert parvex.__version__.count(".") == 2 and parvex.__version__ in version


def test_shader_fields(everytype):
    assert (everytype.name, everytype.kind, everytype.found_path, everytype.is_module) == (
        "everytype", "surface", "everytype.slc", False)
    assert everytype.messages == ""


@pytest.mark.parametrize("name,type_word,storage,detail,array_length,space,default", [
    ("Kd", "float", "parameter", "uniform", 0, None, 0.5),
    ("origin", "point", "parameter", "varying", 0, "object", (1.0, 2.0, 3.0)),
    ("tint", "color", "parameter", "uniform", 0, None, (0.25, 0.25, 0.25)),
    ("up", "vector", "parameter", "uniform", 0, None, (0.0, 1.0, 0.0)),
    ("facing", "normal", "parameter", "uniform", 0, "world", (0.0, 0.0, -1.0)),
    ("place", "matrix", "parameter", "uniform", 0, None,
     (1.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 3.0, 0.0, 4.0, 5.0, 6.0, 1.0)),
    ("map", "string", "parameter", "uniform", 0, None, "maps/wood.tx"),
    ("weights", "float", "parameter", "uniform", 4, None, 2.0),
    ("count", "unknown", "parameter", "uniform", 0, None, None),
])
def test_parameter_values(everytype, name, type_word, storage, detail, array_length, space, default):
    parameter = everytype[name]
    assert (parameter.name, parameter.type, parameter.storage, parameter.detail) == (name, type_word, storage, detail)
    assert (parameter.array_length, parameter.space, parameter.is_output) == (
        array_length, space, storage == "outputparameter")
    assert parameter.default == default and type(parameter.default) is type(default)


def test_defaults_are_the_readers_floats():
    # 0.1 has no exact float: the default is the nearest float, not the double.
    shader = parvex.load_text(b"surface s\nparam uniform float f .1\n")
    assert shader["f"].default == 0.10000000149011612


def test_module_parameters(no_search_path):
    fullshader = parvex.load(module_path("fullshader"))
    assert fullshader.is_module
    skipped, nodefault, facing = fullshader["skipped"], fullshader["nodefault"], fullshader["facing"]
    assert (skipped.has_default, skipped.default) == (True, None)
    assert repr(skipped) == "<parvex.Parameter 'skipped': parameter unknown float, default not read>"
    assert (nodefault.has_default, nodefault.default) == (False, None)
    assert (facing.storage, facing.is_output) == ("outputparameter", True)


def test_sequence_and_mapping(everytype):
    names = ["Kd", "origin", "tint", "up", "facing", "place", "map", "weights", "count"]
    assert len(everytype) == len(names)
    assert [p.name for p in everytype] == names
    assert [p.name for p in everytype.parameters] == names
    assert everytype[0].name == "Kd" and everytype[-1].name == "count"
    assert [p.name for p in everytype[1:4]] == names[1:4]
    assert [p.name for p in everytype[::-3]] == names[::-3]
    assert "tint" in everytype and "Tint" not in everytype and 0 not in everytype


@pytest.mark.parametrize("key,error", [
    (9, IndexError),
    (-10, IndexError),
    (2 ** 70, IndexError),
    ("nosuch", KeyError),
    ("Kd\u0100", KeyError),
    (1.0, TypeError),
    (None, TypeError),
])
def test_bad_keys(everytype, key, error):
    with pytest.raises(error):
        everytype[key]


def test_parameters_cannot_be_changed(everytype):
    with pytest.raises(AttributeError):
        everytype["Kd"].default = 1.0
    with pytest.raises(AttributeError):
        everytype["Kd"].name = "Ks"
    with pytest.raises(TypeError):
        parvex.Parameter()
    listed = everytype.parameters
    listed.clear()
    assert len(everytype.parameters) == len(list(everytype)) == 9


def test_key_error_names_the_key(everytype):
    with pytest.raises(KeyError) as raised:
        everytype["nosuch"]
    assert raised.value.args == ("nosuch",)


def test_first_of_two_parameters_with_one_name():
    shader = parvex.load_text(b"surface s\nparam uniform float a 1\nparam uniform float a 2\n")
    assert shader["a"].default == 1.0 and shader[1].default == 2.0


def test_texts_keep_every_byte(no_search_path):
    raw_name, raw_text = b"caf\xc3\xa9", b"\xff\x80 latin \xe9"
    shader = parvex.load_text(b'surface "' + raw_name + b'"\nparam uniform string s "' + raw_text + b'"\n')
    assert shader.name.encode("latin-1") == raw_name
    assert shader["s"].default.encode("latin-1") == raw_text
    oddtexts = parvex.load(module_path("oddtexts"))
    for raw in (b"caf\xc3\xa9", b"latin1\xe9", b"overlong\xc0\xaf"):
        assert oddtexts[raw.decode("latin-1")].name.encode("latin-1") == raw
    assert "caf\u00e9" not in oddtexts


def test_copies_outlive_the_reader(no_search_path):
    reader = parvex.Reader(path=EXAMPLES + ":" + os.path.dirname(module_path("fullshader")))
    plastic = reader.load("plastic")
    module = reader.load("fullshader")
    mapname, kd = module["mapname"], plastic["Kd"]
    before = (plastic.to_dict(), module.to_dict())
    reader.load("matte")
    del reader
    gc.collect()
    assert (plastic.to_dict(), module.to_dict()) == before
    del plastic, module
    gc.collect()
    # The module's string default was read in place from the unloaded library.
    assert (mapname.default, kd.default) == ("maps/wood.tx", 0.5)


def test_load_from_the_search_path(tmp_path, in_directory):
    in_directory(tmp_path)
    assert parvex.load("plastic", path=EXAMPLES).found_path == os.path.join(EXAMPLES, "plastic.slc")
    with pytest.raises(parvex.LoadError):
        parvex.load("plastic")


def test_environment_search_path(tmp_path, in_directory, monkeypatch):
    in_directory(tmp_path)
    monkeypatch.setenv("ZARNSHADERS", EXAMPLES)
    assert parvex.load("matte").name == "matte"


def test_listing_cache_finds_what_existence_tests_find(tmp_path, in_directory):
    in_directory(tmp_path)
    (tmp_path / "lib").mkdir()
    (tmp_path / "lib" / "dangling.slc").symlink_to("nowhere")
    for name in ("plastic", "matte"):
        (tmp_path / "lib" / (name + ".slc")).write_bytes(open(os.path.join(EXAMPLES, name + ".slc"), "rb").read())
    cached, plain = parvex.Reader(path="lib", listing_cache=True), parvex.Reader(path="lib")
    for name in ["plastic", "Plastic", "dangling", "matte", "missing"] * 20:
        outcomes = []
        for reader in (cached, plain):
            try:
                outcomes.append(reader.load(name).found_path)
            except parvex.LoadError as error:
                outcomes.append(error.reason)
        assert outcomes[0] == outcomes[1], name
    with pytest.raises(TypeError):
        parvex.Reader("lib", True)


def test_reader_path():
    reader = parvex.Reader()
    assert reader.path is None
    reader.path = "first"
    reader.path = "&:second"
    assert reader.path == "first:second"
    assert parvex.Reader(path="a;b").path == "a;b"


def test_messages_of_a_successful_load(capfd):
    reader = parvex.Reader()
    shader = reader.load_text(b"version OTHER surface tagged\n")
    assert reader.messages == shader.messages == 'Unrecognized compiled shader version "OTHER"'
    reader.load_text(b"surface plain\n")
    assert reader.messages == ""
    assert capfd.readouterr() == ("", "")


@pytest.mark.parametrize("call,message", [
    (lambda: parvex.load(None), "shader name must be str, not NoneType"),
    (lambda: parvex.load(b"plastic"), "shader name must be str, not bytes"),
    (lambda: parvex.Reader().load(3), "shader name must be str, not int"),
    (lambda: parvex.load("plastic", path=b"examples"), "path must be str or None, not bytes"),
    (lambda: parvex.Reader(path=3), "path must be str or None, not int"),
    (lambda: setattr(parvex.Reader(), "path", None), "path must be str, not NoneType"),
    (lambda: parvex.load_text("surface s"), "data must be a bytes-like object, not str"),
    (lambda: parvex.load_text(None), "data must be a bytes-like object, not NoneType"),
    (lambda: parvex.load_text(b"surface s", name=b"s.slc"), "name must be str or None, not bytes"),
])
def test_caller_errors(call, message):
    with pytest.raises(TypeError) as raised:
        call()
    assert str(raised.value) == message


def test_embedded_null_character():
    with pytest.raises(ValueError):
        parvex.load("plas\0tic")


def test_bytes_like_data():
    text = b"light lamp\nparam uniform float intensity 2\n"
    for data in (text, bytearray(text), memoryview(text)):
        assert parvex.load_text(data)["intensity"].default == 2.0
    assert parvex.load_text(text).found_path is None


def test_reprs(everytype):
    assert repr(everytype) == "<parvex.Shader surface 'everytype', 9 parameters, from 'everytype.slc'>"
    assert repr(everytype["Kd"]) == "<parvex.Parameter 'Kd': parameter uniform float, default 0.5>"
    assert repr(everytype["origin"]) == (
        "<parvex.Parameter 'origin': parameter varying point, space 'object', default (1, 2, 3)>")
    assert repr(everytype["place"]) == "<parvex.Parameter 'place': parameter uniform matrix, default (1, 0, 0, 0, ...)>"
    assert repr(everytype["weights"]) == "<parvex.Parameter 'weights'[4]: parameter uniform float, default 2>"
    assert repr(everytype["count"]) == "<parvex.Parameter 'count': parameter uniform unknown, no default>"
    long_text = parvex.load_text(b'surface s\nparam uniform string t "' + b"x" * 100 + b'"\n')
    assert repr(long_text["t"]).endswith("default '" + "x" * 40 + "'...>")


def test_nan_default_is_a_float():
    shader = parvex.load(module_path("oddtexts"))
    assert math.isnan(shader["not_a_number"].default)
    assert math.copysign(1.0, shader["negative_zero"].default) == -1.0
