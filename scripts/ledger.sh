#!/usr/bin/env bash
# The long form of the ledger check: a till's sales driven by a seeded cashier with injected faults and
# kills, every invariant of the sale's money checked after each step.
#   scripts/ledger.sh [STEPS, default 20000] [SEED, default: the time]
# STEPS run on a receipt-only till, then on an NFC-e till against the local SOAP responder. Ends with
# "ledger: <steps> steps, <sales> sales, <kills> kills, 0 violations" (both tills together; exit 0) or with
# the first violation (exit 1); the same seed gives the same run. ZV_LIVRO_SEM / ZV_LIVRO_SEM_NFCE leave
# actions or faults out by name (see the test's CMakeLists.txt). The whole output is kept in
# $BUILD_DIR/ledger.log. CTest runs the same test with a fixed seed and fewer steps (label ledger).
set -uo pipefail
cd "$(dirname "$0")/.."
export ZV_LEDGER_STEPS=${1:-20000}
export ZV_LEDGER_SEED=${2:-$(date +%s)}
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null || exit 2
cmake --build "$BUILD_DIR" -j "${BUILD_JOBS:-6}" --target test_sale_ledger >/dev/null || exit 2
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$PWD/$BUILD_DIR/xdg-runtime" FIREBIRD_LOCK="$PWD/$BUILD_DIR/fblock"
mkdir -p "$XDG_RUNTIME_DIR" "$FIREBIRD_LOCK"
chmod 700 "$XDG_RUNTIME_DIR"
LOG="$PWD/$BUILD_DIR/ledger.log"
echo "== ledger: $ZV_LEDGER_STEPS steps, seed $ZV_LEDGER_SEED (log: $LOG)"
"$BUILD_DIR/tests/sale/screen/ledger/test_sale_ledger" >"$LOG" 2>&1
rc=$?
# One line per till (receipt-only, then NFC-e): the first violation, or their sum.
violacao=$(grep -m1 -E '^violação: ' "$LOG")
if [ $rc -eq 0 ] && [ -z "$violacao" ] && [ "$(grep -c '^ledger: ' "$LOG")" -eq 2 ]; then
    grep '^ledger: ' "$LOG" | awk '{s += $2; v += $4; k += $6} END {
        printf "ledger: %d steps, %d sales, %d kills, 0 violations\n", s, v, k }'
    exit 0
fi
echo "${violacao:-violação: semente $ZV_LEDGER_SEED, o teste terminou com $rc (veja $LOG)}"
exit 1
