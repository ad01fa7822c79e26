#!/usr/bin/env python3
"""The Python module against C over the same reader, in one run.

Generates (once) a library of 5,000 shaders over 8 search directories.  The
loop under test loads every shader with one reader and reads every
parameter's default; it runs in C (reader_loop, over the reader-instance
interface) and in Python (parvex.Reader().load, then Parameter.default of
every parameter), interleaved, C then Python, for --rounds rounds after a
warm-up of each.  Both time the loop alone, inside their own process.
Prints the median seconds of each and the median of Python's time divided
by C's.  Goal: at most 2x.
"""

import argparse
import os
import subprocess
import sys
import time

import benchlib


def c_round(loop, corpus_root):
    output = subprocess.run([loop, corpus_root, "1"], stdout=subprocess.PIPE, check=True, text=True).stdout
    seconds, loaded, defaults, _ = output.split()
    return float(seconds), int(loaded), int(defaults)


def python_round(parvex, search_path, names):
    reader = parvex.Reader(path=search_path)
    start = time.perf_counter()
    loaded = defaults = 0
    for name in names:
        try:
            shader = reader.load(name)
        except parvex.LoadError:
            continue
        loaded += 1
        for parameter in shader:
            if parameter.default is not None:
                defaults += 1
    return time.perf_counter() - start, loaded, defaults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--loop", required=True, help="the reader_loop executable")
    parser.add_argument("--module-dir", required=True, help="the directory that holds the built parvex package")
    parser.add_argument("--work", default="/tmp/zavedo-bench/python", help="where the corpus goes")
    parser.add_argument("--shaders", type=int, default=5000)
    parser.add_argument("--dirs", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=7)
    options = parser.parse_args()

    sys.path.insert(0, os.path.abspath(options.module_dir))
    import parvex

    corpus = benchlib.make_corpus(os.path.join(options.work, "corpus"),
                                  "--shaders", options.shaders, "--dirs", options.dirs)
    names = [argument[: -len(".slc")] for argument in corpus.arguments]
    loop = os.path.abspath(options.loop)
    os.chdir(benchlib.fresh_directory(os.path.join(options.work, "run")))
    os.environ.pop("ZARNSHADERS", None)
    os.environ.pop("SHADERS", None)

    c_counts = c_round(loop, corpus.root)[1:]
    python_counts = python_round(parvex, corpus.search_path, names)[1:]
    if c_counts != python_counts:
        sys.exit("the loops disagree: C loaded %d shaders and read %d defaults, Python %d and %d"
                 % (c_counts + python_counts))
    rounds = [(c_round(loop, corpus.root)[0], python_round(parvex, corpus.search_path, names)[0])
              for _ in range(options.rounds)]

    c_median = benchlib.median([c for c, _ in rounds])
    python_median = benchlib.median([p for _, p in rounds])
    print("python module: %d shaders over %d directories (%d defaults), %d rounds" % (
        options.shaders, options.dirs, c_counts[1], options.rounds))
    print("  C loop       %.1f ms" % (1e3 * c_median))
    print("  Python loop  %.1f ms" % (1e3 * python_median))
    print("  Python / C   %.2fx   (median of the rounds' ratios; goal: at most 2x)" % (
        benchlib.median([p / c for c, p in rounds])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
