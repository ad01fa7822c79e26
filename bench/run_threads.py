#!/usr/bin/env python3
"""zavedo's reading threads against its serial run, on three libraries.

  modules   1,000 shader modules (copies of --module over 8 directories);
  mixed     5,000 text shaders over 8 directories, a module after every tenth,
            the modules all in the directory last on the search path;
  matrices  120 surfaces of 20,000 matrix parameters each (a 5 MiB dialog
            script apiece).

For each library chosen with --corpora, runs zavedo interleaved for --pairs
rounds with each thread count of --jobs (ZAVEDO_JOBS; 1 is the serial path,
0 the default thread count) and prints the medians of wall and CPU time,
their ratios to the serial run of the same round, and the peak resident
memory.  Goals: on modules, the default thread count at most 1.1 times the
serial wall time and 1.3 times its CPU time; on mixed, 8 threads at least 3
times faster than serial; everywhere, the default thread count's peak memory
within the serial run's + 64 MiB, and on matrices, faster than serial.  With
--baseline, an earlier zavedo build runs with the same thread counts.
"""

import argparse
import os
import sys

import benchlib
from benchlib import median_ms, median_ratio

MODULES_WALL_GOAL = 1.1
MODULES_CPU_GOAL = 1.3
MIXED_SPEED_GOAL = 3.0
MEMORY_GOAL_MIB = 64.0

CORPORA = {
    "modules": ["--shaders", 1000, "--dirs", 8, "--modules-only"],
    "mixed": ["--shaders", 5000, "--dirs", 8, "--module-every", 10, "--module-place", "last"],
    "matrices": ["--shaders", 120, "--dirs", 1, "--matrices", 20000],
}


def label(jobs):
    return "default" if jobs == 0 else str(jobs)


def measure_corpus(name, options, programs):
    arguments = CORPORA[name] + (["--module", os.path.abspath(options.module)] if name != "matrices" else [])
    corpus = benchlib.make_corpus(os.path.join(options.work, name), *arguments)
    cwd = benchlib.fresh_directory(os.path.join(options.work, name + "-run"))
    env_of = {jobs: benchlib.environment(corpus.search_path, jobs if jobs > 0 else None) for jobs in options.jobs}
    runs = {(program, jobs): [] for program in programs for jobs in options.jobs}
    for program in programs:  # warm-up
        benchlib.run([programs[program]] + corpus.arguments, cwd, env_of[options.jobs[0]])
    for _ in range(options.pairs):
        for program in programs:
            for jobs in options.jobs:
                runs[(program, jobs)].append(benchlib.run([programs[program]] + corpus.arguments, cwd, env_of[jobs]))

    print("%s: %d shaders, %d rounds" % (name, len(corpus.arguments), options.pairs))
    print("  %-9s %-8s %10s %10s %12s %11s %10s" % ("program", "threads", "wall", "CPU", "wall/serial",
                                                  "CPU/serial", "peak RSS"))
    for program in programs:
        serial = runs[(program, 1)]
        for jobs in options.jobs:
            samples = runs[(program, jobs)]
            print("  %-9s %-8s %7.1f ms %7.1f ms %11.2fx %10.2fx %6.1f MiB" % (
                program, label(jobs), median_ms(samples, "wall"), median_ms(samples, "cpu"),
                median_ratio(samples, serial, "wall"), median_ratio(samples, serial, "cpu"),
                benchlib.mib(max(s.peak_kib for s in samples))))
    serial, default = runs[("zavedo", 1)], runs[("zavedo", 0)]
    extra = benchlib.mib(max(s.peak_kib for s in default) - max(s.peak_kib for s in serial))
    print("  goal: default peak memory within serial + %.0f MiB: %s (+%.1f MiB)" % (
        MEMORY_GOAL_MIB, "met" if extra <= MEMORY_GOAL_MIB else "NOT met", extra))
    if name == "modules":
        wall, cpu = median_ratio(default, serial, "wall"), median_ratio(default, serial, "cpu")
        print("  goal: default at most %.1fx serial wall and %.1fx CPU: %s" % (
            MODULES_WALL_GOAL, MODULES_CPU_GOAL, "met" if wall <= MODULES_WALL_GOAL and cpu <= MODULES_CPU_GOAL
            else "NOT met"))
    if name == "mixed" and 8 in options.jobs:
        speed = 1.0 / median_ratio(runs[("zavedo", 8)], serial, "wall")
        print("  goal: 8 threads at least %.1fx faster than serial: %s (%.2fx)" % (
            MIXED_SPEED_GOAL, "met" if speed >= MIXED_SPEED_GOAL else "NOT met", speed))
    if name == "matrices":
        speed = 1.0 / median_ratio(default, serial, "wall")
        print("  goal: default faster than serial: %s (%.2fx)" % ("met" if speed > 1.0 else "NOT met", speed))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zavedo", required=True, help="the zavedo executable")
    parser.add_argument("--measure", required=True, help="the measure launcher")
    parser.add_argument("--module", required=True, help="the shader module to copy (bench_module)")
    parser.add_argument("--work", default="/tmp/zavedo-bench/threads", help="where the corpora and the runs go")
    parser.add_argument("--corpora", nargs="+", choices=sorted(CORPORA), default=["modules", "mixed", "matrices"])
    parser.add_argument("--pairs", type=int, default=7, help="rounds")
    parser.add_argument("--jobs", type=int, nargs="+", default=[1, 8, 0],
                        help="ZAVEDO_JOBS values to run (1 serial, 0 the default)")
    parser.add_argument("--baseline", help="another zavedo build (an earlier commit) to run in the same rounds")
    options = parser.parse_args()
    if options.pairs < 5:
        sys.exit("at least 5 pairs")
    if 1 not in options.jobs or 0 not in options.jobs:
        sys.exit("--jobs must hold 1 (serial) and 0 (the default)")
    benchlib.MEASURE = os.path.abspath(options.measure)
    programs = {"zavedo": os.path.abspath(options.zavedo)}
    if options.baseline:
        programs["baseline"] = os.path.abspath(options.baseline)
    for name in options.corpora:
        measure_corpus(name, options, programs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
