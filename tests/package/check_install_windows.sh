#!/bin/sh
# The installed package of a Windows cross build as its users see it:
# installs the build into a temporary prefix, moves the prefix elsewhere,
# and checks that
#   - bin/ holds zavedo.exe, parvex.exe and parvex.dll, lib/ the import
#     library libparvex.dll.a and the static libparvex.a, include/ the header;
#   - parvex.dll exports the public slc_ functions and nothing else;
#   - the C consumer project finds the package with find_package(parvex
#     CONFIG), links parvex.dll and the static library, and prints the
#     arguments of two example shaders under Wine;
#   - the installed zavedo.exe writes a dialog script.
#
# Usage: check_install_windows.sh BUILD_DIR TOOLCHAIN_FILE WINE...
# (WINE... is the build's emulator command.)  The work directory is removed
# on success and kept (and named) on failure.
set -eu

build=$(cd "$1" && pwd)
toolchain=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../../examples" && pwd)
objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$build/CMakeCache.txt")
# shellcheck source=tests/package/staged_install.sh
. "$here/staged_install.sh"
start_check check_install_windows parvex-package-windows "$build"
for file in bin/zavedo.exe bin/parvex.exe bin/parvex.dll lib/libparvex.dll.a lib/libparvex.a include/parvex/parvex.h \
  lib/cmake/parvex/parvex-config.cmake; do
  [ -f "$prefix/$file" ] || fail "the install has no $file"
done
strays=$("$objdump" -p "$prefix/bin/parvex.dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | grep -v '^slc_' || true)
[ -z "$strays" ] || fail "parvex.dll exports more than the slc_ functions: $strays"

# Runs a program of the install under Wine, in the work directory, and
# gives its standard output with the line ends a C program's text mode
# writes there (CR LF) turned into LF.
run() {
  ( cd "$work" && ZARNSHADERS=$examples "$@" ) >"$work/raw.txt" || return 1
  tr -d '\r' <"$work/raw.txt"
}

for link in shared static; do
  consumer=$work/consumer_c-$link
  cmake -S "$here/consumer_c" -B "$consumer" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -Dparvex_DIR="$prefix/lib/cmake/parvex" \
    -DPARVEX_LINK=$link -DCMAKE_BUILD_TYPE=Release >/dev/null || fail "configuring the C consumer ($link) failed"
  cmake --build "$consumer" >/dev/null || fail "building the C consumer ($link) failed"
  # A program finds the DLLs it links beside it.
  cp "$prefix/bin/parvex.dll" "$consumer/"
  run "$@" "$consumer/consumer_c.exe" plastic brushedmetal >"$work/output.txt" || fail "the $link consumer failed"
  diff -u "$here/expected.txt" "$work/output.txt" || fail "the $link consumer printed other arguments"
done
if "$objdump" -p "$work/consumer_c-static/consumer_c.exe" | grep -q 'DLL Name: parvex.dll'; then
  fail "the static consumer depends on parvex.dll"
fi

run "$@" "$prefix/bin/parvex.exe" --version >/dev/null || fail "the installed parvex.exe does not run"
run "$@" "$prefix/bin/zavedo.exe" plastic.slc >/dev/null || fail "the installed zavedo.exe does not run"
grep -q '^command {' "$work/RMshader.ds" || fail "the installed zavedo.exe wrote no dialog script"

rm -rf "$work"
echo "check_install_windows: the install in a moved prefix works for C consumers of parvex.dll and libparvex.a"
