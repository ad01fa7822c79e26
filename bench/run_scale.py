#!/usr/bin/env python3
"""How zavedo's cost grows: with the number of shaders, the size of a code
section and the length of the search path.

Three series, each run with zavedo and the I/O floor:
  shaders      500, 5,000 and 50,000 small shaders over 8 directories:
               cost per shader = (run - run without arguments) / shaders
  code         one shader with a code section of 2, 20 and 200 MiB:
               cost per MiB = (run - run without arguments) / MiB
  directories  2,000 tiny shaders in the last of 1, 10 and 100 directories:
               cost per directory = (run - the same shaders found in the
               current directory) / directories
Every configuration of a series runs once per round, interleaved, for
--rounds rounds; the costs are medians over the rounds, of CPU time and of
wall time.  Growth is the cost at the largest size divided by the cost at the
smallest (goal: at most 1.1).  Peak resident memory is the largest of the
rounds; zavedo's must not grow with the number of shaders (within 1 MiB from
500 to 50,000) nor with the size of a code section.  zavedo runs with its
default thread count, or with --jobs threads (ZAVEDO_JOBS; 1 is the serial
path).
"""

import argparse
import os
import sys

import benchlib

# ZAVEDO_JOBS of every zavedo run; None leaves it unset.
JOBS = None


class Config:
    """One measured configuration: a command line, a search path, a directory."""

    def __init__(self, label, size, corpus, arguments, search_path, cwd):
        self.label, self.size, self.corpus = label, size, corpus
        self.arguments, self.search_path, self.cwd = arguments, search_path, cwd
        self.zavedo, self.floor = [], []
        self.floor_command = None


def prepare(config, zavedo, floor):
    """A warm-up run of zavedo that also gives the floor its output sizes."""
    benchlib.fresh_directory(config.cwd)
    env = benchlib.environment(config.search_path, JOBS)
    stdout_copy = os.path.join(config.cwd, "zavedo.stdout")
    benchlib.run([zavedo] + config.arguments, config.cwd, env, stdout_copy)
    config.floor_command = [floor, benchlib.output_counts(config.cwd, stdout_copy)] + config.arguments
    benchlib.run(config.floor_command, config.cwd, env)


def measure_rounds(configs, zavedo, rounds):
    for _ in range(rounds):
        for config in configs:
            env = benchlib.environment(config.search_path, JOBS)
            config.zavedo.append(benchlib.run([zavedo] + config.arguments, config.cwd, env))
            config.floor.append(benchlib.run(config.floor_command, config.cwd, env))


def unit_costs(config, baseline, samples_of, field):
    """Per-round cost per unit of size, against the baseline run of the same round."""
    runs, base = samples_of(config), samples_of(baseline)
    return benchlib.median([(getattr(r, field) - getattr(b, field)) / config.size for r, b in zip(runs, base)])


