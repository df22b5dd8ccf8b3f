#!/usr/bin/env bash
# Times the counting loop in kmorv-run beside the same loop in lua5.4
# (Debian package lua5.4), one run each, and prints the ratio.
#   scriptrt/bench/run.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (apt-get install lua5.4)" >&2; exit 1; }

seconds() {  # wall-clock seconds of one run of "$@"
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

k=$(seconds "$build/bin/kmorv-run" "$here/counting_loop.kmv")
l=$(seconds lua5.4 "$here/counting_loop.lua")
printf 'kmorv-run %.3f s, lua5.4 %.3f s, ratio %.2f\n' "$k" "$l" "$(echo "$k / $l" | bc -l)"
