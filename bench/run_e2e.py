#!/usr/bin/env python3
"""zavedo against the I/O floor on one shader library, run side by side.

Generates (once) a library of 5,000 shaders over 8 search directories, runs
zavedo once to learn its output sizes and as a warm-up of the page cache,
warms up the floor, then runs them interleaved for --pairs rounds: in each
round the floor once and zavedo once with each thread count of --jobs
(ZAVEDO_JOBS; 1 is the serial path).  Prints, for each thread count, the
medians over the rounds of zavedo's wall and CPU time divided by the single-
threaded floor's of the same round, its CPU time divided by the serial run's,
and the peak resident memory.  Goals: serial at most 1.2 times the floor,
wall and CPU; 8 threads at most 0.35 times the floor's wall time, with at
most 1.4 times the serial run's CPU time.  With --baseline, an earlier
zavedo build runs in each round as well, and its ratios to the floor and to
the serial zavedo are printed.  The floor through listings (io_floor
--listing: each search directory read once, only listed names tested) runs in
each round too, and zavedo's wall and CPU against it are printed beside.
"""

import argparse
import os
import sys

import benchlib
from benchlib import median_ms, median_ratio

SERIAL_GOAL = 1.2        # serial zavedo / floor, wall and CPU
THREADED_WALL_GOAL = 0.35  # 8 threads / single-threaded floor, wall
THREADED_CPU_GOAL = 1.4    # 8 threads / serial zavedo, CPU


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    benchlib.add_program_options(parser)
    benchlib.add_corpus_options(parser, "e2e", 5000)
    parser.add_argument("--pairs", type=int, default=7, help="rounds")
    parser.add_argument("--jobs", type=int, nargs="+", default=[1, 2, 4, 8], help="ZAVEDO_JOBS values to run")
    parser.add_argument("--baseline", help="another zavedo build (an earlier commit) to run in the same rounds")
    benchlib.add_plot_option(parser)
    options = parser.parse_args()
    plot = benchlib.plotter(options)
    if options.pairs < 5:
        sys.exit("at least 5 pairs")

    zavedo_path, floor_path = benchlib.take_program_options(options)
    corpus = benchlib.make_corpus(os.path.join(options.work, "corpus"),
                                  "--shaders", options.shaders, "--dirs", options.dirs)
    cwd = benchlib.fresh_directory(os.path.join(options.work, "run"))
    env = benchlib.environment(corpus.search_path)
    env_of = {jobs: benchlib.environment(corpus.search_path, jobs) for jobs in options.jobs}
    zavedo = [zavedo_path] + corpus.arguments
    stdout_copy = os.path.join(options.work, "zavedo.stdout")

    benchlib.run(zavedo, cwd, env_of[options.jobs[0]], stdout_copy)
    floor = [floor_path, benchlib.output_counts(cwd, stdout_copy)] + corpus.arguments
    listing_floor = [floor_path, "--listing"] + floor[1:]
    benchlib.run(floor, cwd, env)
    benchlib.run(listing_floor, cwd, env)
    for jobs in options.jobs[1:]:
        benchlib.run(zavedo, cwd, env_of[jobs])

    baseline = [os.path.abspath(options.baseline)] + corpus.arguments if options.baseline else None
    if baseline:
        benchlib.run(baseline, cwd, env)
    floors, listing_floors, runs, baseline_runs = [], [], {jobs: [] for jobs in options.jobs}, []
    for _ in range(options.pairs):
        floors.append(benchlib.run(floor, cwd, env))
        listing_floors.append(benchlib.run(listing_floor, cwd, env))
        for jobs in options.jobs:
            runs[jobs].append(benchlib.run(zavedo, cwd, env_of[jobs]))
        if baseline:
            baseline_runs.append(benchlib.run(baseline, cwd, env))

    print("end to end: %d shaders over %d directories, %d rounds" % (options.shaders, options.dirs, options.pairs))
    print("  floor (one thread): wall %.1f ms, CPU %.1f ms, peak RSS %.1f MiB" % (
        median_ms(floors, "wall"), median_ms(floors, "cpu"), benchlib.mib(max(f.peak_kib for f in floors))))
    print("  listing floor: wall %.1f ms, CPU %.1f ms; listing floor / floor: wall %.2fx, CPU %.2fx" % (
        median_ms(listing_floors, "wall"), median_ms(listing_floors, "cpu"),
        median_ratio(listing_floors, floors, "wall"), median_ratio(listing_floors, floors, "cpu")))
    print("  %-8s %12s %12s %14s %14s %11s %11s %10s" % ("threads", "wall/floor", "CPU/floor", "wall/listing",
                                                         "CPU/serial", "wall", "CPU", "peak RSS"))
    serial = runs.get(1)
    for jobs in options.jobs:
        samples = runs[jobs]
        print("  %-8d %11.2fx %11.2fx %13.2fx %13s %8.1f ms %8.1f ms %6.1f MiB" % (
            jobs, median_ratio(samples, floors, "wall"), median_ratio(samples, floors, "cpu"),
            median_ratio(samples, listing_floors, "wall"),
            "%.2fx" % median_ratio(samples, serial, "cpu") if serial else "-",
            median_ms(samples, "wall"), median_ms(samples, "cpu"), benchlib.mib(max(s.peak_kib for s in samples))))
    if baseline:
        print("  baseline / floor  wall %.2fx, CPU %.2fx; baseline peak RSS %.1f MiB" % (
            median_ratio(baseline_runs, floors, "wall"), median_ratio(baseline_runs, floors, "cpu"),
            benchlib.mib(max(b.peak_kib for b in baseline_runs))))
        if serial:
            print("  baseline / serial zavedo  wall %.2fx, CPU %.2fx" % (
                median_ratio(baseline_runs, serial, "wall"), median_ratio(baseline_runs, serial, "cpu")))
    if serial:
        worst = max(median_ratio(serial, floors, "wall"), median_ratio(serial, floors, "cpu"))
        print("  goal: serial at most %.2fx the floor, wall and CPU: %s" % (
            SERIAL_GOAL, "met" if worst <= SERIAL_GOAL else "NOT met"))
    if 8 in runs:
        wall = median_ratio(runs[8], floors, "wall")
        print("  goal: 8 threads at most %.2fx the floor's wall: %s (%.2fx)" % (
            THREADED_WALL_GOAL, "met" if wall <= THREADED_WALL_GOAL else "NOT met", wall))
        if serial:
            cpu = median_ratio(runs[8], serial, "cpu")
            print("  goal: 8 threads at most %.2fx the serial CPU: %s (%.2fx)" % (
                THREADED_CPU_GOAL, "met" if cpu <= THREADED_CPU_GOAL else "NOT met", cpu))
    if plot:
        plot.thread_scaling(
            options.plot, "Thread scaling: %d shaders over %d directories, medians of %d rounds" % (
                options.shaders, options.dirs, options.pairs),
            benchlib.machine_note(), options.jobs, [median_ms(runs[jobs], "wall") for jobs in options.jobs],
            median_ms(floors, "wall"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
