#!/usr/bin/env bash
# Runs a command in a network namespace of its own, with loopback up and no
# other interface, so that nothing it sends can leave this machine.
#
# The product looks for units by broadcasting on every local interface as soon
# as a processor exists. Every test, host check, benchmark and fuzz run goes
# through this script (ctest does so by itself) or through testnet.sh.
#
#   isolated.sh COMMAND [ARGS...]
#
# As root this is "unshare --net"; otherwise a user namespace is made as well.
# When neither is possible the command does not run at all (exit 77).

set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

inner='ip link set lo up || { echo "isolated: loopback could not be brought up" >&2; exit 1; }; exec "$@"'

if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net -- sh -c "$inner" isolated "$@"
fi

if unshare --user --map-root-user --net -- true 2> /dev/null; then
    exec unshare --user --map-root-user --net -- sh -c "$inner" isolated "$@"
fi

echo "isolated: not run: no network namespace can be made here (needs root or user namespaces)" >&2
exit 77
