#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh [plain|sanitize] -> build/<flavour>
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-plain}
jobs=${MW_JOBS:-$(nproc)}
flags=(-DMW_WERROR=${MW_WERROR:-OFF})
case "$flavour" in
  plain) ;;
  sanitize) flags+=(-DMW_SANITIZE=ON) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
cmake -S . -B "build/$flavour" "${flags[@]}" >/dev/null
cmake --build "build/$flavour" -j"$jobs"
