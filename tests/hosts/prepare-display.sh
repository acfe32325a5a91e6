#!/usr/bin/env bash
# Makes a bare X display (Xvfb, no window manager) usable for JUCE's native
# title bars: JUCE looks these window-manager atoms up without creating them
# and hands a missing one (0) to the server, which ends the program with
# BadAtom. Interning them once is enough while the server does not reset, so
# start Xvfb with -noreset.
#
#   prepare-display.sh            (uses $DISPLAY)
set -euo pipefail

command -v xprop > /dev/null || { echo "prepare-display: xprop is missing (x11-utils)" >&2; exit 1; }

i=0
for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
            _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_FRAME_EXTENTS; do
    i=$((i + 1))
    xprop -root -f "_VRN_ATOM_$i" 32a -set "_VRN_ATOM_$i" "$atom"
done
