#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. By default both flavours run
# (plain and sanitizers); MW_FLAVOURS="plain" limits it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for flavour in ${MW_FLAVOURS:-plain sanitize}; do
  echo "== $flavour build"
  scripts/build.sh "$flavour"
  echo "== $flavour tests"
  # GUI tests need an X server; give them a private one when there is none.
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "build/$flavour" --output-on-failure -j"${MW_JOBS:-$(nproc)}"
  else
    ctest --test-dir "build/$flavour" --output-on-failure -j"${MW_JOBS:-$(nproc)}"
  fi
done
