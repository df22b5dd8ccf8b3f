#!/usr/bin/env bash
# Growth of a caller's arrays from the calls it makes (side_growth.kmv):
# the issue's loop growing a fresh local through a by-reference parameter
# beside the same growth in the body, a loop of mixed growth through & and
# !, loops of 20-deep recursions, and the peak memory of a 15,000-deep
# recursion. Each workload runs RUNS times (default 7), whole-process CPU
# time (user + system); with a second build directory the two builds run in
# turn, the old one first, and both are printed.
#   scriptrt/bench/side_growth.sh [--runs N] [BUILD_DIR [OLD_BUILD_DIR]]
#   scriptrt/bench/side_growth.sh --check [BUILD_DIR]   # one small run each:
#       the growth through & must print what the growth in the body prints
#       (ctest runs this)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script=$here/side_growth.kmv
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
old=${2:-}
for b in "$build" ${old:+"$old"}; do
  [ -x "$b/bin/kmorv-run" ] || { echo "no $b/bin/kmorv-run: build kmorv-run first" >&2; exit 1; }
done

if [ "$check" = 1 ]; then
  status=0
  for size in 7 300 2000; do
    a=$("$build/bin/kmorv-run" "$script" ref 50 "$size")
    b=$("$build/bin/kmorv-run" "$script" body 50 "$size")
    if [ "$a" != "$b" ] || [ "$a" != "$((50 * size))" ]; then
      echo "growth of $size elements: through & printed '$a', in the body '$b'" >&2
      status=1
    fi
  done
  for w in "mixed 200 150|66510" "recursion 50 10|10000" "chain 50 40|2000" "deep 300 100|99"; do
    args=${w%|*} want=${w#*|}
    # shellcheck disable=SC2086
    got=$("$build/bin/kmorv-run" "$script" $args)
    [ "$got" = "$want" ] || { echo "$args: printed '$got', not '$want'" >&2; status=1; }
  done
  exit $status
fi

# CPU seconds (user + system) of one run of "$@", its output thrown away.
cpu() {
  local TIMEFORMAT='%3U %3S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  echo "$t" | awk '{ printf "%.3f\n", $1 + $2 }'
}
# Peak resident kilobytes of one run of "$@" (GNU time).
peak_kb() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median of the figures kept under key $1.
median_of() {
  local -a v
  read -ra v <<<"${results[$1]}"
  printf '%s\n' "${v[@]}" | median
}

builds=("$build")
labels=(new)
if [ -n "$old" ]; then
  builds=("$old" "$build")
  labels=(old new)
fi

# name | arguments
workloads=(
  "through &|ref"
  "in the body|body"
  "mixed & and !|mixed 300000 150"
  "recursions, 1 each|recursion 200000 1"
  "recursions, 10 each|recursion 100000 10"
  "chains of 4|chain 100000 4"
  "chains of 150|chain 10000 150"
)
declare -A results
for _ in $(seq "$runs"); do
  for k in "${!builds[@]}"; do
    for w in "${workloads[@]}"; do
      IFS='|' read -r name args <<<"$w"
      # shellcheck disable=SC2086
      results["${labels[$k]}|$name"]+="$(cpu "${builds[$k]}/bin/kmorv-run" "$script" $args) "
    done
    if [ -x /usr/bin/time ]; then
      results["${labels[$k]}|peak"]+="$(peak_kb "${builds[$k]}/bin/kmorv-run" "$script" deep 15000 100) "
    fi
  done
done

printf '%-22s' workload
for l in "${labels[@]}"; do printf '%12s' "$l"; done
printf '\n'
for w in "${workloads[@]}"; do
  IFS='|' read -r name _ <<<"$w"
  printf '%-22s' "$name"
  for l in "${labels[@]}"; do
    printf '%10s s' "$(median_of "$l|$name")"
  done
  printf '\n'
done
# The ratio of growth through & to growth in the body, the median of the
# runs' ratios.
printf '%-22s' "& / body"
for l in "${labels[@]}"; do
  read -ra r <<<"${results["$l|through &"]}"
  read -ra b <<<"${results["$l|in the body"]}"
  ratios=()
  for i in "${!r[@]}"; do
    ratios+=("$(awk -v r="${r[$i]}" -v b="${b[$i]}" 'BEGIN { printf "%.3f", r / (b > 0.001 ? b : 0.001) }')")
  done
  printf '%12s' "$(printf '%s\n' "${ratios[@]}" | median)"
done
printf '\n'
if [ -x /usr/bin/time ]; then
  printf '%-22s' "15000 deep, peak"
  for l in "${labels[@]}"; do
    printf '%9s MB' "$(median_of "$l|peak" | awk '{ printf "%.1f", $1 / 1024 }')"
  done
  printf '\n'
fi
