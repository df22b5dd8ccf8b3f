#!/usr/bin/env bash
# R740Test beside lua5.4 (Debian package lua5.4), as medians of interleaved
# runs (farm-bench): the compute program (2 million passes of integer adds,
# shifts and masks, then a recursive fib(22)) beside the same work in
# compute.lua, and the start of "R740Test --run hello.vmd" beside an empty
# Lua script. Read the "A/B cpu" median.
#   headdiag/bench/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${2:-7}
for tool in lua5.4 farm-bench; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/compute.vms" "$work/"
: >"$work/empty.lua"
(cd "$work" && "$build/bin/R740Test" --compile compute.vms >/dev/null 2>&1)
[ -f "$work/compute.vmd" ] || { echo "compute.vms did not compile" >&2; exit 1; }

echo "== compute: R740Test --run compute.vmd (A) beside lua5.4 compute.lua (B)"
(cd "$work" && farm-bench -n "$runs" --vs "lua5.4 $here/compute.lua" -- \
  "$build/bin/R740Test" --run compute.vmd)
echo "== start: R740Test --run hello.vmd (A) beside lua5.4 on an empty script (B)"
farm-bench -n "$runs" --vs "lua5.4 $work/empty.lua" -- \
  "$build/bin/R740Test" --run "$here/../samples/hello.vmd"
