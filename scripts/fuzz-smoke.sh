#!/usr/bin/env bash
# Builds everything with clang and the libFuzzer targets (the README's fuzz build), then runs
# each fuzzer for a few seconds on its seed corpus. Fails when a target does not build, crashes,
# hangs or trips a sanitizer.   scripts/fuzz-smoke.sh [build folder, default build-fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
jobs=${JOBS:-$(nproc)}

./scripts/setup.sh # clang and libclang-rt-14-dev among the rest
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVELMOR_FUZZ=ON -DVELMOR_TESTS=OFF -DVELMOR_BENCH=OFF
fi
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"
