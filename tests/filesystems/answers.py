"""What zavedo answers on a mounted tree, with the listings off, on and eager.

Shared by the tests of this directory: each mounts a file system, puts
shaders in it under names whose case or bytes a listing could get wrong, and
asks zavedo for them in several spellings.
"""

import os
import subprocess
import sys

SKIP = 77
OUTPUTS = ["RMatmosphere.ds", "RMdisplace.ds", "RMlight.ds", "RMshader.ds"]


def skip(reason, required_by=None):
    """Exits as skipped, or as failed where the variable `required_by` is set."""
    if required_by and os.environ.get(required_by):
        sys.exit("cannot run: " + reason)
    print("skipped: " + reason)
    sys.exit(SKIP)


def run_zavedo(zavedo, cwd, search, listings, names, jobs="1"):
    """Status, standard output, standard error and the four files (their
    time lines left out) of zavedo on `names` with ZAVEDO_LISTINGS=`listings`."""
    for name in OUTPUTS:
        if os.path.exists(os.path.join(cwd, name)):
            os.remove(os.path.join(cwd, name))
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C", "TZ": "UTC", "ZARNSHADERS": search,
           "ZAVEDO_LISTINGS": listings, "ZAVEDO_JOBS": jobs}
    ran = subprocess.run([zavedo] + [name + ".slc" for name in names], cwd=cwd, env=env,
                         capture_output=True, timeout=120)
    outputs = {}
    for name in OUTPUTS:
        with open(os.path.join(cwd, name), "rb") as script:
            outputs[name] = b"".join(line for line in script.readlines() if not line.startswith(b"# Generated: "))
    return ran.returncode, ran.stdout, ran.stderr, outputs


def found_names(run, names):
    """The names of `names` that a run found."""
    out = run[1].decode("utf-8", "replace")
    return {name for name in names if "Processing shader = %s (unknown)" % name not in out}


def disagreements(zavedo, cwd, search, asked):
    """How zavedo with listings differs from zavedo without them, serial and
    on 4 threads, and where the run without listings did not find what
    `asked` ({name: found}) says; empty when all agree."""
    names = list(asked)
    plain = run_zavedo(zavedo, cwd, search, "off", names)
    failures = []
    found = found_names(plain, names)
    for name, expected in asked.items():
        if (name in found) != expected:
            failures.append("with the listings off, '%s' %s" % (name, "is not found" if expected else "is found"))
    for mode in ("on", "eager"):
        for jobs in ("1", "4"):
            cached = run_zavedo(zavedo, cwd, search, mode, names, jobs)
            for label, a, b in zip(("status", "standard output", "standard error", "dialog scripts"), plain, cached):
                if a != b:
                    failures.append("ZAVEDO_LISTINGS=%s, ZAVEDO_JOBS=%s: %s differs from the listings off:\n%r\n%r"
                                    % (mode, jobs, label, a, b))
    return failures
