#!/usr/bin/env bash
# Configures (once) and builds into the given folder: scripts/build.sh <folder> [cmake options]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1; shift
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif [[ $# -gt 0 ]]; then
  cmake -S . -B "$build" "$@"
fi
cmake --build "$build" -j "$(nproc)"
