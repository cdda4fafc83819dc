#!/usr/bin/env python3
"""Turns the desk tables (src/desks/<family>/*.desks) into C++.

A table holds blocks, one per desk. A block starts with `desk <name>` and
holds one statement a line (anything after an unquoted # is a comment):

    hub KEY               the industry hub's module key (page prefix + builder name)
    shortcut KEY          the business shortcut key (optional)
    page KEY              the page that owns the desk: pos, inventory or documents
    permission KEY        the permission key checked beside "modules.use"
    code CODE             the desk's reference code
    title "T"             the window title
    size minimum|fixed W H
    layout NAME           panel_grid, titled_grid, titled_strip, subtle_panel, bare_row,
                          gate_row, gate_card, inventory_card, inventory_row, documents_row
    heading "T"           the heading (or the info panel's title)
    subtitle "T" [NAME]   a line under the heading that says what the desk does
                          (its object name NAME, PageSubtitle when not given)
    panel "BODY" "HOW" GLYPH "#ACCENT"   panel_grid: the info panel
    record TYPE "HEADER"  the record type and the header that declares it
    loader NAME           the VaultDatabase list loader (tenant id) -> vector of TYPE
    refreshes SLOT...     slots of the owning page run after a successful action
    input NAME KIND OPTION...      KIND: text, combo, choice, integer, number, payment
          options: label "S", placeholder "S", initial "S", items "S"..., editable,
          option "LABEL" VALUE (choice), range MIN MAX, value V, decimals N,
          prefix "S", suffix "S" ("{currency}" is the desk currency), row R,
          column C, span S, stretch N, feeds FIELD, clear, required (the
          operation refuses it blank; a question's text the desk asks for again),
          when FIELD "VALUE" (feeds the field only when FIELD holds VALUE),
          step V (a number's single step), upper (a text read in upper case),
          first "MODE" (payment: the mode current when the desk opens);
          a choice whose values are true and false feeds a flag
    button "CAPTION" glyph HEX SIZE [row R] [column C] [span S] [header]   (glyph 0: no icon;
                          header: beside the heading or info panel, where the form is a
                          dialog of its own)
    set FIELD VALUE       a literal default of the new record (desk_currency: the desk's)
    call ACTION OP ARG... ACTION is intake or a row action's name; ARG is tenant,
                          record, id, document, updated, error, true, false, a
                          number, "text", input:NAME, answer:NAME or field:NAME
                          (the row's record as it was drawn), in the operation's order
    ok ACTION "TITLE" "MESSAGE" ["MESSAGE WITHOUT DOCUMENT"]
    refused ACTION "TITLE"
    rowheight N
    column "HEADER" "TEMPLATE" [bold] [stretch] [color {TEST} "#IF" "#ELSE"]
    action NAME "CAPTION" OBJECTNAME when TEST
    ask NAME "TITLE" "PROMPT" ["BUTTON"]   the row action's question; BUTTON takes the
                          answers in ("OK" when not given)
    answer NAME INPUT KIND OPTION...   an input of the action's question
    done "TEXT"           what a row shows when no action is offered (a template)
    figure NAME [text] = EXPR
                          a figure (or a text) of the record for cells, tests and
                          toasts, written NAME() there; EXPR joins fields, numbers,
                          "texts", other figures and max(a, b), min(a, b), floor(x),
                          ceil(x), when(test, a, b), money0(x), money2(x), fixed1(x),
                          caption(FIELD) (FIELD's stored key as its caption)
                          with + - * / ( ) < <= > >= == != and or not
    label NAME "TEMPLATE" [row R] [column C] [span S] [style "CSS"]
                          a live label of the form: each {…} is an expression (as a
                          figure's) over the inputs by name, or one of the formats
                          around one (a number the block sets, by its field, too);
                          NAME() is a figure of the data layer over the record the
                          inputs would make as they stand;
                          vat(PRODUCT, PRICE) is the VAT the till charges on one of
                          the product a product input names, at PRICE before tax;
                          {currency} is the desk currency; it is worked out
                          again whenever an input changes
    actionheader "TEXT"   the action column's header ("Action" when not given)
    hook ACTION NAME "HEADER"   code of the desk's own (src/desks/<family>/hooks/) runs the
                          action instead of an operation: a row action's hook is
                          DeskReply NAME(VaultDatabase &, const DeskScope &, const TYPE &,
                          const DeskForm &answers), the intake's the same with the new
                          record (TYPE &) and the form; no call, ok or refused is needed

Inputs may also be: KIND date (a date picker `value` days after today, fed as
"yyyy-MM-dd"); `from staff` or `from vendors` on a combo (the business's team or
suppliers after the items given; it feeds the picked one's id), with `names FIELD`
feeding the picked name to FIELD when an id was picked; `blank "TEXT"` feeds TEXT
when the input is left blank.

Templates put {…} around a record field ({br} is a line break), a figure of the data layer written
as a call (containerStillOut() is containerStillOut(record); with (today) the
clock's today is passed too), document.FIELD, updated.FIELD, or one of
money0(…), money2(…), upper(…), line(…), fixed0(…), fixed1(…),
fixed2(…) (plain digits, no group separators) or whole(…) (cut to a whole
number) around those. A test compares fields,
figures and literals with < <= > >= == != and joins them with && || !.
A figure written with (currency) is passed the desk's currency, one written with
(owner) the page that owns the desk (a test that depends on what the page can do,
such as whether the till can send a message), one written with (vault) the
vault the desk reads (a figure of what it holds now; null where a desk is
drawn alone), one written with (catalogue) the catalogue copy, taken once
for the whole list rather than for every row (null where a desk is drawn
alone).

Further statements and arguments: `call` may pass `expense` (an ExpenseBill
the operation fills) or `journal` (a JournalEntry), read in toasts as
expense.FIELD and journal.FIELD; `warn ACTION TEST` shows a successful
action's toast as a warning when TEST holds (a reading outside its band);
Inputs may also be: KIND check (a check box whose text is the placeholder; it
feeds a flag, or with `ticked V` the number V when ticked and 0 when not).
Templates may also use grouped0(…) to grouped3(…) (English digits grouped with
",", whatever the system locale) and fixed3(…); a desk names the style of each
figure by the one it writes. A column may end in `status {DONE} {FAILED}`: its
text is "#059669" when DONE holds, "#DC2626" when FAILED holds, else "#D97706".
Figures of the inventory desks' records (data/desks/InventoryDeskFigures.h)
are written as calls, like the service desks' ones.
`menu "TEXT" GLYPH "#COLOUR"` gives the desk's entry in its page's Tools menu
(without it: the title and "...", the desk's button glyph, the accent).
`family N "TEXT"`, before a table's first block, puts every desk of the table
into the submenu TEXT of its page's Tools menu; the submenus follow N, the
desks of one submenu the tables' order.

A table may also hold the dialogs a page builds itself, so the hub and the
shortcuts reach them as they reach a desk:

    dialog BUILDER        the page's own builder, a method without arguments
        page KEY          the page that owns it: pos, inventory or documents
        shortcut KEY      the business shortcut key (optional)

Its hub key is the page key, '_' and the builder's name. It opens through the
page's own rights check (`mayOpen` of the page with the builder), the one its
own buttons follow.

`reloadafterrefusal`: a refused row action reloads the table too (the operation
keeps what it was told, a wet reading, even when it refuses the step).
An input's `scaled FIELD FACTOR` also feeds FIELD with its value times FACTOR.
A text input may be a `reading` (with range and decimals): it starts empty and
takes one figure in the range, fed as a number.
A block may also hold:
    headeraction NAME "CAPTION" OBJECTNAME glyph HEX SIZE "#COLOUR"
                          a button over the form that works on the whole
                          register (a run of every due record); its code is a
                          hook: DeskReply NAME(VaultDatabase &, const DeskScope &)
                          named by `hook NAME FUNC "HEADER"`
    from customers        (a combo option) the business's customers, as `from vendors`
    from products         (a combo option) the business's active products, as
                          `from vendors`; with `ids` it feeds the picked product's id
    pick N                (an input option after `from`) the list's entry N is
                          current at first; past its end the initial text stands
    ids                   (an input option after `from vendors`) the combo feeds
                          the picked supplier's id, blank for a name typed that is
                          not on the list; its text is the form's label
    actionglyph ACTION HEX SIZE "#COLOUR"
                          the row button's icon-font glyph (a caption "" shows it alone)
    tip ACTION "TEXT"     the row button's tool tip
    close "CAPTION"       the caption of the button that closes the desk ("Close")
    search "TEXT" [glyph HEX "#COLOUR"] [height N]
                          the search field's placeholder ("Search records…"), the
                          icon-font glyph before its text and its least height
    searches FIELD...     what the search reads: these fields of the record as
                          stored (a technician not shown in any cell is found);
                          without it, every cell's text
An input's `caption "S"` is what the field is called over it in a row layout
where it starts with a text of its own (a preset reference) or shows no
placeholder; without it the placeholder (its example and "*" left out) or
the field it feeds, in words, stands there.
    donepill {TEST} "#IF" "#ELSE" HEX
                          the done text drawn as a status pill in the colour the
                          test picks, with the glyph HEX (0: none) when it holds
    reads ACTION          the row or header action only reads (print, PDF,
                          export): it stays open to a view-only operator

A stored value shows as words, never as its key:
    captions FIELD "VALUE" "CAPTION"...
                          what each stored value of FIELD shows as; every
                          {FIELD} of the desk's cells, toasts and questions
                          shows the caption (a value not named shows as it is);
                          a choice input that feeds FIELD stored keys gives it
                          its labels as captions when the block names none
A column may end in `choice FIELD HOOK "HEADER" [locked {TEST}]`: the cell is
a drop-down of FIELD's captions in their declared order, standing at the
row's value; picking another saves it at once through HOOK, DeskReply
HOOK(VaultDatabase &, const DeskScope &, const TYPE &, const QString &value),
and the row shows it without the table being read again; where TEST holds
it is greyed out.
    pill {TEST} "TEMPLATE" "#TEXT" "#WASH" HEX
                          where TEST holds, a pill after the row's buttons
                          (what a finished record carries: its bill's number)
    listing oldest_first  the loader gives the newest first; the desk lists
                          the oldest first
`menu "TEXT" GLYPH "#COLOUR" at N` puts the entry at place N among the
entries of its submenu (those without a place follow in table order).

Usage: industry_desks.py OUTPUT_DIR TABLE...
Writes the bindings in units of a dozen desks, the list of desks and the
shell's desk entries. Files are written only when their text changes.

KIND variant (with `of INPUT`) is a list of the variants of the catalogue
product whose name INPUT holds, shown only while that product has variants;
it feeds the picked variant's id, blank when it is not shown.

KIND product is a catalogue product found by typing (a completer over the
catalogue snapshot, never a list of every product); it feeds the picked
product's id, blank when the text names none, and `names FIELD` feeds its name.
Further statements:

    follow INPUT FUNCTION "HEADER" INPUT...
                          whenever the first input changes, FUNCTION (declared in
                          HEADER, of a layer the desks build on) is called with its
                          widget and those of the inputs after the header, in that
                          order, each as the widget its kind is built as (a choice a
                          QComboBox, a number a QDoubleSpinBox, an integer a QSpinBox)

Arguments of a call may also be document2 (a second document the operation
issues, named document2.FIELD in the toasts; with two documents the third
message of `ok` is the one shown when the second has no number) and, in a
row action, input:NAME: the desk's own input as it stands at the click.
An input's `also FIELD` feeds the value it feeds to FIELD too.

A reference, certificate, serial, registration or sign-off is the operator's
to type: a text input that feeds one (a field named ..._ref, ..._cert...,
..._serial..., ..._number, ..._reg, ..._sign_off, ..._tag, ..._permit...,
..._license..., ..._plate...) may not start with a text of its own
(`initial`). Its `sample "TEXT"` is an example shown greyed in the empty
field ("e.g. TEXT", after the placeholder when there is one): never stored,
and no answer to the operation's "not blank". No `set` fills such a field.
`stretchcolumns C...` names a grid layout's columns that take the spare
width (1 and 3 when not given); C:W gives the column the stretch factor W
(a column written alone takes 1).
A block may also hold `derive FIELD = EXPR`: a number of the new record
worked out (as a figure is) from what the form fed, before the intake's call
(a deposit that is half the contract, a dwell that starts at the free days).
`formdialog "TITLE" WIDTH`: the form is not on the desk but in a dialog of
its own (the inputs' labels beside them, OK and Cancel, at least WIDTH
wide) that the desk's button opens; OK takes the entry in.
`check "TITLE" "MESSAGE" when TEST`: the desk refuses the intake itself, with
that warning, when TEST holds over the new record as the form fed it (before
its operation is called, a hook's too); checks run in table order.
An answer's `asks "TITLE" "PROMPT"` puts it and the answers after it in a
dialog of their own, asked once the ones before are answered (a title, then
its valuation); `blankends` ends the action with nothing done and nothing
said when that text answer is left blank.
A row action's success message may repeat an answer: {answer.NAME}. A
required number answer starts blank (its minimum shows empty) and must be typed.
A call may pass `today` (the clock's today, for an operation taking a date)
and `none` (an out-copy the desk does not want).
A documents desk (`page documents`) needs no `refreshes` for the archive: an
action that issued a document shows it there at once.
An input's `width N` fixes its width in a row layout (N pixels); `inline`
puts a grid input's label in the input's own cell, just before it (a label
inside a row of fields); a date's `display "FORMAT"` is how its picker shows
the day ("yyyy-MM-dd" when not given; it is read as "yyyy-MM-dd" either way).
`saved FUNCTION "HEADER" INPUT...`: after each successful intake FUNCTION is
called with the widgets of the inputs named (a form that rolls forward for
the next entry, as a meter's current reading becoming the previous one).
`opens FUNCTION "HEADER" INPUT...`: once the form is built, FUNCTION is called
with the owning page (QWidget *) and the widgets of the inputs named, as
`follow` hands them: what the page holds (the till's customer, its amount
due) is put into the form.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import industry_records  # noqa: E402  (the record tables' tokenizer and writer)

# About 50 MB and a third of a second more to compile per desk (sanitizer
# build) over a 450 MB base: a dozen keeps a unit near 1 GB.
DESKS_PER_UNIT = 12
LAYOUTS = {"panel_grid": "PanelGrid", "titled_grid": "TitledGrid", "titled_strip": "TitledStrip",
           "subtle_panel": "SubtlePanel", "bare_row": "BareRow", "gate_row": "GateRow",
           "gate_card": "GateCard", "inventory_card": "InventoryCard", "inventory_row": "InventoryRow",
           "documents_row": "DocumentsRow"}
KINDS = {"text": "Text", "combo": "Combo", "choice": "Choice", "integer": "Integer", "number": "Number",
         "payment": "Payment", "date": "Date"}
KINDS["product"] = "Product"  # a catalogue product picked by typing; feeds its id
KINDS["check"] = "Check"
# Lines of a product and a quantity: the materials a batch used; passed on as
# input:NAME (or answer:NAME), a list of product ids and quantities.
KINDS["materials"] = "Materials"
KINDS["variant"] = "Choice"  # the variants of the product another input names; feeds the picked one's id
PAYMENT_MODES = ["M-Pesa", "Cash", "Card", "Bank Transfer"]
# The widget each input kind is built as (what a followed input's rule is handed).
WIDGETS = {"text": "QLineEdit", "combo": "QComboBox", "choice": "QComboBox", "payment": "QComboBox", "variant": "QComboBox",
           "integer": "QSpinBox", "number": "QDoubleSpinBox", "date": "QDateEdit"}
IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
NUMBER = re.compile(r"-?\d+(\.\d+)?")
FORMATS = {"money0": "deskMoney({}, 0, s.locale)", "money2": "deskMoney({}, 2, s.locale)",
           "upper": "deskUpper({})", "line": "deskLine({})"}
# Plain figures: fixed decimals without group separators, or the whole part.
FORMATS.update({"fixed0": "QString::number(double({}), 'f', 0)", "fixed1": "QString::number(double({}), 'f', 1)",
                "fixed2": "QString::number(double({}), 'f', 2)", "whole": "QString::number(qint64({}))"})
# Grouped with one decimal: volumes in litres.
FORMATS["money1"] = "deskMoney({}, 1, s.locale)"
FORMATS.update({f"grouped{n}": "deskMoney(double({}), " + str(n) + ", s.locale)" for n in range(4)})
FORMATS["fixed3"] = "QString::number(double({}), 'f', 3)"


TableError = industry_records.TableError
tokenize = industry_records.tokenize  # words and quoted texts up to an unquoted #
write = industry_records.write  # only when the text changes


def cxx_string(text):
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        else:
            out.append(ch)
    return 'QStringLiteral("' + "".join(out) + '")'


def c_text(text):
    """A plain C string literal (UTF-8) of the text."""
    return cxx_string(text)[len("QStringLiteral("):-1]


def atom(text, where):
    """One value inside a template or a test, as C++."""
    text = text.strip()
    m = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)\((today|currency|owner|vault|catalogue)?\)", text)
    if m and m.group(2) == "catalogue":
        # The copy the binding took once for the whole load (readsCatalogue).
        return f"{m.group(1)}(r, s.catalogue.get())"
    if m:
        return f"{m.group(1)}(r, s.{m.group(2)})" if m.group(2) else f"{m.group(1)}(r)"
    m = re.fullmatch(r"document2\.([a-z_][a-z0-9_]*)", text)
    if m:
        return f"document2.{m.group(1)}"  # the second document an operation issued
    m = re.fullmatch(r"(document|updated)\.([a-z_][a-z0-9_]*)", text)
    if m:
        return f"{m.group(1)}.{m.group(2)}"
    m = re.fullmatch(r"(expense|journal)\.([a-z_][a-z0-9_]*)", text)
    if m:
        return f"{m.group(1)}.{m.group(2)}"
    if re.fullmatch(r"[a-z_][a-z0-9_]*", text):
        return f"r.{text}"
    raise TableError(f"{where}: '{text}' is neither a field nor a figure")


# The captions of the stored values of the desk being written: a field
# named here shows, in every text the desk shows, as its caption.
CAPTIONS = {}


def caption_function(field):
    return f"caption_{field}"


def captioned(inner, where):
    """A field or figure of the record as a template shows it: a stored key
    of a captioned field as its caption."""
    text = inner.strip()
    if text in CAPTIONS:
        return f"{caption_function(text)}(r.{text})"
    return atom(inner, where)


def template(text, where, value=None):
    """A text with {…} parts as one C++ QString expression. Each part is a
    field or figure of the record (atom), or what `value` makes of it."""
    value = value or (lambda inner: captioned(inner, where))
    parts, i = [], 0
    while i < len(text):
        j = text.find("{", i)
        if j < 0:
            parts.append(cxx_string(text[i:]))
            break
        if j > i:
            parts.append(cxx_string(text[i:j]))
        k = text.find("}", j)
        if k < 0:
            raise TableError(f"{where}: '{{' without '}}' in \"{text}\"")
        inner = text[j + 1:k].strip()
        if inner == "br":
            parts.append(cxx_string("\n"))
            i = k + 1
            continue
        m = re.fullmatch(r"(" + "|".join(FORMATS) + r")\((.*)\)", inner)
        if m:
            parts.append(FORMATS[m.group(1)].format(value(m.group(2))))
        else:
            parts.append(f"deskText({value(inner)})")
        i = k + 1
    if not parts:
        return "QString()"
    return "QString(" + " + ".join(parts) + ")"


def test(tokens, where):
    """A test over the record as one C++ bool expression."""
    out = []
    for kind, value in tokens:
        if kind == "str":
            out.append(cxx_string(value))
            continue
        for token in re.findall(r"<=|>=|==|!=|&&|\|\||[<>!()]|[^\s<>=!&|()]+(?:\((?:today|owner|vault|catalogue)?\))?", value):
            if token in ("<", "<=", ">", ">=", "==", "!=", "&&", "||", "!", "(", ")"):
                out.append(token)
            elif NUMBER.fullmatch(token):
                out.append(token)
            elif token in ("true", "false"):
                out.append(token)
            else:
                out.append(atom(token, where))
    if not out:
        raise TableError(f"{where}: an empty test")
    return "(" + " ".join(out) + ")"


def braced(token, where):
    """A number option: a literal or {figure} over the record."""
    kind, value = token
    if kind == "word" and NUMBER.fullmatch(value):
        return value
    if kind == "word" and value.startswith("{") and value.endswith("}"):
        return f"double({atom(value[1:-1], where)})"
    raise TableError(f"{where}: '{value}' is not a number or a {{figure}}")


# Figures and live labels: a small expression language over fields or inputs.
EXPR_TOKEN = re.compile(r'\s+|"(?:[^"\\]|\\.)*"|\d+(?:\.\d+)?|[A-Za-z_][A-Za-z0-9_]*|<=|>=|==|!=|[-+*/(),<>!]')
EXPR_FUNCTIONS = {"max": "deskMax", "min": "deskMin", "floor": "std::floor", "ceil": "std::ceil",
                  "when": "deskWhen", "money0": "deskMoney0", "money2": "deskMoney2", "fixed1": "deskFixed1"}
EXPR_WORDS = {"and": "&&", "or": "||", "not": "!", "true": "true", "false": "false"}


def joined(tokens):
    return " ".join('"' + v.replace("\\", "\\\\").replace('"', '\\"') + '"' if k == "str" else v
                    for k, v in tokens)


def record_names(figures):
    """Names in a figure: earlier figures as calls, anything else a field."""
    known = {f[0] for f in figures}
    return lambda name: f"{name}(r)" if name in known else f"r.{name}"


def expression(text, resolve, where, scope=False):
    """`scope`: a live label's expression, which may also write vat(PRODUCT, PRICE):
    the VAT the till charges on one of the product a product input names at PRICE."""
    out, pos = [], 0
    tokens = []
    while pos < len(text):
        m = EXPR_TOKEN.match(text, pos)
        if not m:
            raise TableError(f"{where}: cannot read '{text[pos:]}'")
        pos = m.end()
        if not m.group(0).isspace():
            tokens.append(m.group(0))
    skip = 0
    for n, t in enumerate(tokens):
        if skip:
            skip -= 1
            continue
        following = tokens[n + 1] if n + 1 < len(tokens) else ""
        if t == "caption" and len(tokens) > n + 3 and tokens[n + 1] == "(" and tokens[n + 3] == ")" and \
                IDENT.fullmatch(tokens[n + 2]):
            # A stored key as the words the block's captions give it.
            out.append(f"{caption_function(tokens[n + 2])}(r.{tokens[n + 2]})")
            skip = 3
            continue
        if t == "vat" and following == "(":
            if not scope:
                raise TableError(f"{where}: vat(…) is read only by a live label")
            if len(tokens) < n + 4 or not IDENT.fullmatch(tokens[n + 2]) or tokens[n + 3] != ",":
                raise TableError(f"{where}: vat(PRODUCT, PRICE) names a product input first")
            # One unit of the product the input names; the price and the
            # closing ")" follow as they are written.
            out.append(f"productSaleVat(s.vault, s.tenantId, s.currency, {resolve(tokens[n + 2])}, 1.0,")
            skip = 3  # "(", the input, ","
            continue
        if IDENT.fullmatch(t) and tokens[n + 1:n + 3] == ["(", ")"]:
            # Another figure, written as in a cell: NAME(); a live label's
            # reads the record the inputs make as they stand.
            out.append(resolve(t + "()" if scope else t))
            skip = 2
            continue
        if t.startswith('"'):
            out.append(cxx_string(t[1:-1].replace('\\"', '"').replace("\\\\", "\\")))
        elif NUMBER.fullmatch(t):
            out.append(t if "." in t else t + ".0")
        elif t in EXPR_WORDS:
            out.append(EXPR_WORDS[t])
        elif t == "/":
            out.append("* 1.0 /")  # whole-number fields divide as decimals
        elif IDENT.fullmatch(t):
            if following == "(":
                if t not in EXPR_FUNCTIONS:
                    raise TableError(f"{where}: unknown function '{t}' (one of {', '.join(EXPR_FUNCTIONS)})")
                out.append(EXPR_FUNCTIONS[t])
            else:
                out.append(resolve(t))
        else:
            out.append(t)
    if not out:
        raise TableError(f"{where}: an empty expression")
    return "(" + " ".join(out) + ")"


def live_template(text, resolve, where):
    """A live label's text: {…} parts are expressions over the inputs."""
    def value(inner):
        return "s.currency" if inner == "currency" else expression(inner, resolve, where, scope=True)
    return template(text, where, value)


