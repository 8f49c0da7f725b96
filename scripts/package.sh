#!/usr/bin/env bash
# Builds the Debian package of the console in build-pkg/ (Release) and checks its contents.
# Needs no display; the package is only rebuilt when something that goes into it changed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/deps.sh file man-db groff-base desktop-file-utils appstream lintian devscripts binutils
build="build-pkg"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target tavro-serial-console tavro-send tavro-sim tavro_package_files

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/tavro-serial-console_${version}_$(dpkg --print-architecture).deb"
inputs=("$build/bin/tavro-serial-console" "$build/bin/tavro-send" "$build/bin/tavro-sim"
  "$build/packaging/copyright" "$build/CPackConfig.cmake" "$build/packaging/cmake_install.cmake"
  packaging resources)
if [[ ! -e $deb || -n $(find "${inputs[@]}" -newer "$deb" -print -quit) ]]; then
  rm -f "$deb"
  if ! cpack_output=$(cd "$build" && cpack -G DEB 2>&1); then
    echo "$cpack_output" >&2
    exit 1
  fi
fi
[[ -e $deb ]] || { echo "cpack made no $deb" >&2; exit 1; }
packaging/check_package.sh "$deb"
