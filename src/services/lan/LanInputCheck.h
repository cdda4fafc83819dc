// What a peer on the LAN sends, checked before anything of it is stored:
// every text within the length its field keeps, every number finite and
// within the vault's bound (the same rule the screens' money input applies).
// The first refusal is kept together with the status its reply carries: 413
// for a text or list too large, 400 for a number that cannot be used.
//
//     LanInputCheck check;
//     check.text(name, kNameChars, QStringLiteral("Customer name"));
//     if (!check.ok()) return check.reply();
#pragma once

#include "records/ValueBounds.h"
#include "services/lan/LanHttpReply.h"

#include <QJsonValue>
#include <QString>

namespace solvanta {

class LanInputCheck {
public:
    LanInputCheck &text(const QString &value, int maxChars, const QString &label);
    // A number as it came: nothing to check when it is absent or no number
    // (the reader's default then applies).
    LanInputCheck &number(const QJsonValue &value, ValueRange range, const QString &label);
    LanInputCheck &number(double value, ValueRange range, const QString &label);
    // A list or object holding more than `maxItems` entries.
    LanInputCheck &count(qsizetype items, qsizetype maxItems, const QString &label);
    // A refusal of the caller's own; kept only when none came before.
    LanInputCheck &refuse(int status, const QByteArray &reason, const QString &message);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    int status() const { return m_status; }
    QByteArray reason() const { return m_reason; }
    // {"ok": false, "error": the refusal} with its status.
    LanReply reply() const;

private:
    QString m_error;
    int m_status = 200;
    QByteArray m_reason = "OK";
};

} // namespace solvanta