def take(tokens, n, where, what):
    if len(tokens) < n:
        raise TableError(f"{where}: {what}")
    return tokens[:n], tokens[n:]


def word(token, where, what):
    if token[0] != "word":
        raise TableError(f"{where}: {what} must be a word, not \"{token[1]}\"")
    return token[1]


def text(token, where, what):
    if token[0] != "str":
        raise TableError(f"{where}: {what} must be a quoted text, not '{token[1]}'")
    return token[1]


def integer(token, where, what):
    value = word(token, where, what)
    if not re.fullmatch(r"\d+", value):
        raise TableError(f"{where}: {what} must be a whole number, not '{value}'")
    return int(value)


def parse_input(tokens, where):
    if len(tokens) < 2:
        raise TableError(f"{where}: an input needs a name and a kind")
    name = word(tokens[0], where, "the input's name")
    kind = word(tokens[1], where, "the input's kind")
    if not IDENT.fullmatch(name):
        raise TableError(f"{where}: '{name}' cannot name an input")
    if kind not in KINDS:
        raise TableError(f"{where}: unknown input kind '{kind}' (one of {', '.join(KINDS)})")
    i = {"name": name, "kind": kind, "label": "", "placeholder": "", "initial": "", "items": [],
         "values": [], "editable": False, "minimum": None, "maximum": None, "value": None,
         "decimals": None, "prefix": "", "suffix": "", "row": 0, "column": 0, "span": 1, "stretch": 0,
         "feeds": None, "clear": False, "required": False, "when": None, "where": where,
         "from": None, "names": None, "blank": None, "caption": "", "sample": ""}
    if kind == "payment":
        i["items"] = list(PAYMENT_MODES)
    rest = tokens[2:]
    while rest:
        option = word(rest[0], where, "an input option")
        rest = rest[1:]
        if option in ("label", "placeholder", "initial", "prefix", "suffix", "caption", "sample"):
            (v,), rest = take(rest, 1, where, f"'{option}' needs a text")
            i[option] = text(v, where, option)
        elif option == "items":
            while rest and rest[0][0] == "str":
                i["items"].append(rest[0][1])
                rest = rest[1:]
            if not i["items"]:
                raise TableError(f"{where}: 'items' needs at least one text")
        elif option == "option":
            (label, value), rest = take(rest, 2, where, "'option' needs a label and a value")
            i["items"].append(text(label, where, "an option's label"))
            i["values"].append(value[1])
        elif option in ("editable", "clear", "required"):
            i[option] = True
        elif option == "range":
            (lo, hi), rest = take(rest, 2, where, "'range' needs a minimum and a maximum")
            i["minimum"], i["maximum"] = braced(lo, where), braced(hi, where)
        elif option == "value":
            (v,), rest = take(rest, 1, where, "'value' needs a number")
            i["value"] = braced(v, where)
        elif option in ("decimals", "row", "column", "span", "stretch"):
            (v,), rest = take(rest, 1, where, f"'{option}' needs a whole number")
            i[option] = integer(v, where, option)
        elif option == "feeds":
            (v,), rest = take(rest, 1, where, "'feeds' needs a field")
            i["feeds"] = word(v, where, "the field fed")
        elif option == "from":
            (v,), rest = take(rest, 1, where, "'from' needs staff or vendors")
            i["from"] = word(v, where, "the list")
            if i["from"] not in ("staff", "vendors", "customers", "products") or kind != "combo":
                raise TableError(f"{where}: 'from' takes staff, vendors, customers or products, on a combo")
        elif option == "inline":
            i["inline"] = True
        elif option == "display":
            (v,), rest = take(rest, 1, where, "'display' needs a date format")
            if kind != "date":
                raise TableError(f"{where}: 'display' is a date's format")
            i["display"] = text(v, where, "the date format")
        elif option == "width":
            (v,), rest = take(rest, 1, where, "'width' needs a whole number")
            i["width"] = integer(v, where, "the width")
        elif option == "also":
            (v,), rest = take(rest, 1, where, "'also' needs a field")
            i.setdefault("also", []).append(word(v, where, "the field also fed"))
        elif option == "names":
            (v,), rest = take(rest, 1, where, "'names' needs a field")
            i["names"] = word(v, where, "the field named")
        elif option == "blank":
            (v,), rest = take(rest, 1, where, "'blank' needs a text")
            i["blank"] = text(v, where, "the text fed when blank")
        elif option == "when":
            (f, v), rest = take(rest, 2, where, "'when' needs a field and a value")
            i["when"] = (word(f, where, "the field tested"), text(v, where, "the value tested"))
        elif option == "step":
            (v,), rest = take(rest, 1, where, "'step' needs a number")
            i["step"] = braced(v, where)
        elif option == "upper":
            i["upper"] = True
        elif option == "asks":
            (t, pr), rest = take(rest, 2, where, "'asks' needs a title and a prompt")
            i["asks"] = (text(t, where, "the title"), text(pr, where, "the prompt"))
        elif option == "blankends":
            i["blankends"] = True
        elif option == "ids":
            if i["from"] not in ("vendors", "products"):
                raise TableError(f"{where}: 'ids' after 'from vendors' or 'from products'")
            i["ids"] = True
        elif option == "pick":
            (v,), rest = take(rest, 1, where, "'pick' needs a whole number")
            i["pick"] = integer(v, where, "pick")
            if not i["from"]:
                raise TableError(f"{where}: 'pick' after 'from'")
        elif option == "first":
            (v,), rest = take(rest, 1, where, "'first' needs a payment mode")
            mode = text(v, where, "the payment mode")
            if kind != "payment" or mode not in i["items"]:
                raise TableError(f"{where}: 'first' needs a payment input and one of {', '.join(PAYMENT_MODES)}")
            i["items"].remove(mode)
            i["items"].insert(0, mode)
        elif option == "scaled":
            (f, v), rest = take(rest, 2, where, "'scaled' needs a field and a factor")
            i["scaled"] = (word(f, where, "the field fed"), braced(v, where))
        elif option == "reading":
            if kind != "text":
                raise TableError(f"{where}: 'reading' is for a text input")
            i["reading"] = True
        elif option == "of":
            (v,), rest = take(rest, 1, where, "'of' needs the input that names the product")
            if kind != "variant":
                raise TableError(f"{where}: 'of' is for a variant input")
            i["variantOf"] = word(v, where, "the input naming the product")
        elif option == "ticked":
            (v,), rest = take(rest, 1, where, "'ticked' needs a number")
            if kind != "check":
                raise TableError(f"{where}: 'ticked' is for a check input")
            i["ticked"] = braced(v, where)
        else:
            raise TableError(f"{where}: unknown input option '{option}'")
    if kind == "variant" and not i.get("variantOf"):
        raise TableError(f"{where}: a variant input needs 'of' and the input that names the product")
    if kind == "choice" and not i["values"]:
        raise TableError(f"{where}: a choice input needs 'option' lines")
    if kind in ("integer", "number") and i["value"] is None:
        raise TableError(f"{where}: a {kind} input needs a 'value'")
    if i["names"] and not i["from"] and kind != "product":
        raise TableError(f"{where}: 'names' without 'from'")
    if i.get("also") and (not i["feeds"] or i["when"]):
        raise TableError(f"{where}: 'also' needs 'feeds' and no 'when'")
    if i["when"] and not i["feeds"]:
        raise TableError(f"{where}: 'when' without 'feeds'")
    if i["sample"]:
        if kind not in ("text", "combo") or i["initial"]:
            raise TableError(f"{where}: a 'sample' is shown in an empty text field, one with no 'initial'")
        example = f"e.g. {i['sample']}"
        i["placeholder"] = f"{i['placeholder']} ({example})" if i["placeholder"] else example
    if (kind in ("text", "combo") and i["initial"] and "{" not in i["initial"] and i["feeds"]
            and REFERENCE_FIELD.search(i["feeds"])):
        raise TableError(f"{where}: '{i['feeds']}' is a reference the operator types; give "
                         f"\"{i['initial']}\" as its 'sample', not its 'initial'")
    return i


