#!/usr/bin/env bash
# Runs the native tests and the Windows tests under Wine, then one summary line.
#   tools/test-all.sh WINARCH     WINARCH: win32 or win64, the Windows test build to run
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
ARCH=${1:?usage: tools/test-all.sh win32|win64}

passed=0 failed=0 report=()
run_suite() {  # name preset
    local log=build/$2-ctest.log
    echo "== tests: $1"
    ctest --preset "$2" -j2 2>&1 | tee "$log"
    local line p f t
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
    if [ -z "$line" ]; then
        report+=("$1: did not run (see $log)")
        failed=$((failed + 1))
        return
    fi
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    p=$((t - f))
    passed=$((passed + p)) failed=$((failed + f))
    report+=("$1: $p passed, $f failed")
}

run_suite "native" native

# The corpus tests we match must go on passing; a clone without the corpus skips the check.
CORPUS_DIR=${CORPUS:-../shared/corpus}
if [ -d "$CORPUS_DIR/trace" ] || [ -d "$CORPUS_DIR/picture" ]; then
    echo "== tests: conformance (tests/conformance/passing.txt against $CORPUS_DIR)"
    log=build/conformance-check.log
    dist/tools/swfconform "$CORPUS_DIR" --check tests/conformance/passing.txt --report build/conformance-check \
        2>&1 | tee "$log"
    line=$(grep -E '^conformance: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n1)
    if [ -z "$line" ]; then
        report+=("conformance: did not run (see $log)")
        failed=$((failed + 1))
    else
        p=$(sed -E 's/^conformance: ([0-9]+) passed.*/\1/' <<<"$line")
        f=$(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$line")
        passed=$((passed + p)) failed=$((failed + f))
        report+=("conformance: $p passed, $f failed")
    fi
else
    echo "== conformance check skipped: no corpus at $CORPUS_DIR (CORPUS=DIR names one)"
fi

if [ "$ARCH" = win64 ]; then
    echo "== note: this machine cannot execute i386 code; the Windows tests run as the x86-64 build under wine64"
fi
if tools/winrun.sh start "$ARCH"; then
    run_suite "Windows ($ARCH, Wine)" "$ARCH"
else
    report+=("Windows ($ARCH, Wine): Wine could not start")
    failed=$((failed + 1))
fi
# Every Wine world the tests made: the shared one and those of tests with a prefix of their own.
for state in build/wine build/wine-*; do
    [ -d "$state" ] && TARNEL_WINE_STATE=$ROOT/$state tools/winrun.sh stop
done

echo
echo "== summary"
for r in "${report[@]}"; do echo "   $r"; done
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
