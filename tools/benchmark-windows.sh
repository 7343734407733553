#!/usr/bin/env bash
# Runs the benchmarks of the Windows cross build under Wine, for figures of the MinGW-w64 build:
#   tools/benchmark-windows.sh [BENCHMARK OPTIONS...]
# Builds Google Benchmark from Debian's source package into the cross build's prefix the first time,
# then quillon_benchmarks.exe in build-windows (after tools/build-windows.sh), and runs it with the
# options given. Wine's CPU clock ticks in 15.6 ms steps, so read the wall-clock column (Time): on an
# otherwise idle machine it is the CPU time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-windows
prefix=$PWD/$build/deps
[[ -f $build/CMakeCache.txt ]] || bash tools/build-windows.sh "$build"

if [[ ! -f $prefix/lib/libbenchmark.a ]]; then
    sources=$(mktemp -d)
    trap 'rm -rf "$sources"' EXIT
    (cd "$sources" && apt-get source --download-only benchmark >/dev/null 2>&1)
    tar -xf "$sources"/benchmark_*.orig.tar.* -C "$sources"
    cmake -S "$(echo "$sources"/benchmark-*/)" -B "$sources/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_WERROR=OFF -Wno-dev >/dev/null
    cmake --build "$sources/build" -j2 >/dev/null
    cmake --install "$sources/build" >/dev/null
fi

cmake -S . -B "$build" -DQUILLON_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j2 --target quillon_benchmarks
WINEPREFIX=$PWD/$build/wine-prefix xvfb-run -a bash tools/wine-run.sh "$build/benchmarks/quillon_benchmarks.exe" "$@"
