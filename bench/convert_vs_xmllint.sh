#!/usr/bin/env bash
# Times meshwright-convert against `xmllint --noout` on the same large generated scenes and
# reports the time and peak-memory ratios (target at default options: at most 2.0x the parse
# time and 3x its peak memory).
#   bench/convert_vs_xmllint.sh [build-dir]     (default build/plain)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/plain}
convert="$build/meshwright-convert"
[ -x "$convert" ] || { echo "missing $convert (scripts/build.sh plain)" >&2; exit 2; }
command -v xmllint >/dev/null || { echo "missing xmllint (scripts/install-deps.sh)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (scripts/install-deps.sh)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/make_large_scene.py "$work"

# Runs a command under /usr/bin/time -v, best of $runs runs (a shared machine makes single
# wall-clock readings noisy); prints "seconds kilobytes" (fastest wall time, largest peak).
runs=${MW_BENCH_RUNS:-3}
measure() {
  local report="$work/time.txt" best="" peak=0 i wall rss
  for ((i = 0; i < runs; i++)); do
    # Wall time from nanosecond clock readings: /usr/bin/time rounds to 10 ms, which is the
    # whole parse time of the small scene.
    local started ended
    started=$(date +%s%N)
    /usr/bin/time -v "$@" >"$work/out.txt" 2>"$report" || { cat "$work/out.txt" "$report" >&2; exit 1; }
    ended=$(date +%s%N)
    wall=$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$report")
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$wall; fi
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  echo "$best $peak"
}

status=0
for scene in many_meshes single_mesh; do
  dae="$work/$scene.dae"
  read -r parse_s parse_kb < <(measure xmllint --noout "$dae")
  read -r conv_s conv_kb < <(measure "$convert" -i="$dae" -o="$work/$scene.zum")
  awk -v n="$scene" -v mb="$(du -m "$dae" | cut -f1)" -v ps="$parse_s" -v pk="$parse_kb" -v cs="$conv_s" -v ck="$conv_kb" 'BEGIN {
    tr = cs / (ps > 0 ? ps : 0.001); mr = ck / pk
    printf "%-12s %4d MB  xmllint %7.3f s %7.0f MB   convert %7.3f s %7.0f MB   time %.2fx  memory %.2fx  %s\n",
      n, mb, ps, pk / 1024, cs, ck / 1024, tr, mr, (tr <= 2.0 && mr <= 3.0) ? "ok" : "OVER TARGET"
    exit (tr <= 2.0 && mr <= 3.0) ? 0 : 1 }' || status=1
done
exit $status
