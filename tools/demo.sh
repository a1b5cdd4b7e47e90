#!/usr/bin/env bash
# The demo: the product at work. A host program loads OSD.dll under Wine and shows two subtitle
# lines (the second in Chinese), each as long as the built-in movie's ticker takes to scroll the
# whole line through its field; Flash85.ocx plays the movie and VirtualCard.dll, standing in for
# the decoder card, keeps every OSD bitmap it receives. Those bitmaps are then drawn over a
# television test picture, as PNG frames and one animated GIF, and for each line a picture where
# it reads whole: the ticker band of the frames that show it, stacked, at twice the size.
#
#   tools/demo.sh            (make demo builds first; DEMO_SECONDS sets the seconds of every line)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
T=$ROOT/dist/tools
W=$ROOT/dist/win32
OUT=$ROOT/build/demo
HOST=$ROOT/build/win32/tools/win/osddemo.exe
MOVIE=$ROOT/osd/resources/ovixosd.swf
LINES=("TarnelOSD: subtitles on the television picture" "你好！这是 TarnelOSD 字幕控件")

if [ -t 1 ]; then BOLD=$'\033[1m' PLAIN=$'\033[0m'; else BOLD= PLAIN=; fi
say() { printf '%s== demo:%s %s\n' "$BOLD" "$PLAIN" "$*"; }
fail() { printf 'demo: %s\n' "$*" >&2; exit 1; }

for f in "$W/OSD.dll" "$W/Flash85.ocx" "$W/VirtualCard.dll" "$HOST" "$T/osdview" "$T/testpicture" "$T/swfplay"; do
    [ -f "$f" ] || fail "$f is missing: run make first"
done
command -v convert >/dev/null || fail "ImageMagick's convert is missing: run make deps"

# A Wine world of the demo's own, apart from the tests'.
export TARNEL_WINE_STATE=$ROOT/build/wine-demo
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
stop_wine() { "$ROOT/tools/winrun.sh" stop; }
trap stop_wine EXIT

rm -rf "$OUT"
mkdir -p "$OUT/card" "$OUT/frames"