# The fields that hold a reference, certificate, serial, registration or
# sign-off: what the operator reads off a document and types, never a text
# the desk fills in for them.
REFERENCE_FIELD = re.compile(r"(^|_)(ref|refs|reference|cert|certs|certificate|serial|serials|number|reg|"
                             r"sign_off|tag|permit|license|licence|plate)(_|$)")


def new_action(name):
    return {"name": name, "caption": None, "object": "AccentBtn", "when": None, "call": None, "ok": None,
            "refused": None, "ask": None, "answers": [], "where": None, "hook": None}


def parse_table(path):
    desks, desk, family = [], None, None
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        tokens = tokenize(line, where)
        if not tokens:
            continue
        head = word(tokens[0], where, "a statement")
        args = tokens[1:]
        if head == "family":
            if desk is not None or family is not None:
                raise TableError(f"{where}: 'family' comes once, before the first block")
            if len(args) != 2:
                raise TableError(f"{where}: 'family' needs an order and a text")
            family = (integer(args[0], where, "the family's order"), text(args[1], where, "the family's text"))
            continue
        if head == "dialog":
            if len(args) != 1 or not re.fullmatch(r"open[A-Z][A-Za-z0-9]*Dialog", args[0][1]):
                raise TableError(f"{where}: 'dialog' needs one builder name (open...Dialog)")
            desk = {"kind": "dialog", "name": args[0][1], "where": where, "path": path, "hub": None,
                    "shortcut": "", "page": None}
            desks.append(desk)
            continue
        if head == "desk":
            if len(args) != 1 or not re.fullmatch(r"[a-z][a-z0-9_]*", args[0][1]):
                raise TableError(f"{where}: 'desk' needs one name in lower case")
            desk = {"kind": "desk", "family": family, "name": args[0][1], "where": where, "path": path,
                    "hub": None, "shortcut": "",
                    "page": None, "permission": None, "code": None, "title": None, "size": None,
                    "layout": None, "heading": "", "subtitle": "", "panel": None, "record": None, "header": None,
                    "loader": None, "refreshes": [], "inputs": [], "button": None, "sets": [],
                    "rowheight": 42, "columns": [], "actions": [], "intake": new_action("intake"),
                    "done": "", "actionheader": ""}
            desks.append(desk)
            continue
        if desk is None:
            raise TableError(f"{where}: '{head}' before the first 'desk'")
        if desk["kind"] == "dialog":
            parse_dialog_statement(desk, head, args, where)
        else:
            parse_statement(desk, head, args, where)
    for d in desks:
        if d["kind"] == "dialog":
            check_dialog(d)
        else:
            check(d)
    return desks


# The page classes whose own dialogs a table may name, with their headers.
PAGE_CLASSES = {"pos": ("PosPage", "pages/pos/PosPage.h"),
                "inventory": ("InventoryPage", "pages/inventory/InventoryPage.h"),
                "documents": ("DocumentsPage", "pages/documents/DocumentsPage.h")}


def parse_dialog_statement(dialog, head, args, where):
    if head not in ("page", "shortcut"):
        raise TableError(f"{where}: a page dialog takes only 'page' and 'shortcut', not '{head}'")
    if len(args) != 1:
        raise TableError(f"{where}: '{head}' needs one key")
    dialog[head] = word(args[0], where, f"the {head} key")


def check_dialog(d):
    if d["page"] not in PAGE_CLASSES:
        raise TableError(f"{d['where']}: page dialog '{d['name']}' needs a page: pos, inventory or documents")
    d["hub"] = f"{d['page']}_{d['name']}"


