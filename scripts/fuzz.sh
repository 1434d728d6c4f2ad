#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build/fuzz and runs each for SECONDS
# seconds, starting from the seeds in fuzz/seeds/<target>/.
#   scripts/fuzz.sh SECONDS [target...]     (default: every fuzz/*_fuzz.cpp)
# A crashing, leaking, hanging or over-allocating input ends its target; the input is kept in
# build/fuzz/crashes/<target>/ and the script exits 1 after running the remaining targets.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh SECONDS [target...]" >&2
  exit 2
fi
seconds=$1
shift

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzz.cpp; do
    [ -e "$source" ] || continue
    targets+=("$(basename "$source" .cpp)")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets" >&2
  exit 2
fi
for target in "${targets[@]}"; do
  if [ ! -f "fuzz/$target.cpp" ]; then
    echo "fuzz: unknown target $target" >&2
    exit 2
  fi
done

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DMW_FUZZ=ON -DMW_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMW_WERROR="${MW_WERROR:-OFF}" >/dev/null
cmake --build "$build" --target "${targets[@]}" -j"${MW_JOBS:-$(nproc)}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in "${targets[@]}"; do
  corpus="$PWD/$build/corpus/$target"
  crashes="$PWD/$build/crashes/$target"
  # Targets that convert may write side files (effect files) into the current directory.
  workdir="$PWD/$build/work/$target"
  mkdir -p "$corpus" "$crashes" "$workdir"
  seeds=()
  [ -d "fuzz/seeds/$target" ] && seeds=("$PWD/fuzz/seeds/$target")
  echo "== fuzzing $target for ${seconds}s"
  # New inputs go to the working corpus; the committed seeds are only read.
  if ! (cd "$workdir" && exec "$OLDPWD/$build/fuzz/$target" "$corpus" "${seeds[@]}" \
      -max_total_time="$seconds" -timeout="${MW_FUZZ_TIMEOUT:-10}" \
      -malloc_limit_mb="${MW_FUZZ_MALLOC_MB:-1024}" -rss_limit_mb=2048 \
      -artifact_prefix="$crashes/" -print_final_stats=1) >"$build/$target.log" 2>&1; then
    echo "fuzz: $target failed; see $build/$target.log and the input in $crashes/" >&2
    tail -n 40 "$build/$target.log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$build/$target.log" || true
  fi
done
exit $status
