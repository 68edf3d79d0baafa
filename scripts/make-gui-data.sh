#!/usr/bin/env bash
# Makes the generated part of the sample GUI data under data/ (ignored by git): the art
# (scripts/make-gui-art.py), the click sound (sox), the login wallpaper (ffmpeg's test source),
# the fonts, linked to fonts-dejavu-core's files, and the music's SoundFont, linked to
# fluid-soundfont-gm's. Quick when everything is present.
#   scripts/make-gui-data.sh [data folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data=${1:-$here/../data}

python3 "$here/make-gui-art.py" "$data"

# Each tool writes a temporary name of its own first, so neither an interrupted run nor two runs
# at once leave a half file behind.
sound=$data/Sounds/Click.wav
if [[ ! -s "$sound" ]]; then
  mkdir -p "$(dirname "$sound")"
  sox -q -n -r 22050 -c 1 -b 16 "$sound.$$.wav" synth 0.06 sine 1200 fade 0 0.06 0.04
  mv "$sound.$$.wav" "$sound"
fi

wallpaper="$data/Gui/Art/Login Wallpaper.avi"
if [[ ! -s "$wallpaper" ]]; then
  mkdir -p "$(dirname "$wallpaper")"
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=duration=3:size=320x240:rate=15 \
    -c:v mpeg4 -q:v 6 -f avi "$wallpaper.$$.tmp"
  mv "$wallpaper.$$.tmp" "$wallpaper"
fi

fonts=/usr/share/fonts/truetype/dejavu
mkdir -p "$data/Gui/Fonts"
for face in DejaVuSans DejaVuSans-Bold DejaVuSerif; do
  [[ -e "$fonts/$face.ttf" ]] || { echo "missing $fonts/$face.ttf (fonts-dejavu-core)" >&2; exit 1; }
  ln -sfn "$fonts/$face.ttf" "$data/Gui/Fonts/$face.ttf"
done

# The music synthesizer reads "Music/SoundFonts/FluidR3_GM.sf2" below the data folder (relative to
# its working folder, as the client runs).
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
[[ -f "$soundfont" ]] || { echo "missing $soundfont (fluid-soundfont-gm)" >&2; exit 1; }
mkdir -p "$data/Music/SoundFonts"
ln -sfn "$soundfont" "$data/Music/SoundFonts/FluidR3_GM.sf2"

# The build remakes the data when the stamp is older than these scripts.
touch "$data/Gui/Art/.stamp"
