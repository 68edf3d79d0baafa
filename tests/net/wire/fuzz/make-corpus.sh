#!/bin/sh
# Writes the seed corpus of the receive-path fuzzer. The first byte picks the target:
# 0 keyless server, 1 keyed server, 2 client, 3 packet readers.
# Usage: make-corpus.sh <output folder>   (creates <output>/receive)
set -eu
out=$1/receive
mkdir -p "$out"

# Keyless server: a short frame (one length byte with the top bit), then a long one (two bytes).
printf '\000\203\005abc\000\004\007wxyz' > "$out/server-frames"
# Keyed server: a handshake-sized message (a public key and a nonce), then a tagged frame.
{ printf '\001'; head -c 64 /dev/zero | tr '\0' '\021'; printf '\202\003hi\125\252'; } > "$out/server-handshake"
# Client: the length counts the channel byte, so 0x84 carries three payload bytes.
printf '\002\204\005abc\201\011' > "$out/client-frames"
# Readers: an operation count, the operations, then the packet bytes they read.
printf '\003\006\000\002\004\013\021\217\005hello\000\001\002\003\004\005\006\007' > "$out/readers"
