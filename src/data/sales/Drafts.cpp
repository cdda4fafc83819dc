/*
 * Turns the till's cart and the document editor's form into compact JSON text, keeps it in the
 * vault's secure values and rebuilds it on request. A cart goes through posCartDraftObject on the
 * way in and posCartLinesOf on the way back, so the two must agree on the JSON field names.
 * Catalogue lines are stored thin and take their product details from the catalogue at restore,
 * while handed-over lines carry their own price and text. The editor's form is stored as given
 * under a key built from the current business, and without a business nothing is saved, loaded or
 * cleared.
 */
#include "data/sales/Drafts.h"

#include <QJsonArray>
#include <QHash>
#include <QJsonDocument>

namespace solvanta {

Drafts::Drafts(const DataContext &ctx, CataloguePort &cataloguePort)
    : m_core(ctx.core), m_cataloguePort(cataloguePort)
{
}

namespace {

constexpr char kCartDraftKey[] = "pos_cart_draft";
// One editor draft per business: the key ends in "_" + the business id, so a
// second business never restores or overwrites it, and the business's reset
// clears it with its other settings.
constexpr char kDocDraftKey[] = "doc_editor_draft_";

// toJson yields UTF-8 bytes while secure values are strings; the loaders undo this with toUtf8
// before parsing.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

QJsonObject Drafts::posCartDraftObject(const std::vector<CartLine> &lines, const QString &customerName,
                                       const QString &customerPhone, const QString &paymentMethod)
{
    QJsonArray items;
    for (const CartLine &line : lines) {
        QJsonObject o{{QStringLiteral("item_id"), line.item.id},
                      {QStringLiteral("qty"), line.qty},
                      {QStringLiteral("discount_percent"), line.discount_percent}};
        // Empty variant fields are left out: a missing key reads back as an empty string, so the
        // line returns the same.
        if (!line.variant_id.isEmpty()) o.insert(QStringLiteral("variant_id"), line.variant_id);
        if (!line.variant_name.isEmpty()) o.insert(QStringLiteral("variant_name"), line.variant_name);
        // A non-empty kind is what marks a line as handed over, here and in posCartLinesOf. If the
        // catalogue price moved from 4.00 to 4.50 since the save, an ordinary line returns at 4.50
        // and a handed-over one stays at 4.00.
        if (!line.handoff_kind.isEmpty()) {
            // The work it settles, and the price and product its desk gave it
            // (a service line has no product in the catalogue).
            o.insert(QStringLiteral("handoff_kind"), line.handoff_kind);
            o.insert(QStringLiteral("handoff_id"), line.handoff_id);
            o.insert(QStringLiteral("handoff_line"), line.handoff_line);
            o.insert(QStringLiteral("name"), line.item.name);
            o.insert(QStringLiteral("unit"), line.item.unit);
            o.insert(QStringLiteral("unit_price"), line.item.unit_price);
            o.insert(QStringLiteral("cost_price"), line.item.cost_price);
            o.insert(QStringLiteral("tax_rate"), line.item.tax_rate);
            o.insert(QStringLiteral("is_taxable"), line.item.is_taxable);
            o.insert(QStringLiteral("track_inventory"), line.item.track_inventory);
        }
        items.append(o);
    }
    return QJsonObject{{QStringLiteral("items"), items},
                       {QStringLiteral("customer_name"), customerName},
                       {QStringLiteral("customer_phone"), customerPhone},
                       {QStringLiteral("payment_method"), paymentMethod}};
}

// An empty cart is stored too, as a draft with no items, so its customer and payment fields still
// come back.
bool Drafts::savePosCartDraft(const std::vector<CartLine> &lines, const QString &customerName,
                              const QString &customerPhone, const QString &paymentMethod)
{
    return m_core.writeSecureValue(
        QString::fromLatin1(kCartDraftKey),
        compact(posCartDraftObject(lines, customerName, customerPhone, paymentMethod)));
}

std::vector<CartLine> Drafts::loadPosCartDraft(QString *customerName, QString *customerPhone,
                                               QString *paymentMethod)
{
    std::vector<CartLine> lines;
    const QString text = m_core.readSecureValue(QString::fromLatin1(kCartDraftKey), QString());
    if (text.isEmpty()) return lines;
    // Text that does not parse gives an empty object and is handled like a draft without fields:
    // blank names, method Cash, no lines.
    const QJsonObject draft = QJsonDocument::fromJson(text.toUtf8()).object();
    if (customerName) *customerName = draft.value(QLatin1String("customer_name")).toString();
    if (customerPhone) *customerPhone = draft.value(QLatin1String("customer_phone")).toString();
    if (paymentMethod) {
        // Only a missing or non-text method becomes Cash; one stored blank stays blank.
        const QJsonValue method = draft.value(QLatin1String("payment_method"));
        *paymentMethod = method.isString() ? method.toString() : QStringLiteral("Cash");
    }
    const QJsonArray items = draft.value(QLatin1String("items")).toArray();
    if (items.isEmpty()) return lines;
    // The catalogue is read once per restore, not once per line.
    return posCartLinesOf(items, m_cataloguePort.listInventoryItems(m_core.currentTenantId(), false));
}

// Indexes the products by id, then walks the items in stored order. The index points into
// `products` and serves only this call; each line takes its own copy of the product.
std::vector<CartLine> Drafts::posCartLinesOf(const QJsonArray &items,
                                             const std::vector<InventoryItem> &products)
{
    std::vector<CartLine> lines;
    QHash<QString, const InventoryItem *> byId;
    byId.reserve(qsizetype(products.size()));
    for (const InventoryItem &p : products) {
        // The first product with an id wins; a plain insert would let a later duplicate replace
        // it.
        if (!byId.contains(p.id)) byId.insert(p.id, &p);
    }
    for (const QJsonValue &v : items) {
        const QJsonObject o = v.toObject();
        const QString id = o.value(QLatin1String("item_id")).toString();
        const InventoryItem *product = byId.value(id, nullptr);
        const QString handoff = o.value(QLatin1String("handoff_kind")).toString();
        if (!product && handoff.isEmpty()) continue;
        CartLine line;
        if (product) line.item = *product;
        if (!handoff.isEmpty()) {
            // The stored id is kept even with no product behind it, so saving the cart again
            // writes the same item_id.
            if (!product) line.item.id = id;
            line.item.name = o.value(QLatin1String("name")).toString(line.item.name);
            line.item.unit = o.value(QLatin1String("unit")).toString(line.item.unit);
            // Name and unit fall back to the product's when the draft lacks them; prices, rate and
            // flags do not, and read as 0 or false.
            line.item.unit_price = o.value(QLatin1String("unit_price")).toDouble();
            line.item.cost_price = o.value(QLatin1String("cost_price")).toDouble();
            line.item.tax_rate = o.value(QLatin1String("tax_rate")).toDouble();
            line.item.is_taxable = o.value(QLatin1String("is_taxable")).toBool();
            // A stored true becomes false when the catalogue has no such product, as there is no
            // stock to track.
            line.item.track_inventory = o.value(QLatin1String("track_inventory")).toBool() && product;
            // The draft holds no wholesale threshold; it is cleared so that the catalogue's does
            // not ride along with the desk's price.
            line.item.wholesale_min_qty = 0;
            line.handoff_kind = handoff;
            line.handoff_id = o.value(QLatin1String("handoff_id")).toString();
            line.handoff_line = o.value(QLatin1String("handoff_line")).toString();
        }
        const QJsonValue qty = o.value(QLatin1String("qty"));
        // A quantity that is missing or not a number counts as 1; a stored 0 stays 0.
        line.qty = qty.isDouble() ? qty.toDouble() : 1.0;
        line.discount_percent = o.value(QLatin1String("discount_percent")).toDouble(0.0);
        line.variant_id = o.value(QLatin1String("variant_id")).toString();
        line.variant_name = o.value(QLatin1String("variant_name")).toString();
        lines.push_back(std::move(line));
    }
    return lines;
}

bool Drafts::clearPosCartDraft()
{
    return m_core.deleteSecureValue(QString::fromLatin1(kCartDraftKey));
}

// Business "t1" gives "doc_editor_draft_t1". With no business the result is empty, not the bare
// prefix, and the callers test for that before they touch the vault.
QString Drafts::docEditorDraftKey() const
{
    const QString tenant = m_core.currentTenantId();
    return tenant.isEmpty() ? QString() : QLatin1String(kDocDraftKey) + tenant;
}

// False means either that no business is selected or that the write failed.
bool Drafts::saveDocEditorDraft(const QJsonObject &draft)
{
    const QString key = docEditorDraftKey();
    return !key.isEmpty() && m_core.writeSecureValue(key, compact(draft));
}

// The key is worked out on each call, so after a switch of business the next load reads that
// business's draft.
QJsonObject Drafts::loadDocEditorDraft()
{
    const QString key = docEditorDraftKey();
    if (key.isEmpty()) return {};
    const QString text = m_core.readSecureValue(key, QString());
    if (text.isEmpty()) return {};
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

bool Drafts::clearDocEditorDraft()
{
    const QString key = docEditorDraftKey();
    return !key.isEmpty() && m_core.deleteSecureValue(key);
}

} // namespace solvanta
