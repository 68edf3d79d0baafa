#!/usr/bin/env bash
# Installs what is missing, builds, and runs the newest working deliverable.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/build.sh build

# The client against the sample world: the test game server and the client web service on
# 127.0.0.1, stopped again when the client's window closes.
exec ./scripts/run-sample-world.sh "$@"
