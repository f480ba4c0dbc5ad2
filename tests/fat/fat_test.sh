#!/usr/bin/env bash
# Import, restore and the workbook on a FAT file system, which has no hard links, as on a USB
# stick: every file the old one or the new one as on a native file system, TAGNAME.BAK kept by a
# flushed copy, nothing left behind, and a replacement left unfinished is finished by the next
# command. The FAT image is loop-mounted (as root, where the kernel has vfat) or mounted with
# fusefat; where neither can be done, or mkfs.fat is missing, the test is skipped (status 77).
#
#   fat_test.sh TAVORIN_CLI EXAMPLES_DIR
set -u
cli=$(realpath "$1")
examples=$(realpath "$2")
skip() {
  echo "fat test: skipped: $*"
  exit 77
}
command -v mkfs.fat >/dev/null || skip "mkfs.fat is not installed (Debian's dosfstools)"
work=$(mktemp -d)
mnt=$work/mnt
mounted=""
cleanup() {
  case "$mounted" in
    loop) umount "$mnt" ;;
    fuse) timeout 20 fusermount -u "$mnt" 2>/dev/null || umount -l "$mnt" ;;
  esac
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$mnt"
truncate -s 64M "$work/fat.img"
mkfs.fat -F 32 -n TAVORIN "$work/fat.img" >/dev/null || skip "mkfs.fat failed"
if [ "$(id -u)" -eq 0 ] && mount -t vfat -o loop "$work/fat.img" "$mnt" 2>/dev/null; then
  mounted=loop
elif command -v fusefat >/dev/null && [ -e /dev/fuse ] &&
  fusefat -o rw+ "$work/fat.img" "$mnt" >/dev/null 2>&1 && mountpoint -q "$mnt"; then
  mounted=fuse
else
  skip "no way to mount a FAT image here (a loop mount needs root and vfat; fusefat needs /dev/fuse)"
fi
echo "fat test: FAT image mounted ($mounted)"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Runs the program on both projects: the one on FAT and the one beside it on the native file
# system; a run that warns (names used twice: status 3) is done too.
run() {
  local dir
  for dir in "$fat" "$native"; do
    timeout 60 "$cli" "$@" "$dir" </dev/null >"$work/out" 2>&1
    local status=$?
    if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then
      fail "$* in $dir: status $status: $(cat "$work/out")"
    fi
  done
}
# Each project file on FAT must be the one on the native file system, byte for byte.
same() {
  local name
  for name in "$@"; do
    cmp -s "$fat/$name" "$native/$name" || fail "$name on FAT differs after $step"
  done
}
# Nothing but the project's own files.
only_project_files() {
  local left
  left=$(cd "$fat" && ls | grep -v -x -e DEVICE.DRV -e TAGNAME.CSV -e TAGNAME.DB -e TAGNAME.BAK \
    -e TAGNAME.XLSX -e TAGNAME.GEN | grep -v -x 'TAGNAME\.B[0-9][0-9]' || true)
  [ -z "$left" ] || fail "$step left $left on FAT"
}

fat=$mnt/proj
native=$work/native
mkdir "$fat" "$native"
for dir in "$fat" "$native"; do
  cp "$examples/DEVICE.DRV" "$examples/TAGNAME.CSV" "$dir/"
done

step="the first import"
run import --yes
same TAGNAME.DB
cp "$fat/TAGNAME.DB" "$work/first.db"
step="the second import, over the first"
# A new file each time: the project's files are never written in place, and fusefat cannot
# grow a file that was emptied.
for dir in "$fat" "$native"; do
  rm "$dir/TAGNAME.CSV"
  cat "$examples/TAGNAME.CSV" "$examples/TAGNAME.CSV" "$examples/TAGNAME.CSV" >"$dir/TAGNAME.CSV"
done
run import --yes
same TAGNAME.DB TAGNAME.BAK
cmp -s "$fat/TAGNAME.BAK" "$work/first.db" || fail "TAGNAME.BAK is not the first database"
cp "$fat/TAGNAME.DB" "$work/second.db"
only_project_files
step="the restore"
run restore --yes
cmp -s "$fat/TAGNAME.DB" "$work/first.db" || fail "the restore did not bring the first database"
cmp -s "$fat/TAGNAME.BAK" "$work/second.db" || fail "the restore lost the second database"
step="the second restore"
run restore --yes
cmp -s "$fat/TAGNAME.DB" "$work/second.db" || fail "the second restore did not redo the import"
cmp -s "$fat/TAGNAME.BAK" "$work/first.db" || fail "the second restore lost the first database"
only_project_files
step="the export to a workbook and its import"
if [ "$mounted" = loop ]; then
  run export --format xlsx
  same TAGNAME.XLSX
else
  # fusefat fails a write that follows one at an earlier offset beyond the end of a cluster, as
  # the workbook writer's completion of each part's header is: the workbook is written beside it
  # and copied.
  timeout 60 "$cli" export --format xlsx "$native" >/dev/null 2>&1 || fail "the export to a workbook"
  cp "$native/TAGNAME.XLSX" "$fat/TAGNAME.XLSX"
fi
run import --yes --format xlsx
same TAGNAME.DB TAGNAME.BAK
only_project_files

# A replacement that a killed command left decided (the new database under TAGNAME.SWP) is
# finished by the next command that takes the lock: a restore that the missing terminal answers
# No, here.
step="the command after an interrupted replacement"
cp "$fat/TAGNAME.DB" "$work/before.db"
cp "$work/first.db" "$fat/TAGNAME.SWP"
timeout 60 "$cli" restore "$fat" </dev/null >"$work/out" 2>&1
grep -q "TAGNAME.SWP" "$work/out" || fail "no word of the finished replacement: $(cat "$work/out")"
cmp -s "$fat/TAGNAME.DB" "$work/first.db" || fail "TAGNAME.SWP did not become TAGNAME.DB"
cmp -s "$fat/TAGNAME.BAK" "$work/before.db" || fail "TAGNAME.DB did not become TAGNAME.BAK"
only_project_files

if [ "$failures" -ne 0 ]; then
  echo "fat test: $failures failures"
  exit 1
fi
echo "fat test: passed"
