#!/usr/bin/env bash
# Takes the user manual's pictures of the window under a private Xvfb server and stores them in
# docs/images (committed, so building the manual needs no X server). Run it after changing the
# window:  scripts/make-manual-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/plain}
[ -d "$build" ] || cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"${MW_JOBS:-2}" --target test_gui_screenshot_test
rm -rf "$build/screenshots"
# Settings go to a scratch home, so the pictures show the defaults, not this user's choices.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home xvfb-run -a -s "-screen 0 1280x1024x24" "$build/test_gui_screenshot_test" >/dev/null
for picture in options post_export output about; do
  # Strip the time stamps PNG writers add, so a picture that did not change keeps its bytes.
  convert "$build/screenshots/$picture.png" -strip "docs/images/$picture.png"
done
echo "pictures in docs/images: options post_export output about"
