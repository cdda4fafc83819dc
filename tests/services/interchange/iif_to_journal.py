#!/usr/bin/env python3
"""Turns a QuickBooks Desktop IIF file into a plain-text accounting journal
that hledger reads: `iif_to_journal.py <file.iif> <out.journal>`.

The file is read as QuickBooks reads it, knowing nothing of the program that
wrote it:
  - each TRNS line with its SPL lines up to ENDTRNS is one transaction, every
    AMOUNT a debit when positive and a credit when negative;
  - an account's OBAMOUNT is its opening balance on its normal side (a debit
    for bank, receivable, asset, cost and expense accounts, a credit for the
    others), booked against the file's opening-equity account (the EQUITY
    account whose name speaks of opening equity, else the first EQUITY one);
  - a supplier's OBAMOUNT is owed to it: a credit on the payables (AP)
    account against the same opening equity.
Accounts are named "<ACCNUM> <NAME>" (a colon, which hledger reads as a
sub-account, becomes a space). A line of a kind other than these lists and
transactions, or a transaction that cannot be read, makes the script fail
naming its line: nothing is left out unseen."""
import sys

DEBIT_NORMAL = {"BANK", "AR", "OCASSET", "FIXASSET", "OASSET", "EXP", "EXEXP", "COGS"}
LISTS = {"ACCNT", "CUST", "VEND", "INVITEM", "EMP", "OTHERNAME", "CLASS"}


def fail(line, why):
    sys.exit(f"line {line}: {why}")


def cents(text, line):
    text = text.strip()
    if not text:
        return 0
    try:
        whole, _, frac = text.lstrip("-").partition(".")
        value = int(whole or "0") * 100 + int((frac + "00")[:2])
    except ValueError:
        fail(line, f"unreadable amount {text!r}")
    return -value if text.startswith("-") else value


def money(c):
    sign = "-" if c < 0 else ""
    c = abs(c)
    return f"{sign}{c // 100}.{c % 100:02d}"


def main(src, dst):
    headers = {}
    accounts = {}  # name -> (number, type)
    order = []
    openings = []  # (account name, cents debit)
    vendor_openings = []
    transactions = []
    current = None
    with open(src, encoding="utf-8") as f:
        rows = f.read().split("\n")
    for n, raw in enumerate(rows, 1):
        if not raw.strip():
            continue
        cells = raw.rstrip("\r").split("\t")
        key = cells[0].strip()
        if key.startswith("!"):
            headers[key[1:]] = [c.strip() for c in cells]
            continue
        cols = headers.get(key)
        rec = {}
        if cols:
            rec = {cols[i]: cells[i].strip() for i in range(1, min(len(cols), len(cells)))}
        if key == "ACCNT":
            accounts[rec["NAME"]] = (rec.get("ACCNUM", ""), rec.get("ACCNTTYPE", ""))
            order.append(rec["NAME"])
            ob = cents(rec.get("OBAMOUNT", ""), n)
            if ob:
                debit = rec.get("ACCNTTYPE", "") in DEBIT_NORMAL
                openings.append((rec["NAME"], ob if debit else -ob))
        elif key == "VEND":
            ob = cents(rec.get("OBAMOUNT", ""), n)
            if ob:
                vendor_openings.append((rec["NAME"], ob))
        elif key in LISTS:
            continue
        elif key == "TRNS":
            if current is not None:
                fail(n, "a transaction begins before the last one ended")
            current = {"line": n, "type": rec.get("TRNSTYPE", ""), "date": rec.get("DATE", ""),
                       "num": rec.get("DOCNUM", ""), "memo": rec.get("MEMO", ""), "postings": []}
            current["postings"].append((rec.get("ACCNT", ""), cents(rec.get("AMOUNT", ""), n), n))
        elif key == "SPL":
            if current is None:
                fail(n, "a split outside a transaction")
            current["postings"].append((rec.get("ACCNT", ""), cents(rec.get("AMOUNT", ""), n), n))
        elif key == "ENDTRNS":
            if current is None:
                fail(n, "ENDTRNS closes no transaction")
            transactions.append(current)
            current = None
        else:
            fail(n, f"a line of kind {key!r} this reader does not know")
    if current is not None:
        fail(current["line"], "the transaction has no ENDTRNS")

    def name(account, line):
        if account not in accounts:
            fail(line, f"account {account!r} is not in the file's account list")
        number, _ = accounts[account]
        return f"{number} {account}".replace(":", " ").strip()

    equity = [a for a in order if accounts[a][1] == "EQUITY"]
    opening_equity = next((a for a in equity if "opening" in a.lower()), equity[0] if equity else None)
    payables = next((a for a in order if accounts[a][1] == "AP"), None)

    out = []
    date = None
    for t in transactions:
        m, d, y = t["date"].split("/")
        stamp = f"{y}-{m}-{d}"
        date = stamp if date is None or stamp < date else date
    date = date or "2000-01-01"
    if openings or vendor_openings:
        out.append(f"{date} Opening balances")
        total = 0
        for account, c in openings:
            out.append(f"    {name(account, 0)}  {money(c)}")
            total += c
        for vendor, c in vendor_openings:
            if payables is None:
                fail(0, f"supplier {vendor!r} has an opening balance but the file has no AP account")
            out.append(f"    {name(payables, 0)}  {money(-c)}  ; {vendor}")
            total -= c
        if total:
            if opening_equity is None:
                fail(0, "opening balances but no EQUITY account to book them against")
            out.append(f"    {name(opening_equity, 0)}  {money(-total)}")
        out.append("")
    for t in transactions:
        m, d, y = t["date"].split("/")
        desc = " ".join(x for x in (t["type"], t["num"], t["memo"]) if x).replace(";", ",")
        out.append(f"{y}-{m}-{d} {desc}")
        for account, c, line in t["postings"]:
            out.append(f"    {name(account, line)}  {money(c)}")
        out.append("")
    with open(dst, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
