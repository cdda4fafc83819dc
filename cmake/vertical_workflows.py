#!/usr/bin/env python3
"""Turns the workflow tables (src/data/workflows/*.workflows) into C++.

Every workflow operation of the industry desks is one row of a table file. A
row starts with a `workflow` line and runs to the next blank line:

    # A finished signage job, billed once against its safety sign-off.
    workflow recordSignageLedFabOrder SignageLedFabOrder gated_receipt
        figure   amount = max(sign_area_sq_meters, 0.5) * max(rate_per_sq_meter, 0) + max(led_module_and_power_bom_fee, 0)
        input    not_blank(brand_or_client_name) and amount > 0.01 else "Enter brand/client name ..."
        gate     flag structural_wind_and_elec_signed, text engineer_cert_ref else "Signage ... Gate Blocked: ..."
        status   "certified_installed_paid"
        document receipt paid default "M-Pesa" link receipt_doc_number party brand_or_client_name
        notes    "Signage & LED Turnkey {sign_order_number} ({sign_type_and_location} · {sign_area_sq_meters:1} sqm)"
        line     "{sign_order_number} — Certified LED Signage" unit "job" qty 1 price amount
        audit    signage_led_order_billed "Certified {sign_order_number} ({currency} {amount:0})"
        failure  "Failed to issue signage turnkey receipt."

`workflow NAME RecordType FORM`: the `VaultDatabase` operation, the industry
record family it keeps (declared in src/records/industry/group*.records) and
the form of its arguments (FORMS below: a create or a settle, and which inputs
the caller passes besides the tenant and the record or its id).

Directives, each on one line, in any order (figures, inputs, lines, updates
and gate conditions keep their own order):
    figure NAME = EXPR        a number computed from the record and the inputs
    figure NAME text = EXPR   the same, a text
    input EXPR else "MSG"     checked before anything is read; the first that fails refuses
                              (MSG may be a template)
    gate COND, COND... else "MSG"
                              tested in order (unless the form lets the caller switch it
                              off); COND is `flag F` (set), `text F` (not blank),
                              `F >= N`, `F <= N`, or `F >= G` / `F <= G` against field G
    status "S"                the record's status after the operation
    document KIND STATUS [default "M"] [method "M"] [link F] [party F] [total EXPR]
                              KIND receipt or invoice; default: the payment method when the
                              caller passes none; method: a fixed payment method; link: the
                              field that takes the document number; party: the customer;
                              total: subtotal and grand total (the figure amount when left out)
    notes "TEMPLATE"          the document's notes
    line "TEMPLATE" unit "U" [item EXPR] [cost EXPR] [tax EXPR] qty EXPR price EXPR [when EXPR]
                              a document line; item: the product it sells, cost: what
                              one unit of it cost, tax: its VAT rate (percent) on top of
                              the price, as the till charges the product's own (none
                              when left out). A document with a taxed line is totalled
                              from its lines as every sale is (its `total` is not read)
    update F = EXPR           a settle's change of the found record, in order
    audit EVENT "TEMPLATE"    the audit event and its summary
    failure "MSG"             the message when the document cannot be written
    missing "MSG"             a settle's message when the id is not in the list
    hook NAME                 a C++ function `bool NAME(WorkflowHookContext<T> &)` of the
                              workflow engine run before the document, for what a table
                              cannot say; it posts only through the context's writers
    tender EXPR amount EXPR   a tender paying part of the document, as below

A row may instead declare its own arguments: `workflow NAME RecordType KIND`
with KIND `create` (the record by reference), `settle` (the record's id) or
`run` (every record of the family, in one transaction). Its arguments and
out-copies follow the tenant and the record in the order they are declared,
the error text last:
    arg text|number|flag|integer NAME   an input, named in expressions as NAME
    out document|journal|expense|count|total NAME
                              an optional out-copy (a second `out document` is
                              the one a hook issues); `out text NAME = EXPR` a text
    fill F = EXPR             create: a field filled after id, reference, currency
                              and created_at, before the figures (no figures yet)
    check EXPR else "MSG"     after the record is filled or found; MSG may be a template
    update F = EXPR           after the checks and the hook (creates too)
    after NAME [text|flag|integer] = EXPR
                              a figure worked out again after the updates
    account "CODE" "NAME" "TYPE" "SUB-TYPE"
                              an account made sure of before the journal or expense
    journal when EXPR | date EXPR | memo "TEMPLATE" | memo EXPR | link F | failure "MSG"
    journal debit|credit "CODE" "NAME"|method(EXPR) EXPR [when EXPR]
                              the row's journal and its lines, in order; method(...)
                              is the receiving or paying account of a payment method
    expense when EXPR | amount EXPR | vendor EXPR | account "CODE" "NAME"
    expense paid "CODE"|method(EXPR) | method EXPR | date EXPR | notes "TEMPLATE"
    expense link F | failure "MSG"
                              the row's expense
    expense by EXPR           instead of paid and method: a payout made in the
                              payment method EXPR, which the bill names and whose
                              account pays it; a payout due with none named is
                              refused and nothing of the action is stored
    stock when EXPR | sku EXPR | name "TEMPLATE" | unit "U" | qty EXPR
    stock price EXPR | cost EXPR | link F | failure "MSG"
                              a new product put into stock (never one topped
                              up); link takes its id
    stock bought              instead of cost: the row's expense buys it, so the
                              expense names no account; the goods are stock at what
                              was paid (the expense booked to inventory, the product
                              costed at its amount over the quantity), and cost of
                              goods moves when they are sold; when the product is not
                              due the purchase is a cost of goods at once
    document receipt|invoice STATUS party EXPR [phone EXPR] [pay EXPR] [currency EXPR]
             [link F] [when EXPR] [total EXPR]
    instead receipt|invoice STATUS when EXPR
                              the document issued as the other kind, numbered in
                              its own series, when EXPR holds
    then receipt|invoice|credit_note STATUS party EXPR ... (as document) | then notes "TEMPLATE"
    then line ... (as line) | then meta ... | then tender ... | then failure "MSG"
                              a second document, after every other posting, under its
                              own `when`; it goes to a second `out document`, else to
                              the only one
    draw receipt|invoice STATUS party EXPR ... (as document) | draw notes "TEMPLATE"
    draw line ... | draw meta ... | draw tender ... | draw failure "MSG"
                              the sale of what the shop held for the customer (a deposit,
                              instalments paid ahead, each receipted with `meta deposit_held`),
                              paid by the tender "Deposit": after the first document and
                              the other postings, before the second document, under its
                              own `when`; handed to no out-copy
    handed EXPR               the first document goes to the out-copy only when EXPR holds
    event EVENT when EXPR     the audit event when EXPR holds (else the audit line's)
    meta KEY EXPR [when EXPR] a member of the document's metadata (a number stays a number)
    tender EXPR amount EXPR   a tender paying part of the document (a method and its
                              amount), in order: with two or more paid (above 0.005)
                              the document is paid "Split" and its metadata lists them
                              under "split_tenders"; with one, it is paid in that
                              method; with none, in the `pay` method
    product LABEL when EXPR | sku EXPR | name "TEMPLATE" | unit "U" | qty EXPR
    product LABEL cost EXPR | price EXPR | link F | failure "MSG"
    product LABEL bought      instead of cost: bought by the row's expense, as
                              `stock bought`
                              a new stock product the row creates (never one already
                              listed), after its expense; LABEL tells a row's products
                              apart, in the order first named; link takes its id
    eligible EXPR             run: the records it takes
    target F = ARG else "MSG" run: when the text argument ARG is not blank, a record
                              whose field F is exactly ARG must be listed; else refused
    amount EXPR               run: what each record adds to the reported total
    arg date NAME             a date input, read as date_or_today(NAME) ("yyyy-MM-dd")
    arg materials NAME        the materials a batch says it used (product and quantity,
                              none or more), passed after the error text (none by default);
                              a hook reads them as c.args.materials
    consumes NAME             the row's stock item and products are made from the
                              materials NAME: they leave stock at what they are carried
                              at as the products come in, and what they do not explain
                              of the products' value is booked to Stock Differences
    keep EXPR else "MSG" [audited]
                              after the updates, before any posting: when EXPR fails the
                              record is saved as updated and nothing else (with the audit
                              row only when `audited`), and the action returns false with
                              MSG (a template); a reading taken before a gate refuses
    quiet                     settle: a call that changes nothing and posts nothing
                              writes nothing, not even its audit row
    warning when EXPR         the audit row is a "warning" when EXPR holds
    also receipt|invoice STATUS party EXPR ... (as `document`)
    also notes "TEMPLATE" | also line ... | also failure "MSG"
                              a second document, issued after the other postings
Such a row's postings run in the order document, journal, expense, stock, products; any that
fails stops the action and nothing of it is stored. Besides the functions
below, these rows may use today(), this_month(), now(), base_currency(),
days_after(n), months_after(n), date_plus(t, n), expired(t), upper(t),
mid(t, n), floor(x), pow(a, b), abs(x), cents(x), fixed(x, n),
method_code(t), level_instalment(p, rate, n), valid_month(t), month_key(t),
add_months(t, n), true and false; a run's audit may name run_count and run_total.
`family RecordType "header"` (outside a row) names a family declared in a
hand-written header rather than in the record tables.

EXPR is a small expression language written out as C++: record fields and the
form's inputs by name, figures by name, numbers, "texts", + - * / ( ), the
comparisons < <= > >= == !=, and, or, not, and the functions max(a, b),
min(a, b), clamp(x, lo, hi), blank(t), not_blank(t), trimmed(t) and
when(c, a, b). A name that is neither a field of the record, an input nor a
figure stops the configure step, naming its line.

TEMPLATE fills {NAME} (a field, input or figure as the record holds it: texts
as they are, integers in decimal, reals with two decimals) and {NAME:N} (a
real with N decimals, fixed notation) in one pass: an inserted value is never
scanned again. `#` starts a comment outside quotes.

Usage: vertical_workflows.py OUTPUT_DIR --records TABLE... --workflows TABLE...
Files are written only when their text changes; generated files no table asks
for any more are removed.
"""

import os
import re
import sys
import types

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import industry_records  # noqa: E402  (the record tables' own reader)

TableError = industry_records.TableError

