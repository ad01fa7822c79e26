#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each one for a
# bounded time, all at once.  Before fuzzing, every target replays its
# committed regression inputs (fuzz/regressions/<target>/).  Any crash,
# sanitizer report, broken invariant, timeout or memory blow-up fails the run.
#
# Usage: .ci/fuzz.sh [BUILD_DIR]
#   The fuzzers are built in BUILD_DIR-fuzz (default build-fuzz).
# Environment:
#   FUZZ_SECONDS  fuzzing time per target (default 60)
#   FUZZ_TARGETS  targets to run, blank-separated (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source .ci/lib.sh

seconds=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-"text_loader module_records search_path declarations symbol_table matrix_inverse dialog_script"}
build=${1:-build}-fuzz
case $build in /*) ;; *) build=$root/$build ;; esac

scripts/install-deps clang libclang-rt-14-dev

log "build the fuzz targets in $build"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DZAVEDO_BUILD_FUZZ=ON -DZAVEDO_WERROR=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target $(printf 'fuzz_%s ' $targets)

# Pooled texts are never freed by design; nothing else may leak.
export LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

runs=$build/fuzz-runs
rm -rf "$runs"
mkdir -p "$runs"

# Runs one target: regressions first, then fuzzing from the seed corpus.
# New inputs go to a scratch corpus, so the committed one stays as it is.
fuzz_one() {
  local target=$1 binary=$build/fuzz/fuzz_$target work=$runs/$target
  mkdir -p "$work/corpus" "$work/artifacts"
  local regressions=(fuzz/regressions/$target/*)
  if [ -e "${regressions[0]}" ]; then
    "$binary" "${regressions[@]}" >"$work/regressions.log" 2>&1 || return 1
  fi
  local options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -close_fd_mask=2
                 -print_final_stats=1 -artifact_prefix="$work/artifacts/")
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  # Shader texts of up to 256 bytes reach every edge of the loader that the
  # seeds' full length reaches (fuzz/README.md), at several times the rate.
  [ "$target" = text_loader ] && options+=(-max_len=256)
  "$binary" "${options[@]}" "$work/corpus" "fuzz/corpus/$target" >"$work/fuzz.log" 2>&1
}

# Shows why a target failed: the end of its log, and each saved input
# replayed with its messages on.
explain_failure() {
  local target=$1 work=$runs/$1
  echo "---- $target failed; end of its log:"
  tail -n 40 "$work/regressions.log" "$work/fuzz.log" 2>/dev/null || true
  for artifact in "$work"/artifacts/*; do
    [ -e "$artifact" ] || continue
    echo "---- replaying $artifact"
    "$build/fuzz/fuzz_$target" "$artifact" 2>&1 | tail -n 40 || true
  done
}

log "fuzz ${seconds}s each: $targets"
declare -A pids
for target in $targets; do
  fuzz_one "$target" &
  pids[$target]=$!
done

failed=()
for target in $targets; do
  if wait "${pids[$target]}"; then
    stats=$runs/$target/fuzz.log
    printf '%-15s %12s executions, %7s a second, %s\n' "$target" \
      "$(sed -n 's/^stat::number_of_executed_units: *//p' "$stats")" \
      "$(sed -n 's/^stat::average_exec_per_sec: *//p' "$stats")" \
      "$(grep -o 'cov: [0-9]* ft: [0-9]*' "$stats" | tail -n 1)"
  else
    failed+=("$target")
    explain_failure "$target"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  log "fuzzing failed: ${failed[*]}"
  exit 1
fi
log "fuzzing passed"
