/*
 * Turns returned lines of a stored sale into a credit note and, when the return is recorded, puts
 * the goods back in stock. Preview and recording both run checkReturnLines, draftCreditNote and
 * buildCreditNote, so the figures shown and the figures saved come from the same calculation. What
 * was already returned or refunded is not kept as a counter but summed from the sale's credit
 * notes that are not void. Recording opens its write scope before reading the sale, then handles
 * stock, serials, note and audit entry in that scope and commits last.
 */
#include "data/sales/TillReturns.h"

#include "data/store/MoneyInput.h"
#include "data/tables/DataTables.h"
#include "vault/StockMoves.h"
#include "records/DocumentArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace solvanta {

TillReturns::TillReturns(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

namespace {

// Two decimals for messages and the audit summary only; the amounts on the note do not pass
// through here.
QString money(double value)
{
    return QString::number(value, 'f', 2);
}

// The comparison is exact and lists what is allowed, so a new document type cannot be returned
// until it is added here. A credit note is refused as well.
bool isReturnableSale(const QString &docType)
{
    return docType == QLatin1String("receipt") || docType == QLatin1String("invoice");
}

} // namespace

// Sold, already returned and requested lines are matched by this key, so all three must build it
// here. Item "i7" without a variant gives "i7|", and a free-text line " Blue Pen " gives
// "name:blue pen". Price is not part of the key, so the same item sold at two prices is one entry.
QString TillReturns::returnKey(const QString &itemId, const QString &variantId, const QString &name)
{
    return itemId.isEmpty() ? QStringLiteral("name:") + name.trimmed().toLower()
                            : itemId + QLatin1Char('|') + variantId;
}

std::vector<FinancialDocument> TillReturns::creditNotesOf(const QString &tenantId, const QString &saleId)
{
    DocumentQuery query;
    query.docType = QStringLiteral("credit_note");
    query.sourceDocId = saleId;
    std::vector<FinancialDocument> notes = m_tables.documents.list(tenantId, query);
    // Leaving void notes out means that voiding a credit note makes its quantities and its money
    // returnable again, since both limits in buildCreditNote are summed from this list.
    std::erase_if(notes, [](const FinancialDocument &d) { return d.status == QLatin1String("void"); });
    return notes;
}

// Uses the same keys as buildCreditNote. Two notes returning 1 and 2 of an item give 3, and an
// item never returned has no entry.
QHash<QString, double> TillReturns::returnedQuantities(const QString &tenantId, const QString &saleId)
{
    QHash<QString, double> returned;
    for (const FinancialDocument &note : creditNotesOf(tenantId, saleId)) {
        for (const DocumentLineItem &l : note.line_items)
            returned[returnKey(l.item_id, l.variant_id, l.name)] += l.qty;
    }
    return returned;
}

bool TillReturns::checkReturnLines(const std::vector<PosReturnLine> &lines, QString *error)
{
    // A list holding only zero quantities passes this function; buildCreditNote refuses it once it
    // finds no line to put on the note.
    if (lines.empty()) {
        if (error) *error = QStringLiteral("Choose at least one line to return.");
        return false;
    }
    // A line returned with 0 is a line not chosen; anything else must be a sane quantity.
    MoneyInput check;
    for (const PosReturnLine &r : lines)
        check.amount(r.qty, QStringLiteral("The returned quantity of %1").arg(r.name));
    return !check.refused(error);
}

// Loads the stored sale into *saleOut, checks that it can be returned and has buildCreditNote fill
// *creditNote. Both pointers must be set, since neither is tested. *saleOut may already be filled
// when the function refuses, so it counts only after true.
bool TillReturns::draftCreditNote(const QString &tenant, const FinancialDocument &saleCopy,
                                  const std::vector<PosReturnLine> &lines, const QString &refundMethod,
                                  const QString &reason, FinancialDocument *saleOut,
                                  FinancialDocument *creditNote, QString *error)
{
    auto refuse = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    // The sale as stored: the caller's copy is not trusted.
    FinancialDocument &sale = *saleOut;
    // The id that came back is compared too, so the return is drafted only against the very
    // document the caller named.
    if (saleCopy.id.isEmpty() || !m_tables.documents.find(tenant, saleCopy.id, &sale) ||
        sale.id != saleCopy.id)
        return refuse(QStringLiteral("The sale was not found."));
    if (!isReturnableSale(sale.doc_type))
        return refuse(QStringLiteral("%1 is not a sale: only receipts and invoices can be returned.")
                          .arg(sale.doc_number));
    if (sale.status == QLatin1String("void"))
        return refuse(QStringLiteral("%1 is void.").arg(sale.doc_number));
    // Of the caller's copy only the id and the currency label are used; quantities, prices and
    // payments come from the stored sale.
    return buildCreditNote(tenant, sale, saleCopy.currency, lines, refundMethod, reason, creditNote, error);
}

// Opens no write scope and saves nothing. The note it hands out has no document number, and
// because method and reason are passed empty it shows "Cash" and no reason. *creditNote is written
// only on success.
bool TillReturns::previewPosReturn(const QString &tenantId, const FinancialDocument &sale,
                                   const std::vector<PosReturnLine> &lines, FinancialDocument *creditNote,
                                   QString *error)
{
    if (!checkReturnLines(lines, error)) return false;
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    FinancialDocument stored, cn;
    if (!draftCreditNote(tenant, sale, lines, QString(), QString(), &stored, &cn, error)) return false;
    if (creditNote) *creditNote = cn;
    return true;
}

// Every failure returns before the commit, so callers must read false as "not recorded". The
// limits are worked out afresh here and an earlier preview is not relied on, since another return
// may have been saved since.
bool TillReturns::recordPosReturn(const QString &tenantId, const FinancialDocument &saleCopy,
                                  const std::vector<PosReturnLine> &lines, const QString &refundMethod,
                                  const QString &reason, FinancialDocument *creditNote, QString *error)
{
    auto refuse = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    if (!checkReturnLines(lines, error)) return false;
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;

    // Read inside the scope: a return at another till cannot come in between.
    FinancialDocument sale, cn;
    if (!draftCreditNote(tenant, saleCopy, lines, refundMethod, reason, &sale, &cn, error)) return false;
    // Asked for only once the draft is accepted, so a refused return does not request a number.
    cn.doc_number = m_tables.documents.nextNumber(tenant, cn.doc_type, m_core.today());

    // Works from the note's lines, not the caller's: zero quantities are already gone, and the
    // serials are those the note will carry. One failed stock move or serial stops the whole
    // return.
    for (const DocumentLineItem &l : std::as_const(cn.line_items)) {
        if (!restock(scope, tenant, l))
            return refuse(QStringLiteral("The stock of %1 could not be updated.").arg(l.name));
        for (const QString &s : l.serial_numbers)
            if (!m_tables.serials.returnToStock(scope, tenant, s))
                return refuse(QStringLiteral("Serial %1 could not be put back in stock.").arg(s.trimmed()));
    }
    if (!m_tables.documents.write(scope, cn, DocumentsTable::Write::Upsert, QStringLiteral("upsert"), error))
        return false;
    const QString why = reason.trimmed();
    const QString summary = QStringLiteral("Issued Credit Note %1 (%2 %3) against %4 — Reason: %5")
                                .arg(cn.doc_number, cn.currency, money(cn.grand_total), sale.doc_number,
                                     why.isEmpty() ? QStringLiteral("POS Return") : why);
    // The audit entry is part of the return: if it cannot be added, the function leaves before the
    // commit even though the note has been written to the scope.
    if (!scope.appendAudit(tenant, QStringLiteral("pos_return"), QStringLiteral("warning"), summary,
                           QString()))
        return refuse(QStringLiteral("The return could not be added to the audit log."));
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + cn.doc_number);
    if (!scope.commit(error, QStringLiteral("The changes could not be saved to the vault."))) return false;
    // Handed over only after the commit succeeded, so a caller never holds a note that was not
    // saved.
    if (creditNote) *creditNote = cn;
    return true;
}

