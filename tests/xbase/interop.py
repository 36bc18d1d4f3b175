"""Reads and writes tables with Debian's independent xBase libraries for the interop tests.

  interop.py check FILE [--binary-memo]   read FILE with dbfread and dbf, compare to ROWS
  interop.py write FILE [--vfp]           write ROWS with dbf (FoxPro 2.x or Visual FoxPro)
"""
import datetime
import sys

import dbf
import dbfread

# deleted, NAME C(25), AGE N(5,1), BIRTH D, OK L, NOTES M -- the same rows as interop_test.cpp
ROWS = [
    (False, "José", 25.5, datetime.date(1970, 1, 31), True, "memo é\nline2"),
    (False, "Bob", None, None, None, ""),
    (True, "Del", 1.0, None, False, "x" * 300),
]
PICTURES = [b"\x89PNG\x00\x01", b"", b"\x00" * 100]


def normal(deleted, name, age, birth, ok, notes):
    birth = datetime.date(birth.year, birth.month, birth.day) if birth else None
    ok = None if ok is None else bool(ok)
    return (bool(deleted), name.rstrip(), age, birth, ok, notes or "")


def read_dbfread(path, binary):
    table = dbfread.DBF(path, char_decode_errors="strict")
    rows, pictures = [], []
    for deleted, records in ((False, table), (True, table.deleted)):
        for r in records:
            rows.append(normal(deleted, r["NAME"], r["AGE"], r["BIRTH"], r["OK"], r["NOTES"]))
            if binary:
                pictures.append(bytes(r["PIC"] or b""))
    return rows, pictures


def read_dbf(path):
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    rows = [normal(dbf.is_deleted(r), r.name, r.age, r.birth, r.ok, r.notes) for r in table]
    table.close()
    # dbfread lists live rows first; do the same so the lists compare.
    return sorted(rows, key=lambda row: row[0])


def check(path, binary):
    expected = [normal(*row) for row in ROWS]
    failures = []
    rows, pictures = read_dbfread(path, binary)
    if rows != expected:
        failures.append(f"dbfread: {rows!r}")
    if binary and pictures != PICTURES:
        failures.append(f"dbfread pictures: {pictures!r}")
    # dbf has no binary memo type for FoxPro 2.x tables; dbfread alone checks those.
    if not binary:
        rows = read_dbf(path)
        if rows != expected:
            failures.append(f"dbf: {rows!r}")
    for f in failures:
        print(f)
    return 1 if failures else 0


def write(path, vfp):
    table = dbf.Table(path, "name C(25); age N(5,1); birth D; ok L; notes M",
                      dbf_type="vfp" if vfp else "fp", codepage="cp1252")
    table.open(dbf.READ_WRITE)
    for deleted, *values in ROWS:
        table.append(tuple(values))
        if deleted:
            dbf.delete(table[-1])
    table.close()
    return 0


if __name__ == "__main__":
    command, file, *options = sys.argv[1:]
    if command == "check":
        sys.exit(check(file, "--binary-memo" in options))
    sys.exit(write(file, "--vfp" in options))
