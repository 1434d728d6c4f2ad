#!/usr/bin/env bash
# Converts every COLLADA file of the corpus and compares the posed world-space triangles with
# what an independent reader (assimp) makes of the same file.
#
#   bench/fidelity.sh [BUILD_DIR]        # BUILD_DIR defaults to build/plain
#
# Needs meshwright-convert, zumdump and bench/obj_compare built in BUILD_DIR, and assimp
# (Debian package assimp-utils). Environment:
#   MW_CORPUS             corpus folder (default ../shared/corpus beside the project)
#   MW_FIDELITY_RESULTS   results folder (default BUILD_DIR/fidelity); emptied first
#   MW_FIDELITY_TIMEOUT   seconds allowed per step and file (default 60)
#   MW_FIDELITY_JOBS      files converted side by side (default 2, at most 2)
#   MW_FIDELITY_TOLERANCE distance tolerance as a share of the bounding-box diagonal (default 1e-4)
#   MW_FIDELITY_KEEP=1    keep the ZUM and OBJ files of matching files too
#
# Both sides are compared in assimp's frame: assimp scales by the document's <unit meter> and
# turns Z_UP and X_UP documents Y-up; our output is Y-up in file units, so ours is scaled by
# the unit. Each file ends in one category: match, differ, no-geometry (which side read none),
# convert-failed, assimp-failed or compare-failed. results.tsv holds one line per file
# (category, file, reason), summary.txt the counts, the share that matches among files where
# both sides read geometry, and every file that does not match.
set -u -o pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/plain}" 2>/dev/null && pwd) || { echo "fidelity: no build folder ${1:-$root/build/plain}" >&2; exit 2; }
corpus=${MW_CORPUS:-$root/../shared/corpus}
results=${MW_FIDELITY_RESULTS:-$build/fidelity}
jobs=${MW_FIDELITY_JOBS:-2}
(( jobs >= 1 && jobs <= 2 )) || jobs=2

for tool in meshwright-convert zumdump bench/obj_compare; do
    if [[ ! -x $build/$tool ]]; then
        echo "fidelity: $build/$tool is missing; build it with" >&2
        echo "  cmake --build $build --target meshwright-convert zumdump obj_compare" >&2
        exit 2
    fi
done
if ! command -v assimp >/dev/null; then
    echo "fidelity: assimp is not installed; install it with: sudo apt-get install assimp-utils" >&2
    exit 2
fi
if [[ ! -d $corpus ]]; then
    echo "fidelity: no corpus at $corpus; nothing to check"
    exit 0
fi
corpus=$(cd "$corpus" && pwd)

rm -rf "$results"
mkdir -p "$results/files"

# The elements of a document that most often explain a difference, for the reader of the
# results (assimp does not pose skins, for one).
features() {
    grep -o -E '<(skin|morph|instance_node|lookat|skew|matrix|rotate|polygons|polylist|tristrips|trifans|animation)[ >]|<up_axis>[XZ]_UP' "$1" |
        sed -e 's/<up_axis>//' | tr -d '<> ' | sort -u | sed 's/^/ /' | tr -d '\n'
}
export -f features