// Works in three steps: sum up what was sold and already returned, value the requested lines at
// what was paid, then cap the total at the money still refundable. For example, 3 units with a net
// of 270 and a share of 0.9 give a unit price of 270 / 3 * 0.9 = 81, so returning 2 is worth 162
// before tax. *out is assigned only at the end and must not be null.
bool TillReturns::buildCreditNote(const QString &tenant, const FinancialDocument &sale, const QString &currency,
                                  const std::vector<PosReturnLine> &lines, const QString &refundMethod,
                                  const QString &reason, FinancialDocument *out, QString *error)
{
    auto refuse = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    // What was sold under each key, at the net price paid: the lines' own net
    // (after their discounts), with the document's promotion and loyalty
    // discount spread over them in proportion.
    struct Sold {
        double qty = 0;
        double net = 0;
        double taxRate = 0;
        QStringList serials;
    };
    QHash<QString, Sold> sold;
    double beforeDocumentDiscounts = 0;
    for (const DocumentLineItem &l : sale.line_items) {
        // Lines with the same key are merged, so their price becomes an average: 2 at 100 and 1 at
        // 70 give 3 units with a net of 270, or 90 each.
        Sold &s = sold[returnKey(l.item_id, l.variant_id, l.name)];
        const LineFigures f = l.figures();
        s.qty += l.qty;
        s.net += f.net;
        s.taxRate = l.tax_rate;
        if (s.serials.isEmpty()) s.serials = l.serial_numbers;
        beforeDocumentDiscounts += f.total;
    }
    // Line totals of 1160 on a sale of 1044 give 0.9. The clamp keeps a unit from being valued
    // above its line price or below zero, and when the lines add up to almost nothing a share of 1
    // avoids dividing by zero.
    const double share = beforeDocumentDiscounts > 0.005
                             ? std::clamp(sale.grand_total / beforeDocumentDiscounts, 0.0, 1.0)
                             : 1.0;
    // One read feeds both limits: quantities per key, checked line by line, and the money
    // refunded, checked against the finished total.
    const std::vector<FinancialDocument> earlier = creditNotesOf(tenant, sale.id);
    QHash<QString, double> already;
    double refunded = 0;
    for (const FinancialDocument &note : earlier) {
        refunded += note.grand_total;
        for (const DocumentLineItem &l : note.line_items)
            already[returnKey(l.item_id, l.variant_id, l.name)] += l.qty;
    }

    FinancialDocument cn;
    cn.id = VaultCore::newUuid();
    cn.local_uuid = cn.id;
    cn.tenant_id = tenant;
    cn.doc_type = QStringLiteral("credit_note");
    cn.status = QStringLiteral("paid");
    // The currency label as the till's return wizard hands it over (what it
    // read back of the sale); the amounts come from the stored sale.
    cn.currency = currency;
    // Falls back from the caller's label to the tenant's base currency and then to KES. It must be
    // settled before the refundable amount is worked out, because that is rounded by this
    // currency.
    if (cn.currency.isEmpty()) cn.currency = m_core.loadTenantProfile().base_currency;
    if (cn.currency.isEmpty()) cn.currency = QStringLiteral("KES");
    cn.customer_name = sale.customer_name;
    cn.customer_phone = sale.customer_phone;
    cn.customer_email = sale.customer_email;
    cn.payment_method = refundMethod.trimmed().isEmpty() ? QStringLiteral("Cash") : refundMethod.trimmed();
    const QString why = reason.trimmed();
    cn.notes = why.isEmpty() ? QStringLiteral("POS Return against %1").arg(sale.doc_number)
                             : QStringLiteral("POS Return against %1 — %2").arg(sale.doc_number, why);
    cn.created_at = m_core.nowIso();
    cn.updated_at = cn.created_at;
    for (const PosReturnLine &r : lines) {
        // Written as a negation so that a quantity that is not a number is skipped as well, along
        // with zero and negative ones.
        if (!(r.qty > 0.0001)) continue;
        const QString key = returnKey(r.item_id, r.variant_id, r.name);
        const auto s = sold.constFind(key);
        if (s == sold.constEnd())
            return refuse(QStringLiteral("%1 was not sold on %2.").arg(r.name, sale.doc_number));
        // With 5 sold and 2 returned earlier, 3 are left. The tiny tolerance in the check lets
        // fractional quantities through when their sums are off by a rounding error.
        const double left = s->qty - already.value(key);
        if (r.qty > left + 0.000001)
            return refuse(QStringLiteral("Only %1 of %2 can still be returned against %3 (%4 already returned).")
                              .arg(QString::number(std::max(0.0, left), 'g', 10), r.name, sale.doc_number,
                                   QString::number(already.value(key), 'g', 10)));
        // Counts this line at once, so two lines with the same key share one limit: with 3 left,
        // asking for 2 and then 2 again is refused on the second.
        already[key] += r.qty;
        DocumentLineItem l;
        l.item_id = r.item_id;
        l.variant_id = r.variant_id;
        l.name = r.name;
        l.unit = r.unit.isEmpty() ? QStringLiteral("pcs") : r.unit;
        l.qty = r.qty;
        // The caller's prices are not used: the unit is valued at what was paid.
        l.unit_price = s->qty > 0 ? s->net / s->qty * share : 0.0;
        l.tax_rate = s->taxRate;
        l.serial_numbers = r.serial_numbers;
        if (l.serial_numbers.isEmpty() && !s->serials.isEmpty()) {
            const int n = std::clamp(int(std::lround(r.qty)), 1, int(s->serials.size()));
            l.serial_numbers = s->serials.mid(0, n);
        }
        cn.line_items.append(l);
    }
    // Reached when every requested quantity was too small to count. Stopping here prevents an
    // empty credit note.
    if (cn.line_items.isEmpty()) return refuse(QStringLiteral("Choose at least one line to return."));
    // The lines need a total now, because the cap below compares it with what can still be
    // refunded.
    totalCreditNote(cn);

    // Never more back than was paid for the sale, across all its credit notes.
    const double left = roundToMinorUnit(sale.amountPaid() - refunded, cn.currency);
    // Matters for sales not fully paid: goods may still be returnable while no money is left to
    // give back. Passing this test also makes the scale below positive.
    if (left <= 0.005)
        return refuse(
            QStringLiteral("Nothing more can be refunded on %1: %2 %3 was paid and %2 %4 has been refunded.")
                .arg(sale.doc_number, cn.currency, money(sale.amountPaid()), money(refunded)));
    // If the note comes to 150 and 100 is left, unit prices are multiplied by 100 / 150 and the
    // note is totalled again, so lines and total shrink together instead of only the total being
    // cut.
    if (cn.grand_total > left + 0.005) {
        const double scale = left / cn.grand_total;
        for (DocumentLineItem &l : cn.line_items)
            l.unit_price *= scale;
        totalCreditNote(cn);
        // Recomputing from scaled prices may land slightly above the limit, so the total is capped
        // once more.
        cn.grand_total = std::min(cn.grand_total, left);
    }

    // Ties the note to its sale. refund_method repeats the note's payment method, so an empty
    // choice is stored as "Cash" here too.
    QJsonObject meta{{QStringLiteral("original_doc_id"), sale.id},
                     {QStringLiteral("original_doc_number"), sale.doc_number},
                     {QStringLiteral("refund_method"), cn.payment_method},
                     {QStringLiteral("return_reason"), why}};
    const QString customerId =
        QJsonDocument::fromJson(sale.metadata.toUtf8()).object().value(QLatin1String("customer_id")).toString();
    // Sale metadata that is empty or not valid JSON parses to an empty object, so the key is
    // simply left out and the return still goes ahead.
    if (!customerId.isEmpty()) meta.insert(QStringLiteral("customer_id"), customerId);
    cn.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    *out = cn;
    return true;
}

