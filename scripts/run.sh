#!/usr/bin/env bash
# Installs what is missing, builds, lays out a demo data root when there is none and starts the till on
# embedded Firebird.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}

export ZORVANA_HOME=${ZORVANA_HOME:-$HOME/Zorvanatec}
PDV="$ZORVANA_HOME/PDV"
mkdir -p "$PDV" "$PDV/cfg" "$PDV/rcv" "$PDV/snd"
# Shipped data (schemas, report templates, service table, CA chain) sits in the program folder.
cp -r resources/. "$PDV/"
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
