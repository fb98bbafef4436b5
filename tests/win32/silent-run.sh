#!/bin/sh
# A whole silent run of the Windows program under Wine, in a fresh folder holding the program and
# the Windows build's shipped store: it must end with status 0 and write an archive that unzip
# accepts, holding the registry editor's export of a key made here in Wine's registry, that no
# other user may read. A start that would open the window must end with status 1 and say why.
#   silent-run.sh WINE RUNTIME_FOLDER WORK_FOLDER
set -eu
wine=$1
runtime=$2
work=$3

rm -rf "$work"
mkdir -p "$work"
cp "$runtime/Morvane.exe" "$work/"
cp -r "$runtime/Morvane Package" "$work/"
cd "$work"

key='HKEY_CURRENT_USER\Software\Morvane'
value="Probe $$"
"$wine" reg add "$key" /v "$value" /d 'line "one"' /f >/dev/null
status=0
"$wine" Morvane.exe silent >run.out 2>run.err || status=$?
"$wine" reg delete "$key" /v "$value" /f >/dev/null

fail() {
  echo "$1" >&2
  cat run.err >&2
  exit 1
}
[ "$status" -eq 0 ] || fail "Morvane.exe silent ended with status $status"
set -- BugReports/*.zip
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single archive in BugReports"
archive=$1
unzip -tq "$archive" || fail "unzip does not accept $archive"
# Under Wine a file of its owner's alone reads back as the system account's entry and the
# user's (see AccessList.h), and its Linux mode lets no other user in.
access=$("$wine" "$runtime/AccessOf.exe" "$archive" | tr -d '\r')
[ "$access" = 'allow S-1-5-18 full access; allow this user full access' ] || fail "the archive's access: $access"
case $(stat -c %A "$archive") in
*---) ;;
*) fail "other Linux users may reach the archive: $(stat -c %A "$archive")" ;;
esac
unzip -p "$archive" Morvane/HKCU_Software_Morvane.reg | iconv -f UTF-16 -t UTF-8 | tr -d '\r' >export.txt
grep -qx 'Windows Registry Editor Version 5.00' export.txt || fail "the export is not the registry editor's"
grep -qxF '[HKEY_CURRENT_USER\Software\Morvane]' export.txt || fail "the export misses its key"
grep -qxF "\"$value\"=\"line \\\"one\\\"\"" export.txt || fail "the export misses the value made for the test"

status=0
"$wine" Morvane.exe >window.out 2>window.err || status=$?
[ "$status" -eq 1 ] || fail "a start without \"silent\" ended with status $status"
grep -q 'start it as "Morvane silent"' window.err || fail "a start without \"silent\" does not say why it ends"
echo "silent run: $archive accepted ($(stat -c %A "$archive"), access: $access), export of $key holds the test's value"
