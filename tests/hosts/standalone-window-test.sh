#!/usr/bin/env bash
# Starts the standalone program on a virtual X display and checks that it
# shows its window and keeps running.
#
#   standalone-window-test.sh <standalone program> [screenshot.png]
# Exits 77 (skipped) when Xvfb is not installed.
set -euo pipefail

program=$(realpath "$1")
screenshot=${2:-}

for tool in Xvfb xwininfo; do
    if ! command -v $tool > /dev/null; then
        echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
display=""
cleanup()
{
    [ -n "${app:-}" ] && kill "$app" 2> /dev/null && wait "$app" 2> /dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"
[ "$display" != ":" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=$display

# The program's own files go into a scratch home, not the user's.
HOME="$work/home" XDG_CONFIG_HOME= XDG_DATA_HOME= "$program" > "$work/program.log" 2>&1 &
app=$!

window=""
for _ in $(seq 200); do
    window=$(xwininfo -root -tree 2> /dev/null | grep -E '^ *0x[0-9a-f]+ "Zarnovikv2"' | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$app" 2> /dev/null || break
    sleep 0.1
done

[ -n "$window" ] || { echo "FAIL: no window named Zarnovikv2 appeared"; cat "$work/program.log"; exit 1; }
echo "ok: window shown: $window"

sleep 2
kill -0 "$app" 2> /dev/null || { echo "FAIL: the program ended by itself"; cat "$work/program.log"; exit 1; }
echo "ok: the program keeps running"

if [ -n "$screenshot" ] && command -v import > /dev/null; then
    import -window root "$screenshot" && echo "screenshot: $screenshot"
fi
