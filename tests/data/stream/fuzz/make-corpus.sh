#!/bin/sh
# Builds the seed corpora of the ZGF and chunk-file fuzzers with the packer.
# Usage: make-corpus.sh <zgfpack> <tests/data folder>
#   (writes <folder>/zgf/fuzz/zgf and <folder>/stream/fuzz/iff)
set -eu
pack=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/zgf/fuzz/zgf" "$out/stream/fuzz/iff"

mkdir -p "$work/one" "$work/tree/Gui/Forms" "$work/tree/Maps" "$work/empty"
printf 'x' > "$work/one/a"
printf '<Object/>' > "$work/tree/Gui/VFS.xml"
printf 'main form' > "$work/tree/Gui/Forms/Main.xml"
head -c 3000 /dev/zero | tr '\0' 'm' > "$work/tree/Maps/one.map"
: > "$work/tree/Maps/empty.map"
for name in one tree empty; do
    "$pack" "$work/$name" "$out/zgf/fuzz/zgf/$name.zgf" > /dev/null
done

# Chunk files; the first byte picks the variety (0 IFF, 1 RIFF, 2 short header).
printf '\001RIFF\050\000\000\000WAVEfmt \020\000\000\000abcdefghijklmnopdata\003\000\000\000xyz\000' > "$out/stream/fuzz/iff/wave"
printf '\000FORM\000\000\000\014AIFFNAME\000\000\000\001a\000' > "$out/stream/fuzz/iff/form"
printf '\002SUBC\000\005hello\000NEXT\000\000' > "$out/stream/fuzz/iff/short"
