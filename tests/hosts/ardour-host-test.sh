#!/usr/bin/env bash
# Debian's Ardour 7 loads the built VST3 and VST2 headless: its scanners index
# them, then ardour7-lua puts them on a track of a session on the dummy backend,
# lists their parameters and sets one.
#
#   ardour-host-test.sh <VST3 bundle> <VST2 .so>
# Exits 77 (skipped) when Ardour is not installed.
set -euo pipefail

vst3=$(realpath "$1")
vst2=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v ardour7-lua > /dev/null; then
    echo "SKIPPED: Ardour 7 is not installed (scripts/setup.sh --with-hosts installs it)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
mkdir -p "$HOME/.vst3" "$HOME/.lxvst" "$HOME/.config/ardour7"

cp -r "$vst3" "$HOME/.vst3/Zarnovikv2.vst3"
cp "$vst2" "$HOME/.lxvst/Zarnovikv2.so"
# Ardour trusts a scan cache only when it is newer than the plug-in, and the
# scanners stamp their caches to the whole second.
find "$HOME/.vst3" "$HOME/.lxvst" -exec touch -h -d '1 minute ago' {} +

cat > "$HOME/.config/ardour7/config" <<CONF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="plugin-path-vst3" value="$HOME/.vst3"/>
    <Option name="plugin-path-lxvst" value="$HOME/.lxvst"/>
  </Config>
</Ardour>
CONF

fail() { echo "FAIL: $*"; exit 1; }

(
    export LD_LIBRARY_PATH=/usr/lib/ardour7 ARDOUR_DATA_PATH=/usr/share/ardour7 \
           ARDOUR_CONFIG_PATH=/etc/ardour7 ARDOUR_DLL_PATH=/usr/lib/ardour7
    timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/Zarnovikv2.vst3"
    timeout 120 /usr/lib/ardour7/ardour-vst-scanner -f "$HOME/.lxvst/Zarnovikv2.so"
) > "$work/scan.log" 2>&1 || { cat "$work/scan.log"; fail "a scanner failed"; }
[ "$(grep -c 'Found Plugin' "$work/scan.log")" = 2 ] || { cat "$work/scan.log"; fail "the scanners did not find both plug-ins"; }
echo "ok: both scanners index the plug-ins"

# Ardour 7.3 now and then crashes on its own autoconnect thread, which reads the
# track's ports while its main thread re-creates them for the plug-in just added
# (none of our code is on that thread). Such a crash is Ardour's, not a verdict
# on the plug-ins, so the session is run again; any other outcome counts.
for attempt in 1 2 3; do
    rm -rf "$work/session"
    status=0
    VRN_ARDOUR_SESSION="$work/session" timeout 300 ardour7-lua "$here/ardour-host-test.lua" > "$work/lua.log" 2>&1 || status=$?
    [ $status -gt 128 ] || break
    echo "note: ardour7-lua was killed by signal $((status - 128)) in attempt $attempt; running the session again"
done
grep -E '^(LOADED|MISSING|PARAM|SET) ' "$work/lua.log" > "$work/found" || true

automatable="Attack Release Input Output Threshold Mode ScFilter Mix Input2 Attack2 Output2 Threshold2 Release2 ScFilter2 Mix2 Bypass Autogain Dual_Mono"
failures=0
for format in VST3 VST2; do
    if ! grep -q "^LOADED $format Zarnovikv2$" "$work/found"; then
        echo "FAIL: Ardour did not load the $format plug-in"; failures=$((failures + 1)); continue
    fi
    shown=$(grep "^PARAM $format " "$work/found" | cut -d' ' -f3- | tr ' ' '_' | tr '\n' ' ')
    # Ardour lists what a host may automate; our eighteen come first, in our order.
    # VST2 has no way to say a parameter cannot be automated, so its last two follow there.
    expected="$automatable"
    [ $format = VST2 ] && expected="$automatable Meter_Image Display_Brightness"
    case "$shown" in
        "$expected "*) echo "ok: $format parameters as Ardour lists them: $shown" ;;
        *) echo "FAIL: $format parameters as Ardour lists them: $shown"; failures=$((failures + 1)) ;;
    esac
    if grep -q "^SET $format 0.500$" "$work/found"; then
        echo "ok: $format Attack set to 0.5 through Ardour"
    else
        echo "FAIL: $format Attack could not be set: $(grep "^SET $format" "$work/found")"; failures=$((failures + 1))
    fi
done

if [ $failures != 0 ]; then
    echo "--- ardour7-lua output"; tail -40 "$work/lua.log"
    exit 1
fi
echo "Ardour hosts both plug-ins"
