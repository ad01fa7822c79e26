#!/bin/sh
# scripts/install-deps run against stand-ins for dpkg-query, apt-get, id and
# sudo, which write down how they were called: nothing is installed for real.
# Each case gives the packages installed, whether the user is root and
# whether sudo exists, and compares the calls made, the messages and the
# exit status byte for byte.
#
# Usage: install_deps_test.sh SCRIPT
set -u
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/install-deps-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# A directory of the few real tools the script uses besides the stand-ins.
mkdir "$work/bin"
for tool in grep env sh; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done

fake() {  # fake NAME BODY: a stand-in script in the case's directory
  printf '#!/bin/sh\n%s\n' "$2" >"$case_dir/$1"
  chmod +x "$case_dir/$1"
}

# run_case NAME INSTALLED UID SUDO EXPECTED_STATUS EXPECTED_CALLS EXPECTED_OUTPUT [ARGS...]
#   INSTALLED: the packages dpkg-query reports installed ("all" for every one)
#   SUDO: yes or no
run_case() {
  name=$1 installed=$2 uid=$3 sudo=$4 status=$5 calls=$6 output=$7
  shift 7
  case_dir=$work/$name
  mkdir "$case_dir"
  : >"$case_dir/calls"
  fake dpkg-query "for p in $installed; do [ \"\$p\" = all ] || [ \"\$p\" = \"\$3\" ] && { printf 'install ok installed'; exit 0; }; done; exit 1"
  fake apt-get "echo \"apt-get \$*\" >>'$case_dir/calls'"
  fake id "echo $uid"
  fake dpkg "if [ \"\$1\" = --print-foreign-architectures ]; then cat '$case_dir/architectures' 2>/dev/null; else echo \"dpkg \$*\" >>'$case_dir/calls'; fi"
  [ "$sudo" = no ] || fake sudo "echo sudo >>'$case_dir/calls'; exec \"\$@\""
  PATH=$case_dir:$work/bin sh "$script" "$@" >"$case_dir/output" 2>&1
  got=$?
  if [ "$got" != "$status" ] || [ "$(cat "$case_dir/calls")" != "$calls" ] ||
     [ "$(cat "$case_dir/output")" != "$output" ]; then
    failures=$((failures + 1))
    printf 'FAILED: %s\n  status %s (expected %s)\n  calls:\n%s\n  expected calls:\n%s\n  output:\n%s\n  expected output:\n%s\n' \
      "$name" "$got" "$status" "$(cat "$case_dir/calls")" "$calls" "$(cat "$case_dir/output")" "$output"
  fi
}

base="g++ cmake ninja-build pkg-config libgtest-dev nlohmann-json3-dev python3 python3-dev pybind11-dev python3-pytest"

run_case everything_there all 1000 no 0 "" ""
run_case extra_package_there all 1000 no 0 "" "" valgrind
run_case two_missing_as_root "$(echo "$base" | sed 's/libgtest-dev //; s/ pybind11-dev//')" 0 no 0 \
  "apt-get update -qq
apt-get install -y -qq libgtest-dev pybind11-dev" \
  "scripts/install-deps: installing libgtest-dev pybind11-dev"
run_case missing_through_sudo "$base" 1000 yes 0 \
  "sudo
apt-get update -qq
sudo
apt-get install -y -qq valgrind" \
  "scripts/install-deps: installing valgrind" valgrind
run_case missing_without_sudo "$base" 1000 no 1 "" \
  "scripts/install-deps: installing valgrind needs root rights, and sudo is not installed;
run this script as root" valgrind

windows="g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine wine64 wine32:i386"
run_case windows_adds_i386 "$base" 0 no 0 \
  "dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq $windows" \
  "scripts/install-deps: adding the i386 architecture for wine32; apt may upgrade some base packages so that their amd64 and i386 versions stay equal
scripts/install-deps: installing $windows" --windows
run_case windows_without_wine32 "$base g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine wine32:i386" \
  0 no 0 "apt-get update -qq
apt-get install -y -qq wine64" "scripts/install-deps: installing wine64" --windows
run_case windows_there "$base $windows" 1000 no 0 "" "" --windows

# No apt-get at all: the list of what to install by other means.
case_dir=$work/no_apt_get
mkdir "$case_dir"
PATH=$work/bin sh "$script" >"$case_dir/output" 2>&1
got=$?
expected="scripts/install-deps: this system has no apt-get; install these packages (Debian names)
or their equivalents yourself: $base"
if [ "$got" != 1 ] || [ "$(cat "$case_dir/output")" != "$expected" ]; then
  failures=$((failures + 1))
  printf 'FAILED: no_apt_get\n  status %s\n  output:\n%s\n' "$got" "$(cat "$case_dir/output")"
fi

[ "$failures" -eq 0 ] && echo "install-deps: every case passed"
[ "$failures" -eq 0 ]
