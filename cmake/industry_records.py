#!/usr/bin/env python3
"""Turns the industry family tables (src/records/industry/group*.records) into C++.

A table file declares families one after another:

    # One waybill of a courier counter.
    record CargoParcelWaybill cargo_parcel_waybills_ WB-CGO-%1
        id                 text
        tenant_id          text
        waybill_number     text
        origin_hub         text     "Nairobi CBD"
        declared_value     number   0
        parcel_count       integer  1       min 1
        deposit_held       number   0       new 3000
        inspector_ref      text     hint "KEBS-2026-118"
        seal_verified      flag     false   gate
        currency           text     "KES"
        created_at         text

`record` gives the record type, its collection key prefix (the tenant id
follows it) and the format of its reference number (%1 is the running number).
Each member line gives the JSON key, which is also the member's name, its kind
(text, number, integer or flag) and its default: a quoted text (none means
empty), a number, or true/false. Options after the default:
    min N     the reader raises a value below N to N (numbers and integers)
    new V     a new record starts with V, while a missing key reads as the default
    hint "S"  a sample shown in place of the empty reference (text members only)
    gate      a sign-off or clearance flag (its default must be false)
`declare <C++>` adds a member function declaration to the record's struct.
Anything after an unquoted # is a comment. The first three members are always
id, tenant_id and the reference number.

Usage: industry_records.py OUTPUT_DIR TABLE...
Files are written only when their text changes; generated files no table asks
for any more are removed.
"""

import os
import re
import sys

KINDS = {"text": ("QString", "Text"), "number": ("double", "Number"),
         "integer": ("int", "Integer"), "flag": ("bool", "Flag")}
CXX_KEYWORDS = {"default", "class", "new", "delete", "operator", "template", "typename", "union",
                "private", "public", "protected", "register", "return", "switch", "case", "this",
                "namespace", "using", "virtual", "friend", "export", "module", "import", "auto",
                "char", "int", "double", "bool", "float", "long", "short", "signed", "unsigned",
                "const", "static", "struct", "enum", "goto", "do", "for", "while", "if", "else",
                "try", "catch", "throw", "true", "false", "void", "volatile", "inline", "explicit"}
NUMBER = re.compile(r"-?\d+(\.\d+)?")


class TableError(Exception):
    pass


def tokenize(text, where):
    """Words and double-quoted strings (with \\" and \\\\ escapes) up to an unquoted #."""
    tokens, i = [], 0
    while i < len(text):
        c = text[i]
        if c.isspace():
            i += 1
        elif c == "#":
            break
        elif c == '"':
            j, value = i + 1, []
            while True:
                if j >= len(text):
                    raise TableError(f"{where}: unterminated text")
                if text[j] == "\\" and j + 1 < len(text):
                    value.append(text[j + 1])
                    j += 2
                elif text[j] == '"':
                    break
                else:
                    value.append(text[j])
                    j += 1
            tokens.append(("str", "".join(value)))
            i = j + 1
        else:
            j = i
            while j < len(text) and not text[j].isspace() and text[j] not in '#"':
                j += 1
            tokens.append(("word", text[i:j]))
            i = j
    return tokens


def comment_of(text):
    """The text after the first unquoted #."""
    quoted = False
    for i, c in enumerate(text):
        if c == '"' and (i == 0 or text[i - 1] != "\\"):
            quoted = not quoted
        elif c == "#" and not quoted:
            return text[i + 1:].strip()
    return ""


