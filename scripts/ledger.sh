#!/usr/bin/env bash
# The long form of the ledger check: a till's sales driven by a seeded cashier with injected faults and
# kills, every invariant of the sale's money checked after each step.
#   scripts/ledger.sh [STEPS, default 20000] [SEED, default: the time]
#   scripts/ledger.sh STEPS SEED,SEED,...     several seeds, LEDGER_JOBS (default 3) at a time
# STEPS run on each till: receipt-only, NFC-e against the local SOAP responder, SAT on the SAT stand-in,
# receipt-only with cards on the card client stand-in. Prints each till's steps, sales, cancellations,
# documents, kills and violations, and ends with "ledger: <steps> steps, <sales> sales, <cancellations>
# cancellations, <documents> documents, <kills> kills, 0 violations" (every till and seed together; exit 0)
# or with the first violation, a crash of the till's program or a till that stopped selling, or the
# harness's own failure ("falha do ensaio": two tills that did not meet as often as asked) (exit 1);
# the same seed gives the same run. ZV_LIVRO_SEM and ZV_LIVRO_SEM_NFCE / _SAT / _CARTAO leave actions or
# faults out by name (by default the ones the test's CMakeLists.txt gives CTest). The whole output of a
# seed is kept in $BUILD_DIR/ledger-<seed>.log, with the steps per second of each till. A failed run also
# keeps its tills' data roots (database, the till's log and its program's output, the harness's journal),
# the authority's log and the back office's log and rows under $BUILD_DIR/ledger-falhas/ and prints where
# ("falha guardada em <folder>"); a passing one keeps only its log. CTest runs the same test with a fixed
# seed and fewer steps (label ledger), and keeps a failure's files the same way.
set -uo pipefail
cd "$(dirname "$0")/.."
export ZV_LEDGER_STEPS=${1:-20000}
SEEDS=${2:-$(date +%s)}
BUILD_DIR=${BUILD_DIR:-build}
# Relative to the checkout, or absolute: every path below is the absolute one.
[[ "$BUILD_DIR" = /* ]] || BUILD_DIR=$PWD/$BUILD_DIR
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null || exit 2
cmake --build "$BUILD_DIR" -j "${BUILD_JOBS:-6}" --target test_sale_ledger >/dev/null || exit 2
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$BUILD_DIR/xdg-runtime" FIREBIRD_LOCK="$BUILD_DIR/fblock"
mkdir -p "$XDG_RUNTIME_DIR" "$FIREBIRD_LOCK"
chmod 700 "$XDG_RUNTIME_DIR"
# The switches CTest gives the test, unless the caller chose its own.
if [ -z "${ZV_LIVRO_SEM+x}${ZV_LIVRO_SEM_NFCE+x}${ZV_LIVRO_SEM_SAT+x}${ZV_LIVRO_SEM_CARTAO+x}" ]; then
    while IFS='=' read -r nome valor; do
        [ -n "$nome" ] && export "$nome=$valor"
    done < <(sed -n 's/.*"\(ZV_LIVRO_SEM[^"]*\)".*/\1/p' tests/sale/screen/ledger/CMakeLists.txt | tr ';' '\n')
fi

# One seed: its log, and its result line in ledger-<seed>.fim.
rodar() {
    local semente=$1 log="$BUILD_DIR/ledger-$1.log"
    ZV_LEDGER_SEED=$semente "$BUILD_DIR/tests/sale/screen/ledger/test_sale_ledger" >"$log" 2>&1
    local rc=$? violacao
    violacao=$(grep -m1 -E '^(violação|falha do ensaio): ' "$log")
    if [ $rc -eq 0 ] && [ -z "$violacao" ] && [ "$(grep -c '^ledger: ' "$log")" -ge 4 ]; then
        grep '^ledger: ' "$log" | awk '{s += $2; v += $4; c += $6; d += $8; k += $10} END {
            printf "ledger: %d steps, %d sales, %d cancellations, %d documents, %d kills, 0 violations\n", s, v, c, d, k }'
    else
        echo "${violacao:-violação: semente $semente, o teste terminou com $rc (veja $log)}"
        grep -E '^falha guardada em ' "$log"
    fi >"$BUILD_DIR/ledger-$semente.fim"
}

IFS=',' read -r -a sementes <<<"$SEEDS"
echo "== ledger: $ZV_LEDGER_STEPS steps a till, seeds ${sementes[*]} (logs: $BUILD_DIR/ledger-<seed>.log)"
for semente in "${sementes[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "${LEDGER_JOBS:-3}" ]; do
        wait -n
    done
    rodar "$semente" &
done
wait
for semente in "${sementes[@]}"; do
    fim=$(cat "$BUILD_DIR/ledger-$semente.fim")
    grep -h '^till ' "$BUILD_DIR/ledger-$semente.log" | sed "s/^/  seed $semente /"
    if [[ "$fim" != ledger:* ]]; then
        echo "$fim"
        exit 1
    fi
    grep -h '^ritmo: ' "$BUILD_DIR/ledger-$semente.log" | sed "s/^/  seed $semente /"
done
for semente in "${sementes[@]}"; do cat "$BUILD_DIR/ledger-$semente.fim"; done | awk '{s += $2; v += $4; c += $6; d += $8; k += $10} END {
    printf "ledger: %d steps, %d sales, %d cancellations, %d documents, %d kills, 0 violations\n", s, v, c, d, k }'
