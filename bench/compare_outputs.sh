#!/usr/bin/env bash
# Converts the same inputs with an older commit's meshwright-convert and with the current one,
# and compares outputs and logs byte for byte: a change meant to keep every output as it was
# shows here at once.
#
#   bench/compare_outputs.sh BASE_COMMIT [BUILD_DIR] [--large]
#
# BASE_COMMIT's converter is built in a git worktree under build/compare-base-<sha> (source in
# src/, build in build/; kept and reused by later runs, remove it with
# `git worktree remove build/compare-base-<sha>/src`). The current converter is BUILD_DIR's
# (default build/plain). Inputs: every .dae under samples/ and under the corpus (MW_CORPUS,
# default ../shared/corpus beside the project; skipped when absent), and with --large the
# scenes of bench/make_large_scene.py (big: minutes per conversion). Each input is converted
# with three option sets:
#   default   no switches
#   packed    -cs=d3d -FixedPoint=1 -PosType=shortN -NorType=DEC3N -ExportModelSpace=0
#             -Interleaved=1 -PadDataTo=4 -ExportVertexColor=1
#   skin      -ExportSkin=1 -TriSort=2
# Each conversion runs in its own folder with the output named out.zum there, so the logs of
# the two sides can be equal byte for byte; files written beside the output (ZEF effects) are
# compared too. A pair is "different" when the exit statuses, the logs (standard output and
# error) or the written files differ, "failed-in-both" when both failed the same way, and
# "identical" otherwise. Environment: MW_COMPARE_RESULTS (default BUILD_DIR/compare-outputs),
# MW_COMPARE_TIMEOUT seconds per conversion (default 120), MW_COMPARE_JOBS (default 2, at most 2).
set -u -o pipefail

usage() { echo "usage: bench/compare_outputs.sh BASE_COMMIT [BUILD_DIR] [--large]" >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
large=0
positional=()
for arg in "$@"; do
    case $arg in
        --large) large=1 ;;
        -*) usage ;;
        *) positional+=("$arg") ;;
    esac
