#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs every test:
# the plain build with the deliverables, the plug-in hosts and the standalone
# program under Xvfb, the plug-in validators where they are present, then the
# tests again under AddressSanitizer with UndefinedBehaviorSanitizer and under
# ThreadSanitizer, then a minute of fuzzing the unit's datagrams and shorter
# runs of the other parsers of what the network hands us.
#
#   scripts/test.sh [plain|asan|tsan|fuzz|all]    (default: all)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
which=${1:-all}

bash scripts/setup.sh --with-hosts

# Tests that need the deliverables or another process run in the plain build only.
outside_the_process='^(Host\.|Display\.Standalone)'

# The plug-in validators that hosts and vendors use as a release gate, where
# this machine has them; they run on the plain build's plug-ins.
validators=$root/../shared/tools/validate-plugins.sh

configure_and_test()
{
    local name=$1 sanitizer=$2
    echo "=== $name build"
    local type=Release
    [ -n "$sanitizer" ] && type=RelWithDebInfo
    cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=$type -DVRN_SANITIZER="$sanitizer" > /dev/null
    if [ -z "$sanitizer" ]; then
        ninja -C "build/$name"
        (cd "build/$name" && ctest --output-on-failure --no-tests=error)
        if [ -f "$validators" ]; then
            echo "=== plug-in validation"
            bash "$validators" "build/$name/Zarnovikv2_artefacts/Release"
        else
            echo "=== plug-in validation skipped: no $validators"
        fi
    else
        ninja -C "build/$name" vrn_tests
        (cd "build/$name" && ctest --output-on-failure --no-tests=error -E "$outside_the_process")
    fi
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"

case "$which" in
    plain) configure_and_test release "" ;;
    asan)  configure_and_test asan address ;;
    tsan)  configure_and_test tsan thread ;;
    fuzz)  bash scripts/fuzz.sh 60 ;;
    all)
        configure_and_test release ""
        configure_and_test asan address
        configure_and_test tsan thread
        echo "=== fuzzing"
        bash scripts/fuzz.sh 60
        ;;
    *) echo "usage: scripts/test.sh [plain|asan|tsan|fuzz|all]" >&2; exit 2 ;;
esac
