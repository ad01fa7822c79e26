"""Fails when a call between the files of a library goes against its layers.

The library's files stand in a stated order, one file a line, callers above
the files they call (LIBRARY.txt beside this script; blank lines and text
after '#' are left out; a file of one system is listed without the system's
suffix).  Every call must stay within its file or go to a
file lower in the list; a call upwards, and so any cycle however long, fails
the check.  So does an object file that the list lacks, or a listed file
without its object file: the list always names the whole library.

Usage: check_layers.py LIST OBJECT...

A call is a symbol that one object file needs and another defines for good
(text, data, read-only data, bss); weak definitions, which inline functions
and templates leave in every file that uses them, belong to no file.
"""
import os
import subprocess
import sys

OWNED_TYPES = set("TDRBG")


def read_order(path):
    names = []
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            name = line.split("#", 1)[0].strip()
            if name:
                names.append(name)
    return names


# A concern with one file per system is one entry of the list, named
# without the system: platform_files_posix and platform_files_windows are
# both platform_files.
SYSTEM_SUFFIXES = ("_posix", "_linux", "_windows", "_none")


def file_name(obj):
    """reader.cpp.o -> reader; platform_files_posix.cpp.o -> platform_files"""
    name = os.path.basename(obj).split(".", 1)[0]
    for suffix in SYSTEM_SUFFIXES:
        if name.endswith(suffix):
            return name[: -len(suffix)]
    return name


def symbols(obj):
    """The symbols of `obj`, one nm line each, split: [address, type, name]
    for a defined one, [type, name] for one it needs."""
    out = subprocess.run(["nm", obj], capture_output=True, text=True, check=True).stdout
    return [line.split() for line in out.splitlines() if line.strip()]


def calls_between_files(objects):
    """{(caller, callee)} of the object files' names."""
    symbols_of = {obj: symbols(obj) for obj in objects}
    owner = {}
    for obj, table in symbols_of.items():
        for fields in table:
            if len(fields) == 3 and fields[1] in OWNED_TYPES:
                owner[fields[2]] = file_name(obj)
    calls = set()
    for obj, table in symbols_of.items():
        for fields in table:
            callee = owner.get(fields[1]) if len(fields) == 2 else None
            if callee is not None and callee != file_name(obj):
                calls.add((file_name(obj), callee))
    return calls


def problems(order, files, calls):
    """What is wrong with `calls` between `files` under `order`, as texts."""
    found = []
    level = {name: position for position, name in enumerate(order)}
    found += ["%s is listed twice" % name for name in sorted(set(order)) if order.count(name) > 1]
    found += ["%s is not in the list: add it at its level" % name for name in sorted(set(files) - set(order))]
    found += ["%s is listed but is no file of the library" % name for name in sorted(set(order) - set(files))]
    for caller, callee in sorted(calls):
        if caller in level and callee in level and level[callee] <= level[caller]:
            found.append("%s calls %s, which is not below it" % (caller, callee))
    return found


def main(listing, objects):
    order = read_order(listing)
    found = problems(order, [file_name(obj) for obj in objects], calls_between_files(objects))
    for problem in found:
        print("%s: %s" % (listing, problem))
    print("%d files in %s, %d problems" % (len(objects), os.path.basename(listing), len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: check_layers.py LIST OBJECT...")
    sys.exit(main(sys.argv[1], sys.argv[2:]))
