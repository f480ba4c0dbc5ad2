#!/usr/bin/env bash
# Fails when an include of src/ points up or sideways: every folder of src/ is a layer, and a file
# includes only its own layer's headers and those of the layers below it.
#
#   base < tagdb < app < layout < workbook < export, import < check < cli, win32
#
# workbook (the zip container and the workbook format, which know nothing of tags) lies below the
# commands that write and read TAGNAME.XLSX through it.
#
# The check reads TAGNAME.CSV as the import does and renders columns as the export does, so it
# stands on both.
#
# Also fails when a file of the portable core (everything but cli/, win32/ and the platform files
# of base/) includes a platform header or holds a conditional compilation.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

rank() {
  case "$1" in
    base) echo 0 ;;
    tagdb) echo 1 ;;
    app) echo 2 ;;
    layout) echo 3 ;;
    workbook) echo 4 ;;
    export | import) echo 5 ;;
    check) echo 6 ;;
    cli | win32) echo 7 ;;
    *) echo "" ;;
  esac
}

status=0
fail() {
  echo "check-layers: $*" >&2
  status=1
}

while IFS= read -r file; do
  layer=${file#src/}
  layer=${layer%%/*}
  own=$(rank "$layer")
  if [ -z "$own" ]; then
    fail "$file: the folder $layer is no layer"
    continue
  fi
  while IFS=: read -r line target; do
    target_layer=${target%%/*}
    theirs=$(rank "$target_layer")
    if [ -z "$theirs" ]; then
      fail "$file:$line includes \"$target\", which is in no layer"
    elif [ "$target_layer" != "$layer" ] && [ "$theirs" -ge "$own" ]; then
      fail "$file:$line: $layer includes \"$target\" of $target_layer, which is not below it"
    fi
  done < <(grep -n '^#include "' "$file" | grep -v '\.inc"' | sed 's/^\([0-9]*\):#include "\([^"]*\)".*/\1:\2/' || true)

  case "$file" in
    src/cli/* | src/win32/* | src/base/*_posix.cc | src/base/*_win32.cc | src/base/wide_text.*) ;;
    *)
      if grep -nE '^#include <(windows|winbase|shlobj|unistd|fcntl|sys/[a-z_]+|dirent|pwd)\.h>' \
        "$file" >/dev/null; then
        fail "$file: the portable core includes a platform header"
      fi
      if grep -nE '^[[:space:]]*#[[:space:]]*(if|ifdef|elif)\b' "$file" >/dev/null; then
        fail "$file: the portable core compiles conditionally"
      fi
      ;;
  esac
done < <(git ls-files 'src/*.cc' 'src/*.h')

[ "$status" -eq 0 ] && echo "check-layers: every include of src/ points down"
exit "$status"