def action_named(desk, name, where):
    if name == "intake":
        return desk["intake"]
    for a in desk["actions"]:
        if a["name"] == name:
            return a
    for a in desk.get("headeractions", []):
        if a["name"] == name:
            return a
    raise TableError(f"{where}: no action '{name}' declared above")


def parse_statement(desk, head, args, where):
    one = lambda what: take(args, 1, where, f"'{head}' needs {what}")[0][0]
    if head in ("hub", "shortcut", "page", "permission", "code", "loader"):
        if len(args) != 1:
            raise TableError(f"{where}: '{head}' needs exactly one word")
        desk[head] = word(args[0], where, head)
    elif head == "subtitle":
        if len(args) not in (1, 2):
            raise TableError(f"{where}: 'subtitle' needs a quoted text and, if not PageSubtitle, its object name")
        desk["subtitle"] = text(args[0], where, head)
        desk["subtitleobject"] = word(args[1], where, "the object name") if len(args) == 2 else ""
    elif head in ("title", "heading"):
        if len(args) != 1:
            raise TableError(f"{where}: '{head}' needs exactly one quoted text")
        desk[head] = text(args[0], where, head)
    elif head == "size":
        if len(args) != 3 or args[0][1] not in ("minimum", "fixed"):
            raise TableError(f"{where}: 'size' needs minimum or fixed, a width and a height")
        desk["size"] = (args[0][1] == "fixed", integer(args[1], where, "the width"),
                        integer(args[2], where, "the height"))
    elif head == "layout":
        value = word(one("a layout"), where, "the layout")
        if value not in LAYOUTS:
            raise TableError(f"{where}: unknown layout '{value}' (one of {', '.join(LAYOUTS)})")
        desk["layout"] = value
    elif head == "panel":
        if len(args) != 4:
            raise TableError(f"{where}: 'panel' needs a body, a how-it-works line, a glyph and an accent")
        desk["panel"] = (text(args[0], where, "the body"), text(args[1], where, "the how-it-works line"),
                         int(word(args[2], where, "the glyph"), 16), text(args[3], where, "the accent"))
    elif head == "record":
        if len(args) != 2:
            raise TableError(f"{where}: 'record' needs a type and its header")
        desk["record"] = word(args[0], where, "the record type")
        desk["header"] = text(args[1], where, "the header")
    elif head == "refreshes":
        desk["refreshes"] = [word(a, where, "a slot") for a in args]
    elif head == "input":
        desk["inputs"].append(parse_input(args, where))
    elif head == "button":
        if len(args) < 4 or word(args[1], where, "'glyph'") != "glyph":
            raise TableError(f"{where}: 'button' needs a caption, 'glyph', a code point and a size")
        b = {"caption": text(args[0], where, "the caption"), "glyph": int(word(args[2], where, "glyph"), 16),
             "size": integer(args[3], where, "the glyph size"), "row": 0, "column": 0, "span": 1}
        rest = args[4:]
        while rest:
            option = word(rest[0], where, "a button option")
            if option == "header":
                b["header"] = True
                rest = rest[1:]
                continue
            if option not in ("row", "column", "span") or len(rest) < 2:
                raise TableError(f"{where}: unknown button option '{option}'")
            b[option] = integer(rest[1], where, option)
            rest = rest[2:]
        desk["button"] = b
    elif head == "set":
        if len(args) != 2:
            raise TableError(f"{where}: 'set' needs a field and a value")
        field = word(args[0], where, "the field")
        kind, value = args[1]
        if kind == "str":
            cxx = cxx_string(value)
        elif value == "desk_currency":
            cxx = "s.currency"
        elif value in ("true", "false") or NUMBER.fullmatch(value):
            cxx = value
        else:
            raise TableError(f"{where}: '{value}' is not a literal")
        if kind == "str" and value and REFERENCE_FIELD.search(field):
            raise TableError(f"{where}: '{field}' is a reference the operator types; a desk never fills one "
                             f"in: give \"{value}\" as the 'sample' of the input that feeds it")
        desk["sets"].append((field, cxx))
        desk.setdefault("setTexts", {})[field] = f'"{value}"' if kind == "str" else value
    elif head == "call":
        if len(args) < 2:
            raise TableError(f"{where}: 'call' needs an action and an operation")
        a = action_named(desk, word(args[0], where, "the action"), where)
        a["call"] = (word(args[1], where, "the operation"), args[2:], where)
    elif head == "ok":
        if len(args) not in (3, 4):
            raise TableError(f"{where}: 'ok' needs an action, a title, a message and maybe a message without document")
        a = action_named(desk, word(args[0], where, "the action"), where)
        a["ok"] = [text(t, where, "a toast text") for t in args[1:]]
    elif head == "refused":
        if len(args) != 2:
            raise TableError(f"{where}: 'refused' needs an action and a title")
        action_named(desk, word(args[0], where, "the action"), where)["refused"] = text(args[1], where, "the title")
    elif head == "rowheight":
        desk["rowheight"] = integer(one("a height"), where, "the row height")
    elif head == "column":
        if len(args) < 2:
            raise TableError(f"{where}: 'column' needs a header and a template")
        c = {"header": text(args[0], where, "the header"), "template": text(args[1], where, "the template"),
             "bold": False, "stretch": False, "color": None, "where": where}
        rest = args[2:]
        while rest:
            option = word(rest[0], where, "a column option")
            if option in ("bold", "stretch"):
                c[option] = True
                rest = rest[1:]
            elif option == "color":
                if len(rest) < 4 or not rest[1][1].startswith("{"):
                    raise TableError(f"{where}: 'color' needs a {{test}} and two colours")
                c["color"] = (test([("word", rest[1][1][1:-1])], where), text(rest[2], where, "a colour"),
                              text(rest[3], where, "a colour"))
                rest = rest[4:]
            elif option == "choice":
                # A drop-down of the field's captions in the row; changing it runs
                # the hook at once. `locked {TEST}` greys it out where TEST holds.
                if len(rest) < 4:
                    raise TableError(f"{where}: 'choice' needs a field, a hook and its header")
                c["choice"] = {"field": word(rest[1], where, "the field"), "hook": word(rest[2], where, "the hook"),
                               "header": text(rest[3], where, "the hook's header"), "locked": "false"}
                rest = rest[4:]
                if rest and rest[0] == ("word", "locked"):
                    if len(rest) < 2 or not rest[1][1].startswith("{"):
                        raise TableError(f"{where}: 'locked' needs a {{test}}")
                    c["choice"]["locked"] = test([("word", rest[1][1][1:-1])], where)
                    rest = rest[2:]
            elif option == "status":
                if len(rest) < 3 or not rest[1][1].startswith("{") or not rest[2][1].startswith("{"):
                    raise TableError(f"{where}: 'status' needs a {{done test}} and a {{failed test}}")
                c["status"] = (test([("word", rest[1][1][1:-1])], where), test([("word", rest[2][1][1:-1])], where))
                rest = rest[3:]
            else:
                raise TableError(f"{where}: unknown column option '{option}'")
        desk["columns"].append(c)
    elif head == "action":
        if len(args) < 5 or word(args[3], where, "'when'") != "when":
            raise TableError(f"{where}: 'action' needs a name, a caption, an object name, 'when' and a test")
        a = new_action(word(args[0], where, "the action's name"))
        if a["name"] == "intake" or any(x["name"] == a["name"] for x in desk["actions"]):
            raise TableError(f"{where}: action '{a['name']}' is declared twice")
        a["caption"] = text(args[1], where, "the caption")
        a["object"] = word(args[2], where, "the object name")
        a["when"] = test(args[4:], where)
        a["where"] = where
        desk["actions"].append(a)
    elif head == "ask":
        if len(args) not in (3, 4):
            raise TableError(f"{where}: 'ask' needs an action, a title and a prompt (and a button)")
        a = action_named(desk, word(args[0], where, "the action"), where)
        a["ask"] = (text(args[1], where, "the title"), text(args[2], where, "the prompt"),
                    text(args[3], where, "the button") if len(args) == 4 else None)
    elif head == "answer":
        if not args:
            raise TableError(f"{where}: 'answer' needs an action")
        a = action_named(desk, word(args[0], where, "the action"), where)
        a["answers"].append(parse_input(args[1:], where))
    elif head == "check":
        if len(args) < 4 or word(args[2], where, "'when'") != "when":
            raise TableError(f"{where}: 'check' needs a title, a message, 'when' and a test")
        desk.setdefault("checks", []).append(
            (text(args[0], where, "the title"), text(args[1], where, "the message"), test(args[3:], where)))
    elif head == "actionheader":
        desk["actionheader"] = text(one("a text"), where, "the header")
    elif head == "done":
        desk["done"] = text(one("a text"), where, "the text")
    elif head == "derive":
        if len(args) < 3 or args[1] != ("word", "=") or not IDENT.fullmatch(args[0][1]):
            raise TableError(f"{where}: 'derive' needs a field, '=' and an expression")
        desk.setdefault("derives", []).append(
            (args[0][1], expression(joined(args[2:]), record_names(desk.get("figures", [])), where)))
    elif head == "figure":
        kind = "text" if len(args) > 1 and args[1] == ("word", "text") else "double"
        if kind == "text":
            args = args[:1] + args[2:]
        if len(args) < 3 or args[1] != ("word", "=") or not IDENT.fullmatch(args[0][1]):
            raise TableError(f"{where}: 'figure' needs a name, '=' and an expression")
        figures = desk.setdefault("figures", [])
        name = args[0][1]
        desk.setdefault("figure_kinds", {})[name] = kind
        if any(f[0] == name for f in figures):
            raise TableError(f"{where}: figure '{name}' is declared twice")
        # Declared first, so a figure can use the ones above it.
        figures.append((name, None))
        figures[-1] = (name, expression(joined(args[2:]), record_names(figures), where))
    elif head == "label":
        if len(args) < 2:
            raise TableError(f"{where}: 'label' needs a name and a template")
        l = {"name": word(args[0], where, "the label's name"), "template": text(args[1], where, "the template"),
             "row": 0, "column": 0, "span": 1, "style": "", "where": where}
        rest = args[2:]
        while rest:
            option = word(rest[0], where, "a label option")
            if option in ("row", "column", "span") and len(rest) >= 2:
                l[option] = integer(rest[1], where, option)
            elif option == "style" and len(rest) >= 2:
                l["style"] = text(rest[1], where, "the style")
            else:
                raise TableError(f"{where}: unknown label option '{option}'")
            rest = rest[2:]
        desk.setdefault("labels", []).append(l)
    elif head == "captions":
        if len(args) < 3 or len(args) % 2 != 1:
            raise TableError(f"{where}: 'captions' needs a field and pairs of a stored value and its caption")
        field = word(args[0], where, "the field")
        pairs = [(text(args[n], where, "a stored value"), text(args[n + 1], where, "a caption"))
                 for n in range(1, len(args), 2)]
        captions = desk.setdefault("captions", {})
        if field in captions:
            raise TableError(f"{where}: the captions of '{field}' are declared twice")
        captions[field] = pairs
    elif head == "pill":
        if len(args) != 5 or not args[0][1].startswith("{"):
            raise TableError(f"{where}: 'pill' needs a {{test}}, a text, a text colour, a wash colour and a glyph")
        desk["pill"] = (test([("word", args[0][1][1:-1])], where), text(args[1], where, "the pill's text"),
                        text(args[2], where, "a colour"), text(args[3], where, "a colour"),
                        int(word(args[4], where, "the glyph"), 16), where)
    elif head == "listing":
        value = word(one("oldest_first"), where, "the listing")
        if value != "oldest_first":
            raise TableError(f"{where}: 'listing' takes oldest_first")
        desk["oldestfirst"] = True
    elif head == "reloadafterrefusal":
        desk["reloadafterrefusal"] = True
    elif head == "menu":
        at = 0
        if len(args) == 5 and args[3] == ("word", "at"):
            at = integer(args[4], where, "the entry's place")
            args = args[:3]
        if len(args) != 3:
            raise TableError(f"{where}: 'menu' needs a text, a glyph, a colour and maybe 'at' and a place")
        desk["menu"] = (text(args[0], where, "the menu text"), int(word(args[1], where, "the glyph"), 16),
                        text(args[2], where, "the colour"), at)
    elif head == "hook":
        if len(args) != 3:
            raise TableError(f"{where}: 'hook' needs an action, a name and its header")
        a = action_named(desk, word(args[0], where, "the action"), where)
        name = word(args[1], where, "the hook's name")
        if not IDENT.fullmatch(name):
            raise TableError(f"{where}: '{name}' cannot name a hook")
        a["hook"] = (name, text(args[2], where, "the hook's header"), where)
    elif head == "warn":
        if len(args) < 2:
            raise TableError(f"{where}: 'warn' needs an action and a test")
        action_named(desk, word(args[0], where, "the action"), where)["warn"] = test(args[1:], where)
    elif head == "stretchcolumns":
        if not args:
            raise TableError(f"{where}: 'stretchcolumns' needs the grid's columns")
        columns = []
        for a in args:
            # C or C:W, the column and its stretch factor (1 when not given).
            column, _, weight = word(a, where, "a column").partition(":")
            if not re.fullmatch(r"\d+", column) or (weight and not re.fullmatch(r"\d+", weight)):
                raise TableError(f"{where}: '{column}{':' + weight if weight else ''}' is no grid column")
            columns.append((int(column), int(weight or 1)))
        desk["stretchcolumns"] = columns
    elif head == "follow":
        if len(args) < 4:
            raise TableError(f"{where}: 'follow' needs an input, a function, its header and the inputs it sets")
        name = word(args[1], where, "the function's name")
        if not IDENT.fullmatch(name):
            raise TableError(f"{where}: '{name}' cannot name a function")
        desk.setdefault("follows", []).append(
            {"source": word(args[0], where, "the input followed"), "function": name,
             "header": text(args[2], where, "the function's header"),
             "targets": [word(a, where, "an input set") for a in args[3:]], "where": where})
    elif head == "opens":
        if len(args) < 3:
            raise TableError(f"{where}: 'opens' needs a function, its header and the inputs it fills")
        name = word(args[0], where, "the function's name")
        if not IDENT.fullmatch(name):
            raise TableError(f"{where}: '{name}' cannot name a function")
        desk["opens"] = {"function": name, "header": text(args[1], where, "the function's header"),
                         "targets": [word(a, where, "an input filled") for a in args[2:]], "where": where}
    elif head == "saved":
        if len(args) < 3:
            raise TableError(f"{where}: 'saved' needs a function, its header and the inputs it sets")
        name = word(args[0], where, "the function's name")
        if not IDENT.fullmatch(name):
            raise TableError(f"{where}: '{name}' cannot name a function")
        desk["saved"] = {"function": name, "header": text(args[1], where, "the function's header"),
                         "targets": [word(a, where, "an input set") for a in args[2:]], "where": where}
    elif head == "headeraction":
        if len(args) != 7 or word(args[3], where, "'glyph'") != "glyph":
            raise TableError(f"{where}: 'headeraction' needs a name, a caption, an object name, "
                             f"'glyph', a code point, a size and a colour")
        a = new_action(word(args[0], where, "the action's name"))
        if a["name"] == "intake" or any(x["name"] == a["name"] for x in desk["actions"] +
                                        desk.get("headeractions", [])):
            raise TableError(f"{where}: action '{a['name']}' is declared twice")
        a["caption"] = text(args[1], where, "the caption")
        a["object"] = word(args[2], where, "the object name")
        a["glyph"] = int(word(args[4], where, "the glyph"), 16)
        a["size"] = integer(args[5], where, "the glyph size")
        a["colour"] = text(args[6], where, "the glyph's colour")
        a["where"] = where
        desk.setdefault("headeractions", []).append(a)
    elif head == "reads":
        action_named(desk, word(one("an action"), where, "the action"), where)["reads"] = True
    elif head == "actionglyph":
        if len(args) != 4:
            raise TableError(f"{where}: 'actionglyph' needs an action, a code point, a size and a colour")
        a = action_named(desk, word(args[0], where, "the action"), where)
        a["glyphs"] = (int(word(args[1], where, "the glyph"), 16), integer(args[2], where, "the glyph size"),
                       text(args[3], where, "the glyph's colour"))
    elif head == "tip":
        if len(args) != 2:
            raise TableError(f"{where}: 'tip' needs an action and a quoted text")
        action_named(desk, word(args[0], where, "the action"), where)["tip"] = text(args[1], where, "the tip")
    elif head == "donepill":
        if len(args) != 4 or not args[0][1].startswith("{"):
            raise TableError(f"{where}: 'donepill' needs a {{test}}, two colours and the glyph shown when it holds")
        desk["donepill"] = (test([("word", args[0][1][1:-1])], where), text(args[1], where, "a colour"),
                            text(args[2], where, "a colour"), int(word(args[3], where, "the glyph"), 16))
    elif head == "search":
        if not args:
            raise TableError(f"{where}: 'search' needs a placeholder")
        desk["search"] = text(args[0], where, "the search placeholder")
        rest = args[1:]
        while rest:
            option = word(rest[0], where, "a search option")
            if option == "glyph" and len(rest) >= 3:
                desk["searchglyph"] = (int(word(rest[1], where, "the glyph"), 16), text(rest[2], where, "a colour"))
                rest = rest[3:]
            elif option == "height" and len(rest) >= 2:
                desk["searchheight"] = integer(rest[1], where, "the height")
                rest = rest[2:]
            else:
                raise TableError(f"{where}: unknown search option '{option}'")
    elif head == "searches":
        if not args:
            raise TableError(f"{where}: 'searches' needs the fields the search reads")
        desk["searches"] = [word(a, where, "a field") for a in args]
    elif head == "close":
        desk["close"] = text(one("a caption"), where, "the caption")
    elif head == "formdialog":
        if len(args) != 2:
            raise TableError(f"{where}: 'formdialog' needs a title and a width")
        desk["formdialog"] = (text(args[0], where, "the title"), integer(args[1], where, "the width"))
    else:
        raise TableError(f"{where}: unknown statement '{head}'")