# The argument forms. params: (C++ type, name, default) after the tenant id and
# the record (create) or its id (settle); inputs: expression name -> C++ of the
# WorkflowArgs member it fills.
FORMS = {
    "gated_receipt": {
        "kind": "create", "switch": True,
        "params": [("bool", "enforceGate", None), ("const QString &", "paymentMethod", None),
                   ("FinancialDocument *", "issuedDocument", "nullptr"), ("QString *", "error", "nullptr")],
        "inputs": {"payment_method": "paymentMethod"}},
    "gated_invoice": {
        "kind": "create", "switch": True,
        "params": [("bool", "enforceGate", None),
                   ("FinancialDocument *", "issuedDocument", "nullptr"), ("QString *", "error", "nullptr")],
        "inputs": {}},
    "receipt": {
        "kind": "create", "switch": False,
        "params": [("const QString &", "paymentMethod", None),
                   ("FinancialDocument *", "issuedDocument", "nullptr"), ("QString *", "error", "nullptr")],
        "inputs": {"payment_method": "paymentMethod"}},
    "reading_signoff": {
        "kind": "settle", "switch": False,
        "params": [("double", "reading", None), ("const QString &", "signer", None),
                   ("QString *", "error", "nullptr")],
        "inputs": {"reading": "reading", "signer": "signer"}},
}

FUNCTIONS = {"max": "wfMax", "min": "wfMin", "clamp": "wfClamp", "blank": "wfBlank",
             "not_blank": "wfNotBlank", "trimmed": "wfTrimmed", "when": "wfWhen", "upper": "wfUpper",
             "floor": "wfFloor", "pow": "wfPow", "abs": "wfAbs", "method_code": "ledgerCodeForPaymentMethod",
             "cents": "centsOf", "fixed": "wfNumber", "level_instalment": "wfLevelInstalment",
             "valid_month": "wfValidMonth", "mid": "wfMid", "month_key": "wfMonthKey", "add_months": "wfAddMonths"}
# Functions that read what the engine stamps into the arguments.
STAMPED = {"today": "a.today", "base_currency": "a.baseCurrency", "this_month": "a.today.left(7)", "now": "a.now"}
DATED = {"days_after": "wfDaysAfter(a.todayDate, ", "days_after_date": "wfDaysAfterDate(a.todayDate, ",
         "months_after": "wfMonthsAfter(a.todayDate, ", "date_plus": "wfDatePlus(a.todayDate, ",
         "expired": "wfExpired(a.todayDate, "}
# The kinds of a row that declares its own arguments (`arg` and `out` lines).
KINDS = ("create", "settle", "run")
ARG_CTYPE = {"text": ("const QString &", "text"), "number": ("double", "number"),
             "flag": ("bool", "flag"), "integer": ("int", "count")}
OUT_CTYPE = {"document": ("FinancialDocument *", "document"), "journal": ("JournalEntry *", "journal"),
             "expense": ("ExpenseBill *", "expense"), "text": ("QString *", "text"),
             "count": ("int *", "count"), "total": ("double *", "total")}
FIGURE_CTYPE = {"number": "double", "text": "QString", "flag": "bool", "integer": "int"}
WORDS = {"and": "&&", "or": "||", "not": "!", "true": "true", "false": "false"}
EXPR_TOKEN = re.compile(r'\s*(?:(?P<num>\d+(?:\.\d+)?)|(?P<name>[A-Za-z_][A-Za-z0-9_]*)|(?P<str>"(?:[^"\\]|\\.)*")'
                        r'|(?P<op><=|>=|==|!=|[-+*/(),<>]))')
KIND_CTYPE = {"text": "QString", "number": "double", "integer": "int", "flag": "bool"}
# A date the caller passes (a treatment day, the turnstile's today); rows read
# it through date_or_today(d), which stands in today for an invalid date.
ARG_CTYPE["date"] = ("const QDate &", "date")
DATED["date_or_today"] = "wfDateOrToday(a.todayDate, "
# A stored day ("yyyy-MM-dd", trimmed, its first ten characters): whether it
# reads as one, and whether it lies before a date the caller passed.
FUNCTIONS["day_valid"] = "wfDayValid"
FUNCTIONS["day_before"] = "wfDayBefore"
# An amount rounded to its currency's minor unit: minor_unit(amount, currency).
FUNCTIONS["minor_unit"] = "roundToMinorUnit"


FAMILY_HEADERS = {}  # record type -> (header under src/, where): families kept outside the record tables
MEMBER_KIND = {"QString": "text", "double": "number", "int": "integer", "bool": "flag"}


def header_family(name, header, src_root, where):
    """A family whose struct lives in a hand-written header: its members as the struct declares them."""
    path = os.path.join(src_root, header)
    if not os.path.isfile(path):
        raise TableError(f"{where}: no header {header}")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"\nstruct " + re.escape(name) + r" \{(.*?)\n\};", text, re.S)
    if not m:
        raise TableError(f"{where}: {header} declares no struct {name}")
    members = []
    for line in m.group(1).splitlines():
        mm = re.match(r"\s*(QString|double|int|bool)\s+([a-z_][a-z0-9_]*)\b", line)
        if mm:
            members.append({"key": mm.group(2), "kind": MEMBER_KIND[mm.group(1)]})
    return {"name": name, "members": members, "header": header}


def register_form(row):
    """The arguments of a row that declares its own: a form of its own, named after the row."""
    slots = {"text": 0, "number": 0, "flag": 0, "count": 0}
    slots["date"] = 0
    params, inputs, kinds = [], {}, {}
    limit = 3 if row.form == "run" else 4
    materials = []
    for kind, name, where in row.args:
        if kind == "materials":
            if name in inputs:
                raise TableError(f"{where}: the argument {name} is declared twice")
            inputs[name], kinds[name] = "materials", "materials"
            materials.append(("const UsedMaterials &", name, "{}"))
            continue
        ctype, slot = ARG_CTYPE[kind]
        if slots[slot] >= limit:
            raise TableError(f"{where}: a row takes at most {limit} arguments of one kind")
        if name in inputs:
            raise TableError(f"{where}: the argument {name} is declared twice")
        inputs[name] = f"{slot}[{slots[slot]}]"
        kinds[name] = kind
        slots[slot] += 1
        params.append((ctype, name, None))
    for kind, name, where in row.outs:
        params.append((OUT_CTYPE[kind][0], name, "nullptr"))
    params.append(("QString *", "error", "nullptr"))
    params += materials
    if row.form == "run":
        inputs.update({"run_count": "count[3]", "run_total": "number[3]"})
        kinds.update({"run_count": "integer", "run_total": "number"})
    FORMS[row.name] = {"kind": row.form, "switch": False, "params": params, "inputs": inputs, "kinds": kinds,
                       "custom": True, "outs": row.outs}
    row.form = row.name


class Row:
    def __init__(self, name, record, form, where, table):
        self.name, self.record, self.form, self.where, self.table = name, record, form, where, table
        self.figures, self.inputs, self.gate, self.gate_message = [], [], [], None
        self.status = None
        self.document = None
        self.notes, self.lines, self.updates = None, [], []
        self.audit, self.failure, self.missing, self.hook = None, None, None, None
        self.comment = []
        self.custom = form in KINDS
        self.args, self.outs, self.out_text = [], [], None
        self.fills, self.checks, self.afters, self.accounts = [], [], [], []
        self.journal, self.expense, self.meta = None, None, []
        self.tenders = []
        self.stock = None
        self.instead = None
        self.eligible, self.run_amount = None, None
        self.products, self.product_code = [], []
        self.target = None
        self.second, self.handed, self.audit_other = None, None, None
        self.keep, self.keep_audited, self.quiet, self.warning = None, False, False, None
        self.also = None
        self.draw = None
        self.consumes = None


def unquote(token):
    return token[1:-1].replace('\\"', '"').replace("\\\\", "\\")


def split_words(text, where):
    """Words and quoted texts of a directive, up to an unquoted #."""
    return [t[1] if t[0] == "word" else ('"' + t[1].replace("\\", "\\\\").replace('"', '\\"') + '"')
            for t in industry_records.tokenize(text, where)]


class Names:
    """What a row's expressions may name."""

    def __init__(self, row, fields):
        self.row, self.fields = row, fields
        self.inputs = FORMS[row.form]["inputs"]
        self.figures = {}

    def resolve(self, name, where):
        if name in self.figures:
            return "f." + name, self.figures[name]
        if name in self.inputs:
            kinds = FORMS[self.row.form].get("kinds", {})
            kind = kinds.get(name, "number" if name == "reading" else "text")
            return "a." + self.inputs[name], kind
        if name in self.fields:
            return "r." + name, self.fields[name]
        raise TableError(f"{where}: '{name}' is not a field of {self.row.record}, an input or a figure")


def expression(text, names, where):
    out, pos = [], 0
    text = text.strip()
    if not text:
        raise TableError(f"{where}: an expression is missing")
    while pos < len(text):
        m = EXPR_TOKEN.match(text, pos)
        if not m or m.end() == pos:
            raise TableError(f"{where}: cannot read the expression at '{text[pos:]}'")
        pos = m.end()
        if m.group("num"):
            n = m.group("num")
            out.append(n if "." in n else n + ".0")
        elif m.group("str"):
            out.append(f"QStringLiteral({m.group('str')})")
        elif m.group("op"):
            out.append(m.group("op"))
        else:
            name = m.group("name")
            if name in WORDS:
                out.append(WORDS[name])
            elif name in STAMPED and text[pos:].lstrip().startswith("()"):
                pos = text.index(")", pos) + 1
                out.append(STAMPED[name])
            elif name in DATED and text[pos:].lstrip().startswith("("):
                pos = text.index("(", pos) + 1
                out.append(DATED[name])
            elif name in FUNCTIONS:
                rest = text[pos:].lstrip()
                if not rest.startswith("("):
                    raise TableError(f"{where}: {name} is a function")
                out.append(FUNCTIONS[name])
            else:
                out.append(names.resolve(name, where)[0])
    return " ".join(out).replace("( ", "(").replace(" )", ")").replace(" ,", ",")


def template(text, names, where):
    """A template as a C++ expression that builds the text in one pass."""
    parts, pos = [], 0
    for m in re.finditer(r"\{([a-z_][a-z0-9_]*)(?::(\d))?\}", text):
        if m.start() > pos:
            parts.append("QStringLiteral(" + industry_records.cxx_text(text[pos:m.start()]) + ")")
        ref, kind = names.resolve(m.group(1), where)
        if m.group(2) is not None:
            if kind not in ("number", "integer"):
                raise TableError(f"{where}: {{{m.group(1)}:{m.group(2)}}} needs a number")
            parts.append(f"wfNumber({ref}, {m.group(2)})")
        else:
            parts.append(f"wfText({ref})")
        pos = m.end()
    if pos < len(text):
        parts.append("QStringLiteral(" + industry_records.cxx_text(text[pos:]) + ")")
    if "{" in re.sub(r"\{([a-z_][a-z0-9_]*)(?::(\d))?\}", "", text):
        raise TableError(f"{where}: a template names its values as {{name}} or {{name:places}}")
    if not parts:
        return "QString()"
    return "QString(" + " + ".join(parts) + ")"


