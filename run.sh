#!/usr/bin/env bash
# Installs what is missing, builds, and runs the newest working deliverable.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/build.sh build

echo
echo "Built programs:"
found=0
for program in build/src/client/Velmor.Client build/src/patcher/Velmor build/src/api/libVelmorAPI.so; do
  if [[ -e "$program" ]]; then
    echo "  $program"
    found=1
  fi
done
[[ $found -eq 1 ]] || echo "  (none yet: the engine libraries are built; ./test.sh exercises them)"
