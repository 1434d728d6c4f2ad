#!/usr/bin/env bash
# Builds Meshwright and converts the bundled sample scene, shows what the ZUM file holds, and
# draws it with zumview into build/sample/<name>.png (under a private Xvfb when there is no display).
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
picture="$out/$name.png"
if [ -n "${DISPLAY:-}" ]; then
  build/plain/zumview --screenshot="$picture" --size=800x600 "$out/$name.zum"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" build/plain/zumview --screenshot="$picture" --size=800x600 "$out/$name.zum"
fi
echo "Picture of the converted scene: $picture"
