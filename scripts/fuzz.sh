#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a bounded time over a
# fresh copy of its committed seed corpus.
#   scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]    (default: 60 s, every target)
# A finding stops the run; the input is left in build-fuzz/fuzz-work/TARGET/artifacts/. Once
# fixed, commit the input under fuzz/corpus/TARGET/ so that the test suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(fuzz_input fuzz_reply_format fuzz_read_until_silent fuzz_limits_file)

scripts/deps.sh
scripts/deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVRO_FUZZ=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build-fuzz --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in "${targets[@]}"; do
  work=build-fuzz/fuzz-work/$target
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp fuzz/corpus/"$target"/* "$work/corpus/"
  options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
           -artifact_prefix="$work/artifacts/")
  [[ -f fuzz/dict/$target.dict ]] && options+=(-dict="fuzz/dict/$target.dict")
  echo "== $target: $seconds s"
  build-fuzz/bin/"$target" "${options[@]}" "$work/corpus"
done
