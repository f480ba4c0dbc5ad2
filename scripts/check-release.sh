#!/usr/bin/env bash
# The release as a user meets it (CI):
#   1. the plain build without the presets, `cmake -S . -B DIR -DCMAKE_BUILD_TYPE=Release`,
#      natively (build-plain/, whose tests run too) and with the MinGW toolchain file
#      (build-plain-mingw/);
#   2. scripts/release.sh, which makes dist/, and again in a copy of the sources elsewhere: the
#      two releases must be the same bytes;
#   3. the Debian package: lintian finds no error and no warning; installed with dpkg -i:
#      `tavorin-cli --version`, `man -l` of the installed manual page, an export and an import of
#      the installed example project with the installed program; the package is removed again at
#      the end;
#   4. the zip unpacked into an empty directory, and both programs started from there under wine:
#      `tavorin-cli.exe --version` and a conversion, and Tavorin.exe opening its main window in
#      the end-to-end driver (tests/win32/run-e2e.sh, which also checks the version resources).
#
#   scripts/check-release.sh      (as root, or with sudo for dpkg; JOBS=N builds with N jobs)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source_dir=$PWD
jobs=${JOBS:-$(nproc)}
scripts/install-deps.sh native release windows
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

step() { printf '== check-release: %s\n' "$*"; }
fail() {
  printf 'check-release: FAIL %s\n' "$*" >&2
  exit 1
}

