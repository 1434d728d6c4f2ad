#!/usr/bin/env bash
# Builds Meshwright and converts the bundled sample scene, then shows what the ZUM file holds.
#   scripts/run-sample.sh            the Y-up sample
#   scripts/run-sample.sh zup        the Z-up variant
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh plain
sample=samples/robot_arm.dae
[ "${1:-}" = "zup" ] && sample=samples/robot_arm_zup.dae
out=build/sample
mkdir -p "$out"
name=$(basename "$sample" .dae)
build/plain/meshwright-convert -i="$sample" -o="$out/$name.zum"
build/plain/zumdump "$out/$name.zum"