def take_option(words, option, where, quoted=False):
    if option not in words:
        return None
    i = words.index(option)
    if i + 1 >= len(words):
        raise TableError(f"{where}: '{option}' needs a value")
    value = words[i + 1]
    if quoted:
        if not value.startswith('"'):
            raise TableError(f"{where}: '{option}' takes a quoted text")
        value = unquote(value)
    del words[i:i + 2]
    return value


def quoted_text(rest, where, what):
    words = split_words(rest, where)
    if len(words) != 1 or not words[0].startswith('"'):
        raise TableError(f"{where}: {what} is one quoted text")
    return unquote(words[0])


def split_else(rest, where):
    m = re.fullmatch(r'(.*)\belse\s+("(?:[^"\\]|\\.)*")', strip_comment(rest))
    if not m:
        raise TableError(f'{where}: expected ... else "message"')
    return m.group(1).strip(), unquote(m.group(2))


def strip_comment(text):
    """The text before its first unquoted #."""
    quoted = False
    for i, c in enumerate(text):
        if c == '"' and (i == 0 or text[i - 1] != "\\"):
            quoted = not quoted
        elif c == "#" and not quoted:
            return text[:i].rstrip()
    return text


ACCOUNT = r'(?:"(?P<code>[^"]*)"\s+"(?P<name>[^"]*)"|method\((?P<method>[^()]*)\))'


def parse_custom(row, word, rest, where):
    """The directives of a row that declares its own arguments."""
    body = strip_comment(rest)
    if word == "arg" and re.fullmatch(r"date\s+([a-z_][a-z0-9_]*)", body):
        row.args.append(("date", body.split()[1], where))
        return True
    if word == "arg" and re.fullmatch(r"materials\s+([a-z_][a-z0-9_]*)", body):
        if any(kind == "materials" for kind, _, _ in row.args):
            raise TableError(f"{where}: a row takes one list of materials")
        row.args.append(("materials", body.split()[1], where))
        return True
    if word == "consumes":
        if row.consumes:
            raise TableError(f"{where}: a row consumes one list of materials")
        if not any(kind == "materials" and name == body for kind, name, _ in row.args):
            raise TableError(f"{where}: 'consumes NAME' names an 'arg materials NAME' declared before it")
        row.consumes = (body, where)
        return True
    if word == "keep":
        # keep COND else "MSG" [audited]: a refusal that saves the record as updated
        audited = re.search(r'"\s+audited$', body) is not None
        cond, message = split_else(body[:-len("audited")].rstrip() if audited else body, where)
        if row.keep:
            raise TableError(f"{where}: a row has one keep line")
        row.keep, row.keep_audited = (cond, message, where), audited
        return True
    if word == "quiet":
        if body:
            raise TableError(f"{where}: 'quiet' stands alone")
        row.quiet = True
        return True
    if word == "warning":
        m = re.fullmatch(r"when\s+(.+)", body)
        if not m:
            raise TableError(f"{where}: expected 'warning when EXPR'")
        row.warning = (m.group(1), where)
        return True
    if word == "also":
        # the second document: its head as a `document` line's, then its
        # notes, lines and failure, each behind `also`
        sub, _, value = rest.partition(" ")
        value = value.strip()
        if sub in ("receipt", "invoice"):
            if row.also:
                raise TableError(f"{where}: a row has one second document")
            saved = row.document
            parse_custom(row, "document", rest, where)
            row.also = {"document": row.document, "notes": None, "lines": [], "failure": None, "meta": []}
            row.document = saved
        elif row.also is None:
            raise TableError(f"{where}: 'also receipt|invoice STATUS ...' comes before its notes, lines and failure")
        elif sub == "notes":
            row.also["notes"] = (quoted_text(value, where, "notes"), where)
        elif sub == "failure":
            row.also["failure"] = quoted_text(value, where, "a failure message")
        elif sub == "line":
            saved = row.lines
            row.lines = []
            parse_directive(row, "line " + value, where)
            row.also["lines"] += row.lines
            row.lines = saved
        else:
            raise TableError(f"{where}: expected 'also receipt|invoice ...', 'also notes', 'also line' or 'also failure'")
        return True
    if word == "arg":
        m = re.fullmatch(r"(text|number|flag|integer)\s+([a-z_][a-z0-9_]*)", body)
        if not m:
            raise TableError(f"{where}: expected 'arg text|number|flag|integer NAME'")
        row.args.append((m.group(1), m.group(2), where))
    elif word == "out":
        m = re.fullmatch(r"(document|journal|expense|text|count|total)\s+([a-z_][a-zA-Z0-9_]*)(?:\s*=\s*(.+))?", body)
        if not m or (m.group(1) == "text") != (m.group(3) is not None):
            raise TableError(f"{where}: expected 'out document|journal|expense|count|total NAME' or 'out text NAME = EXPR'")
        row.outs.append((m.group(1), m.group(2), where))
        if m.group(3):
            row.out_text = (m.group(3), where)
    elif word == "fill":
        m = re.fullmatch(r"([a-z_][a-z0-9_]*)\s*=\s*(.+)", body)
        if not m:
            raise TableError(f"{where}: expected 'fill FIELD = EXPR'")
        row.fills.append((m.group(1), m.group(2), where))
    elif word == "check":
        cond, message = split_else(rest, where)
        row.checks.append((cond, message, where))
    elif word == "after":
        m = re.fullmatch(r"([a-z_][a-z0-9_]*)\s+(?:(text|flag|integer)\s+)?=\s*(.+)", body)
        if not m:
            raise TableError(f"{where}: expected 'after NAME [text|flag|integer] = EXPR'")
        row.afters.append((m.group(1), m.group(2) or "number", m.group(3), where))
    elif word == "account":
        words = split_words(rest, where)
        if len(words) != 4 or not all(w.startswith('"') for w in words):
            raise TableError(f'{where}: expected \'account "CODE" "NAME" "TYPE" "SUB-TYPE"\'')
        row.accounts.append(tuple(unquote(w) for w in words))
    elif word == "meta":
        m = re.fullmatch(r"([a-z_][a-z0-9_]*)\s+(.+?)(?:\s+when\s+(?!\()(.+))?", body)
        if not m:
            raise TableError(f"{where}: expected 'meta KEY EXPR [when EXPR]'")
        row.meta.append((m.group(1), m.group(2), where, m.group(3)))
    elif word == "tender":
        m = re.fullmatch(r"(.+?)\s+amount\s+(.+)", body)
        if not m:
            raise TableError(f"{where}: expected 'tender EXPR amount EXPR'")
        row.tenders.append((m.group(1), m.group(2), where))
    elif word == "instead":
        m = re.fullmatch(r"(receipt|invoice)\s+([a-z_]+)\s+when\s+(.+)", body)
        if not m:
            raise TableError(f"{where}: expected 'instead receipt|invoice STATUS when EXPR'")
        row.instead = (m.group(1), m.group(2), m.group(3), where)
    elif word == "product" and re.fullmatch(r"[a-z_][a-z0-9_]*\s+bought", body):
        label = body.split()[0]
        block = next((b for b in row.products if b["label"] == label), None)
        if block is None:
            block = {"label": label, "where": where}
            row.products.append(block)
        block["bought"] = where
    elif word == "product":
        m = re.fullmatch(r"([a-z_][a-z0-9_]*)\s+(when|sku|name|unit|qty|cost|price|link|failure)\s+(.+)", body)
        if not m:
            raise TableError(f"{where}: expected 'product LABEL when|sku|name|unit|qty|cost|price|link|failure VALUE'")
        label, sub, value = m.groups()
        block = next((b for b in row.products if b["label"] == label), None)
        if block is None:
            block = {"label": label, "where": where}
            row.products.append(block)
        if sub in block:
            raise TableError(f"{where}: the product {label} gives its {sub} once")
        if sub in ("name", "unit", "failure"):
            value = quoted_text(value, where, f"a product's {sub}")
        elif sub == "link" and not re.fullmatch(r"[a-z_][a-z0-9_]*", value):
            raise TableError(f"{where}: a link names a field")
        block[sub] = (value, where)
    elif word == "target":
        m = re.fullmatch(r'([a-z_][a-z0-9_]*)\s*=\s*([a-z_][a-z0-9_]*)\s+else\s+("(?:[^"\\]|\\.)*")', body)
        if not m:
            raise TableError(f'{where}: expected \'target FIELD = ARG else "MSG"\'')
        row.target = (m.group(1), m.group(2), unquote(m.group(3)), where)
    elif word == "then":
        # the second document: its head as a document line, then its notes, lines and failure
        sub = body.split(" ", 1)[0]
        if sub not in ("receipt", "invoice", "credit_note", "notes", "line", "meta", "tender", "failure"):
            raise TableError(f"{where}: expected 'then receipt|invoice|credit_note ...', 'then notes', 'then line', "
                             "'then meta', 'then tender' or 'then failure'")
        if row.second is None:
            row.second = Row(row.name, row.record, "create", where, row.table)
        parse_directive(row.second, ("document " + rest) if sub in ("receipt", "invoice", "credit_note") else rest,
                        where)
    elif word == "draw":
        # the drawing sale: its head as a document line, then its notes, lines, tenders, meta and failure
        sub = body.split(" ", 1)[0]
        if sub not in ("receipt", "invoice", "notes", "line", "meta", "tender", "failure"):
            raise TableError(f"{where}: expected 'draw receipt|invoice ...', 'draw notes', 'draw line', "
                             "'draw meta', 'draw tender' or 'draw failure'")
        if row.draw is None:
            if sub not in ("receipt", "invoice"):
                raise TableError(f"{where}: 'draw receipt|invoice STATUS ...' comes before its notes, lines and failure")
            row.draw = Row(row.name, row.record, "create", where, row.table)
        parse_directive(row.draw, ("document " + rest) if sub in ("receipt", "invoice") else rest, where)
    elif word == "handed":
        row.handed = (body, where)
    elif word == "event":
        m = re.fullmatch(r"([a-z][a-z0-9_]*)\s+when\s+(.+)", body)
        if not m:
            raise TableError(f"{where}: expected 'event EVENT when EXPR'")
        row.audit_other = (m.group(1), m.group(2), where)
    elif word == "eligible":
        row.eligible = (body, where)
    elif word == "amount":
        row.run_amount = (body, where)
    elif word in ("journal", "expense", "stock"):
        sub, _, value = body.partition(" ")
        value = value.strip()
        block = getattr(row, word)
        if block is None:
            block = {"where": where, "lines": [], "when": None, "link": None, "failure": None}
            setattr(row, word, block)
        if word == "journal" and sub in ("debit", "credit"):
            m = re.fullmatch(ACCOUNT + r"\s+(?P<amount>.+?)(?:\s+when\s+(?P<cond>.+))?", value)
            if not m:
                raise TableError(f'{where}: expected \'journal {sub} "CODE" "NAME"|method(EXPR) EXPR [when EXPR]\'')
            block["lines"].append((sub, m.groupdict(), where))
        elif word == "stock" and sub == "bought" and not value:
            block["bought"] = where
        elif word == "stock" and sub in ("name", "unit"):
            block[sub] = (quoted_text(value, where, f"the product's {sub}"), where)
        elif sub in ("memo", "notes") and not value.startswith('"'):
            # an expression, for a memo that differs by case
            block[sub] = (None, where)
            block[sub + "_expr"] = value
        elif sub in ("memo", "notes"):
            block[sub] = (quoted_text(value, where, sub), where)
        elif sub == "failure":
            block["failure"] = quoted_text(value, where, "a failure message")
        elif sub == "link":
            if not re.fullmatch(r"[a-z_][a-z0-9_]*", value):
                raise TableError(f"{where}: a link names a field")
            block["link"] = (value, where)
        elif word == "expense" and sub == "account":
            words = split_words(value, where)
            if len(words) != 2 or not all(w.startswith('"') for w in words):
                raise TableError(f'{where}: expected \'expense account "CODE" "NAME"\'')
            block["account"] = (unquote(words[0]), unquote(words[1]))
        elif word == "expense" and sub == "paid":
            m = re.fullmatch(r'"(?P<code>[^"]*)"|method\((?P<method>[^()]*)\)', value)
            if not m:
                raise TableError(f'{where}: expected \'expense paid "CODE"|method(EXPR)\'')
            block["paid"] = (m.groupdict(), where)
        elif sub in ("when", "date") or (word == "expense" and sub in ("amount", "vendor", "method", "by")) or \
                (word == "stock" and sub in ("sku", "qty", "price", "cost")):
            block[sub] = (value, where)
        else:
            raise TableError(f"{where}: unknown {word} directive '{sub}'")
    elif word == "document":
        parts = re.split(r"\s+(party|phone|link|pay|when|total|currency)\s+", " " + body + " ")
        head = parts[0].split()
        if len(head) != 2 or head[0] not in ("receipt", "invoice", "credit_note"):
            raise TableError(f"{where}: expected 'document receipt|invoice|credit_note STATUS [party F] [phone F] [link F] [pay EXPR] [when EXPR] [total EXPR]'")
        d = {"kind": head[0], "status": head[1], "default": None, "method": None, "where": where,
             "party": None, "phone": None, "link": None, "pay": None, "when": None, "total": None, "currency": None}
        for key, value in zip(parts[1::2], parts[2::2]):
            d[key] = value.strip()
        row.document = d
    else:
        return False
    return True


