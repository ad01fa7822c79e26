#!/usr/bin/env python3
"""zavedo on a share that folds case: the search cache finds what existence
tests find.

Starts an smbd of its own on a free port of 127.0.0.1 with one read-only
share made with "case sensitive = no", readable only with a user and a
password made for this run, and mounts it through smbnetfs (FUSE).  The
share's search directory holds shaders whose names mix cases ('Upper.slc',
'CAPS.SLC', a name with bytes above 0x7f); zavedo is asked for them in
other cases, with the listings off, on and eager, and must write the same
bytes each time, and find the shaders that only a folding look-up finds.

Usage: case_folding_share_test.py ZAVEDO SHADER_FILE

Exits 77 (skipped, with a message) where smbd, smbnetfs, fusermount3 or
/dev/fuse are missing or FUSE cannot be mounted here; with
ZAVEDO_REQUIRE_NETWORK set (as in CI), that is a failure instead.
"""

import os
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from answers import disagreements, skip

# The share's files, and the names asked for with the share's own answer:
# found through folding or not at all.
SHARE_FILES = ["Upper.slc", "CAPS.SLC", "plain.slc", "\u00dcber.slc", "mixed.SLC"]
ASKED = {"upper": True, "UPPER": True, "Upper": True, "caps": True, "CAPS": True, "plain": True, "PLAIN": True,
         "\u00fcber": True, "MIXED": True, "mixed": True, "missing": False}
REQUIRED_BY = "ZAVEDO_REQUIRE_NETWORK"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for_port(port, process, log):
    for _ in range(200):
        if process.poll() is not None:
            sys.exit("smbd ended at start:\n" + open(log, errors="replace").read())
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    sys.exit("smbd does not listen on 127.0.0.1:%d" % port)


def write(path, text):
    with open(path, "w") as out:
        out.write(text)


class Share:
    """smbd serving `share` on 127.0.0.1, and smbnetfs mounting it."""

    def __init__(self, root, shader):
        self.root = root
        self.share = os.path.join(root, "share")
        os.makedirs(os.path.join(self.share, "lib"))
        for name in SHARE_FILES:
            shutil.copyfile(shader, os.path.join(self.share, "lib", name))
        self.port = free_port()
        self.password = secrets.token_hex(16)
        self.server_conf = os.path.join(root, "smb.conf")
        state = os.path.join(root, "state")
        os.makedirs(state)
        write(self.server_conf, "\n".join([
            "[global]",
            "server role = standalone server",
            "interfaces = 127.0.0.1",
            "bind interfaces only = yes",
            "smb ports = %d" % self.port,
            "disable netbios = yes",
            "server min protocol = SMB2",
            "map to guest = never",
            "restrict anonymous = 2",
            "passdb backend = tdbsam:%s" % os.path.join(state, "passdb.tdb"),
            "load printers = no",
            "printing = bsd",
            "printcap name = /dev/null",
            "disable spoolss = yes",
            "log file = %s" % os.path.join(root, "smbd.log"),
        ] + ["%s = %s" % (key, state) for key in (
            "pid directory", "lock directory", "state directory", "cache directory", "private dir",
            "ncalrpc dir", "binddns dir")] + [
            "",
            "[shaders]",
            "path = %s" % self.share,
            "read only = yes",
            "valid users = %s" % self.local_user(),
            "case sensitive = no",
            "preserve case = yes",
            "",
        ]))
        # The user running the test, with a password made for this run, in
        # the run's own password database.
        subprocess.run(["smbpasswd", "-c", self.server_conf, "-s", "-a", self.local_user()],
                       input="%s\n%s\n" % (self.password, self.password), text=True, check=True,
                       stdout=subprocess.DEVNULL)
        log = os.path.join(root, "smbd.stderr")
        # In a session of its own, since smbd signals its whole process group
        # when it ends; in the foreground it ends when its standard input does.
        self.smbd = subprocess.Popen(["smbd", "--foreground", "--no-process-group", "-s", self.server_conf],
                                     stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=open(log, "wb"),
                                     start_new_session=True)
        wait_for_port(self.port, self.smbd, log)
        self.mountpoint = os.path.join(root, "mnt")
        os.makedirs(self.mountpoint)
        self.mount()

    @staticmethod
    def local_user():
        import pwd
        return pwd.getpwuid(os.getuid()).pw_name

    def mount(self):
        # smbnetfs and its libsmbclient read their settings from ~/.smb.
        home = os.path.join(self.root, "home")
        config = os.path.join(home, ".smb")
        os.makedirs(config)
        write(os.path.join(config, "smb.conf"), "[global]\nclient min protocol = SMB2\n")
        auth = os.path.join(config, "smbnetfs.auth")
        write(auth, 'auth "127.0.0.1" "%s" "%s"\n' % (self.local_user(), self.password))
        os.chmod(auth, 0o600)
        write(os.path.join(config, "smbnetfs.conf"), "\n".join([
            'include "smbnetfs.auth"', 'smb_query_browsers "false"', 'show_hidden_hosts "false"',
            'use_libsecret "false"', ""]))
        env = dict(os.environ, HOME=home)
        result = subprocess.run(["smbnetfs", self.mountpoint], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=60)
        if result.returncode != 0:
            self.stop()
            skip("smbnetfs cannot mount here: " + result.stdout.strip(), REQUIRED_BY)
        # The port goes into the host's part of the path; a link names the
        # directory without the ':' that would split a search path.
        self.lib = os.path.join(self.root, "lib")
        os.symlink(os.path.join(self.mountpoint, "127.0.0.1:%d" % self.port, "shaders", "lib"), self.lib)
        for _ in range(100):
            try:
                if os.listdir(self.lib):
                    return
            except OSError:
                pass
            time.sleep(0.1)
        sys.exit("the share's directory %s does not list; see %s" % (self.lib, os.path.join(self.root, "smbd.log")))

    def stop(self):
        subprocess.run(["fusermount3", "-u", self.mountpoint], stderr=subprocess.DEVNULL)
        self.smbd.terminate()
        self.smbd.wait()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    zavedo, shader = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in ("smbd", "smbpasswd", "smbnetfs", "fusermount3"):
        if shutil.which(tool) is None:
            skip("%s is missing (Debian: samba, smbnetfs, fuse3)" % tool, REQUIRED_BY)
    if not os.path.exists("/dev/fuse") or not os.access("/dev/fuse", os.R_OK | os.W_OK):
        skip("FUSE is not available here (/dev/fuse)", REQUIRED_BY)

    root = tempfile.mkdtemp(prefix="zavedo-share-")
    share = None
    try:
        share = Share(root, shader)
        cwd = os.path.join(root, "run")
        os.makedirs(cwd)
        failures = disagreements(zavedo, cwd, share.lib, ASKED)
        if failures:
            sys.exit("\n".join(failures))
        print("the same answers with the listings off, on and eager, serial and threaded, on a case-folding share")
    finally:
        if share is not None:
            share.stop()
        if not os.environ.get("ZAVEDO_KEEP_SHARE"):
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
