"""Checks .xls files written by vexa with independent readers.

Usage: xls_oracle.py FOLDER

FOLDER holds pairs NAME.raw (what `vexa cells SOURCE --raw` printed for the source file) and
NAME.xls97.xls / NAME.xls95.xls (the source converted). For each written file, xlrd must open
it with formatting info at the version written and find the same raw values, and a record
walk of its only stream must find every record within its size limit, every BOUNDSHEET
position at a BOF record and an SST whose counts equal the strings it holds. Prints one line
per disagreement and exits 1 when there is any.
"""

import os
import struct
import sys

import olefile
import xlrd

ERROR_TEXTS = {0: "!!Null", 7: "!!Div0", 15: "!!Val", 23: "!!Ref", 29: "!!Name",
               36: "!!Num", 42: "!!NA"}
MAX_RECORD_DATA = 8224
MAX_LABEL_BYTES = MAX_RECORD_DATA - 8
# Files whose formulas call Now(): their stored results are recomputed on every reading.
CLOCK_FILES = {"biff8_sheetjs_formula_stress_test"}
BOF, BOUNDSHEET, SST, CONTINUE, EOF = 0x0809, 0x0085, 0x00FC, 0x003C, 0x000A
# Excel 95 files are named 70 by xlrd after their BOF's build and year; both are BIFF5.
VERSIONS = {"xls97": {80}, "xls95": {50, 70}}