def parse_directive(row, line, where):
    word, _, rest = line.partition(" ")
    rest = rest.strip()
    if row.custom and parse_custom(row, word, rest, where):
        return
    if word == "figure":
        m = re.fullmatch(r"([a-z_][a-z0-9_]*)\s+(?:(text|flag|integer)\s+)?=\s*(.+)", strip_comment(rest))
        if not m:
            raise TableError(f"{where}: expected 'figure NAME [text|flag|integer] = EXPR'")
        row.figures.append((m.group(1), m.group(2) or "number", m.group(3), where))
    elif word == "input":
        cond, message = split_else(rest, where)
        row.inputs.append((cond, message, where))
    elif word == "gate":
        if row.gate:
            raise TableError(f"{where}: a row has one gate line")
        conds, row.gate_message = split_else(rest, where)
        for c in conds.split(","):
            c = c.strip()
            m = re.fullmatch(r"(flag|text)\s+([a-z_][a-z0-9_]*)", c) or \
                re.fullmatch(r"([a-z_][a-z0-9_]*)\s*(>=|<=)\s*(-?\d+(?:\.\d+)?|[a-z_][a-z0-9_]*)", c)
            if not m:
                raise TableError(f"{where}: a gate condition is 'flag F', 'text F', 'F >= N' or 'F <= N'")
            row.gate.append((m.groups(), where))
    elif word == "status":
        row.status = quoted_text(rest, where, "a status")
    elif word == "document":
        words = split_words(rest, where)
        d = {"default": take_option(words, "default", where, True),
             "method": take_option(words, "method", where, True),
             "link": take_option(words, "link", where), "party": take_option(words, "party", where),
             "total": None, "where": where}
        if "total" in words:
            i = words.index("total")
            d["total"] = " ".join(words[i + 1:])
            words = words[:i]
        if len(words) != 2 or words[0] not in ("receipt", "invoice") or words[1].startswith('"'):
            raise TableError(f"{where}: expected 'document receipt|invoice STATUS ...'")
        d["kind"], d["status"] = words
        if d["kind"] == "invoice" and d["default"]:
            raise TableError(f"{where}: an invoice takes no payment method from the caller")
        row.document = d
    elif word == "notes":
        row.notes = (quoted_text(rest, where, "notes"), where)
    elif word == "line":
        words = split_words(rest, where)
        if not words or not words[0].startswith('"'):
            raise TableError(f"{where}: a line starts with its quoted name")
        name = unquote(words.pop(0))
        unit = take_option(words, "unit", where, True)
        item = take_option(words, "item", where)
        cost = take_option(words, "cost", where)
        tax = take_option(words, "tax", where)
        text = " ".join(words)
        m = re.fullmatch(r"qty\s+(.+?)\s+price\s+(.+?)(?:\s+when\s+(.+))?", text)
        if not m or unit is None:
            raise TableError(f"{where}: expected 'line \"NAME\" unit \"U\" [item EXPR] [cost EXPR] [tax EXPR] qty EXPR price EXPR [when EXPR]'")
        row.lines.append((name, unit, m.group(1), m.group(2), m.group(3), where, item, cost, tax))
    elif word == "update":
        m = re.fullmatch(r"([a-z_][a-z0-9_]*)\s*=\s*(.+)", strip_comment(rest))
        if not m:
            raise TableError(f"{where}: expected 'update FIELD = EXPR'")
        row.updates.append((m.group(1), m.group(2), where))
    elif word == "audit":
        words = split_words(rest, where)
        if len(words) != 2 or not re.fullmatch(r"[a-z][a-z0-9_]*", words[0]) or not words[1].startswith('"'):
            raise TableError(f"{where}: expected 'audit event_type \"TEMPLATE\"'")
        row.audit = (words[0], unquote(words[1]), where)
    elif word == "failure":
        row.failure = quoted_text(rest, where, "a failure message")
    elif word == "missing":
        row.missing = quoted_text(rest, where, "a not-found message")
    elif word == "hook":
        words = split_words(rest, where)
        if len(words) != 1 or not re.fullmatch(r"[A-Za-z][A-Za-z0-9]*", words[0]):
            raise TableError(f"{where}: expected 'hook Name'")
        row.hook = words[0]
    elif word == "tender":
        m = re.fullmatch(r"(.+?)\s+amount\s+(.+)", strip_comment(rest))
        if not m:
            raise TableError(f"{where}: expected 'tender EXPR amount EXPR'")
        row.tenders.append((m.group(1), m.group(2), where))
    else:
        raise TableError(f"{where}: unknown directive '{word}'")


def parse_workflows(path):
    if not re.fullmatch(r"[a-z][a-z0-9_]*\.workflows", os.path.basename(path)):
        raise TableError(f"{path}: table files are named snake_case.workflows")
    rows, row, comment = [], None, []
    table = os.path.basename(path)[:-len(".workflows")]
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            where = f"{path}:{number}"
            stripped = line.strip()
            if not stripped:
                row, comment = None, []
                continue
            if stripped.startswith("#"):
                if row is None:
                    comment.append(stripped[1:].strip())
                continue
            if not line[0].isspace():
                words = split_words(stripped, where)
                if len(words) == 3 and words[0] == "family":
                    FAMILY_HEADERS[words[1]] = (unquote(words[2]) if words[2].startswith('"') else words[2], where)
                    continue
                if len(words) != 4 or words[0] != "workflow":
                    raise TableError(f"{where}: expected 'workflow operationName RecordType form'")
                if words[3] not in FORMS and words[3] not in KINDS:
                    raise TableError(f"{where}: unknown form '{words[3]}' (one of {', '.join(list(FORMS) + list(KINDS))})")
                row = Row(words[1], words[2], words[3], where, table)
                row.comment = comment
                comment = []
                rows.append(row)
                continue
            if row is None:
                raise TableError(f"{where}: a directive outside a workflow")
            parse_directive(row, stripped, where)
    return rows


def check_row(row, families):
    where = row.where
    if not re.fullmatch(r"[a-z][A-Za-z0-9]*", row.name):
        raise TableError(f"{where}: '{row.name}' is not an operation name")
    if row.record not in families:
        raise TableError(f"{where}: no record family {row.record} is declared")
    form = FORMS[row.form]
    if row.status is None and form["kind"] == "create" and not form.get("custom"):
        raise TableError(f"{where}: a create sets the record's status")
    if form.get("custom"):
        fields = family_fields(families[row.record])
        if row.status is not None and "status" not in fields:
            raise TableError(f"{where}: {row.record} keeps no status")
        if form["kind"] == "run" and not row.eligible:
            raise TableError(f"{where}: a run says which records it takes ('eligible EXPR')")
        if form["kind"] != "run" and (row.eligible or row.run_amount or row.target):
            raise TableError(f"{where}: 'eligible', 'amount' and 'target' belong to a run")
        if form["kind"] != "create" and row.fills:
            raise TableError(f"{where}: fills belong to a create")
    if row.audit is None:
        raise TableError(f"{where}: every workflow writes an audit event")
    if row.document:
        if not row.failure:
            raise TableError(f"{where}: a row that issues a document gives its failure message")
        if not row.lines:
            raise TableError(f"{where}: a document has at least one line")
        if row.document["kind"] == "receipt" and "payment_method" in form["inputs"] and not form.get("custom") \
                and not (row.document["default"] or row.document["method"]):
            raise TableError(f"{where}: a receipt names its default payment method")
        if not row.document["party"]:
            raise TableError(f"{where}: a document names its party")
        if row.document["kind"] == "receipt" and form.get("custom") and not row.document["pay"]:
            raise TableError(f"{where}: a receipt says how it was paid ('pay EXPR')")
    elif row.lines or row.notes:
        raise TableError(f"{where}: lines and notes belong to a document")
    if form["kind"] != "settle" and row.missing:
        raise TableError(f"{where}: only a settle looks a record up")
    if form["kind"] == "settle" and not row.missing:
        raise TableError(f"{where}: a settle gives its not-found message")
    if form["kind"] == "create" and row.updates and not form.get("custom"):
        raise TableError(f"{where}: updates belong to a settle")
    if form["switch"] and not row.gate:
        raise TableError(f"{where}: the form {row.form} switches a gate the row does not have")


