#!/usr/bin/env bash
# Times recursive fib(25) in kmorv-run beside lua5.4 and guile-3.0 (Debian
# packages of those names), one run each, and prints the ratios.
#   scriptrt/bench/fib.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
for tool in lua5.4 guile-3.0; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (apt-get install $tool)" >&2; exit 1; }
done

seconds() {  # wall-clock seconds of one run of "$@"
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# Guile compiles a script on its first run and caches it; that run is not timed.
guile-3.0 "$here/fib.scm" >/dev/null 2>&1
k=$(seconds "$build/bin/kmorv-run" "$here/fib.kmv")
l=$(seconds lua5.4 "$here/fib.lua")
g=$(seconds guile-3.0 "$here/fib.scm")
printf 'fib(25): kmorv-run %.3f s, lua5.4 %.3f s, guile-3.0 %.3f s\n' "$k" "$l" "$g"
printf 'kmorv-run / lua5.4 %.2f, kmorv-run / guile-3.0 %.2f\n' "$(echo "$k / $l" | bc -l)" "$(echo "$k / $g" | bc -l)"
