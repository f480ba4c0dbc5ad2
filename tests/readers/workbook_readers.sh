#!/usr/bin/env bash
# TAGNAME.XLSX through other readers: Gnumeric (ssconvert), openpyxl, and openpyxl's read-only
# mode. Each reads the exported workbook, and every cell it read must be the cell as written
# (workbook_cells.py); each saves a workbook of what it read, and the import of that workbook must
# give, silently, the very database that the import of the CSV gives.
#
#   workbook_readers.sh TAVORIN_CLI gnumeric|openpyxl|openpyxl-read-only
#
# Exits 77 (ctest: skipped) when the reader is not installed (scripts/install-deps.sh readers).
set -u
cli=$1
reader=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
examples=$here/../../examples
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

work=$(mktemp -d)
failures=0
trap '[ "$failures" -eq 0 ] && rm -rf "$work" || echo "files kept in $work"' EXIT
export HOME=$work/home LC_ALL=C.UTF-8
mkdir -p "$HOME"

fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

cli_ok() {
  local what=$1 status=0
  shift
  "$cli" "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 0 ] && return 0
  fail "$what: tavorin-cli $* exited $status: $(cat "$work/err")"
  return 1
}

project=$work/project
mkdir -p "$project"
cp "$examples/DEVICE.DRV" "$project/"
# The example's tags, and texts that a reader likes to reinterpret.
cp "$examples/TAGNAME.CSV" "$project/TAGNAME.CSV"
printf '%s\r\n' "变量名称,变量类型,变量描述,报警组名,初始值,是否WEB发布,退出时是否保存," \
  "001,内存信息,=1+1,1-2,1E3,是,否," "TRUE,内存信息,@SUM(A1), 0.5 ,12345678901234567890,否,是," |
  iconv -f UTF-8 -t CP936 >>"$project/TAGNAME.CSV"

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

if [ "$failures" -eq 0 ]; then
  echo "1 passed, 0 failed"
  exit 0
fi
echo "0 passed, $failures failed"
exit 1
