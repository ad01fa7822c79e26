"""load_text on random bytes and on damaged shader texts: every input either
loads into a well-formed Shader or raises LoadError, and nothing else."""

import os
import random

import parvex
from helpers import EXAMPLES, EXAMPLE_SHADERS

TYPES = {"unknown", "point", "color", "float", "string", "vector", "normal", "matrix"}
KINDS = {"surface", "light", "displacement", "volume", "transformation", "imager"}
FLOATS_OF_TYPE = {"float": None, "point": 3, "color": 3, "vector": 3, "normal": 3, "matrix": 16}
REASONS_OF_TEXT = {"newer_version", "no_kind"}


def check_well_formed(shader):
    assert shader.kind in KINDS
    assert isinstance(shader.name, str) and shader.found_path is None and not shader.is_module
    assert len(shader.parameters) == len(shader) == len(shader.to_dict()["arguments"])
    for parameter in shader:
        assert parameter.type in TYPES and parameter.storage in ("parameter", "outputparameter")
        assert parameter.detail in ("varying", "uniform", "unknown")
        assert shader[parameter.name].name == parameter.name
        default = parameter.default
        if default is None:
            continue
        if parameter.type == "string":
            assert isinstance(default, str)
        elif FLOATS_OF_TYPE[parameter.type] is None:
            assert isinstance(default, float)
        else:
            assert isinstance(default, tuple) and len(default) == FLOATS_OF_TYPE[parameter.type]


def load_or_reason(reader, data):
    try:
        check_well_formed(reader.load_text(data))
        return None
    except parvex.LoadError as error:
        assert error.reason in REASONS_OF_TEXT and error.found_path is None
        return error.reason


def damaged(rng, text):
    """`text` with a few bytes replaced, inserted or cut, or a piece of it."""
    data = bytearray(text)
    for _ in range(rng.randint(1, 8)):
        place = rng.randrange(len(data) + 1)
        choice = rng.random()
        if choice < 0.4 and place < len(data):
            data[place] = rng.randrange(256)
        elif choice < 0.7:
            data[place:place] = bytes(rng.choice(b' \t\n\r"[]-.0123456789abcdefxyz\x00\xff')
                                      for _ in range(rng.randint(1, 4)))
        else:
            del data[place:place + rng.randint(1, 16)]
    return bytes(data[:rng.randint(0, len(data))]) if rng.random() < 0.1 else bytes(data)


def test_random_bytes(capfd):
    rng = random.Random(20240611)
    reader = parvex.Reader()
    outcomes = set()
    for _ in range(2000):
        data = bytes(rng.randrange(256) for _ in range(rng.randint(0, 300)))
        outcomes.add(load_or_reason(reader, data))
    assert "no_kind" in outcomes
    assert capfd.readouterr() == ("", "")


def test_damaged_shader_texts(capfd):
    rng = random.Random(7)
    texts = []
    for _, name in EXAMPLE_SHADERS:
        with open(os.path.join(EXAMPLES, name + ".slc"), "rb") as source:
            texts.append(source.read())
    reader = parvex.Reader()
    outcomes = set()
    for _ in range(3000):
        outcomes.add(load_or_reason(reader, damaged(rng, rng.choice(texts))))
    assert None in outcomes and "no_kind" in outcomes
    assert capfd.readouterr() == ("", "")
