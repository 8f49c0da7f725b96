#!/usr/bin/env bash
# Tests the Windows build under Wine: a private Wine prefix in build-win/wine/, a private X
# server, no network, no desktop integration.
#  1. The zip's contents: the console, its resources and the Qt plugins it loads at run time,
#     Windows' native style among them.
#  2. The widget-free test programs, built as Windows programs, through CTest.
#  3. The packaged console, started from its folder, against tavro-sim on a pseudo-terminal
#     that Wine maps to COM5: start-up trace, main window, port list, a refused input, and the
#     bytes and line settings that reach the simulator.
# Under Wine 8.0 QSerialPort never receives data, so a missing reply is not a failure.
# Skips, successfully, where the Windows kit is missing (scripts/windows-kit.sh).
# TAVRO_WINE_SHOT=FILE also saves a screenshot of the console after its exchanges.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows-kit.sh

if ! find_windows_kit >/dev/null; then
  windows_kit_missing_line
  exit 0
fi

run_start=$SECONDS
lap_start=$SECONDS
timings=()
lap() {
  timings+=("$(printf '%-34s %4d s' "$1" $((SECONDS - lap_start)))")
  lap_start=$SECONDS
}

scripts/build-windows.sh
lap "Windows build and folder"
scripts/deps.sh wine64 xvfb xdotool unzip
if [[ -n ${TAVRO_WINE_SHOT:-} ]]; then scripts/deps.sh imagemagick; fi
if [[ -f build/CMakeCache.txt ]]; then
  cmake --build build --target tavro-sim
else
  scripts/build.sh
fi
cmake --build "$win_build" -j2 # the test programs as Windows programs
lap "test programs build"

wine_dir=$PWD/$win_build/wine
dist=$(find "$PWD/$win_build/dist" -mindepth 1 -maxdepth 1 -type d)
mkdir -p "$wine_dir/home"
export WINEPREFIX=$wine_dir/prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko download prompts, no menu entries or file associations on this machine.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine links the prefix's Documents and Desktop folders into HOME: keep them in the build tree.
export HOME=$wine_dir/home
wineserver=$(dirname "$wine64")/wineserver

offline=()
if unshare -n true 2>/dev/null; then
  offline=(unshare -n)
else
  echo "note: no network namespace here; Wine runs with the machine's network"
fi
wine() { "${offline[@]}" "$wine64" "$@"; }

pids=()
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# A private X server on a display number it picks itself.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$wine_dir/display" \
  >"$wine_dir/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [[ -s $wine_dir/display ]] && break
  sleep 0.1
done
if [[ ! -s $wine_dir/display ]]; then
  echo "Xvfb did not start:" >&2
  cat "$wine_dir/xvfb.log" >&2
  exit 1
fi
DISPLAY=:$(<"$wine_dir/display")
export DISPLAY

if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "Preparing the Wine prefix (first start)"
  wine wineboot --init >"$wine_dir/wineboot.log" 2>&1
  "$wineserver" -w
  lap "wine first start"
fi

failures=0
ok() { echo "ok: $*"; }
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# wait_until SECONDS COMMAND...: true once COMMAND succeeds, false when the time is up.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# 1. What the zip carries. No import names Qt's plugins: a missing one shows only here, or as a
# console that starts with another look on a Windows PC.
zip_name=$(basename "$dist").zip
zip_listing=$(unzip -Z1 "$win_build/$zip_name")
missing=()
for file in tavro-serial-console.exe README.txt RedPulse.ico Quellwave_RGB_820x185.png \
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6SerialPort.dll \
  platforms/qwindows.dll imageformats/qico.dll styles/qwindowsvistastyle.dll; do
  grep -qxF "${zip_name%.zip}/$file" <<<"$zip_listing" || missing+=("$file")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  ok "$zip_name holds the console, its resources, Qt and its plugins (styles/qwindowsvistastyle.dll too)"
else
  fail "$zip_name lacks ${missing[*]}"
fi

# 2. The logic as Windows code. Wine hides variables named QT_* from Windows programs and hands
# WINEQT_* over without the prefix: QtTest then writes its results to stdout.
winpath() { echo "Z:${1//\//\\}"; }
runtime_path=""
for dll in libstdc++-6.dll libwinpthread-1.dll; do
  dir=$(dirname "$(realpath "$("$mingw_cxx" -print-file-name=$dll)")")
  runtime_path+=";$(winpath "$dir")"
done
if WINEPATH="$(winpath "$PWD/$qt_windows_prefix/bin")$runtime_path" \
  WINEQT_ASSUME_STDERR_HAS_CONSOLE=1 "${offline[@]}" \
  ctest --test-dir "$win_build" --output-on-failure; then
  ok "Windows test programs under Wine"
else
  fail "Windows test programs under Wine"
fi
lap "Windows test programs"

# 3. The console end to end. The simulator's line starts at settings the console must replace.
line_log=$wine_dir/line-log.txt
rm -f "$line_log" "$wine_dir/sim.out"
build/bin/tavro-sim --quiet --no-report --line-log "$line_log" >"$wine_dir/sim.out" 2>&1 &
pids+=($!)
wait_until 10 test -s "$wine_dir/sim.out" || { echo "tavro-sim did not start" >&2; exit 1; }
pty=$(head -n 1 "$wine_dir/sim.out")
stty -F "$pty" 9600 cstopb crtscts ixon

