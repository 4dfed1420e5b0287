#!/usr/bin/env bash
# The long form of the kill harness: a till's sales run by a test program that is killed with SIGKILL at
# random moments and started again, the recovery resuming or cancelling the interrupted sale each time; at
# the end the database and the document folders are checked.
#   scripts/kill-harness.sh [--recibo | --nfce | --todos] [KILLS, default 200] [SEED]
# --recibo (the default): a receipt-only till. --nfce: an NFC-e till against the local SOAP responder
# acting as the tax authority (each note it authorised must be one recorded sale's). --todos: both.
# CTest runs the same tests with 20 kills.
set -euo pipefail
cd "$(dirname "$0")/.."
FILTRO='Interrupcao.MortesAleatoriasDeixam*'
case "${1:-}" in
--recibo) shift ;;
--nfce) FILTRO='Interrupcao.MortesAleatoriasNFCe*'; shift ;;
--todos) FILTRO='Interrupcao.MortesAleatorias*'; shift ;;
esac
export ZV_KILLS=${1:-200}
export ZV_KILL_SEED=${2:-$(date +%s)}
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$BUILD_DIR" -j "${BUILD_JOBS:-6}" --target test_sale_interrupcao
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$PWD/$BUILD_DIR/xdg-runtime" FIREBIRD_LOCK="$PWD/$BUILD_DIR/fblock"
mkdir -p "$XDG_RUNTIME_DIR" "$FIREBIRD_LOCK"
chmod 700 "$XDG_RUNTIME_DIR"
echo "== kill harness ($FILTRO): $ZV_KILLS kills, seed $ZV_KILL_SEED"
"$BUILD_DIR/tests/sale/screen/interrupcao/test_sale_interrupcao" --gtest_filter="$FILTRO"
