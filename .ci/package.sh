#!/usr/bin/env bash
# Packaging check from a fresh clone: clones the committed tree into a
# temporary directory, builds it without tests, and hands the build to
# tests/package/check_install.sh, which installs it into a temporary prefix
# and builds and runs the C, C++ and pkg-config consumers against it.
#
# Usage: .ci/package.sh [BUILD_DIR]
# BUILD_DIR (the caller's own build) is not used: the point is a clean clone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zavedo-clone.XXXXXX")
trap 'rm -rf "$work"' EXIT

git clone --quiet "$root" "$work/src"
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZAVEDO_WERROR=ON >/dev/null
cmake --build "$work/build" >/dev/null
sh "$work/src/tests/package/check_install.sh" "$work/build"
