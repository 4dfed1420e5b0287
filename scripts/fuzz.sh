#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/ and runs each one over its seeds for a while.
#   scripts/fuzz.sh [SECONDS per target, default 300] [target names...]
# A crash stops with the input that caused it (crash-* in build-fuzz/achados/<target>/).
set -euo pipefail
cd "$(dirname "$0")/.."
SEGUNDOS=${1:-300}
shift || true
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
ALVOS=("$@")
if [ ${#ALVOS[@]} -eq 0 ]; then
    ALVOS=(nfe_leitor cfe_leitor tef_resposta balanca ini importacao_web sat_resposta dfe_resposta canonico_texto)
fi
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_FUZZ=ON \
    -DZV_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "${FUZZ_JOBS:-6}" --target "${ALVOS[@]/#/fuzz_}"
export FIREBIRD_LOCK="$PWD/$BUILD_DIR/fblock" QT_QPA_PLATFORM=offscreen
mkdir -p "$FIREBIRD_LOCK"
falhas=0
for alvo in "${ALVOS[@]}"; do
    # The seeds CTest gives the target, read from its test's command line.
    sementes=$(ctest --test-dir "$BUILD_DIR" -R "^fuzz_${alvo}\$" -N -V | sed -n 's/.*Test command: //p' |
        tr -d '"' | tr ' ' '\n' | grep '^/' | grep -v "/fuzz_${alvo}\$" | grep -v "/corpus/" || true)
    corpus="$BUILD_DIR/achados/$alvo/corpus"
    mkdir -p "$corpus"
    echo "== fuzz_$alvo: ${SEGUNDOS}s"
    if ! (cd "$BUILD_DIR/achados/$alvo" && "$OLDPWD/$BUILD_DIR/tests/fuzz/fuzz_$alvo" -max_total_time="$SEGUNDOS" \
        -print_final_stats=1 "$OLDPWD/$corpus" $sementes); then
        falhas=$((falhas + 1))
    fi
done
echo "fuzz: ${#ALVOS[@]} alvos, $falhas com falha"
[ "$falhas" -eq 0 ]
