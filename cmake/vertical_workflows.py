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
    line "TEMPLATE" unit "U" qty EXPR price EXPR [when EXPR]
                              a document line (no tax: the totals carry none)
    update F = EXPR           a settle's change of the found record, in order
    audit EVENT "TEMPLATE"    the audit event and its summary
    failure "MSG"             the message when the document cannot be written
    missing "MSG"             a settle's message when the id is not in the list
    hook NAME                 a C++ function `bool NAME(WorkflowHookContext<T> &)` of the
                              workflow engine run after the document, for what a table
                              cannot say; it posts only through the context's writers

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
             "not_blank": "wfNotBlank", "trimmed": "wfTrimmed", "when": "wfWhen"}
WORDS = {"and": "&&", "or": "||", "not": "!"}
EXPR_TOKEN = re.compile(r'\s*(?:(?P<num>\d+(?:\.\d+)?)|(?P<name>[A-Za-z_][A-Za-z0-9_]*)|(?P<str>"(?:[^"\\]|\\.)*")'
                        r'|(?P<op><=|>=|==|!=|[-+*/(),<>]))')
KIND_CTYPE = {"text": "QString", "number": "double", "integer": "int", "flag": "bool"}


class Row:
    def __init__(self, name, record, form, where, table):
        self.name, self.record, self.form, self.where, self.table = name, record, form, where, table
        self.figures, self.inputs, self.gate, self.gate_message = [], [], [], None
        self.status = None
        self.document = None
        self.notes, self.lines, self.updates = None, [], []
        self.audit, self.failure, self.missing, self.hook = None, None, None, None
        self.comment = []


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
            kind = "number" if name == "reading" else "text"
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


def parse_directive(row, line, where):
    word, _, rest = line.partition(" ")
    rest = rest.strip()
    if word == "figure":
        m = re.fullmatch(r"([a-z_][a-z0-9_]*)\s+(?:(text)\s+)?=\s*(.+)", strip_comment(rest))
        if not m:
            raise TableError(f"{where}: expected 'figure NAME [text] = EXPR'")
        row.figures.append((m.group(1), "text" if m.group(2) else "number", m.group(3), where))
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
        text = " ".join(words)
        m = re.fullmatch(r"qty\s+(.+?)\s+price\s+(.+?)(?:\s+when\s+(.+))?", text)
        if not m or unit is None:
            raise TableError(f"{where}: expected 'line \"NAME\" unit \"U\" qty EXPR price EXPR [when EXPR]'")
        row.lines.append((name, unit, m.group(1), m.group(2), m.group(3), where))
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
                if len(words) != 4 or words[0] != "workflow":
                    raise TableError(f"{where}: expected 'workflow operationName RecordType form'")
                if words[3] not in FORMS:
                    raise TableError(f"{where}: unknown form '{words[3]}' (one of {', '.join(FORMS)})")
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
    if row.status is None and form["kind"] == "create":
        raise TableError(f"{where}: a create sets the record's status")
    if row.audit is None:
        raise TableError(f"{where}: every workflow writes an audit event")
    if row.document:
        if not row.failure:
            raise TableError(f"{where}: a row that issues a document gives its failure message")
        if not row.lines:
            raise TableError(f"{where}: a document has at least one line")
        if row.document["kind"] == "receipt" and "payment_method" in form["inputs"] \
                and not (row.document["default"] or row.document["method"]):
            raise TableError(f"{where}: a receipt names its default payment method")
        if not row.document["party"]:
            raise TableError(f"{where}: a document names its party")
    elif row.lines or row.notes:
        raise TableError(f"{where}: lines and notes belong to a document")
    if form["kind"] == "settle" and not row.missing:
        raise TableError(f"{where}: a settle gives its not-found message")
    if form["kind"] == "create" and row.updates:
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
    out.append(f"struct {F} {{")
    for name, kind, _, where in row.figures:
        if name in fields or name in names.inputs:
            raise TableError(f"{where}: the figure {name} hides a field or an input")
        out.append(f"    {'QString' if kind == 'text' else 'double'} {name}{'' if kind == 'text' else ' = 0'};")
    out.append("};")
    out.append("")
    body = [f"const WorkflowRow<{T}, {F}> k{F[:-7]}{{"]
    body.append(f"    .operation = {industry_records.cxx_text(row.name)},")
    if row.status is not None:
        body.append(f"    .status = {industry_records.cxx_text(row.status)},")
    if row.gate:
        body.append(f"    .gateMessage = {industry_records.cxx_text(row.gate_message)},")
        body.append(f"    .gateSwitch = {'true' if FORMS[row.form]['switch'] else 'false'},")
    if row.missing:
        body.append(f"    .notFound = {industry_records.cxx_text(row.missing)},")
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
        checks.append(f"if (!({expression(cond, names, where)})) return fail(why, QStringLiteral("
                      f"{industry_records.cxx_text(message)}));")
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
    if row.document:
        d = row.document
        body.append("    .document = [](const " + T + " &r, const WorkflowArgs &a, const " + F +
                    " &f, FinancialDocument &doc) {")
        body.append("        (void)a; (void)f;")
        body.append(f"        doc.customer_name = {names.resolve(d['party'], d['where'])[0]};")
        if row.notes:
            body.append(f"        doc.notes = {template(row.notes[0], names, row.notes[1])};")
        for name, unit, qty, price, cond, where in row.lines:
            add = (f"doc.line_items.append(untaxedLine({template(name, names, where)}, "
                   f"QStringLiteral({industry_records.cxx_text(unit)}), {expression(qty, names, where)}, "
                   f"{expression(price, names, where)}));")
            if cond:
                add = f"if ({expression(cond, names, where)}) " + add
            body.append("        " + add)
        total = d["total"] or "amount"
        body.append(f"        doc.subtotal = doc.grand_total = {expression(total, names, d['where'])};")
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
    body.append("};")
    out += body
    out.append("")
    return out


