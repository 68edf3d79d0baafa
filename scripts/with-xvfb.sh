#!/usr/bin/env bash
# Runs a command under an Xvfb of its own and stops the server afterwards; exits with the
# command's status.   scripts/with-xvfb.sh COMMAND [ARGUMENTS...]
#
# The server runs with -noreset. Without it an X server resets each time its last client leaves,
# and a connection that arrives during the reset is closed before its set-up reply: XOpenDisplay
# returns NULL and SDL says "x11 not available", which display tests running in parallel hit
# (a few per cent of opens on a loaded machine). -displayfd lets the server take a free display
# number itself, so servers started at the same time by others never race for one, and tells the
# number only once the server accepts connections. XVFB_SCREEN sets the screen (1280x1024x24).
set -euo pipefail
[[ $# -gt 0 ]] || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "$0: Xvfb is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/velmor-xvfb.XXXXXX")
server=
stop_server() {
  if [[ -n "$server" ]] && kill -0 "$server" 2>/dev/null; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

: >"$dir/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${XVFB_SCREEN:-1280x1024x24}" \
  3>"$dir/display" 2>"$dir/log" </dev/null &
server=$!

# The server writes its display number and a line break once it is ready (read fails until the
# line is whole).
number=
for ((tick = 0; tick < 600; ++tick)); do
  read -r number <"$dir/display" && break
  number=
  if ! kill -0 "$server" 2>/dev/null; then
    echo "$0: Xvfb exited before it was ready:" >&2
    cat "$dir/log" >&2
    exit 1
  fi
  sleep 0.05
done
if [[ ! "$number" =~ ^[0-9]+$ ]]; then
  echo "$0: Xvfb gave no display number within 30 s:" >&2
  cat "$dir/log" >&2
  exit 1
fi
export DISPLAY=":$number"
echo "$(basename "$0"): Xvfb -noreset on $DISPLAY (pid $server)" >&2

status=0
"$@" || status=$?
exit "$status"
