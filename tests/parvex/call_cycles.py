"""Fails when two object files of the reader call each other.

Calls between the reader's files must run one way (the reader calls the
lookups and the loaders, the loaders the tokenizer, and so on): for every pair
of object files given, at most one may use a symbol that the other defines.
"""
import itertools
import subprocess
import sys


def symbols(obj, *options):
    out = subprocess.run(["nm", *options, obj], capture_output=True, text=True, check=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip()}


def main(objects):
    defined = {o: symbols(o, "--defined-only", "--extern-only") for o in objects}
    used = {o: symbols(o, "--undefined-only") for o in objects}
    cycles = [(a, b) for a, b in itertools.combinations(objects, 2)
              if used[a] & defined[b] and used[b] & defined[a]]
    for a, b in cycles:
        print(f"{a} and {b} call each other")
    print(f"{len(objects)} object files, {len(cycles)} pairs that call each other")
    return 1 if cycles else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
