#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/setup.sh"
jobs="$(nproc 2>/dev/null || echo 2)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
# The sanitizer build covers the tests that exercise untrusted input and the
# whole opcode space; it is labelled so the plain run above stays quick.
if [ "${SKIP_SANITIZE:-0}" != "1" ]; then
  # Built with Ninja, so both generators stay in use; a folder left by an
  # earlier Makefiles build cannot switch generator and is made afresh.
  sbuild="$build-sanitize"
  if [ -f "$sbuild/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$sbuild/CMakeCache.txt"; then
    rm -rf "$sbuild"
  fi
  cmake -G Ninja -S "$root" -B "$sbuild" -DCMAKE_BUILD_TYPE=Debug -DZB_SANITIZE=ON -DZB_BUILD_FRONTEND=OFF >/dev/null
  cmake --build "$sbuild" -j"$jobs"
  ctest --test-dir "$sbuild" --output-on-failure -j"$jobs" -L sanitize
fi
# Every fuzzing harness for a few seconds on its seeds, when clang is there.
if [ "${SKIP_FUZZ:-0}" != "1" ] && command -v clang++ >/dev/null 2>&1; then
  FUZZ_DIR="$build-fuzz" FUZZ_JOBS="$jobs" bash "$root/tools/fuzz.sh" 10
fi
