#!/usr/bin/env bash
# What CI runs: the test suite (scripts/test.sh), then the suite again under the sanitizers, the
# Debian package's check and the Windows build with its tests under Wine. Prints the time of
# each step at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

timings=()
run_step() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  timings+=("$(printf '%-40s %5d s' "$name" $((SECONDS - start)))")
}
report() {
  printf '%s\n' "${timings[@]}"
  printf '%-40s %5d s\n' "ci.sh until here" "$SECONDS"
}
trap report EXIT

run_step "build and test suite (scripts/test.sh)" scripts/test.sh
run_step "sanitizers (scripts/sanitize.sh)" scripts/sanitize.sh
run_step "Debian package (scripts/package.sh)" scripts/package.sh
run_step "Windows build and Wine tests" scripts/test-windows.sh
