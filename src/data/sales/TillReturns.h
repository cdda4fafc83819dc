// Till returns: a paid credit note against an earlier sale, the returned
// quantities back on stock (variant stock too), sold serials back in stock and
// an audit row, committed together.
//
// A return pays back what was paid and no more. The sale is read again, by id
// and tenant, inside the return's scope; only receipts and invoices can be
// returned; a returned unit is valued at the net price paid for it (its line's
// own net, with the document's promotion and loyalty discount spread over the
// lines in proportion); what earlier credit notes returned is subtracted from
// what can still be returned, and the total refunded on a sale never passes
// what was paid for it.
//
// The till shows what a return will refund before it is issued: the preview
// is the same note, worked out by the same steps from the stored sale, so it
// can never show more (or less) than the refund.
#pragma once

#include "data/sales/TillRegisters.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/CartLine.h"
#include "records/Documents.h"

#include <QHash>

#include <vector>

namespace solvanta {

class TillReturns {
public:
    explicit TillReturns(const DataContext &ctx);
    bool recordPosReturn(const QString &tenantId, const FinancialDocument &sale, const std::vector<PosReturnLine> &lines,
                         const QString &refundMethod, const QString &reason, FinancialDocument *creditNote = nullptr,
                         QString *error = nullptr);
    // The credit note a return of `lines` against the sale would issue now,
    // without its number and with nothing written; false, with the reason,
    // when the return would be refused.
    bool previewPosReturn(const QString &tenantId, const FinancialDocument &sale,
                          const std::vector<PosReturnLine> &lines, FinancialDocument *creditNote,
                          QString *error = nullptr);

    // Quantities already returned against a sale by its credit notes, keyed by
    // item id and variant id (or the line name for a free-text line).
    QHash<QString, double> returnedQuantities(const QString &tenantId, const QString &saleId);
    static QString returnKey(const QString &itemId, const QString &variantId, const QString &name);

private:
    // The sale's credit notes that are not void.
    std::vector<FinancialDocument> creditNotesOf(const QString &tenantId, const QString &saleId);
    // The checks of the lines a return is asked for, before anything is read.
    static bool checkReturnLines(const std::vector<PosReturnLine> &lines, QString *error);
    // The stored sale behind the caller's copy and the note a return of
    // `lines` against it issues: what the return writes and its preview shows.
    bool draftCreditNote(const QString &tenant, const FinancialDocument &saleCopy,
                         const std::vector<PosReturnLine> &lines, const QString &refundMethod,
                         const QString &reason, FinancialDocument *sale, FinancialDocument *creditNote,
                         QString *error);
    bool buildCreditNote(const QString &tenant, const FinancialDocument &sale, const QString &currency,
                         const std::vector<PosReturnLine> &lines, const QString &refundMethod,
                         const QString &reason, FinancialDocument *out, QString *error);
    static void totalCreditNote(FinancialDocument &creditNote);
    bool restock(WriteScope &scope, const QString &tenant, const DocumentLineItem &line);

private:
    VaultCore &m_core;
    DataTables &m_tables;
};

} // namespace solvanta
