#!/usr/bin/env bash
# The ledger check judged by faults planted on purpose: each patch of tests/sale/screen/ledger/plantadas
# is applied alone to a scratch copy of this tree, the ledger test is built there and run on two seeds
# with the CI's steps, and the script says for each fault whether the ledger caught it (the first
# violation: its seed, step and invariant) or let it pass. Not run by CTest: a build and two runs per fault.
#   scripts/ledger-plantadas.sh [SEEDS, default 20261215,7]  [PATCH...]
# SCRATCH (default /work/tmp/ledger-plantadas) holds the copy (its build inside it) and the logs; JOBS (default 3) the build's
# parallel jobs; ZV_LEDGER_STEPS (default the CI's 400) the steps of each till. Exit 0 when every fault
# was caught on every seed. The runs keep their data roots and private servers (zvtest-* folders, some
# 190 MB each) under SCRATCH/tmp, not the system's /tmp: a run that stops on its first violation or is
# killed leaves them there, and the script removes them after each fault, when it is interrupted, and
# at its start (what an earlier script killed outright left).
set -uo pipefail
cd "$(dirname "$0")/.."
FONTE=$PWD
SEEDS=${1:-20261215,7}
shift || true
SCRATCH=${SCRATCH:-/work/tmp/ledger-plantadas}
JOBS=${JOBS:-3}
export ZV_LEDGER_STEPS=${ZV_LEDGER_STEPS:-400}
if [ $# -gt 0 ]; then
    patches=("$@")
else
    patches=(tests/sale/screen/ledger/plantadas/*.patch)
fi

copia=$SCRATCH/src
# The build inside the copy, as in the tree: the compiler cache then finds the tree's own objects.
build=$copia/build
mkdir -p "$copia" "$build"
# The tree as it stands, without its builds; each fault is applied to it alone. A file copied keeps its
# own time, which may be older than the copy's object of it (a file the tree put back, or changed back
# after an earlier run of the script): files are compared by content and one copied is marked new, and
# every file a fault touches is marked new after each copy and patch: the build then never keeps an
# object of the fault before, nor of the tree's files before.
sincronizar() {
    rsync -a --checksum --no-times --delete --exclude '/build*' --exclude '/.git' "$FONTE/" "$copia/"
    sed -n 's|^+++ b/\([^[:space:]]*\).*|\1|p' "$FONTE"/tests/sale/screen/ledger/plantadas/*.patch | sort -u |
        while read -r f; do touch "$copia/$f"; done
}
sincronizar
cmake -S "$copia" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null || exit 2

# The CTest's switches, as scripts/ledger.sh takes them.
while IFS='=' read -r nome valor; do
    [ -n "$nome" ] && export "$nome=$valor"
done < <(sed -n 's/.*"\(ZV_LIVRO_SEM[^"]*\)".*/\1/p' tests/sale/screen/ledger/CMakeLists.txt | tr ';' '\n')
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$build/xdg-runtime" FIREBIRD_LOCK="$build/fblock"
mkdir -p "$XDG_RUNTIME_DIR" "$FIREBIRD_LOCK"
chmod 700 "$XDG_RUNTIME_DIR"

# Each seed's temporary folder (TMPDIR: the tests' zvtest-* folders), kept short for the servers' sockets.
temporarios=$SCRATCH/tmp
# A test stopped on its first violation (or killed) leaves its private database server running on its
# data folder there: those servers are ended, by their data folder, before the folder goes.
limpar() {
    local p
    for p in $(pgrep -f -- "--datadir=$temporarios/"); do
        kill "$p" 2>/dev/null
    done
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        pgrep -f -- "--datadir=$temporarios/" >/dev/null || break
        sleep 1
    done
    rm -rf "$temporarios"
}
interrompido() {
    local p
    for p in $(jobs -p); do
        kill "$p" 2>/dev/null
    done
    wait
    limpar
    exit 130
}
trap interrompido INT TERM HUP
limpar

IFS=',' read -r -a sementes <<<"$SEEDS"
escapou=0
resumo=()
for patch in "${patches[@]}"; do
    nome=$(basename "$patch" .patch)
    sincronizar
    if ! (cd "$copia" && patch -p1 -s <"$FONTE/$patch" && touch $(sed -n 's|^+++ b/\([^[:space:]]*\).*|\1|p' "$FONTE/$patch")); then
        resumo+=("$nome: o patch não se aplica")
        escapou=1
        continue
    fi
    if ! cmake --build "$build" -j "$JOBS" --target test_sale_ledger >"$SCRATCH/$nome.build.log" 2>&1; then
        resumo+=("$nome: não compila (veja $SCRATCH/$nome.build.log)")
        escapou=1
        continue
    fi
    linha="$nome:"
    # The seeds side by side, each on its own data roots.
    for semente in "${sementes[@]}"; do
        # The first failure ends the run: the tills after it have nothing to add.
        mkdir -p "$temporarios/$semente"
        # A caught fault is the expected end here: its files go with the scratch folder.
        TMPDIR=$temporarios/$semente ZV_LIVRO_FALHAS=$temporarios/$semente/falhas ZV_LEDGER_SEED=$semente \
            "$build/tests/sale/screen/ledger/test_sale_ledger" \
            --gtest_break_on_failure >"$SCRATCH/$nome-$semente.log" 2>&1 &
    done
    wait
    limpar
    for semente in "${sementes[@]}"; do
        log=$SCRATCH/$nome-$semente.log
        violacao=$(grep -m1 -E '^violação: ' "$log")
        if [ -n "$violacao" ]; then
            # "violação: semente S, passo P (acao), invariante I: ..." -> step and invariant
            pego=$(sed -E 's/^violação: semente [0-9]+, (passo [0-9]+)( \(([^)]*)\))?(, invariante ([^:]*))?(.*)$/\1 \3 | \5\6/' <<<"$violacao")
            linha+=$'\n'"  seed $semente: pega, $pego"
        else
            linha+=$'\n'"  seed $semente: ESCAPOU ($(grep -h '^ledger: ' "$log" | head -1))"
            escapou=1
        fi
    done
    resumo+=("$linha")
    echo "$linha"
done
sincronizar
echo "== faltas plantadas (sementes $SEEDS, $ZV_LEDGER_STEPS passos por caixa)"
printf '%s\n' "${resumo[@]}"
if [ $escapou -eq 0 ]; then
    echo "todas as faltas plantadas foram pegas"
fi
exit $escapou