def report(title, unit, sizes, baseline, zavedo_path):
    print("%s (cost per %s; baseline: %s)" % (title, unit, baseline.label))
    print("  %-14s %14s %14s %14s %12s %12s" % ("size", "zavedo CPU", "zavedo wall", "floor CPU",
                                                "zavedo RSS", "floor RSS"))
    costs = {}
    for config in sizes:
        row = {}
        for name, samples in (("zavedo", lambda c: c.zavedo), ("floor", lambda c: c.floor)):
            for field in ("cpu", "wall"):
                row[name, field] = unit_costs(config, baseline, samples, field)
        costs[config.label] = row
        print("  %-14s %11.3f us %11.3f us %11.3f us %8.2f MiB %8.2f MiB" % (
            config.label, 1e6 * row["zavedo", "cpu"], 1e6 * row["zavedo", "wall"], 1e6 * row["floor", "cpu"],
            benchlib.mib(max(s.peak_kib for s in config.zavedo)), benchlib.mib(max(s.peak_kib for s in config.floor))))
    first, last = sizes[0], sizes[-1]
    cpu_growth = costs[last.label]["zavedo", "cpu"] / costs[first.label]["zavedo", "cpu"]
    wall_growth = costs[last.label]["zavedo", "wall"] / costs[first.label]["zavedo", "wall"]
    floor_growth = costs[last.label]["floor", "cpu"] / costs[first.label]["floor", "cpu"]
    rss_growth = benchlib.mib(max(s.peak_kib for s in last.zavedo) - max(s.peak_kib for s in first.zavedo))
    floor_rss_growth = benchlib.mib(max(s.peak_kib for s in last.floor) - max(s.peak_kib for s in first.floor))
    print("  growth %s / %s: zavedo CPU %.2fx, wall %.2fx (floor CPU %.2fx); goal at most 1.10" % (
        last.label, first.label, cpu_growth, wall_growth, floor_growth))
    print("  peak RSS growth: zavedo %+.2f MiB, floor %+.2f MiB" % (rss_growth, floor_rss_growth))
    ratio = costs[last.label]["zavedo", "cpu"] / costs[last.label]["floor", "cpu"]
    print("  zavedo / floor at %s: %.2fx CPU per %s" % (last.label, ratio, unit))
    print()
    # Plotted: the CPU costs, whose growth is the goal; the wall costs of the
    # smaller series are differences of a few milliseconds, within the noise.
    return (title, unit, [config.size for config in sizes],
            {"zavedo CPU": [1e6 * costs[c.label]["zavedo", "cpu"] for c in sizes],
             "floor CPU": [1e6 * costs[c.label]["floor", "cpu"] for c in sizes]})


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    benchlib.add_program_options(parser)
    parser.add_argument("--work", default="/tmp/zavedo-bench/scale", help="where the corpora and the runs go")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--series", nargs="+", default=["shaders", "code", "directories"],
                        choices=["shaders", "code", "directories"])
    parser.add_argument("--small", action="store_true",
                        help="a quick smoke run: sizes divided by ten, the largest code section 20 MiB")
    parser.add_argument("--jobs", type=int, help="ZAVEDO_JOBS for zavedo (default: unset, its default thread count)")
    benchlib.add_plot_option(parser)
    options = parser.parse_args()
    plot = benchlib.plotter(options)
    global JOBS
    JOBS = options.jobs
    if options.rounds < 5 and not options.small:
        sys.exit("at least 5 rounds")
    zavedo, floor = benchlib.take_program_options(options)
    work = options.work
    shrink = 10 if options.small else 1

    plotted = []
    empty = Config("no arguments", 1, None, [], "", os.path.join(work, "run-empty"))
    prepare(empty, zavedo, floor)

    if "shaders" in options.series:
        sizes = []
        for count in (500 // shrink, 5000 // shrink, 50000 // shrink):
            corpus = benchlib.make_corpus(os.path.join(work, "shaders-%d" % count), "--shaders", count,
                                          "--dirs", 8, "--params", 5, 15, "--code-bytes", 300, 1500)
            sizes.append(Config("%d shaders" % count, count, corpus, corpus.arguments, corpus.search_path,
                                os.path.join(work, "run-shaders-%d" % count)))
        for config in sizes:
            prepare(config, zavedo, floor)
        measure_rounds([empty] + sizes, zavedo, options.rounds)
        plotted.append(report("shaders", "shader", sizes, empty, zavedo))

    if "code" in options.series:
        sizes = []
        for megabytes in ((2, 20) if options.small else (2, 20, 200)):
            corpus = benchlib.make_corpus(os.path.join(work, "code-%d" % megabytes), "--huge-mb", megabytes,
                                          "--dirs", 1)
            sizes.append(Config("%d MiB" % megabytes, megabytes, corpus, corpus.arguments, corpus.search_path,
                                os.path.join(work, "run-code-%d" % megabytes)))
        for config in sizes:
            prepare(config, zavedo, floor)
        empty.zavedo, empty.floor = [], []
        measure_rounds([empty] + sizes, zavedo, options.rounds)
        plotted.append(report("code section", "MiB", sizes, empty, zavedo))

    if "directories" in options.series:
        sizes = []
        count = 2000 // shrink
        for dirs in (1, 10, 100):
            corpus = benchlib.make_corpus(os.path.join(work, "dirs-%d" % dirs), "--shaders", count, "--dirs", dirs,
                                          "--place", "last", "--params", 3, 6, "--code-bytes", 0, 0)
            sizes.append(Config("%d directories" % dirs, dirs, corpus, corpus.arguments, corpus.search_path,
                                os.path.join(work, "run-dirs-%d" % dirs)))
        # The same shaders found in the current directory: no directory searched.
        found_here = Config("the shaders in the current directory", 1, sizes[0].corpus, sizes[0].arguments, None,
                            sizes[0].corpus.search_path.split(":")[-1])
        for config in sizes:
            prepare(config, zavedo, floor)
        prepare_in_place(found_here, zavedo, floor)
        measure_rounds([found_here] + sizes, zavedo, options.rounds)
        plotted.append(report("search path", "directory", sizes, found_here, zavedo))
    if plot:
        threads = "ZAVEDO_JOBS=%d" % JOBS if JOBS else "the default thread count"
        plot.scale_series(options.plot, "Scale series, %s, medians of %d rounds" % (threads, options.rounds),
                               benchlib.machine_note(), plotted)
    return 0


def prepare_in_place(config, zavedo, floor):
    """prepare() for a run inside the shader directory itself, which is kept."""
    env = benchlib.environment(config.search_path, JOBS)
    stdout_copy = os.path.join(config.cwd, "zavedo.stdout")
    benchlib.run([zavedo] + config.arguments, config.cwd, env, stdout_copy)
    config.floor_command = [floor, benchlib.output_counts(config.cwd, stdout_copy)] + config.arguments
    benchlib.run(config.floor_command, config.cwd, env)


if __name__ == "__main__":
    sys.exit(main())
