#!/usr/bin/env bash
# Cross-builds the Windows console with MinGW-w64 and Qt for Windows in build-win/, lays out a
# folder that runs on a Windows PC as it is (programs, resources, the DLLs they load, README.txt)
# and zips it as build-win/tavro-serial-console-VERSION-win64.zip.
# Without the kit (scripts/windows-kit.sh) it prints one line and skips, successfully.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows-kit.sh

if ! kit=$(find_windows_kit); then
  windows_kit_missing_line
  exit 0
fi

scripts/deps.sh cmake ninja-build zip xz-utils qt6-base-dev qt6-serialport-dev \
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev

# The Qt prefix is unpacked once, and again only when the archive changes.
stamp=$win_deps/unpacked-from
archive_id="$qt_windows_archive $(stat -c '%s %Y' "$kit/$qt_windows_archive")"
if [[ ! -f $stamp || $(<"$stamp") != "$archive_id" ]]; then
  echo "Unpacking $qt_windows_archive into $win_deps/"
  rm -rf "$qt_windows_prefix"
  mkdir -p "$win_deps"
  tar -xJf "$kit/$qt_windows_archive" -C "$win_deps"
  echo "$archive_id" >"$stamp"
fi

# Qt's toolchain file finds the Windows Qt and chains to the MinGW one; moc, rcc and uic come
# from the host's Qt. The emulator lets CTest run the Windows test programs under Wine.
cmake -G Ninja -S . -B "$win_build" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/$qt_windows_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$kit/$mingw_toolchain_file" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(uname -m)-linux-gnu/cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR="$wine64" >/dev/null

# The programs that ship, each when the project has it.
targets=$(cmake --build "$win_build" --target help | sed -n 's/: phony$//p')
programs=()
for program in tavro-serial-console tavro-send; do
  grep -qx -- "$program" <<<"$targets" && programs+=("$program")
done
cmake --build "$win_build" -j2 --target "${programs[@]}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win_build/CMakeCache.txt")
name=tavro-serial-console-$version-win64
dist=$win_build/dist/$name
zip=$win_build/$name.zip
rm -rf "$win_build/dist" "$win_build/stage" "$zip"
mkdir -p "$dist"

# The install rules give the stripped program and its resources; a program without a rule is
# copied and stripped here.
cmake --install "$win_build" --prefix "$win_build/stage" --strip >/dev/null
cp "$win_build/stage/bin/"* "$dist/"
for program in "${programs[@]}"; do
  if [[ ! -f $dist/$program.exe ]]; then
    cp "$win_build/bin/$program.exe" "$dist/"
    "$mingw_strip" "$dist/$program.exe"
  fi
done
sed 's/$/\r/' packaging/windows/README.txt >"$dist/README.txt"

# Qt's plugins are loaded at run time, so no import names them: the platform, the reader of
# the .ico window icon, and Windows' native style, which windeployqt adds to every widgets
# program: without it, Qt falls back to Fusion where Windows' look is asked for.
for plugin in platforms/qwindows.dll imageformats/qico.dll styles/qwindowsvistastyle.dll; do
  mkdir -p "$dist/$(dirname "$plugin")"
  cp "$qt_windows_prefix/plugins/$plugin" "$dist/$plugin"
done

# Every DLL the programs and plugins import, and what those import in turn, from the Qt prefix
# or the MinGW runtime (shipped with its debugging symbols, hence stripped); the names found in
# neither are Windows' own.
shipped_dll() {
  local found
  found=$(find "$PWD/$qt_windows_prefix/bin" -maxdepth 1 -iname "$1" -print -quit)
  [[ -n $found ]] || found=$("$mingw_cxx" -print-file-name="$1")
  [[ $found == /* && -f $found ]] && echo "$found"
}
declare -A seen=()
system_dlls=()
queue=("$dist"/*.exe "$dist"/*/*.dll)
while [[ ${#queue[@]} -gt 0 ]]; do
  binary=${queue[0]}
  queue=("${queue[@]:1}")
  for dll in $("$mingw_objdump" -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    [[ -z ${seen[${dll,,}]:-} ]] || continue
    seen[${dll,,}]=1
    if source_dll=$(shipped_dll "$dll"); then
      cp "$source_dll" "$dist/"
      "$mingw_strip" --strip-unneeded "$dist/$(basename "$source_dll")"
      queue+=("$dist/$(basename "$source_dll")")
    else
      system_dlls+=("$dll")
    fi
  done
done

(cd "$win_build/dist" && zip -q -r -X "../$name.zip" "$name")
echo "Windows programs: ${programs[*]}"
echo "Loaded from Windows itself: ${system_dlls[*]}"
echo "Runs as it is: $dist/ ($(find "$dist" -type f | wc -l) files)"
echo "Zipped: $zip ($(stat -c %s "$zip") bytes)"
