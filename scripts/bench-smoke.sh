#!/usr/bin/env bash
# Runs every benchmark program of a built tree once, whole, with a tiny minimum time: a smoke,
# not a measurement. Fails when a program crashes, aborts, hangs or reports an error, so that a
# benchmark that only breaks in the company of others (or alone) is seen.
#   scripts/bench-smoke.sh [--alone] [build folder, default build] [program names...]
# --alone also runs each benchmark of the named programs (all when none are named) on its own.
# Each program runs under an Xvfb of its own (scripts/with-xvfb.sh): many draw into a window.
set -euo pipefail
cd "$(dirname "$0")/.."

alone=false
if [[ ${1:-} == --alone ]]; then
  alone=true
  shift
fi
build=${1:-build}
shift || true
[[ -d "$build/bench" ]] || { echo "$0: no benchmarks in $build (build the tree first)" >&2; exit 1; }

export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8
# The benchmarks that make large fixtures make small ones (bench/BenchSmoke.h).
export VELMOR_BENCH_SMOKE=1
min_time=${BENCH_SMOKE_MIN_TIME:-0.001}
limit=${BENCH_SMOKE_TIMEOUT:-600}

programs=()
if [[ $# -gt 0 ]]; then
  for name in "$@"; do
    found=$(find "$build/bench" -type f -executable -name "$name" | head -n 1)
    [[ -n "$found" ]] || { echo "$0: no benchmark program $name under $build/bench" >&2; exit 1; }
    programs+=("$found")
  done
else
  mapfile -t programs < <(find "$build/bench" -type f -executable -name '*_bench' | sort)
fi
[[ ${#programs[@]} -gt 0 ]] || { echo "$0: no benchmark programs under $build/bench" >&2; exit 1; }

failed=()
run() {
  local label=$1
  shift
  local started=$SECONDS
  if timeout --kill-after=10 "$limit" ./scripts/with-xvfb.sh "$@" --benchmark_min_time="$min_time" \
    >"$log" 2>&1; then
    echo "ok    $label ($((SECONDS - started)) s)"
  else
    echo "FAIL  $label (status $?)"
    tail -n 30 "$log" | sed 's/^/      /'
    failed+=("$label")
  fi
}

log=$(mktemp "${TMPDIR:-/tmp}/velmor-bench-smoke.XXXXXX")
trap 'rm -f "$log"' EXIT
for program in "${programs[@]}"; do
  name=$(basename "$program")
  run "$name" "$program"
  if $alone; then
    mapfile -t benchmarks < <("$program" --benchmark_list_tests=true)
    for benchmark in "${benchmarks[@]}"; do
      # The names hold '/' and ':' of arguments; the filter is a regular expression.
      pattern=$(printf '%s' "$benchmark" | sed 's/[][\.*^$+?(){}|]/\\&/g')
      run "$name $benchmark" "$program" --benchmark_filter="^${pattern}\$"
    done
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "${#failed[@]} failed:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
