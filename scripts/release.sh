#!/usr/bin/env bash
# Builds the release packages into dist/: the Debian package of the console program,
# tavorin-cli_VERSION_ARCH.deb (the release preset), and the zip of the Windows programs,
# tavorin-VERSION-win64.zip (the windows preset), with their SHA-256 sums in dist/SHA256SUMS.
#
#   scripts/release.sh        (JOBS=N to build with N jobs; the default is every processor)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=${JOBS:-$(nproc)}
scripts/install-deps.sh native release windows

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
rm -rf build-release/packages
cpack --preset release >/dev/null

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target Tavorin tavorin-cli
rm -rf build-windows/packages
cpack --preset windows >/dev/null

rm -rf dist
mkdir dist
cp build-release/packages/*.deb build-windows/packages/*.zip dist/
(cd dist && sha256sum -- * >SHA256SUMS)
echo "release: dist/"
ls -l dist
