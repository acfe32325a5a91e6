#!/usr/bin/env bash
# Builds the fuzz targets with clang in a build folder of their own and runs each
# for a bounded time from its committed seeds: the unit's data through a whole
# processor (default 60 s), then its text handling alone, discovery replies and
# the unit's web pages (default 15 s each).
#   scripts/fuzz.sh [seconds] [seconds for each of the others]
# Environment: VRN_FUZZ_BUILD (build folder, default build/fuzz), VRN_JOBS (default 6).
# A finding is written to the build folder, and the script fails.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VRN_FUZZ_BUILD:-$root/build/fuzz}"
seconds="${1:-60}"
otherSeconds="${2:-15}"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVRN_FUZZ=ON -DVRN_BUILD_TESTS=OFF
ninja -C "$build" -j"${VRN_JOBS:-6}" vrn_fuzz_unit_data vrn_fuzz_unit_text vrn_fuzz_discovery_reply vrn_fuzz_unit_pages

# target, seconds, committed seeds, longest input
runTarget()
{
    local name="$1" time="$2" seeds="$3" longest="$4"

    # New inputs go into a scratch corpus; the committed seeds are only read.
    local corpus="$build/corpus-$name"
    mkdir -p "$corpus"

    local run=("$build/vrn_fuzz_$name"
               -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -max_len="$longest"
               -artifact_prefix="$build/$name-" -print_final_stats=1
               "$corpus" "$seeds")

    echo "=== fuzzing $name for $time s"

    # A smaller quarantine keeps freed memory warm instead of cycling through
    # 256 MB of fresh pages, and shorter allocation stacks halve the cost of
    # each allocation; a use after free within an input is still caught. A
    # finding is best rerun with full stacks: ASAN_OPTIONS=malloc_context_size=30.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16:malloc_context_size=5}"

    # The processor looks for units on the network when it starts: each target
    # runs in a network namespace of its own, so that nothing leaves this machine.
    bash "$root/tests/net/isolated.sh" "${run[@]}"
}

# Datagrams reach 65535 bytes; the text handling's faults show in shorter
# inputs, which it runs through many times faster. A reply has 511 bytes at most.
runTarget unit_data "$seconds" "$root/tests/fuzz/corpus" 65535
runTarget unit_text "$otherSeconds" "$root/tests/fuzz/corpus" 4096
runTarget discovery_reply "$otherSeconds" "$root/tests/fuzz/corpus-reply" 512
runTarget unit_pages "$otherSeconds" "$root/tests/fuzz/corpus-pages" 65535
