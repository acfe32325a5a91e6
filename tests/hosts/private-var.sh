#!/usr/bin/env bash
# Runs a command with /var behind a throw-away overlay, so that whatever the
# product writes there stays out of the machine: run as root, the editor keeps
# its all-users settings file in /var/.Zarnovik (JUCE's all-users folder on
# Linux). Without root the command runs as it is (it cannot write /var then).
#
#   private-var.sh COMMAND [ARGS...]
set -euo pipefail

if [ "$(id -u)" -ne 0 ] || [ "${VRN_PRIVATE_VAR:-}" = 1 ]; then
    exec "$@"
fi

export VRN_PRIVATE_VAR=1
exec unshare --mount sh -c '
    set -e
    scratch=$(mktemp -d)
    mount -t tmpfs tmpfs "$scratch"
    mkdir "$scratch/upper" "$scratch/work"
    mount -t overlay overlay -o "lowerdir=/var,upperdir=$scratch/upper,workdir=$scratch/work" /var
    exec "$@"' private-var "$@"
