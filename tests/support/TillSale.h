#pragma once

// A sale rung up at the till as a person rings it: the tender, the goods and
// how many of each, and anything the till adds to the sale (a reference, the
// legs of a split).

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>
#include <vector>

namespace solvanta::test {

// The sale as stored; its number is empty, with `error` set, when the till
// refused it.
inline FinancialDocument tillSale(VaultDatabase &vault, const QString &method,
                                  const std::vector<std::pair<InventoryItem, double>> &items,
                                  const QJsonObject &meta, QString *error)
{
    FinancialDocument doc;
    doc.tenant_id = vault.currentTenantId();
    doc.currency = QStringLiteral("KES");
    doc.payment_method = method;
    if (!meta.isEmpty()) doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    std::vector<CartLine> cart;
    for (const auto &[item, qty] : items) {
        CartLine l;
        l.item = item;
        l.qty = qty;
        cart.push_back(l);
    }
    if (!vault.postTillSale(doc, cart, error)) doc.doc_number.clear();
    return doc;
}

} // namespace solvanta::test
