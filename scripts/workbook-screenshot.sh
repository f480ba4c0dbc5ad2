#!/usr/bin/env bash
# Takes docs/workbook-in-calc.png: the example project's TAGNAME.XLSX open in LibreOffice Calc on
# a virtual display, with the drop-down list of an enumeration column open.
#
#   scripts/workbook-screenshot.sh [BUILD_DIR]     (default: build, the native preset's)
#
# It needs Calc with its window (Debian's libreoffice-calc and libreoffice-gtk3, which replace
# the libreoffice-calc-nogui that the tests use; both convert headless alike), Xvfb, xdotool and
# ImageMagick. Run by hand; the tests do not need it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'kill "${office:-}" "${display:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir "$work/project"
cp "$root"/examples/{DEVICE.DRV,TAGNAME.DB} "$work/project/"
"$build/bin/tavorin-cli" export --format xlsx "$work/project"

Xvfb :91 -screen 0 1280x800x24 >/dev/null 2>&1 &
display=$!
export DISPLAY=:91
sleep 1
soffice --calc --norestore --nologo "-env:UserInstallation=file://$work/office" \
  "$work/project/TAGNAME.XLSX" >/dev/null 2>&1 &
office=$!
window=
for _ in $(seq 60); do
  window=$(xdotool search --name TAGNAME 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || { echo "workbook-screenshot: Calc showed no window" >&2; exit 1; }
sleep 3
# Cell H2 of the first sheet, 记录数据方式, and its list of words. There is no window manager:
# the keyboard goes to Calc's window when it is given the focus.
xdotool windowfocus "$window" 2>/dev/null
xdotool key --window "$window" ctrl+Home
for _ in $(seq 7); do xdotool key --window "$window" Right; done
xdotool key --window "$window" Down
sleep 0.5
xdotool key --window "$window" alt+Down
sleep 1.5
import -window root "$work/screen.png"
convert "$work/screen.png" -crop 1166x700+57+50 +repage "$root/docs/workbook-in-calc.png"
echo "workbook-screenshot: docs/workbook-in-calc.png"
