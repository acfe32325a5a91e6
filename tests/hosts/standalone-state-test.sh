#!/usr/bin/env bash
# Starts the standalone program in the test network's host namespace on a
# virtual X display, next to a simulated unit. The program finds and connects
# to the unit on its own and follows a knob turned on the unit; then it is
# stopped by closing its window, by SIGTERM and by SIGINT, and the state it
# saved each time must hold the unit's serial number and the knob's value.
#
#   standalone-state-test.sh <standalone program> <simulated-unit tool>
# Exits 77 (skipped) without root (the test network) or without Xvfb.
set -euo pipefail

program=$(realpath "$1")
unitTool=$(realpath "$2")
here=$(dirname "$(realpath "$0")")

for tool in Xvfb xwininfo xdotool python3; do
    if ! command -v $tool > /dev/null; then
        echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done

# Everything below runs inside the host namespace of a test network of its own.
if [ -z "${VRN_TESTNET:-}" ]; then
    exec bash "$here/../net/testnet.sh" run -- bash "$0" "$@"
fi

readonly unitAddress=10.91.1.11 unitSerial=ZN00000011 httpPort=8080

work=$(mktemp -d)
cleanup()
{
    [ -n "${app:-}" ] && kill -KILL "$app" 2> /dev/null || true
    [ -n "${unit:-}" ] && kill "$unit" 2> /dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail()
{
    echo "FAIL: $*"
    echo "--- program output"; cat "$work/program.log" 2> /dev/null || true
    echo "--- unit output"; tail -n 40 "$work/unit.log" 2> /dev/null || true
    exit 1
}

ip netns exec "${VRN_TESTNET}a1" "$unitTool" --address $unitAddress --http-port $httpPort --serial $unitSerial \
    > "$work/unit.log" 2>&1 &
unit=$!

Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# Turns a knob on the unit, as a hand on its front panel would.
turnKnobOnUnit()
{
    exec 4<> "/dev/tcp/$unitAddress/$httpPort"
    printf 'GET /knob?%s/%s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n' "$1" "$2" $unitAddress >&4
    cat <&4 > /dev/null
    exec 4>&-
}

# Starts the program in a fresh home, waits for its window and its connection,
# turns knob 0 on the unit to the given value and lets the program follow it.
startConnected()
{
    local home=$1 knobValue=$2 window=""
    local requestsBefore
    requestsBefore=$(grep -c '/info' "$work/unit.log" || true)

    HOME="$home" XDG_CONFIG_HOME= XDG_DATA_HOME= XDG_DOCUMENTS_DIR= VRN_DEVICE_HTTP_PORT=$httpPort \
        "$program" > "$work/program.log" 2>&1 &
    app=$!

    for _ in $(seq 200); do
        window=$(xwininfo -root -tree 2> /dev/null | grep -E '^ *0x[0-9a-f]+ "Zarnovikv2"' | head -n 1 | awk '{ print $1 }' || true)
        [ -n "$window" ] && break
        kill -0 "$app" 2> /dev/null || fail "the program ended by itself"
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window named Zarnovikv2 appeared"
    echo "$window" > "$work/window"

    # Connected: the program has read the unit's "/info" page for its data port.
    for _ in $(seq 300); do
        [ "$(grep -c '/info' "$work/unit.log" || true)" -gt "$requestsBefore" ] && break
        sleep 0.1
    done
    [ "$(grep -c '/info' "$work/unit.log" || true)" -gt "$requestsBefore" ] || fail "the program did not connect to the unit"
    echo "ok: connected to the unit"

    sleep 2
    turnKnobOnUnit 0 "$knobValue"
    sleep 3
}

# Waits for the program to end and checks what it saved.
checkSavedState()
{
    local home=$1 knobValue=$2 how=$3 settings
    for _ in $(seq 200); do kill -0 "$app" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$app" 2> /dev/null && fail "the program did not quit after $how"
    wait "$app" 2> /dev/null || true
    app=""

    settings=$(find "$home" -name 'Zarnovikv2.settings' | head -n 1)
    [ -n "$settings" ] || fail "no settings file was saved after $how"

    python3 "$here/standalone-state.py" "$settings" > "$work/saved" || fail "the saved state cannot be read after $how"
    grep -qx "SERIAL $unitSerial" "$work/saved" || { cat "$work/saved"; fail "the state saved after $how lacks the unit's serial"; }
    awk -v want="$knobValue" '$1 == "PARAM" && $2 == "0" { found = ($3 + 0 == want + 0) } END { exit found ? 0 : 1 }' "$work/saved" \
        || { cat "$work/saved"; fail "the state saved after $how lacks the knob value $knobValue"; }
    echo "ok: the state saved after $how holds the unit's serial and the knob value"
}

# The window draws its own title bar: its close button is the square at the
# right end. The screen is wider than the front panel (1600 at scale 1), so
# the whole window is on it.
closeWindow()
{
    local window=$1 width
    width=$(xwininfo -id "$window" | awk '/Width:/ { print $2 }')
    xdotool mousemove --window "$window" $((width - 13)) 13 click 1
}

startConnected "$work/home-close" 77
closeWindow "$(cat "$work/window")"
checkSavedState "$work/home-close" 77 "closing the window"

startConnected "$work/home-term" 140
kill -TERM "$app"
checkSavedState "$work/home-term" 140 "SIGTERM"

startConnected "$work/home-int" 201
kill -INT "$app"
checkSavedState "$work/home-int" 201 "SIGINT"
