#!/usr/bin/env bash
# Checks, from its listing, that a tavro-serial-console .deb holds everything the console needs:
# the program with its icon and logo beside it, tavro-send, the simulator, their links in
# /usr/bin, the desktop entry, the menu icons, the manual pages, the copyright file, the
# changelog and the AppStream metadata; then that the packaged manual pages render without a
# warning, the desktop entry and the metadata validate without a remark, lintian finds nothing
# to say, and every program is built hardened and stripped as Debian builds its own.
# Needs man-db, groff-base, desktop-file-utils, appstream, lintian, devscripts and binutils.
# Usage: check_package.sh PACKAGE.deb
set -euo pipefail

deb=${1:?usage: check_package.sh PACKAGE.deb}
app=usr/libexec/tavro-serial-console

listing=$(dpkg-deb -c "$deb")
depends=$(dpkg-deb -f "$deb" Depends)
version=$(dpkg-deb -f "$deb" Version)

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
doc=usr/share/doc/tavro-serial-console
expect_file "$doc/copyright" '^-rw-r--r--$'
expect_file "$doc/changelog.gz" '^-rw-r--r--$'
metainfo=usr/share/metainfo/com.quellwave.tavro_serial_console.metainfo.xml
expect_file "$metainfo" '^-rw-r--r--$'

for library in libqt6widgets6 libqt6serialport6 libqt6svg6; do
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

# The copyright file is written from the About text: both of its licences must be there.
for licence in Quellwave-EULA Expat; do
  grep -qx "License: $licence" "$unpacked/$doc/copyright" || fail "copyright: no $licence licence"
done
changelog_version=$(gzip -dc "$unpacked/$doc/changelog.gz" | sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p')
[[ $changelog_version == "$version" ]] ||
  fail "changelog.gz starts at ${changelog_version:-no version}, the package is $version"

# The screenshot is on the maker's site, which the check does not reach.
if ! remarks=$(appstreamcli validate --pedantic --strict --no-net "$unpacked/$metainfo" 2>&1); then
  fail "appstreamcli validate: $remarks"
elif [[ $remarks != *"Validation was successful."* || $(wc -l <<<"$remarks") -ne 1 ]]; then
  fail "appstreamcli validate: $remarks"
fi

# Any tag is a fault, at every level, but one: lintian cannot tell a program that has no call
# for fortify to check at run time from one built without _FORTIFY_SOURCE; the hardening check
# below decides that one.
status=0
remarks=$(lintian --pedantic --display-info --display-experimental --color never \
  --suppress-tags hardening-no-fortify-functions --fail-on error,warning,info,pedantic,experimental \
  "$deb" 2>&1) || status=$?
remarks=$(grep -vx 'running with root privileges is not recommended!' <<<"$remarks" || true)
[[ $status -eq 0 && -z $remarks ]] || fail "lintian (exit status $status): $remarks"

# What hardening-check calls PIE, stack protector, relro and bindnow must be there in each
# program. Fortify leaves a trace only where it checks a call's size at run time; a program
# whose calls were proven safe when compiled, or copy into buffers of unknown size, reports
# "only unprotected functions" however it was built. The three share one set of flags
# (tavro_build_options), so such a program passes as long as another one shows checked calls.
fortified=0
unproven=()
for program in "${programs[@]}"; do
  binary=$unpacked/$app/$program
  report=$(hardening-check "$binary" || true)
  for property in "Position Independent Executable" "Stack protected" "Read-only relocations" \
    "Immediate binding"; do
    grep -qx " $property: yes" <<<"$report" || fail "$program is not hardened: $report"
  done
  case $(sed -n 's/^ Fortify Source functions: //p' <<<"$report") in
    yes*) fortified=$((fortified + 1)) ;;
    "no, only unprotected functions found!" | unknown*) unproven+=("$program") ;;
    *) fail "$program: $report" ;;
  esac
  sections=$(readelf --section-headers --wide "$binary")
  [[ $sections != *" .symtab "* ]] || fail "$program is not stripped"
  [[ $sections != *" .comment "* ]] || fail "$program keeps its .comment section"
done
((fortified > 0)) || fail "no program shows fortified calls: built without _FORTIFY_SOURCE?"

[[ $bad -eq 0 ]] || exit 1
if [[ ${#unproven[@]} -gt 0 ]]; then
  echo "Built with the same flags, no call that fortify checks at run time: ${unproven[*]}"
fi
echo "Package complete: $deb"
