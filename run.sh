#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main program on the
# simulated test set with the bundled installation tree in dist/.
#
# The program's registry is kept in build/registry unless KESTROVA_REGISTRY
# names another directory, so trying the program never changes the
# configuration of a real station. On the first run the machine's InstallDir
# and the user's Configdir are pointed at dist/; SoftMode (the simulated test
# set) is switched on at every run. Units completed are logged to the sample
# exchange database build/station-data/kestrova.db and to the manager server on
# port 2323 (kmorv serving the sample manager function).
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
cd "$kestrova_root"

kestrova_install_deps
kestrova_build build

program=build/bin/kestrova
if [ ! -x "$program" ]; then
  echo "run.sh: the main program 'kestrova' was not built" >&2
  exit 1
fi

export KESTROVA_REGISTRY=${KESTROVA_REGISTRY:-$kestrova_root/build/registry}
mkdir -p "$KESTROVA_REGISTRY"
# The station's own exchange database, its data source and the manager
# spool: logged units stay here between runs.
station_data=$kestrova_root/build/station-data
mkdir -p "$station_data"
build/bin/kestrova-dist-setup "$kestrova_root/dist" "$station_data"
export ODBCINI=${ODBCINI:-$station_data/odbc.ini}

cmd=("$program" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cmd=(xvfb-run -a "${cmd[@]}")
fi
exec "${cmd[@]}"
