#!/usr/bin/env bash
# Builds in build/ (BUILD_DIR): the targets named, or with none the whole tree (tests, fuzz replays and
# benchmarks too). The tree is configured once; afterwards ninja alone decides what to rebuild, and runs
# cmake again itself when a CMakeLists.txt changed. JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
ninja -C "$BUILD_DIR" -j "${JOBS:-$(nproc)}" "$@"
