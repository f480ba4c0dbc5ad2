#!/usr/bin/env bash
# The end-to-end tests of Tavorin.exe under wine on a virtual X display of their own:
#
#   run-e2e.sh BUILD_DIR SOURCE_DIR [TAVORIN_EXE SCENARIO...]
#
# With TAVORIN_EXE (a Tavorin.exe elsewhere, such as one unpacked from the release zip), the
# driver runs the named scenarios on that program, and the window tests are left out.
#
# Starts Xvfb and a wine server with a wine prefix of its own (BUILD_DIR/wine-e2e), runs the
# driver program tavorin-e2e.exe, and stops both again, whatever happens. Every step is bounded in
# time. The programs run on a 1280×800 desktop at 100 %, then on one of 1024×600, then at 150 %.
# With TAVORIN_E2E_SHOTS=DIR it also leaves screenshots of the windows in DIR. Exit status: the driver's (0 all passed), 77 when Xvfb or wine is missing.
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
program=$build/bin/Tavorin.exe
scenarios=()
if [ $# -ge 3 ]; then
  program=$(realpath "$3")
  scenarios=("${@:4}")
fi
wine_run="$build/wine-run.sh"

for tool in Xvfb wine wineserver; do
  command -v "$tool" >/dev/null || { echo "run-e2e: $tool is missing; skipped"; exit 77; }
done
[ -x "$wine_run" ] || { echo "run-e2e: $wine_run is missing; skipped"; exit 77; }

export TAVORIN_WINEPREFIX="$build/wine-e2e"
export WINEPREFIX="$TAVORIN_WINEPREFIX"
work="$build/e2e-work"
rm -rf "$work"
mkdir -p "$work"

# A display number that no other X server holds.
display=
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "run-e2e: no free display"; exit 1; }
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"

cleanup() {
  timeout 20 wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done
[ -e "/tmp/.X11-unix/X$display" ] || { echo "run-e2e: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

# The prefix, made once; then one virtual desktop for every program, so that windows are framed,
# maximised and brought to the front as on Windows.
timeout 300 "$wine_run" cmd /c exit >/dev/null 2>&1 || { echo "run-e2e: no wine prefix"; exit 1; }
timeout 60 "$wine_run" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1

# The desktop's size and the scaling (dots per inch: 96 is 100 %, 144 is 150 %) for the programs
# that follow; the wine server starts again, so that the desktop is made anew.
desktop() {
  timeout 20 wineserver -k >/dev/null 2>&1
  timeout 60 "$wine_run" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$1" /f \
    >/dev/null 2>&1
  for key in 'HKCU\Control Panel\Desktop' \
    'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    timeout 60 "$wine_run" reg add "$key" /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null 2>&1
  done
  # The wine server stays up between the programs of the run.
  timeout 20 wineserver -k >/dev/null 2>&1
  timeout 20 wineserver -p >/dev/null 2>&1 || true
}
desktop 1280x800 96

win() { printf 'Z:%s' "${1//\//\\}"; }

# The windows in a process of their own, then the program driven from outside.
ui_status=0
if [ $# -lt 3 ]; then
  timeout 300 "$wine_run" "$build/bin/tavorin_win32_ui_tests.exe" --gtest_brief=1
  ui_status=$?
  [ "$ui_status" -eq 124 ] && echo "run-e2e: the window tests did not finish within 300 s"
fi

# A screenshot of the whole display as DIR/NAME.png, also left in the work directory, where the
# driver waits for it.
convert=/usr/bin/convert  # ImageMagick's, not another program of that name earlier on PATH
[ -x "$convert" ] || convert=convert
shot() {
  timeout 20 xwd -root -silent | timeout 20 "$convert" xwd:- "png:$work/$1.png.tmp" &&
    mv "$work/$1.png.tmp" "$work/$1.png" && cp "$work/$1.png" "$TAVORIN_E2E_SHOTS/"
}
if [ -n "${TAVORIN_E2E_SHOTS:-}" ]; then
  mkdir -p "$TAVORIN_E2E_SHOTS"
  command -v xwd >/dev/null && command -v "$convert" >/dev/null ||
    { echo "run-e2e: screenshots need xwd and ImageMagick's convert"; exit 1; }
fi

# The driver with the scenarios named (all of the ordinary desktop's without a name); its
# status is added to `status`.
status=0
drive() {
  timeout 600 "$wine_run" "$build/bin/tavorin-e2e.exe" "$(win "$program")" \
    "$(win "$work")" "$(win "$source/examples")" "$@" |
    while IFS= read -r line; do
      line=${line%$'\r'}
      case "$line" in
        "shot "*) shot "${line#shot }" ;;
        *) printf '%s\n' "$line" ;;
      esac
    done
  local driven=${PIPESTATUS[0]}
  [ "$driven" -eq 124 ] && echo "run-e2e: the driver did not finish within 600 s"
  [ "$driven" -ne 0 ] && status=$driven
}
if [ "${#scenarios[@]}" -gt 0 ]; then
  drive "${scenarios[@]}"
  exit "$status"
fi
drive

# A small screen: the report dialog stays on it.
desktop 1024x600 96
drive small-screen

# 150 %: the texts still fit their controls.
desktop 1280x800 144
timeout 300 "$wine_run" "$build/bin/tavorin_win32_ui_tests.exe" --gtest_brief=1 \
  --gtest_filter='DialogFitTest.*:ReportDialogTest.*:LayoutTest.*'
scaled_status=$?
drive scaled

# With TAVORIN_E2E_BENCH=1: the window's import of 65,434 tags against the console program's, on
# the ordinary desktop again. (Without it the prefix is left at 150 %: every run begins by setting
# its desktop.)
if [ "${TAVORIN_E2E_BENCH:-}" = 1 ]; then
  desktop 1280x800 96
  drive bench-import
fi

[ "$status" -eq 0 ] && status=$ui_status
[ "$status" -eq 0 ] && status=$scaled_status
exit "$status"
