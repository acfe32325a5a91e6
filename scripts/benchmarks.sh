#!/usr/bin/env bash
# Builds and runs the benchmarks, each in a network namespace of its own: the
# ones on loopback through tests/net/isolated.sh, the ones that need the test
# network (root) through tests/net/testnet.sh. They print figures; nothing here
# passes or fails on a time.
#
#   scripts/benchmarks.sh [build folder]    (default: build/release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}

loopback=(vrn_knob_benchmark vrn_unit_data_benchmark vrn_panel_benchmark vrn_host_state_benchmark)
testnet=(vrn_discovery_benchmark vrn_reconnect_benchmark)

ninja -C "$build" -j"${VRN_JOBS:-4}" "${loopback[@]}" "${testnet[@]}" vrn_editor_benchmark vrn_connect_stall_benchmark

for name in "${loopback[@]}"; do
    echo "=== $name"
    bash "$root/tests/net/isolated.sh" "$build/$name"
done

for name in "${testnet[@]}"; do
    echo "=== $name"
    bash "$root/tests/net/testnet.sh" run -- "$build/$name" || echo "($name needs root for the test network)"
done

# The front panel needs a display: under Xvfb, still in a namespace of its own.
if command -v xvfb-run > /dev/null; then
    echo "=== vrn_editor_benchmark"
    bash "$root/tests/net/isolated.sh" xvfb-run -a -s "-noreset -screen 0 1920x1200x24 -nolisten tcp" \
        sh -c "\"$root/tests/hosts/prepare-display.sh\" && \"$build/vrn_editor_benchmark\" 2 20"

    # The panel switching to a unit that does not answer: the test network and a display.
    echo "=== vrn_connect_stall_benchmark"
    bash "$root/tests/net/testnet.sh" run -- xvfb-run -a -s "-noreset -screen 0 1920x1200x24 -nolisten tcp" \
        sh -c "\"$root/tests/hosts/prepare-display.sh\" && \"$build/vrn_connect_stall_benchmark\"" \
        || echo "(vrn_connect_stall_benchmark needs root for the test network)"
fi
