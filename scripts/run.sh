#!/usr/bin/env bash
# Builds the console and starts it talking to the bundled controller simulator; the simulator
# stops when the console closes. Extra arguments go to the simulator (e.g. --mode slow). The
# console opens a link to the simulator's device, whose name stays when a vanished device comes
# back (--mode vanish --return-after 5).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "No display: start the console from a desktop session (or set DISPLAY)." >&2
  exit 1
fi

sim_dir=$(mktemp -d)
build/bin/tavro-sim --quiet --link "$sim_dir/tavro-port" "$@" >"$sim_dir/out" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; rm -rf "$sim_dir"' EXIT
for _ in $(seq 50); do
  [[ -s $sim_dir/out ]] && break
  sleep 0.1
done
device=$(head -n 1 "$sim_dir/out")
[[ -n $device ]] || { echo "The simulator did not start." >&2; exit 1; }
echo "Simulated controller on $device"
build/bin/tavro-serial-console --port "$device"
