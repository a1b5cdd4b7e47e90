#!/usr/bin/env bash
# Trying the product by hand: osdtest.exe in a Wine world of its own (build/wine-try/), with
# Flash85.ocx and VirtualCard.dll registered and the card keeping every OSD bitmap it receives in
# build/try/card/. Type a subtitle, press 显示字幕 and look at build/try/last.png: the newest
# frame with something on it, drawn over a television test picture, redrawn while osdtest runs
# and once more when its window is closed.
#
#   tools/try.sh            (make try builds first)
#
# The window opens on $DISPLAY; without one it opens on a virtual display nobody sees.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
ARCH=$("$ROOT/tools/winrun.sh" arch)
T=$ROOT/dist/tools
W=$ROOT/dist/$ARCH
OUT=$ROOT/build/try
CARD=$OUT/card

if [ -t 1 ]; then BOLD=$'\033[1m' PLAIN=$'\033[0m'; else BOLD= PLAIN=; fi
say() { printf '%s== try:%s %s\n' "$BOLD" "$PLAIN" "$*"; }
fail() { printf 'try: %s\n' "$*" >&2; exit 1; }

for f in "$W/osdtest.exe" "$W/OSD.dll" "$W/Flash85.ocx" "$W/VirtualCard.dll" "$T/osdview" "$T/testpicture"; do
    [ -f "$f" ] || fail "$f is missing: run make first"
done

export TARNEL_WINE_STATE=$ROOT/build/wine-try
[ -n "${DISPLAY:-}" ] && export TARNEL_DISPLAY=$DISPLAY
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
stop_wine() { "$ROOT/tools/winrun.sh" stop; }
trap stop_wine EXIT

# regsvr32 answers in the console's code page, 936 in this world.
register() {
    local out rc=0
    out=$("$ROOT/tools/winrun.sh" regsvr32 "$(winpath "$1")" 2>&1) || rc=$?
    printf '%s\n' "$out" | iconv -f GBK -t UTF-8 -c | sed '/^$/d; s/^/   /'
    [ "$rc" -eq 0 ] || fail "regsvr32 $(basename "$1") failed (exit code $rc)"
}

rm -rf "$CARD"
mkdir -p "$CARD"
say "registering Flash85.ocx and VirtualCard.dll in the Wine prefix $TARNEL_WINE_STATE"
register "$W/Flash85.ocx"
register "$W/VirtualCard.dll"
"$T/testpicture" "$OUT/tv.png"

# The newest frame whose pixels are not all transparent (index 127), drawn to last.png when it
# changed. A hide leaves an all-transparent frame last.
shown=
draw_last() {
    local f
    for f in $(ls -r "$CARD" 2>/dev/null | grep -E '^frame-[0-9]+\.osd$'); do
        [ "$(tail -c +1033 "$CARD/$f" | tr -d '\177' | head -c 1 | wc -c)" -eq 1 ] || continue
        if [ "$f" != "$shown" ] && "$T/osdview" "$CARD/$f" "$OUT/last.png" --over "$OUT/tv.png"; then
            [ -n "$shown" ] || say "the card shows a subtitle: $OUT/last.png (redrawn as new frames come)"
            shown=$f
        fi
        return
    done
}

say "osdtest.exe: type a subtitle, press 显示字幕, close the window when done"
[ -n "${DISPLAY:-}" ] || say "no DISPLAY is set: the window opens on a virtual display and cannot be seen"
VIRTUALCARD_DIR=$(winpath "$CARD") "$ROOT/tools/winrun.sh" "$W/osdtest.exe" &
program=$!
while kill -0 "$program" 2>/dev/null; do
    draw_last
    sleep 1
done
wait "$program" || fail "osdtest.exe ended with exit code $?"
draw_last

frames=$(ls "$CARD" | grep -cE '^frame-[0-9]+\.osd$' || true)
echo
echo "The card received $frames OSD bitmaps; its calls are in"
echo "   $CARD/calls.log"
if [ -n "$shown" ]; then
    echo "The last subtitle it showed, over a television test picture:"
    echo "   $OUT/last.png"
else
    echo "No subtitle reached the card (press 显示字幕 in the window next time)."
fi
