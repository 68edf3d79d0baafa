#!/usr/bin/env bash
# Installs what is missing, builds, and runs the newest working deliverable.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/build.sh build

if [[ -x build/src/client/Velmor.Client ]]; then
  exec build/src/client/Velmor.Client "$@"
fi

# No game client yet: say what was built and how to start it.
cat <<MSG

Built deliverables:
  build/src/patcher/Velmor          the patcher and launcher. It reads "Velmor.ini" beside it
                                    (PatchUrl = http://host/release, PublicKey = RSA modulus in
                                    hex; an empty key refuses every update) and takes
                                    -f (force), -b (bypass), -p <patch folder>.
  build/src/api/libVelmorAPI.so     the chat-bridge library, header src/api/VelmorAPI.h.
  build/tests/support/velmor_bridge_example
                                    a small program on the library: connects to a running
                                    client on 127.0.0.1:14804, prints events, sends a line.

The game client itself is not built yet; ./test.sh exercises everything that is.
MSG
