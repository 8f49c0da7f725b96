#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite in build/: every test, the
# real-window ones under Xvfb among them. Needs no display. scripts/ci.sh runs the longer checks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --test-dir build --output-on-failure -j2
