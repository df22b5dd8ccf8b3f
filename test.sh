#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   ./test.sh              the normal build (Release with assertions) in build/
#   ./test.sh --sanitize   the headless tests under ASan and UBSan in build-asan/
# Extra arguments after the options go to ctest (e.g. ./test.sh -L platform).
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
cd "$kestrova_root"

build_dir=build
cmake_args=()
ctest_args=()
if [ "${1:-}" = "--sanitize" ]; then
  shift
  build_dir=build-asan
  cmake_args+=(-DKESTROVA_SANITIZE=ON)
  ctest_args+=(-LE gui)
  # Leak detection is on by default; a test program may turn it off for itself.
  export ASAN_OPTIONS=abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Leaks of libraries below us that come with the machine or the checkout's
  # path, not with our code (the file names them), left unreported: tests
  # read what programs write on standard error.
  export LSAN_OPTIONS="suppressions=\"$kestrova_root/scripts/lsan-suppressions.txt\":print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi

kestrova_install_deps
kestrova_build "$build_dir" "${cmake_args[@]}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "${ctest_args[@]}" "$@"
