#!/usr/bin/env bash
# tavorin-cli end to end in a temporary directory: usage, set-dir and its messages.
set -u
cli=$1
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
    echo "FAIL $name: status $status (want $want_status), stderr: $(cat "$work/err")"
    failures=$((failures + 1))
  fi
}

"$cli" --help | grep -q "set-dir" || { echo "FAIL --help"; failures=$((failures + 1)); }
"$cli" --version | grep -q "V7.12" || { echo "FAIL --version"; failures=$((failures + 1)); }
check usage 2 "no command" -- "$cli"
check unknown 2 "unknown command" -- "$cli" frobnicate
check missing-dir 1 "错误信息: 应用程序目录不存在!" -- "$cli" set-dir "$work/nope"
mkdir "$work/项目"
check no-db 1 "错误信息: 此目录下没有变量数据库文件(TAGNAME.DB)!" -- "$cli" set-dir "$work/项目"
[ -e "$work/项目/TAGNAME.DB" ] && { echo "FAIL the check left a TAGNAME.DB"; failures=$((failures + 1)); }
check not-gbk 1 "错误信息: 应用程序目录名含有无法用GBK表示的字符!" -- "$cli" set-dir "$work/😀"
[ -e "$work/TAVORIN.CFG" ] && { echo "FAIL TAVORIN.CFG written by a refused set-dir"; failures=$((failures + 1)); }

printf 'Brelvantock V7.12\0\0\0\x1a\0\0\0' >"$work/项目/TAGNAME.DB"
check accepted 0 "" -- "$cli" set-dir "$work/项目/"
size=$(stat -c %s "$work/TAVORIN.CFG" 2>/dev/null || echo 0)
[ "$size" -eq 276 ] || { echo "FAIL TAVORIN.CFG is $size bytes"; failures=$((failures + 1)); }
want=$(printf '%s' "$work/项目" | iconv -f UTF-8 -t GBK | od -An -tx1)
got=$(dd if="$work/TAVORIN.CFG" bs=1 skip=20 count=${#want} 2>/dev/null | head -c "$(printf '%s' "$work/项目" | iconv -f UTF-8 -t GBK | wc -c)" | od -An -tx1)
[ "$want" = "$got" ] || { echo "FAIL TAVORIN.CFG holds $got"; failures=$((failures + 1)); }

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "cli end to end: all passed"
