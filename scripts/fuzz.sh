#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/, runs the sale screen's tests under the same sanitizers, then runs each target over its
# seeds for a while, a few at a time.
#   scripts/fuzz.sh [SECONDS per target, default 300] [target names...]   (default: every target)
# FUZZ_PARALELO targets run at once (default 3); JOBS compile jobs, as for the run command (default:
# every core); FUZZ_TESTES=0 leaves the sale screen's tests out, FUZZ_SO_TESTES=1 runs only them (no
# target is built or run). A crash stops its target with the input that caused it (crash-* in
# build-fuzz/achados/<target>/, its output in saida.txt there).
set -euo pipefail
cd "$(dirname "$0")/.."
SEGUNDOS=${1:-300}
shift || true
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
PARALELO=${FUZZ_PARALELO:-3}
# Clang's warnings stop no build here: the test command's gcc build is the one kept free of warnings.
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_FUZZ=ON \
    -DZV_BUILD_BENCH=OFF -DZV_WERROR=OFF >/dev/null
ALVOS=("$@")
if [ "${FUZZ_SO_TESTES:-0}" = 1 ]; then
    ALVOS=()
elif [ ${#ALVOS[@]} -eq 0 ]; then
    mapfile -t ALVOS < <(ctest --test-dir "$BUILD_DIR" -L '^fuzz$' -N | sed -n 's/.*Test *#[0-9]*: fuzz_//p')
fi
# The tests labelled "sanitizers" in this build (the sale screen's) run under the sanitizers first.
TESTES=()
[ "${FUZZ_TESTES:-1}" = 0 ] ||
    mapfile -t TESTES < <(ctest --test-dir "$BUILD_DIR" -L '^sanitizers$' -N | sed -n 's/.*Test *#[0-9]*: //p')
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target ${ALVOS[@]+"${ALVOS[@]/#/fuzz_}"} ${TESTES[@]+"${TESTES[@]}"}

# The embedded database's client library keeps allocations of its own to the end of the process: a leak
# there is no finding of ours (tests/fuzz/lsan.supp names only that library).
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0"
# The sanitizers' own record of the threads' dynamic TLS blocks (from __tls_get_addr) misreads glibc
# 2.36's for the database engine's threads, and LeakSanitizer's tracer dies reading it; without the record
# the blocks are still found through each thread's TLS vector, so no leak goes unseen.
export ASAN_OPTIONS="intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1"
export FIREBIRD_LOCK="$PWD/$BUILD_DIR/fblock" QT_QPA_PLATFORM=offscreen
mkdir -p "$FIREBIRD_LOCK"

falhas=0
if [ ${#TESTES[@]} -gt 0 ]; then
    echo "== ${TESTES[*]} sob AddressSanitizer e UndefinedBehaviorSanitizer"
    if ! ctest --test-dir "$BUILD_DIR" -L '^sanitizers$' --output-on-failure; then
        falhas=$((falhas + 1))
    fi
fi

rodar() {
    local alvo=$1 pasta="$BUILD_DIR/achados/$1"
    # The seeds CTest gives the target, read from its test's command line.
    local sementes
    sementes=$(ctest --test-dir "$BUILD_DIR" -R "^fuzz_${alvo}\$" -N -V | sed -n 's/.*Test command: //p' |
        tr -d '"' | tr ' ' '\n' | grep '^/' | grep -v "/fuzz_${alvo}\$" | grep -v "/corpus/" || true)
    mkdir -p "$pasta/corpus"
    rm -f "$pasta/falhou"
    # shellcheck disable=SC2086
    if (cd "$pasta" && "$OLDPWD/$BUILD_DIR/tests/fuzz/fuzz_$alvo" -max_total_time="$SEGUNDOS" \
        -print_final_stats=1 "$OLDPWD/$pasta/corpus" $sementes >saida.txt 2>&1); then
        echo "== fuzz_$alvo: ${SEGUNDOS}s, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$pasta/saida.txt" |
            grep -o '[0-9]*$' || echo '?') entradas, sem achados"
    else
        touch "$pasta/falhou"
        echo "== fuzz_$alvo: FALHOU (veja $pasta/saida.txt)"
        tail -n 30 "$pasta/saida.txt"
    fi
}

for alvo in ${ALVOS[@]+"${ALVOS[@]}"}; do
    while [ "$(jobs -rp | wc -l)" -ge "$PARALELO" ]; do
        wait -n || true
    done
    rodar "$alvo" &
done
wait
for alvo in ${ALVOS[@]+"${ALVOS[@]}"}; do
    [ ! -e "$BUILD_DIR/achados/$alvo/falhou" ] || falhas=$((falhas + 1))
done
if [ "${FUZZ_SO_TESTES:-0}" = 1 ]; then
    echo "sanitizadores: ${#TESTES[@]} testes, $falhas com falha"
else
    echo "fuzz: ${#ALVOS[@]} alvos, $falhas com falha"
fi
[ "$falhas" -eq 0 ]
