# shellcheck shell=sh
# The start both install checks share, sourced by them after `set -eu`:
# `start_check NAME WORK_NAME BUILD_DIR` makes the work directory $work,
# keeps (and names) it when the check fails, installs BUILD_DIR into a
# temporary prefix and moves that prefix elsewhere, to $prefix (the install
# must not depend on where it was made).  fail() ends the check with a
# message under NAME.
start_check() {
  check_name=$1
  work=$(mktemp -d "${TMPDIR:-/tmp}/$2.XXXXXX")
  trap 'status=$?; if [ $status -ne 0 ]; then echo "$check_name: failed, work directory kept: $work" >&2; fi' EXIT
  cmake --install "$3" --prefix "$work/staged" >/dev/null
  mv "$work/staged" "$work/prefix"
  prefix=$work/prefix
}

fail() {
  echo "$check_name: $*" >&2
  exit 1
}
