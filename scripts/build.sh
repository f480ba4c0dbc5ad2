#!/usr/bin/env bash
# Configures and builds one preset (default: native) after installing what is missing.
#   scripts/build.sh [PRESET]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
preset=${1:-native}
case "$preset" in
  windows) scripts/install-deps.sh windows ;;
  clang) scripts/install-deps.sh native fuzz ;;
  *) scripts/install-deps.sh native ;;
esac
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
