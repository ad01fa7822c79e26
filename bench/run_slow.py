#!/usr/bin/env python3
"""zavedo on slow storage: serial against several threads.

Network storage adds a round trip to every existence test, open and read.
This script stands for it with the slow_storage shim, preloaded into zavedo:
every such call on a file under the corpus directory waits --delay-us
microseconds (default 200) first.  The shaders lie in the search
directories, the run directory is local, as in a studio where the shader
library is on a file server.  Generates (once) a library of --shaders shaders
over 8 directories and runs zavedo with ZAVEDO_JOBS=1 and with --jobs
threads, interleaved, for --rounds rounds.  Prints the median wall times and
their ratio.  Goal: 8 threads at least 6 times faster than the serial run.
With --floor, the I/O floor (existence tests one by one) and the floor
through listings (io_floor --listing) run on the same slow storage in each
round, and the serial zavedo's wall time against each is printed (goal: at
most 0.35 times the floor's).
"""

import argparse
import os
import sys

import benchlib
from benchlib import median_ms, median_ratio

GOAL = 6.0
FLOOR_GOAL = 0.35  # serial zavedo / floor, wall


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zavedo", required=True, help="the zavedo executable")
    parser.add_argument("--measure", required=True, help="the measure launcher")
    parser.add_argument("--shim", required=True, help="slow_storage.so")
    parser.add_argument("--floor", help="the io_floor executable, run in each round as well")
    benchlib.add_corpus_options(parser, "slow", 1000)
    parser.add_argument("--delay-us", type=int, default=200)
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=5)
    benchlib.add_plot_option(parser)
    options = parser.parse_args()
    plot = benchlib.plotter(options)

    benchlib.MEASURE = os.path.abspath(options.measure)
    zavedo = [os.path.abspath(options.zavedo)]
    corpus = benchlib.make_corpus(os.path.join(options.work, "corpus"),
                                  "--shaders", options.shaders, "--dirs", options.dirs)
    cwd = benchlib.fresh_directory(os.path.join(options.work, "run"))
    slow = {"LD_PRELOAD": os.path.abspath(options.shim), "SLOW_STORAGE_ROOT": os.path.abspath(corpus.root),
            "SLOW_STORAGE_DELAY_US": str(options.delay_us)}
    serial_env = benchlib.environment(corpus.search_path, 1, slow)
    threaded_env = benchlib.environment(corpus.search_path, options.jobs, slow)
    command = zavedo + corpus.arguments

    stdout_copy = os.path.join(options.work, "zavedo.stdout")
    benchlib.run(command, cwd, threaded_env, stdout_copy)
    floors = []
    if options.floor:
        floor = [os.path.abspath(options.floor), benchlib.output_counts(cwd, stdout_copy)] + corpus.arguments
        floors = [floor, [floor[0], "--listing"] + floor[1:]]
    serial, threaded, floor_runs = [], [], [[] for _ in floors]
    for _ in range(options.rounds):
        serial.append(benchlib.run(command, cwd, serial_env))
        threaded.append(benchlib.run(command, cwd, threaded_env))
        for runs, floor in zip(floor_runs, floors):
            runs.append(benchlib.run(floor, cwd, serial_env))

    speedup = median_ratio(serial, threaded, "wall")
    print("slow storage: %d shaders over %d directories, %d us per lookup, open and read, %d rounds" % (
        options.shaders, options.dirs, options.delay_us, options.rounds))
    print("  serial     wall %8.1f ms, CPU %6.1f ms" % (
        median_ms(serial, "wall"), median_ms(serial, "cpu")))
    print("  %d threads  wall %8.1f ms, CPU %6.1f ms" % (
        options.jobs, median_ms(threaded, "wall"), median_ms(threaded, "cpu")))
    print("  speed-up   %.2fx; goal at least %.1fx with 8 threads: %s" % (
        speedup, GOAL, "met" if speedup >= GOAL else "NOT met"))
    for label, runs in zip(("floor", "listing floor"), floor_runs):
        against = median_ratio(serial, runs, "wall")
        print("  %-14s wall %8.1f ms; serial zavedo / it %.2fx%s" % (
            label, median_ms(runs, "wall"), against,
            "; goal at most %.2fx: %s" % (FLOOR_GOAL, "met" if against <= FLOOR_GOAL else "NOT met")
            if label == "floor" else ""))
    if plot:
        plot.serial_against_threads(
            options.plot, "Slow storage: %d shaders, %d µs a call, medians of %d rounds" % (
                options.shaders, options.delay_us, options.rounds),
            benchlib.machine_note(), ["serial", "%d threads" % options.jobs],
            [median_ms(serial, "wall"), median_ms(threaded, "wall")],
            [median_ms(serial, "cpu"), median_ms(threaded, "cpu")])
    return 0


if __name__ == "__main__":
    sys.exit(main())
