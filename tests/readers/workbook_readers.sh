#!/usr/bin/env bash
# TAGNAME.XLSX through other readers: Gnumeric (ssconvert), openpyxl, and openpyxl's read-only
# mode. Each reads the exported workbook, and every cell it read must be the cell as written
# (workbook_cells.py); each saves a workbook of what it read, and the import of that workbook must
# give, silently, the very database that the import of the exported workbook gives.
#
#   workbook_readers.sh TAVORIN_CLI gnumeric|openpyxl|openpyxl-read-only
#
# Exits 77 (ctest: skipped) when the reader is not installed (scripts/install-deps.sh readers).
set -u
cli=$1
reader=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3

case $reader in
  gnumeric)
    command -v ssconvert >/dev/null || { echo "ssconvert is not installed: skipped"; exit 77; } ;;
  openpyxl*)
    "$python" -c "import openpyxl" 2>/dev/null || { echo "openpyxl is not installed: skipped"; exit 77; } ;;
  *)
    echo "unknown reader $reader" >&2
    exit 2 ;;
esac

# shellcheck source=../support/cli_script.sh
. "$here/../support/cli_script.sh"

project=$work/project
tricky_project "$project"

# The tags through the CSV, then the workbook of them, and the database and the CSV that the
# import of that workbook gives (its sheets group the tags by type, so its database is the one to
# compare with).
cli_ok "the CSV import" import --yes "$project" || exit 1
cli_ok "the workbook export" export --format xlsx "$project" || exit 1
cp "$project/TAGNAME.XLSX" "$work/ours.xlsx"
cli_ok "the workbook import" import --yes --format xlsx "$project" || exit 1
cp "$project/TAGNAME.DB" "$work/ours.db"
cli_ok "the CSV export" export "$project" || exit 1
cp "$project/TAGNAME.CSV" "$work/ours.csv"

saved=$work/saved.xlsx
case $reader in
  gnumeric)
    timeout 60 ssconvert --export-type=Gnumeric_Excel:xlsx2 "$work/ours.xlsx" "$saved" \
      >"$work/ssconvert.log" 2>&1 || fail "ssconvert failed: $(cat "$work/ssconvert.log")"
    [ -s "$saved" ] && { "$python" "$here/workbook_cells.py" compare "$work/ours.xlsx" "$saved" ||
      fail "Gnumeric did not read every cell as written"; } ;;
  *)
    timeout 60 "$python" "$here/workbook_cells.py" "$reader" "$work/ours.xlsx" "$saved" ||
      fail "$reader did not read every cell as written" ;;
esac

if [ ! -s "$saved" ]; then
  fail "$reader saved no workbook"
else
  cp "$saved" "$project/TAGNAME.XLSX"
  if cli_ok "the import of the workbook that $reader saved" import --yes --format xlsx "$project"; then
    [ -s "$work/err" ] && fail "the import of the workbook that $reader saved warned: $(cat "$work/err")"
    cmp -s "$project/TAGNAME.DB" "$work/ours.db" ||
      fail "the workbook that $reader saved imports to another database than ours"
    cli_ok "the CSV export of its tags" export "$project" &&
      { cmp -s "$project/TAGNAME.CSV" "$work/ours.csv" ||
        fail "the workbook that $reader saved exports to another CSV than ours"; }
  fi
fi

finish
