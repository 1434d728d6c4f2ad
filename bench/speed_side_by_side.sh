#!/usr/bin/env bash
# Times two converters against `xmllint --noout` on the same large generated scenes, in one
# run, so a change to the converter can be judged by how its ratios to the libxml2 parse move
# (a shared machine makes absolute times drift between runs).
#
#   bench/speed_side_by_side.sh BASE_CONVERTER NEW_CONVERTER
#
# For each scene of bench/make_large_scene.py: best wall time of MW_BENCH_RUNS runs (default 3),
# the CPU time (user + system) of that run and the largest peak memory, for xmllint and both
# converters; then each converter's wall and CPU ratios to xmllint, and the new ratios over the
# base ones.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: bench/speed_side_by_side.sh BASE_CONVERTER NEW_CONVERTER" >&2; exit 2; }
base=$1 new=$2
for program in "$base" "$new"; do [ -x "$program" ] || { echo "missing $program" >&2; exit 2; }; done
command -v xmllint >/dev/null || { echo "missing xmllint (scripts/install-deps.sh)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/make_large_scene.py "$work"
runs=${MW_BENCH_RUNS:-3}

# Prints "wall cpu kilobytes": the fastest run's wall and CPU seconds, the largest peak.
measure() {
  local best="" cpu="" peak=0 i started ended wall used rss
  for ((i = 0; i < runs; i++)); do
    started=$(date +%s%N)
    /usr/bin/time -f "%U %S %M" -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1 || { cat "$work/out.txt" >&2; exit 1; }
    ended=$(date +%s%N)
    wall=$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
    read -r user system rss < "$work/time.txt"
    used=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$wall; cpu=$used; fi
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  echo "$best $cpu $peak"
}

printf "%-13s %8s %8s %8s | %-26s | %-26s | %s\n" scene "parse s" "cpu s" "MB" "base wall/cpu ratio, MB" "new wall/cpu ratio, MB" "new/base wall, cpu"
for scene in many_meshes single_mesh mixed_groups; do
  dae="$work/$scene.dae"
  read -r pw pc pk < <(measure xmllint --noout "$dae")
  read -r bw bc bk < <(measure "$base" -i="$dae" -o="$work/base.zum")
  read -r nw nc nk < <(measure "$new" -i="$dae" -o="$work/new.zum")
  cmp -s "$work/base.zum" "$work/new.zum" || echo "warning: $scene: the two outputs differ" >&2
  awk -v n="$scene" -v pw="$pw" -v pc="$pc" -v pk="$pk" -v bw="$bw" -v bc="$bc" -v bk="$bk" -v nw="$nw" -v nc="$nc" -v nk="$nk" 'BEGIN {
    bwr = bw / pw; bcr = bc / (pc > 0 ? pc : 0.01); nwr = nw / pw; ncr = nc / (pc > 0 ? pc : 0.01)
    printf "%-13s %8.3f %8.2f %8.0f | %5.2fx %5.2fx %8.0f MB | %5.2fx %5.2fx %8.0f MB | %.2fx %.2fx\n",
      n, pw, pc, pk / 1024, bwr, bcr, bk / 1024, nwr, ncr, nk / 1024, nwr / bwr, ncr / bcr }'
done
