#!/usr/bin/env bash
# Runs zavedo under valgrind's memcheck over every example shader, every
# compiled shader text file of the test fixtures and every test shader module:
# an invalid read or write, a use of an uninitialised value or a block that is
# definitely lost fails the run.
#
# Usage: .ci/valgrind.sh [BUILD_DIR]
#   BUILD_DIR is a normal (not sanitized) build with the tests, whose shader
#   modules (*.intelnt.slc) are run as well; it is configured and built when
#   it holds no zavedo yet.  Default: build-valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source .ci/lib.sh

build=${1:-build-valgrind}
case $build in /*) ;; *) build=$root/$build ;; esac

scripts/install-deps valgrind

if [ ! -x "$build/tool/zavedo" ]; then
  log "build in $build"
  cmake -S . -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build"
zavedo=$build/tool/zavedo

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
checked=0

# Runs zavedo on one shader argument in a fresh directory; extra arguments
# are environment settings.
check() {
  local shader=$1
  shift
  local work=$scratch/run$checked
  mkdir "$work"
  checked=$((checked + 1))
  if ! (cd "$work" && env -u ZARNSHADERS -u SHADERS "$@" \
        valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
          --track-origins=yes --log-file="$work/valgrind.log" \
          "$zavedo" "$shader" >"$work/stdout" 2>"$work/stderr"); then
    failures=$((failures + 1))
    echo "---- memcheck errors for $shader $*:"
    cat "$work/valgrind.log"
  fi
}

log "memcheck: example shaders and fixture text files"
while IFS= read -r shader; do
  check "$shader"
done < <(find "$root/examples" "$root/tests/fixtures" -name '*.slc' ! -name '*.intelnt.slc' -type f | sort)

log "memcheck: test shader modules"
modules=0
while IFS= read -r module; do
  modules=$((modules + 1))
  check "$(basename "$module" .intelnt.slc).slc" ZARNSHADERS="$(dirname "$module")"
# The modules that end the process in their initialisation do so on purpose.
done < <(find "$build" -name '*.intelnt.slc' -type f ! -path '*/failing_modules/*' | sort)
if [ "$modules" -eq 0 ]; then
  echo "no shader modules under $build: build it with the tests"
  exit 1
fi

log "$checked runs of zavedo, $modules of them on shader modules, $failures with memcheck errors"
[ "$failures" -eq 0 ]
