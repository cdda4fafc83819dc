#!/usr/bin/env python3
"""Reads what the accounting export wrote with independent readers and prints
it as JSON: `xlsx <file>` gives [[title, rows]...] through openpyxl, `csv
<file>...` gives {name: rows} through the csv module. Empty cells are "" and
trailing empty cells are dropped, so both readers compare alike."""
import csv
import io
import json
import os
import sys


def trim(row):
    row = ["" if v is None else str(v) for v in row]
    while row and row[-1] == "":
        row.pop()
    return row


def main():
    kind, paths = sys.argv[1], sys.argv[2:]
    if kind == "xlsx":
        import openpyxl
        book = openpyxl.load_workbook(paths[0])
        out = [[ws.title, [trim(r) for r in ws.iter_rows(values_only=True)]] for ws in book.worksheets]
    else:
        out = {}
        for p in paths:
            with open(p, "rb") as f:
                raw = f.read()
            if raw.startswith(b"\xef\xbb\xbf") or b"\r\n" in raw:
                raise SystemExit("byte-order mark or CRLF in " + p)
            out[os.path.basename(p)] = [trim(r) for r in csv.reader(io.StringIO(raw.decode("utf-8"), newline=""))]
    json.dump(out, sys.stdout)


main()