def params(row, with_defaults):
    form = FORMS[row.form]
    first = [("const QString &", "tenantId", None)]
    first.append((f"{row.record} &", "record", None) if form["kind"] == "create"
                 else ("const QString &", "recordId", None))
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
    names = ["tenantId", "record" if form["kind"] == "create" else "recordId"] + [p[1] for p in form["params"]]
    return ", ".join(names)


def operation_definition(row):
    form = FORMS[row.form]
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


def table_source(table, rows, families):
    out = [GENERATED.format(table=table), '#include "data/workflows/Workflows.h"', ""]
    out.append('#include "data/workflows/WorkflowEngine.h"')
    for record in sorted({r.record for r in rows}):
        out.append(f'#include "records/industry/{record}.h"')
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
    for _, name, _ in form["params"]:
        args.append({"enforceGate": "a.enforceGate", "paymentMethod": "a.paymentMethod",
                     "issuedDocument": "issuedDocument", "error": "error"}[name])
    return ("[](VaultDatabase &vault, const QString &tenantId, QJsonObject &record, const WorkflowArgs &a, "
            "FinancialDocument *issuedDocument, QString *error) {\n"
            f"            {row.record} r = {row.record}::fromJson(record);\n"
            f"            const bool ok = vault.{row.name}({', '.join(args)});\n"
            "            record = r.toJson();\n"
            "            return ok;\n"
            "        }")


def facade_source(table, rows):
    cx = industry_records.cxx_text
    camel = "".join(w.capitalize() for w in table.split("_"))
    out = [GENERATED.format(table=table), '#include "data/VaultDatabase.h"', "",
           '#include "data/DataDomains.h"', '#include "data/workflows/WorkflowEntries.h"']
    for record in sorted({r.record for r in rows}):
        out.append(f'#include "records/industry/{record}.h"')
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
    out.append("")
    out.append("const WorkflowEntry kEntries[] = {")
    for row in rows:
        d = row.document or {}
        kind = FORMS[row.form]["kind"]
        opt = lambda v: cx(v) if v else "nullptr"
        out.append("    {")
        out.append(f"        {cx(row.name)}, {cx(row.record)}, {cx(row.form)}, {cx(kind)},")
        out.append(f"        {opt(d.get('party'))}, {opt(d.get('link'))}, {opt(d.get('kind'))}, {opt(d.get('status'))},")
        out.append(f"        {opt(d.get('default'))}, {opt(row.status)}, {opt(row.gate_message)}, {opt(row.failure)},")
        out.append(f"        {cx(row.audit[0])},")
        out.append(f"        {('k' + row.name + 'Gate') if row.gate else '{}'},")
        out.append(f"        {entry_call(row) if kind == 'create' else 'nullptr'},")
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
    out = ["// Generated by cmake/vertical_workflows.py: every workflow operation, table by table.",
           "#pragma once", "",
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
        for t in workflows:
            rows = parse_workflows(t)
            if not rows:
                continue
            for row in rows:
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
