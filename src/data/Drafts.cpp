/*
 * Keeps unfinished work, a till cart and a document being edited, as compact JSON in the secure
 * store. Each kind has one fixed key with no business or document in it, so there is a single slot
 * for each.
 */
#include "data/Drafts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace solvanta {

namespace {

// Saving, loading and clearing all go through these names; changing one leaves drafts stored under
// the old name out of reach.
constexpr char kCartDraftKey[] = "pos_cart_draft";
constexpr char kDocDraftKey[] = "doc_editor_draft";

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// Keeps the item's id but not its name or price, so whoever restores the cart must look the
// product up again. Blank variant fields are left out rather than stored empty, and an empty cart
// still gives an object with an empty items array.
QJsonObject Drafts::posCartDraftObject(const std::vector<CartLine> &lines, const QString &customerName,
                                       const QString &customerPhone, const QString &paymentMethod)
{
    QJsonArray items;
    for (const CartLine &line : lines) {
        QJsonObject o{{QStringLiteral("item_id"), line.item.id},
                      {QStringLiteral("qty"), line.qty},
                      {QStringLiteral("discount_percent"), line.discount_percent}};
        if (!line.variant_id.isEmpty()) o.insert(QStringLiteral("variant_id"), line.variant_id);
        if (!line.variant_name.isEmpty()) o.insert(QStringLiteral("variant_name"), line.variant_name);
        items.append(o);
    }
    return QJsonObject{{QStringLiteral("items"), items},
                       {QStringLiteral("customer_name"), customerName},
                       {QStringLiteral("customer_phone"), customerPhone},
                       {QStringLiteral("payment_method"), paymentMethod}};
}

bool Drafts::savePosCartDraft(const std::vector<CartLine> &lines, const QString &customerName,
                              const QString &customerPhone, const QString &paymentMethod)
{
    return writeSecureValue(QString::fromLatin1(kCartDraftKey),
                            compact(posCartDraftObject(lines, customerName, customerPhone, paymentMethod)));
}

bool Drafts::clearPosCartDraft()
{
    return deleteSecureValue(QString::fromLatin1(kCartDraftKey));
}

bool Drafts::saveDocEditorDraft(const QJsonObject &draft)
{
    return writeSecureValue(QString::fromLatin1(kDocDraftKey), compact(draft));
}

QJsonObject Drafts::loadDocEditorDraft()
{
    const QString text = readSecureValue(QString::fromLatin1(kDocDraftKey), QString());
    if (text.isEmpty()) return {};
    // Text that is not a JSON object, such as an array, also gives an empty object, so callers
    // cannot tell it from having no draft.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

bool Drafts::clearDocEditorDraft()
{
    return deleteSecureValue(QString::fromLatin1(kDocDraftKey));
}

} // namespace solvanta
