#!/usr/bin/env bash
# Makes the generated part of the sample GUI data under data/ (ignored by git): the art
# (scripts/make-gui-art.py), the click sound (sox), the login wallpaper (ffmpeg's test source),
# the window icon (ffmpeg), the login music (MIDI files written here), the fonts, linked to
# fonts-dejavu-core's files, and the music's SoundFont, linked to fluid-soundfont-gm's. Quick
# when everything is present.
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

# The sample world's ambient sounds ("SfxDir/snd{Index}.wav", picked now and then while in the
# world): 41 a bird's chirps, 42 a gust of wind.
ambient() {
  local file=$data/SfxDir/snd$1.wav
  shift
  [[ -s "$file" ]] && return
  mkdir -p "$(dirname "$file")"
  sox -q -n -r 22050 -c 1 -b 16 "$file.$$.wav" "$@"
  mv "$file.$$.wav" "$file"
}
ambient 41 synth 0.12 sine 2600-3400 fade 0 0.12 0.05 repeat 2 vol 0.6
ambient 42 synth 1.6 pinknoise lowpass 600 fade 0.5 1.6 0.8 vol 0.7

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

# The window icon: a flat 32 x 32 picture.
icon=$data/Gui/Art/Icon.png
if [[ ! -s "$icon" ]]; then
  ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=0x7a5230:s=32x32 -frames:v 1 -f image2 \
    -c:v png "$icon.$$.tmp"
  mv "$icon.$$.tmp" "$icon"
fi

# The login music: the usual theme and three for the days around Christmas and New Year; and the
# sample world's music, the map's theme (7) and a second piece (8). Short standard MIDI files of
# one track each.
python3 - "$data/MusDir" <<'PYTHON'
import os, struct, sys

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
# (program, tempo in microseconds per quarter, notes) per file.
themes = {
    "m6.mid": (48, 600000, [60, 64, 67, 72, 67, 64, 60, 55]),
    "m22.mid": (10, 500000, [67, 69, 67, 64, 67, 69, 67, 64]),
    "m23.mid": (19, 550000, [62, 66, 69, 74, 69, 66, 62, 57]),
    "m24.mid": (73, 650000, [64, 67, 71, 76, 71, 67, 64, 59]),
    "m7.mid": (24, 520000, [57, 60, 64, 69, 64, 60, 62, 65]),
    "m8.mid": (0, 450000, [72, 71, 69, 67, 65, 64, 62, 60]),
}

def variable(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)

for name, (program, tempo, notes) in themes.items():
    path = os.path.join(folder, name)
    if os.path.exists(path) and os.path.getsize(path) > 0:
        continue
    track = b"\x00\xff\x51\x03" + tempo.to_bytes(3, "big") + b"\x00\xc0" + bytes([program])
    for note in notes * 2:
        track += b"\x00\x90" + bytes([note, 80]) + variable(240) + b"\x80" + bytes([note, 0])
    track += b"\x00\xff\x2f\x00"
    data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track
    temporary = "%s.%d.tmp" % (path, os.getpid())
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)
PYTHON

# The build remakes the data when the stamp is older than these scripts.
touch "$data/Gui/Art/.stamp"
