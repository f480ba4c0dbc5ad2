#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test of one preset (default: native).
#   scripts/test.sh [PRESET]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
preset=${1:-native}
scripts/build.sh "$preset"
ctest --preset "$preset" -j "$(nproc)"
