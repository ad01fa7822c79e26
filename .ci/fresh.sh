#!/usr/bin/env bash
# The README's two quick-start commands, exactly as the README gives them, on
# a fresh minimal Debian 12: a root made by `debootstrap --variant=minbase
# bookworm`, entered with chroot, with /proc, /dev and /dev/pts mounted, that
# gets only what the README names (g++, cmake, ninja-build, pkg-config) and a
# clone of the committed tree.  The run command goes first, then the test
# command, in the same clone, as a newcomer would type them.
#
# The root is made once per machine and kept as a tarball in the cache
# directory, beside the packages apt fetched into it; every run unpacks a
# fresh copy.  The mirror is this machine's own Debian mirror for bookworm,
# as its apt sources name it, else deb.debian.org.
#
# Usage: .ci/fresh.sh [--if-reachable]
#   --if-reachable  when the mirror cannot be reached, say so and pass (CI)
# Environment:
#   ZAVEDO_FRESH_MIRROR  the Debian mirror to use
#   ZAVEDO_FRESH_CACHE   the cache directory (default /var/cache/zavedo-fresh)
# Needs root (sudo is used when it asks for no password), debootstrap, wget
# and git.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source .ci/lib.sh

suite=bookworm
if_reachable=no
[ "${1:-}" = "--if-reachable" ] && if_reachable=yes

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    exec sudo -n env ZAVEDO_FRESH_MIRROR="${ZAVEDO_FRESH_MIRROR:-}" ZAVEDO_FRESH_CACHE="${ZAVEDO_FRESH_CACHE:-}" \
      bash "$root/.ci/fresh.sh" "$@"
  fi
  echo "fresh: debootstrap, chroot and mount need root; run this script as root" >&2
  exit 1
fi
for tool in debootstrap wget git; do
  command -v "$tool" >/dev/null 2>&1 || { echo "fresh: $tool is not installed (scripts/install-deps --ci)" >&2; exit 1; }
done

# The first URI of a bookworm source in this machine's apt sources, in the
# deb822 form or the one-line form; nothing when it names none.
host_mirror() {
  local sources=(/etc/apt/sources.list.d/*.sources)
  [ -e "${sources[0]}" ] && awk -v suite=$suite 'BEGIN { RS = ""; FS = "\n" }
    {
      deb = 0; found = 0; uri = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^Types:.*(^|[ \t])deb([ \t]|$)/) deb = 1
        if ($i ~ "^Suites:" && (" " substr($i, 8) " ") ~ ("[ \t]" suite "[ \t]")) found = 1
        if ($i ~ /^URIs:/) { split(substr($i, 6), uris, " "); uri = uris[1] }
      }
      if (deb && found && uri != "") { print uri; exit }
    }' "${sources[@]}"
  [ -e /etc/apt/sources.list ] &&
    sed -n "s|^deb[ \t]\+\(\[[^]]*\][ \t]\+\)\?\([^ \t]\+\)[ \t]\+$suite[ \t].*|\2|p" /etc/apt/sources.list
  return 0
}

mirror=${ZAVEDO_FRESH_MIRROR:-$(host_mirror | head -n 1)}
mirror=${mirror:-http://deb.debian.org/debian}
mirror=${mirror%/}

log "fresh: is $mirror reachable?"
if ! wget -q -T 20 -t 2 -O /dev/null "$mirror/dists/$suite/Release"; then
  echo "fresh: Debian's packages cannot be reached at $mirror: the README's commands were not tried on a fresh root"
  [ "$if_reachable" = yes ] && exit 0
  exit 1
fi

cache=${ZAVEDO_FRESH_CACHE:-/var/cache/zavedo-fresh}
mkdir -p "$cache/archives"
tarball=$cache/$suite-minbase-$(dpkg --print-architecture 2>/dev/null || uname -m).tar.gz
work=$(mktemp -d /var/tmp/zavedo-fresh.XXXXXX)
target=$work/root

# Unmounts whatever is mounted under the work directory, deepest first, and
# removes it only when nothing is left mounted there: a mount still in place
# would take the machine's own /dev with it.
clean_up() {
  local mounts
  mounts=$(awk -v work="$work/" 'index($2 "/", work) == 1 { print $2 }' /proc/mounts | sort -r)
  for mount in $mounts; do umount "$mount" || umount -l "$mount" || true; done
  if awk -v work="$work/" 'index($2 "/", work) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
    echo "fresh: $work is still mounted on; left in place" >&2
  else
    rm -rf --one-file-system "$work"
  fi
}
trap clean_up EXIT

# A root made more than 30 days ago is made again, so that its packages stay
# close to what a fresh machine gets.
exec 9>"$cache/lock"
flock 9
if [ -n "$(find "$tarball" -mtime -30 2>/dev/null)" ]; then
  log "fresh: the minimal root from $tarball"
else
  log "fresh: debootstrap --variant=minbase $suite from $mirror (kept in $tarball)"
  debootstrap --variant=minbase $suite "$target" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log"; echo "fresh: debootstrap failed" >&2; exit 1; }
  rm -f "$target"/var/cache/apt/archives/*.deb
  tar -C "$target" -czf "$tarball.new" . && mv "$tarball.new" "$tarball"
  rm -rf --one-file-system "$target"
fi
mkdir "$target"
tar -C "$target" -xzf "$tarball"
flock -u 9

mount -t proc proc "$target/proc"
mount --bind /dev "$target/dev"
mount --bind /dev/pts "$target/dev/pts"
mount --bind "$cache/archives" "$target/var/cache/apt/archives"
cp -L /etc/resolv.conf "$target/etc/resolv.conf"
echo "deb $mirror $suite main" >"$target/etc/apt/sources.list"
git clone --quiet "$root" "$target/root/zavedo"

# Runs a shell command in the root, in the clone, as root with a login's
# plain environment.
in_root() {
  chroot "$target" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin sh -c "cd /root/zavedo && $1"
}

log "fresh: apt-get install g++ cmake ninja-build pkg-config, as the README names them"
in_root 'apt-get update -qq && apt-get install -y -qq --no-install-recommends g++ cmake ninja-build pkg-config' \
  >"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; echo "fresh: installing the README's packages failed" >&2; exit 1; }

# The indented lines of the README's quick start: the run command, then the
# test command.
mapfile -t commands < <(awk '/^## / { inside = ($0 == "## Quick start") } inside && /^    / { print substr($0, 5) }' \
  README.md)
if [ ${#commands[@]} -ne 2 ]; then
  echo "fresh: the README's quick start gives ${#commands[@]} commands, not the run and the test command" >&2
  exit 1
fi
for command in "${commands[@]}"; do
  log "fresh: $command"
  in_root "$command" >"$work/command.log" 2>&1 ||
    { tail -n 60 "$work/command.log"; echo "fresh: the README's command failed on the minimal root" >&2; exit 1; }
  tail -n 4 "$work/command.log"
done
log "fresh: both README commands passed on a minimal $suite root"
