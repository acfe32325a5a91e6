#!/usr/bin/env bash
# Runs the test suites that open windows (named Display...) on a virtual X
# display. ctest runs it through tests/net/isolated.sh, since the editor's
# processors search for units.
#
#   display-tests.sh <vrn_tests> [more gtest arguments]
# Exits 77 (skipped) when xvfb-run or xprop is not installed.
set -euo pipefail

tests=$(realpath "$1")
shift
here=$(dirname "$(realpath "$0")")

for tool in xvfb-run xprop; do
    if ! command -v $tool > /dev/null; then
        echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done

exec xvfb-run -a -s "-noreset -screen 0 1920x1200x24 -nolisten tcp" \
    sh -c '"$0" && exec "$@"' "$here/prepare-display.sh" "$tests" --gtest_filter='Display*' "$@"
