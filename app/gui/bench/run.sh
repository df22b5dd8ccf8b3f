#!/usr/bin/env bash
# The start of kestrova (A) beside a minimal Qt Widgets window (B): each is
# started by kestrova-map-probe, which ends it as soon as its window is
# mapped, as medians of interleaved runs (farm-bench; read the "A/B wall"
# line). kestrova runs on the bundled tree with the simulated test set and a
# registry of its own in a temporary directory, without the splash.
# Needs an X display (Xvfb with a window manager will do).
#   app/gui/bench/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-15}
command -v farm-bench >/dev/null || { echo "farm-bench is not installed" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: start Xvfb and a window manager first" >&2; exit 1; }
for tool in kestrova kestrova-map-probe kestrova-minimal-window kestrova-dist-setup; do
  [ -x "$build/bin/$tool" ] || { echo "$build/bin/$tool is not built" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KESTROVA_REGISTRY=$work/registry
mkdir -p "$KESTROVA_REGISTRY" "$work/data"
"$build/bin/kestrova-dist-setup" "$root/dist" "$work/data" >/dev/null
export ODBCINI=$work/data/odbc.ini

echo "== start until mapped: kestrova -NOSPLASH (A) beside a minimal Qt window (B)"
farm-bench -n "$runs" --vs "$build/bin/kestrova-map-probe $build/bin/kestrova-minimal-window" -- \
  "$build/bin/kestrova-map-probe" "$build/bin/kestrova" -NOSPLASH
