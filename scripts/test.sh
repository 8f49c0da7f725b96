#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Needs no display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --test-dir build --output-on-failure
scripts/sanitize.sh
scripts/package.sh
scripts/test-windows.sh
