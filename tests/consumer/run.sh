#!/usr/bin/env bash
# Installs a build tree into a scratch prefix and builds the sample consumer project against it,
# with Ninja and with Make: three scenes convert, a second build does nothing, and touching one
# scene converts that scene alone.
#   tests/consumer/run.sh BUILD_DIR
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "consumer test ($generator): $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null

generators=("Unix Makefiles")
command -v ninja >/dev/null && generators+=(Ninja)
for generator in "${generators[@]}"; do
  project=$work/project-${generator// /-}
  mkdir -p "$project/scenes"
  cp "$source_dir/tests/consumer/CMakeLists.txt" "$source_dir/tests/consumer/options.txt" "$project/"
  # Copies, so touching a scene leaves the source tree alone.
  cp "$source_dir/samples/robot_arm.dae" "$source_dir/samples/robot_arm_zup.dae" \
     "$source_dir/tests/data/materials/shared_textures.dae" "$project/scenes/"
  out=$project/build
  cmake -S "$project" -B "$out" -G "$generator" -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "configure failed"; }

  stamps() { stat -c '%n %.9Y' "$out"/assets/*.zum "$out"/assets/*.zef; }
  cmake --build "$out" -j2 >"$work/first.log" 2>&1 || { cat "$work/first.log"; fail "first build failed"; }
  for file in robot_arm.zum robot_arm_zup.zum shared_textures.zum Shader_Material.zef; do
    [ -s "$out/assets/$file" ] || fail "first build wrote no $file"
  done
  [ "$(grep -c 'Converting ' "$work/first.log")" -eq 3 ] || fail "first build did not convert three scenes"
  before=$(stamps)

  cmake --build "$out" -j2 >"$work/second.log" 2>&1 || { cat "$work/second.log"; fail "second build failed"; }
  grep -q 'Converting ' "$work/second.log" && { cat "$work/second.log"; fail "second build converted again"; }
  [ "$(stamps)" = "$before" ] || fail "second build touched outputs"

  sleep 1
  touch "$project/scenes/robot_arm_zup.dae"
  cmake --build "$out" -j2 >"$work/third.log" 2>&1 || { cat "$work/third.log"; fail "build after touch failed"; }
  [ "$(grep -c 'Converting ' "$work/third.log")" -eq 1 ] || { cat "$work/third.log"; fail "touching one scene did not convert exactly one"; }
  after=$(stamps)
  moved=$(diff <(echo "$before") <(echo "$after") | grep '^>' || true)
  [ "$(echo "$moved" | grep -c .)" -eq 1 ] || fail "touching one scene changed these outputs: $moved"
  [[ "$moved" == *robot_arm_zup.zum* ]] || fail "the touched scene's output did not change: $moved"
  echo "consumer test ($generator): three scenes, a second build does nothing, one touched scene converts alone"
done
