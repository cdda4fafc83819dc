#include "data/documents/InvoiceStock.h"
#include "vault/StockMoves.h"

#include "data/ports/ShiftPort.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace solvanta {

namespace {

QJsonObject metaOf(const FinancialDocument &d)
{
    return d.metadata.trimmed().isEmpty() ? QJsonObject() : QJsonDocument::fromJson(d.metadata.toUtf8()).object();
}

bool marked(const FinancialDocument &d)
{
    return metaOf(d).value(QLatin1String(kInvoiceStockTakenKey)).toBool();
}

// A sale the till made on credit names its cashier: its goods left the shelf
// as it was made, also when it was stored before the till marked it. Any
// other invoice naming its seller says whether it took its goods.
bool tillCreditSale(const FinancialDocument &d)
{
    const QJsonObject meta = metaOf(d);
    return invoiceTakesStock(d) && meta.contains(QLatin1String(kSaleCashierIdKey)) &&
           !meta.contains(QLatin1String(kInvoiceStockTakenKey));
}

// The metadata is rewritten only when the mark changes.
void setMark(FinancialDocument &d, bool taken)
{
    if (marked(d) == taken) return;
    QJsonObject meta = metaOf(d);
    if (taken)
        meta.insert(QLatin1String(kInvoiceStockTakenKey), true);
    else
        meta.remove(QLatin1String(kInvoiceStockTakenKey));
    d.metadata = meta.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
}

// Moves the goods of every catalogue line by `sign` × its quantity (-1 off
// the shelf, +1 back on), with their recipes' components and their serials.
bool moveLines(WriteScope &scope, DataTables &tables, const QDate &today, const FinancialDocument &doc, int sign,
               QString *error, int *moved = nullptr)
{
    const auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    // The document posts the cost of what left, or came back.
    const stockmoves::Reason because =
        stockmoves::postedByRecord(sign > 0 ? stockmoves::kind::kReturn : stockmoves::kind::kSale, doc.doc_number);
    for (const DocumentLineItem &line : doc.line_items) {
        if (line.item_id.isEmpty() || !(line.qty > 0)) continue;
        InventoryItem product;
        if (!tables.inventory.readById(doc.tenant_id, line.item_id, &product)) continue; // not in the catalogue
        if (moved && (product.track_inventory || !product.bom.isEmpty())) ++*moved;
        for (const BomComponent &c : product.bom) {
            const QString cid = c.component_item_id.trimmed();
            if (cid.isEmpty() || !(c.qty_per_unit > 0)) continue;
            if (tables.inventory.moveStock(scope, doc.tenant_id, cid, QString(), sign * c.qty_per_unit * line.qty,
                                           InventoryTable::VariantRule::AsSold, because) == InventoryTable::Move::Failed)
                return fail(QStringLiteral("The stock of %1 could not be updated.").arg(line.name));
        }
        if (!product.track_inventory) continue;
        InventoryTable::StockLevel level;
        switch (tables.inventory.moveStock(scope, doc.tenant_id, product.id, line.variant_id, sign * line.qty,
                                           InventoryTable::VariantRule::AsSold, because, &level)) {
        case InventoryTable::Move::Moved:
            product.stock_qty = level.stock_qty;
            product.variants = level.variants;
            if (!tables.inventory.queueSoldOutbox(scope, product))
                return fail(QStringLiteral("The stock of %1 could not be updated.").arg(line.name));
            break;
        case InventoryTable::Move::Failed:
            return fail(QStringLiteral("The stock of %1 could not be updated.").arg(line.name));
        default:
            break;
        }
        for (const QString &serial : line.serial_numbers) {
            if (serial.trimmed().isEmpty()) continue;
            bool ok = true;
            if (sign < 0) {
                const SerialSale sale = SerialSale::onDocument(doc, product.id, line.variant_id, line.name,
                                                               product.warranty_months, today);
                ok = tables.serials.markSold(scope, sale, serial.trimmed());
            } else {
                ok = tables.serials.returnToStock(scope, doc.tenant_id, serial.trimmed());
            }
            if (!ok) return fail(QStringLiteral("Serial %1 of %2 could not be updated.").arg(serial, line.name));
        }
    }
    return true;
}

// Whether any line is of a product that keeps stock (or is made of some).
bool sellsStock(DataTables &tables, const FinancialDocument &doc)
{
    for (const DocumentLineItem &line : doc.line_items) {
        InventoryItem product;
        if (!line.item_id.isEmpty() && line.qty > 0 && tables.inventory.readById(doc.tenant_id, line.item_id, &product) &&
            (product.track_inventory || !product.bom.isEmpty()))
            return true;
    }
    return false;
}

// What the lines take off the shelf, as text to compare.
QString goodsOf(const FinancialDocument &d)
{
    QString out;
    for (const DocumentLineItem &l : d.line_items)
        if (!l.item_id.isEmpty() && l.qty > 0)
            out += l.item_id + QLatin1Char('/') + l.variant_id + QLatin1Char('/') + QString::number(l.qty, 'g', 17) +
                   QLatin1Char('/') + l.serial_numbers.join(QLatin1Char(',')) + QLatin1Char('\x1e');
    return out;
}

} // namespace

bool invoiceTakesStock(const FinancialDocument &doc)
{
    return doc.doc_type == QLatin1String("invoice") && doc.status != QLatin1String("draft") &&
           doc.status != QLatin1String("void");
}

bool settleInvoiceStock(WriteScope &scope, DataTables &tables, const QDate &today, FinancialDocument &doc,
                        const FinancialDocument *stored, QString *error)
{
    const bool wasTaken = stored && (marked(*stored) || (tillCreditSale(*stored) && sellsStock(tables, *stored)));
    // Any other invoice stored issued with goods but without the mark was
    // saved before invoices took their goods: it is left so.
    const bool settledAlready = stored && !wasTaken && invoiceTakesStock(*stored) && sellsStock(tables, *stored);
    const bool takes = invoiceTakesStock(doc);
    if (takes && !wasTaken && !settledAlready) {
        // Only an invoice whose goods left the shelf is marked: one of
        // services alone takes its goods when they are added.
        int moved = 0;
        if (!moveLines(scope, tables, today, doc, -1, error, &moved)) return false;
        setMark(doc, moved > 0);
        return true;
    }
    if (!takes && wasTaken) {
        // What went back is what left: the lines as they were taken.
        if (!moveLines(scope, tables, today, *stored, +1, error)) return false;
        setMark(doc, false);
        return true;
    }
    if (takes && wasTaken && goodsOf(*stored) != goodsOf(doc)) {
        // An issued invoice edited: its goods as stored go back and its
        // lines as saved leave, so the shelf follows the invoice.
        if (!moveLines(scope, tables, today, *stored, +1, error) || !moveLines(scope, tables, today, doc, -1, error))
            return false;
    }
    setMark(doc, wasTaken);
    return true;
}

} // namespace solvanta
