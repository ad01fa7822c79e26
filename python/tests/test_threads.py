"""Python threads loading at the same time: the GIL is released while a
shader is found and loaded, readers of different threads do not meet, and a
Reader shared by threads lets them take turns.  Either way every thread gets
what one thread alone gets."""

import os
import threading

import parvex
from helpers import EXAMPLE_SHADERS, MODULE_SHADERS, setting

WAITING_MODULE = setting("PARVEX_WAITING_MODULE")

THREADS = 8
ROUNDS = 20


def shader_names():
    """Every example and every test module, as paths without extension."""
    return [os.path.join(directory, name) for directory, name in EXAMPLE_SHADERS + MODULE_SHADERS]


def outcome(reader, name):
    try:
        return reader.load(name).to_dict()
    except parvex.LoadError as error:
        return (error.reason, error.messages)


def run_threads(work):
    results = [None] * THREADS
    failures = []

    def run(index):
        try:
            results[index] = work(index)
        except BaseException as error:  # reported by the main thread
            failures.append(error)

    threads = [threading.Thread(target=run, args=(index,)) for index in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []
    return results


def rotated(names, index):
    """Each thread walks the shaders from another start, so that they differ at each moment."""
    start = index * len(names) // THREADS
    return names[start:] + names[:start]


def nan_safe(result):
    return repr(result)  # NaN defaults compare equal in their repr only


def test_threads_with_their_own_readers(no_search_path):
    names = shader_names()
    alone = {name: nan_safe(outcome(parvex.Reader(), name)) for name in names}

    def work(index):
        reader = parvex.Reader()
        return [(name, nan_safe(outcome(reader, name))) for _ in range(ROUNDS) for name in rotated(names, index)]

    for result in run_threads(work):
        assert all(got == alone[name] for name, got in result)


def test_threads_sharing_one_reader(no_search_path):
    names = shader_names()
    alone = {name: nan_safe(outcome(parvex.Reader(), name)) for name in names}
    shared = parvex.Reader()

    def work(index):
        return [(name, nan_safe(outcome(shared, name))) for _ in range(ROUNDS) for name in rotated(names, index)]

    for result in run_threads(work):
        assert all(got == alone[name] for name, got in result)


def test_other_threads_run_while_a_shader_loads(monkeypatch, no_search_path):
    """The waiting module's initialisation writes a byte and then waits for
    the answer, holding up the load.  The main thread can answer only if the
    load let go of the interpreter."""
    test_reads, module_writes = os.pipe()
    module_reads, test_writes = os.pipe()
    monkeypatch.setenv("PARVEX_TEST_PIPES", "%d,%d" % (module_reads, module_writes))
    loaded = []
    loader = threading.Thread(target=lambda: loaded.append(parvex.load(WAITING_MODULE)))
    try:
        loader.start()
        assert os.read(test_reads, 1) == b"x"
        os.write(test_writes, b"y")
        loader.join()
    finally:
        for fd in (test_reads, module_writes, module_reads, test_writes):
            os.close(fd)
    assert loaded[0].name == "met"
