#!/usr/bin/env python3
"""A customer's balance worked with Python's decimal module, as the books
would: `balance_sum.py <opening debt> <invoices> <amount> <paid on each>
[<amount> <paid>]...` prints the opening debt plus what is left owing on that
many invoices of the amount (and on each further invoice given), to the cent,
and whether it passes the largest balance the books carry
(70,368,744,177,663.99), as JSON."""
import json
import sys
from decimal import Decimal, getcontext

getcontext().prec = 80

BOUND = Decimal("70368744177663.99")


def main():
    opening = Decimal(sys.argv[1])
    invoices = int(sys.argv[2])
    amount, paid = Decimal(sys.argv[3]), Decimal(sys.argv[4])
    balance = max(opening, Decimal(0)) + invoices * (amount - min(paid, amount))
    more = [Decimal(a) for a in sys.argv[5:]]
    for extra, extra_paid in zip(more[0::2], more[1::2]):
        balance += extra - min(extra_paid, extra)
    print(json.dumps({"balance": f"{balance:.2f}", "past_bound": balance > BOUND}))


if __name__ == "__main__":
    main()
