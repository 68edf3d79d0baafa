#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
# Quick when everything is present: it asks dpkg first and calls apt-get only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  libsdl2-dev libgl-dev libgl1-mesa-dri libglx-mesa0 libfreetype-dev fonts-dejavu-core
  libpng-dev zlib1g-dev libsqlite3-dev sqlite3 libtinyxml-dev libjsoncpp-dev
  libcurl4-openssl-dev libssl-dev openssl libtomcrypt-dev libtommath-dev libbz2-dev bzip2
  libevent-dev libsodium-dev
  libopenal-dev libvorbis-dev libogg-dev libflac-dev libfluidsynth-dev fluid-soundfont-gm
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg sox
  libboost-dev libboost-program-options-dev libboost-regex-dev
  libgtk-3-dev xvfb xauth locales python3 lua5.4
)

# Tests pin comma-decimal and space-grouping locales to prove number texts ignore them.
ensure_locales() {
  for name in de_DE fr_FR; do
    locale -a 2>/dev/null | grep -qi "^${name}.utf-\?8$" || localedef -i "$name" -f UTF-8 "$name.UTF-8"
  done
}

# The generated sample data (art, sounds, font links, the link to Debian's General MIDI SoundFont)
# under data/; quick when present. The build makes it too.
ensure_sample_data() {
  "$(dirname "$0")/make-gui-data.sh"
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  ensure_locales
  ensure_sample_data
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_locales
ensure_sample_data
