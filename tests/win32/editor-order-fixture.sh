#!/bin/sh
# Makes the export fixture tests/registry/fixtures/EditorOrderRegedit.reg again: the keys of
# EditorOrderSource.reg are imported into a Wine prefix by Wine's registry editor, exported back
# by it, and removed. Run after changing the source fixture, with the Windows build's prefix:
#   WINEPREFIX=$PWD/build-win/wine-prefix sh tests/win32/editor-order-fixture.sh
set -eu
fixtures=$(cd "$(dirname "$0")/../registry/fixtures" && pwd)
wine=${WINE:-/usr/lib/wine/wine64}
key='HKEY_CURRENT_USER\Software\MorvaneExport'
export WINEDEBUG=-all

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixtures/EditorOrderSource.reg" "$work/source.reg"
cd "$work"
"$wine" reg delete "$key" /f >/dev/null 2>&1 || true
"$wine" regedit /s source.reg
"$wine" regedit /e export.reg "$key"
"$wine" reg delete "$key" /f >/dev/null
cp export.reg "$fixtures/EditorOrderRegedit.reg"
