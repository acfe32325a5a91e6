#!/usr/bin/env bash
# Installs what the build needs, builds the standalone program and starts it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
ninja -C build/release Zarnovikv2_Standalone
exec "build/release/Zarnovikv2_artefacts/Release/Standalone/Zarnovikv2" "$@"
