#!/usr/bin/env python3
"""Builds of zavedo against one reference build, run in interleaved rounds.

The way a speed trick earns its keep (docs/performance.md): build the
program once with the trick and once with its plain form, and run both here.
Each round runs the I/O floor once and every build once, the builds in a
fresh random order; for each build the script prints the median over the
rounds of its wall time divided by the reference's of the same round, the
quartiles of that ratio (the spread), and its median wall time against the
floor.  A ratio above 1 means the build is slower than the reference.

Corpora: e2e (5,000 shaders over 8 directories, as bench/run_e2e.py), code
(one shader with a code section of 200 MiB, as the largest of the scale
series) and matrices (30 surfaces of 20,000 matrix parameters each).
Machines are shared: pin the runs to a few cores (taskset -c ...) and run
many rounds.

Usage: run_pairs.py --measure M --floor F [--corpus e2e] [--jobs 1] [--rounds 101]
           NAME=ZAVEDO NAME=ZAVEDO ...   (the first is the reference)
"""

import argparse
import os
import random
import statistics
import sys

import benchlib

CORPORA = {
    "e2e": ["--shaders", 5000, "--dirs", 8],
    "code": ["--shaders", 1, "--dirs", 1, "--huge-mb", 200],
    "matrices": ["--shaders", 30, "--dirs", 1, "--matrices", 20000],
}


def quartiles(values):
    low, middle, high = statistics.quantiles(values, n=4, method="inclusive")
    return low, middle, high


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--measure", required=True, help="the measure launcher")
    parser.add_argument("--floor", required=True, help="the io_floor executable")
    parser.add_argument("--corpus", choices=sorted(CORPORA), default="e2e")
    parser.add_argument("--jobs", type=int, default=1, help="ZAVEDO_JOBS (1: the serial path)")
    parser.add_argument("--rounds", type=int, default=101)
    parser.add_argument("--work", default="/tmp/zavedo-bench/pairs", help="where the corpora and the runs go")
    parser.add_argument("builds", nargs="+", metavar="NAME=ZAVEDO")
    options = parser.parse_args()
    if options.rounds < 5:
        sys.exit("at least 5 rounds")
    builds = [build.split("=", 1) for build in options.builds]
    if any(len(build) != 2 for build in builds) or len(builds) < 2:
        sys.exit("give two builds or more as NAME=ZAVEDO")
    benchlib.MEASURE = os.path.abspath(options.measure)

    work = os.path.join(options.work, options.corpus)
    corpus = benchlib.make_corpus(os.path.join(work, "corpus"), *CORPORA[options.corpus])
    cwd = benchlib.fresh_directory(os.path.join(work, "run"))
    env = benchlib.environment(corpus.search_path, options.jobs)
    stdout_copy = os.path.join(work, "zavedo.stdout")
    commands = {name: [os.path.abspath(path)] + corpus.arguments for name, path in builds}

    # A first run of each build learns the output sizes and warms the page cache.
    benchlib.run(commands[builds[0][0]], cwd, env, stdout_copy)
    floor = [os.path.abspath(options.floor), benchlib.output_counts(cwd, stdout_copy)] + corpus.arguments
    benchlib.run(floor, cwd, env)
    for name, _ in builds:
        benchlib.run(commands[name], cwd, env)

    walls = {name: [] for name, _ in builds}
    floors = []
    for _ in range(options.rounds):
        floors.append(benchlib.run(floor, cwd, env).wall)
        order = [name for name, _ in builds]
        random.shuffle(order)
        for name in order:
            walls[name].append(benchlib.run(commands[name], cwd, env).wall)

    reference = walls[builds[0][0]]
    print("%s corpus, ZAVEDO_JOBS=%d, %d rounds; floor %.1f ms; load average %.1f" % (
        options.corpus, options.jobs, options.rounds, 1000 * statistics.median(floors), os.getloadavg()[0]))
    print("  build            wall   / %-10s quartiles        / floor" % builds[0][0])
    for name, _ in builds:
        ratios = [wall / base for wall, base in zip(walls[name], reference)]
        low, middle, high = quartiles(ratios)
        on_floor = statistics.median(wall / base for wall, base in zip(walls[name], floors))
        print("  %-12s %7.1f ms   %.4f     %.4f to %.4f   %.3f" % (
            name, 1000 * statistics.median(walls[name]), middle, low, high, on_floor))


if __name__ == "__main__":
    main()
