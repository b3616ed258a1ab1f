#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test headless: once as a Release build with
# GCC (benchmarks built too), once with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the static checks and a short run of each
# fuzz target (FUZZ_SECONDS, default 60, one target per core at a time).
# Warnings are errors here.  Compiles go through ccache where it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

# Three builds (Release, sanitized, fuzzing) share one compiler cache across
# runs and checkouts: paths below this folder are hashed relative to it.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
fi

CXX=g++ cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTSC_WERROR=ON -DTSC_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# Debug (assertions on) at -O1, as the sanitizers' authors advise: every
# check stays, and the fits run several times faster than at -O0 (the
# slowest tests took 2-5 minutes each there).
CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DTSC_SANITIZE=ON \
  -DTSC_WERROR=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

scripts/check-static.sh
scripts/fuzz.sh
