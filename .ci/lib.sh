# Shell helpers shared by the CI scripts; source it, do not run it.

# A heading in the CI log, with the seconds since the script started.
log() { printf '\n==== [%ss] %s\n' "$SECONDS" "$*"; }

# Every C and C++ file of the tree that git knows, NUL-separated.
c_and_cpp_files() { git ls-files -z -- '*.c' '*.h' '*.cc' '*.cpp' '*.hpp'; }

# Background jobs.  `start_job NAME COMMAND...` runs the command with its
# output in a log of its own; `finish_jobs [NAME...]` waits for the jobs
# named (every job started when none is), prints each log under its name and
# fails when any of them failed.
declare -A ci_jobs=()
ci_job_logs=

start_job() {
  local name=$1
  shift
  [ -n "$ci_job_logs" ] || ci_job_logs=$(mktemp -d "${TMPDIR:-/tmp}/zavedo-ci-jobs.XXXXXX")
  log "$name: started in the background"
  "$@" >"$ci_job_logs/$name.log" 2>&1 &
  ci_jobs[$name]=$!
}

finish_jobs() {
  local name failed=() names=("$@")
  [ ${#names[@]} -gt 0 ] || names=("${!ci_jobs[@]}")
  for name in "${names[@]}"; do
    if wait "${ci_jobs[$name]}"; then
      log "$name: passed; its output:"
    else
      failed+=("$name")
      log "$name: FAILED; its output:"
    fi
    cat "$ci_job_logs/$name.log"
    rm -f "$ci_job_logs/$name.log"
    unset "ci_jobs[$name]"
  done
  if [ ${#failed[@]} -gt 0 ]; then
    log "failed: ${failed[*]}"
    return 1
  fi
}
