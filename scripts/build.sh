#!/usr/bin/env bash
# Builds in build/ (BUILD_DIR): the targets named, or with none the whole tree (tests, fuzz replays and
# benchmarks too). The tree is configured once; afterwards ninja alone decides what to rebuild, and runs
# cmake again itself when a CMakeLists.txt changed. JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
# A compiler warning in the project's sources stops the build (ZV_WERROR=ON, the default, as the test command
# builds); ZV_WERROR=OFF lets it pass. Unset, the tree keeps what it was configured with.
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
        -DZV_WERROR="${ZV_WERROR:-ON}" >/dev/null
elif [ -n "${ZV_WERROR:-}" ] && ! grep -qx "ZV_WERROR:BOOL=$ZV_WERROR" "$BUILD_DIR/CMakeCache.txt"; then
    cmake "$BUILD_DIR" -DZV_WERROR="$ZV_WERROR" >/dev/null
fi
ninja -C "$BUILD_DIR" -j "${JOBS:-$(nproc)}" "$@"