def family_fields(family):
    return {m["key"]: m["kind"] for m in family["members"]}


def cxx_row(row, family):
    """The C++ of one row: its figures, its rule functions and its operation."""
    fields = family_fields(family)
    names = Names(row, fields)
    T = row.record
    F = f"{row.name[0].upper()}{row.name[1:]}Figures"
    out = []
    for line in row.comment:
        out.append(f"// {line}".rstrip())
    fill_code = []
    if row.custom:
        # fills see the record and the arguments only: no figure is worked out yet
        for field, expr, where in row.fills:
            ref, _ = names.resolve(field, where)
            if not ref.startswith("r."):
                raise TableError(f"{where}: only a field of the record can be filled")
            fill_code.append(f"{ref} = {expression(expr, names, where)};")
    out.append(f"struct {F} {{")
    for name, kind, _, where in row.figures + row.afters:
        if name in fields or name in names.inputs:
            raise TableError(f"{where}: the figure {name} hides a field or an input")
        ctype = FIGURE_CTYPE[kind]
        out.append(f"    {ctype} {name}{'' if kind == 'text' else ' = {}'};")
    out.append("};")
    out.append("")
    if row.custom:
        for name, kind, _, _ in row.afters:
            names.figures[name] = kind
        if row.accounts:
            out.append(f"constexpr WorkflowAccount k{F[:-7]}Accounts[] = {{")
            for a in row.accounts:
                out.append("    {" + ", ".join(industry_records.cxx_text(x) for x in a) + "},")
            out.append("};")
            out.append("")
    body = [f"const WorkflowRow<{T}, {F}> k{F[:-7]}{{"]
    body.append(f"    .operation = {industry_records.cxx_text(row.name)},")
    if row.status is not None:
        body.append(f"    .status = {industry_records.cxx_text(row.status)},")
    if row.gate:
        body.append(f"    .gateMessage = {industry_records.cxx_text(row.gate_message)},")
        body.append(f"    .gateSwitch = {'true' if FORMS[row.form]['switch'] else 'false'},")
    if row.missing or row.target:
        body.append(f"    .notFound = {industry_records.cxx_text(row.missing or row.target[2])},")
    if row.document:
        d = row.document
        body.append(f"    .docType = {industry_records.cxx_text(d['kind'])},")
        body.append(f"    .docStatus = {industry_records.cxx_text(d['status'])},")
        if d["default"]:
            body.append(f"    .paymentDefault = {industry_records.cxx_text(d['default'])},")
        if d["method"]:
            body.append(f"    .paymentFixed = {industry_records.cxx_text(d['method'])},")
        body.append(f"    .failure = {industry_records.cxx_text(row.failure)},")
    body.append(f"    .auditEvent = {industry_records.cxx_text(row.audit[0])},")
    # figures, in order; each sees the ones before it
    fig = []
    for name, kind, expr, where in row.figures:
        fig.append(f"f.{name} = {expression(expr, names, where)};")
        names.figures[name] = kind
    body.append("    .figures = [](const " + T + " &r, const WorkflowArgs &a, " + F + " &f) {")
    body.append("        (void)r; (void)a; (void)f;")
    body += ["        " + s for s in fig]
    body.append("    },")
    checks = []
    for cond, message, where in row.inputs:
        # a message naming the values it refused is a template, as a check's
        text = template(message, names, where) if "{" in message else \
            f"QStringLiteral({industry_records.cxx_text(message)})"
        checks.append(f"if (!({expression(cond, names, where)})) return fail(why, {text});")
    body.append("    .input = [](const " + T + " &r, const WorkflowArgs &a, const " + F + " &f, QString *why) {")
    body.append("        (void)r; (void)a; (void)f; (void)why;")
    body += ["        " + s for s in checks]
    body.append("        return true;")
    body.append("    },")
    if row.gate:
        conds = []
        for (groups, where) in row.gate:
            if groups[0] == "flag":
                ref, kind = names.resolve(groups[1], where)
                if kind != "flag":
                    raise TableError(f"{where}: {groups[1]} is not a flag")
                conds.append(ref)
            elif groups[0] == "text":
                ref, kind = names.resolve(groups[1], where)
                if kind != "text":
                    raise TableError(f"{where}: {groups[1]} is not a text")
                conds.append(f"wfNotBlank({ref})")
            else:
                ref, kind = names.resolve(groups[0], where)
                if kind not in ("number", "integer"):
                    raise TableError(f"{where}: {groups[0]} is not a number")
                bound = groups[2]
                bound = names.resolve(bound, where)[0] if re.match(r"[a-z_]", bound) else (
                    bound if "." in bound else bound + ".0")
                conds.append(f"{ref} {groups[1]} {bound}")
        body.append("    .gate = [](const " + T + " &r, const WorkflowArgs &a, const " + F + " &f) {")
        body.append("        (void)r; (void)a; (void)f;")
        body.append("        return " + "\n            && ".join(f"({c})" for c in conds) + ";")
        body.append("    },")
    if row.document and row.custom:
        body += custom_document(row, names, T, F)
    elif row.document:
        d = row.document
        body.append("    .document = [](const " + T + " &r, const WorkflowArgs &a, const " + F +
                    " &f, FinancialDocument &doc) {")
        body.append("        (void)a; (void)f;")
        body.append(f"        doc.customer_name = {names.resolve(d['party'], d['where'])[0]};")
        if row.notes:
            body.append(f"        doc.notes = {template(row.notes[0], names, row.notes[1])};")
        body += ["        " + add for add in document_lines(row, names)]
        body += ["        " + add for add in tender_legs(row, names)]
        body.append("        " + document_totals(row, names, d))
        body.append("    },")
        if d["link"]:
            ref, kind = names.resolve(d["link"], d["where"])
            if kind != "text" or not ref.startswith("r."):
                raise TableError(f"{d['where']}: the link {d['link']} is not a text field")
            body.append("    .link = [](" + T + " &r, const FinancialDocument &doc) { " + ref +
                        " = doc.doc_number; },")
    if row.updates:
        body.append("    .update = [](" + T + " &r, const WorkflowArgs &a, const " + F + " &f) {")
        body.append("        (void)a; (void)f;")
        for field, expr, where in row.updates:
            ref, _ = names.resolve(field, where)
            if not ref.startswith("r."):
                raise TableError(f"{where}: only a field of the record can be updated")
            body.append(f"        {ref} = {expression(expr, names, where)};")
        body.append("    },")
    body.append("    .audit = [](const " + T + " &r, const WorkflowArgs &a, const " + F + " &f) {")
    body.append("        (void)a; (void)f;")
    body.append(f"        return {template(row.audit[1], names, row.audit[2])};")
    body.append("    },")
    if row.hook:
        body.append(f"    .hook = &{row.hook}<{T}, {F}>,")
    if row.custom:
        body += custom_members(row, names, T, F, fill_code)
    if row.consumes:
        if not row.stock and not row.products:
            raise TableError(f"{row.consumes[1]}: a row that consumes materials puts a stock item or products into stock")
        body.append("    .consumesMaterials = true,")
    body.append("};")
    out += row.product_code
    out += body
    out.append("")
    return out


def product_array(row, names, T, F, K):
    """The new products of a row: how each is made, where its id goes and what its failure says."""
    cx = industry_records.cxx_text
    out = [f"const WorkflowProduct<{T}, {F}> {K}Products[] = {{"]
    for p in row.products:
        where = p["where"]
        for need in ("sku", "name", "qty", "failure"):
            if need not in p:
                raise TableError(f"{where}: the product {p['label']} gives its {need}")
        if "bought" in p and "cost" in p:
            raise TableError(f"{p['bought']}: a product bought by the expense is costed at what was paid, not at a cost")
        code = ["(void)r; (void)a; (void)f;"]
        if "when" in p:
            code.append(f"if (!({expression(p['when'][0], names, p['when'][1])})) return false;")
        code.append("item = InventoryItem{};")
        code.append(f"item.sku = {expression(p['sku'][0], names, p['sku'][1])};")
        code.append(f"item.name = {template(p['name'][0], names, p['name'][1])};")
        if "unit" in p:
            code.append(f"item.unit = QStringLiteral({cx(p['unit'][0])});")
        code.append(f"item.stock_qty = {expression(p['qty'][0], names, p['qty'][1])};")
        if "cost" in p:
            code.append(f"item.cost_price = {expression(p['cost'][0], names, p['cost'][1])};")
        if "price" in p:
            code.append(f"item.unit_price = {expression(p['price'][0], names, p['price'][1])};")
        code.append("return true;")
        out.append("    {")
        out += ["    " + l for l in lambda_of(f".make = [](const {T} &r, const WorkflowArgs &a, const {F} &f, InventoryItem &item)", code)]
        if "link" in p:
            field, lw = p["link"]
            ref, kind = names.resolve(field, lw)
            if kind != "text" or not ref.startswith("r."):
                raise TableError(f"{lw}: the link {field} is not a text field")
            out.append(f"        .link = []({T} &r, const InventoryItem &item) {{ {ref} = item.id; }},")
        out.append(f"        .failure = {cx(p['failure'][0])},")
        if "bought" in p:
            out.append("        .bought = true,")
        out.append("    },")
    out += ["};", ""]
    return out


def document_lines(row, names):
    """The statements that add a row's document lines, each under its condition."""
    out = []
    for name, unit, qty, price, cond, where, item, cost, tax in row.lines:
        # the unit is a template too, so that it may name a figure ("{unit_label}")
        line = (f"untaxedLine({template(name, names, where)}, "
                f"{template(unit, names, where)}, {expression(qty, names, where)}, "
                f"{expression(price, names, where)})")
        if item or cost or tax:
            add = f"{{ DocumentLineItem line = {line}; "
            if item:
                add += f"line.item_id = {expression(item, names, where)}; "
            if cost:
                add += f"line.unit_cost = {expression(cost, names, where)}; "
            if tax:
                add += f"line.tax_rate = {expression(tax, names, where)}; "
            add += "doc.line_items.append(line); }"
        else:
            add = f"doc.line_items.append({line});"
        if cond:
            add = f"if ({expression(cond, names, where)}) " + add
        out.append(add)
    return out


def document_totals(row, names, d):
    """The document's totals: a figure, or with a taxed line its lines' net, VAT and
    total, rounded as every sale's are (fillDocumentTotals)."""
    if any(line[8] for line in row.lines):
        return "fillDocumentTotals(doc);"
    return f"doc.subtotal = doc.grand_total = {expression(d['total'] or 'amount', names, d['where'])};"


