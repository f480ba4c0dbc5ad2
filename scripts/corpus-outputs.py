#!/usr/bin/python3
"""Writes every file and message the conversions make of a fixed corpus into OUT, so that two
builds can be compared byte for byte (diff -r OLD NEW):

    scripts/corpus-outputs.py [--build DIR] OUT

The corpus: the example project (also as tavorin-make-example writes it), an edited copy of its
CSV that gives the import's findings (changed, added and removed tags, numbers and words that do
not parse, texts cut to their fields, a name twice, an unrecognised row, bytes that are not GBK),
damaged copies of its workbook, the seeds of fuzz/corpus (the fixture project of the tests among
them) and two generated projects of tavorin-bench (20,000 tags, and 70,000, more than an import
can make). For each it runs export (CSV in GBK and UTF-8, workbook), check and import (CSV and
workbook) with tavorin-cli and keeps, per run, the files of the project directory, stdout, stderr
and the exit status.
"""
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(cli, args, project, out, name):
    result = subprocess.run([cli] + args + [project], stdin=subprocess.DEVNULL,
                            capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    with open(os.path.join(out, name + ".log"), "wb") as log:
        log.write(b"status %d\n-- stdout\n" % result.returncode)
        log.write(result.stdout.replace(project.encode(), b"PROJECT"))
        log.write(b"-- stderr\n")
        log.write(result.stderr.replace(project.encode(), b"PROJECT"))


def keep_files(project, out, prefix, inputs=None):
    """Copies the files of `project` into `out`, but for those still as `inputs` gave them."""
    for name in sorted(os.listdir(project)):
        path = os.path.join(project, name)
        # TAGNAME.GEN holds the time at which TAGNAME.BAK was replaced: it differs every run.
        if not os.path.isfile(path) or name in ("TAGNAME.LCK", "TAGNAME.GEN"):
            continue
        if inputs is not None and inputs.get(name) == read(path):
            continue
        shutil.copyfile(path, os.path.join(out, prefix + name))


def fresh(work, files):
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    for name, data in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)


def convert_all(cli, work, out, label, files):
    """Every conversion of one project, each in a fresh copy of `files`."""
    out = os.path.join(out, label)
    os.makedirs(out)
    runs = [
        ("export-csv", ["export"]),
        ("export-utf8", ["export", "--encoding", "utf-8"]),
        ("export-xlsx", ["export", "--format", "xlsx"]),
        ("check-csv", ["check"]),
        ("check-xlsx", ["check", "--format", "xlsx"]),
        ("import-csv", ["import", "--yes"]),
        ("import-xlsx", ["import", "--yes", "--format", "xlsx"]),
    ]
    for name, args in runs:
        fresh(work, files)
        run(cli, args, work, out, name)
        keep_files(work, out, name + ".", files)
    # The import's database exported again, as CSV and as workbook.
    for fmt in ("csv", "xlsx"):
        fresh(work, files)
        run(cli, ["import", "--yes", "--format", fmt], work, out, "reimport-" + fmt)
        run(cli, ["export", "--format", fmt], work, out, "reexport-" + fmt)
        keep_files(work, out, "reexport-%s." % fmt, files)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def edited_csv(csv):
    """The example's CSV with edits that give the import's and the check's findings."""
    text = csv.decode("gbk")
    lines = text.split("\r\n")
    edits = [
        ("全部设备自检完成", "全部设备自检完成，已改"),        # a changed description
        ("当前生产批次,,1,0,99999", "当前生产批次,,abc,0,99999"),  # a number that is not one
        ("定时记录", "有时记录"),                               # a word that is not one
        ("张三", "张" * 200),                                   # a text cut to its field
        ("1号泵转速,I/O整数", "1号泵转速X,I/O整数"),            # renamed: one removed, one added
        ("PLC1,DB20.DBB0", "PLC9,DB20.DBB0"),                  # a device that does not exist
        ("65.5000,20.0000", "65.5,1e400"),                      # the same value, one too large
    ]
    for old, new in edits:
        text = text.replace(old, new, 1)
    lines = text.split("\r\n")
    lines.insert(3, lines[2])  # a name twice
    lines.insert(-1, "末行,内存离散," + "长" * 3000 + ",,0,,,不记录,否,0,开报警,否,否,,,")
    lines.insert(-1, "这不是一行,,,")  # an unrecognised row, which ends the import
    data = "\r\n".join(lines).encode("gbk")
    # Bytes that are not GBK, in a description.
    return data.replace("流量与温度".encode("gbk"), b"\xff\xfe\x80", 1)


