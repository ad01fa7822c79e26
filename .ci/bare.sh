#!/usr/bin/env bash
# A build on a machine without the test packages, as a newcomer's: CMake is
# told not to find GoogleTest, nlohmann-json, pybind11, Google Benchmark or
# Python.
# It must configure and build zavedo, the libraries and the parvex command,
# run the README's example, and its ctest must fail with a test that names
# the missing packages.
#
# Usage: .ci/bare.sh [BUILD_DIR]   (default build-bare)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source .ci/lib.sh

build=${1:-build-bare}
case $build in /*) ;; *) build=$root/$build ;; esac

log "without the test packages: configure and build"
cmake -S . -B "$build" -G Ninja -DZAVEDO_WERROR=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON -DCMAKE_DISABLE_FIND_PACKAGE_pybind11=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON -DZAVEDO_BUILD_BENCH=ON 2>&1 |
  grep -A9 '^Left out'
cmake --build "$build"
ls "$build"/tool/zavedo "$build"/inspect/parvex "$build"/parvex/libparvex.a "$build"/parvex/libparvex.so \
  "$build"/support/libsupport.a >/dev/null

log "without the test packages: the example command"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zavedo-bare.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp examples/*.slc "$scratch"
(cd "$scratch" && "$build"/tool/zavedo *.slc >progress.txt)
[ "$(wc -l <"$scratch/progress.txt")" -eq "$(ls examples/*.slc | wc -l)" ]
ls "$scratch"/RM{shader,light,displace,atmosphere}.ds >/dev/null
"$build"/inspect/parvex -p "$root/examples" plastic >/dev/null

log "without the test packages: ctest fails, naming them"
if ctest --test-dir "$build" --output-on-failure >"$scratch/ctest.log" 2>&1; then
  cat "$scratch/ctest.log"
  echo "ctest passed in a build without the test packages" >&2
  exit 1
fi
for package in libgtest-dev nlohmann-json3-dev pybind11-dev libbenchmark-dev python3; do
  grep -q "test_packages_missing.*Failed" "$scratch/ctest.log" && grep -q "install .*$package" "$scratch/ctest.log" ||
    { cat "$scratch/ctest.log"; echo "ctest does not name $package" >&2; exit 1; }
done
echo "ctest failed as it should:"
grep -A10 '^Left out' "$scratch/ctest.log"
