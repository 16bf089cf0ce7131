#!/usr/bin/env bash
# Installs what is missing, builds and runs the demo: the host loads the module through its
# exports on a fresh data folder and prints what it did.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${BUILD_DIR:-build-demo}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVARY_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target trovary_host trovary >/dev/null
DATA=$(mktemp -d /tmp/trovary-demo.XXXXXX)
"$BUILD/host/trovary_host" --data "$DATA" --module "$BUILD/module/libtrovary.so"
