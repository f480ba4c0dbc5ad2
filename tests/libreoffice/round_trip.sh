#!/usr/bin/env bash
# TAGNAME.CSV through a real spreadsheet, as an engineer edits it: export, open the CSV in
# LibreOffice Calc (headless) as GBK, save it as CSV again, import that file, export again. The
# second export must equal the first byte for byte, and the import of Calc's file must be silent.
#
#   round_trip.sh TAVORIN_CLI
#
# Exits 77 (ctest: skipped) when LibreOffice is not installed.
#
# Calc rewrites what it reads: LF line ends, rows padded with commas to the widest row less the
# trailing comma, quotes only where a cell holds a comma or a quote, and with the columns read as
# Standard numbers in its own form (100.0000 becomes 100, 3.4e38 becomes 3.40282346638529E+38).
# The import reads all of that back to the same records. Texts that look like numbers (leading
# zeros, 1e3, 1/2, TRUE) survive only when the columns are read as Text, which is how an engineer
# opens such a file; the cases below use both settings. One rewrite the import cannot undo: a
# tiny negative value, exported as -0.0000, comes back as 0.0000 (a spreadsheet has no negative
# zero), so the fixtures hold none.
set -u
cli=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
examples=$here/../../examples

# shellcheck source=calc.sh
. "$here/calc.sh"
passed=0

# Calc's CSV filter options: separator 44 (,), text delimiter 34 ("), character set 61 (code page
# 936; the names GBK or CP936 silently fall back to UTF-8), from line 1, column formats, language
# 1033. On reading, quoted cells stay text; on saving, cells are written as shown.
all_text=$(for i in $(seq 1 64); do printf '%s%d/2' "${sep-}" "$i"; sep=/; done)
save_filter="csv:Text - txt - csv (StarCalc):44,34,61,1,,1033,false,true,true"

to_utf8() { iconv -f CP936 -t UTF-8 -c "$1"; }

# Opens IN in Calc with the column formats COLUMNS (empty: Standard) and saves it as OUT.
calc_resave() {
  local in=$1 out=$2 columns=$3 outdir
  outdir=$(mktemp -d "$work/calc.XXXX")
  calc --infilter="Text - txt - csv (StarCalc):44,34,61,1,$columns,1033,true" \
    --convert-to "$save_filter" --outdir "$outdir" "$in" >"$outdir.log" 2>&1
  local status=$?
  # soffice exits 0 even when it converted nothing: the file is the only evidence.
  if [ ! -s "$outdir/$(basename "$in")" ]; then
    echo "soffice (status $status) wrote no $(basename "$in"):"
    cat "$outdir.log"
    return 1
  fi
  mv "$outdir/$(basename "$in")" "$out"
}

# Prints the first differing lines of A, Calc's B and C, in UTF-8.
show_difference() {
  local dir=$1
  echo "  first differing lines (A: first export, B: saved by Calc, C: export after its import):"
  paste -d '\n' <(to_utf8 "$dir/A.csv" | sed 's/\r$//; s/^/  A: /') \
    <(to_utf8 "$dir/B.csv" | sed 's/^/  B: /') \
    <(to_utf8 "$dir/C.csv" | sed 's/\r$//; s/^/  C: /') |
    awk 'NR % 3 == 1 { a = $0; next }
         NR % 3 == 2 { b = $0; next }
         { if (substr(a, 6) != substr($0, 6) && shown++ < 5) print a "\n" b "\n" $0 }'
  diff <(to_utf8 "$dir/A.csv") <(to_utf8 "$dir/C.csv") | head -20 | sed 's/^/  /'
}

# round_trip NAME SOURCE_CSV_GBK COLUMNS: the project gets SOURCE as TAGNAME.CSV and the example
# project's DEVICE.DRV; its import gives the records that A.csv is the export of.
round_trip() {
  case_name=$1
  local source=$2 columns=$3 dir=$work/$1
  local project=$dir/project
  mkdir -p "$project"
  cp "$source" "$project/TAGNAME.CSV"
  cp "$examples/DEVICE.DRV" "$project/DEVICE.DRV"
  # The fixtures hold numbers beyond their fields on purpose, which the first import names (exit
  # status 3); the files that the export and Calc write afterwards import without a finding.
  "$cli" import --yes "$project" >"$work/out" 2>"$work/err" || [ $? -eq 3 ] || {
    fail "$case_name: first import: $(cat "$work/err")"
    return
  }
  cli_ok "$case_name: first export" export "$project" || return
  cp "$project/TAGNAME.CSV" "$dir/A.csv"
  calc_resave "$dir/A.csv" "$dir/B.csv" "$columns" || {
    fail "$case_name: Calc did not save the CSV"
    return
  }
  cp "$dir/B.csv" "$project/TAGNAME.CSV"
  cli_ok "$case_name: import of Calc's file" import --yes "$project" || return
  cli_ok "$case_name: second export" export "$project" || return
  cp "$project/TAGNAME.CSV" "$dir/C.csv"
  if ! cmp -s "$dir/A.csv" "$dir/C.csv"; then
    fail "$case_name: the export after Calc differs from the first export"
    show_difference "$dir"
    return
  fi
  passed=$((passed + 1))
}

gbk() {  # the UTF-8 fixture FILE as GBK with CR LF row ends (a line end inside quotes stays LF)
  awk '{ quotes += gsub(/"/, "&"); printf "%s%s\n", $0, (quotes % 2 ? "" : "\r") }' "$here/$1" |
    iconv -f UTF-8 -t GBK >"$work/$1"
  echo "$work/$1"
}

round_trip example-standard "$examples/TAGNAME.CSV" ""
round_trip example-text "$examples/TAGNAME.CSV" "$all_text"
round_trip numbers-standard "$(gbk numbers.csv)" ""
round_trip texts-as-text "$(gbk texts.csv)" "$all_text"

echo "libreoffice round trip: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
