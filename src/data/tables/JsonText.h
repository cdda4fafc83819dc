// Compact JSON text written straight into bytes, for the payloads every sale
// writes (its line items, its document, its products): the same bytes as the
// value through QJsonObject and QJsonDocument::toJson(Compact), without
// building the object first. The caller writes an object's keys in their
// sorted order, as QJsonObject keeps them.
#pragma once

#include <QByteArray>
#include <QString>

namespace solvanta::JsonText {

// A string with QJsonDocument's escapes (a lone surrogate as \uXXXX).
void appendString(QByteArray &out, const QString &text);
// A number as QJsonValue keeps it: a whole number within ±2^53 as an integer,
// another in its shortest form, one that is not finite as null.
void appendNumber(QByteArray &out, double value);

// One key and its value at a time, a comma before all but the first.
struct ObjectWriter {
    QByteArray &out;
    bool first = true;

    void key(const char *name)
    {
        if (!first) out += ',';
        first = false;
        out += '"';
        out += name;
        out += "\":";
    }
    void text(const char *name, const QString &value)
    {
        key(name);
        appendString(out, value);
    }
    void number(const char *name, double value)
    {
        key(name);
        appendNumber(out, value);
    }
    void flag(const char *name, bool value)
    {
        key(name);
        out += value ? "true" : "false";
    }
    void null(const char *name)
    {
        key(name);
        out += "null";
    }
};

} // namespace solvanta::JsonText
