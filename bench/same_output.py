#!/usr/bin/env python3
"""Checks that two zavedo builds write the same bytes, for performance work.

Runs a reference zavedo (for instance one built from the commit before an
optimisation) and a candidate on the same shaders and compares their four
dialog-script files, standard output and standard error byte for byte; only
the time line of the banner is left out.  The shaders are a generated library
plus mutated copies of its files: CR LF and lone CR line ends, unclosed
quotes, declaration keywords inside code and strings, exponents, stray bytes,
long tokens and files cut short anywhere.

Exit status 0 when every run agrees.
"""

import argparse
import os
import random
import subprocess
import sys

import benchlib

MUTATION_PIECES = ["\r\n", "\r", "\n", '"', '"param"', " param ", " oparam ", "param", "\t", "-", ".",
                   "1e", "-.5E+3", "[", "]", "[4]", "$", "\x80", "\xff", "_", "code", "local", " uniform ",
                   " varying ", "0", "9" * 300, "w" * 400, '"' + "q" * 250, "+", " ", "version ZARN 2.5.0b\n"]


def mutate(text, rng):
    """One mutated copy of a shader text."""
    pieces = list(text)
    for _ in range(rng.randint(1, 40)):
        where = rng.randrange(len(pieces) + 1)
        action = rng.random()
        if action < 0.6:
            pieces.insert(where, rng.choice(MUTATION_PIECES))
        elif action < 0.8 and where < len(pieces):
            del pieces[where]
        elif where < len(pieces):
            pieces[where] = rng.choice(MUTATION_PIECES)
    result = "".join(pieces)
    if rng.random() < 0.3:
        result = result.replace("\n", "\r\n")
    if rng.random() < 0.3:
        result = result[:rng.randrange(len(result) + 1)]
    return result


def write_mutants(corpus, directory, count, seed):
    rng = random.Random(seed)
    names = []
    sources = [os.path.join(corpus.search_path.split(":")[i % len(corpus.search_path.split(":"))], argument)
               for i, argument in enumerate(corpus.arguments)]
    for i in range(count):
        with open(sources[i % len(sources)], encoding="latin-1", newline="") as source:
            text = source.read()
        name = "m%05d" % i
        with open(os.path.join(directory, name + ".slc"), "w", encoding="latin-1", newline="") as out:
            out.write(mutate(text, rng))
        names.append(name + ".slc")
    return names


def outputs_of(zavedo, cwd, env, arguments):
    result = subprocess.run([zavedo] + arguments, cwd=cwd, env=env, capture_output=True)
    files = {}
    for name in benchlib.OUTPUT_NAMES:
        with open(os.path.join(cwd, name), "rb") as output:
            files[name] = b"".join(line for line in output.read().splitlines(keepends=True)
                                   if not line.startswith(b"# Generated: "))
    return result.returncode, result.stdout, result.stderr, files


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--reference", required=True, help="the zavedo to compare with")
    parser.add_argument("--candidate", required=True, help="the zavedo under test")
    parser.add_argument("--work", default="/tmp/zavedo-bench/same-output")
    parser.add_argument("--mutants", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, help="ZAVEDO_JOBS for both (default: unset, the default thread count)")
    options = parser.parse_args()

    corpus = benchlib.make_corpus(os.path.join(options.work, "corpus"), "--shaders", 500, "--dirs", 4)
    mutants = benchlib.fresh_directory(os.path.join(options.work, "mutants"))
    runs = [("library", corpus.arguments, corpus.search_path)]
    names = write_mutants(corpus, mutants, options.mutants, options.seed)
    for start in range(0, len(names), 500):
        runs.append(("mutants %d-%d" % (start, start + 499), names[start:start + 500], mutants))

    failures = 0
    for title, arguments, search_path in runs:
        env = benchlib.environment(search_path, options.jobs)
        results = []
        for program in (options.reference, options.candidate):
            cwd = benchlib.fresh_directory(os.path.join(options.work, "run-" + str(len(results))))
            results.append(outputs_of(os.path.abspath(program), cwd, env, arguments))
        same = results[0] == results[1]
        failures += 0 if same else 1
        print("%-20s %s" % (title, "same bytes" if same else "DIFFERENT"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
