#!/usr/bin/env python3
"""zavedo against the I/O floor on one shader library, run side by side.

Generates (once) a library of 5,000 shaders over 8 search directories, runs
zavedo once to learn its output sizes and as a warm-up of the page cache,
warms up the floor, then runs the two interleaved, zavedo then floor, for
--pairs pairs.  Prints the median over the pairs of zavedo's time divided by
the floor's, for wall time and for CPU time, and the peak resident memory of
each.  Goal: both ratios at most 1.3.  With --baseline, an earlier zavedo
build runs after each pair, and its ratios to the floor and to zavedo are
printed as well.
"""

import argparse
import os
import sys

import benchlib


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    benchlib.add_program_options(parser)
    parser.add_argument("--work", default="/tmp/zavedo-bench/e2e", help="where the corpus and the runs go")
    parser.add_argument("--shaders", type=int, default=5000)
    parser.add_argument("--dirs", type=int, default=8)
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--baseline", help="another zavedo build (an earlier commit) to run in the same rounds")
    options = parser.parse_args()
    if options.pairs < 5:
        sys.exit("at least 5 pairs")

    zavedo_path, floor_path = benchlib.take_program_options(options)
    corpus = benchlib.make_corpus(os.path.join(options.work, "corpus"),
                                  "--shaders", options.shaders, "--dirs", options.dirs)
    cwd = benchlib.fresh_directory(os.path.join(options.work, "run"))
    env = benchlib.environment(corpus.search_path)
    zavedo = [zavedo_path] + corpus.arguments
    stdout_copy = os.path.join(options.work, "zavedo.stdout")

    benchlib.run(zavedo, cwd, env, stdout_copy)
    floor = [floor_path, benchlib.output_counts(cwd, stdout_copy)] + corpus.arguments
    benchlib.run(floor, cwd, env)

    baseline = [os.path.abspath(options.baseline)] + corpus.arguments if options.baseline else None
    if baseline:
        benchlib.run(baseline, cwd, env)
    pairs, baseline_runs = [], []
    for _ in range(options.pairs):
        pairs.append((benchlib.run(zavedo, cwd, env), benchlib.run(floor, cwd, env)))
        if baseline:
            baseline_runs.append(benchlib.run(baseline, cwd, env))

    wall_ratio = benchlib.median([z.wall / f.wall for z, f in pairs])
    cpu_ratio = benchlib.median([z.cpu / f.cpu for z, f in pairs])
    print("end to end: %d shaders over %d directories, %d pairs" % (options.shaders, options.dirs, options.pairs))
    print("  wall time  zavedo / floor  %.2fx   (medians %.1f ms / %.1f ms)" % (
        wall_ratio, 1e3 * benchlib.median([z.wall for z, _ in pairs]), 1e3 * benchlib.median([f.wall for _, f in pairs])))
    print("  CPU time   zavedo / floor  %.2fx   (medians %.1f ms / %.1f ms)" % (
        cpu_ratio, 1e3 * benchlib.median([z.cpu for z, _ in pairs]), 1e3 * benchlib.median([f.cpu for _, f in pairs])))
    print("  peak RSS   zavedo %.1f MiB, floor %.1f MiB" % (
        benchlib.mib(max(z.peak_kib for z, _ in pairs)), benchlib.mib(max(f.peak_kib for _, f in pairs))))
    if baseline:
        print("  baseline / floor  wall %.2fx, CPU %.2fx; baseline / zavedo wall %.2fx, CPU %.2fx; baseline peak RSS %.1f MiB" % (
            benchlib.median([b.wall / f.wall for b, (_, f) in zip(baseline_runs, pairs)]),
            benchlib.median([b.cpu / f.cpu for b, (_, f) in zip(baseline_runs, pairs)]),
            benchlib.median([b.wall / z.wall for b, (z, _) in zip(baseline_runs, pairs)]),
            benchlib.median([b.cpu / z.cpu for b, (z, _) in zip(baseline_runs, pairs)]),
            benchlib.mib(max(b.peak_kib for b in baseline_runs))))
    print("  goal: both ratios at most 1.30: %s" % ("met" if max(wall_ratio, cpu_ratio) <= 1.3 else "NOT met"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
