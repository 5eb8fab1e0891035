#!/usr/bin/env bash
# Runs a window test program as a native Wayland client of a headless weston
# of its own, and checks that its windows name the program's desktop entry
# as their app id (what the compositor matches the task bar's icon by).
#
#     wayland_session.sh TEST_PROGRAM
#
# Exit 77 (skipped) when weston is not installed.
set -euo pipefail
program=${1:?test program}
command -v weston >/dev/null || { echo "weston is not installed: skipped"; exit 77; }

runtime=$(mktemp -d)
chmod 700 "$runtime"
socket=harpoly-test-$$
weston_pid=
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket="$socket" \
    --idle-time=0 --width=1280 --height=800 >"$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$runtime/$socket" ] && break
    kill -0 "$weston_pid" 2>/dev/null || { cat "$runtime/weston.log"; exit 1; }
    sleep 0.1
done
[ -S "$runtime/$socket" ] || { echo "weston made no socket"; cat "$runtime/weston.log"; exit 1; }

# WAYLAND_DEBUG=client logs every request the program sends to the compositor.
status=0
XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland \
    WAYLAND_DEBUG=client "$program" 2>"$runtime/client.log" || status=$?
grep -v '^\[' "$runtime/client.log" || true # the test's own output
if [ "$status" -ne 0 ]; then
    echo "the window test failed under Wayland ($status)"
    exit 1
fi
if ! grep -q 'set_app_id("org.harpoly.Harpoly")' "$runtime/client.log"; then
    echo "no window set its app id to org.harpoly.Harpoly"
    grep 'set_app_id' "$runtime/client.log" || true
    exit 1
fi
echo "app id org.harpoly.Harpoly set on $(grep -c 'set_app_id("org.harpoly.Harpoly")' \
    "$runtime/client.log") windows"
