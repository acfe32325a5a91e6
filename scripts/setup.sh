#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, then makes JUCE 8
# and the FST headers available under build/deps without touching the system:
# on Debian 12 they come from Debian 13's archive through a private apt
# configuration, on Debian 13 from the system's own packages.
#
#   scripts/setup.sh [--with-hosts]   --with-hosts also installs Ardour for the host tests
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build/deps"
with_hosts=0
[ "${1:-}" = "--with-hosts" ] && with_hosts=1

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev pkg-config ccache
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev
    libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev
    xvfb xauth x11-utils xdotool imagemagick iproute2 ca-certificates
)
[ $with_hosts = 1 ] && packages+=(ardour)

install_packages()
{
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} = 0 ] && return
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
}

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ "$codename" != "bookworm" ]; then
    packages+=(juce-modules-source juce-modules-source-data fst-dev)
fi
install_packages "${packages[@]}"

fail() { echo "setup: $*" >&2; exit 1; }

mkdir -p "$deps"
deps=$(cd "$deps" && pwd -P)   # several checkouts may share one folder through a link
stamp="$deps/juce.ready"

if [ "$codename" != "bookworm" ]; then
    # Debian 13 or newer: the system's JUCE 8 and FST serve as they are.
    prefix=/
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = system ] && exit 0
else
    prefix="$deps/juce"
    if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$prefix" ]; then
        rm -rf "$deps/apt" "$prefix" "$deps/debs"
        mkdir -p "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial" "$deps/apt/parts" \
                 "$deps/apt/prefs" "$deps/apt/sources" "$deps/debs" "$prefix"
        touch "$deps/apt/status"
        echo "deb [target=Packages signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main" \
            > "$deps/apt/sources.list"
        cat > "$deps/apt/apt.conf" <<CONF
Dir::Etc::sourcelist "$deps/apt/sources.list";
Dir::Etc::sourceparts "$deps/apt/sources";
Dir::Etc::preferencesparts "$deps/apt/prefs";
Dir::Etc::parts "$deps/apt/parts";
Dir::State "$deps/apt";
Dir::State::lists "$deps/apt/lists";
Dir::State::status "$deps/apt/status";
Dir::Cache "$deps/apt/cache";
Acquire::Languages "none";
APT::Sandbox::User "root";
CONF
        private_apt() { APT_CONFIG="$deps/apt/apt.conf" "$@"; }
        private_apt apt-get update -qq || fail "cannot read Debian 13's package list"
        version=$(private_apt apt-cache policy juce-modules-source | awk '/Candidate:/ { print $2 }')
        case "$version" in 8.0.*) ;; *) fail "Debian 13 offers juce-modules-source '$version', not 8.0.x" ;; esac
        (cd "$deps/debs" && private_apt apt-get download -qq juce-modules-source juce-modules-source-data fst-dev) \
            || fail "cannot download JUCE 8 and FST from Debian 13"
        # Debian 13's juceaide needs a newer glibc; Debian 12's own build of it
        # writes the same binary-data and header files, the only ones the build asks of it.
        apt-cache show juce-modules-source=7.0.5+ds-1 > /dev/null 2>&1 || apt-get update -qq
        (cd "$deps/debs" && apt-get download -qq -o APT::Sandbox::User=root juce-modules-source=7.0.5+ds-1) \
            || fail "cannot download Debian 12's juce-modules-source 7.0.5 for its juceaide"
        for d in "$deps"/debs/juce-modules-source_8*.deb "$deps"/debs/juce-modules-source-data_*.deb "$deps"/debs/fst-dev_*.deb; do
            dpkg-deb -x "$d" "$prefix"
        done
        mkdir -p "$deps/juceaide7"
        dpkg-deb -x "$deps"/debs/juce-modules-source_7.0.5*.deb "$deps/juceaide7"
        cp "$deps/juceaide7/usr/lib/x86_64-linux-gnu/juce/juceaide" "$deps/juceaide"
        rm -rf "$deps/juceaide7" "$deps/debs" "$deps/apt"
        "$deps/juceaide" version > /dev/null 2>&1 || "$deps/juceaide" > /dev/null 2>&1 || true
    fi
fi

# Our own JUCE package configuration: Debian's hard-codes /usr and imports prebuilt
# VST3/LV2 helpers, where we want JUCE to build its helper from the module sources.
config_in=$(ls -d "$prefix"/usr/lib/*/cmake/JUCE-8.0.* 2>/dev/null | head -n 1)
[ -n "$config_in" ] && [ -f "$config_in/JUCEUtils.cmake" ] && [ -f "$config_in/JUCEModuleSupport.cmake" ] \
    || fail "no JUCE 8.0.x CMake files under $prefix/usr/lib"
modules="$prefix/usr/share/juce/modules"
[ -f "$modules/juce_core/juce_core.h" ] || fail "no JUCE modules under $modules"
fst="$prefix/usr/include/pluginterfaces/fst"
[ -f "$fst/fst.h" ] && [ -f "$fst/aeffectx.h" ] || fail "no FST headers under $fst"
if [ "$prefix" = / ]; then
    juceaide=$(ls "$prefix"/usr/lib/*/juce/juceaide | head -n 1)
else
    juceaide="$deps/juceaide"
fi
[ -x "$juceaide" ] || fail "no juceaide at $juceaide"

version=${config_in##*/JUCE-}
mkdir -p "$deps/cmake"
cat > "$deps/cmake/JUCEConfig.cmake" <<CONF
# Written by scripts/setup.sh: JUCE $version from $prefix
set(PACKAGE_VERSION "$version")
add_executable(juce::juceaide IMPORTED)
set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "$juceaide")
set(JUCE_MODULES_DIR "$modules" CACHE INTERNAL "The path to JUCE modules")
set(VRN_FST_INCLUDE_DIR "$fst" CACHE INTERNAL "FST's VST2 interface headers")
include("$config_in/JUCEModuleSupport.cmake")
include("$config_in/JUCEUtils.cmake")
foreach(_juce_module IN ITEMS juce_audio_basics juce_audio_devices juce_audio_formats
        juce_audio_plugin_client juce_audio_processors juce_audio_utils juce_core
        juce_data_structures juce_events juce_graphics juce_gui_basics juce_gui_extra)
    juce_add_module("$modules/\${_juce_module}" ALIAS_NAMESPACE juce)
endforeach()
CONF
cat > "$deps/cmake/JUCEConfigVersion.cmake" <<CONF
set(PACKAGE_VERSION "$version")
set(PACKAGE_VERSION_COMPATIBLE TRUE)
if(PACKAGE_FIND_VERSION_MAJOR AND NOT PACKAGE_FIND_VERSION_MAJOR EQUAL 8)
    set(PACKAGE_VERSION_COMPATIBLE FALSE)
endif()
CONF
echo "$prefix" > "$stamp"
echo "setup: JUCE $version ready ($prefix)"
