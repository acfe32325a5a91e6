#!/usr/bin/env bash
# Runs the standalone program on a virtual X display against a simulated unit
# in the test network, lets it run, and takes pictures of its window.
#
#   panel-session.sh <standalone> <simulated-unit> <out folder> [seconds] [single|dual|both]
#
# Writes <out>/front-panel.png (and <out>/front-panel-dual.png for dual), and
# <out>/figures.txt: the program's CPU use and resident memory over the run
# and the time from its start to its window on the screen.
# Everything runs inside the test network's namespaces (the program broadcasts)
# and with /var behind a throw-away overlay (private-var.sh). Exits 77 when that or Xvfb is impossible.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../..")

if [ "${VRN_PANEL_SESSION_INSIDE:-}" != 1 ]; then
    for tool in Xvfb xwininfo xprop xdotool import; do
        if ! command -v $tool > /dev/null; then
            echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"
            exit 77
        fi
    done
    [ "$(id -u)" -eq 0 ] || { echo "SKIPPED: the test network needs root"; exit 77; }
    args=("$(realpath "$1")" "$(realpath "$2")" "$(mkdir -p "$3" && realpath "$3")" "${4:-5}" "${5:-single}")
    export VRN_PANEL_SESSION_INSIDE=1
    exec bash "$here/private-var.sh" bash "$root/tests/net/testnet.sh" run -- bash "$0" "${args[@]}"
fi

program=$1 unitTool=$2 out=$3 seconds=$4 layouts=$5

work=$(mktemp -d)
mount -t tmpfs tmpfs "$work"
mkdir -p "$work/home"

cleanup()
{
    [ -n "${app:-}" ] && kill "$app" 2> /dev/null && wait "$app" 2> /dev/null || true
    [ -n "${unit:-}" ] && kill "$unit" 2> /dev/null && wait "$unit" 2> /dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2> /dev/null || true
}
trap cleanup EXIT

Xvfb -displayfd 3 -noreset -screen 0 1700x2000x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
bash "$here/prepare-display.sh"

# The unit in the test network's first unit namespace, its meters swinging.
ip netns exec "${VRN_TESTNET}a1" "$unitTool" --address 10.91.1.11 --http-port 8080 --moving-meters yes \
    > "$work/unit.log" 2>&1 &
unit=$!
sleep 0.5

start=$(date +%s.%N)
HOME="$work/home" XDG_CONFIG_HOME= XDG_DATA_HOME= VRN_DEVICE_HTTP_PORT=8080 "$program" > "$work/program.log" 2>&1 &
app=$!

window=""
for _ in $(seq 300); do
    window=$(xdotool search --name '^Zarnovikv2$' 2> /dev/null | head -n 1 || true)
    [ -n "$window" ] && xwininfo -id "$window" | grep -q IsViewable && break
    window=""
    kill -0 "$app" 2> /dev/null || break
    sleep 0.02
done
shown=$(date +%s.%N)
[ -n "$window" ] || { echo "FAIL: no window named Zarnovikv2 appeared"; cat "$work/program.log"; exit 1; }

sleep "$seconds"
kill -0 "$app" 2> /dev/null || { echo "FAIL: the program ended by itself"; cat "$work/program.log"; exit 1; }
grep -q "knob?" "$work/unit.log" || grep -q "GET /info" "$work/unit.log" \
    || { echo "FAIL: the program never read the unit's pages"; cat "$work/unit.log"; exit 1; }

# CPU and memory of the running program over a quiet stretch.
ticks=$(getconf CLK_TCK)
cpu_before=$(awk '{print $14 + $15}' "/proc/$app/stat")
sleep 5
cpu_after=$(awk '{print $14 + $15}' "/proc/$app/stat")
rss_kb=$(awk '/VmRSS/ {print $2}' "/proc/$app/status")
{
    echo "window on screen after: $(awk -v a="$start" -v b="$shown" 'BEGIN {printf "%.2f", b - a}') s"
    echo "CPU over 5 s with the needles moving: $(awk -v a="$cpu_before" -v b="$cpu_after" -v t="$ticks" 'BEGIN {printf "%.2f", 100 * (b - a) / t / 5}') % of one core"
    echo "resident memory: $((rss_kb / 1024)) MB"
} | tee "$out/figures.txt"

# The panel alone: it fills the window's width and lies at its bottom, under
# the standalone program's own title bar and notice. Half size keeps the
# files small.
picture()
{
    local name=$1 panelHeight=$2 width height
    read -r width height < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
    local h=$((width * panelHeight / 1600))
    import -window "$window" -crop "${width}x${h}+0+$((height - h))" +repage -resize 50% "$out/$name"
    echo "picture: $out/$name"
}

xwininfo -root -tree > "$out/windows.txt"

if [ "$layouts" != dual ]; then
    picture front-panel.png 487
fi

if [ "$layouts" != single ]; then
    # The Dual Mono button's centre is at (49, 263) of the 1600-wide panel,
    # which fills the window's width and lies at its bottom.
    read -r width height < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
    panelHeight=$((width * 487 / 1600))
    x=$((width * 49 / 1600))
    y=$((height - panelHeight + width * 263 / 1600))
    xdotool mousemove --window "$window" $x $y click 1
    sleep 1.5
    window=$(xdotool search --name '^Zarnovikv2$' | head -n 1)
    picture front-panel-dual.png 924
fi