def tender_methods(row, names):
    """The legs a document's tenders paid, in order (`legs`); the method follows from how many were."""
    code = ["QJsonArray legs;"]
    for method, amount, tw in row.tenders:
        code.append(f"if (double part = {expression(amount, names, tw)}; part > 0.005) "
                    f"legs.append(QJsonObject{{{{QStringLiteral(\"method\"), QJsonValue({expression(method, names, tw)})}}, "
                    f"{{QStringLiteral(\"amount\"), part}}}});")
    code.append("if (legs.size() == 1) doc.payment_method = legs.at(0).toObject().value(QLatin1String(\"method\")).toString();")
    code.append("if (legs.size() > 1) doc.payment_method = QStringLiteral(\"Split\");")
    return code


def tender_legs(row, names):
    """A plain row's tenders: the method, and with two or more paid the legs in the metadata."""
    if not row.tenders:
        return []
    return ["{"] + ["    " + c for c in tender_methods(row, names)] + [
        "    if (legs.size() > 1) doc.metadata = QString::fromUtf8(QJsonDocument(QJsonObject{"
        "{QStringLiteral(\"split_tenders\"), legs}}).toJson(QJsonDocument::Compact));",
        "}"]


def lambda_of(signature, lines):
    return [f"    {signature} {{"] + ["        " + l for l in lines] + ["    },"]


def custom_document(row, names, T, F, slots=("document", "link")):
    d = row.document
    where = d["where"]
    code = ["(void)a; (void)f;"]
    if not d["party"]:
        raise TableError(f"{where}: a document names its party")
    code.append(f"doc.customer_name = {expression(d['party'], names, where)};")
    if d["phone"]:
        code.append(f"doc.customer_phone = {expression(d['phone'], names, where)};")
    if d["pay"]:
        code.append(f"doc.payment_method = {expression(d['pay'], names, where)};")
    if d["currency"]:
        code.append(f"doc.currency = {expression(d['currency'], names, where)};")
    if row.notes:
        code.append(f"doc.notes = {template(row.notes[0], names, row.notes[1])};")
    code += document_lines(row, names)
    tenders = getattr(row, "tenders", [])
    if tenders:
        code += tender_methods(row, names)
    if row.meta or tenders:
        code.append("QJsonObject meta;")
        for k, e, mw, cond in row.meta:
            add = f"meta.insert(QStringLiteral({industry_records.cxx_text(k)}), QJsonValue({expression(e, names, mw)}));"
            if cond:
                add = f"if ({expression(cond, names, mw)}) " + add
            code.append(add)
        if tenders:
            code.append("if (legs.size() > 1) meta.insert(QStringLiteral(\"split_tenders\"), legs);")
        code.append("if (!meta.isEmpty()) doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));")
    code.append(document_totals(row, names, d))
    out = lambda_of(f".{slots[0]} = [](const {T} &r, const WorkflowArgs &a, const {F} &f, FinancialDocument &doc)", code)
    if d["link"]:
        ref, kind = names.resolve(d["link"], where)
        if kind != "text" or not ref.startswith("r."):
            raise TableError(f"{where}: the link {d['link']} is not a text field")
        out.append(f"    .{slots[1]} = []({T} &r, const FinancialDocument &doc) {{ {ref} = doc.doc_number; }},")
    return out


def account_line(side, groups, names, where):
    amount = expression(groups["amount"], names, where)
    debit, credit = (amount, "0") if side == "debit" else ("0", amount)
    if groups["method"] is not None:
        account = f"wfPaymentAccount({expression(groups['method'], names, where)})"
    else:
        account = (f"QStringLiteral({industry_records.cxx_text(groups['code'])}), "
                   f"QStringLiteral({industry_records.cxx_text(groups['name'])})")
    add = f"e.lines.append(wfJournalLine({account}, {debit}, {credit}));"
    if groups["cond"]:
        add = f"if ({expression(groups['cond'], names, where)}) " + add
    return add


def link_member(block, member, T, record_type, attribute, names):
    if not block["link"]:
        return []
    field, where = block["link"]
    ref, kind = names.resolve(field, where)
    if kind != "text" or not ref.startswith("r."):
        raise TableError(f"{where}: the link {field} is not a text field")
    return [f"    .{member} = []({T} &r, const {record_type} &x) {{ {ref} = x.{attribute}; }},"]


def stock_members(row, names, T, F):
    """A new product the row puts into stock: its SKU, name, unit, quantity, price and cost."""
    s = row.stock
    if not s:
        return []
    where = s["where"]
    if s.get("bought") and s.get("cost"):
        raise TableError(f"{s['bought']}: stock bought by the expense is costed at what was paid, not at a cost")
    for need in ("sku", "name", "unit", "qty", "price", "cost", "failure"):
        if not s.get(need) and not (need == "cost" and s.get("bought")):
            raise TableError(f"{where}: a stock item gives its {need}")
    cx = industry_records.cxx_text
    code = ["(void)r; (void)a; (void)f;"]
    if s["when"]:
        code.append(f"if (!({expression(s['when'][0], names, s['when'][1])})) return false;")
    code.append("p = InventoryItem{};")
    code.append(f"p.sku = {expression(s['sku'][0], names, s['sku'][1])};")
    code.append(f"p.name = {template(s['name'][0], names, s['name'][1])};")
    code.append(f"p.unit = QStringLiteral({cx(s['unit'][0])});")
    code.append(f"p.stock_qty = {expression(s['qty'][0], names, s['qty'][1])};")
    code.append(f"p.unit_price = {expression(s['price'][0], names, s['price'][1])};")
    if s.get("cost"):
        code.append(f"p.cost_price = {expression(s['cost'][0], names, s['cost'][1])};")
    code.append("p.track_inventory = true;")
    code.append("return true;")
    out = lambda_of(f".stock = [](const {T} &r, const WorkflowArgs &a, const {F} &f, InventoryItem &p)", code)
    out += link_member(s, "stockLink", T, "InventoryItem", "id", names)
    out.append(f"    .stockFailure = {cx(s['failure'])},")
    if s.get("bought"):
        out.append("    .stockBought = true,")
    return out


def custom_members(row, names, T, F, fill_code):
    """The members of a row that only rows with their own arguments have, in the row's declaration order."""
    cx = industry_records.cxx_text
    out = []
    K = f"k{row.name[0].upper()}{row.name[1:]}"
    if fill_code:
        out += lambda_of(f".fill = []({T} &r, const WorkflowArgs &a)", ["(void)a;"] + fill_code)
    if row.checks:
        code = ["(void)r; (void)a; (void)f; (void)why;"]
        for cond, message, where in row.checks:
            text = template(message, names, where) if "{" in message else f"QStringLiteral({cx(message)})"
            code.append(f"if (!({expression(cond, names, where)})) return fail(why, {text});")
        code.append("return true;")
        out += lambda_of(f".check = [](const {T} &r, const WorkflowArgs &a, const {F} &f, QString *why)", code)
    if row.afters:
        code = ["(void)r; (void)a; (void)f;"]
        code += [f"f.{name} = {expression(expr, names, where)};" for name, _, expr, where in row.afters]
        out += lambda_of(f".after = [](const {T} &r, const WorkflowArgs &a, {F} &f)", code)
    if row.accounts:
        out.append(f"    .accounts = {K}Accounts,")
    if row.document and row.document["when"]:
        d = row.document
        out += lambda_of(f".documentDue = [](const {T} &r, const WorkflowArgs &a, const {F} &f)",
                         ["(void)r; (void)a; (void)f;", f"return {expression(d['when'], names, d['where'])};"])
    j = row.journal
    if j:
        where = j["where"]
        if not j["lines"] or not j.get("memo") or not j["failure"]:
            raise TableError(f"{where}: a journal has its memo, its lines and its failure message")
        code = ["(void)r; (void)a; (void)f;"]
        if j["when"]:
            code.append(f"if (!({expression(j['when'][0], names, j['when'][1])})) return false;")
        code.append("e = JournalEntry{};")
        date = j.get("date")
        code.append(f"e.entry_date = {expression(date[0], names, date[1]) if date else 'a.today'};")
        code.append(f"e.memo = {template(j['memo'][0], names, j['memo'][1]) if j['memo'][0] is not None else expression(j['memo_expr'], names, j['memo'][1])};")
        code += [account_line(side, groups, names, lw) for side, groups, lw in j["lines"]]
        code.append("return true;")
        out += lambda_of(f".journal = [](const {T} &r, const WorkflowArgs &a, const {F} &f, JournalEntry &e)", code)
        out += link_member(j, "journalLink", T, "JournalEntry", "entry_number", names)
        out.append(f"    .journalFailure = {cx(j['failure'])},")
    x = row.expense
    bought = [b["bought"] for b in ([row.stock] if row.stock else []) + row.products if b.get("bought")]
    if bought and not x:
        raise TableError(f"{bought[0]}: stock bought names the row's expense that pays for it")
    if len(bought) > 1:
        raise TableError(f"{bought[1]}: one expense buys one product")
    if x:
        where = x["where"]
        by = x.get("by")
        if bought and x.get("account"):
            raise TableError(f"{where}: an expense that buys the row's stock names no account (it is booked to inventory)")
        if by and (x.get("paid") or x.get("method")):
            raise TableError(f"{by[1]}: an expense paid by a method names no other account or method")
        for need in ("amount", "vendor", "account", "paid", "notes"):
            if not x.get(need) and not (need == "paid" and by) and not (need == "account" and bought):
                raise TableError(f"{where}: an expense gives its {need}")
        if not x["failure"]:
            raise TableError(f"{where}: an expense gives its failure message")
        code = ["(void)r; (void)a; (void)f;"]
        if x["when"]:
            code.append(f"if (!({expression(x['when'][0], names, x['when'][1])})) return false;")
        code.append("b = ExpenseBill{};")
        code.append(f"b.vendor_name = {expression(x['vendor'][0], names, x['vendor'][1])};")
        if not bought:
            code.append(f"b.expense_account_code = QStringLiteral({cx(x['account'][0])});")
            code.append(f"b.expense_account_name = QStringLiteral({cx(x['account'][1])});")
        if by:
            code.append(f"b.payment_method = wfTrimmed({expression(by[0], names, by[1])});")
            code.append("b.paid_from_account_code = ledgerCodeForPaymentMethod(b.payment_method);")
        elif x["paid"][0]["method"] is not None:
            paid, pw = x["paid"]
            code.append(f"b.paid_from_account_code = ledgerCodeForPaymentMethod({expression(paid['method'], names, pw)});")
        else:
            code.append(f"b.paid_from_account_code = QStringLiteral({cx(x['paid'][0]['code'])});")
        if x.get("method"):
            code.append(f"b.payment_method = {expression(x['method'][0], names, x['method'][1])};")
        code.append("b.status = QStringLiteral(\"paid\");")
        code.append(f"b.currency = workflowCurrency(r);")
        code.append(f"b.subtotal = b.total_amount = b.amount_paid = {expression(x['amount'][0], names, x['amount'][1])};")
        date = x.get("date")
        code.append(f"b.expense_date = {expression(date[0], names, date[1]) if date else 'a.today'};")
        code.append(f"b.notes = {template(x['notes'][0], names, x['notes'][1])};")
        code.append("return true;")
        out += lambda_of(f".expense = [](const {T} &r, const WorkflowArgs &a, const {F} &f, ExpenseBill &b)", code)
        out += link_member(x, "expenseLink", T, "ExpenseBill", "ref_number", names)
        out.append(f"    .expenseFailure = {cx(x['failure'])},")
        if by:
            out.append("    .expenseByMethod = true,")
        if bought:
            out.append("    .expenseBuysStock = true,")
    out += stock_members(row, names, T, F)
    if row.out_text:
        out += lambda_of(f".outText = [](const {T} &r, const WorkflowArgs &a, const {F} &f)",
                         ["(void)r; (void)a; (void)f;", f"return QString({expression(row.out_text[0], names, row.out_text[1])});"])
    if row.eligible:
        out += lambda_of(f".eligible = [](const {T} &r, const WorkflowArgs &a, const {F} &f)",
                         ["(void)r; (void)a; (void)f;", f"return bool({expression(row.eligible[0], names, row.eligible[1])});"])
    if row.run_amount:
        out += lambda_of(f".runAmount = [](const {T} &r, const WorkflowArgs &a, const {F} &f)",
                         ["(void)r; (void)a; (void)f;", f"return double({expression(row.run_amount[0], names, row.run_amount[1])});"])
    if row.instead:
        kind, status, cond, where = row.instead
        if not row.document:
            raise TableError(f"{where}: 'instead' names another kind of the row's document")
        out.append(f"    .insteadType = {cx(kind)},")
        out.append(f"    .insteadStatus = {cx(status)},")
        out += lambda_of(f".insteadDue = [](const {T} &r, const WorkflowArgs &a, const {F} &f)",
                         ["(void)r; (void)a; (void)f;", f"return bool({expression(cond, names, where)});"])
    if row.products:
        row.product_code = product_array(row, names, T, F, K)
        out.append(f"    .products = {K}Products,")
    if row.target:
        field, arg, _, where = row.target
        ref, kind = names.resolve(field, where)
        given, given_kind = names.resolve(arg, where)
        if not ref.startswith("r.") or kind != "text" or not given.startswith("a.") or given_kind != "text":
            raise TableError(f"{where}: a target is a text field of the record and a text argument")
        out.append(f"    .runNames = [](const WorkflowArgs &a) {{ return wfNotBlank({given}); }},")
        out.append(f"    .isTarget = []({T} const &r, const WorkflowArgs &a) {{ return {ref} == {given}; }},")
    out += second_members(row, names, T, F)
    return out


