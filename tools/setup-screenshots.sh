#!/usr/bin/env bash
# Pictures of the setup wizard's pages for the README: runs the wizard test under Wine with
# TARNEL_SCREENSHOTS set (the test saves each page as the screen shows it), then writes them as
# PNG into docs/: the first page whole, the others cut to the panel (the error box with it).
#   tools/setup-screenshots.sh [WINARCH]     WINARCH: win32 (default) or win64
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
ARCH=${1:-win32}
TEST=$ROOT/build/$ARCH/tests/win/setup/setup_wizard_test.exe
[ -f "$TEST" ] || { echo "setup-screenshots: $TEST is missing; build first (make)" >&2; exit 1; }
command -v convert >/dev/null || { echo "setup-screenshots: ImageMagick's convert is missing (make deps)" >&2; exit 1; }
OUT=$ROOT/build/screens
rm -rf "$OUT" && mkdir -p "$OUT"
TARNEL_SCREENSHOTS=$(printf 'Z:%s' "$OUT" | tr / '\\') "$ROOT/tools/winrun.sh" "$TEST" >"$OUT/test.log" 2>&1 \
    || { tail -n 30 "$OUT/test.log" >&2; echo "setup-screenshots: the wizard test failed (log: $OUT/test.log)" >&2; exit 1; }
n=0
for bmp in "$OUT"/*.bmp; do
    [ -e "$bmp" ] || continue
    name=$(basename "${bmp%.bmp}")
    png=$ROOT/docs/$name.png
    case $name in
    *-licence) crop=() ;;
    *-error) crop=(-crop 520x290+200+260 +repage) ;;
    *) crop=(-crop 430x220+290+325 +repage) ;;
    esac
    convert "$bmp" "${crop[@]}" -strip "$png"
    echo "setup-screenshots: wrote ${png#$ROOT/}"
    n=$((n + 1))
done
[ "$n" -gt 0 ] || { echo "setup-screenshots: the test saved no picture (log: $OUT/test.log)" >&2; exit 1; }
