#!/usr/bin/env bash
# Checks, from its listing, that a tavro-serial-console .deb holds everything the console needs:
# the program with its icon and logo beside it, tavro-send, the simulator, their links in
# /usr/bin, the desktop entry, the menu icons and the manual pages; then that the packaged manual
# pages render without a warning and the desktop entry validates without a remark.
# Needs man-db, groff-base and desktop-file-utils. Usage: check_package.sh PACKAGE.deb
set -euo pipefail

deb=${1:?usage: check_package.sh PACKAGE.deb}
app=usr/libexec/tavro-serial-console

listing=$(dpkg-deb -c "$deb")
depends=$(dpkg-deb -f "$deb" Depends)

bad=0
fail() {
  echo "not as expected in $deb: $*" >&2
  bad=1
}

# Prints "mode target" of one entry of the listing (target only for links).
entry() {
  awk -v path="./$1" '$6 == path { print $1, ($7 == "->" ? $8 : "") }' <<<"$listing"
}

expect_file() { # path mode-pattern
  local found
  found=$(entry "$1")
  [[ -n $found && ${found%% *} =~ $2 ]] || fail "$1 (${found:-absent})"
}

expect_link() { # path target
  local found
  found=$(entry "$1")
  [[ $found == "l"*" $2" ]] || fail "$1 -> $2 (${found:-absent})"
}

programs=(tavro-serial-console tavro-send tavro-sim)
for program in "${programs[@]}"; do
  expect_file "$app/$program" '^-rwxr-xr-x$'
  expect_link "usr/bin/$program" "../libexec/tavro-serial-console/$program"
done
expect_file "$app/RedPulse.ico" '^-rw-r--r--$'
expect_file "$app/Quellwave_RGB_820x185.png" '^-rw-r--r--$'
expect_file usr/share/applications/tavro-serial-console.desktop '^-rw-r--r--$'
for size in 16 24 32 48 64 128 256; do
  expect_file "usr/share/icons/hicolor/${size}x$size/apps/tavro-serial-console.png" '^-rw-r--r--$'
done
man_pages=(tavro-serial-console tavro-send tavro-sim)
for page in "${man_pages[@]}"; do
  expect_file "usr/share/man/man1/$page.1.gz" '^-rw-r--r--$'
done

for library in libqt6widgets6 libqt6serialport6; do
  [[ $depends == *"$library"* ]] || fail "dependency on $library (Depends: $depends)"
done

[[ $bad -eq 0 ]] || exit 1

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

# Rendered as man shows them, but with groff's warnings on; any remark on stderr is a fault.
for page in "${man_pages[@]}"; do
  remarks=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings=w -l \
    "$unpacked/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null) || fail "man -l $page.1.gz failed"
  [[ -z $remarks ]] || fail "man -l $page.1.gz: $remarks"
done

# Hints are printed with exit status 0: any output is a fault.
remarks=$(desktop-file-validate "$unpacked/usr/share/applications/tavro-serial-console.desktop" 2>&1) ||
  fail "desktop-file-validate: $remarks"
[[ -z $remarks ]] || fail "desktop-file-validate: $remarks"

[[ $bad -eq 0 ]] || exit 1
echo "Package complete: $deb"
