#!/bin/sh
# Rebuilds the Blender reference scenes beside this script (or in the folder given first).
# Needs Blender (Debian's package); CI does not run this, it reads the committed outputs.
# Further arguments pick scenes by name: make_fixtures.sh . anim_bezier
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}
[ $# -gt 0 ] && shift
exec blender -b --factory-startup --python "$here/make_fixtures.py" -- "$out" "$@"
