"""Failed loads raise parvex.LoadError with the reader's reason word, its
messages and the file found, and print nothing.

Two reasons cannot be met from Python: invalid_argument (the module never
hands the reader a missing name or buffer) and read_failed (a regular file
whose read fails after it opened needs a failing device)."""

import errno
import os
import shutil
import socket

import pytest

import parvex
from helpers import module_path


def write(path, text):
    with open(path, "wb") as out:
        out.write(text)


def make_socket(path):
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(path)
    listener.close()


def copy_module(name):
    shutil.copy(module_path(name) + ".intelnt.slc", "s.intelnt.slc")


NEWER_MESSAGES = ('Shader "./s.slc" was compiled by a more recent ZARN\n'
                  "\tYou can only render this shader with ZARN 2.6.0 or newer")

# what, preparation in an empty directory, reason, file found, messages (None: any non-empty text), errno
REASON_CASES = [
    ("missing", lambda: None, "not_found", None, "", None),
    ("directory", lambda: os.mkdir("s.slc"), "not_regular_file", "./s.slc",
     "parvex error: ./s.slc is not a regular file\n", None),
    ("FIFO", lambda: os.mkfifo("s.slc"), "not_regular_file", "./s.slc",
     "parvex error: ./s.slc is not a regular file\n", None),
    ("socket", lambda: make_socket("s.slc"), "open_failed", "./s.slc",
     "parvex error: cannot open ./s.slc: No such device or address\n", errno.ENXIO),
    ("newer", lambda: write("s.slc", b"version ZARN 2.6 .0 b\nsurface s\n"), "newer_version", "./s.slc",
     NEWER_MESSAGES, None),
    ("empty", lambda: write("s.slc", b""), "no_kind", "./s.slc", "", None),
    ("no kind in module", lambda: copy_module("notype"), "no_kind", "./s.intelnt.slc", "", None),
    ("not a library", lambda: write("s.intelnt.slc", b"text\n"), "module_refused", "./s.intelnt.slc", None, None),
    ("record size", lambda: copy_module("oldsize"), "record_size", "./s.intelnt.slc",
     "parvex error: Compiled shader ./s.intelnt.slc reports a different size of the\n"
     "\tPARAM_INFO structure.  Recompile!", None),
    ("no table", lambda: copy_module("notable"), "no_table", "./s.intelnt.slc",
     "parvex error: Compiled shader ./s.intelnt.slc exports no param_info table\n", None),
    ("no end record", lambda: copy_module("noendrecord"), "bad_table", "./s.intelnt.slc",
     "parvex error: Compiled shader ./s.intelnt.slc has no end record in its param_info table\n", None),
]


@pytest.mark.parametrize("prepare,reason,found_path,messages,error_number",
                         [pytest.param(*case[1:], id=case[0]) for case in REASON_CASES])
def test_each_reason(tmp_path, in_directory, capfd, prepare, reason, found_path, messages, error_number):
    in_directory(tmp_path)
    prepare()
    reader = parvex.Reader()
    with pytest.raises(parvex.LoadError) as raised:
        reader.load("s")
    error = raised.value
    assert (error.name, error.reason, error.found_path, error.errno) == ("s", reason, found_path, error_number)
    if messages is None:
        assert error.messages != ""
    else:
        assert error.messages == messages
    assert reader.messages == error.messages
    text = str(error)
    assert text.startswith("cannot load shader 's': ") and "[%s]" % reason in text
    assert error.messages.strip() in text
    assert capfd.readouterr() == ("", "")


def test_failed_text_in_memory(capfd):
    with pytest.raises(parvex.LoadError) as raised:
        parvex.load_text(b"version ZARN 2.6 .0 b\nsurface s\n", name="memory.slc")
    error = raised.value
    assert (error.name, error.reason, error.found_path) == ("memory.slc", "newer_version", "memory.slc")
    assert error.messages.startswith('Shader "memory.slc" was compiled by a more recent ZARN\n')
    assert capfd.readouterr() == ("", "")


def test_reader_goes_on_after_a_failure(tmp_path, in_directory):
    in_directory(tmp_path)
    write("good.slc", b"surface good\nparam uniform float Ka 1\n")
    write("bad.slc", b"")
    reader = parvex.Reader()
    with pytest.raises(parvex.LoadError):
        reader.load("bad")
    assert reader.load("good")["Ka"].default == 1.0
    assert reader.messages == ""


def test_load_error_is_an_exception():
    assert issubclass(parvex.LoadError, Exception)
    assert parvex.LoadError.__module__ == "parvex"