# COM5 is the simulator. Wine also maps the machine's own serial ports (/dev/ttyS*) to COM
# ports when its session starts; those are removed, so nothing here can open them.
wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /t REG_SZ /d "$pty" /f >/dev/null
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
"${offline[@]}" "$wineserver" -p # one session until the end, so the ports stay as left here
serialcomm='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'
wine reg query "$serialcomm" >"$wine_dir/serialcomm.txt"
while read -r device _ port; do
  port=${port%$'\r'}
  if [[ $device == '\Device\'* && $port != COM5 ]]; then
    wine reg delete "$serialcomm" /v "$device" /f >/dev/null
    rm -f "$WINEPREFIX/dosdevices/${port,,}"
  fi
done <"$wine_dir/serialcomm.txt"
mapped=$(find "$WINEPREFIX/dosdevices" -name 'com*' -printf '%f -> %l\n')
if [[ $mapped != "com5 -> $pty" ]]; then
  echo "Wine's COM ports are not the simulator's alone, not starting the console: $mapped" >&2
  exit 1
fi
lap "COM5 mapping"

trace=$wine_dir/trace.txt
(cd "$dist" && exec "${offline[@]}" "$wine64" tavro-serial-console.exe >"$trace" \
  2>"$wine_dir/console.err") &
console_pid=$!
pids+=("$console_pid")

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win_build/CMakeCache.txt")
title="TAVRO serial console - V$version"
window=""
find_window() {
  window=$(xdotool search --name "^${title//./\\.}\$" | head -n 1) && [[ -n $window ]]
}
if wait_until 60 find_window; then
  ok "main window \"$title\""
else
  fail "no main window \"$title\""
fi
first_lines=$(head -n 2 "$trace" | tr -d '\r' | tr '\n' '|') # stdout in text mode: CR LF
if [[ $first_lines == "nt|DPI awareness set|" ]]; then
  ok "trace starts with nt, DPI awareness set (trace redirected to a file)"
else
  fail "trace starts with '$first_lines'"
fi
if wait_until 10 grep -q "^ports found: .*'COM5'" "$trace"; then
  ok "COM5 listed ($(grep -m1 '^ports found:' "$trace"))"
else
  fail "COM5 not listed"
fi

# type_line TEXT: types TEXT and Return into the console's command entry, which has the focus.
type_line() {
  timeout 10 xdotool windowfocus --sync "$window"
  timeout 10 xdotool type --delay 30 "$1"
  timeout 10 xdotool key Return
}
if [[ -n $window ]]; then
  type_line nonsense
  if wait_until 20 grep -qF "text: Error 4: command  not accepted" "$trace"; then
    ok "refused input: Error 4"
  else
    fail "no Error 4 for a refused input"
  fi

  texts_before=$(grep -c '^text:' "$trace" || true)
  type_line 'version?'
  expected='19200 8N1 flow=none "version?\x0D"'
  if wait_until 20 test -s "$line_log" && [[ $(<"$line_log") == "$expected" ]]; then
    ok "the simulator received: $expected"
  else
    fail "the simulator received: $(cat "$line_log" 2>/dev/null), expected $expected"
  fi
  texts_after() { (($(grep -c '^text:' "$trace") > texts_before)); }
  if wait_until 30 texts_after; then
    ok "exchange ended: $(grep '^text:' "$trace" | tail -n 1)"
    grep -q '^text: version' "$trace" ||
      echo "note: no reply read, as expected under Wine 8.0 (QSerialPort gets no serial events)"
  else
    fail "the exchange did not end"
  fi

  if [[ -n ${TAVRO_WINE_SHOT:-} ]]; then
    import -window root "$TAVRO_WINE_SHOT" && echo "screenshot: $TAVRO_WINE_SHOT"
  fi
fi
echo "not checked: the busy message; Wine lets a second program open a COM port that one holds"

# tavro-send's options as expected: --list-ports, and --port NAME COMMAND.
if [[ -f $dist/tavro-send.exe ]]; then
  ports=$(cd "$dist" && wine tavro-send.exe --list-ports 2>&1 || true)
  if grep -qw COM5 <<<"$ports"; then
    ok "tavro-send --list-ports: COM5"
  else
    fail "tavro-send --list-ports: $ports"
  fi
  status=0
  (cd "$dist" && wine tavro-send.exe --port COM5 nonsense >/dev/null 2>&1) || status=$?
  if [[ $status -eq 2 ]]; then
    ok "tavro-send, refused command: exit status 2"
  else
    fail "tavro-send, refused command: exit status $status"
  fi
fi

running() { [[ -e /proc/$1 ]] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status"; }
wine taskkill /im tavro-serial-console.exe >/dev/null 2>&1 || true
if wait_until 15 eval "! running $console_pid"; then
  ok "the console closed when asked"
else
  fail "the console did not close"
fi
lap "console end to end"

timings+=("$(printf '%-34s %4d s' "whole run" $((SECONDS - run_start)))")
printf '%s\n' "${timings[@]}"
if ((failures > 0)); then
  echo "Windows checks: $failures failed (trace: $trace)"
  exit 1
fi
echo "Windows checks passed"
