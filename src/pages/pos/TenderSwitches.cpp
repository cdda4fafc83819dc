#include "pages/pos/TenderSwitches.h"

#include "vault/VaultCore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace solvanta {

TenderSwitches TenderSwitches::fromJsonText(const QString &text)
{
    TenderSwitches t;
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    auto flag = [&o](const char *key, bool &out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isBool()) out = v.toBool();
    };
    flag("cash", t.cash);
    flag("mpesa_stk", t.mpesa_stk);
    flag("mpesa_manual", t.mpesa_manual);
    flag("card", t.card);
    flag("bank_transfer", t.bank_transfer);
    flag("credit", t.credit);
    flag("wallet", t.wallet);
    flag("split_tender", t.split_tender);
    const QJsonValue hint = o.value(QLatin1String("mpesa_manual_hint"));
    if (hint.isString()) t.mpesa_manual_hint = hint.toString();
    if (!t.cash && !t.mpesa_stk && !t.mpesa_manual && !t.card && !t.bank_transfer && !t.credit && !t.wallet &&
        !t.split_tender)
        t.cash = true;
    return t;
}

TenderSwitches loadTenderSwitches(VaultCore *vault)
{
    if (!vault) return TenderSwitches{};
    return TenderSwitches::fromJsonText(vault->readSecureValue(QStringLiteral("pos_payment_methods")));
}

} // namespace solvanta
