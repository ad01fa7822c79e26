#!/bin/sh
# Installs a finished build of the project into a temporary prefix, moves the
# prefix elsewhere (the install must not depend on where it was made), and
# checks it as a user of the package would:
#   - libparvex.so carries its SONAME, is the file of the project's version
#     and exports only the public slc_ functions;
#   - the C and the C++ consumer projects find the package with
#     find_package(parvex CONFIG), link the shared and the static library, and
#     print the arguments of two example shaders; a third, in C, holds both
#     at once in two reader objects and shows why loads fail;
#   - a C program builds with the flags of pkg-config (parvex.pc);
#   - the installed zavedo and parvex run, and the manual pages are in place.
#
# Usage: check_install.sh BUILD_DIR
# The work directory is removed on success and kept (and named) on failure.
set -eu

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# The consumers are built the way the build itself is, with its generator and
# its make program: the machine may have no other (Ninja without make).
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
make_program=$(sed -n 's/^CMAKE_MAKE_PROGRAM:[A-Z]*=//p' "$build/CMakeCache.txt")
examples=$(cd "$here/../../examples" && pwd)
# shellcheck source=tests/package/staged_install.sh
. "$here/staged_install.sh"
start_check check_install parvex-package "$build"

pc_dir=$(dirname "$(find "$prefix" -name parvex.pc)")
libdir=$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=libdir parvex)
[ -f "$libdir/libparvex.so" ] || fail "pkg-config libdir $libdir holds no libparvex.so"
[ -f "$libdir/libparvex.a" ] || fail "no libparvex.a in $libdir"
[ -f "$prefix/include/parvex/parvex.h" ] || fail "no include/parvex/parvex.h"
for page in zavedo parvex; do
  [ -f "$prefix/share/man/man1/$page.1" ] || fail "no manual page $page.1"
  grep -q "^\.TH .* \"zavedo $version\"" "$prefix/share/man/man1/$page.1" || fail "$page.1 does not name version $version"
done

soname=$(readelf -d "$libdir/libparvex.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = "libparvex.so.1" ] || fail "SONAME is '$soname', not libparvex.so.1"
[ "$(readlink "$libdir/libparvex.so.1")" = "libparvex.so.$version" ] && [ -f "$libdir/libparvex.so.$version" ] ||
  fail "libparvex.so.1 does not lead to libparvex.so.$version"
exported=$(nm -D --defined-only "$libdir/libparvex.so" | awk '$2 != "A" { print $3 }' | sed 's/@.*//')
strays=$(printf '%s\n' "$exported" | grep -v '^slc_' || true)
[ -z "$strays" ] || fail "libparvex.so exports more than the slc_ functions: $strays"
for function in slc_load_shader slc_release_shader slc_found_path slc_arg_by_index slc_set_path \
  slc_reader_new slc_reader_load slc_reader_load_text slc_reader_reason slc_reason_name slc_library_version; do
  printf '%s\n' "$exported" | grep -qx "$function" || fail "libparvex.so does not export $function"
done

# Runs a consumer, which finds the example shaders along the search path, and
# compares what it printed with the file EXPECTED.
run_consumer() {
  expected=$1
  shift
  ( cd "$work" && ZARNSHADERS=$examples "$@" plastic brushedmetal ) >"$work/output.txt" ||
    fail "$* failed"
  diff -u "$here/$expected" "$work/output.txt" || fail "$* printed other arguments"
}

for language in c cxx readers; do
  for link in shared static; do
    consumer=$work/consumer_$language-$link
    cmake -S "$here/consumer_$language" -B "$consumer" -G "$generator" ${make_program:+-DCMAKE_MAKE_PROGRAM="$make_program"} \
      -DCMAKE_PREFIX_PATH="$prefix" -DPARVEX_LINK=$link -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_RUNTIME_OUTPUT_DIRECTORY_RELEASE="$consumer" >/dev/null ||
      fail "configuring the $language consumer ($link) failed"
    cmake --build "$consumer" --config Release >/dev/null || fail "building the $language consumer ($link) failed"
    expected=expected.txt
    [ "$language" = readers ] && expected=expected_readers.txt
    run_consumer "$expected" "$consumer/consumer_$language"
  done
done
if readelf -d "$work/consumer_c-static/consumer_c" | grep -q 'libparvex\.so'; then
  fail "the static consumer depends on libparvex.so"
fi

export PKG_CONFIG_PATH="$pc_dir"
# shellcheck disable=SC2046  # the flags are meant to be split
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/consumer_pc" "$here/consumer_c/main.c" \
  $(pkg-config --cflags --libs parvex) || fail "building with pkg-config flags failed"
run_consumer expected.txt env LD_LIBRARY_PATH="$libdir" "$work/consumer_pc"

"$prefix/bin/parvex" --version >/dev/null || fail "the installed parvex does not run"
( cd "$work" && ZARNSHADERS=$examples "$prefix/bin/parvex" --json plastic >/dev/null ) ||
  fail "the installed parvex cannot load an example"
( cd "$work" && ZARNSHADERS=$examples "$prefix/bin/zavedo" plastic.slc >/dev/null ) ||
  fail "the installed zavedo does not run"
grep -q '^command {' "$work/RMshader.ds" || fail "the installed zavedo wrote no dialog script"

rm -rf "$work"
echo "check_install: the install in a moved prefix works for C, C++, reader-object and pkg-config consumers"
