#!/usr/bin/env python3
"""Reads what the accounting export wrote with independent readers and prints
it as JSON: `xlsx <file>` gives [[title, rows]...] through openpyxl, `csv
<file>...` gives {name: rows} through the csv module. Empty cells are "" and
trailing empty cells are dropped, so both readers compare alike; a numeric
cell reads as its value with two decimals and a date cell as "yyyy-mm-dd".

`xlsx-kinds <file>` gives [[title, rows]...] where each cell is its kind as
openpyxl sees it: "n" a number, "date" a date, "s" a text, "" empty.

`csv-sum <file> <column>` reads the file with the csv module, takes float()
of every cell of the named column below the header (each must be a plain
number: no grouping, no currency, no brackets) and prints {"sum": total,
"count": n}; a cell float() refuses makes the script fail, naming it."""
import csv
import datetime
import io
import json
import os
import sys


def text(v):
    if v is None:
        return ""
    if isinstance(v, bool):
        return str(v)
    if isinstance(v, (datetime.datetime, datetime.date)):
        return v.strftime("%Y-%m-%d")
    if isinstance(v, (int, float)):
        return "%.2f" % v
    return str(v)


def trim(row):
    row = [text(v) for v in row]
    while row and row[-1] == "":
        row.pop()
    return row


def kind(cell):
    if cell.value is None:
        return ""
    if cell.is_date:
        return "date"
    return cell.data_type


def read_csv(path):
    with open(path, "rb") as f:
        raw = f.read()
    if raw.startswith(b"\xef\xbb\xbf") or b"\r\n" in raw:
        raise SystemExit("byte-order mark or CRLF in " + path)
    return list(csv.reader(io.StringIO(raw.decode("utf-8"), newline="")))


def main():
    kind_, paths = sys.argv[1], sys.argv[2:]
    if kind_ == "xlsx":
        import openpyxl
        book = openpyxl.load_workbook(paths[0])
        out = [[ws.title, [trim(r) for r in ws.iter_rows(values_only=True)]] for ws in book.worksheets]
    elif kind_ == "xlsx-kinds":
        import openpyxl
        book = openpyxl.load_workbook(paths[0])
        out = [[ws.title, [[kind(c) for c in r] for r in ws.iter_rows()]] for ws in book.worksheets]
    elif kind_ == "csv-sum":
        rows = read_csv(paths[0])
        column = rows[0].index(paths[1])
        total, count = 0.0, 0
        for r in rows[1:]:
            try:
                total += float(r[column])
            except ValueError:
                raise SystemExit("not a number in %s, column %s: %r" % (paths[0], paths[1], r[column]))
            count += 1
        out = {"sum": round(total, 2), "count": count}
    else:
        out = {}
        for p in paths:
            out[os.path.basename(p)] = [trim(r) for r in read_csv(p)]
    json.dump(out, sys.stdout)


main()
