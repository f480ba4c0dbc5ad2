#!/usr/bin/env bash
# The main job on the bundled example project: installs what is missing, builds, then in a copy
# of examples/ (build/example-project) imports its TAGNAME.CSV into a fresh TAGNAME.DB, exports the
# database again and shows that the two CSV files are identical.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/build.sh native >/dev/null
cli=$PWD/build/bin/tavorin-cli
project=build/example-project
rm -rf "$project"
mkdir -p "$project"
cp examples/TAGNAME.CSV examples/DEVICE.DRV "$project/"

echo "== tavorin-cli import $project"
"$cli" import --yes "$project"
echo "   TAGNAME.DB: $(stat -c %s "$project/TAGNAME.DB") bytes"
echo "== tavorin-cli export $project"
"$cli" export "$project"
echo "== $project/TAGNAME.CSV (shown as UTF-8)"
# head reads the file itself and every later stage reads its input to the end, so that no stage
# writes into a pipe whose reader has gone (pipefail would make that SIGPIPE the script's exit).
head -n 12 "$project/TAGNAME.CSV" | iconv -f GBK -t UTF-8 | sed 's/\r$//'
echo "   ..."
if cmp -s examples/TAGNAME.CSV "$project/TAGNAME.CSV"; then
  echo "== round trip: the exported TAGNAME.CSV is identical to examples/TAGNAME.CSV"
else
  echo "== round trip: the exported TAGNAME.CSV differs from examples/TAGNAME.CSV" >&2
  exit 1
fi