def check(d):
    where = d["where"]
    for key in ("hub", "page", "permission", "code", "title", "size", "layout", "record", "loader", "button"):
        if not d[key]:
            raise TableError(f"{where}: desk '{d['name']}' has no '{key}'")
    if d["page"] not in ("pos", "inventory", "documents"):
        raise TableError(f"{where}: page '{d['page']}' is not pos, inventory or documents")
    if not d["hub"].startswith(d["page"] + "_"):
        raise TableError(f"{where}: hub key '{d['hub']}' does not start with '{d['page']}_'")
    if not d["columns"]:
        raise TableError(f"{where}: desk '{d['name']}' has no columns")
    if len(d["actions"]) > 8:
        raise TableError(f"{where}: more than eight row actions")
    names = set()
    for i in d["inputs"]:
        if i["name"] in names:
            raise TableError(f"{i['where']}: input '{i['name']}' is declared twice")
        names.add(i["name"])
    for a in [d["intake"]] + d["actions"]:
        label = f"action '{a['name']}'"
        if a["hook"]:
            if a["call"]:
                raise TableError(f"{a['call'][2]}: {label} has a hook and a 'call'")
            if a["answers"] and not a["ask"]:
                raise TableError(f"{where}: {label} has answers but no 'ask'")
            continue
        if not a["call"]:
            raise TableError(f"{where}: {label} of desk '{d['name']}' has no 'call'")
        if not a["ok"] or not a["refused"]:
            raise TableError(f"{where}: {label} of desk '{d['name']}' needs 'ok' and 'refused' toasts")
        _, call_args, cwhere = a["call"]
        for kind, value in call_args:
            if kind == "word" and value.startswith("input:") and value[6:] not in names:
                raise TableError(f"{cwhere}: no input '{value[6:]}'")
            if kind == "word" and value.startswith("answer:") and \
                    value[7:] not in [x["name"] for x in a["answers"]]:
                raise TableError(f"{cwhere}: no answer '{value[7:]}' of {label}")
        if a["answers"] and not a["ask"]:
            raise TableError(f"{where}: {label} has answers but no 'ask'")
    for a in d.get("headeractions", []):
        if not a["hook"]:
            raise TableError(f"{a['where']}: header action '{a['name']}' needs a 'hook'")
    if d["intake"].get("reads"):
        raise TableError(f"{where}: the intake always writes")
    # A list that feeds a stored key gives that field its captions: what the
    # form offers under a label the table shows under the same label.
    for i in d["inputs"]:
        if i["kind"] == "choice" and i["feeds"] and not i["when"] and \
                any(re.fullmatch(r"[a-z][a-z0-9]*(_[a-z0-9]+)+", v) for v in i["values"]):
            d.setdefault("captions", {}).setdefault(i["feeds"], list(zip(i["values"], i["items"])))
    choices = [c for c in d["columns"] if c.get("choice")]
    if len(choices) > 1:
        raise TableError(f"{choices[1]['where']}: one drop-down column a desk")
    for c in choices:
        if c["choice"]["field"] not in d.get("captions", {}):
            raise TableError(f"{c['where']}: the drop-down's field '{c['choice']['field']}' has no 'captions'")


# Words of a field's name that read in capitals (the bodies that certify,
# the codes a reference carries).
CAPITAL_WORDS = {"id", "kra", "ntsa", "vin", "imei", "sku", "lpo", "grn", "ro", "kwh", "gps", "pin", "cod",
                 "awb", "hs", "vat", "po", "uom", "qc", "qa", "sn", "sts", "icu", "ev", "kebs", "kephis", "epra",
                 "kcaa", "nema", "dosh", "kma", "psra", "kmpdc", "kvb", "tra", "kpa", "nfpa", "caa", "cak",
                 "icpak", "uat", "lsk", "pc", "afa", "brc", "asme", "ndt", "wra", "egms", "coa", "rx", "gwo",
                 "knra", "kdb", "fdi", "rom", "iep", "rpa", "crs", "lae", "isk", "ebk", "boraqs", "nist", "ont",
                 "krc", "kenha", "qs", "iso1461", "iso14644", "kpi", "lpg", "ups", "ac", "dc", "hc"}
SMALL_WORDS = {"of": "of", "and": "&", "or": "/", "for": "for", "to": "to", "the": "the", "in": "in"}


def field_caption(i):
    """What a field of a row is called where it shows no label of its own: its
    table's caption, else its placeholder without the example and the
    required mark, else the field it feeds in words."""
    if i["caption"]:
        return i["caption"]
    if i["label"]:
        return ""
    shown = re.sub(r"\s*\(e\.g\.[^)]*\)", "", i["placeholder"])
    shown = re.sub(r"^e\.g\..*$", "", shown).replace("*", "").strip(" :")
    if shown:
        return shown
    words = []
    for w in (i["feeds"] or i["name"]).split("_"):
        if not w:
            continue
        if w in CAPITAL_WORDS:
            words.append(w.upper())
        elif words and w in SMALL_WORDS:
            words.append(SMALL_WORDS[w])
        else:
            words.append(w.capitalize())
    return " ".join(words)