def parse_member(tokens, where):
    if len(tokens) < 2 or tokens[0][0] != "word" or tokens[1][0] != "word":
        raise TableError(f"{where}: expected a key and a kind")
    key, kind = tokens[0][1], tokens[1][1]
    if not re.fullmatch(r"[a-z][a-z0-9_]*", key) or key in CXX_KEYWORDS:
        raise TableError(f"{where}: '{key}' cannot be a key")
    if kind not in KINDS:
        raise TableError(f"{where}: unknown kind '{kind}'")
    m = {"key": key, "kind": kind, "floor": None, "new": None, "hint": None, "gate": False}
    rest = tokens[2:]
    if kind == "text":
        m["default"] = ""
        if rest and rest[0][0] == "str":
            m["default"] = rest[0][1]
            rest = rest[1:]
    else:
        if not rest or rest[0][0] != "word":
            raise TableError(f"{where}: {kind} member '{key}' needs a default")
        value = rest[0][1]
        if kind == "flag" and value not in ("true", "false"):
            raise TableError(f"{where}: a flag defaults to true or false")
        if kind == "number" and not NUMBER.fullmatch(value):
            raise TableError(f"{where}: '{value}' is not a number")
        if kind == "integer" and not re.fullmatch(r"-?\d+", value):
            raise TableError(f"{where}: '{value}' is not an integer")
        m["default"] = value
        rest = rest[1:]
    while rest:
        option = rest[0][1]
        if option == "gate":
            if kind != "flag" or m["default"] != "false":
                raise TableError(f"{where}: only a flag that defaults to false can be a gate")
            m["gate"] = True
            rest = rest[1:]
            continue
        if len(rest) < 2:
            raise TableError(f"{where}: option '{option}' needs a value")
        value = rest[1]
        if option in ("min", "new"):
            if kind not in ("number", "integer") or value[0] != "word" or not NUMBER.fullmatch(value[1]):
                raise TableError(f"{where}: '{option}' takes a number, on a number or integer member")
            if kind == "integer" and not re.fullmatch(r"-?\d+", value[1]):
                raise TableError(f"{where}: '{option}' of an integer member must be whole")
            m["floor" if option == "min" else "new"] = value[1]
        elif option == "hint":
            if kind != "text" or value[0] != "str" or m["default"]:
                raise TableError(f"{where}: a hint belongs to a text member with an empty default")
            m["hint"] = value[1]
        else:
            raise TableError(f"{where}: unknown option '{option}'")
        rest = rest[2:]
    if m["floor"] is not None:
        for v in (m["default"], m["new"]):
            if v is not None and float(v) < float(m["floor"]):
                raise TableError(f"{where}: the default of '{key}' is below its floor")
    return m


def parse_table(path):
    group = re.fullmatch(r"group(\d\d)\.records", os.path.basename(path))
    if not group:
        raise TableError(f"{path}: table files are named groupNN.records")
    families, family, comment = [], None, []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            where = f"{path}:{number}"
            stripped = line.strip()
            if not stripped:
                family, comment = None, []
                continue
            if stripped.startswith("#"):
                if family is None:
                    comment.append(stripped[1:].strip())
                continue
            if not line[0].isspace():
                tokens = tokenize(stripped, where)
                if len(tokens) != 4 or tokens[0] != ("word", "record"):
                    raise TableError(f"{where}: expected 'record Type prefix_ FORMAT-%1'")
                family = {"name": tokens[1][1], "prefix": tokens[2][1], "format": tokens[3][1],
                          "members": [], "declare": [], "comment": comment, "where": where,
                          "group": group.group(1), "table": os.path.basename(path)}
                comment = []
                families.append(family)
                continue
            if family is None:
                raise TableError(f"{where}: member line outside a record")
            if stripped.startswith("declare "):
                family["declare"].append(stripped[len("declare "):])
                continue
            member = parse_member(tokenize(stripped, where), where)
            member["note"] = comment_of(stripped)
            family["members"].append(member)
    return families


def check(families):
    names, prefixes, formats = {}, {}, {}
    for f in families:
        where = f["where"]
        if not re.fullmatch(r"[A-Z][A-Za-z0-9]*", f["name"]):
            raise TableError(f"{where}: '{f['name']}' is not a type name")
        if not re.fullmatch(r"[a-z0-9]+(_[a-z0-9]+)*_", f["prefix"]):
            raise TableError(f"{where}: a collection prefix is snake_case ending in _")
        if f["format"].count("%1") != 1 or not f["format"].endswith("%1"):
            raise TableError(f"{where}: a reference format ends in %1")
        for seen, value, what in ((names, f["name"], "type"), (prefixes, f["prefix"], "collection"),
                                  (formats, f["format"], "reference format")):
            if value in seen:
                raise TableError(f"{where}: {what} {value} is already declared at {seen[value]}")
            seen[value] = where
        keys = [m["key"] for m in f["members"]]
        if len(set(keys)) != len(keys):
            raise TableError(f"{where}: a key is declared twice")
        if keys[:2] != ["id", "tenant_id"] or len(keys) < 3 or any(m["kind"] != "text" for m in f["members"][:3]):
            raise TableError(f"{where}: a family starts with id, tenant_id and its reference, all text")
        if "created_at" not in keys and "recorded_at" not in keys:
            raise TableError(f"{where}: a family keeps its creation time")
    ordered = sorted(prefixes)
    for a, b in zip(ordered, ordered[1:]):
        if b.startswith(a):
            raise TableError(f"{prefixes[b]}: collection {b} begins with collection {a}")


