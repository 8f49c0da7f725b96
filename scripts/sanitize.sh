#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs
# the whole test suite there, the fuzz corpus replays included. Needs no display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# The benchmarks are not run here, so not built.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRO_SANITIZE=ON \
  -DTAVRO_BENCHMARKS=OFF >/dev/null
cmake --build build-asan

# Under a real X server Qt opens a D-Bus connection, and libdbus keeps a read buffer it never
# frees; only leaks that pass through libdbus are ignored, every other one fails its test.
suppressions=build-asan/lsan-suppressions.txt
echo "leak:libdbus-1.so" >"$suppressions"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/$suppressions:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build-asan --output-on-failure -j2

# ThreadSanitizer over the tests of the logic and of the windows, where the line's thread and the
# window's meet, and the saves' and the reading log's threads with the window's. Qt, GLib and Qt Test are not built with it: what they do inside is not theirs to
# report, so accesses made from them are left out (their locks still count).
thread_tests=(test_waiting test_commands test_serial_link test_exchange test_serial_line
  test_poll_schedule test_console test_send_cycle test_info test_save test_reading_log
  test_monitor_window test_monitor_session test_plot_export)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRO_SANITIZE_THREAD=ON >/dev/null
cmake --build build-tsan --target "${thread_tests[@]}"
thread_suppressions=build-tsan/tsan-suppressions.txt
printf 'called_from_lib:%s\n' libQt6Core.so.6 libQt6Gui.so.6 libQt6Widgets.so.6 libQt6Test.so.6 \
  libglib-2.0.so.0 >"$thread_suppressions"
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:suppressions=$PWD/$thread_suppressions} \
  ctest --test-dir build-tsan --output-on-failure -j2 -R "^($(IFS='|'; echo "${thread_tests[*]}"))\$"
