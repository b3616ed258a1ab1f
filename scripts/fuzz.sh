#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang under ASan/UBSan and runs each from
# the seed corpus in fuzz/corpus, one target per core at a time: the number
# readers, whose inputs are one short field, for 20 s; the sweep for 30 s;
# the file readers and the fit, whose inputs have structure to explore, for
# 40-50 s.  FUZZ_SECONDS, where set, gives every target that time instead.  New inputs go to a scratch folder, so the repository
# is not changed; a crash leaves its input in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

CXX=clang++ cmake -S . -B build-fuzz -DTSC_FUZZ=ON -DTSC_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs" >/dev/null

# One target for its time; its summary (and on failure its log's end) is
# printed in one piece when it ends, and a file named after it in `failures`
# marks a failure.
failures=$(mktemp -d)
run_target() {
  local target=${1%%:*} rest=${1#*:}
  local corpus=${rest%%:*} seconds=${FUZZ_SECONDS:-${rest##*:}}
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

# Longest first, so that the two cores end together.
for pair in FuzzGlowFit:fit:50 FuzzCurveReading:curve:40 FuzzBinReading:bin:40 FuzzXsygReading:xsyg:40 \
            FuzzSweep:sweep:30 FuzzNumberReading:reading:20 FuzzNumberText:text:20; do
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
