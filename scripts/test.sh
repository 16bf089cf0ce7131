#!/usr/bin/env bash
# Installs what is missing, builds with ASan+UBSan (warnings as errors) and runs every test, then
# builds the test programs with ThreadSanitizer and runs them again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${BUILD_DIR:-build-test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTROVARY_SANITIZE=ON -DTROVARY_WERROR=ON
# The arrows before the build: a folder links only folders ranked below it and includes only what
# it links.
python3 scripts/check_layers.py --graph "$BUILD/layer_graph.txt"
cmake --build "$BUILD" -j "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
(cd "$BUILD" && ctest --output-on-failure -j "$(nproc)" --timeout 300)

# The test programs once more under ThreadSanitizer: they run the real threads (the HTTP transfers,
# the loopback server, the host's loops). Only the prebuilt cpp-httplib is suppressed; the fuzz
# targets stay with the first build.
TSAN_BUILD=${TSAN_BUILD_DIR:-build-test-tsan}
cmake -S . -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTROVARY_TSAN=ON -DTROVARY_WERROR=ON
# The suites whose code runs on real threads: the HTTP transfers and the loopback server (client,
# core, logic, group: its page loads and pulls cross the logic loop as the personal ones do), the
# host's loops (module), the local HTTP service (integration) and the editor's upload chains
# (editor: its drafts and pages reach the loopback server through the logic loop and the store).
TSAN_SUITES=(tests_client tests_core tests_logic tests_group tests_module tests_integration tests_editor)
cmake --build "$TSAN_BUILD" -j "$(nproc)" --target "${TSAN_SUITES[@]}" tsan_race_probe
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/testing/tsan.supp}
(cd "$TSAN_BUILD" && ctest --output-on-failure -j "$(nproc)" --timeout 300 -E '^fuzz_|_NOT_BUILT$')