def second_members(row, names, T, F):
    """A row's refusal that keeps its reading, quiet and warning flags, its second
    document, whether its first is handed out, and its other audit event (in the
    order the row's members are declared)."""
    cx = industry_records.cxx_text
    out = []
    if row.keep:
        cond, message, where = row.keep
        if FORMS[row.form]["kind"] == "run":
            raise TableError(f"{where}: a run keeps nothing it refuses")
        text = template(message, names, where) if "{" in message else f"QStringLiteral({cx(message)})"
        out += lambda_of(f".keep = [](const {T} &r, const WorkflowArgs &a, const {F} &f, QString *why)",
                         ["(void)r; (void)a; (void)f;",
                          f"if (!({expression(cond, names, where)})) return fail(why, {text});", "return true;"])
        if row.keep_audited:
            out.append("    .keepAudited = true,")
    if row.quiet:
        if FORMS[row.form]["kind"] != "settle":
            raise TableError(f"{row.where}: only a settle can be quiet")
        out.append("    .quietWhenUnchanged = true,")
    if row.warning:
        out += lambda_of(f".warning = [](const {T} &r, const WorkflowArgs &a, const {F} &f)",
                         ["(void)r; (void)a; (void)f;", f"return bool({expression(row.warning[0], names, row.warning[1])});"])
    if FORMS[row.form]["kind"] == "run" and (row.handed or row.audit_other):
        raise TableError(f"{(row.handed or row.audit_other)[-1]}: 'handed' and 'event' belong to a create or a settle")
    # `then` and `also` say the same thing: one second document per row.
    second = row.second
    if row.also:
        if second:
            raise TableError(f"{second.where}: a row has one second document ('then' or 'also')")
        second = types.SimpleNamespace(**row.also)
        second.where = second.document["where"]
    if second:
        d = second.document
        if not d or not second.lines or not second.failure:
            raise TableError(f"{second.where}: a second document gives its kind, its lines and its failure")
        if row.hook or FORMS[row.form]["kind"] == "run":
            raise TableError(f"{second.where}: a second document belongs to a create or a settle without a hook")
        out.append(f"    .secondType = {cx(d['kind'])},")
        out.append(f"    .secondStatus = {cx(d['status'])},")
        out.append(f"    .secondFailure = {cx(second.failure)},")
        if d["when"]:
            out += lambda_of(f".secondDue = [](const {T} &r, const WorkflowArgs &a, const {F} &f)",
                             ["(void)r; (void)a; (void)f;", f"return bool({expression(d['when'], names, d['where'])});"])
        out += custom_document(second, names, T, F, ("secondDocument", "secondLink"))
    if row.handed:
        out += lambda_of(f".documentHanded = [](const {T} &r, const WorkflowArgs &a, const {F} &f)",
                         ["(void)r; (void)a; (void)f;", f"return bool({expression(row.handed[0], names, row.handed[1])});"])
    if row.audit_other:
        event, cond, where = row.audit_other
        out.append(f"    .auditOther = {cx(event)},")
        out += lambda_of(f".auditOtherDue = [](const {T} &r, const WorkflowArgs &a, const {F} &f)",
                         ["(void)r; (void)a; (void)f;", f"return bool({expression(cond, names, where)});"])
    draw = row.draw
    if draw:
        d = draw.document
        if not draw.lines or not draw.failure or not draw.tenders:
            raise TableError(f"{draw.where}: a drawing sale gives its lines, its tenders and its failure")
        if row.hook or FORMS[row.form]["kind"] == "run":
            raise TableError(f"{draw.where}: a drawing sale belongs to a create or a settle without a hook")
        out.append(f"    .drawType = {cx(d['kind'])},")
        out.append(f"    .drawStatus = {cx(d['status'])},")
        out.append(f"    .drawFailure = {cx(draw.failure)},")
        if d["when"]:
            out += lambda_of(f".drawDue = [](const {T} &r, const WorkflowArgs &a, const {F} &f)",
                             ["(void)r; (void)a; (void)f;", f"return bool({expression(d['when'], names, d['where'])});"])
        out += custom_document(draw, names, T, F, ("drawDocument", "drawLink"))
    return out


def params(row, with_defaults):
    form = FORMS[row.form]
    first = [("const QString &", "tenantId", None)]
    if form["kind"] == "create":
        first.append((f"{row.record} &", "record", None))
    elif form["kind"] == "settle":
        first.append(("const QString &", "recordId", None))
    out = []
    for ctype, name, default in first + form["params"]:
        sep = "" if ctype.endswith(("&", "*")) else " "
        text = f"{ctype}{sep}{name}"
        if with_defaults and default:
            text += f" = {default}"
        out.append(text)
    return ", ".join(out)


def call_args(row):
    form = FORMS[row.form]
    second = {"create": ["record"], "settle": ["recordId"]}.get(form["kind"], [])
    names = ["tenantId"] + second + [p[1] for p in form["params"]]
    return ", ".join(names)


def custom_operation_definition(row):
    form = FORMS[row.form]
    K = f"k{row.name[0].upper()}{row.name[1:]}"
    out = [f"bool Workflows::{row.name}({params(row, False)})", "{", "    WorkflowArgs a;", "    WorkflowOuts o;"]
    for kind, name, _ in row.args:
        out.append(f"    a.{form['inputs'][name]} = {name};")
    documents = 0
    for kind, name, _ in row.outs:
        member = OUT_CTYPE[kind][1]
        if kind == "document":
            documents += 1
            member = "document" if documents == 1 else "document2"
        out.append(f"    o.{member} = {name};")
    if form["kind"] == "create":
        out.append(f"    return runWorkflowRow(m_steps, {K}, tenantId, &record, QString(), a, o, error);")
    elif form["kind"] == "settle":
        out.append(f"    return runWorkflowRow(m_steps, {K}, tenantId, static_cast<{row.record} *>(nullptr), recordId, a, o, error);")
    else:
        out.append(f"    return runWorkflowRun(m_steps, {K}, tenantId, a, o, error);")
    out += ["}", ""]
    return out


def operation_definition(row):
    form = FORMS[row.form]
    if form.get("custom"):
        return custom_operation_definition(row)
    F = f"{row.name[0].upper()}{row.name[1:]}Figures"
    out = [f"bool Workflows::{row.name}({params(row, False)})", "{", "    WorkflowArgs a;"]
    for ctype, name, _ in form["params"]:
        if name in ("issuedDocument", "error"):
            continue
        out.append(f"    a.{name} = {name};")
    doc = "issuedDocument" if any(p[1] == "issuedDocument" for p in form["params"]) else "nullptr"
    if form["kind"] == "create":
        out.append(f"    return runWorkflowCreate(m_steps, k{F[:-7]}, tenantId, record, a, {doc}, error);")
    else:
        out.append(f"    return runWorkflowSettle(m_steps, k{F[:-7]}, tenantId, recordId, a, {doc}, error);")
    out.append("}")
    out.append("")
    return out


GENERATED = "// Generated by cmake/vertical_workflows.py from src/data/workflows/{table}.workflows; edit the table."


FAMILIES = {}


def record_includes(rows, families):
    out = []
    if any(families[r.record].get("header") for r in rows):
        out.append('#include "data/workflows/WorkflowFamilies.h"')
    for record in sorted({r.record for r in rows}):
        if not families[record].get("header"):
            out.append(f'#include "records/industry/{record}.h"')
    return out


def table_source(table, rows, families):
    out = [GENERATED.format(table=table), '#include "data/workflows/Workflows.h"', ""]
    out.append('#include "data/workflows/WorkflowEngine.h"')
    out.append('#include "records/DocumentArchive.h"')
    if any(r.hook for r in rows):
        out.append('#include "data/workflows/hooks/WorkflowHooks.h"')
    out += record_includes(rows, families)
    out.append("")
    out.append("#include <QJsonArray>")
    out.append("#include <QJsonDocument>")
    out.append("#include <QJsonObject>")
    out += ["", "namespace solvanta {", "", "namespace {", "", "// clang-format off"]
    for row in rows:
        out += cxx_row(row, families[row.record])
    out += ["// clang-format on", "", "} // namespace", ""]
    for row in rows:
        out += operation_definition(row)
    out.append("} // namespace solvanta")
    return "\n".join(out) + "\n"


