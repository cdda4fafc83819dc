// How rows that come back from the cloud are read. The server sends what it
// was given, so a key may be missing, typed differently or given as text;
// each reader here says what such a value becomes. A reader assigns only when
// the row carries the key: a key the row leaves out keeps the value the
// record already holds (the stored row, or the defaults of a new one).
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QString>

#include <cmath>

namespace solvanta {

// A JSON number unchanged; a string that holds a number (C locale,
// surrounding white space ignored); anything else `fallback`. A value that is
// not finite counts as no number.
inline bool tryReadJsonDouble(const QJsonValue &value, double *out)
{
    double v = 0;
    if (value.isDouble()) {
        v = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        v = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (!ok) return false;
    } else {
        return false;
    }
    if (!std::isfinite(v)) return false;
    *out = v;
    return true;
}

inline double readJsonDouble(const QJsonValue &value, double fallback)
{
    double v = fallback;
    return tryReadJsonDouble(value, &v) ? v : fallback;
}

// Any JSON value as the text of an id: a string unchanged, a number in its
// shortest form, a bool as "true"/"false"; null or absent gives empty text.
inline QString jsonIdText(const QJsonValue &value)
{
    if (value.isString()) return value.toString();
    if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble()) {
        const double v = value.toDouble();
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9007199254740992.0)
            return QString::number(qint64(v));
        return QString::number(v, 'g', 17);
    }
    return QString();
}

class PulledRow {
public:
    explicit PulledRow(const QJsonObject &row) : m_row(row) {}

    const QJsonObject &object() const { return m_row; }
    bool has(const char *key) const { return m_row.contains(QLatin1String(key)); }
    QJsonValue value(const char *key) const { return m_row.value(QLatin1String(key)); }

    void text(const char *key, QString &out, const QString &fallback = QString()) const
    {
        if (!has(key)) return;
        const QJsonValue v = value(key);
        out = v.isString() ? v.toString() : fallback;
    }
    void id(const char *key, QString &out) const
    {
        if (has(key)) out = jsonIdText(value(key));
    }
    void number(const char *key, double &out, double fallback = 0) const
    {
        if (has(key)) out = readJsonDouble(value(key), fallback);
    }
    void integer(const char *key, int &out, int fallback) const
    {
        if (!has(key)) return;
        const QJsonValue v = value(key);
        const double d = v.toDouble();
        out = v.isDouble() && d == std::floor(d) && std::fabs(d) <= 2147483647.0 ? int(d) : fallback;
    }
    void boolean(const char *key, bool &out, bool fallback) const
    {
        if (!has(key)) return;
        const QJsonValue v = value(key);
        out = v.isBool() ? v.toBool() : fallback;
    }
    // true for a JSON true or the number 1; false for a JSON false or any other number.
    void flag(const char *key, bool &out, bool fallback) const
    {
        if (!has(key)) return;
        const QJsonValue v = value(key);
        if (v.isBool())
            out = v.toBool();
        else if (v.isDouble())
            out = v.toDouble() == 1.0;
        else
            out = fallback;
    }

private:
    QJsonObject m_row;
};

} // namespace solvanta
