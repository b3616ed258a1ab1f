#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and starts a window:
#   scripts/run.sh                    the simulator (tsc-simulator)
#   scripts/run.sh analyzer [FILE]    the analyzer for measured curves (tsc-analyzer)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
if [[ "${1:-}" == analyzer ]]; then
  shift
  exec build/ui/analyzer/tsc-analyzer "$@"
fi
exec build/ui/simulator/tsc-simulator "$@"
