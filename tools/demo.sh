#!/usr/bin/env bash
# The demo: the product at work. A host program loads OSD.dll under Wine and shows two subtitle
# lines (the second in Chinese) for a few seconds each; Flash85.ocx plays the built-in movie and
# VirtualCard.dll, standing in for the decoder card, keeps every OSD bitmap it receives. Those
# bitmaps are then drawn over a television test picture, as PNG frames and one animated GIF.
#
#   tools/demo.sh            (make demo builds first; DEMO_SECONDS sets the seconds per line)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
T=$ROOT/dist/tools
W=$ROOT/dist/win32
OUT=$ROOT/build/demo
SECONDS_PER_LINE=${DEMO_SECONDS:-4}
HOST=$ROOT/build/win32/tools/win/osddemo.exe

fail() { printf 'demo: %s\n' "$*" >&2; exit 1; }

for f in "$W/OSD.dll" "$W/Flash85.ocx" "$W/VirtualCard.dll" "$HOST" "$T/osdview" "$T/testpicture"; do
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

echo "== demo: registering Flash85.ocx and VirtualCard.dll in the demo's Wine prefix"
"$ROOT/tools/winrun.sh" regsvr32 /s "$(winpath "$W/Flash85.ocx")" || fail "regsvr32 Flash85.ocx failed"
"$ROOT/tools/winrun.sh" regsvr32 /s "$(winpath "$W/VirtualCard.dll")" || fail "regsvr32 VirtualCard.dll failed"

echo "== demo: a host shows two subtitle lines for $SECONDS_PER_LINE s each; the card keeps what it receives"
VIRTUALCARD_DIR=$(winpath "$OUT/card") "$ROOT/tools/winrun.sh" "$HOST" "$(winpath "$W/OSD.dll")" "$SECONDS_PER_LINE" \
    || fail "the host failed (see above)"

shopt -s nullglob
frames=("$OUT"/card/frame-*.osd)
[ ${#frames[@]} -gt 0 ] || fail "the card received no frame (calls: $OUT/card/calls.log)"

echo "== demo: drawing the ${#frames[@]} OSD bitmaps over a television test picture"
"$T/testpicture" "$OUT/tv.png"
for f in "${frames[@]}"; do
    n=$(basename "$f" .osd)
    "$T/osdview" "$f" "$OUT/frames/$n.png" --over "$OUT/tv.png"
done
pngs=("$OUT"/frames/frame-*.png)
convert -delay 60 -loop 0 "${pngs[@]}" "$OUT/demo.gif"

# The frame the card showed most recently before the close, with the Chinese line on it.
last=${pngs[${#pngs[@]} - 2]}
cp "$last" "$OUT/demo.png"

echo
echo "The card received ${#frames[@]} OSD bitmaps of $(stat -c %s "${frames[0]}") bytes; its calls are in"
echo "   $OUT/card/calls.log"
echo "Results:"
echo "   $OUT/frames/ (one PNG per frame)"
echo "   $OUT/demo.gif"
echo "   $OUT/demo.png"
