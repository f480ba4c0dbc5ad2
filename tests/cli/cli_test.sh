#!/usr/bin/env bash
# tavorin-cli end to end in a temporary directory: usage, --help and --version, set-dir, export
# and import (GBK and UTF-8 CSV, the workbook), Ctrl+C at the question, check and its report,
# restore and TAGNAME.BAK, import --merge and check --merge, the export of a part of the project,
# the two warnings of an empty side, links planted as the temporary
# files, pipes and devices in place of the files read, and the project's lock; their messages,
# exit statuses and the files they leave.
#
#   cli_test.sh TAVORIN_CLI VERSION
#
# VERSION is the project's, as "1.0.0". A TAVORIN_CLI whose name holds "wine" (the Windows
# program through wine, tavorin-cli-wine.sh) skips what wine does not give as Windows does:
# Ctrl+C and the question at a terminal, symbolic links, the names in some file errors, and a
# lock taken by flock(1).
set -u
cli=$(realpath "$1")
version=$2
under_wine=false
case "$(basename "$cli")" in *wine*) under_wine=true ;; esac
examples=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../examples" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

check() {  # check NAME EXPECTED_STATUS EXPECTED_STDERR_SUBSTRING -- COMMAND...
  local name=$1 want_status=$2 want_err=$3
  shift 4
  "$@" >"$work/out" 2>"$work/err"
  local status=$?
  if [ "$status" -ne "$want_status" ] || { [ -n "$want_err" ] && ! grep -qF -- "$want_err" "$work/err"; }; then
    fail "$name: status $status (want $want_status), stderr: $(cat "$work/err")"
  fi
}
fail() {  # fail WHAT: counts a failed check and says what failed
  echo "FAIL $*"
  failures=$((failures + 1))
}
same() {  # same FILE_A FILE_B WHAT: fails WHAT unless the two files are byte for byte the same
  cmp -s "$1" "$2" || fail "$3"
}

"$cli" --help | grep -q "set-dir" || fail "--help"
"$cli" --help | grep -q "restore \[N\] \[DIR\]" || fail "--help lists no restore"
[ "$("$cli" --version | tr -d '\r')" = "tavorin-cli $version (database format V7.12)" ] ||
  fail "--version: $("$cli" --version)"
check usage 2 "no command" -- "$cli"
check unknown 2 "unknown command" -- "$cli" frobnicate
check missing-dir 1 "错误信息: 应用程序目录不存在!" -- "$cli" set-dir "$work/nope"
mkdir "$work/项目"
check no-db 1 "错误信息: 此目录下没有变量数据库文件(TAGNAME.DB)!" -- "$cli" set-dir "$work/项目"
[ -e "$work/项目/TAGNAME.DB" ] && fail "the check left a TAGNAME.DB"
check not-gbk 1 "错误信息: 应用程序目录名含有无法用GBK表示的字符!" -- "$cli" set-dir "$work/😀"
[ -e "$work/TAVORIN.CFG" ] && fail "TAVORIN.CFG written by a refused set-dir"

