#!/usr/bin/env python3
"""zavedo on a real network file system: sshfs from an sshd on 127.0.0.1.

The script generates (once) a library of --shaders shaders over 8
directories, starts an sshd of its own on a free port of 127.0.0.1 with a
host key and a client key made for this run (nothing else can log in: no
passwords, only that key, only from 127.0.0.1), and serves the library over
SFTP.  Every measured run mounts the library afresh with sshfs and unmounts
it after, so that each run starts cold, as a batch job after a shader
compile does; the run directory is local.  In each of --rounds rounds, in
turn: zavedo with ZAVEDO_JOBS=1, zavedo with --jobs threads, the I/O floor
(io_floor, existence tests one by one) and the listing floor (io_floor
--listing, each directory read once).  Prints the medians and each zavedo
run against both floors; goals: serial at most 0.3x of the floor, 8 threads
at most 0.08x.  Before the rounds, zavedo must write the same bytes with
the listings on, serial and threaded, as with them off.

With --strace, one more serial run (also on a fresh mount) runs under
strace, and the path look-ups and opens a shader are counted: every system
call that takes a path, except those on the four dialog-script files and
the fstat of a descriptor; getdents64 calls are counted apart.  Goal: at
most 1.5 a shader.

Needs sshd, ssh-keygen, sshfs and fusermount3 (Debian: openssh-server,
openssh-client, sshfs, fuse3) and /dev/fuse.
"""

import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import time

import benchlib
import same_output
from benchlib import median_ms, median_ratio

SERIAL_GOAL = 0.3      # serial zavedo / floor, wall
THREADED_GOAL = 0.08   # 8-thread zavedo / floor, wall
CALLS_GOAL = 1.5       # path look-ups and opens a shader, serial


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class SftpServer:
    """An sshd of this run's own, serving SFTP on 127.0.0.1 to one key."""

    def __init__(self, work):
        self.dir = benchlib.fresh_directory(os.path.join(work, "ssh"))
        os.chmod(self.dir, 0o700)
        self.host_key = os.path.join(self.dir, "host_key")
        self.client_key = os.path.join(self.dir, "client_key")
        for key in (self.host_key, self.client_key):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key], check=True)
        shutil.copyfile(self.client_key + ".pub", os.path.join(self.dir, "authorized_keys"))
        with open(self.host_key + ".pub") as public:
            self.port = free_port()
            with open(os.path.join(self.dir, "known_hosts"), "w") as known:
                known.write("[127.0.0.1]:%d %s" % (self.port, public.read()))
        config = os.path.join(self.dir, "sshd_config")
        with open(config, "w") as out:
            out.write("\n".join([
                "ListenAddress 127.0.0.1",
                "Port %d" % self.port,
                "HostKey %s" % self.host_key,
                "AuthorizedKeysFile %s" % os.path.join(self.dir, "authorized_keys"),
                "AuthenticationMethods publickey",
                "PasswordAuthentication no",
                "KbdInteractiveAuthentication no",
                "PermitRootLogin prohibit-password",
                "AllowUsers %s@127.0.0.1" % self.user(),
                "UsePAM no",
                # The key files lie in a directory of mode 0700 of this run's
                # own, but under /tmp, whose mode sshd's strict check refuses.
                "StrictModes no",
                "PidFile %s" % os.path.join(self.dir, "sshd.pid"),
                "Subsystem sftp internal-sftp",
                ""]))
        os.makedirs("/run/sshd", exist_ok=True)  # sshd's privilege-separation directory
        self.process = subprocess.Popen([shutil.which("sshd") or "/usr/sbin/sshd", "-D", "-e", "-f", config],
                                        stderr=open(os.path.join(self.dir, "sshd.log"), "wb"))
        self.wait_until_listening()

    @staticmethod
    def user():
        import pwd
        return pwd.getpwuid(os.getuid()).pw_name

    def wait_until_listening(self):
        for _ in range(100):
            if self.process.poll() is not None:
                sys.exit("sshd ended at start; see %s" % os.path.join(self.dir, "sshd.log"))
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        sys.exit("sshd does not listen on 127.0.0.1:%d" % self.port)

    def mount(self, remote, mountpoint):
        options = ",".join([
            "IdentityFile=%s" % self.client_key,
            "UserKnownHostsFile=%s" % os.path.join(self.dir, "known_hosts"),
            "StrictHostKeyChecking=yes", "BatchMode=yes", "port=%d" % self.port])
        subprocess.run(["sshfs", "-o", options, "%s@127.0.0.1:%s" % (self.user(), remote), mountpoint], check=True)

    def stop(self):
        self.process.terminate()
        self.process.wait()


class FreshMount:
    """The corpus mounted for one run and unmounted after it."""

    def __init__(self, server, remote, mountpoint):
        self.server, self.remote, self.mountpoint = server, remote, mountpoint

    def __enter__(self):
        self.server.mount(self.remote, self.mountpoint)
        return self

    def __exit__(self, *_):
        subprocess.run(["fusermount3", "-u", self.mountpoint], check=True)


PATH_CALL = re.compile(r'^\d+\s+(\w+)\((?:AT_FDCWD|\d+), "([^"]*)"|^\d+\s+(\w+)\("([^"]*)"')


