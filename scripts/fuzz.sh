#!/usr/bin/env bash
# Builds the fuzz target of the unit's datagrams with clang in a build folder of
# its own and runs it for a bounded time (default 60 s) from the committed seeds.
#   scripts/fuzz.sh [seconds]
# Environment: VRN_FUZZ_BUILD (build folder, default build/fuzz), VRN_JOBS (default 6).
# A finding is written to the build folder, and the script fails.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VRN_FUZZ_BUILD:-$root/build/fuzz}"
seconds="${1:-60}"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVRN_FUZZ=ON -DVRN_BUILD_TESTS=OFF
ninja -C "$build" -j"${VRN_JOBS:-6}" vrn_fuzz_unit_data

# New inputs go into a scratch corpus; the committed seeds are only read.
corpus="$build/corpus"
mkdir -p "$corpus"

run=("$build/vrn_fuzz_unit_data"
     -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65535
     -artifact_prefix="$build/" -print_final_stats=1
     "$corpus" "$root/tests/fuzz/corpus")

# The processor looks for units on the network when it starts: the fuzzer runs
# in a network namespace of its own, so that nothing leaves this machine.
exec bash "$root/tests/net/isolated.sh" "${run[@]}"
