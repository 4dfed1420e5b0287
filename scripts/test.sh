#!/usr/bin/env bash
# Installs what is missing, checks the sources' layout and functions' length, builds everything without a
# compiler warning and runs all tests (the fuzz targets' short runs among them), then checks that no test
# left a secret it used in a log or file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Every source follows .clang-format, or the run stops here.
bash scripts/format-check.sh
# No function of the product longer than 150 lines, or the run stops here.
LONGAS=$(python3 scripts/long-functions.py 150)
if [ -n "$LONGAS" ]; then
    echo "functions longer than 150 lines (lines file:line); split them into named steps:"
    echo "$LONGAS"
    exit 1
fi
# A compiler warning in the project's sources stops the build.
ZV_WERROR=ON bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
RAIZ=$PWD
export QT_QPA_PLATFORM=offscreen
# Secrets sweep: every test folder is searched for the listed secrets as it goes (tests/TempDir.h).
export ZV_SEGREDOS="$PWD/tests/segredos.txt"
export ZV_SEGREDOS_ACHADOS="$PWD/$BUILD_DIR/segredos-achados.txt"
rm -f "$ZV_SEGREDOS_ACHADOS"
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" "$@"
if [ -s "$ZV_SEGREDOS_ACHADOS" ]; then
    echo "secrets sweep: secrets the tests used were left in files:"
    sort -u "$ZV_SEGREDOS_ACHADOS"
    exit 1
fi
echo "secrets sweep: no secret found"
# Then the sale screen's tests again under AddressSanitizer and UndefinedBehaviorSanitizer, in the second
# build with clang that scripts/fuzz.sh makes (build-fuzz/): every run of this command, so a fault only the
# sanitizers see stops it too. ZV_SANITIZADORES=0 leaves that part out.
if [ "${ZV_SANITIZADORES:-1}" != 0 ]; then
    cd "$RAIZ"
    FUZZ_SO_TESTES=1 bash scripts/fuzz.sh
fi
