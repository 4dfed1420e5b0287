#!/usr/bin/env bash
# Installs what is missing, builds the till and the demo tool (nothing else: the tests are the test
# command's), lays out a demo data root when there is none and starts the till on embedded Firebird.
set -euo pipefail
cd "$(dirname "$0")/.."
# The package check, unless dpkg and the package list are as they were when it last passed (the stamp
# scripts/setup.sh keeps).
carimbo=.cache/setup-pacotes
[ "$carimbo" -nt scripts/packages.txt ] && [ "$carimbo" -nt /var/lib/dpkg/status ] || bash scripts/setup.sh
bash scripts/build.sh zorvana zorvana_demo
BUILD_DIR=${BUILD_DIR:-build}

export ZORVANA_HOME=${ZORVANA_HOME:-$HOME/Zorvanatec}
PDV="$ZORVANA_HOME/PDV"
mkdir -p "$PDV" "$PDV/cfg" "$PDV/rcv" "$PDV/snd"
# Shipped data (schemas, report templates, service table, CA chain) sits in the program folder: copied
# again when this clone has not copied it there yet or any of it changed since.
recursos="$PDV/.recursos-copiados"
copiado=""
[ -f "$recursos" ] && read -r copiado <"$recursos" || true
if [ "$copiado" != "$PWD" ] || [ -n "$(find resources -newer "$recursos" -print -quit)" ]; then
    cp -r resources/. "$PDV/"
    echo "$PWD" >"$recursos"
fi
# The engine's lock folder is the program's own choice, off the data disk (a full disk must not reach its
# mapped lock files).
unset FIREBIRD_LOCK

# No local database yet: a demonstration till (users and passwords in the README).
if [ ! -e "$PDV/BD/DATPDV.FDB" ]; then
    "$BUILD_DIR/bin/zorvana_demo"
fi

# Without a display the till runs on a virtual one.
if [ -z "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$BUILD_DIR/bin/zorvana" "$@" -firebird
fi
exec "$BUILD_DIR/bin/zorvana" "$@" -firebird
