# What the LibreOffice tests share, sourced after `set -u`: the skip (exit 77, ctest's "skipped")
# when LibreOffice is not installed (scripts/install-deps.sh libreoffice), what the script tests
# of the console program share (tests/support/cli_script.sh: the work directory, the private
# home, fail, cli_ok, tricky_project, finish), and a private profile so that no user settings,
# first-start dialogs or locks get in.
#
# Defines soffice and calc SOFFICE-ARGUMENT... (Calc headless in the private profile, given at
# most two minutes).
soffice=$(command -v soffice || command -v libreoffice) || {
  echo "LibreOffice (soffice) is not installed: skipped"
  exit 77
}

# shellcheck source=../support/cli_script.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/cli_script.sh"

calc() {
  timeout 120 "$soffice" --headless --norestore --nolockcheck \
    "-env:UserInstallation=file://$work/profile" "$@"
}
