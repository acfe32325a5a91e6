#!/usr/bin/env bash
# The test network of the discovery tests.
#
# Discovery broadcasts to the broadcast address of every local interface and
# skips loopback, so it can only be tested on real interfaces. This script builds
# a small private network out of network namespaces, touching nothing outside
# them:
#
#   PREFIXhost  the machine under test: bridge "lana" 10.91.1.1/24 and bridge
#               "lanb" 10.91.2.1/24 (two interfaces on two subnets).
#               10.91.1.99 answers nothing: its neighbour entry points at a
#               hardware address that nobody has, so connects to it time out.
#   PREFIXa1..3 units on subnet a: 10.91.1.11, 10.91.1.12, 10.91.1.13
#   PREFIXb1..2 units on subnet b: 10.91.2.11, 10.91.2.12
#
# Each unit namespace is joined to its bridge by a veth pair (eth0 in the unit,
# named after the unit in the host namespace). The tests find the namespaces by
# their prefix in VRN_TESTNET; tests/support/TestNetwork.cpp holds the same table.
#
# Usage:
#   testnet.sh up PREFIX           build the network (exit 77 when that is impossible here)
#   testnet.sh down PREFIX         remove it again; removing nothing is no error
#   testnet.sh run [PREFIX] -- COMMAND [ARGS...]
#                                  build a network, run COMMAND inside PREFIXhost with
#                                  VRN_TESTNET=PREFIX, and remove the network whatever
#                                  happens; exits with COMMAND's status

set -u

readonly skipCode=77
readonly units="a1 a2 a3 b1 b2"

unitSubnet()  { case "$1" in a*) echo a ;; b*) echo b ;; esac; }
unitAddress() { case "$1" in a*) echo "10.91.1.1${1#a}" ;; b*) echo "10.91.2.1${1#b}" ;; esac; }

checkUsable()
{
    if [ "$(id -u)" -ne 0 ]; then
        echo "testnet: skipped: building network namespaces needs root" >&2
        return 1
    fi

    if ! command -v ip > /dev/null 2>&1; then
        echo "testnet: skipped: the 'ip' command (iproute2) is missing" >&2
        return 1
    fi
}

down()
{
    local prefix="$1" name
    for name in host $units; do
        if [ -e "/run/netns/$prefix$name" ]; then
            ip netns delete "$prefix$name" || echo "testnet: could not remove $prefix$name" >&2
        fi
    done
    return 0
}

build()
{
    local prefix="$1" hostNs="${1}host" unit ns
    set -e

    ip netns add "$hostNs"
    ip -n "$hostNs" link set lo up

    ip -n "$hostNs" link add lana type bridge
    ip -n "$hostNs" link add lanb type bridge
    ip -n "$hostNs" addr add 10.91.1.1/24 brd + dev lana
    ip -n "$hostNs" addr add 10.91.2.1/24 brd + dev lanb
    ip -n "$hostNs" link set lana up
    ip -n "$hostNs" link set lanb up

    for unit in $units; do
        ns="$prefix$unit"
        ip netns add "$ns"
        ip -n "$ns" link set lo up
        ip link add eth0 netns "$ns" type veth peer name "$unit" netns "$hostNs"
        ip -n "$hostNs" link set "$unit" master "lan$(unitSubnet "$unit")"
        ip -n "$hostNs" link set "$unit" up
        ip -n "$ns" addr add "$(unitAddress "$unit")/24" brd + dev eth0
        ip -n "$ns" link set eth0 up
    done

    # Added once the bridge has its ports: a change of its carrier would flush it.
    ip -n "$hostNs" neigh replace 10.91.1.99 lladdr 02:00:00:00:01:99 dev lana nud permanent

    set +e
}

up()
{
    local prefix="$1"
    checkUsable || return $skipCode

    down "$prefix"

    # A half-built network is removed before the failure is reported.
    if ! (build "$prefix"); then
        echo "testnet: building the network $prefix failed" >&2
        down "$prefix"
        return 1
    fi

    echo "testnet: network $prefix is up"
}

run()
{
    local prefix="vrn$$"
    if [ "${1:-}" != "--" ] && [ $# -gt 0 ]; then
        prefix="$1"
        shift
    fi
    [ "${1:-}" = "--" ] && shift

    if [ $# -eq 0 ]; then
        echo "testnet: run needs a command" >&2
        return 2
    fi

    checkUsable || return $skipCode

    # The prefix is expanded now: the trap runs after this function has returned.
    trap "down '$prefix'" EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP

    up "$prefix" || return $?
    VRN_TESTNET="$prefix" ip netns exec "${prefix}host" "$@"
}

case "${1:-}" in
    up)   [ $# -eq 2 ] || { echo "usage: $0 up PREFIX" >&2; exit 2; };   up "$2" ;;
    down) [ $# -eq 2 ] || { echo "usage: $0 down PREFIX" >&2; exit 2; }; down "$2" ;;
    run)  shift; run "$@" ;;
    *)    echo "usage: $0 up PREFIX | down PREFIX | run [PREFIX] -- COMMAND [ARGS...]" >&2; exit 2 ;;
esac
