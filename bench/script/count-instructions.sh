#!/usr/bin/env bash
# Instructions each language spends in the work() of each benchmark program (callgrind), for
# comparisons that a loaded machine's timings cannot settle. The engine's figure counts inside
# the benchmark's timed call; Lua's and python's are a run with work() less one without.
# Usage: bench/script/count-instructions.sh <build dir> [program ...]
set -euo pipefail

build=${1:?usage: $0 <build dir> [program ...]}
shift
here=$(cd "$(dirname "$0")" && pwd)
programs=("$@")
[[ ${#programs[@]} -gt 0 ]] || programs=(fib inserts methods strings sort)
repetitions=5 # as ScriptLanguageBench.cpp runs each benchmark

collected() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

printf '%-10s %16s %16s %16s\n' program engine lua5.4 python3
for program in "${programs[@]}"; do
  engine=$(collected --toggle-collect='*CallWork*' "$build/bench/script/script_bench" \
    --benchmark_filter="^Script/$program/")
  engine=$((engine / repetitions))
  lua=-
  [[ -n ${ENGINE_ONLY:-} ]] && { printf "%-10s %16s\n" "$program" "$engine"; continue; }
  if command -v lua5.4 >/dev/null; then
    with=$(collected lua5.4 -e "dofile('$here/programs/$program.lua') work()")
    without=$(collected lua5.4 -e "dofile('$here/programs/$program.lua')")
    lua=$((with - without))
  fi
  python=-
  if command -v python3 >/dev/null; then
    # The real interpreter, not a launcher script in front of it.
    interpreter=$(python3 -c "import sys; print(sys.executable)")
    load="exec(compile(open('$here/programs/$program.py').read(), 'program', 'exec'))"
    with=$(collected "$interpreter" -c "$load; work()")
    without=$(collected "$interpreter" -c "$load")
    python=$((with - without))
  fi
  printf '%-10s %16s %16s %16s\n' "$program" "$engine" "$lua" "$python"
done