work=$(mktemp -d)
installed_package=no
cleanup() {
  [ "$installed_package" = no ] || "${sudo[@]}" dpkg -r tavorin-cli >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

step "the plain Release build: natively, with its tests, and with the MinGW toolchain file"
# A plain configure leaves warnings as warnings, so that a newer compiler still builds; CI asks
# for errors, as the presets do.
cmake -S . -B "$work/configured" >/dev/null
grep -qx 'TAVORIN_WARNINGS_AS_ERRORS:BOOL=OFF' "$work/configured/CMakeCache.txt" ||
  fail "a plain configure makes warnings errors"
cmake -S . -B build-plain -DCMAKE_BUILD_TYPE=Release -DTAVORIN_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-plain -j "$jobs" >/dev/null
ctest --test-dir build-plain -j "$jobs" --output-on-failure >/dev/null
cmake --no-warn-unused-cli -S . -B build-plain-mingw -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTAVORIN_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-plain-mingw -j "$jobs" >/dev/null

step "cmake --install of the plain builds"
installed() {  # installed DIR: the files under DIR, one a line, sorted
  (cd "$1" && find . -type f | sed 's|^\./||' | sort)
}
examples="examples/DEVICE.DRV examples/TAGNAME.CSV examples/TAGNAME.DB"
cmake --install build-plain --prefix "$work/plain" >/dev/null
want=$(printf '%s\n' bin/tavorin-cli share/man/man1/tavorin-cli.1.gz \
  $(printf 'share/doc/tavorin-cli/%s ' README.md formats.md copyright changelog.gz $examples) | sort)
[ "$(installed "$work/plain")" = "$want" ] ||
  fail "cmake --install of build-plain gives $(installed "$work/plain" | tr '\n' ' ')"
# The manual page names the documents where they were installed.
zcat "$work/plain/share/man/man1/tavorin-cli.1.gz" | grep -qF "$work/plain/share/doc/tavorin-cli/formats.md" ||
  fail "the manual page installed into $work/plain does not name its documents there"
cmake --install build-plain-mingw --prefix "$work/plain-mingw" >/dev/null
want_windows=$(printf '%s\n' LICENSE.txt README.txt Tavorin.exe formats.txt tavorin-cli.exe \
  third-party-notices.txt $examples | sort)
[ "$(installed "$work/plain-mingw")" = "$want_windows" ] ||
  fail "cmake --install of build-plain-mingw gives $(installed "$work/plain-mingw" | tr '\n' ' ')"

step "scripts/release.sh, twice, in two places"
# The same commit: the same SOURCE_DATE_EPOCH for both; the copy holds the files of this checkout
# as they are, in another directory.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
JOBS=$jobs scripts/release.sh >/dev/null
mkdir "$work/again"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  xargs -0 cp --parents -t "$work/again"
(cd "$work/again" && JOBS=$jobs scripts/release.sh >/dev/null)
for file in dist/*; do
  cmp "$file" "$work/again/$file" || fail "the release is not reproducible: $file differs"
done
echo "two releases, byte for byte the same: $(cd dist && echo *)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-release/CMakeCache.txt)
[ -n "$version" ] || fail "no project version in build-release/CMakeCache.txt"
deb=$(ls dist/tavorin-cli_"$version"_*.deb)
zip=dist/tavorin-$version-win64.zip
[ -f "$zip" ] || fail "no $zip"
(cd dist && sha256sum --quiet -c SHA256SUMS) || fail "dist/SHA256SUMS does not match"

step "what the README shows of the release"
# The README names the release's files and the output of --version with VERSION for the version.
for file in dist/*; do
  name=$(basename "$file")
  [ "$name" = SHA256SUMS ] && continue
  grep -qF "${name//$version/VERSION}" README.md || fail "the README does not name $name"
done
shown=$(sed -n 's/^tavorin-cli --version *# *//p' README.md)
[ "$shown" = "$(build-release/bin/tavorin-cli --version | sed "s/$version/VERSION/")" ] ||
  fail "the README shows --version as \"$shown\""
! grep -nF "$version" README.md docs/windows-readme.txt || fail "the README types the version $version"

step "the Debian package $deb"
# lintian's info tags remain (binary-has-unneeded-section .comment: the compiler's version note;
# hardening-no-fortify-functions: copies whose sizes only the run knows); anything graver fails.
lintian_out=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $lintian_out"
echo "lintian: ${lintian_out:-nothing to say}"
[ "$(dpkg-deb -f "$deb" Package)" = tavorin-cli ] || fail "the package is not named tavorin-cli"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package is not of version $version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependencies found by dpkg-shlibdeps"
installed_package=yes
"${sudo[@]}" dpkg -i "$deb" >/dev/null
[ "$(command -v tavorin-cli)" = /usr/bin/tavorin-cli ] || fail "tavorin-cli is not /usr/bin/tavorin-cli"
tavorin-cli --version
tavorin-cli --version | grep -qF "$version" || fail "tavorin-cli --version does not show $version"
page=/usr/share/man/man1/tavorin-cli.1.gz
dpkg -L tavorin-cli | grep -qx "$page" || fail "the package does not install $page"
# Read as a user of its Chinese texts reads it, in a UTF-8 locale: the C locale has no glyph
# for them.
manual=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || fail "man -l $page: $(cat "$work/man.err")"
grep -q "EXIT STATUS" <<<"$manual" && grep -q "tavorin-cli export" <<<"$manual" ||
  fail "man -l $page shows no manual page"
echo "man -l $page: $(wc -l <<<"$manual") lines"
doc=/usr/share/doc/tavorin-cli
for file in README.md formats.md copyright changelog.gz examples/TAGNAME.DB examples/TAGNAME.CSV examples/DEVICE.DRV; do
  [ -f "$doc/$file" ] || fail "the package does not install $doc/$file"
done
# The conversions with the installed program on a copy of the installed example project.
cp -r "$doc/examples" "$work/example"
(cd "$work" && tavorin-cli export example)
cmp "$work/example/TAGNAME.CSV" "$doc/examples/TAGNAME.CSV" ||
  fail "the export of the example's TAGNAME.DB differs from its TAGNAME.CSV"
(cd "$work" && tavorin-cli import --yes example)
cmp "$work/example/TAGNAME.DB" "$doc/examples/TAGNAME.DB" ||
  fail "the import of the example's TAGNAME.CSV differs from its TAGNAME.DB"
echo "export and import of $doc/examples: identical files"
"${sudo[@]}" dpkg -r tavorin-cli >/dev/null
installed_package=no
[ ! -e /usr/bin/tavorin-cli ] || fail "dpkg -r left /usr/bin/tavorin-cli"

step "the zip $zip"
mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked"
top=$work/unpacked/tavorin-$version-win64
[ -d "$top" ] || fail "the zip holds no directory tavorin-$version-win64"
[ "$(installed "$work/unpacked")" = "$(printf '%s\n' "$want_windows" | sed "s|^|tavorin-$version-win64/|")" ] ||
  fail "the zip holds $(installed "$work/unpacked" | tr '\n' ' ')"
head -c 3 "$top/README.txt" | cmp -s - <(printf '\xef\xbb\xbf') || fail "README.txt has no UTF-8 mark"
# The Windows programs run with the windows preset's wine prefix and end-to-end driver.
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target tavorin-e2e >/dev/null
wine_run=$source_dir/build-windows/wine-run.sh
cli_version=$(cd "$top" && timeout 300 "$wine_run" tavorin-cli.exe --version | tr -d '\r')
echo "$cli_version"
grep -qF "$version" <<<"$cli_version" || fail "tavorin-cli.exe --version does not show $version"
cp -r "$top/examples" "$work/example-win"
(cd "$work" && timeout 300 "$wine_run" "$top/tavorin-cli.exe" export example-win)
cmp "$work/example-win/TAGNAME.CSV" "$top/examples/TAGNAME.CSV" ||
  fail "tavorin-cli.exe: the export of the example differs from its TAGNAME.CSV"
if ! timeout 900 tests/win32/run-e2e.sh build-windows . "$top/Tavorin.exe" first-start version \
  >"$work/e2e.out" 2>&1; then
  cat "$work/e2e.out"
  fail "Tavorin.exe from the zip: the end-to-end driver failed"
fi
echo "Tavorin.exe from the zip, end to end: $(tail -n 1 "$work/e2e.out")"

step "all passed"