def entry_call(row):
    """The create of an entry: the record read from JSON, the operation, the record written back."""
    form = FORMS[row.form]
    args = ["tenantId", "r"]
    outs = {name: kind for kind, name, _ in form.get("outs", [])}
    for _, name, _ in form["params"]:
        if form.get("custom") and name in form["inputs"]:
            args.append("a." + form["inputs"][name])
        elif name in outs:
            args.append("issuedDocument" if outs[name] == "document" else "nullptr")
        else:
            args.append({"enforceGate": "a.enforceGate", "paymentMethod": "a.paymentMethod",
                         "issuedDocument": "issuedDocument", "error": "error"}[name])
    return ("[](VaultDatabase &vault, const QString &tenantId, QJsonObject &record, const WorkflowArgs &a, "
            "FinancialDocument *issuedDocument, QString *error) {\n"
            "            (void)a; (void)issuedDocument;\n"
            f"            {row.record} r = {row.record}::fromJson(record);\n"
            f"            const bool ok = vault.{row.name}({', '.join(args)});\n"
            "            record = r.toJson();\n"
            "            return ok;\n"
            "        }")


def other_call(row):
    """A settle or run of an entry: the arguments from their slots, no out-copies but a run's count."""
    form = FORMS[row.form]
    kind = form["kind"]
    args = ["tenantId"] + (["recordId"] if kind == "settle" else [])
    outs = {name: k for k, name, _ in form.get("outs", [])}
    for _, name, _ in form["params"]:
        if name in form["inputs"]:
            args.append("a." + form["inputs"][name] if form.get("custom") else
                        {"reading": "a.reading", "signer": "a.signer"}[name])
        elif name in outs:
            args.append("count" if outs[name] == "count" else "nullptr")
        else:
            args.append("error")
    if kind == "settle":
        head = "[](VaultDatabase &vault, const QString &tenantId, const QString &recordId, const WorkflowArgs &a, QString *error)"
    else:
        head = ("[](VaultDatabase &vault, const QString &tenantId, const WorkflowArgs &a, int *count, QString *error)")
    unused = "" if kind == "settle" else " (void)count;"
    return f"{head} {{{unused} (void)a; return vault.{row.name}({', '.join(args)}); }}"


def facade_source(table, rows):
    cx = industry_records.cxx_text
    camel = "".join(w.capitalize() for w in table.split("_"))
    out = [GENERATED.format(table=table), '#include "data/VaultDatabase.h"', "",
           '#include "data/DataDomains.h"', '#include "data/workflows/WorkflowEntries.h"']
    out += record_includes(rows, FAMILIES)
    out += ["", "namespace solvanta {", ""]
    for row in rows:
        out.append(f"bool VaultDatabase::{row.name}({params(row, False)})")
        out.append("{")
        out.append(f"    return m_domains->workflows.{row.name}({call_args(row)});")
        out.append("}")
        out.append("")
    out += ["namespace {", "", "// clang-format off"]
    for row in rows:
        if not row.gate:
            continue
        out.append(f"constexpr WorkflowGateCondition k{row.name}Gate[] = {{")
        for groups, _ in row.gate:
            if groups[0] in ("flag", "text"):
                out.append(f"    {{{cx(groups[0])}, {cx(groups[1])}, 0, nullptr}},")
            elif re.match(r"[a-z_]", groups[2]):
                out.append(f"    {{{cx(groups[1])}, {cx(groups[0])}, 0, {cx(groups[2])}}},")
            else:
                out.append(f"    {{{cx(groups[1])}, {cx(groups[0])}, {groups[2]}, nullptr}},")
        out.append("};")
    for row in rows:
        fills = list(dict.fromkeys([f for f, _, _ in row.fills] + [f for f, _, _ in row.updates]))
        if fills:
            out.append(f"constexpr const char *k{row.name}Fills[] = {{{', '.join(cx(f) for f in fills)}}};")
    out.append("")
    out.append("const WorkflowEntry kEntries[] = {")
    for row in rows:
        d = row.document or {}
        kind = FORMS[row.form]["kind"]
        opt = lambda v: cx(v) if v else "nullptr"
        out.append("    {")
        form_name = kind if FORMS[row.form].get("custom") else row.form
        out.append(f"        {cx(row.name)}, {cx(row.record)}, {cx(form_name)}, {cx(kind)},")
        out.append(f"        {opt(d.get('party'))}, {opt(d.get('link'))}, {opt(d.get('kind'))}, {opt(d.get('status'))},")
        out.append(f"        {opt(d.get('default'))}, {opt(row.status)}, {opt(row.gate_message)}, {opt(row.failure)},")
        out.append(f"        {cx(row.audit[0])},")
        out.append(f"        {('k' + row.name + 'Gate') if row.gate else '{}'},")
        out.append(f"        {entry_call(row) if kind == 'create' else 'nullptr'},")
        out.append(f"        {opt(row.missing)},")
        out.append(f"        {other_call(row) if kind == 'settle' else 'nullptr'},")
        out.append(f"        {other_call(row) if kind == 'run' else 'nullptr'},")
        out.append(f"        {('k' + row.name + 'Fills') if row.fills or row.updates else '{}'},")
        out.append("    },")
    out.append("};")
    out += ["// clang-format on", "", "} // namespace", ""]
    out.append(f"std::span<const WorkflowEntry> workflowEntries{camel}()")
    out += ["{", "    return kEntries;", "}", "", "} // namespace solvanta"]
    return "\n".join(out) + "\n"


def entries_source(tables):
    camels = ["".join(w.capitalize() for w in t.split("_")) for t in tables]
    out = ["// Generated by cmake/vertical_workflows.py: the entries of every table.",
           '#include "data/workflows/WorkflowEntries.h"', "", "#include <vector>", "",
           "namespace solvanta {", ""]
    out += [f"std::span<const WorkflowEntry> workflowEntries{c}();" for c in camels]
    out += ["", "std::span<const WorkflowEntry> workflowEntries()", "{",
            "    static const std::vector<WorkflowEntry> entries = [] {",
            "        std::vector<WorkflowEntry> all;"]
    out += [f"        for (const WorkflowEntry &e : workflowEntries{c}()) all.push_back(e);" for c in camels]
    out += ["        return all;", "    }();", "    return entries;", "}", "",
            "const WorkflowEntry *findWorkflowEntry(QStringView operation)", "{",
            "    for (const WorkflowEntry &e : workflowEntries())",
            "        if (operation == QLatin1String(e.operation)) return &e;",
            "    return nullptr;", "}", "", "} // namespace solvanta"]
    return "\n".join(out) + "\n"


def operation_list(tables):
    extra = sorted(FAMILY_HEADERS)
    out = ["// Generated by cmake/vertical_workflows.py: every workflow operation, table by table.",
           "#pragma once", "", "namespace solvanta {",
           "struct ExpenseBill;", "struct FinancialDocument;", "struct JournalEntry;"]
    out[2:2] = ['#include "records/UsedMaterials.h"', ""]
    out += [f"struct {r};" for r in extra]
    out += ["} // namespace solvanta", "",
           "// X(operation, RecordType, form) for each operation of one table, and all of them.", ""]
    for table, rows in tables.items():
        out.append(f"#define SOLVANTA_WORKFLOWS_{table.upper()}(X) \\")
        out.append(" \\\n".join(f"    X({r.name}, {r.record}, {r.form})" for r in rows))
        out.append("")
    out.append("#define SOLVANTA_WORKFLOWS(X) \\")
    out.append(" \\\n".join(f"    SOLVANTA_WORKFLOWS_{t.upper()}(X)" for t in tables))
    out.append("")
    out.append("// The parameters of each form after the operation's name, with the defaults of a declaration.")
    for name, form in FORMS.items():
        class Fake:
            pass
        fake = Fake()
        fake.form, fake.record = name, "T"
        out.append(f"#define SOLVANTA_WORKFLOW_PARAMS_{name}(T) ({params(fake, True)})")
    out.append("")
    out.append("// Declares one operation: SOLVANTA_WORKFLOWS(SOLVANTA_DECLARE_WORKFLOW) inside a class.")
    out.append("#define SOLVANTA_DECLARE_WORKFLOW(name, T, form) bool name SOLVANTA_WORKFLOW_PARAMS_##form(T);")
    return "\n".join(out) + "\n"


def main(argv):
    args = argv[1:]
    if len(args) < 3 or "--records" not in args or "--workflows" not in args:
        print(__doc__, file=sys.stderr)
        return 2
    out_dir = args[0]
    r, w = args.index("--records"), args.index("--workflows")
    records = sorted(args[r + 1:w] if r < w else args[r + 1:])
    workflows = sorted(args[w + 1:] if w > r else args[w + 1:r])
    try:
        families = {}
        for t in records:
            for f in industry_records.parse_table(t):
                families[f["name"]] = f
        tables, seen = {}, {}
        parsed = [(t, parse_workflows(t)) for t in workflows]
        for name, (header, where) in FAMILY_HEADERS.items():
            if name in families:
                raise TableError(f"{where}: {name} is already a family of the record tables")
            src_root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(where.split(":")[0]))))
            families[name] = header_family(name, header, src_root, where)
        FAMILIES.update(families)
        for t, rows in parsed:
            if not rows:
                continue
            for row in rows:
                if row.custom:
                    register_form(row)
                check_row(row, families)
                if row.name in seen:
                    raise TableError(f"{row.where}: {row.name} is already declared at {seen[row.name]}")
                seen[row.name] = row.where
            tables[rows[0].table] = rows
        sources = {t: (table_source(t, rows, families), facade_source(t, rows)) for t, rows in tables.items()}
        listing = operation_list(tables)
    except TableError as e:
        print(f"vertical workflows: {e}", file=sys.stderr)
        return 1
    headers = os.path.join(out_dir, "include", "data", "workflows")
    src = os.path.join(out_dir, "src")
    written = set()
    industry_records.write(os.path.join(headers, "WorkflowList.h"), listing, written)
    industry_records.write(os.path.join(src, "WorkflowEntries.cpp"), entries_source(tables), written)
    for table, (engine, facade) in sources.items():
        camel = "".join(w.capitalize() for w in table.split("_"))
        industry_records.write(os.path.join(src, f"Workflows{camel}.cpp"), engine, written)
        industry_records.write(os.path.join(src, f"VaultDatabaseWorkflows{camel}.cpp"), facade, written)
    for folder in (headers, src):
        for name in os.listdir(folder):
            path = os.path.normpath(os.path.join(folder, name))
            if path not in written:
                os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
