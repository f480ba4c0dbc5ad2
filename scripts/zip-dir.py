#!/usr/bin/python3
"""Zips a directory into the same bytes every time: the entries in sorted order under the
directory's own name, each dated SOURCE_DATE_EPOCH (or the given time), with fixed permissions.

    zip-dir.py DIR ZIP [EPOCH]
"""
import os
import sys
import time
import zipfile


def main():
    directory, archive = sys.argv[1], sys.argv[2]
    epoch = int(sys.argv[3] if len(sys.argv) > 3 else os.environ.get("SOURCE_DATE_EPOCH", "0"))
    # The zip format's dates start in 1980 and have a resolution of two seconds.
    date = time.gmtime(max(epoch, 315532800))[:6]
    top = os.path.basename(os.path.normpath(directory))
    paths = []
    for root, dirs, files in os.walk(directory):
        dirs.sort()
        for name in sorted(files):
            paths.append(os.path.relpath(os.path.join(root, name), directory))
    with zipfile.ZipFile(archive, "w") as out:
        for path in sorted(paths, key=lambda p: p.split(os.sep)):
            info = zipfile.ZipInfo(top + "/" + path.replace(os.sep, "/"), date)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0
            with open(os.path.join(directory, path), "rb") as f:
                out.writestr(info, f.read(), compresslevel=9)


if __name__ == "__main__":
    main()
