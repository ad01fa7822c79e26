#!/usr/bin/env bash
# The Python module as pip users get it: builds the wheel offline with
# Debian's pip, installs it into a fresh virtual environment, checks the type
# stubs against it with stubtest, and runs the module's test suite against the
# installed copy, from outside the tree (the suite refuses any other copy).
#
# Usage: .ci/wheel.sh BUILD_DIR
#   BUILD_DIR is a build with the tests: the suite uses its parvex command
#   and its test shader modules.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source .ci/lib.sh

build=$1
case $build in /*) ;; *) build=$root/$build ;; esac
work=$(mktemp -d "${TMPDIR:-/tmp}/zavedo-wheel.XXXXXX")
trap 'rm -rf "$work"' EXIT

log "wheel: pip wheel --no-build-isolation --no-index ."
/usr/bin/python3 -m venv --system-site-packages "$work/build-venv"
"$work/build-venv/bin/pip" wheel --quiet --no-build-isolation --no-index --wheel-dir "$work/wheels" "$root"

log "wheel: installed into a fresh virtual environment"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
python=$work/venv/bin/python
"$work/venv/bin/pip" install --quiet --no-index "$work"/wheels/parvex-*.whl
site=$("$python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')
cd "$work"
"$python" -c 'import parvex, sys
assert parvex.__file__.startswith(sys.argv[1]), parvex.__file__
print(parvex.__file__, parvex.__version__)' "$site"
if ldd "$site"/parvex/_parvex*.so | grep -q libparvex; then
  echo "the installed module needs libparvex.so" >&2
  exit 1
fi

log "wheel: stubtest"
"$python" -m mypy.stubtest parvex --allowlist "$root/python/stubtest-allowlist.txt"

log "wheel: the module's tests against the installed copy"
PARVEX_MODULE_PREFIX=$site \
  PYTHONDONTWRITEBYTECODE=1 \
  PARVEX_COMMAND=$build/inspect/parvex \
  PARVEX_EXAMPLES=$root/examples \
  PARVEX_MODULE_DIRS=$build/test_modules:$build/tests/inspect/modules \
  PARVEX_WAITING_MODULE=$build/python/test_modules/waiting \
  "$python" -m pytest -q -p no:cacheprovider "$root/python/tests"
