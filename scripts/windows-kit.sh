# shellcheck shell=bash disable=SC2034  # the names are used by the scripts that source this
# Sourced by the Windows scripts (from the checkout's top folder): where the kit for the Windows
# build is, and the names the scripts share. The kit is a folder holding Qt for Windows built
# with MinGW-w64 (the archive below) and the matching CMake toolchain file.

qt_windows_archive=qt6-mingw-6.4.2-x86_64.tar.xz
mingw_toolchain_file=toolchain-mingw64-posix.cmake
win_build=build-win            # the cross build, the laid-out folder and the zip
win_deps=build-win-deps        # the unpacked Qt prefix
qt_windows_prefix=$win_deps/qt6-mingw
wine64=/usr/lib/wine/wine64    # Debian's wine64 package installs no wrapper in PATH
mingw_cxx=x86_64-w64-mingw32-g++-posix
mingw_objdump=x86_64-w64-mingw32-objdump
mingw_strip=x86_64-w64-mingw32-strip

# Prints the kit's folder, looked up in TAVRO_WINDOWS_KIT, then in shared/windows beside this
# checkout, then beside the local checkout this one was cloned from (CI's clean clone);
# fails when none holds it.
find_windows_kit() {
  local candidates=() origin dir
  [[ -z ${TAVRO_WINDOWS_KIT:-} ]] || candidates+=("$TAVRO_WINDOWS_KIT")
  candidates+=("$PWD/../shared/windows")
  origin=$(git config --get remote.origin.url 2>/dev/null || true)
  origin=${origin#file://}
  if [[ -n $origin && $origin != *:* ]]; then # a local path, not a URL nor host:path
    [[ $origin == /* ]] || origin=$PWD/$origin
    candidates+=("$origin/../shared/windows")
  fi
  for dir in "${candidates[@]}"; do
    if [[ -f $dir/$qt_windows_archive && -f $dir/$mingw_toolchain_file ]]; then
      (cd "$dir" && pwd)
      return 0
    fi
  done
  return 1
}

windows_kit_missing_line() {
  echo "Windows build skipped: no $qt_windows_archive with $mingw_toolchain_file in" \
    "\$TAVRO_WINDOWS_KIT, ../shared/windows or beside the origin checkout."
}
