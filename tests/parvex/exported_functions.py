"""Fails unless the shared library exports exactly the PARVEX_API functions of
the public header: each in a version node for an ELF library, by name in the
export table of a Windows DLL.

Usage: exported_functions.py HEADER LIBRARY [OBJDUMP]
OBJDUMP reads a DLL's export table (the cross build's objdump)."""
import re
import subprocess
import sys


def elf_exports(library):
    """{name: version node} of the dynamic symbols that `library` defines."""
    out = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True, check=True).stdout
    exported = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] != "A":
            name, _, node = fields[2].partition("@@")
            exported[name] = node
    return exported


def dll_exports(library, objdump):
    """The names of the DLL's export table; a DLL has no version nodes."""
    out = subprocess.run([objdump, "-p", library], capture_output=True, text=True, check=True).stdout
    table = out.split("[Ordinal/Name Pointer] Table", 1)[1] if "[Ordinal/Name Pointer] Table" in out else ""
    return {match: "-" for match in re.findall(r"^\s*\[\s*\d+\]\s+(\w+)\s*$", table, re.M)}


def main(header, library, objdump=None):
    declared = set(re.findall(r"^PARVEX_API[^;(]*?\b(\w+)\s*\(", open(header).read(), re.M))
    exported = dll_exports(library, objdump) if library.lower().endswith(".dll") else elf_exports(library)
    problems = [f"{name} is declared but not exported" for name in sorted(declared - exported.keys())]
    problems += [f"{name} is exported but not declared" for name in sorted(exported.keys() - declared)]
    problems += [f"{name} has no version node" for name, node in sorted(exported.items()) if not node]
    for problem in problems:
        print(problem)
    print(f"{len(declared)} functions declared, {len(exported)} exported")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
