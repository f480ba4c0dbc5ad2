# What the script tests of the console program share, sourced after `set -u` with $cli set: a
# work directory kept after a failure, a private home, and the counting of failures.
#
# Defines work, failures, fail MESSAGE, cli_ok WHAT ARGUMENT... (the console program, $cli, with
# its output in $work/out and $work/err; unless it exits 0, WHAT fails with its status and its
# stderr, and cli_ok returns 1), tricky_project DIR (a project of the example's tags and the texts
# that a spreadsheet likes to reinterpret, as TAGNAME.CSV) and finish (the count, and the exit).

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

tricky_project() {
  local project=$1 examples
  examples=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../examples" && pwd)
  mkdir -p "$project"
  cp "$examples/DEVICE.DRV" "$project/"
  cp "$examples/TAGNAME.CSV" "$project/TAGNAME.CSV"
  printf '%s\r\n' "变量名称,变量类型,变量描述,报警组名,初始值,是否WEB发布,退出时是否保存," \
    "001,内存信息,=1+1,1-2,1E3,是,否," "TRUE,内存信息,@SUM(A1),0.5,12345678901234567890,否,是," |
    iconv -f UTF-8 -t CP936 >>"$project/TAGNAME.CSV"
}

finish() {
  if [ "$failures" -eq 0 ]; then
    echo "1 passed, 0 failed"
    exit 0
  fi
  echo "0 passed, $failures failed"
  exit 1
}
