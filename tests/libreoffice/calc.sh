# What the LibreOffice tests share, sourced after `set -u`: the skip (exit 77, ctest's "skipped")
# when LibreOffice is not installed (scripts/install-deps.sh libreoffice), a work directory kept
# after a failure, a private profile and home so that no user settings, first-start dialogs or
# locks get in, and the counting of failures.
#
# Defines soffice, work, failures, fail MESSAGE, calc SOFFICE-ARGUMENT... (Calc headless in the
# private profile, given at most two minutes) and cli_ok WHAT ARGUMENT... (the console program,
# $cli, with its output in $work/out and $work/err; unless it exits 0, WHAT fails with its status
# and its stderr, and cli_ok returns 1).
soffice=$(command -v soffice || command -v libreoffice) || {
  echo "LibreOffice (soffice) is not installed: skipped"
  exit 77
}

work=$(mktemp -d)
failures=0
trap '[ "$failures" -eq 0 ] && rm -rf "$work" || echo "files kept in $work"' EXIT
export HOME=$work/home LC_ALL=C.UTF-8
mkdir -p "$HOME"

fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

calc() {
  timeout 120 "$soffice" --headless --norestore --nolockcheck \
    "-env:UserInstallation=file://$work/profile" "$@"
}

cli_ok() {
  local what=$1 status=0
  shift
  "$cli" "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 0 ] && return 0
  fail "$what: tavorin-cli $* exited $status: $(cat "$work/err")"
  return 1
}
