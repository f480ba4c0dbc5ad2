#!/usr/bin/env bash
# Runs a Windows program under wine as an ordinary user, with a wine prefix of that user's own,
# when the tests run as root: root under wine may write any file, so a read-only file is only
# read-only for another user.
#
#   run-as-user.sh WINE_RUN PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
wine_run=$1
shift
export TAVORIN_READ_ONLY_ENFORCED=1
if [ "$(id -u)" -ne 0 ]; then
  exec "$wine_run" "$@"
fi
home="$(dirname "$wine_run")/wine-user"
mkdir -p "$home"
chown nobody:nogroup "$home"
exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env HOME="$home" USER=nobody TAVORIN_WINEPREFIX="$home/prefix" "$wine_run" "$@"
