"""Fails unless the shared library exports exactly the PARVEX_API functions of
the public header, each in a version node."""
import re
import subprocess
import sys


def main(header, library):
    declared = set(re.findall(r"^PARVEX_API[^;(]*?\b(\w+)\s*\(", open(header).read(), re.M))
    out = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True, check=True).stdout
    exported = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] != "A":
            name, _, node = fields[2].partition("@@")
            exported[name] = node
    problems = [f"{name} is declared but not exported" for name in sorted(declared - exported.keys())]
    problems += [f"{name} is exported but not declared" for name in sorted(exported.keys() - declared)]
    problems += [f"{name} has no version node" for name, node in sorted(exported.items()) if not node]
    for problem in problems:
        print(problem)
    print(f"{len(declared)} functions declared, {len(exported)} exported")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
