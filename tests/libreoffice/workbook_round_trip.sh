#!/usr/bin/env bash
# TAGNAME.XLSX through a real spreadsheet: export the workbook, let LibreOffice Calc (headless)
# open it and save it again as a workbook, import that, and export again. The tags must come back
# the same (compared as the CSV that the export writes of them), with no warning. And Calc,
# converting our workbook to CSV, must read every cell as written: a tag named 001 and a
# description =1+1 stay texts, not the number 1 and the formula's 2.
#
#   workbook_round_trip.sh TAVORIN_CLI
#
# Exits 77 (ctest: skipped) when LibreOffice is not installed.
set -u
cli=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# shellcheck source=calc.sh
. "$here/calc.sh"

# Converts IN with Calc to the filter FILTER into the directory OUT.
calc_convert() {
  local in=$1 filter=$2 out=$3
  mkdir -p "$out"
  calc --convert-to "$filter" --outdir "$out" "$in" >"$out.log" 2>&1
}

project=$work/project
tricky_project "$project"

cli_ok "the first import" import --yes "$project" || exit 1
cli_ok "the workbook export" export --format xlsx "$project" || exit 1
cli_ok "the workbook import" import --yes --format xlsx "$project" || exit 1
cli_ok "the CSV export" export "$project" || exit 1
cp "$project/TAGNAME.CSV" "$work/ours.csv"

# Calc saves our workbook again; the import of its workbook gives the same tags, silently.
calc_convert "$project/TAGNAME.XLSX" xlsx "$work/resaved"
resaved=$(ls "$work/resaved"/TAGNAME.* 2>/dev/null | head -n 1)  # Calc names it TAGNAME.xlsx
if [ -z "$resaved" ] || [ ! -s "$resaved" ]; then
  fail "Calc wrote no workbook: $(cat "$work/resaved.log")"
else
  cp "$resaved" "$project/TAGNAME.XLSX"
  if cli_ok "the import of Calc's workbook" import --yes --format xlsx "$project"; then
    [ -s "$work/err" ] && fail "the import of Calc's workbook warned: $(cat "$work/err")"
    cli_ok "the CSV export of its tags" export "$project"
    if ! cmp -s "$project/TAGNAME.CSV" "$work/ours.csv"; then
      fail "Calc's workbook imports to other tags:"
      diff <(iconv -f CP936 -t UTF-8 "$work/ours.csv") \
        <(iconv -f CP936 -t UTF-8 "$project/TAGNAME.CSV") | head -20
    fi
  fi
fi

# Calc reads our workbook's cells as written: every sheet to CSV (UTF-8), texts as texts.
cli_ok "the workbook export for Calc's CSV" export --format xlsx "$project" || exit 1
calc_convert "$project/TAGNAME.XLSX" \
  "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false,false,-1" "$work/csv"
sheet=$work/csv/TAGNAME-内存信息.csv
if [ ! -s "$sheet" ]; then
  fail "Calc wrote no CSV of the sheet 内存信息: $(ls "$work/csv") $(cat "$work/csv.log")"
else
  for row in "001,内存信息,=1+1,1-2,1E3,是,否" "TRUE,内存信息,@SUM(A1),0.5,12345678901234567890,否,是"; do
    grep -qxF "$row" <(sed 's/^\xEF\xBB\xBF//; s/\r$//' "$sheet") || fail "Calc did not read the row $row as written: $(cat "$sheet")"
  done
fi

finish