def column_name(column):
    name = ""
    column += 1
    while column:
        column, rest = divmod(column - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


def escaped(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
            .replace("\r", "\\r"))


def raw_line(cell, row, column):
    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return None
    if cell.ctype == xlrd.XL_CELL_TEXT:
        if cell.value == "":
            return None
        kind, value = "text", escaped(cell.value)
    elif cell.ctype == xlrd.XL_CELL_NUMBER:
        kind, value = "number", "%.17g" % cell.value
    elif cell.ctype == xlrd.XL_CELL_DATE:
        kind, value = "date", "%.17g" % cell.value
    elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
        kind, value = "bool", "TRUE" if cell.value else "FALSE"
    else:
        kind, value = "error", ERROR_TEXTS.get(cell.value, "Err%d" % cell.value)
    return "%s%d\t%s\t%s" % (column_name(column), row + 1, kind, value)


def xlrd_lines(book):
    lines = []
    for sheet in book.sheets():
        lines.append("# sheet " + sheet.name)
        for row in range(sheet.nrows):
            for column in range(sheet.ncols):
                line = raw_line(sheet.cell(row, column), row, column)
                if line:
                    lines.append(line)
    return lines


def records(stream):
    at = 0
    while at + 4 <= len(stream):
        kind, length = struct.unpack_from("<HH", stream, at)
        yield kind, at, stream[at + 4:at + 4 + length]
        at += 4 + length


def sst_strings(pieces):
    """Counts the strings of an SST record and its CONTINUE pieces."""
    data = pieces[0]
    total, unique = struct.unpack_from("<II", data, 0)
    piece, at, found = 0, 8, 0
    while found < unique:
        if at >= len(pieces[piece]):
            piece, at = piece + 1, 0
            if piece >= len(pieces):
                break
        data = pieces[piece]
        count, options = struct.unpack_from("<HB", data, at)
        at += 3
        runs = struct.unpack_from("<H", data, at)[0] if options & 8 else 0
        at += 2 if options & 8 else 0
        extra = struct.unpack_from("<I", data, at)[0] if options & 4 else 0
        at += 4 if options & 4 else 0
        left, wide = count, options & 1
        while True:
            take = min(left, (len(data) - at) // (2 if wide else 1))
            at += take * (2 if wide else 1)
            left -= take
            if left == 0:
                break
            piece += 1
            data, wide, at = pieces[piece], pieces[piece][0] & 1, 1
        at += runs * 4 + extra
        found += 1
    return total, unique, found


def record_problems(stream):
    problems, bofs, positions, sst = [], set(), [], None
    for kind, at, data in records(stream):
        if len(data) > MAX_RECORD_DATA:
            problems.append("record 0x%04X at %d holds %d bytes" % (kind, at, len(data)))
        if kind == BOF:
            bofs.add(at)
        elif kind == BOUNDSHEET:
            positions.append(struct.unpack_from("<I", data, 0)[0])
        elif kind == SST:
            sst = [data]
        elif kind == CONTINUE and sst is not None:
            sst.append(data)
        elif sst is not None and len(sst) and kind != CONTINUE:
            total, unique, found = sst_strings(sst)
            if not total == unique == found:
                problems.append("SST counts %d and %d, %d strings" % (total, unique, found))
            sst = []
    problems += ["BOUNDSHEET position %d is not a BOF" % p for p in positions if p not in bofs]
    return problems


def shown(line):
    """An empty result or an empty text is written as nothing a reader shows."""
    return not (line.endswith("\tempty\t") or line.endswith("\ttext\t"))


def unescaped(text):
    return (text.replace("\\n", "\n").replace("\\t", "\t").replace("\\r", "\r")
            .replace("\\\\", "\\"))


def kept_in(line, book):
    """The line as a BIFF5 file keeps it: texts in the file's code page, '?' for the rest, cut
    to what one LABEL record holds."""
    if book.biff_version >= 80:
        return line
    encoding = book.encoding
    if line.startswith("# sheet "):
        return line.encode(encoding, errors="replace").decode(encoding)
    reference, kind, value = line.split("\t", 2)
    if kind == "text":
        kept = unescaped(value).encode(encoding, errors="replace")[:MAX_LABEL_BYTES]
        value = escaped(kept.decode(encoding, errors="ignore"))
    return "\t".join((reference, kind, value))


def cell_fields(line):
    """Reference, kind and value of a cell line; a sheet line gives itself three times."""
    return line.split("\t", 2) if line.count("\t") >= 2 else (line,) * 3


def same_value(expected, found, volatile):
    """A formula result is a number or a date by what computed it, a constant by its format:
    written as a constant, one may read as the other. In a file whose formulas call the clock,
    numbers may differ between two runs."""
    if expected == found:
        return True
    e_reference, e_kind, e_value = cell_fields(expected)
    f_reference, f_kind, f_value = cell_fields(found)
    numeric = {"number", "date"}
    if e_reference != f_reference or e_kind not in numeric or f_kind not in numeric:
        return False
    return e_value == f_value or volatile


def check(folder, name, version):
    path = os.path.join(folder, "%s.%s.xls" % (name, version))
    stream_name = "Workbook" if version == "xls97" else "Book"
    with olefile.OleFileIO(path) as container:
        streams = ["/".join(entry) for entry in container.listdir()]
        if streams != [stream_name]:
            return ["streams %s" % streams]
        problems = record_problems(container.openstream(stream_name).read())
    book = xlrd.open_workbook(path, formatting_info=True)
    if book.biff_version not in VERSIONS[version]:
        problems.append("xlrd reads BIFF version %d" % book.biff_version)
    with open(os.path.join(folder, name + ".raw"), encoding="utf-8") as raw:
        expected = [kept_in(line, book) for line in raw.read().splitlines() if shown(line)]
    found = xlrd_lines(book)
    volatile = name in CLOCK_FILES
    if len(found) != len(expected) or not all(
            same_value(e, f, volatile) for e, f in zip(expected, found)):
        first = next((e, f) for e, f in zip(expected + [""], found + [""])
                     if not same_value(e, f, volatile))
        problems.append("%d lines, xlrd %d; first difference %r, xlrd %r" %
                        (len(expected), len(found), first[0][:80], first[1][:80]))
    return problems


def main(folder):
    failures = checked = 0
    for entry in sorted(os.listdir(folder)):
        if not entry.endswith(".raw"):
            continue
        name = entry[:-4]
        for version in VERSIONS:
            if not os.path.exists(os.path.join(folder, "%s.%s.xls" % (name, version))):
                continue
            checked += 1
            for problem in check(folder, name, version):
                failures += 1
                print("%s.%s: %s" % (name, version, problem))
    print("checked %d files" % checked)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
