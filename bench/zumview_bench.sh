#!/usr/bin/env bash
# zumview's load time and drawing speed for the large generated scene under software OpenGL
# (Mesa's llvmpipe under Xvfb when there is no display). Not a timed test: figures for the README.
#   bench/zumview_bench.sh [build-dir] [frames]     (default build/plain, 100 frames)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/plain}
frames=${2:-100}
for program in meshwright-convert zumview; do
  [ -x "$build/$program" ] || { echo "missing $build/$program (scripts/build.sh plain)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/make_large_scene.py "$work"
for scene in many_meshes single_mesh; do
  "$build/meshwright-convert" -i="$work/$scene.dae" -o="$work/$scene.zum" >"$work/convert.log" ||
    { cat "$work/convert.log" >&2; exit 1; }
done

run() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}
for scene in many_meshes single_mesh; do
  echo "== $scene.zum ($(du -k "$work/$scene.zum" | cut -f1) KB), $frames frames at 800x600"
  run "$build/zumview" --bench="$frames" --size=800x600 "$work/$scene.zum"
done