def bench_projects(build, work):
    bench = os.path.join(build, "bin", "tavorin-bench")
    if not os.path.exists(bench):
        bench = os.path.join(build, "bench", "tavorin-bench")
    root = os.path.join(work, "bench")
    os.makedirs(root)
    subprocess.run([bench, "--sizes=20000,70000", "--repeats=1", "--dir=" + root, "--keep",
                    "--csv=" + os.path.join(work, "bench.csv")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    projects = {}
    for path, _, names in sorted(os.walk(root)):
        if "TAGNAME.DB" in names and "DEVICE.DRV" in names:
            projects[os.path.basename(path)] = {
                n: read(os.path.join(path, n)) for n in ("TAGNAME.DB", "DEVICE.DRV")}
    shutil.rmtree(root)
    return projects


def main(argv):
    build = os.path.join(ROOT, "build")
    if len(argv) > 2 and argv[0] == "--build":
        build, argv = argv[1], argv[2:]
    if len(argv) != 1:
        sys.exit(__doc__)
    out = os.path.abspath(argv[0])
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    cli = os.path.join(build, "bin", "tavorin-cli")
    work = out + ".work"
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    project = os.path.join(work, "p")

    # The example project, as the generator writes it.
    made = os.path.join(work, "made")
    os.makedirs(made)
    subprocess.run([os.path.join(build, "bin", "tavorin-make-example"), made], check=True,
                   stdout=subprocess.DEVNULL)
    os.makedirs(os.path.join(out, "made"))
    keep_files(made, os.path.join(out, "made"), "")

    examples = os.path.join(ROOT, "examples")
    example = {n: read(os.path.join(examples, n)) for n in ("TAGNAME.DB", "TAGNAME.CSV", "DEVICE.DRV")}
    fresh(project, example)
    run(cli, ["export", "--format", "xlsx"], project, out, "example-workbook")
    workbook = read(os.path.join(project, "TAGNAME.XLSX"))
    example["TAGNAME.XLSX"] = workbook
    convert_all(cli, project, out, "example", example)

    edited = dict(example, **{"TAGNAME.CSV": edited_csv(example["TAGNAME.CSV"])})
    convert_all(cli, project, out, "example-edited", edited)
    damaged = {
        "cut": workbook[: len(workbook) // 2],
        "tail-cut": workbook[:-10],
        "flipped": workbook[:200] + bytes([workbook[200] ^ 0xFF]) + workbook[201:],
        "not-zip": b"PK\x03\x04" + b"\0" * 100,
    }
    for name, data in damaged.items():
        convert_all(cli, project, out, "workbook-" + name, dict(example, **{"TAGNAME.XLSX": data}))

    corpus = os.path.join(ROOT, "fuzz", "corpus")
    for seed in sorted(os.listdir(os.path.join(corpus, "import_fuzzer"))):
        data = read(os.path.join(corpus, "import_fuzzer", seed))
        size = data[0] | data[1] << 8
        files = {"TAGNAME.CSV": data[2 + size:], "TAGNAME.DB": example["TAGNAME.DB"]}
        if size:
            files["DEVICE.DRV"] = data[2 : 2 + size]
        convert_all(cli, project, out, "import-seed-" + seed, files)
    for seed in sorted(os.listdir(os.path.join(corpus, "workbook_fuzzer"))):
        files = dict(example, **{"TAGNAME.XLSX": read(os.path.join(corpus, "workbook_fuzzer", seed))})
        convert_all(cli, project, out, "workbook-seed-" + seed, files)
    for seed in sorted(os.listdir(os.path.join(corpus, "export_fuzzer"))):
        files = {"TAGNAME.DB": read(os.path.join(corpus, "export_fuzzer", seed))}
        convert_all(cli, project, out, "export-seed-" + seed, files)
    for seed in sorted(os.listdir(os.path.join(corpus, "device_table_fuzzer"))):
        files = dict(example, **{"DEVICE.DRV": read(os.path.join(corpus, "device_table_fuzzer", seed))})
        convert_all(cli, project, out, "devices-seed-" + seed, files)

    for name, files in bench_projects(build, work).items():
        os.makedirs(os.path.join(out, "bench-" + name))
        for n, data in files.items():
            with open(os.path.join(out, "bench-" + name, "input." + n), "wb") as f:
                f.write(data)
        convert_all(cli, project, out, "bench-" + name + "-run", files)
    shutil.rmtree(work)


if __name__ == "__main__":
    main(sys.argv[1:])