def input_code(i, var):
    """C++ lines that fill a DeskInput named var."""
    lines = [f"{var}.name = {cxx_string(i['name'])};", f"{var}.kind = DeskInputKind::{KINDS[i['kind']]};"]
    if field_caption(i):
        lines.append(f"{var}.caption = {cxx_string(field_caption(i))};")
    for key in ("label", "placeholder", "initial", "prefix", "suffix", "sample"):
        if i[key]:
            lines.append(f"{var}.{key} = {cxx_string(i[key])};")
    if i["items"]:
        lines.append(f"{var}.items = {{{', '.join(cxx_string(x) for x in i['items'])}}};")
    if i["values"]:
        lines.append(f"{var}.values = {{{', '.join(cxx_string(x) for x in i['values'])}}};")
    if i["editable"]:
        lines.append(f"{var}.editable = true;")
    for key, member in (("minimum", "minimum"), ("maximum", "maximum"), ("value", "value")):
        if i[key] is not None:
            lines.append(f"{var}.{member} = {i[key]};")
    if i["decimals"] is not None:
        lines.append(f"{var}.decimals = {i['decimals']};")
    elif i["kind"] == "integer":
        lines.append(f"{var}.decimals = 0;")
    for key in ("row", "column", "span", "stretch"):
        lines.append(f"{var}.{key} = {i[key]};")
    if i["clear"]:
        lines.append(f"{var}.clearedOnSuccess = true;")
    if i["required"]:
        lines.append(f"{var}.required = true;")
    if i.get("step") is not None:
        lines.append(f"{var}.step = {i['step']};")
    if i.get("inline"):
        lines.append(f"{var}.inlineLabel = true;")
    if i.get("variantOf"):
        lines.append(f"{var}.itemsFrom = {cxx_string('variants:' + i['variantOf'])};")
    if i.get("display"):
        lines.append(f"{var}.displayFormat = {cxx_string(i['display'])};")
    if i["from"]:
        lines.append(f"{var}.itemsFrom = {cxx_string(i['from'])};")
    if i.get("reading"):
        lines.append(f"{var}.reading = true;")
    if i.get("pick"):
        lines.append(f"{var}.pick = {i['pick']};")
    if i.get("ids"):
        lines.append(f"{var}.vendorIds = true;")
    if i.get("width"):
        lines.append(f"{var}.fixedWidth = {i['width']};")
    return lines


def form_read(i, index, form):
    if i["kind"] == "check":
        return f"{form}.flag({index})"
    if i["kind"] == "materials":
        return f"{form}.materials({index})"
    if i.get("reading"):
        return f"{form}.text({index}).toDouble()"
    if i["kind"] == "choice" and set(i["values"]) <= {"true", "false"}:
        return f"({form}.text({index}) == QLatin1String(\"true\"))"  # a gate or a flag
    if i.get("upper"):
        return f"{form}.text({index}).toUpper()"
    if i["kind"] == "integer":
        return f"{form}.integer({index})"
    if i["kind"] == "number":
        return f"{form}.number({index})"
    return f"{form}.text({index})"


def call_code(d, a, inputs, form):
    if a["hook"]:
        return [f"return {a['hook'][0]}(v, s, r, {form});"]
    op, call_args, where = a["call"]
    uses = {"document": False, "updated": False}
    args = []
    uses.update(expense=False, journal=False)
    for kind, value in call_args:
        if kind == "str":
            args.append(cxx_string(value))
        elif value == "tenant":
            args.append("s.tenantId")
        elif value == "record":
            args.append("r")
        elif value == "id":
            args.append("r.id")
        elif value in ("document", "updated"):
            uses[value] = True
            args.append(f"&{value}")
        elif value in ("expense", "journal"):
            uses[value] = True
            args.append(f"&{value}")
        elif value == "document2":
            uses["document2"] = True
            args.append("&document2")
        elif value.startswith("input:") and a is not d["intake"]:
            # A row action reads the desk's own input as it stands at the
            # click; the engine hands the form on after the answers.
            index = [x["name"] for x in d["inputs"]].index(value[6:])
            args.append(form_read(d["inputs"][index], len(inputs) + index, form))
        elif value == "error":
            args.append("&error")
        elif value == "today":
            args.append("s.today")
        elif value == "none":
            args.append("nullptr")
        elif value in ("true", "false") or NUMBER.fullmatch(value):
            args.append(value)
        elif value.startswith("field:"):
            args.append(f"r.{value[6:]}")
        elif value.startswith("input:") or value.startswith("answer:"):
            name = value.split(":", 1)[1]
            index = [x["name"] for x in inputs].index(name)
            args.append(form_read(inputs[index], index, form))
        else:
            raise TableError(f"{where}: unknown argument '{value}'")
    lines = ["QString error;"]
    if uses["document"]:
        lines.append("FinancialDocument document;")
    if uses["updated"]:
        lines.append(f"{d['record']} updated;")
    if uses["expense"]:
        lines.append("ExpenseBill expense;")
    if uses["journal"]:
        lines.append("JournalEntry journal;")
    if uses.get("document2"):
        lines.append("FinancialDocument document2;")
    lines.append("DeskReply reply;")
    lines.append(f"reply.ok = v.{op}({', '.join(args)});")
    where = a["call"][2]
    ok = a["ok"]

    def answered(inner):
        # A success toast may repeat what the operator typed: {answer.NAME}.
        m = re.fullmatch(r"answer\.([A-Za-z_][A-Za-z0-9_]*)", inner.strip())
        if not m:
            return atom(inner, where)
        names = [x["name"] for x in inputs]
        if m.group(1) not in names:
            raise TableError(f"{where}: no answer '{m.group(1)}'")
        index = names.index(m.group(1))
        return form_read(inputs[index], index, form)

    lines.append("if (reply.ok) {")
    lines.append(f"    reply.title = {template(ok[0], where)};")
    if uses["document"]:
        lines.append("    reply.documentId = document.id;")
    if len(ok) == 3 and uses.get("document2"):
        # Two documents: the third message is for when the second was not issued.
        lines.append(f"    reply.message = document2.doc_number.isEmpty() ? {template(ok[2], where)} : "
                     f"{template(ok[1], where)};")
    elif len(ok) == 3 and uses["document"]:
        lines.append(f"    reply.message = document.doc_number.isEmpty() ? {template(ok[2], where)} : "
                     f"{template(ok[1], where)};")
    else:
        lines.append(f"    reply.message = {template(ok[1], where, answered)};")
    if a.get("warn"):
        lines.append(f"    reply.warning = {a['warn']};")
    lines.append("} else {")
    lines.append(f"    reply.title = {cxx_string(a['refused'])};")
    lines.append("    reply.message = error.isEmpty() ? QStringLiteral(\"Nothing was saved.\") : error;")
    lines.append("}")
    lines.append("return reply;")
    return lines


def industry_families():
    """Record type -> its family's loader, for every family the record tables declare."""
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "records", "industry")
    families = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".records"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as table:
            for line in table:
                m = re.match(r"record\s+([A-Za-z_]\w*)\s+([a-z_0-9]+_)\s", line)
                if m:
                    families[m.group(1)] = "load" + industry_records.camel(m.group(2))
    return families


INDUSTRY_FAMILIES = None


WHOLE = "whole"


def shown_fields(d, listed):
    """The fields of the record that the list's rows read (cells, tests, texts,
    and the desk's own figures); WHOLE when a figure of the data layer is
    handed the whole record (it may read any field); None when the records do
    not come straight from their family's loader."""
    global INDUSTRY_FAMILIES
    if INDUSTRY_FAMILIES is None:
        INDUSTRY_FAMILIES = industry_families()
    if d.get("oldestfirst") or INDUSTRY_FAMILIES.get(d["record"]) != d["loader"]:
        return None
    code = "\n".join(listed).replace(f"const {d['record']} &r", "")
    own = set(re.findall(r"\b(?:double|QString) (\w+)\(\) const", code))
    for name in own:
        code = re.sub(rf"\b{name}\(\s*r\b", f"{name}(", code)
    if re.search(r"\br\b(?!\s*\.)", code):
        return WHOLE  # the record handed whole to a figure of the data layer, or on some other way
    return sorted(set(re.findall(r"\br\.([a-z_][a-z0-9_]*)", code)))