# The ticker (tools/movie/Movies.cpp) scrolls its field, 560 of the stage's 1024 pixels wide from
# x = 292, by 2 pixels a frame at 12 frames a second, starting with the line's left end in the
# field. swfplay plays the movie with the line and draws a frame a second at half size, where the
# text moves 12 pixels from one to the next; the line's right end is inside the field once the
# right edge of what the field shows is clear of the field's edge and has moved those 12 pixels
# by the next (an edge that stays or jumps is a word cut off by the field). Those seconds, and two
# more for the control under Wine, show the whole line.
pass_seconds() {
    local dir=$OUT/ticker frames=() n box w x right previous=0
    rm -rf "$dir"
    for n in $(seq 12 12 1800); do frames+=("$n"); done
    "$T/swfplay" "$MOVIE" --frames 1800 --size 512x50 --set "osdstr=$1" --png "$dir" \
        --png-frames "$(IFS=,; echo "${frames[*]}")" >/dev/null || fail "swfplay could not play $MOVIE"
    for n in "${frames[@]}"; do
        # The field at half size, within its border: 278 x 18 from (147, 9).
        box=$(convert "$dir/frame-$(printf %04d "$n").png" -crop 278x18+147+9 +repage -fuzz 5% -format '%@' \
              info: 2>/dev/null)
        w=${box%%x*} x=${box#*+} x=${x%%+*} right=$((x + w))
        if [ "$previous" -lt 270 ] && [ $((previous - right)) -ge 11 ] && [ $((previous - right)) -le 13 ]; then
            rm -rf "$dir"
            echo $((n / 12 + 1))
            return
        fi
        previous=$right
    done
    fail "the ticker did not show the end of \"$1\" within 150 s"
}

# regsvr32 answers in the console's code page, 936 in this world.
register() {
    local out rc=0
    out=$("$ROOT/tools/winrun.sh" regsvr32 "$(winpath "$1")" 2>&1) || rc=$?
    printf '%s\n' "$out" | iconv -f GBK -t UTF-8 -c | sed '/^$/d; s/^/   /'
    [ "$rc" -eq 0 ] || fail "regsvr32 $(basename "$1") failed (exit code $rc)"
}

say "registering Flash85.ocx and VirtualCard.dll in the demo's Wine prefix"
register "$W/Flash85.ocx"
register "$W/VirtualCard.dll"

args=()
for line in "${LINES[@]}"; do
    seconds=${DEMO_SECONDS:-}
    [ -n "$seconds" ] || seconds=$(pass_seconds "$line") || exit 1
    args+=("$seconds" "$line")
done
say "a host shows ${#LINES[@]} subtitle lines, each until the ticker has shown all of it; the card keeps what it receives"
VIRTUALCARD_DIR=$(winpath "$OUT/card") "$ROOT/tools/winrun.sh" "$HOST" "$(winpath "$W/OSD.dll")" "${args[@]}" \
    || fail "the host failed (see above)"

shopt -s nullglob
frames=("$OUT"/card/frame-*.osd)
[ ${#frames[@]} -gt 0 ] || fail "the card received no frame (calls: $OUT/card/calls.log)"

say "drawing the ${#frames[@]} OSD bitmaps over a television test picture"
"$T/testpicture" "$OUT/tv.png"
for f in "${frames[@]}"; do
    n=$(basename "$f" .osd)
    "$T/osdview" "$f" "$OUT/frames/$n.png" --over "$OUT/tv.png"
done
pngs=("$OUT"/frames/frame-*.png)
convert -delay 60 -loop 0 "${pngs[@]}" "$OUT/demo.gif"

# One picture per line. A show starts after all-transparent frames (the hide, the fresh frame), so
# each run of frames with something on them is one line. The ticker field lies at x 184 to 531,
# rows 60 to 83 of a frame; drawn over black, the bounding box of what is there is the text.
opaque() { [ "$(tail -c +1033 "$1" | tr -d '\177' | head -c 1 | wc -c)" -eq 1 ]; }
text_box() {  # frame -> "LEFT RIGHT" of the text in the field (RIGHT < LEFT when there is none)
    local box w x
    "$T/osdview" "$1" "$OUT/field.png" --over black
    box=$(convert "$OUT/field.png" -crop 348x24+184+60 +repage -fuzz 5% -format '%@' info: 2>/dev/null)
    w=${box%%x*} x=${box#*+} x=${x%%+*}
    echo "$x" $((x + w - 1))
}
# From a run of frames, those that together show the whole line. The text moves left at a steady
# speed, measured from the frames that show its left end; its right end is where the last frame
# shows it (the line was shown until then), so both ends are known in every frame, also where the
# field cuts them off. A frame that holds the whole line is the picture alone; otherwise the
# first frame, a frame each time the text has moved on by three quarters of the field, and the
# first frame with the right end inside.
pick_frames() {
    local f left right lefts=() i n speed=0 last_right step at
    # The run starts with frames of the earlier line or of an empty field; the line begins where
    # its text first appears in the field's right half.
    while [ $# -gt 1 ]; do
        read -r left right < <(text_box "$1")
        [ "$right" -ge "$left" ] && [ "$left" -ge 174 ] && break
        shift
    done
    n=$#
    for f in "$@"; do
        read -r left right < <(text_box "$f")
        lefts+=("$left")
    done
    last_right=$right
    for ((i = 1; i < n; i++)); do
        [ "${lefts[i]}" -gt 1 ] || break
        speed=$(( (lefts[0] - lefts[i]) * 100 / i ))  # hundredths of a pixel per frame
    done
    [ "$speed" -gt 0 ] || { echo "$1"; return; }
    # In frame i the text spans lefts[0] - speed i .. last_right + speed (n - 1 - i).
    for ((i = 0; i < n; i++)); do
        if [ $((lefts[0] * 100 - speed * i)) -ge 200 ] && [ $((last_right * 100 + speed * (n - 1 - i))) -le 34500 ]; then
            echo "${@:i + 1:1}"
            return
        fi
    done
    step=$(( 348 * 3 / 4 * 100 / speed ))
    [ "$step" -ge 1 ] || step=1
    for ((i = 0; i < n; i += step)); do
        at=$((last_right * 100 + speed * (n - 1 - i)))
        if [ "$at" -le 34500 ]; then
            break
        fi
        echo "${@:i + 1:1}"
    done
    # The first frame with the right end inside.
    for ((i = 0; i < n - 1; i++)); do
        [ $((last_right * 100 + speed * (n - 1 - i))) -le 34500 ] && break
    done
    echo "${@:i + 1:1}"
}
runs=() run=()
for f in "${frames[@]}"; do
    if opaque "$f"; then
        run+=("$f")
    elif [ ${#run[@]} -gt 0 ]; then
        runs+=("${run[*]}") run=()
    fi
done
[ ${#run[@]} -gt 0 ] && runs+=("${run[*]}")
lines=()
for r in "${!runs[@]}"; do
    # shellcheck disable=SC2086
    picked=$(pick_frames ${runs[r]})
    strips=()
    for f in $picked; do
        strips+=("$OUT/frames/$(basename "$f" .osd).png")
    done
    line=$OUT/line-$((r + 1)).png
    convert "${strips[@]}" -crop 640x63+0+50 +repage -bordercolor black -border 0x2 -append -scale 200% "$line"
    lines+=("$line")
done
rm -f "$OUT/field.png"
[ ${#lines[@]} -eq ${#LINES[@]} ] || fail "${#LINES[@]} lines were shown, but ${#lines[@]} runs of frames came"

echo
echo "The card received ${#frames[@]} OSD bitmaps of $(stat -c %s "${frames[0]}") bytes; its calls are in"
echo "   $OUT/card/calls.log"
echo "Results:"
echo "   $OUT/frames/ (one PNG per frame)"
echo "   $OUT/demo.gif"
for l in "${lines[@]}"; do echo "   $l"; done
