#!/usr/bin/env bash
# The script run-time's benchmarks beside Lua 5.4 (Debian package lua5.4):
# six workloads, each run as kmorv-run FILE.kmv and lua5.4 FILE.lua in turn,
# RUNS pairs (default 7), whole-process CPU time (user + system). Prints the
# medians and the median of the pair ratios, then how filling 100,000
# elements compares with filling 20,000 (linear growth gives 5).
#   scriptrt/bench/compare.sh [--runs N] [BUILD_DIR]
#   scriptrt/bench/compare.sh --check [BUILD_DIR]   # one small run each:
#       both programs must print the same (ctest runs this)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=7
check=0
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --check) check=1; shift ;;
    *) break ;;
  esac
done
build=${1:-$here/../../build}
kmorv=$build/bin/kmorv-run
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (apt-get install lua5.4)" >&2; exit 1; }
[ -x "$kmorv" ] || { echo "no $kmorv: build kmorv-run first" >&2; exit 1; }

# name | script | arguments (the same for both programs)
workloads=(
  "counting loop|counting_loop|"
  "fib(25)|fib|25"
  "fib(30)|fib|30"
  "strings|strings|"
  "arrays 100000|arrays|100000"
  "empty script|empty|"
)
# Small arguments for --check, by workload.
check_args=("" "15" "15" "" "3000" "")

if [ "$check" = 1 ]; then
  status=0
  for k in "${!workloads[@]}"; do
    IFS='|' read -r name file _ <<<"${workloads[$k]}"
    # shellcheck disable=SC2086
    a=$("$kmorv" "$here/$file.kmv" ${check_args[$k]})
    # shellcheck disable=SC2086
    b=$(lua5.4 "$here/$file.lua" ${check_args[$k]})
    if [ "$a" != "$b" ]; then
      echo "$name: kmorv-run printed '$a', lua5.4 '$b'" >&2
      status=1
    fi
  done
  exit $status
fi

# CPU seconds (user + system) of one run of "$@", its output thrown away.
cpu() {
  local TIMEFORMAT='%3U %3S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  echo "$t" | awk '{ printf "%.3f\n", $1 + $2 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-16s %12s %12s %8s\n' workload kmorv-run lua5.4 ratio
for w in "${workloads[@]}"; do
  IFS='|' read -r name file args <<<"$w"
  ks=() ls=() rs=()
  for _ in $(seq "$runs"); do
    # shellcheck disable=SC2086
    k=$(cpu "$kmorv" "$here/$file.kmv" $args)
    # shellcheck disable=SC2086
    l=$(cpu lua5.4 "$here/$file.lua" $args)
    ks+=("$k") ls+=("$l")
    rs+=("$(awk -v k="$k" -v l="$l" 'BEGIN { printf "%.3f", k / (l > 0.001 ? l : 0.001) }')")
  done
  printf '%-16s %10s s %10s s %8s\n' "$name" \
    "$(printf '%s\n' "${ks[@]}" | median)" "$(printf '%s\n' "${ls[@]}" | median)" \
    "$(printf '%s\n' "${rs[@]}" | median)"
done

# Filling alone, 20,000 and 100,000 elements, interleaved with the empty
# script, whose cost (start-up) is taken off both.
small=() large=() empty=()
for _ in $(seq "$runs"); do
  small+=("$(cpu "$kmorv" "$here/arrays.kmv" 20000 fill)")
  large+=("$(cpu "$kmorv" "$here/arrays.kmv" 100000 fill)")
  empty+=("$(cpu "$kmorv" "$here/empty.kmv")")
done
s=$(printf '%s\n' "${small[@]}" | median)
l=$(printf '%s\n' "${large[@]}" | median)
e=$(printf '%s\n' "${empty[@]}" | median)
printf 'fill 20000: %s s, fill 100000: %s s, start-up %s s; growth %s (linear: 5)\n' "$s" "$l" "$e" \
  "$(awk -v s="$s" -v l="$l" -v e="$e" 'BEGIN { d = s - e; printf "%.2f", (l - e) / (d > 0.001 ? d : 0.001) }')"