def binding_code(d):
    global CAPTIONS
    CAPTIONS = d.get("captions", {})
    cls = "Binding_" + d["name"]
    rec = d["record"]
    out = [f"class {cls} final : public DeskBindingOf<{rec}> {{", "protected:"]
    for field, pairs in CAPTIONS.items():
        # A stored value this desk does not name shows as it is stored.
        entries = ", ".join(f"{{{c_text(k)}, {c_text(v)}}}" for k, v in pairs)
        out.append(f"    static QString {caption_function(field)}(const QString &key)")
        out.append(f"    {{ return deskCaption(key, {{{entries}}}); }}")
    for name, expr in d.get("figures", []):
        kind = d["figure_kinds"][name]
        cxx = f"QString{expr}" if kind == "text" else f"double{expr}"
        out.append(f"    {'QString' if kind == 'text' else 'double'} {name}(const {rec} &r) const {{ return {cxx}; }}")
    out.append(f"    int columnCount() const override {{ return {len(d['columns'])}; }}")
    # The rows' one height is the lines the templates always write ({br}):
    # an optional line or a stored text's own breaks grow only their row.
    lines = max([1 + c["template"].count("{br}") + c["template"].count("\n") for c in d["columns"]] or [1])
    if lines > 1:
        out.append(f"    int templateLines() const override {{ return {lines}; }}")
    for n, c in enumerate(d["columns"]):
        if c.get("choice"):
            out.append(f"    int choiceColumn() const override {{ return {n}; }}")
            break
    out.append(f"    std::vector<{rec}> records(VaultDatabase &v, const DeskScope &s) const override")
    if d.get("oldestfirst"):
        # The loader gives the newest first; the desk lists the oldest first.
        out.append(f"    {{ auto list = v.{d['loader']}(s.tenantId); std::reverse(list.begin(), list.end()); return list; }}")
    else:
        out.append(f"    {{ return v.{d['loader']}(s.tenantId); }}")
    out.append(f"    void cells(const {rec} &r, const DeskScope &s, DeskRowSink &out) const override")
    out.append("    {")
    out.append("        (void)s;")
    for n, c in enumerate(d["columns"]):
        out.append(f"        out.text({template(c['template'], c['where'])});")
        if c.get("choice"):
            out.append(f"        out.choice({n}, r.{c['choice']['field']}, {c['choice']['locked']});")
        if c["color"]:
            cond, yes, no = c["color"]
            out.append(f"        out.colour({cond} ? \"{yes}\" : \"{no}\");")
        if c.get("status"):
            done, failed = c["status"]
            out.append(f"        out.colour({done} ? \"#059669\" : {failed} ? \"#DC2626\" : \"#D97706\");")
    if d.get("searches"):
        fields = ", ".join(f"deskText(r.{f})" for f in d["searches"])
        out.append(f"        out.search({{{fields}}});")
    for n, a in enumerate(d["actions"]):
        out.append(f"        if {a['when']} out.offer({n});")
    out.append(f"        out.done({template(d['done'], d['where'])});")
    if d.get("donepill"):
        cond, yes, no, glyph = d["donepill"]
        out.append(f"        out.donePill(({cond}) ? \"{yes}\" : \"{no}\", ({cond}) ? 0x{glyph:X} : 0);")
    if d.get("pill"):
        cond, pill_text, colour, wash, glyph, pwhere = d["pill"]
        out.append(f"        if {cond} out.pill({template(pill_text, pwhere)}, \"{colour}\", \"{wash}\", 0x{glyph:X});")
    out.append("    }")
    for c in d["columns"]:
        if not c.get("choice"):
            continue
        ch = c["choice"]
        out.append(f"    DeskReply change(VaultDatabase &v, const DeskScope &s, const {rec} &r, const QString &value) const override")
        out.append(f"    {{ return {ch['hook']}(v, s, r, value); }}")
    out.append(f"    DeskQuestion ask(const {rec} &r, int action, const DeskScope &s) const override")
    out.append("    {")
    out.append("        (void)r; (void)s;")
    out.append("        DeskQuestion q;")
    out.append("        switch (action) {")
    for n, a in enumerate(d["actions"]):
        if not a["ask"]:
            continue
        out.append(f"        case {n}: {{")
        out.append(f"            q.title = {template(a['ask'][0], a['where'])};")
        out.append(f"            q.prompt = {template(a['ask'][1], a['where'])};")
        if a["ask"][2] is not None:
            out.append(f"            q.acceptCaption = {cxx_string(a['ask'][2])};")
        for i in a["answers"]:
            out.append("            {")
            out.append("                DeskInput in;")
            out += ["                " + line for line in input_code(i, "in")]
            # A question's initial text may name the row's record ({claim_number}).
            if "{" in i["initial"]:
                out.append(f"                in.initial = {template(i['initial'], a['where'])};")
            if i.get("asks"):
                out.append(f"                in.askTitle = {template(i['asks'][0], a['where'])};")
                out.append(f"                in.askPrompt = {template(i['asks'][1], a['where'])};")
            if i.get("blankends"):
                out.append("                in.blankEnds = true;")
            out.append("                q.inputs.push_back(in);")
            out.append("            }")
        out.append("            break;")
        out.append("        }")
    out.append("        default: break;")
    out.append("        }")
    out.append("        return q;")
    out.append("    }")
    out.append(f"    DeskReply run(VaultDatabase &v, const DeskScope &s, const {rec} &r, int action,")
    out.append("                  const DeskForm &a) const override")
    out.append("    {")
    out.append("        (void)a; (void)v; (void)s; (void)r;")
    out.append("        switch (action) {")
    for n, a in enumerate(d["actions"]):
        out.append(f"        case {n}: {{")
        out += ["            " + line for line in call_code(d, a, a["answers"], "a")]
        out.append("        }")
    out.append("        default: break;")
    out.append("        }")
    out.append("        return {};")
    out.append("    }")
    out.append("")
    out.append("public:")
    out.append("    // The record the inputs make as they stand: what an intake sends,")
    out.append("    // and what a live label's figures read before it.")
    out.append(f"    static {rec} recordOf(const DeskForm &f, const DeskScope &s)")
    out.append("    {")
    out.append("        (void)s;")
    out.append(f"        {rec} r;")
    for field, value in d["sets"]:
        out.append(f"        r.{field} = {value};")
    for index, i in enumerate(d["inputs"]):
        if not i["feeds"]:
            continue
        value = form_read(i, index, 'f')
        if i.get("ticked") is not None:
            value = f"({value} ? double({i['ticked']}) : 0.0)"
        if i["blank"]:
            value = f"{value}.isEmpty() ? {cxx_string(i['blank'])} : {value}"
        assign = f"r.{i['feeds']} = {value};"
        if i["names"]:
            assign += f" r.{i['names']} = {value}.isEmpty() ? QString() : f.label({index});"
        if i["when"]:
            field, value = i["when"]
            assign = f"if (r.{field} == {cxx_string(value)}) {assign}"
        out.append("        " + assign)
        for field in i.get("also", []):
            out.append(f"        r.{field} = r.{i['feeds']};")  # one typed value, two fields
        if i.get("scaled"):
            out.append(f"        r.{i['scaled'][0]} = {form_read(i, index, 'f')} * {i['scaled'][1]};")
    for field, expr in d.get("derives", []):
        out.append(f"        r.{field} = static_cast<decltype(r.{field})>(double{expr});")
    out.append("        return r;")
    out.append("    }")
    out.append("")
    out.append("    DeskReply submit(VaultDatabase &v, const DeskScope &s, const DeskForm &f) const override")
    out.append("    {")
    out.append(f"        {rec} r = recordOf(f, s);")
    for title, message, when in d.get("checks", []):
        out.append(f"        if {when} {{")
        out.append("            DeskReply refusal;")
        out.append(f"            refusal.title = {cxx_string(title)};")
        out.append(f"            refusal.message = {cxx_string(message)};")
        out.append("            return refusal;")
        out.append("        }")
    out += ["        " + line for line in call_code(d, d["intake"], d["inputs"], "f")]
    out.append("    }")
    # What the list's rows read: the desk's own figures and its cells.
    listed = [line for line in out if re.match(r"    (?:double|QString) \w+\(const \w+ &r\) const", line)]
    listed += out[out.index(f"    void cells(const {rec} &r, const DeskScope &s, DeskRowSink &out) const override"):
                  out.index(f"    DeskQuestion ask(const {rec} &r, int action, const DeskScope &s) const override")]
    shown = shown_fields(d, listed)
    if shown:
        # Each stored record is read as its row is made: only these fields,
        # or the whole record where a figure of the data layer is handed it;
        # a row's question and action read the record whole.
        if shown == WHOLE:
            fields = [f"    {{ return flatFields<{rec}>; }}"]
        else:
            names = ", ".join(c_text(f) for f in shown)
            fields = [f"    {{ static const std::vector<FlatField> shown = deskFieldsNamed(flatFields<{rec}>, {{{names}}}); return shown; }}"]
        out[2:2] = [f"    const char *storedPrefix() const override {{ return industryCollection<{rec}>.prefix; }}",
                    f"    const char *storedLabel() const override {{ return industryCollection<{rec}>.label; }}",
                    "    std::span<const FlatField> shownFields() const override"] + fields
    else:
        # A loader of the data layer that reads one stored list whole (its
        # rule in DeskStoredLists.h): the stored objects are kept at load and
        # each record typed as its row is made. Any other loader: its records.
        extra = [f"    const StoredListRule *storedList() const override {{ return storedListReadBy<{rec}>(\"{d['loader']}\"); }}"]
        if d.get("oldestfirst"):
            extra.append("    bool oldestFirst() const override { return true; }")
        out[2:2] = extra
    if any("s.catalogue" in line for line in out):
        # A figure reads the catalogue copy: the engine takes it once per load.
        out.insert(2, "    bool readsCatalogue() const override { return true; }")
    out.append("};")
    return out


def hooked_inputs(d, hook):
    """The desk's inputs a hook names, each cast to its widget type, as the hook's arguments."""
    names = [x["name"] for x in d["inputs"]]
    for name in hook["targets"]:
        if name not in names:
            raise TableError(f"{hook['where']}: no input '{name}'")
    return ", ".join(f"qobject_cast<{WIDGETS[d['inputs'][names.index(n)]['kind']]} *>(w[{names.index(n)}])"
                     for n in hook["targets"])


def spec_code(d):
    fixed, width, height = d["size"]
    lines = [f"const DeskSpec &deskSpec_{d['name']}()", "{",
             f"    static const Binding_{d['name']} binding;", "    static const DeskSpec spec = [] {",
             "        DeskSpec d;"]
    put = lambda line: lines.append("        " + line)
    put(f"d.name = {cxx_string(d['name'])};")
    put(f"d.hubKey = {cxx_string(d['hub'])};")
    if d["shortcut"]:
        put(f"d.shortcutKey = {cxx_string(d['shortcut'])};")
    put(f"d.pageKey = {cxx_string(d['page'])};")
    put(f"d.permissionKey = {cxx_string(d['permission'])};")
    put(f"d.code = {cxx_string(d['code'])};")
    put(f"d.title = {cxx_string(d['title'])};")
    put(f"d.width = {width};")
    put(f"d.height = {height};")
    if fixed:
        put("d.fixedSize = true;")
    put(f"d.layout = DeskLayout::{LAYOUTS[d['layout']]};")
    if d["heading"]:
        put(f"d.heading = {cxx_string(d['heading'])};")
    if d["subtitle"]:
        put(f"d.subtitle = {cxx_string(d['subtitle'])};")
    if d.get("subtitleobject"):
        put(f"d.subtitleObjectName = {cxx_string(d['subtitleobject'])};")
    if d["panel"]:
        body, how, glyph, accent = d["panel"]
        put(f"d.panelBody = {cxx_string(body)};")
        put(f"d.panelHowItWorks = {cxx_string(how)};")
        put(f"d.panelGlyph = 0x{glyph:X};")
        put(f"d.accent = {cxx_string(accent)};")
    if d["refreshes"]:
        put(f"d.refreshes = {{{', '.join(cxx_string(x) for x in d['refreshes'])}}};")
    for i in d["inputs"]:
        put("{")
        put("    DeskInput in;")
        for line in input_code(i, "in"):
            put("    " + line)
        put("    d.inputs.push_back(in);")
        put("}")
    b = d["button"]
    put(f"d.buttonCaption = {cxx_string(b['caption'])};")
    put(f"d.buttonGlyph = 0x{b['glyph']:X};")
    put(f"d.buttonGlyphSize = {b['size']};")
    put(f"d.buttonRow = {b['row']};")
    put(f"d.buttonColumn = {b['column']};")
    put(f"d.buttonSpan = {b['span']};")
    if b.get("header"):
        put("d.buttonInHeader = true;")
    for c in d["columns"]:
        put(f"d.columns.push_back({{{cxx_string(c['header'])}, {str(c['bold']).lower()}, "
            f"{str(c['stretch']).lower()}, {{}}, {{}}}});")
        if c.get("choice"):
            pairs = d["captions"][c["choice"]["field"]]
            put(f"d.columns.back().choiceValues = {{{', '.join(cxx_string(k) for k, _ in pairs)}}};")
            put(f"d.columns.back().choiceCaptions = {{{', '.join(cxx_string(v) for _, v in pairs)}}};")
    put(f"d.rowHeight = {d['rowheight']};")
    if d["actionheader"]:
        put(f"d.actionHeader = {cxx_string(d['actionheader'])};")
    for a in d["actions"]:
        put(f"d.actions.push_back({{{cxx_string(a['caption'])}, {cxx_string(a['object'])}}});")
    for l in d.get("labels", []):
        names = [x["name"] for x in d["inputs"]]
        # A number the block sets on every record (a fixed charge) reads as it is set.
        fixed = {f: v for f, v in d["sets"] if NUMBER.fullmatch(v)}

        figures = {n for n, _ in d.get("figures", [])}

        def resolve(name, l=l):
            if name.endswith("()"):
                # A figure of the data layer over the record the inputs make.
                figure = name[:-2]
                if figure in figures:
                    raise TableError(f"{l['where']}: a live label reads a figure of the data layer, "
                                     f"not the block's '{figure}'")
                return f"{figure}(Binding_{d['name']}::recordOf(f, s))"
            if name in names:
                return form_read(d["inputs"][names.index(name)], names.index(name), "f")
            if name in fixed:
                return f"double({fixed[name]})"
            raise TableError(f"{l['where']}: no input '{name}'")
        put("{")
        put("    DeskLiveLabel label;")
        put(f"    label.name = {cxx_string(l['name'])};")
        put(f"    label.row = {l['row']};")
        put(f"    label.column = {l['column']};")
        put(f"    label.span = {l['span']};")
        if l["style"]:
            put(f"    label.style = {cxx_string(l['style'])};")
        put("    label.text = [](const DeskForm &f, const DeskScope &s) {")
        put(f"        return {live_template(l['template'], resolve, l['where'])};")
        put("    };")
        put("    d.liveLabels.push_back(label);")
        put("}")
    if d.get("stretchcolumns"):
        put(f"d.gridStretch = {{{', '.join(str(c) for c, _ in d['stretchcolumns'])}}};")
        put(f"d.gridStretchFactors = {{{', '.join(str(w) for _, w in d['stretchcolumns'])}}};")
    for follow in d.get("follows", []):
        names = [x["name"] for x in d["inputs"]]
        for name in [follow["source"]] + follow["targets"]:
            if name not in names:
                raise TableError(f"{follow['where']}: no input '{name}'")
        widgets = ", ".join(f"qobject_cast<{WIDGETS[d['inputs'][names.index(n)]['kind']]} *>(w[{names.index(n)}])"
                            for n in [follow["source"]] + follow["targets"])
        put("{")
        put("    DeskInputFollow follow;")
        put(f"    follow.source = {names.index(follow['source'])};")
        put(f"    follow.apply = [](const std::vector<QWidget *> &w) {{ {follow['function']}({widgets}); }};")
        put("    d.follows.push_back(follow);")
        put("}")
    if d.get("opens"):
        opens = d["opens"]
        widgets = hooked_inputs(d, opens)
        put(f"d.opening = [](QWidget *owner, const std::vector<QWidget *> &w) {{ {opens['function']}(owner, {widgets}); }};")
    if d.get("saved"):
        saved = d["saved"]
        widgets = hooked_inputs(d, saved)
        put(f"d.afterSave = [](const std::vector<QWidget *> &w) {{ {saved['function']}({widgets}); }};")
    if d["intake"]["hook"]:
        put(f"d.intakeHook = {cxx_string(d['intake']['hook'][0])};")
    if d.get("reloadafterrefusal"):
        put("d.reloadAfterRefusal = true;")
    # What the desk stores on every new record with no input to change it.
    fed = {i["feeds"] for i in d["inputs"] if i["feeds"] and not i["when"]}
    fixed = [f for f, v in d["sets"] if v != "s.currency" and f not in fed]
    if fixed:
        put(f"d.fixedFields = {{{', '.join(cxx_string(f) for f in fixed)}}};")
        put(f"d.fixedValues = {{{', '.join(cxx_string(d['setTexts'][f]) for f in fixed)}}};")
    # What the form puts into the new record (the record type's defaults stand
    # in every other field): fed by an input, named by its pick, worked out.
    put(f"d.recordType = {cxx_string(d['record'])};")
    put(f"d.recordDefaults = [] {{ return writeRecord({d['record']}{{}}); }};")
    fills = []
    for i in d["inputs"]:
        fills += [f for f in [i["feeds"], i["names"]] + list(i.get("also", [])) if f]
        if i.get("scaled"):
            fills.append(i["scaled"][0])
    fills += [f for f, _ in d.get("derives", [])]
    fills = list(dict.fromkeys(fills))
    if fills:
        put(f"d.fedFields = {{{', '.join(cxx_string(f) for f in fills)}}};")
    if d.get("family"):
        put(f"d.menuFamilyOrder = {d['family'][0]};")
        put(f"d.menuFamily = {cxx_string(d['family'][1])};")
    if d.get("menu"):
        menu_text, menu_glyph, menu_colour, menu_at = d["menu"]
        put(f"d.menuText = {cxx_string(menu_text)};")
        if menu_at:
            put(f"d.menuOrder = {menu_at};")
        put(f"d.menuGlyph = 0x{menu_glyph:X};")
        put(f"d.menuColour = {cxx_string(menu_colour)};")
    for n, a in enumerate(d["actions"]):
        if a.get("reads"):
            put(f"d.actions[{n}].reads = true;")
        if a.get("glyphs"):
            glyph, size, colour = a["glyphs"]
            put(f"d.actions[{n}].glyph = 0x{glyph:X};")
            put(f"d.actions[{n}].glyphSize = {size};")
            put(f"d.actions[{n}].glyphColor = {cxx_string(colour)};")
        if a.get("tip"):
            put(f"d.actions[{n}].toolTip = {cxx_string(a['tip'])};")
    if d.get("close"):
        put(f"d.closeCaption = {cxx_string(d['close'])};")
    if d.get("formdialog"):
        put(f"d.formDialogTitle = {cxx_string(d['formdialog'][0])};")
        put(f"d.formDialogWidth = {d['formdialog'][1]};")
    if d.get("search"):
        put(f"d.searchPlaceholder = {cxx_string(d['search'])};")
    if d.get("searchglyph"):
        glyph, colour = d["searchglyph"]
        put(f"d.searchGlyph = 0x{glyph:X};")
        put(f"d.searchGlyphColour = {cxx_string(colour)};")
    if d.get("searchheight"):
        put(f"d.searchHeight = {d['searchheight']};")
    for a in d.get("headeractions", []):
        put("{")
        put("    DeskHeaderAction header;")
        put(f"    header.name = {cxx_string(a['name'])};")
        put(f"    header.caption = {cxx_string(a['caption'])};")
        put(f"    header.objectName = {cxx_string(a['object'])};")
        put(f"    header.glyph = 0x{a['glyph']:X};")
        put(f"    header.glyphSize = {a['size']};")
        put(f"    header.glyphColour = {cxx_string(a['colour'])};")
        if a.get("reads"):
            put("    header.reads = true;")
        put(f"    header.run = [](VaultDatabase &v, const DeskScope &s) {{ return {a['hook'][0]}(v, s); }};")
        put("    d.headerActions.push_back(header);")
        put("}")
    put("d.binding = &binding;")
    put("return d;")
    lines.append("    }();")
    lines.append("    return spec;")
    lines.append("}")
    return lines


