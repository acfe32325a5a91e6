#!/usr/bin/env bash
# Makes the README's pictures of the front panel (single and dual mono): the
# standalone program runs on a virtual X display against a simulated unit in
# the test network, with its meters swinging, and its window is photographed.
# Needs root (network namespaces), Xvfb, xdotool and ImageMagick.
#
#   tools/panel-pictures.sh [build folder]     (default: build/release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/release}")

ninja -C "$build" Zarnovikv2_Standalone simulated-unit
bash "$root/tests/hosts/panel-session.sh" \
    "$build/Zarnovikv2_artefacts/Release/Standalone/Zarnovikv2" "$build/simulated-unit" \
    "$root/docs" 6 both
rm -f "$root/docs/figures.txt" "$root/docs/windows.txt"
