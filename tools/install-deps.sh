#!/usr/bin/env bash
# Installs every Debian package that building, testing and the tools need. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
    lilv-utils liblilv-dev
    gstreamer1.0-tools gstreamer1.0-plugins-bad
    ardour
    clang libclang-rt-14-dev clang-format
    python3-fonttools
    libcli11-dev libebur128-dev
    help2man file lintian man-db
    hydrogen-drumkits fluidsynth fluid-soundfont-gm espeak-ng valgrind
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 nsis zip
)

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi

# The Windows cross build compiles libpng and libjpeg-turbo from Debian's source packages
# (tools/windows-deps.sh), which apt finds only through a deb-src entry.
deb_src=/etc/apt/sources.list.d/quillon-deb-src.sources
source_lists_missing=false
if [[ ! -f $deb_src ]]; then
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm bookworm-updates" \
        "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        "${sudo_cmd[@]}" tee "$deb_src" >/dev/null
    source_lists_missing=true
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]} == 0)) && ! $source_lists_missing; then
    echo "All build dependencies are installed."
    exit 0
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
((${#missing[@]} == 0)) && exit 0
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
