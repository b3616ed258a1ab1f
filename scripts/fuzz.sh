#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang under ASan/UBSan and runs each for
# FUZZ_SECONDS (default 60) from the seed corpus in fuzz/corpus, one target
# per core at a time.  New inputs go to a scratch folder, so the repository
# is not changed; a crash leaves its input in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
jobs=$(nproc)

CXX=clang++ cmake -S . -B build-fuzz -DTSC_FUZZ=ON -DTSC_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs" >/dev/null

# One target for its time; its summary (and on failure its log's end) is
# printed in one piece when it ends, and a file named after it in `failures`
# marks a failure.
failures=$(mktemp -d)
run_target() {
  local target=${1%%:*} corpus=${1##*:}
  local scratch log status=0
  scratch=$(mktemp -d)
  log=$(mktemp)
  (cd build-fuzz && "./fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
      -rss_limit_mb=2048 "$scratch" "../fuzz/corpus/$corpus") >"$log" 2>&1 || status=$?
  local summary
  summary="== $target, ${seconds} s"$'\n'"$(grep -E "stat::number_of_executed_units|ERROR|property broken|SUMMARY|Test unit written" "$log" || true)"
  if [[ $status -ne 0 ]]; then
    summary+=$'\n'"$(tail -40 "$log")"$'\n'"$target failed"
    touch "$failures/$target"
  fi
  echo "$summary"
  rm -rf "$scratch" "$log"
}

for pair in FuzzNumberReading:reading FuzzNumberText:text FuzzSweep:sweep FuzzCurveReading:curve FuzzBinReading:bin \
            FuzzXsygReading:xsyg FuzzGlowFit:fit; do
  while (( $(jobs -rp | wc -l) >= jobs )); do
    wait -n || true
  done
  run_target "$pair" &
done
wait
failed=$(ls "$failures")
rm -rf "$failures"
if [[ -n "$failed" ]]; then
  echo "failed:" $failed
  exit 1
fi