HEADER = "// Generated by cmake/industry_desks.py from {}. Do not edit.\n"


def unit_source(desks, index):
    headers = sorted({d["header"] for d in desks})
    out = [HEADER.format(", ".join(sorted({os.path.basename(d["path"]) for d in desks}))).rstrip()]
    out += ['#include "data/VaultDatabase.h"', '#include "data/desks/DeskSaleFigures.h"',
            '#include "data/desks/ServiceDeskFigures.h"',
            '#include "data/desks/DocumentsDeskFigures.h"',
            '#include "desks/engine/DeskBinding.h"', '#include "records/Documents.h"']
    out += [f'#include "{h}"' for h in headers]
    out += ['#include "data/desks/InventoryDeskFigures.h"', '#include "records/Accounting.h"']
    hooks = sorted({a["hook"][1] for d in desks for a in [d["intake"]] + d["actions"] if a["hook"]})
    hooks = sorted(set(hooks) | {a["hook"][1] for d in desks for a in d.get("headeractions", []) if a["hook"]})
    hooks = sorted(set(hooks) | {c["choice"]["header"] for d in desks for c in d["columns"] if c.get("choice")})
    out += [f'#include "{h}"' for h in hooks]
    follows = [f for d in desks for f in d.get("follows", [])]
    out += [f'#include "{h}"' for h in sorted({f["header"] for f in follows})]
    if follows:
        out += [f"#include <{w}>" for w in sorted(set(WIDGETS.values()))]
    opens = [d[k] for d in desks for k in ("opens", "saved") if d.get(k)]
    out += [f'#include "{h}"' for h in sorted({o["header"] for o in opens})]
    if opens:
        out += [f"#include <{w}>" for w in sorted(set(WIDGETS.values()))]
    out += ["", "#include <algorithm>", "#include <cmath>"]
    out += ["", "namespace solvanta {", "", "namespace {", ""]
    out += ["// What figure expressions are written with.",
            "[[maybe_unused]] inline double deskMax(double a, double b) { return a > b ? a : b; }",
            "[[maybe_unused]] inline double deskMin(double a, double b) { return a < b ? a : b; }",
            "[[maybe_unused]] inline double deskWhen(bool test, double a, double b) { return test ? a : b; }",
            "[[maybe_unused]] inline QString deskWhen(bool test, const QString &a, const QString &b) { return test ? a : b; }",
            "[[maybe_unused]] inline QString deskMoney0(double v) { return deskMoney(v, 0, DeskScope().locale); }",
            "[[maybe_unused]] inline QString deskMoney2(double v) { return deskMoney(v, 2, DeskScope().locale); }",
            "[[maybe_unused]] inline QString deskFixed1(double v) { return QString::number(v, 'f', 1); }", ""]
    for d in desks:
        out += binding_code(d)
        out.append("")
    out += ["} // namespace", ""]
    for d in desks:
        out += spec_code(d)
        out.append("")
    out.append("} // namespace solvanta")
    return "\n".join(out) + "\n"


def list_source(desks):
    out = [HEADER.format("the desk tables").rstrip(), '#include "desks/engine/DeskSpec.h"', "",
           "namespace solvanta {", ""]
    for d in desks:
        out.append(f"const DeskSpec &deskSpec_{d['name']}();")
    out += ["", "const std::vector<const DeskSpec *> &declaredDesks()", "{",
            "    static const std::vector<const DeskSpec *> desks = {"]
    out += [f"        &deskSpec_{d['name']}()," for d in desks]
    out += ["    };", "    return desks;", "}", "", "} // namespace solvanta"]
    return "\n".join(out) + "\n"


def entries_source(desks, dialogs):
    pages = sorted({d["page"] for d in dialogs})
    out = [HEADER.format("the desk tables").rstrip(), '#include "desks/engine/DeskDialog.h"']
    out += [f'#include "{PAGE_CLASSES[p][1]}"' for p in pages]
    out += ['#include "shell/mainwindow/MainWindow.h"', '#include "shell/mainwindow/ShellRegistry.h"',
            '#include "uikit/ModuleHost.h"', '#include "uikit/SharedWidgets.h"', "",
            "namespace solvanta {", "", "namespace {", "",
            "// Refused after the window made room for it: back to the hub, not an empty view.",
            "void leaveEmptyModuleView(QWidget *page)", "{",
            "    auto *window = page ? qobject_cast<MainWindow *>(page->window()) : nullptr;",
            "    if (window && window->currentPageKey() == QLatin1String(\"module_view\") && !window->embeddedDialog()) {",
            "        window->closeEmbeddedModule();",
            "        window->navigateTo(QStringLiteral(\"modules\"));",
            "    }",
            "}", "",
            "// Opens a dialog the page builds itself, through the check its own buttons follow.",
            "template <class Page>",
            "std::function<void(QWidget *)> pageDialogOpener(void (Page::*builder)())",
            "{",
            "    return [builder](QWidget *page) {",
            "        auto *owner = qobject_cast<Page *>(page);",
            "        if (!owner) return;",
            "        if (!owner->mayOpen(builder)) {",
            "            if (isModuleDialogHostArmed()) disarmModuleDialogHost();",
            "            showToast(owner, QStringLiteral(\"Access restricted\"),",
            "                      QStringLiteral(\"Your current role cannot open this.\"), true);",
            "            leaveEmptyModuleView(owner);",
            "            return;",
            "        }",
            "        (owner->*builder)();",
            "        // A builder that declined before its dialog was built (nothing to work on)",
            "        // leaves no armed host and no empty view behind.",
            "        if (isModuleDialogHostArmed()) {",
            "            disarmModuleDialogHost();",
            "            leaveEmptyModuleView(owner);",
            "        }",
            "    };",
            "}", "",
           "// Opens a declared desk on the page that owns it, with the window's vault.",
           "std::function<void(QWidget *)> deskOpener(const QString &name)", "{",
           "    return [name](QWidget *page) {",
           "        const DeskSpec *spec = declaredDesk(name);",
           "        auto *window = page ? qobject_cast<MainWindow *>(page->window()) : nullptr;",
           "        if (!spec || !window || openDesk(page, window->vault(), *spec)) return;",
           "        leaveEmptyModuleView(page);",
           "    };", "}", "", "} // namespace", "",
           "std::vector<DeskEntry> industryDeskEntries()", "{", "    return {"]
    for d in desks:
        opener = f"deskOpener({cxx_string(d['name'])})"
        out.append(f"        {{{cxx_string(d['hub'])}, {cxx_string(d['page'])}, {opener}}},")
        if d["shortcut"]:
            out.append(f"        {{{cxx_string(d['shortcut'])}, {cxx_string(d['page'])}, {opener}}},")
    for d in dialogs:
        opener = f"pageDialogOpener(&{PAGE_CLASSES[d['page']][0]}::{d['name']})"
        out.append(f"        {{{cxx_string(d['hub'])}, {cxx_string(d['page'])}, {opener}}},")
        if d["shortcut"]:
            out.append(f"        {{{cxx_string(d['shortcut'])}, {cxx_string(d['page'])}, {opener}}},")
    out += ["    };", "}", "", "} // namespace solvanta"]
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out_dir, tables = argv[1], sorted(argv[2:])
    try:
        blocks = []
        for t in tables:
            blocks += parse_table(t)
        desks = [b for b in blocks if b["kind"] == "desk"]
        dialogs = [b for b in blocks if b["kind"] == "dialog"]
        seen = {}
        for d in blocks:
            for key in (d["name"], d["hub"], d["shortcut"]):
                if key and key in seen:
                    raise TableError(f"{d['where']}: '{key}' is already used at {seen[key]}")
                if key:
                    seen[key] = d["where"]
    except TableError as e:
        print(f"industry desks: {e}", file=sys.stderr)
        return 1
    written = set()
    units = os.path.join(out_dir, "units")
    for n in range(0, len(desks), DESKS_PER_UNIT):
        write(os.path.join(units, f"DeskUnit{n // DESKS_PER_UNIT + 1:02d}.cpp"),
              unit_source(desks[n:n + DESKS_PER_UNIT], n), written)
    write(os.path.join(units, "DeclaredDesks.cpp"), list_source(desks), written)
    write(os.path.join(out_dir, "shell", "DeskEntries.cpp"), entries_source(desks, dialogs), written)
    for folder in (units, os.path.join(out_dir, "shell")):
        for name in os.listdir(folder):
            path = os.path.normpath(os.path.join(folder, name))
            if path not in written:
                os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
