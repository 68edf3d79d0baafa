#!/usr/bin/env bash
# Runs the client against the sample world on this machine: the test game server's sample world
# and the client web service (a server list signed with a key made once in build/sample-world/)
# on 127.0.0.1, then Velmor.Client pointed at them. Both peers are stopped when the client ends; the exit code
# is the client's. Arguments go to the client.
#   scripts/run-sample-world.sh [client options]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMOR_BUILD_DIR:-$here/build}
world=$build/sample-world
peers=$build/tests/support
mkdir -p "$world"

pids=()
stop_peers() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_peers EXIT

# Waits until a peer's log has a line starting with the prefix and prints the rest of it.
wait_for_line() {
  local log=$1 prefix=$2 pid=$3
  for _ in $(seq 1 100); do
    if line=$(grep -m1 "^$prefix" "$log" 2>/dev/null); then
      echo "${line#"$prefix"}"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "run-sample-world: no \"$prefix\" from $(basename "$log" .log); its log:" >&2
  cat "$log" >&2
  return 1
}

# The list key, made once: the private half stays in the build folder.
key=$world/list-key.pem
if [[ ! -s "$key" ]]; then
  (umask 077 && openssl genrsa -out "$key.$$" 2048 2>/dev/null && mv "$key.$$" "$key")
fi
modulus=$(openssl rsa -in "$key" -noout -modulus)
modulus=${modulus#Modulus=}

# The sample world on a free loopback port, with its built-in account guest/guest and a key pair
# that lives only in the server's memory.
"$peers/test_game_server" --address 127.0.0.1 --port 0 --sample-world --data "$here/data" \
  > "$world/game-server.log" 2>&1 &
pids+=($!)
game_port=$(wait_for_line "$world/game-server.log" "port " "${pids[-1]}")
server_key=$(wait_for_line "$world/game-server.log" "key " "${pids[-1]}")

list=$world/list.xml
printf '<Servers><Server Key="sample" Description="Sample world" Host="127.0.0.1" Port="%s" PublicKey="%s" Online="1" Players="1"/></Servers>' \
  "$game_port" "$server_key" > "$list"
# The signature: PKCS #1 v1.5 over the bare SHA-512 digest of the document, appended to it.
openssl dgst -sha512 -binary "$list" |
  openssl pkeyutl -sign -inkey "$key" -pkeyopt rsa_padding_mode:pkcs1 > "$world/list.sig"
cat "$list" "$world/list.sig" > "$world/list.signed"

"$peers/test_web_service" --list "$world/list.signed" > "$world/web-service.log" 2>&1 &
pids+=($!)
web_port=$(wait_for_line "$world/web-service.log" "port " "${pids[-1]}")

set +e
VELMOR_WEB_HOST=127.0.0.1 VELMOR_WEB_PORT=$web_port VELMOR_SERVER_LIST_KEY=$modulus \
  "$build/src/client/Velmor.Client" -service corvanth -datadir "$here/data" "$@"
code=$?
set -e
exit "$code"
