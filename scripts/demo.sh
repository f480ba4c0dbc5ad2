#!/usr/bin/env bash
# The main job on the bundled example project: installs what is missing, builds, and runs
# tavorin-cli on a copy of examples/ in build/example-project.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/build.sh native >/dev/null
cli=build/bin/tavorin-cli
project=build/example-project
rm -rf "$project"
mkdir -p "$project"
# A tag database without user tags.
printf 'Brelvantock V7.12\0\0\0\x1a\0\0\0' >"$project/TAGNAME.DB"
(cd build && bin/tavorin-cli set-dir example-project)
echo "Project directory saved in build/TAVORIN.CFG: $(cd build && tr -d '\0' <TAVORIN.CFG | cut -c18-)"