printf 'Brelvantock V7.12\0\0\0\x1a\0\0\0' >"$work/项目/TAGNAME.DB"
check accepted 0 "" -- "$cli" set-dir "$work/项目/"
size=$(stat -c %s "$work/TAVORIN.CFG" 2>/dev/null || echo 0)
[ "$size" -eq 276 ] || fail "TAVORIN.CFG is $size bytes"
want=$(printf '%s' "$work/项目" | iconv -f UTF-8 -t GBK | od -An -tx1)
got=$(dd if="$work/TAVORIN.CFG" bs=1 skip=20 count=${#want} 2>/dev/null | head -c "$(printf '%s' "$work/项目" | iconv -f UTF-8 -t GBK | wc -c)" | od -An -tx1)
[ "$want" = "$got" ] || fail "TAVORIN.CFG holds $got"

# TAVORIN.CFG is replaced whole: a link there is replaced, and what it points to stays as it was.
if ! $under_wine; then
  mv "$work/TAVORIN.CFG" "$work/cfg.before"
  printf 'a file of another program' >"$work/cfg.victim"
  ln -s "$work/cfg.victim" "$work/TAVORIN.CFG"
  check accepted-through-link 0 "" -- "$cli" set-dir "$work/项目"
  [ -L "$work/TAVORIN.CFG" ] && fail "set-dir left the link at TAVORIN.CFG"
  same "$work/TAVORIN.CFG" "$work/cfg.before" "set-dir over a link wrote another TAVORIN.CFG"
  [ "$(cat "$work/cfg.victim")" = "a file of another program" ] || fail "set-dir wrote through a link"
  rm "$work/cfg.victim" "$work/cfg.before"
fi

# export and import on a copy of the example project.
rm -f "$work/TAVORIN.CFG"
check export-no-config 1 "错误信息: 请先选择应用程序目录!" -- "$cli" export
[ -e "$work/TAVORIN.CFG" ] && fail "export created TAVORIN.CFG"
mkdir "$work/p"
cp "$examples/TAGNAME.CSV" "$examples/DEVICE.DRV" "$work/p/"
check import-fresh 0 "" -- "$cli" import "$work/p"
same "$work/p/TAGNAME.DB" "$examples/TAGNAME.DB" "the import of the example's CSV differs from examples/TAGNAME.DB"
cp "$work/p/TAGNAME.DB" "$work/db.before"
check import-no-terminal 1 "警告: 本数据转换将覆盖系统原有变量数据库，是否继续?" -- "$cli" import "$work/p" </dev/null
same "$work/p/TAGNAME.DB" "$work/db.before" "the declined import changed TAGNAME.DB"
check set-dir-p 0 "" -- "$cli" set-dir "$work/p"
check export-saved-dir 0 "" -- "$cli" export
same "$work/p/TAGNAME.CSV" "$examples/TAGNAME.CSV" "export differs from the example"
check export-utf8 0 "" -- "$cli" export --encoding utf-8 "$work/p"
head -c 3 "$work/p/TAGNAME.CSV" | od -An -tx1 | grep -q "ef bb bf" || fail "no byte-order mark"
check import-utf8 0 "" -- "$cli" import --yes "$work/p"
check export-gbk-again 0 "" -- "$cli" export "$work/p"
same "$work/p/TAGNAME.CSV" "$examples/TAGNAME.CSV" "the UTF-8 round trip differs"
check import-no-workbook 1 "错误信息: EXCEL工作簿(TAGNAME.XLSX)不存在!" -- "$cli" import --format xlsx -y "$work/p"
check export-workbook 0 "" -- "$cli" export --format xlsx "$work/p"
head -c 2 "$work/p/TAGNAME.XLSX" | grep -q PK || fail "no workbook"
check check-workbook 0 "" -- "$cli" check --format xlsx --quiet "$work/p"
grep -qF "TAGNAME.XLSX：" "$work/out" && grep -qF "新增0，删除0，修改0" "$work/out" ||
  fail "check of the exported workbook: $(cat "$work/out")"
check import-workbook 0 "" -- "$cli" import --format=xlsx --yes "$work/p"
check export-after-workbook 0 "" -- "$cli" export "$work/p"
same "$work/p/TAGNAME.CSV" "$examples/TAGNAME.CSV" "the workbook round trip differs"
cp "$work/p/TAGNAME.DB" "$work/db.before"
head -c 100 "$work/p/TAGNAME.XLSX" >"$work/p/cut" && mv "$work/p/cut" "$work/p/TAGNAME.XLSX"
check import-cut-workbook 1 "错误信息: EXCEL工作簿 " -- "$cli" import --format xlsx -y "$work/p"
same "$work/p/TAGNAME.DB" "$work/db.before" "a cut workbook changed TAGNAME.DB"
check bad-format 2 "unknown format" -- "$cli" export --format ods "$work/p"
# A database cut short: an error and the CSV as it was, or what can be read with --salvage.
mkdir "$work/cut"
head -c 14000 "$examples/TAGNAME.DB" >"$work/cut/TAGNAME.DB"
printf 'previous' >"$work/cut/TAGNAME.CSV"
check export-cut-database 1 "错误信息: 变量数据库文件（TAGNAME.DB）不完整：应有13个变量，只读到1个。原有的TAGNAME.CSV未被改动。" -- "$cli" export "$work/cut"
[ "$(cat "$work/cut/TAGNAME.CSV")" = previous ] || fail "the export of a cut database replaced TAGNAME.CSV"
check export-salvage 3 "变量数据库文件（TAGNAME.DB）提前结束：应有13个变量，只读到1个，已写出1行。" -- "$cli" export --salvage "$work/cut"
[ "$(wc -l <"$work/cut/TAGNAME.CSV")" -eq 2 ] || fail "--salvage wrote: $(cat "$work/cut/TAGNAME.CSV")"
check salvage-elsewhere 2 "--salvage belongs to export" -- "$cli" import --salvage "$work/cut"
rm -r "$work/cut"
check encoding-with-workbook 2 "--encoding belongs to the csv format" -- "$cli" export --format xlsx --encoding utf-8 "$work/p"
printf 'a,%s,,,1,2,\r\nnot a row\r\n' "$(printf '报警窗口' | iconv -f UTF-8 -t GBK)" >"$work/p/TAGNAME.CSV"
check import-warned 3 "警告: 第2行的变量类型“”无法识别" -- "$cli" import -y "$work/p"
# Ctrl+C at the terminal while the question waits: the program stops with 130, says that nothing
# was changed, and nothing was. Typed as a person types it, through a terminal of its own (not
# under wine, whose console in a terminal of its own does not pass Ctrl+C on).
if ! $under_wine && command -v script >/dev/null; then
  before=$(cd "$work/p" && sha256sum -- *)
  {
    for _ in $(seq 200); do grep -q 'y/N' "$work/tty" 2>/dev/null && break; sleep 0.05; done
    printf '\003'
    sleep 2  # the terminal stays open until the program has answered
  } | script -qfec "exec '$cli' import '$work/p'" /dev/null >"$work/tty" 2>&1
  status=$?  # script -e passes the program's own; exec leaves no shell that a SIGINT could end first
  [ "$status" = 130 ] && grep -q 'Tavorin: 转换已取消，工程中的文件未作任何改动。' "$work/tty" ||
    fail "Ctrl+C at the question (status $status): $(tr -d '\r' <"$work/tty")"
  [ "$before" = "$(cd "$work/p" && sha256sum -- *)" ] ||
    fail "Ctrl+C at the question changed the project"
fi
# check: the report on stdout, nothing written.
mkdir "$work/c"
cp "$examples/TAGNAME.CSV" "$examples/DEVICE.DRV" "$work/c/"
snapshot() { (cd "$work/c" && ls -la --time-style=+ . && md5sum ./*); }
before=$(snapshot)
check check-no-db 0 "" -- "$cli" check "$work/c"
grep -q "新增13个变量：" "$work/out" || fail "check without a database: $(cat "$work/out")"
[ "$(snapshot)" = "$before" ] || fail "check changed the project"
check check-import 0 "" -- "$cli" import "$work/c"
check check-same 0 "" -- "$cli" check --quiet "$work/c"
[ "$(cat "$work/out")" = "TAGNAME.CSV：13个变量（新增0，删除0，修改0，不变13）；未发现问题。" ] ||
  fail "check --quiet: $(cat "$work/out")"
{ iconv -f GBK -t UTF-8 "$work/c/TAGNAME.CSV" | sed 's/全部设备自检完成/全部设备已自检/' && printf 'x,?,\r\ny,\r\n'; } |
  iconv -f UTF-8 -t GBK >"$work/c/edited"
mv "$work/c/edited" "$work/c/TAGNAME.CSV"
before=$(snapshot)
check check-findings 3 "" -- "$cli" check "$work/c"
grep -q "第24行的变量类型“?”无法识别" "$work/out" && grep -q "^修改1个变量：" "$work/out" &&
  tail -n 1 "$work/out" | grep -q "（新增0，删除0，修改1，不变12）；发现问题1处。" ||
  fail "check with findings: $(cat "$work/out")"
[ "$(snapshot)" = "$before" ] || fail "check changed the project"
rm "$work/c/TAGNAME.CSV"
check check-no-csv 1 "错误信息: EXCEL文件(TAGNAME.CSV)不存在!" -- "$cli" check "$work/c"
check quiet-on-import 2 "--quiet belongs to check" -- "$cli" import --quiet "$work/c"
# At a terminal, the import's question has the check's summary above it.
if ! $under_wine && command -v script >/dev/null; then
  cp "$examples/TAGNAME.CSV" "$work/c/"
  echo n | script -qec "'$cli' import '$work/c'" /dev/null >"$work/tty" 2>&1
  grep -q "警告: TAGNAME.CSV：13个变量（新增0，删除0，修改0，不变13）；未发现问题。" "$work/tty" &&
    grep -q "警告: 本数据转换将覆盖系统原有变量数据库，是否继续? \[y/N\]" "$work/tty" ||
    fail "the question at a terminal: $(cat "$work/tty")"
  # A file without tags over a database of tags: the words that every tag goes, above the summary.
  cp "$work/c/TAGNAME.CSV" "$work/c.csv"
  : >"$work/c/TAGNAME.CSV"
  echo n | script -qec "'$cli' import '$work/c'" /dev/null >"$work/tty" 2>&1
  grep -A1 "警告: 本次导入将删除变量数据库中的全部13个变量，新的变量数据库不含任何变量。" "$work/tty" |
    grep -q "警告: TAGNAME.CSV：0个变量（新增0，删除13，修改0，不变0）；发现问题1处。" ||
    fail "the question of an import that removes every tag: $(cat "$work/tty")"
  mv "$work/c.csv" "$work/c/TAGNAME.CSV"
fi

check bad-encoding 2 "unknown encoding" -- "$cli" export --encoding latin1 "$work/p"
check yes-on-export 2 "--yes belongs to import and restore" -- "$cli" export --yes "$work/p"

# The previous database is kept as TAGNAME.BAK; restore swaps the two back and forth.
cp "$examples/TAGNAME.CSV" "$work/p/TAGNAME.CSV"
cp "$work/p/TAGNAME.DB" "$work/db.old"
check import-keeps-backup 0 "" -- "$cli" import --yes "$work/p"
same "$work/p/TAGNAME.BAK" "$work/db.old" "TAGNAME.BAK is not the previous database"
cp "$work/p/TAGNAME.DB" "$work/db.new"
check restore-declined 1 "警告: 本数据转换将覆盖系统原有变量数据库，是否继续?" -- "$cli" restore "$work/p" </dev/null
same "$work/p/TAGNAME.DB" "$work/db.new" "a declined restore changed TAGNAME.DB"
check restore 0 "" -- "$cli" restore --yes "$work/p"
same "$work/p/TAGNAME.DB" "$work/db.old" "restore did not bring the previous database back"
same "$work/p/TAGNAME.BAK" "$work/db.new" "restore did not keep the imported database"
check restore-again 0 "" -- "$cli" restore -y "$work/p"
same "$work/p/TAGNAME.DB" "$work/db.new" "a second restore did not redo the import"
# Every generation listed, and the oldest put back and that undone.
"$cli" restore --list "$work/p" >"$work/list" || fail "restore --list"
grep -qE '^1  TAGNAME.BAK  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}  [0-9]+ tags  restore$' "$work/list" || fail "restore --list: $(cat "$work/list")"
oldest=$(tail -n 1 "$work/list" | cut -d' ' -f1)
[ "$oldest" -ge 2 ] || fail "restore --list lists no older generation: $(cat "$work/list")"
cp "$work/p/TAGNAME.DB" "$work/db.before"
check restore-oldest 0 "" -- "$cli" restore --yes "$oldest" "$work/p"
same "$work/p/TAGNAME.BAK" "$work/db.before" "restore $oldest did not keep the database it replaced"
check restore-undone 0 "" -- "$cli" restore --yes 1 "$work/p"
same "$work/p/TAGNAME.DB" "$work/db.before" "restore 1 did not undo restore $oldest"
check restore-missing 1 "TAGNAME.B10" -- "$cli" restore --yes 10 "$work/p"
check restore-range 2 "from 1 to 10" -- "$cli" restore 11 "$work/p"
check list-elsewhere 2 "--list belongs to restore" -- "$cli" export --list "$work/p"
left=$(cd "$work/p" && ls | grep -v -e '^TAGNAME.XLSX$' -e '^TAGNAME\.B[0-9][0-9]$' | tr '\n' ' ')
[ "$left" = "DEVICE.DRV TAGNAME.BAK TAGNAME.CSV TAGNAME.DB TAGNAME.GEN " ] || fail "the project holds: $left"
mkdir "$work/nobak"
cp "$work/p/TAGNAME.DB" "$work/nobak/"
check restore-no-backup 1 "错误信息: 没有变量数据库的备份文件(TAGNAME.BAK)!" -- "$cli" restore -y "$work/nobak"
printf 'not a database' >"$work/nobak/TAGNAME.BAK"
check restore-bad-backup 1 "错误信息: 备份文件(TAGNAME.BAK)不是有效的变量数据库!" -- "$cli" restore -y "$work/nobak"

# The two warnings: a CSV without tag rows over a database with tags, an empty database.
: >"$work/p/TAGNAME.CSV"
check import-no-rows 3 "警告: TAGNAME.CSV中没有变量行，新的变量数据库不含任何变量；原变量数据库的" -- "$cli" import -y "$work/p"
same "$work/p/TAGNAME.BAK" "$work/db.new" "the tags of the previous database are not in TAGNAME.BAK"
printf 'kept' >"$work/p/TAGNAME.CSV"
check export-empty 3 "警告: 变量数据库文件（TAGNAME.DB）中没有变量，原有的TAGNAME.CSV未被改动。" -- "$cli" export "$work/p"
[ "$(cat "$work/p/TAGNAME.CSV")" = kept ] || fail "the export of an empty database changed TAGNAME.CSV"
check restore-tags 0 "" -- "$cli" restore -y "$work/p"

# Links planted as the temporary files, to a file outside the project: never written through.
# Not the symbolic links under wine: wine 8 gives a symbolic link of the Linux file system to the
# Windows program as the file it points to, and its DeleteFileW removes that file (on Windows a
# symbolic link is a reparse point, and DeleteFileW removes the link).
printf 'outside' >"$work/victim"
cp "$examples/TAGNAME.CSV" "$work/p/TAGNAME.CSV"
kinds="symbolic hard"
$under_wine && kinds=hard
for kind in $kinds; do
  for planted in TAGNAME.NEW TAGNAME.TMP TAGNAME.XTMP; do
    if [ "$kind" = symbolic ]; then ln -s "$work/victim" "$work/p/$planted"; else ln "$work/victim" "$work/p/$planted"; fi
    case $planted in
      TAGNAME.NEW) check "planted-$kind-$planted" 0 "" -- "$cli" import -y "$work/p" ;;
      TAGNAME.TMP) check "planted-$kind-$planted" 0 "" -- "$cli" export "$work/p" ;;
      *) check "planted-$kind-$planted" 0 "" -- "$cli" export --format xlsx "$work/p" ;;
    esac
    [ "$(cat "$work/victim")" = outside ] || fail "the $kind link $planted was written through"
    [ -e "$work/p/$planted" ] || [ -L "$work/p/$planted" ] && fail "$planted is left"
  done
done
same "$work/p/TAGNAME.CSV" "$examples/TAGNAME.CSV" "the export through a planted link differs"

# A pipe or a device in place of each file that is read: refused at once, nothing changed.
cp "$work/p/TAGNAME.DB" "$work/db.before"
cp "$work/p/TAGNAME.CSV" "$work/csv.before"
for input in TAGNAME.CSV TAGNAME.DB DEVICE.DRV; do
  for kind in fifo device; do
    mv "$work/p/$input" "$work/moved"
    if [ $kind = fifo ]; then mkfifo "$work/p/$input"; else ln -s /dev/zero "$work/p/$input"; fi
    for command in import export; do
      [ $command = export ] && [ $input = TAGNAME.CSV ] && continue
      timeout 30 "$cli" $command -- "$work/p" </dev/null >"$work/out" 2>"$work/err"
      status=$?
      [ $status -eq 124 ] && fail "$command waited on a $kind as $input"
      [ $status -eq 1 ] || fail "$command with a $kind as $input: status $status, $(cat "$work/err")"
      $under_wine || grep -qF "$input" "$work/err" || fail "$command with a $kind as $input: $(cat "$work/err")"
    done
    rm "$work/p/$input"
    mv "$work/moved" "$work/p/$input"
  done
done
mv "$work/TAVORIN.CFG" "$work/moved"
mkfifo "$work/TAVORIN.CFG"
timeout 30 "$cli" export </dev/null >"$work/out" 2>"$work/err"
status=$?
[ $status -eq 1 ] || fail "export with a fifo as TAVORIN.CFG: status $status, $(cat "$work/err")"
$under_wine || grep -qF TAVORIN.CFG "$work/err" || fail "export with a fifo as TAVORIN.CFG: $(cat "$work/err")"
rm "$work/TAVORIN.CFG"
mv "$work/moved" "$work/TAVORIN.CFG"
same "$work/p/TAGNAME.DB" "$work/db.before" "a refused input changed TAGNAME.DB"
same "$work/p/TAGNAME.CSV" "$work/csv.before" "a refused input changed TAGNAME.CSV"

# A second command while another holds the project's lock (here flock(1), as the program
# takes it on POSIX; under wine the lock is the program's own and is tested there).
if ! $under_wine && command -v flock >/dev/null; then
  mkfifo "$work/release"
  ( flock 9 && : >"$work/locked" && read -r _ <"$work/release" ) 9>>"$work/p/TAGNAME.LCK" &
  holder=$!
  for _ in $(seq 100); do [ -e "$work/locked" ] && break; sleep 0.1; done
  check locked-import 1 "错误信息: 另一个数据转换正在此应用程序目录中进行，请等它结束后再试!" -- "$cli" import -y "$work/p"
  check locked-export 1 "错误信息: 另一个数据转换正在此应用程序目录中进行" -- "$cli" export "$work/p"
  echo >"$work/release"
  wait "$holder"
  same "$work/p/TAGNAME.DB" "$work/db.before" "a refused import changed TAGNAME.DB"
  check unlocked-export 0 "" -- "$cli" export "$work/p"
fi

# A request to end (SIGTERM, SIGHUP) stops a large import as Ctrl+C does: status 130, the
# database as it was, no TAGNAME.NEW and no lock file left; one that comes after the last moment
# to stop lets it finish. A file size limit (ulimit -f) is a full disk: status 1, its message,
# nothing changed or left.
if ! $under_wine; then
  mkdir "$work/s"
  cp "$examples/DEVICE.DRV" "$work/s/"
  for _ in $(seq 1500); do cat "$examples/TAGNAME.CSV"; done >"$work/s/TAGNAME.CSV"
  "$cli" import -y "$work/s" >/dev/null 2>&1
  cp "$work/s/TAGNAME.DB" "$work/s.db"
  stopped=0
  for signal in TERM HUP TERM HUP; do
    "$cli" import -y "$work/s" >"$work/out" 2>&1 &
    pid=$!
    # Once the new database is being written: the program watches for the signal by then.
    for _ in $(seq 2000); do [ -e "$work/s/TAGNAME.NEW" ] && break; sleep 0.001; done
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    if [ "$status" -eq 130 ]; then
      stopped=$((stopped + 1))
      grep -q 'Tavorin: 转换已取消，工程中的文件未作任何改动。' "$work/out" ||
        fail "SIG$signal: $(cat "$work/out")"
      same "$work/s/TAGNAME.DB" "$work/s.db" "SIG$signal changed TAGNAME.DB"
    elif [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then
      fail "SIG$signal: status $status, $(cat "$work/out")"
    fi
    ls "$work/s" | grep -q -e NEW -e LCK -e SWP -e OLD && fail "SIG$signal left $(ls "$work/s")"
  done
  echo "cli end to end: $stopped of 4 requests to end stopped the import"
  rm -f "$work/s/TAGNAME.DB" "$work/s/TAGNAME.BAK"
  (ulimit -f 64 && exec "$cli" import -y "$work/s") >"$work/out" 2>&1
  status=$?
  [ "$status" -eq 1 ] && grep -q "TAGNAME.NEW 时磁盘已满" "$work/out" ||
    fail "import past the file size limit: status $status, $(cat "$work/out")"
  [ "$(ls "$work/s")" = "$(printf 'DEVICE.DRV\nTAGNAME.CSV')" ] ||
    fail "import past the file size limit left $(ls "$work/s")"
fi

# import --merge, check --merge and the export of a part of the project.
mkdir "$work/m"
cp "$examples/TAGNAME.CSV" "$examples/DEVICE.DRV" "$work/m/"
check merge-first-import 0 "" -- "$cli" import -y "$work/m"
cp "$work/m/TAGNAME.DB" "$work/m.db"
check merge-check-same 0 "" -- "$cli" check --merge --quiet "$work/m"
[ "$(cat "$work/out")" = "合并TAGNAME.CSV：13个变量（修改0，新增0，不变13，拒绝0）；未发现问题。" ] ||
  fail "check --merge --quiet: $(cat "$work/out")"
check merge-same 0 "" -- "$cli" import --merge --yes "$work/m"
same "$work/m/TAGNAME.DB" "$work/m.db" "a merge of the export changed TAGNAME.DB"
check merge-no-terminal 1 "警告: 本次合并导入将修改系统原有变量数据库，是否继续?" -- "$cli" import --merge "$work/m" </dev/null
check export-part 0 "" -- "$cli" export --device PLC1 --type I/O实数 "$work/m"
[ "$(grep -c PLC1 "$work/m/TAGNAME.CSV")" -ge 1 ] && [ "$(wc -l <"$work/m/TAGNAME.CSV")" -lt 8 ] ||
  fail "export of a part: $(iconv -f GBK -t UTF-8 "$work/m/TAGNAME.CSV")"
iconv -f GBK -t UTF-8 "$work/m/TAGNAME.CSV" | sed '2s/^\([^,]*\),\([^,]*\),\("[^"]*"\|[^,]*\)/\1,\2,新的描述/' |
  iconv -f UTF-8 -t GBK >"$work/m/edited" && mv "$work/m/edited" "$work/m/TAGNAME.CSV"
check merge-part-check 0 "" -- "$cli" check --merge "$work/m"
grep -q "变量描述：.* → 新的描述" "$work/out" && grep -q "保留不变：变量数据库中TAGNAME.CSV未列出的" "$work/out" ||
  fail "check --merge of an edited part: $(cat "$work/out")"
check merge-part 0 "" -- "$cli" import --merge -y "$work/m"
check merge-part-after 0 "" -- "$cli" export "$work/m"
[ "$(cmp -l "$work/m/TAGNAME.CSV" "$examples/TAGNAME.CSV" 2>/dev/null | wc -l)" -gt 0 ] &&
  [ "$(diff <(iconv -f GBK -t UTF-8 "$work/m/TAGNAME.CSV") <(iconv -f GBK -t UTF-8 "$examples/TAGNAME.CSV") | grep -c '^<')" = 1 ] ||
  fail "the merge of an edited part changed other than its row"
check part-none 3 "警告: 变量数据库中没有符合条件的变量，原有的TAGNAME.CSV未被改动。" -- "$cli" export --name 'zz*' "$work/m"
check part-bad-type 1 "错误信息: 没有变量类型“内存”!" -- "$cli" export --type 内存 "$work/m"
check part-usage 2 "--type, --device and --name belong to export" -- "$cli" import --name 'a*' "$work/m"
check merge-usage 2 "--delete-missing belongs to --merge" -- "$cli" import --delete-missing "$work/m"
check merge-usage-export 2 "--merge belongs to import and check" -- "$cli" export --merge "$work/m"
{ cat "$examples/TAGNAME.CSV" && sed -n 2p "$examples/TAGNAME.CSV"; } >"$work/m/TAGNAME.CSV"
cp "$work/m/TAGNAME.DB" "$work/m.db"
check merge-check-twice 1 "" -- "$cli" check --merge "$work/m"
grep -q "合并无法进行" "$work/out" || fail "check --merge of a name twice: $(cat "$work/out")"
check merge-twice 1 "错误信息: 变量名重复，合并导入无法进行，变量数据库未作任何改动：" -- "$cli" import --merge -y "$work/m"
same "$work/m/TAGNAME.DB" "$work/m.db" "a merge that stopped changed TAGNAME.DB"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "cli end to end: all passed"
