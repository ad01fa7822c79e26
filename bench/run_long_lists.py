#!/usr/bin/env python3
"""Peak memory of zavedo with long lists of names in a list file (@FILE).

A library of --found shaders lies in shaders/lib; the lists name shaders
there with names of the corpus's length (shaders/lib/srf_0000123.slc, 27
characters).  The short list names the --short first ones, all found; the
long list names --long, each once, of which only the first --found exist:
the rest are looked up and reported missing, so that the run measures what
the names themselves cost, not a million dialog scripts.  Each list runs
--rounds times, interleaved, with the default thread count and with
ZAVEDO_JOBS=1; the figures are medians of the peak resident set size
(from wait4, through bench/measure) and of the wall time.

The goal: the long list's peak at most 64 MiB above the short list's.
"""

import argparse
import os
import sys

import benchlib

NAME = "shaders/lib/srf_%07d.slc"
GOAL_MIB = 64


def write_library(root, found):
    library = os.path.join(root, "shaders", "lib")
    os.makedirs(library, exist_ok=True)
    for i in range(found):
        path = os.path.join(root, NAME % i)
        if not os.path.exists(path):
            with open(path, "w") as shader:
                shader.write("version ZARN 2.5.0b\nsurface srf\nparam uniform float Kd 0.5\n"
                             "param uniform color tint 1 0.5 0.25\nparam uniform string map \"maps/wood.tx\"\n")


def write_list(path, count):
    with open(path, "w") as names:
        for i in range(count):
            names.write(NAME % i + "\n")
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zavedo", required=True, help="the zavedo executable")
    parser.add_argument("--measure", required=True, help="the measure launcher")
    parser.add_argument("--work", required=True, help="where the library and the lists are written")
    parser.add_argument("--short", type=int, default=1000, help="names in the short list")
    parser.add_argument("--long", type=int, default=1000000, help="names in the long list")
    parser.add_argument("--found", type=int, default=1000, help="shaders that exist")
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    benchlib.MEASURE = os.path.abspath(options.measure)
    zavedo = os.path.abspath(options.zavedo)

    work = os.path.abspath(options.work)
    write_library(work, options.found)
    lists = {"short": write_list(os.path.join(work, "short.txt"), options.short),
             "long": write_list(os.path.join(work, "long.txt"), options.long)}
    run_dir = os.path.join(work, "run")
    os.makedirs(run_dir, exist_ok=True)
    if not os.path.exists(os.path.join(run_dir, "shaders")):
        os.symlink(os.path.join(work, "shaders"), os.path.join(run_dir, "shaders"))

    print("zavedo with a list of %d names and one of %d (%d found); %s" % (
        options.short, options.long, options.found, benchlib.machine_note()))
    failed = False
    for jobs in (None, 1):
        env = benchlib.environment(None, jobs)
        samples = {label: [] for label in lists}
        for _ in range(options.rounds):
            for label, path in lists.items():
                samples[label].append(benchlib.run([zavedo, "@" + path], run_dir, env))
        peak = {label: benchlib.median([s.peak_kib for s in samples[label]]) for label in lists}
        wall = {label: benchlib.median_ms(samples[label], "wall") for label in lists}
        above = benchlib.mib(peak["long"] - peak["short"])
        print("  %-22s short: %7.1f MiB %8.1f ms   long: %7.1f MiB %9.1f ms   long above short: %5.1f MiB" % (
            "ZAVEDO_JOBS=%s" % (jobs if jobs else "default"), benchlib.mib(peak["short"]), wall["short"],
            benchlib.mib(peak["long"]), wall["long"], above))
        failed = failed or above > GOAL_MIB
    print("goal: the long list at most %d MiB above the short one: %s" % (GOAL_MIB, "missed" if failed else "met"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
