#!/usr/bin/env bash
# The Windows cross builds, 64-bit and then 32-bit, each with warnings as
# errors and every test run under Wine (cmake/toolchains/mingw-w64-*.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

# The comma locale of the locale tests goes by its glibc name, which the
# Windows C runtime does not know: there those tests skip, as on a machine
# without the locale.
unset ZAVEDO_REQUIRE_LOCALE

for arch in x86_64 i686; do
  build=build-windows-$arch
  log "Windows ($arch): build with warnings as errors"
  cmake -S . -B "$build" -G Ninja -DZAVEDO_WERROR=ON -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-$arch.cmake \
    >/dev/null
  cmake --build "$build"
  log "Windows ($arch): every test under Wine"
  ctest --test-dir "$build" --output-on-failure -j 4
done