def cxx_text(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def camel(prefix):
    return "".join(w.capitalize() for w in prefix.strip("_").split("_"))


def loader_name(f):
    return "load" + camel(f["prefix"])


def label(f):
    return f["prefix"].strip("_").replace("_", " ")


def created_member(f):
    keys = [m["key"] for m in f["members"]]
    return "created_at" if "created_at" in keys else "recorded_at"


GENERATED = "// Generated by cmake/industry_records.py from src/records/industry/{table}; edit the table."


def family_header(f):
    name = f["name"]
    out = [GENERATED.format(table=f["table"]), "#pragma once", "",
           '#include "records/industry/IndustryFamily.h"', "", "namespace solvanta {", ""]
    for line in f["comment"]:
        out.append(f"// {line}".rstrip())
    out.append(f"struct {name} {{")
    out.append(f"    SOLVANTA_RECORD({name})")
    out.append(f"    SOLVANTA_RECORD_OUT_OF_LINE_LIFETIME({name})")
    out.append("")
    for d in f["declare"]:
        out.append(f"    {d}")
    if f["declare"]:
        out.append("")
    for m in f["members"]:
        ctype = KINDS[m["kind"]][0]
        value = m["new"] if m["new"] is not None else m["default"]
        if m["kind"] == "text":
            line = f"    {ctype} {m['key']}" + (f" = QStringLiteral({cxx_text(value)})" if value else "") + ";"
        else:
            line = f"    {ctype} {m['key']} = {value};"
        if m["note"]:
            line += f" // {m['note']}"
        out.append(line)
    out.append("};")
    out.append("")
    out.append("// clang-format off")
    out.append(f"SOLVANTA_FLAT_RECORD_TABLE({name},")
    fields = []
    for m in f["members"]:
        field = f"    SOLVANTA_FLAT_FIELD({name}, {m['key']})"
        if m["floor"] is not None:
            field += f".atLeast({m['floor']})"
        if m["new"] is not None:
            read = m["default"] if "." in m["default"] else m["default"] + ".0"
            field += f".readDefault({read})"
        fields.append(field)
    out.append(",\n".join(fields) + ")")
    out.append("// clang-format on")
    out.append("")
    keys = [m["key"] for m in f["members"]]
    currency = f"&{name}::currency" if "currency" in keys else "nullptr"
    out.append(f"template <> inline constexpr IndustryCollection<{name}> industryCollection<{name}>{{")
    out.append(f"    {cxx_text(f['prefix'])}, {cxx_text(label(f))}, {cxx_text(f['format'])},")
    out.append(f"    &{name}::{keys[2]}, {currency}, &{name}::{created_member(f)}}};")
    out.append("")
    out.append("} // namespace solvanta")
    return "\n".join(out) + "\n"


def group_header(group, families):
    out = ["// Generated by cmake/industry_records.py: every family of one table file.", "#pragma once", ""]
    out += [f'#include "records/industry/{f["name"]}.h"' for f in families]
    return "\n".join(out) + "\n"


# Groups compiled together: most of a translation unit's cost is reading the Qt
# headers, so a few larger units build faster than one per group.
GROUPS_PER_SOURCE = 4


def group_registry(group, families):
    out = [f"namespace group{group} {{", "", "// clang-format off"]
    for f in families:
        out.append(f"constexpr IndustryMember k{f['name']}[] = {{")
        for m in f["members"]:
            kind = KINDS[m["kind"]][1]
            value = m["new"] if m["new"] is not None else m["default"]
            if m["kind"] == "text":
                text, number = cxx_text(value), "0"
            else:
                text, number = "nullptr", {"true": "1", "false": "0"}.get(value, value)
            hint = cxx_text(m["hint"]) if m["hint"] is not None else "nullptr"
            gate = "true" if m["gate"] else "false"
            out.append(f"    {{{cxx_text(m['key'])}, FieldKind::{kind}, {text}, {number}, {hint}, {gate}}},")
        out.append("};")
    out.append("")
    out.append("constexpr IndustryFamily kFamilies[] = {")
    for f in families:
        out.append(f"    detail::industryFamilyOf<{f['name']}>(k{f['name']}),")
    out.append("};")
    out.append("// clang-format on")
    out.append("")
    out.append(f"}} // namespace group{group}")
    out.append("")
    out.append(f"std::span<const IndustryFamily> industryGroup{group}()")
    out.append("{")
    out.append(f"    return group{group}::kFamilies;")
    out.append("}")
    out.append("")
    return out


def group_source(groups):
    tables = ", ".join(families[0]["table"] for families in groups.values())
    out = [f"// Generated by cmake/industry_records.py from {tables}; edit the tables.", ""]
    out += [f'#include "records/industry/IndustryGroup{group}.h"' for group in groups]
    out += ["", "namespace solvanta {", ""]
    for families in groups.values():
        for f in families:
            out.append(f"SOLVANTA_RECORD_JSON({f['name']})")
            out.append(f"SOLVANTA_RECORD_LIFETIME_DEFINITIONS({f['name']})")
    out.append("")
    for group, families in groups.items():
        out += group_registry(group, families)
    out.append("} // namespace solvanta")
    return "\n".join(out) + "\n"


def family_list(groups):
    out = ["// Generated by cmake/industry_records.py: the industry families, group by group, as",
           "// X(RecordType, loaderName) for code that needs one line per family.", "#pragma once", ""]
    for group, families in groups.items():
        lines = [f"    X({f['name']}, {loader_name(f)})" for f in families]
        out.append(f"#define SOLVANTA_INDUSTRY_GROUP_{group}(X) \\")
        out.append(" \\\n".join(lines))
        out.append("")
    out.append("#define SOLVANTA_INDUSTRY_FAMILIES(X) \\")
    out.append(" \\\n".join(f"    SOLVANTA_INDUSTRY_GROUP_{g}(X)" for g in groups))
    out.append("")
    out.append("// G(NN) once per group.")
    out.append("#define SOLVANTA_INDUSTRY_GROUPS(G) " + " ".join(f"G({g})" for g in groups))
    return "\n".join(out) + "\n"


def write(path, text, written):
    written.add(os.path.normpath(path))
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    out_dir, tables = argv[1], sorted(argv[2:])
    try:
        families = []
        for t in tables:
            families += parse_table(t)
        check(families)
    except TableError as e:
        print(f"industry records: {e}", file=sys.stderr)
        return 1
    groups = {}
    for f in families:
        groups.setdefault(f["group"], []).append(f)
    headers = os.path.join(out_dir, "include", "records", "industry")
    sources = os.path.join(out_dir, "src")
    written = set()
    for f in families:
        write(os.path.join(headers, f["name"] + ".h"), family_header(f), written)
    for group, members in groups.items():
        write(os.path.join(headers, f"IndustryGroup{group}.h"), group_header(group, members), written)
    names = list(groups)
    for i in range(0, len(names), GROUPS_PER_SOURCE):
        chunk = {g: groups[g] for g in names[i:i + GROUPS_PER_SOURCE]}
        first, last = names[i], list(chunk)[-1]
        write(os.path.join(sources, f"IndustryGroups{first}to{last}.cpp"), group_source(chunk), written)
    write(os.path.join(headers, "IndustryFamilyList.h"), family_list(groups), written)
    for folder in (headers, sources):
        for name in os.listdir(folder):
            path = os.path.normpath(os.path.join(folder, name))
            if path not in written:
                os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
