#!/usr/bin/env python3
"""The figures of a one-line document worked with Python's decimal module, as
a shop's books would: `exact_money.py <digits> <qty> <price> <discount %>
<tax %> <payment>` prints JSON with the subtotal (net of the line discount),
the tax, the grand total (subtotal plus tax, each rounded first), the payment
as recorded, the document's status after it and what is left to pay. Every amount is rounded half away from
zero to <digits> places and printed with exactly that many."""
import json
import sys
from decimal import ROUND_HALF_UP, Decimal, getcontext

getcontext().prec = 80


def main():
    digits = int(sys.argv[1])
    qty, price, discount, tax, payment = (Decimal(a) for a in sys.argv[2:7])
    unit = Decimal(1).scaleb(-digits)

    def money(v):
        return v.quantize(unit, rounding=ROUND_HALF_UP)

    def shown(v):
        return f"{money(v):.{digits}f}"

    net = qty * price * (Decimal(100) - discount) / Decimal(100)
    subtotal = money(net)
    tax_total = money(net * tax / Decimal(100))
    grand = subtotal + tax_total
    paid = min(money(payment), grand)
    print(json.dumps({
        # Within a cent of the total counts as paid.
        "status": "paid" if paid + Decimal("0.01") >= grand else "partial",
        "subtotal": shown(subtotal),
        "tax": shown(tax_total),
        "grand": shown(grand),
        "paid": shown(paid),
        "left": shown(grand - paid),
    }))


main()
