#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Static checks: clang-format, clang-tidy and cppcheck over the program's code,
# each with zero findings.
set -euo pipefail
cd "$(dirname "$0")/.."

sources=$(git ls-files 'api/*.cpp' 'model/*.cpp' 'commands/*.cpp' 'fit/*.cpp' 'cli/*.cpp' 'plot/*.cpp' 'ui/*.cpp' 'ui/simulator/*.cpp' 'ui/chart/*.cpp' 'ui/analyzer/*.cpp' | grep -v FitPlotUnavailable)
all=$(git ls-files '*.cpp' '*.h')

echo "licence lines"
missing=$(git ls-files '*.cpp' '*.h' '*.h.in' '*CMakeLists.txt' '*.sh' '*.ui' '*.xpm' '*.1' '*.svg' '*.xml' '*.desktop' | xargs grep -L 'SPDX-License-Identifier: MIT' || true)
if [[ -n "$missing" ]]; then
  echo "no SPDX-License-Identifier line in:" $missing
  exit 1
fi

echo "clang-format"
clang-format --dry-run --Werror $all

echo "cppcheck"
cppcheck --enable=warning,performance,portability --std=c++20 --library=qt --inline-suppr \
  --error-exitcode=1 --quiet -I . -I include model commands fit plot cli ui api

echo "clang-tidy"
# The compile commands of a configured build (with Qt's generated headers).
cmake -S . -B build -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build build --target tsc_simulator_autogen tsc_analyzer_autogen >/dev/null
# Units unchanged since a clean run (their preprocessed text, flags and the
# checks) are skipped: the same findings, in seconds instead of minutes.
# shellcheck disable=SC2086
scripts/clang-tidy-cached.py build $sources
