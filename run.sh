#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main program on the
# simulated test set with the bundled installation tree in dist/.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
cd "$kestrova_root"

kestrova_install_deps
kestrova_build build

program=build/bin/kestrova
if [ ! -x "$program" ]; then
  echo "run.sh: the main program 'kestrova' is not built yet in this version;" >&2
  echo "run.sh: only the libraries and their tests exist (./test.sh runs them)." >&2
  exit 1
fi

cmd=("$program" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cmd=(xvfb-run -a "${cmd[@]}")
fi
exec "${cmd[@]}"
