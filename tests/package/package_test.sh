#!/usr/bin/env bash
# Builds the Debian package of a build tree, unpacks it into a scratch root (the machine itself
# is not touched) and converts the sample scene with the programs found there.
#   tests/package/package_test.sh BUILD_DIR
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/packages/meshwright_*.deb)

fail() { echo "package test: $*" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for library in libxml2 libmeshoptimizer2d libstdc++6 libc6; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
if [ -x "$build/meshwright" ]; then
  [[ "$depends" == *"libfox-1.6"* ]] || fail "Depends lacks FOX: $depends"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
for program in meshwright-convert zumdump; do
  [ -x "$root/usr/bin/$program" ] || fail "no /usr/bin/$program"
  [ -s "$root/usr/share/man/man1/$program.1" ] || fail "no man page for $program"
done
ls "$root"/usr/share/doc/meshwright/Meshwright.User\ Manual.*.External.pdf >/dev/null || fail "no manual"
[ -f "$root/usr/lib/cmake/Meshwright/MeshwrightConfig.cmake" ] || fail "no CMake package"
[ -f "$root/usr/lib/cmake/Meshwright/MeshwrightScenes.cmake" ] || fail "no meshwright_add_scenes"

"$root/usr/bin/meshwright-convert" -i="$source_dir/samples/robot_arm.dae" -o="$work/robot_arm.zum" \
  -log="$work/robot_arm.log" || { cat "$work/robot_arm.log"; fail "the packaged converter failed"; }
summary=$("$root/usr/bin/zumdump" "$work/robot_arm.zum") || fail "the packaged zumdump failed"
[[ "$summary" == *mesh* ]] || fail "zumdump shows no mesh: $summary"
# The packaged converter writes what the build tree's writes.
"$build/meshwright-convert" -i="$source_dir/samples/robot_arm.dae" -o="$work/built.zum" -log="$work/built.log"
cmp "$work/robot_arm.zum" "$work/built.zum" || fail "the packaged converter's output differs from the build's"
echo "package test: $(basename "$deb") installs and converts the sample"
