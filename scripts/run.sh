#!/usr/bin/env bash
# Builds the console and starts it talking to the bundled controller simulator; the simulator
# stops when the console closes. Extra arguments go to the simulator (e.g. --mode slow).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "No display: start the console from a desktop session (or set DISPLAY)." >&2
  exit 1
fi

sim_out=$(mktemp)
build/bin/tavro-sim --quiet "$@" >"$sim_out" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; rm -f "$sim_out"' EXIT
for _ in $(seq 50); do
  [[ -s $sim_out ]] && break
  sleep 0.1
done
device=$(head -n 1 "$sim_out")
[[ -n $device ]] || { echo "The simulator did not start." >&2; exit 1; }
echo "Simulated controller on $device"
build/bin/tavro-serial-console --port "$device"