# One file: prints nothing, writes its folder's result line (category TAB file TAB reason).
check_one() {
    local dae=$1 relative=${1#"$corpus"/}
    local dir="$results/files/${relative//\//__}"
    local limit=${MW_FIDELITY_TIMEOUT:-60} tolerance=${MW_FIDELITY_TOLERANCE:-1e-4}
    mkdir -p "$dir"
    result() {
        printf '%s\t%s\t%s\n' "$1" "$relative" "$2" >"$dir/result"
        if [[ $1 == match && ${MW_FIDELITY_KEEP:-0} != 1 ]]; then rm -f "$dir"/*.zum "$dir"/*.obj "$dir"/*.mtl; fi
    }
    failure() {  # step name, exit status
        if (( $2 == 124 )); then echo "$1 timed out after ${limit} s"; else echo "$1 exit status $2"; fi
    }

    timeout "$limit" "$build/meshwright-convert" -i="$dae" -o="$dir/ours.zum" >"$dir/convert.log" 2>&1
    local status=$?
    if (( status != 0 )); then
        result convert-failed "$(failure meshwright-convert $status): $(tail -n 1 "$dir/convert.log")"
        return
    fi
    timeout "$limit" "$build/zumdump" --obj "$dir/ours.zum" >"$dir/ours.obj" 2>"$dir/zumdump.log"
    status=$?
    if (( status != 0 )); then
        result convert-failed "$(failure zumdump $status): $(head -n 1 "$dir/zumdump.log")"
        return
    fi
    # Braces with their own error stream: assimp crashes on some files, and the shell's notice
    # of the signal belongs in the results, not on the terminal.
    { timeout "$limit" assimp export "$dae" "$dir/theirs.obj" -ptv -tri >"$dir/assimp.log" 2>&1; } 2>/dev/null
    status=$?
    if (( status != 0 )) || [[ ! -s $dir/theirs.obj ]]; then
        result assimp-failed "$(failure assimp $status): $(grep -m 1 -i 'error' "$dir/assimp.log" || tail -n 1 "$dir/assimp.log")"
        return
    fi

    local ours theirs note=""
    ours=$(grep -c '^f ' "$dir/ours.obj")
    theirs=$(grep -c '^f ' "$dir/theirs.obj")
    # A scene in which assimp finds no mesh gets a stand-in: a pyramid per node, held by the
    # root node (which no COLLADA geometry can be attached to), or, where its validation drops
    # that again, "No meshes remaining" from `assimp info`. That is not geometry read.
    if (( theirs > 0 )); then
        local info
        info=$( { timeout "$limit" assimp info "$dae" 2>&1; } 2>/dev/null)
        if grep -q 'No meshes remaining' <<<"$info" ||
            grep -A 1 '^Node hierarchy' <<<"$info" | tail -n 1 | grep -q '(mesh'; then
            theirs=0 note=", assimp drew its node skeleton instead"
        fi
    fi
    if (( ours == 0 || theirs == 0 )); then
        local side=both
        (( ours > 0 )) && side=assimp
        (( theirs > 0 )) && side=ours
        result no-geometry "none read by $side ($ours vs $theirs triangles$note)"
        return
    fi

    local unit
    unit=$(xmllint --nonet --xpath \
        'string(/*[local-name()="COLLADA"]/*[local-name()="asset"]/*[local-name()="unit"]/@meter)' "$dae" 2>/dev/null)
    [[ $unit =~ ^[-+0-9.eE]+$ ]] || unit=1
    local line
    line=$(timeout "$limit" "$build/bench/obj_compare" "$dir/ours.obj" "$dir/theirs.obj" --scale="$unit" \
        --tolerance="$tolerance" 2>&1)
    status=$?
    echo "$line" >"$dir/compare.txt"
    case $status in
        0) result match "${line#match: }" ;;
        1) if [[ $line == "differ: no triangles in "* ]]; then
               result no-geometry "only zero-area triangles: ${line#differ: no triangles in }"
           else
               result differ "${line#differ: } [file has:$(features "$dae")]"
           fi ;;
        *) result compare-failed "$(failure obj_compare $status): $line" ;;
    esac
}
export -f check_one
export corpus results build

find "$corpus" -type f -iname '*.dae' -print0 | sort -z |
    xargs -0 -n 1 -P "$jobs" bash -c 'check_one "$1"' check_one

cat "$results"/files/*/result 2>/dev/null | sort -t $'\t' -k 2 >"$results/results.tsv"

{
    total=$(wc -l <"$results/results.tsv")
    count() { awk -F '\t' -v c="$1" '$1 == c' "$results/results.tsv" | wc -l; }
    match=$(count match) differ=$(count differ)
    echo "files: $total"
    for category in match differ no-geometry convert-failed assimp-failed compare-failed; do
        printf '  %-15s %d\n' "$category" "$(count $category)"
    done
    if (( match + differ > 0 )); then
        awk -v m="$match" -v d="$differ" \
            'BEGIN { printf "matching where both read geometry: %d of %d (%.1f%%)\n", m, m + d, 100 * m / (m + d) }'
    fi
    for category in differ no-geometry convert-failed assimp-failed compare-failed; do
        if (( $(count $category) > 0 )); then
            echo
            echo "$category:"
            awk -F '\t' -v c="$category" '$1 == c { print "  " $2 ": " $3 }' "$results/results.tsv"
        fi
    done
} | tee "$results/summary.txt"
echo "per-file results: $results"
