#!/usr/bin/env python3
"""The reference shop's census, read with Python's own SQLite: how many rows
each table holds and how large the vault file is, so that `./desk bench` can
tell whether a benchmark left the shop other than it found it.

    shop_census.py count VAULT_FILE          prints the census
    shop_census.py compare BEFORE AFTER      prints what changed between two
                                             censuses; exit status 1 when a
                                             table's count differs or the
                                             file's size moved by more than 1 %
    shop_census.py side BEFORE AFTER         prints both censuses side by side
"""
import os
import sqlite3
import sys

# How far the file's size may move before the shop counts as changed.
SIZE_TOLERANCE = 0.01


def count(path):
    # Read only, through SQLite's URI form, and nothing written beside the
    # vault: a file without a log (the vault folds it in as it closes) is
    # read as it is; a log left in place is read as the vault would read it,
    # which makes SQLite's shared-memory file, private as the vault's own.
    os.umask(0o077)
    wal = path + "-wal"
    pending = os.path.exists(wal) and os.path.getsize(wal) > 0
    db = sqlite3.connect("file:%s?%s" % (path, "mode=ro" if pending else "immutable=1"), uri=True)
    try:
        tables = [
            row[0]
            for row in db.execute(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"
            )
        ]
        lines = []
        for table in tables:
            quoted = '"%s"' % table.replace('"', '""')
            (rows,) = db.execute("SELECT COUNT(*) FROM %s" % quoted).fetchone()
            lines.append("table\t%s\t%d" % (table, rows))
        (free,) = db.execute("PRAGMA freelist_count").fetchone()
    finally:
        db.close()
    lines.append("free_pages\t%d" % free)
    lines.append("file_bytes\t%d" % os.path.getsize(path))
    return lines


def parse(path):
    tables, other = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 3 and parts[0] == "table":
                tables[parts[1]] = int(parts[2])
            elif len(parts) == 2:
                other[parts[0]] = int(parts[1])
    return tables, other


def compare(before_path, after_path):
    before, before_other = parse(before_path)
    after, after_other = parse(after_path)
    changes = []
    for table in sorted(set(before) | set(after)):
        a, b = before.get(table), after.get(table)
        if a is None:
            changes.append("table %s added (%d rows)" % (table, b))
        elif b is None:
            changes.append("table %s removed (%d rows)" % (table, a))
        elif a != b:
            changes.append("%s %d -> %d (%+d)" % (table, a, b, b - a))
    size_before = before_other.get("file_bytes", 0)
    size_after = after_other.get("file_bytes", 0)
    if size_before > 0 and abs(size_after - size_before) > SIZE_TOLERANCE * size_before:
        changes.append(
            "file %.1f MB -> %.1f MB (%+.1f %%, %d free pages)"
            % (
                size_before / 1e6,
                size_after / 1e6,
                100.0 * (size_after - size_before) / size_before,
                after_other.get("free_pages", 0),
            )
        )
    for change in changes:
        print(change)
    return 1 if changes else 0


def side(before_path, after_path):
    before, before_other = parse(before_path)
    after, after_other = parse(after_path)
    print("  %-36s %12s %12s" % ("", "before", "after"))
    for name in sorted(set(before) | set(after)):
        print("  %-36s %12s %12s" % (name, before.get(name, "-"), after.get(name, "-")))
    for name in ("free_pages", "file_bytes"):
        print("  %-36s %12s %12s" % (name, before_other.get(name, "-"), after_other.get(name, "-")))
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "count":
        print("\n".join(count(argv[2])))
        return 0
    if len(argv) == 4 and argv[1] == "compare":
        return compare(argv[2], argv[3])
    if len(argv) == 4 and argv[1] == "side":
        return side(argv[2], argv[3])
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
