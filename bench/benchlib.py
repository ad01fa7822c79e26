"""Shared pieces of the benchmark scripts: corpora, measured runs, medians.

Every run is a fresh process measured from outside: wall time around the
child, CPU time (user + system) and peak resident memory from wait4's
resource usage.  Machines are shared and noisy, so the scripts compare
programs run interleaved and report ratios; absolute times are printed only
for orientation.
"""

import os
import shutil
import statistics
import subprocess
import sys
from dataclasses import dataclass

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT_NAMES = ["RMatmosphere.ds", "RMdisplace.ds", "RMlight.ds", "RMshader.ds"]


@dataclass
class Sample:
    wall: float      # seconds
    cpu: float       # seconds, user + system
    peak_kib: int    # peak resident set size


@dataclass
class Corpus:
    root: str
    search_path: str   # the ZARNSHADERS value
    arguments: list    # command-line arguments, 'name.slc'


def make_corpus(root, *options):
    """Generates a corpus into `root` unless one made with the same options is there."""
    stamp = os.path.join(root, "options")
    wanted = " ".join(str(option) for option in options)
    if not (os.path.exists(stamp) and open(stamp).read() == wanted):
        shutil.rmtree(root, ignore_errors=True)
        subprocess.run([sys.executable, os.path.join(HERE, "make_corpus.py"), root, *map(str, options)], check=True)
        with open(stamp, "w") as out:
            out.write(wanted)
    return load_corpus(root)


def load_corpus(root):
    with open(os.path.join(root, "ZARNSHADERS")) as path_file:
        search_path = path_file.read()
    with open(os.path.join(root, "args")) as args_file:
        arguments = args_file.read().split()
    return Corpus(root, search_path, arguments)


def environment(search_path, jobs=None, extra=None):
    """The process environment with only `search_path` as the shader search
    path, ZAVEDO_JOBS set to `jobs` (None: left out, zavedo's default thread
    count) and the variables of `extra`."""
    env = {key: value for key, value in os.environ.items() if key not in ("ZARNSHADERS", "SHADERS", "ZAVEDO_JOBS")}
    if search_path is not None:
        env["ZARNSHADERS"] = search_path
    if jobs is not None:
        env["ZAVEDO_JOBS"] = str(jobs)
    env["LC_ALL"] = "C"
    env.update(extra or {})
    return env


# The measure launcher (bench/measure.cpp); set by the scripts from --measure.
MEASURE = None


def run(command, cwd, env, stdout_path=os.devnull):
    """Runs `command` once through the measure launcher; its standard error
    must stay empty and its status 0."""
    report = os.path.join(cwd, "measure.txt")
    errors = os.path.join(cwd, "stderr.txt")
    with open(stdout_path, "wb") as out, open(errors, "wb") as err:
        subprocess.run([MEASURE, report] + command, cwd=cwd, env=env, stdout=out, stderr=err, check=True)
    with open(report) as measured:
        wall, cpu, peak_kib, status = measured.read().split()
    if int(status) != 0 or os.path.getsize(errors) != 0:
        sys.exit("%s failed (status %s), see %s" % (command[0], status, errors))
    return Sample(float(wall), float(cpu), int(peak_kib))


def add_program_options(parser):
    parser.add_argument("--zavedo", required=True, help="the zavedo executable")
    parser.add_argument("--floor", required=True, help="the io_floor executable")
    parser.add_argument("--measure", required=True, help="the measure launcher")


def add_corpus_options(parser, name, shaders):
    """--work, --shaders and --dirs of a run over one corpus."""
    parser.add_argument("--work", default="/tmp/zavedo-bench/" + name, help="where the corpus and the runs go")
    parser.add_argument("--shaders", type=int, default=shaders)
    parser.add_argument("--dirs", type=int, default=8)


def take_program_options(options):
    """Absolute paths of the three programs; sets the launcher for run()."""
    global MEASURE
    MEASURE = os.path.abspath(options.measure)
    return os.path.abspath(options.zavedo), os.path.abspath(options.floor)


def fresh_directory(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def output_counts(cwd, stdout_path):
    """Byte counts of a zavedo run's four files and standard output, as io_floor takes them."""
    sizes = [os.path.getsize(os.path.join(cwd, name)) for name in OUTPUT_NAMES]
    sizes.append(os.path.getsize(stdout_path))
    return ",".join(str(size) for size in sizes)


def add_plot_option(parser):
    parser.add_argument("--plot", metavar="PNG", help="also draw the figures into this PNG file (needs matplotlib)")


def plotter(options):
    """The plotting module when --plot was given, else None; checked before
    the runs, so that a missing matplotlib does not cost a whole benchmark."""
    if not options.plot:
        return None
    try:
        import benchplot
    except ImportError as error:
        sys.exit("--plot needs matplotlib for %s (Debian: python3-matplotlib): %s" % (sys.executable, error))
    return benchplot


def machine_note():
    """What ran, and where, for the foot of a plot: the script, the processor
    count it could use and the load average, which tells how shared the
    machine was."""
    return "%s; %d processors, load average %.1f at the end" % (
        os.path.basename(sys.argv[0]), len(os.sched_getaffinity(0)), os.getloadavg()[0])


def median(values):
    return statistics.median(values)


def median_ms(samples, field):
    """The median of `field` ("wall" or "cpu") over `samples`, in milliseconds."""
    return 1e3 * median([getattr(s, field) for s in samples])


def median_ratio(samples, bases, field):
    """The median over the rounds of each sample's `field` against that of
    the base run of the same round."""
    return median([getattr(s, field) / getattr(b, field) for s, b in zip(samples, bases)])


def mib(kib):
    return kib / 1024.0