// Must run again after any change to the lines' prices, as the scaling in buildCreditNote does;
// otherwise the totals would still describe the old prices.
void TillReturns::totalCreditNote(FinancialDocument &cn)
{
    fillDocumentTotals(cn);
}

// Puts one returned line back in stock. False means that the whole return must stop; true also
// covers lines with nothing to restock.
bool TillReturns::restock(WriteScope &scope, const QString &tenant, const DocumentLineItem &l)
{
    QString itemId = l.item_id;
    if (itemId.isEmpty()) {
        // A free-text line goes back to the product of that name, if any.
        itemId = m_tables.inventory.idsByName(tenant, {l.name}).value(l.name.toLower());
        // A free-text line that names no product has no stock to correct, so its refund goes ahead
        // without a move.
        if (itemId.isEmpty()) return true;
    }
    switch (m_tables.inventory.moveStock(scope, tenant, itemId, l.variant_id, l.qty,
                                         InventoryTable::VariantRule::AsSold,
                                         stockmoves::postedByRecord(stockmoves::kind::kReturn, QString()))) {
    case InventoryTable::Move::Moved: {
        InventoryItem after;
        // The item is read again after the move because the outbox entry carries the resulting
        // stock figure and the full variant list, not the quantity returned.
        if (!m_tables.inventory.readById(tenant, itemId, &after)) return false;
        QJsonArray variants;
        for (const ProductVariant &pv : std::as_const(after.variants))
            variants.append(ProductVariant::toJson(pv));
        return m_tables.inventory.queueOutbox(scope, after, QStringLiteral("update"),
                                              QJsonObject{{"id", after.id},
                                                          {"stock_qty", after.stock_qty},
                                                          {"variants", variants},
                                                          {"name", after.name},
                                                          {"unit_price", after.unit_price}});
    }
    case InventoryTable::Move::Failed:
        return false;
    // Any result other than Moved or Failed lets the return continue, without queueing an outbox
    // entry.
    default:
        return true;
    }
}

} // namespace solvanta
