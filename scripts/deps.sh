#!/usr/bin/env bash
# Installs the Debian 12 packages the console needs to build, run and test, when missing; given
# package names, installs those instead (the package check's and the fuzzers' tools, for example).
set -euo pipefail

packages=(
  build-essential cmake ninja-build
  qt6-base-dev qt6-serialport-dev qt6-svg-dev
  fonts-dejavu-core
  xvfb xauth xdotool libxcb1-dev pkg-config dbus-daemon
)
[[ $# -eq 0 ]] || packages=("$@")

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}"
