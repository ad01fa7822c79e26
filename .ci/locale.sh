#!/usr/bin/env bash
# Makes the comma-decimal locale de_DE.UTF-8 available, for the tests that
# check that the reader and the commands do not depend on the locale.  Run it
# before the tests, and export ZAVEDO_REQUIRE_LOCALE=1 so that those tests
# fail instead of skipping should the locale still be missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

wanted=de_DE.UTF-8

has_locale() { locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; }

if has_locale; then
  echo "locale.sh: $wanted is available"
  exit 0
fi
"$(dirname "$0")/../scripts/install-deps" locales
localedef -i de_DE -c -f UTF-8 "$wanted"
has_locale || { echo "locale.sh: $wanted could not be generated" >&2; exit 1; }
echo "locale.sh: generated $wanted"
