#!/usr/bin/env python3
"""zavedo on the local file systems whose directories it lists: the search
cache finds what existence tests find.

Mounts, each in turn where this machine can: tmpfs, and tmpfs with a
case-folding directory ("chattr +F"); overlayfs whose upper
layer holds whiteouts (files of the lower layer removed) and an opaque
directory (a lower directory removed and made again); and, on loop images,
btrfs, xfs, and xfs made with ASCII case folding ("mkfs.xfs -n version=ci"),
where only the directory's answer to a case-swapped name tells that it
folds.  In each, zavedo is asked for shaders in other cases than their
files', for removed and hidden ones, with the listings off, on and eager,
serially and on threads, and must write the same bytes each time.

Usage: local_file_systems_test.py ZAVEDO SHADER_FILE

Needs root (to mount); a file system this machine cannot mount is left out
with a message, and the test is skipped (exit 77) when none could be.
"""

import os
import shutil
import subprocess
import sys
import tempfile

from answers import disagreements, skip

FILES = ["Upper.slc", "CAPS.SLC", "plain.slc", "\u00dcber.slc"]
# Found on every one of these file systems, and found only where case folds.
ALWAYS = {"Upper": True, "plain": True, "\u00dcber": True, "missing": False}
# (ASCII only: xfs folds no other letters.)
FOLDED = ["upper", "UPPER", "caps", "CAPS", "PLAIN"]
# The overlay: what the lower layer has, and what the merged tree shows.
OVERLAY_ASKED = {"kept": True, "gone": False, "added": True, "hidden": False, "fresh": True}


def mount(*arguments):
    return subprocess.run(["mount", *arguments], capture_output=True, text=True)


def put_shaders(directory, shader, names):
    os.makedirs(directory, exist_ok=True)
    for name in names:
        shutil.copyfile(shader, os.path.join(directory, name))


class Mounted:
    """A file system mounted at `point` for one check, unmounted after it."""

    def __init__(self, point):
        self.point = point
        os.makedirs(point)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        subprocess.run(["umount", self.point], stderr=subprocess.DEVNULL)


def loop_image(root, name, mkfs, megabytes):
    image = os.path.join(root, name + ".img")
    with open(image, "wb") as out:
        out.truncate(megabytes << 20)
    made = subprocess.run(mkfs + [image], capture_output=True, text=True)
    return image if made.returncode == 0 else None


def case_tree_checks(root, shader):
    """(name, mount arguments or None, folds) for each file system with the case tree."""
    checks = [("tmpfs", ["-t", "tmpfs", "tmpfs"], False), ("tmpfs-casefold", ["-t", "tmpfs", "-o", "casefold", "tmpfs"], True)]
    for name, mkfs, megabytes, folds in (
            ("btrfs", ["mkfs.btrfs", "-q"], 128, False),
            ("xfs", ["mkfs.xfs", "-q"], 320, False),
            ("xfs-ascii-ci", ["mkfs.xfs", "-q", "-n", "version=ci"], 320, True)):
        if shutil.which(mkfs[0]) is None:
            print("left out: %s (no %s; Debian: %s)" % (name, mkfs[0], "btrfs-progs" if "btrfs" in name else "xfsprogs"))
            continue
        image = loop_image(root, name, mkfs, megabytes)
        if image is None:
            print("left out: %s (%s failed)" % (name, mkfs[0]))
            continue
        checks.append((name, ["-o", "loop", image], folds))
    return checks


def check_case_tree(zavedo, shader, root, name, arguments, folds, cwd):
    point = os.path.join(root, name)
    with Mounted(point):
        mounted = mount(*arguments, point)
        if mounted.returncode != 0:
            print("left out: %s (mount: %s)" % (name, mounted.stderr.strip()))
            return None
        lib = os.path.join(point, "lib")
        os.makedirs(lib)
        if name.endswith("-casefold"):
            flagged = subprocess.run(["chattr", "+F", lib], capture_output=True, text=True)
            if flagged.returncode != 0:
                print("left out: %s (chattr +F: %s)" % (name, flagged.stderr.strip()))
                return None
        put_shaders(lib, shader, FILES)
        asked = dict(ALWAYS, **{name: folds for name in FOLDED})
        return disagreements(zavedo, cwd, lib, asked)


def check_overlay(zavedo, shader, root, cwd):
    layers = os.path.join(root, "layers")
    lower, upper, work = (os.path.join(layers, part) for part in ("lower", "upper", "work"))
    put_shaders(os.path.join(lower, "lib"), shader, ["kept.slc", "gone.slc"])
    put_shaders(os.path.join(lower, "opaque"), shader, ["hidden.slc"])
    os.makedirs(upper)
    os.makedirs(work)
    point = os.path.join(root, "overlay")
    with Mounted(point):
        mounted = mount("-t", "overlay", "overlay", "-o", "lowerdir=%s,upperdir=%s,workdir=%s" % (lower, upper, work),
                        point)
        if mounted.returncode != 0:
            print("left out: overlayfs (mount: %s)" % mounted.stderr.strip())
            return None
        os.remove(os.path.join(point, "lib", "gone.slc"))  # a whiteout in the upper layer
        put_shaders(os.path.join(point, "lib"), shader, ["added.slc"])
        shutil.rmtree(os.path.join(point, "opaque"))  # made again: an opaque directory
        put_shaders(os.path.join(point, "opaque"), shader, ["fresh.slc"])
        search = os.path.join(point, "lib") + ":" + os.path.join(point, "opaque")
        return disagreements(zavedo, cwd, search, OVERLAY_ASKED)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    zavedo, shader = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if os.geteuid() != 0 or shutil.which("mount") is None:
        skip("mounting file systems needs root")
    root = tempfile.mkdtemp(prefix="zavedo-filesystems-")
    try:
        cwd = os.path.join(root, "run")
        os.makedirs(cwd)
        results = {}
        for name, arguments, folds in case_tree_checks(root, shader):
            results[name] = check_case_tree(zavedo, shader, root, name, arguments, folds, cwd)
        results["overlayfs"] = check_overlay(zavedo, shader, root, cwd)
        checked = {name: failures for name, failures in results.items() if failures is not None}
        if not checked:
            skip("no file system could be mounted here")
        failures = ["%s: %s" % (name, failure) for name, found in checked.items() for failure in found]
        if failures:
            sys.exit("\n".join(failures))
        print("the same answers with the listings off, on and eager on " + ", ".join(sorted(checked)))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
