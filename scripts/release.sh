#!/usr/bin/env bash
# Builds the release packages into dist/: the Debian package of the console program,
# tavorin-cli_VERSION_ARCH.deb (the release preset, with Debian's hardening flags), and the zip
# of the Windows programs, tavorin-VERSION-win64.zip (the windows preset's build, installed
# stripped and zipped), with their SHA-256 sums in dist/SHA256SUMS. Only what the packages hold
# is built, with every processor.
#
# The same commit gives the same bytes on every machine: SOURCE_DATE_EPOCH is the commit's time
# (unless it is set already), the build's paths stay out of the programs, the PE time stamps are
# 0, and the archives' entries are sorted and dated SOURCE_DATE_EPOCH.
#
#   scripts/release.sh        (JOBS=N to build with N jobs; the default is every processor)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=${JOBS:-$(nproc)}
scripts/install-deps.sh native release windows
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
export SOURCE_DATE_EPOCH
# The locale and time zone that sorting and dates would otherwise take from the machine.
export LC_ALL=C TZ=UTC

# Debian's hardening flags (fortified functions, stack protector, RELRO with immediate binding).
hardening() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake --preset release --fresh \
  -DCMAKE_CXX_FLAGS="$(hardening CPPFLAGS) $(hardening CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(hardening LDFLAGS)" >/dev/null
cmake --build --preset release -j "$jobs"
rm -rf build-release/packages
cpack --preset release >/dev/null

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target Tavorin tavorin-cli
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
stage=build-windows/packages/tavorin-$version-win64
rm -rf build-windows/packages
cmake --install build-windows --strip --prefix "$stage" >/dev/null

rm -rf dist
mkdir dist
cp build-release/packages/*.deb dist/
/usr/bin/python3 scripts/zip-dir.py "$stage" "dist/tavorin-$version-win64.zip"
(cd dist && sha256sum -- * >SHA256SUMS)
echo "release: dist/"
ls -l dist
