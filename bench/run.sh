#!/usr/bin/env bash
# Builds in Release and prints every benchmark figure in one table, each beside its target.
# Needs about fourteen minutes, mostly the soak run and two minutes of Monitor polls;
# --startup-only prints the start-up and memory rows alone, in about a minute; --no-soak leaves
# the soak run out, --no-monitor the Monitor's polls.
# Usage: bench/run.sh [--startup-only] [--no-soak] [--no-monitor] [--runs N] [soak cycles]
set -euo pipefail
cd "$(dirname "$0")/.."
startup_only=false
soak=true
monitor=true
runs=15
while [[ $# -gt 0 ]]; do
  case $1 in
    --startup-only) startup_only=true ;;
    --no-soak) soak=false ;;
    --no-monitor) monitor=false ;;
    --runs) runs=${2:?--runs needs a number}; shift ;;
    *) break ;;
  esac
  shift
done
scripts/deps.sh
targets=(tavro-serial-console bench_minimal_window bench_startup)
if ! $startup_only; then
  scripts/deps.sh python3-serial # the pyserial client that the exchange figures are set beside
  targets+=(tavro-send tavro-sim bench_alarms bench_display bench_exchange bench_monitor bench_poll
            bench_send bench_save bench_soak bench_trend)
fi
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release --target "${targets[@]}" >/dev/null
bin=build-release/bin
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

# A private X server for the start-up and memory figures.
for n in $(seq 90 199); do [[ -e /tmp/.X$n-lock ]] || break; done
display=:$n
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null' EXIT
for _ in $(seq 50); do
  DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done

echo "TAVRO Serial Console benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -m)"
# The console and the minimal window start in turn, so that both see the same load.
figures=$(DISPLAY=$display QT_QPA_PLATFORM=xcb "$bin/bench_startup" "$runs" \
  "$bin/tavro-serial-console" --port /dev/null -- "$bin/bench_minimal_window")
figure() { awk -v k="$1" -v n="$2" '$1 == k { print $(n + 1) }' <<<"$figures"; }
row() { printf '%-52s %10s %-3s  target %s\n' "$@"; }
cs=$(figure startup_ms 1); ms=$(figure startup_ms 2)
cm=$(figure peak_rss_mib 1); mm=$(figure peak_rss_mib 2)
row "start-up to first window, console (median of $runs)" "$cs" ms ""
row "start-up to first window, minimal Qt window" "$ms" ms ""
row "start-up ratio console / minimal" "$(awk -v a="$cs" -v b="$ms" 'BEGIN { printf "%.2f", a / b }')" "" "<= 1.0"
row "peak resident memory at idle, console" "$cm" MiB ""
row "peak resident memory at idle, minimal Qt window" "$mm" MiB ""
row "memory ratio console / minimal" "$(awk -v a="$cm" -v b="$mm" 'BEGIN { printf "%.2f", a / b }')" "" "<= 1.10"
$startup_only && exit 0

export QT_QPA_PLATFORM=offscreen
"$bin/bench_display" 2>/dev/null | grep -v '^This plugin'
"$bin/bench_trend" 2>/dev/null | grep -v '^This plugin'
"$bin/bench_alarms" 2>/dev/null
"$bin/bench_poll" 2>/dev/null
"$bin/bench_exchange" 2>/dev/null | grep -v '^This plugin'
# Every opening of a port makes a lock file in /run/lock and removes it at closing, as Qt SerialPort
# programs do, but without their sync to disk. On a Debian 12 host /run is a tmpfs; where the
# folder is on a disk (in some containers) the file is still made and removed there, though no
# journal commit waits on it, and the pyserial client beside the programs makes none. The poll
# and exchange figures are taken again with a tmpfs on /run/lock, private to the benchmark, to
# show what is left of that cost.
if [[ $(stat -f -c %T /run/lock) != tmpfs && $(id -u) -eq 0 ]] && unshare --mount true 2>/dev/null
then
  echo "poll and exchange figures again, with /run/lock on a tmpfs as on a Debian 12 host:"
  on_tmpfs() { unshare --mount sh -c 'mount -t tmpfs tmpfs /run/lock && exec "$@"' sh "$@"; }
  on_tmpfs "$bin/bench_poll" 2>/dev/null
  on_tmpfs "$bin/bench_exchange" --exchanges-only 2>/dev/null | grep -v '^This plugin'
fi
"$bin/bench_send" 2>/dev/null
"$bin/bench_save" 2>/dev/null | grep -v '^This plugin'
if $monitor; then
  "$bin/bench_monitor" 30 2>/dev/null | grep -v '^This plugin' # 30 s measured of each scenario
fi
if $soak; then
  "$bin/bench_soak" "${1:-300}" 2>/dev/null | grep -v '^This plugin'
fi
