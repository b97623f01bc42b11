#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (build-fuzz) and runs each one for
# SECONDS (default 60) on its seeds. Needs clang and its runtime libraries
# (tools/setup.sh installs them). Crashes are left in build-fuzz/findings/.
# Environment: FUZZ_JOBS (build jobs, default 3), FUZZERS (names to run,
# default all), FUZZ_DIR (build folder), FUZZ_NO_BUILD=1 (run what is built).
# The harnesses keep the output of the code under test quiet; crashes and
# libFuzzer's figures go to build-fuzz/findings/<name>.log. ZB_FUZZ_TALLY=<file>
# makes the slot and recording harnesses count how far their inputs got.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${FUZZ_DIR:-$root/build-fuzz}"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found - skipped"
  exit 0
fi
if [ "${FUZZ_NO_BUILD:-0}" != "1" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DZB_FUZZ=ON -DZB_BUILD_FRONTEND=OFF >/dev/null
  cmake --build "$build" --target fuzz_all -j"${FUZZ_JOBS:-3}"
fi
# Every harness the build defines (it writes their names).
fuzzers="${FUZZERS:-$(cat "$build/tests/fuzz/fuzzers.txt")}"
seeds="$build/tests/fuzz/seeds"
failed=0
for name in $fuzzers; do
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  echo "fuzz: $name for ${seconds}s"
  # ROM sets are large: allow inputs of a few MiB for them and states.
  max_len=65536
  case "$name" in
    romset_zip|state|slot*|recording*) max_len=1048576 ;;
  esac
  if ! "$build/tests/fuzz/fuzz_$name" "$corpus" "$seeds/$name" -max_total_time="$seconds" \
       -max_len="$max_len" -rss_limit_mb=4096 -timeout=25 -artifact_prefix="$findings/" \
       -print_final_stats=1 2>"$build/findings/$name.log"; then
    echo "fuzz: $name FAILED (see $build/findings/$name.log)"
    tail -n 40 "$build/findings/$name.log"
    failed=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/findings/$name.log" | sed "s/^/fuzz: $name /" || true
done
exit "$failed"