def count_calls(log, mountpoint):
    """Path look-ups and opens, and getdents64 calls, in an strace -f log."""
    lookups = getdents = 0
    with open(log) as lines:
        for line in lines:
            if " getdents64(" in line:
                getdents += 1
                continue
            match = PATH_CALL.match(line)
            if not match:
                continue
            path = match.group(2) if match.group(1) else match.group(4)
            if path == "" or os.path.basename(path) in benchlib.OUTPUT_NAMES:
                continue  # the fstat of a descriptor, or the outputs
            if path.startswith(mountpoint) or not path.startswith("/"):
                lookups += 1
    return lookups, getdents


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    benchlib.add_program_options(parser)
    benchlib.add_corpus_options(parser, "network", 1000)
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--strace", action="store_true", help="also count the system calls of a serial run")
    parser.add_argument("--baseline", help="an earlier zavedo, run serial and threaded in the same rounds")
    benchlib.add_plot_option(parser)
    options = parser.parse_args()
    plot = benchlib.plotter(options)
    for tool in ("sshd", "ssh-keygen", "sshfs", "fusermount3") + (("strace",) if options.strace else ()):
        if shutil.which(tool) is None and not os.path.exists("/usr/sbin/" + tool):
            sys.exit("%s is missing (Debian: openssh-server, openssh-client, sshfs, fuse3, strace)" % tool)

    zavedo, floor_program = benchlib.take_program_options(options)
    corpus = benchlib.make_corpus(os.path.join(options.work, "corpus"),
                                  "--shaders", options.shaders, "--dirs", options.dirs)
    remote = os.path.abspath(corpus.root)
    mountpoint = benchlib.fresh_directory(os.path.join(options.work, "mnt"))
    search_path = corpus.search_path.replace(remote, mountpoint)
    cwd = benchlib.fresh_directory(os.path.join(options.work, "run"))
    serial_env = benchlib.environment(search_path, 1)
    threaded_env = benchlib.environment(search_path, options.jobs)
    command = [zavedo] + corpus.arguments

    server = SftpServer(options.work)
    try:
        stdout_copy = os.path.join(options.work, "zavedo.stdout")
        # The listings find what existence tests find.
        outputs = []
        for env in (dict(serial_env, ZAVEDO_LISTINGS="off"), serial_env, threaded_env):
            with FreshMount(server, remote, mountpoint):
                outputs.append(same_output.outputs_of(zavedo, cwd, env, corpus.arguments))
        if outputs[1] != outputs[0] or outputs[2] != outputs[0]:
            sys.exit("zavedo with listings writes other bytes than without them on sshfs")
        with FreshMount(server, remote, mountpoint):
            benchlib.run(command, cwd, serial_env, stdout_copy)
        floor = [floor_program, benchlib.output_counts(cwd, stdout_copy)] + corpus.arguments
        runs = {"serial": (command, serial_env), "threads": (command, threaded_env),
                "floor": (floor, serial_env), "listing floor": ([floor[0], "--listing"] + floor[1:], serial_env)}
        if options.baseline:
            baseline = [os.path.abspath(options.baseline)] + corpus.arguments
            runs.update({"base serial": (baseline, serial_env), "base threads": (baseline, threaded_env)})
        samples = {label: [] for label in runs}
        for _ in range(options.rounds):
            for label, (program, env) in runs.items():
                with FreshMount(server, remote, mountpoint):
                    samples[label].append(benchlib.run(program, cwd, env))
        calls = {}
        if options.strace:
            traced = {"zavedo": command}
            if options.baseline:
                traced["baseline"] = baseline
            for label, program in traced.items():
                log = os.path.join(options.work, "strace-%s.log" % label)
                with FreshMount(server, remote, mountpoint):
                    benchlib.run([shutil.which("strace"), "-f", "-qq", "-o", log, "-e", "trace=%file,getdents64"] + program,
                                 cwd, serial_env)
                calls[label] = count_calls(log, mountpoint)
    finally:
        server.stop()

    print("sshfs on 127.0.0.1, mounted afresh for each run: %d shaders over %d directories, %d rounds" % (
        options.shaders, options.dirs, options.rounds))
    for label in runs:
        print("  %-14s wall %8.1f ms, CPU %6.1f ms" % (
            label, median_ms(samples[label], "wall"), median_ms(samples[label], "cpu")))
    for label, goal in (("serial", SERIAL_GOAL), ("threads", THREADED_GOAL),
                        ("base serial", None), ("base threads", None)):
        if label not in samples:
            continue
        against = median_ratio(samples[label], samples["floor"], "wall")
        against_listing = median_ratio(samples[label], samples["listing floor"], "wall")
        verdict = " (goal at most %.2fx: %s)" % (goal, "met" if against <= goal else "NOT met") if goal else ""
        print("  %-14s %.2fx of the floor%s, %.2fx of the listing floor" % (
            label, against, verdict, against_listing))
    for label, (lookups, getdents) in calls.items():
        per_shader = lookups / len(corpus.arguments)
        verdict = "; goal at most %.1f: %s" % (CALLS_GOAL, "met" if per_shader <= CALLS_GOAL else "NOT met")
        print("  %s serial: %d path look-ups and opens (%.2f a shader%s), %d getdents64" % (
            label, lookups, per_shader, verdict if label == "zavedo" else "", getdents))
    if plot:
        labels = [label.replace("threads", "%d threads" % options.jobs) for label in runs]
        plot.serial_against_threads(
            options.plot, "sshfs, cold: %d shaders over %d directories, medians of %d rounds" % (
                options.shaders, options.dirs, options.rounds),
            benchlib.machine_note(), labels, [median_ms(samples[label], "wall") for label in runs],
            [median_ms(samples[label], "cpu") for label in runs])
    return 0


if __name__ == "__main__":
    sys.exit(main())
