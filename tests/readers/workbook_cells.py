#!/usr/bin/python3
"""The cells of a workbook as Tavorin wrote them, against what another reader makes of them.

    workbook_cells.py compare OURS THEIRS   every cell of THEIRS (a workbook that another
                                            program saved) as in OURS
    workbook_cells.py openpyxl OURS SAVED   openpyxl reads OURS, every cell compared; saves SAVED
    workbook_cells.py openpyxl-read-only OURS SAVED
                                            the same in openpyxl's read-only mode, which sizes a
                                            sheet by its dimension; a write-only workbook of the
                                            values read is SAVED

OURS is read with zipfile and ElementTree alone: texts (inline and shared strings) as str,
numbers as float. Exits 0 when every cell matches, 1 with the first differences otherwise, 77
when openpyxl is missing.
"""
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PKG = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def column_number(letters):
    n = 0
    for c in letters:
        n = n * 26 + ord(c) - 64
    return n


def text_of(si):
    """The text of a shared string or inline string: its <t>, or its runs' <t> joined."""
    return "".join(t.text or "" for t in si.iter(MAIN + "t") if not _in_phonetic(si, t))


def _in_phonetic(si, t):
    return any(t in list(p.iter()) for p in si.iter(MAIN + "rPh"))


def unescape(text):
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def xml_cells(path):
    """{sheet name: {(row, column): str or float}} of the workbook at `path`."""
    z = zipfile.ZipFile(path)
    workbook = ET.fromstring(z.read("xl/workbook.xml"))
    rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels.iter(PKG + "Relationship")}
    shared = []
    for name in z.namelist():
        if name.lower() == "xl/sharedstrings.xml":
            shared = [text_of(si) for si in ET.fromstring(z.read(name)).iter(MAIN + "si")]
    sheets = {}
    for sheet in workbook.iter(MAIN + "sheet"):
        target = targets[sheet.get(REL + "id")].lstrip("/")
        if not target.startswith("xl/"):
            target = "xl/" + target
        root = ET.fromstring(z.read(target))
        cells = {}
        row_number = 0
        for row in root.iter(MAIN + "row"):
            row_number = int(row.get("r", row_number + 1))
            column = 0
            for c in row.iter(MAIN + "c"):
                ref = c.get("r")
                column = column_number(re.match(r"[A-Z]+", ref).group(0)) if ref else column + 1
                kind = c.get("t", "n")
                v = c.find(MAIN + "v")
                if kind == "inlineStr":
                    value = unescape(text_of(c.find(MAIN + "is")))
                elif kind == "s":
                    value = unescape(shared[int(v.text)])
                elif kind in ("str", "e"):
                    value = unescape(v.text or "") if v is not None else ""
                elif kind == "b":
                    value = float(v.text)
                else:
                    if v is None:
                        continue
                    value = float(v.text)
                if value == "":
                    continue
                cells[(row_number, column)] = value
        sheets[sheet.get("name")] = cells
    return sheets


def same(ours, theirs):
    if isinstance(ours, float):
        return isinstance(theirs, (int, float)) and not isinstance(theirs, bool) and float(theirs) == ours
    return isinstance(theirs, str) and theirs == ours


def compare(ours, theirs, who):
    """Every cell of `ours` must be in `theirs` with its value, and `theirs` hold no other."""
    problems = []
    if list(ours) != list(theirs):
        problems.append(f"{who}: sheets {list(theirs)}, not {list(ours)}")
    for name, cells in ours.items():
        other = theirs.get(name, {})
        for place, value in cells.items():
            if place not in other:
                problems.append(f"{who}: {name}!R{place[0]}C{place[1]} {value!r} is missing")
            elif not same(value, other[place]):
                problems.append(f"{who}: {name}!R{place[0]}C{place[1]} {other[place]!r}, not {value!r}")
        for place in other.keys() - cells.keys():
            problems.append(f"{who}: {name}!R{place[0]}C{place[1]} {other[place]!r} was not written")
    count = sum(len(c) for c in ours.values())
    if problems:
        print(f"{len(problems)} differences in {count} cells", *problems[:20], sep="\n")
        return 1
    print(f"{who}: {count} cells as written")
    return 0


def openpyxl_cells(workbook):
    sheets = {}
    for sheet in workbook.worksheets:
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None or cell.value == "":
                    continue
                cells[(cell.row, cell.column)] = cell.value
        sheets[sheet.title] = cells
    return sheets


def text_cell(sheet, value):
    """`value` as a write-only cell; a text beginning with = stays a text, not a formula."""
    from openpyxl.cell import WriteOnlyCell
    if not isinstance(value, str) or not value.startswith("="):
        return value
    cell = WriteOnlyCell(sheet, value=value)
    cell.data_type = "s"
    return cell


def main():
    mode, ours_path = sys.argv[1], sys.argv[2]
    ours = xml_cells(ours_path)
    if mode == "compare":
        return compare(ours, xml_cells(sys.argv[3]), "the saved workbook")
    try:
        import openpyxl
    except ImportError:
        print("openpyxl is not installed: skipped")
        return 77
    saved = sys.argv[3]
    if mode == "openpyxl":
        workbook = openpyxl.load_workbook(ours_path)
        status = compare(ours, openpyxl_cells(workbook), "openpyxl")
        workbook.save(saved)
        return status
    workbook = openpyxl.load_workbook(ours_path, read_only=True)
    problems = [f"{s.title}: dimension {s.calculate_dimension()}" for s in workbook.worksheets
                if s.max_row is None or s.max_column is None]
    if problems:
        print("openpyxl read-only: sheets without a size", *problems, sep="\n")
        return 1
    read = openpyxl_cells(workbook)
    status = compare(ours, read, "openpyxl read-only")
    out = openpyxl.Workbook(write_only=True)
    for sheet in workbook.worksheets:
        target = out.create_sheet(sheet.title)
        for row in sheet.iter_rows(values_only=True):
            target.append([text_cell(target, v) for v in row])
    out.save(saved)
    return status


if __name__ == "__main__":
    sys.exit(main())
