#!/usr/bin/env bash
# Installs the Debian packages that the project needs, and nothing that is already there.
#
#   scripts/install-deps.sh [GROUP...]
#
# Each GROUP names a list in scripts/packages/GROUP.txt (one package a line, '#' starts a
# comment). Without arguments the "native" group is installed. Runs apt-get update at most once,
# and not at all when every package is present, so a second run is quick.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(native)

wanted=()
for group in "${groups[@]}"; do
  list="$here/packages/$group.txt"
  if [ ! -f "$list" ]; then
    echo "install-deps: no package list $list" >&2
    exit 2
  fi
  while read -r pkg _; do
    [ -n "$pkg" ] && wanted+=("$pkg")
  done < <(sed -e 's/#.*//' "$list")
done

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