done
(( ${#positional[@]} >= 1 && ${#positional[@]} <= 2 )) || usage
sha=$(git -C "$root" rev-parse --verify --quiet "${positional[0]}^{commit}") ||
    { echo "compare_outputs: ${positional[0]} is not a commit" >&2; exit 2; }
build=$(cd "${positional[1]:-$root/build/plain}" 2>/dev/null && pwd) ||
    { echo "compare_outputs: no build folder ${positional[1]:-$root/build/plain}" >&2; exit 2; }
current="$build/meshwright-convert"
[[ -x $current ]] || { echo "compare_outputs: missing $current; build it with cmake --build $build --target meshwright-convert" >&2; exit 2; }
corpus=${MW_CORPUS:-$root/../shared/corpus}
results=${MW_COMPARE_RESULTS:-$build/compare-outputs}
jobs=${MW_COMPARE_JOBS:-2}
(( jobs >= 1 && jobs <= 2 )) || jobs=2

# The base converter: a worktree of BASE_COMMIT, only its meshwright-convert target built.
base_root="$root/build/compare-base-${sha:0:12}"
if [[ ! -e $base_root/src/.git ]]; then
    mkdir -p "$base_root"
    git -C "$root" worktree add --detach "$base_root/src" "$sha" >/dev/null ||
        { echo "compare_outputs: cannot create a worktree of $sha" >&2; exit 2; }
fi
echo "building meshwright-convert of ${sha:0:12} in $base_root/build"
cmake -S "$base_root/src" -B "$base_root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_GUI=OFF >"$base_root/cmake.log" 2>&1 &&
    cmake --build "$base_root/build" -j2 --target meshwright-convert >>"$base_root/cmake.log" 2>&1 ||
    { echo "compare_outputs: the base build failed; see $base_root/cmake.log" >&2; exit 2; }
base="$base_root/build/meshwright-convert"

rm -rf "$results"
mkdir -p "$results/runs"

inputs=()
while IFS= read -r -d '' file; do inputs+=("$file"); done < <(find "$root/samples" -type f -iname '*.dae' -print0 | sort -z)
if [[ -d $corpus ]]; then
    corpus=$(cd "$corpus" && pwd)
    while IFS= read -r -d '' file; do inputs+=("$file"); done < <(find "$corpus" -type f -iname '*.dae' -print0 | sort -z)
else
    echo "no corpus at $corpus; samples only"
fi
if (( large )); then
    python3 "$root/bench/make_large_scene.py" "$results/large" || { echo "compare_outputs: cannot generate the large scenes" >&2; exit 2; }
    while IFS= read -r -d '' file; do inputs+=("$file"); done < <(find "$results/large" -type f -name '*.dae' -print0 | sort -z)
fi

# One conversion side: folder, converter, input, switches... Writes status and log files.
convert_side() {
    local dir=$1 converter=$2 dae=$3
    shift 3
    mkdir -p "$dir/out"
    (cd "$dir/out" && timeout "${MW_COMPARE_TIMEOUT:-120}" "$converter" -i="$dae" -o=out.zum "$@" >../log 2>&1)
    echo $? >"$dir/status"
}

# One input under one option set: prints nothing, writes its result line
# (category TAB option set TAB input TAB reason).
compare_one() {
    local set=$1 dae=$2
    local switches=()
    case $set in
        packed) switches=(-cs=d3d -FixedPoint=1 -PosType=shortN -NorType=DEC3N -ExportModelSpace=0 -Interleaved=1
                          -PadDataTo=4 -ExportVertexColor=1) ;;
        skin) switches=(-ExportSkin=1 -TriSort=2) ;;
    esac
    local name=${dae#"$root"/}
    [[ -n $corpus && $dae == "$corpus"/* ]] && name=corpus/${dae#"$corpus"/}
    local dir="$results/runs/$set/${name//\//__}"
    mkdir -p "$dir"
    convert_side "$dir/base" "$base" "$dae" "${switches[@]}"
    convert_side "$dir/new" "$current" "$dae" "${switches[@]}"

    local base_status new_status reasons=()
    base_status=$(<"$dir/base/status")
    new_status=$(<"$dir/new/status")
    (( base_status != new_status )) && reasons+=("exit status $base_status vs $new_status")
    cmp -s "$dir/base/log" "$dir/new/log" || reasons+=("logs differ")
    local files
    files=$(cd "$dir" && diff -rq base/out new/out 2>&1 |
        sed -e 's|^Files base/out/\(.*\) and new/out/.* differ$|\1 differs|' \
            -e 's|^Only in base/out[/]*\(.*\): \(.*\)$|only base wrote \1\2|' \
            -e 's|^Only in new/out[/]*\(.*\): \(.*\)$|only new wrote \1\2|' | tr '\n' ';')
    [[ -n $files ]] && reasons+=("${files%;}")

    local category=identical
    if (( ${#reasons[@]} > 0 )); then
        category=different
    elif (( base_status != 0 )); then
        category=failed-in-both
    fi
    local reason
    reason=$(IFS=';'; echo "${reasons[*]:-}")
    printf '%s\t%s\t%s\t%s\n' "$category" "$set" "$name" "$reason" >"$dir/result"
    [[ $category == identical ]] && rm -rf "$dir/base/out" "$dir/new/out"
}
export -f convert_side compare_one
export root corpus results base current

echo "converting ${#inputs[@]} inputs x 3 option sets with both converters"
for set in default packed skin; do
    for dae in "${inputs[@]}"; do printf '%s\0%s\0' "$set" "$dae"; done
done | xargs -0 -n 2 -P "$jobs" bash -c 'compare_one "$1" "$2"' compare_one

find "$results/runs" -name result -exec cat {} + | sort -t $'\t' -k 2,3 >"$results/results.tsv"
{
    echo "base ${sha:0:12} ($base) against $current"
    for category in identical different failed-in-both; do
        printf '  %-15s %d\n' "$category" "$(awk -F '\t' -v c="$category" '$1 == c' "$results/results.tsv" | wc -l)"
    done
    if grep -q '^different' "$results/results.tsv"; then
        echo
        echo "different:"
        awk -F '\t' '$1 == "different" { print "  " $2 " " $3 ": " $4 }' "$results/results.tsv"
    fi
} | tee "$results/summary.txt"
echo "per-input results: $results"
