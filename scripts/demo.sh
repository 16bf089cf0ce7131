#!/usr/bin/env bash
# Installs what is missing, builds and runs the demo: the demo collection server (the loopback
# server holding a few dozen items) starts on a free port; the host loads the module through its
# exports on a fresh data folder, pulls the server's list into the store, waits for the new
# store's own guide note (so the window's rows do not depend on the pull's speed), opens the personal
# window headless and prints the rows its list shows and the chosen row's profile, collects a link, a
# voice clip, a place, a chat's file, a chat text with a picture (a note) and a chat selection of
# two messages (through the extension manager, as the client would) that go to the
# server (the file it downloads back and compares), and prints the store; it also collects a link
# into one of the user's two groups and prints both groups' lists as pulled from the server. The
# server then changes a few items, and a second run on the same data folder pulls only those.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${BUILD_DIR:-build-demo}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVARY_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target trovary_host trovary trovary_demo_server >/dev/null
DATA=$(mktemp -d /tmp/trovary-demo.XXXXXX)
SERVER_OUT="$DATA.server"

"$BUILD/testing/demo_server/trovary_demo_server" >"$SERVER_OUT" &
SERVER_PID=$!
trap 'kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; rm -f "$SERVER_OUT"' EXIT
# The server prints its address once it listens.
for _ in $(seq 1 100); do
  [ -s "$SERVER_OUT" ] && break
  kill -0 "$SERVER_PID" 2>/dev/null || { echo "the demo server did not start" >&2; exit 1; }
  sleep 0.1
done
SERVER=$(head -n 1 "$SERVER_OUT")
[ -n "$SERVER" ] || { echo "the demo server did not say where it listens" >&2; exit 1; }
echo "demo collection server: $SERVER"

run_host() {
  "$BUILD/host/trovary_host" --data "$DATA" --module "$BUILD/module/libtrovary.so" --server "$SERVER" --pull "$@"
}

echo "=== first run: a fresh store pulls the server's list and collects a link, a voice clip, a place, a file, a note and a link sent to the local plug-in service; a link goes into a group's collection and both groups' lists are pulled"
run_host --collect-link "https://example.org/trovary-demo" --collect-voice --collect-place --collect-file --collect-note \
  --collect-chat-selection \
  --collect-link-via-service "https://example.org/trovary-plugin-demo" \
  --collect-group-link "https://example.org/trovary-group-demo"

echo "=== the server changes a few items"
PORT=${SERVER##*:}
exec 3<>"/dev/tcp/127.0.0.1/$PORT"
printf 'POST /demo/change HTTP/1.0\r\nContent-Length: 0\r\n\r\n' >&3
sed '1,/^\r\?$/d' <&3
exec 3<&-

echo "=== second run: the same store pulls only what changed"
run_host
