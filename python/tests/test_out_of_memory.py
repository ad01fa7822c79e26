"""Loads when memory runs out: in a Python of its own, with the allocation
fault shim preloaded, every allocation of a load (and of making its Python
objects) is made to fail once in turn.  Each load then either gives what it
gives with memory to spare or raises MemoryError (a shader module may also
be refused by the dynamic loader, which then says why); the interpreter
never aborts, and the reader loads as before once memory is back.

The loads are called with positional arguments only: pybind11 2.10 copies
the keyword arguments of a call without checking that the copy was made.

ctest hands the shim over as PARVEX_ALLOC_FAULT_SHIM, except in the sanitizer
builds, whose allocator stands in front of it."""

import os
import subprocess
import sys
import textwrap

import pytest

from helpers import EXAMPLES, module_path

SHIM = os.environ.get("PARVEX_ALLOC_FAULT_SHIM")

# Runs in the child: sweeps every allocation K of each load, and prints one
# line per load, "WHAT ALLOCATIONS MEMORY_ERRORS FROM_THE_READER", the last
# counting the MemoryErrors of loads that the reader itself failed.
SWEEP = textwrap.dedent(r"""
    import ctypes, sys
    import parvex

    set_fault = ctypes.CDLL(None).zavedo_alloc_fault_set
    set_fault.restype = ctypes.c_long
    set_fault.argtypes = [ctypes.c_char_p]

    # Shader.__repr__ is called by name: repr() falls back to the default text
    # when Python cannot look the method up.
    def everything(shader):
        return (parvex.Shader.__repr__(shader), shader.to_dict(), [repr(p) for p in shader],
                [(p.name, p.type, p.storage, p.detail, p.is_output, p.has_default, p.array_length, p.space, p.default)
                 for p in shader], len(shader), "Kd" in shader, len(shader.parameters), shader[-1:][0].name)

    def outcome(load):
        try:
            return everything(load())
        except parvex.LoadError as error:
            return ("LoadError", error.reason, str(error), error.messages, error.found_path)

    def sweep(what, load):
        clean = outcome(load)
        set_fault(b"")
        outcome(load)
        allocations = set_fault(b"")
        memory_errors = from_reader = 0
        for k in range(1, allocations + 1):
            try:
                set_fault(b"once %d" % k)
                try:
                    got = outcome(load)
                except MemoryError as error:
                    got = None
                    memory_errors += 1
                    from_reader += "[out_of_memory]" in str(error)
                except SystemError as error:
                    # The interpreter's own evaluation loop may lose the
                    # MemoryError of an allocation it makes itself.
                    if str(error) != "error return without exception set":
                        raise
                    got = None
                set_fault(b"")
            except (MemoryError, ctypes.ArgumentError):  # the fault fell just outside the load
                set_fault(b"")
                continue
            # The dynamic loader tells its own failures in its own words.
            refused = what == "module" and got is not None and got[:2] == ("LoadError", "module_refused")
            if got is not None and got != clean and not refused:
                sys.exit("%s, allocation %d: %r instead of %r" % (what, k, got, clean))
            if outcome(load) != clean:
                sys.exit("%s, allocation %d: the next load differs" % (what, k))
        print(what, allocations, memory_errors, from_reader, flush=True)

    reader = parvex.Reader()
    text = open(sys.argv[1] + ".slc", "rb").read()
    sweep("text", lambda: reader.load(sys.argv[1]))
    sweep("module", lambda: reader.load(sys.argv[2]))
    sweep("memory", lambda: reader.load_text(text, "memory.slc"))
    sweep("missing", lambda: reader.load("nosuch"))
    sweep("fresh_reader", lambda: parvex.load(sys.argv[1]))
""")


@pytest.mark.skipif(SHIM is None, reason="no allocation fault shim in this build")
def test_every_allocation_of_a_load_fails_into_memory_error(tmp_path):
    env = dict(os.environ, LD_PRELOAD=SHIM, PYTHONMALLOC="malloc")
    run = subprocess.run([sys.executable, "-c", SWEEP, os.path.join(EXAMPLES, "spotlight"), module_path("fullshader")],
                         cwd=tmp_path, env=env, capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stderr
    lines = {line.split()[0]: [int(number) for number in line.split()[1:]] for line in run.stdout.splitlines()}
    assert list(lines) == ["text", "module", "memory", "missing", "fresh_reader"], run.stdout
    for what, (allocations, memory_errors, _) in lines.items():
        assert 0 < memory_errors <= allocations, (what, run.stdout)
    # A reader that has loaded once may load a small shader again without
    # allocating; the fresh readers must meet the fault in the reader itself.
    assert lines["fresh_reader"][2] > 0 and lines["missing"][2] > 0, run.stdout
