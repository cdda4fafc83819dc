// The documents archive's reads and its own writes: the plain columns of every
// document (nothing sealed opened) for a list that filters in memory, the
// party and notes of a page of documents for its search, the full documents
// of the rows shown, the cards' figures from the running totals, and the
// conversions of a quotation into an invoice, of a purchase order into a
// supplier bill, and the archiving of a financial statement.
//
// Every conversion re-reads the stored document by id inside its own write
// scope: what a row of the archive held when it was filled may be stale.
#pragma once

#include "data/accounts/DocumentParties.h"
#include "data/ports/ExpensePort.h"
#include "data/ports/JournalPort.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/Accounting.h"
#include "records/DocumentArchive.h"
#include "records/Documents.h"

#include <QDate>
#include <QStringList>

#include <functional>
#include <vector>

namespace solvanta {

struct LedgerAccount;

class DocumentArchive {
public:
    using BalancesReader = std::function<std::vector<LedgerAccount>(const QString &tenantId)>;
    DocumentArchive(const DataContext &ctx, ExpensePort &expensePort, JournalPort &journalPort,
                    DocumentParties &parties, BalancesReader balances);

    // --- reads ---
    // Every document of the tenant, newest first, plain columns only. With
    // `changedSince`: only those whose updated_at is at or after it; with
    // `createdUntil`: only those created at or before it; with `createdFrom`:
    // only those created at or after it (a period's first moment); with a
    // limit, only the newest that many.
    std::vector<DocumentArchiveEntry> archiveEntries(const QString &tenantId,
                                                     const QString &changedSince = QString(), int limit = 0,
                                                     const QString &createdUntil = QString(),
                                                     const QString &createdFrom = QString());
    // Party and notes of the newest `limit` documents after skipping `offset`.
    std::vector<DocumentArchiveText> archiveTexts(const QString &tenantId, int offset, int limit);
    // Party and notes of the documents with these ids (any order).
    std::vector<DocumentArchiveText> archiveTexts(const QString &tenantId, const QStringList &ids);
    // The full documents with these ids, in the order of the ids given
    // (ids not stored are left out).
    std::vector<FinancialDocument> documentsByIds(const QString &tenantId, const QStringList &ids);
    // The cards: paid, open, purchase orders and quotations, and the count.
    DocumentArchiveFigures archiveFigures(const QString &tenantId);
    // Equal stamps: no document was written or deleted in between.
    DocumentArchiveStamp documentsStamp();

    // --- conversions and statements (each one write scope) ---
    // A copy of the stored quotation as a new "sent" invoice with the next
    // invoice number, its notes "Converted from …"; the fiscal stamp and the
    // payment keys of the quotation's metadata are not carried over. The
    // quotation is then marked "paid" (invoiced). Refused for anything but a
    // quotation not yet converted.
    bool convertQuoteToInvoice(const QString &tenantId, const QString &quoteKey, FinancialDocument *invoice,
                               QString *error = nullptr);
    // An unpaid supplier bill for the stored purchase order's total (Cost of
    // Goods Sold, due in 30 days); the order is then marked "paid" (billed).
    // Refused once the order is billed or fully received, and once any goods
    // came in against it (their own bills already carry them).
    bool convertLpoToBill(const QString &tenantId, const QString &lpoKey, ExpenseBill *bill,
                          QString *error = nullptr);
    // Stores the statement as a "financial_statement" document numbered
    // PREFIX-yyyyMM-NNNN (one series for all kinds), with its headline total
    // and its period kept in the metadata ("statement_kind", "period_from",
    // "period_to").
    bool archiveFinancialStatement(const QString &tenantId, const StatementSnapshot &snapshot,
                                   FinancialDocument *archived, QString *error = nullptr);
    // The headline total of a statement kind: the sum of the asset balances
    // for a balance sheet, the trial balance's debit column for the others.
    double statementHeadlineTotal(const QString &tenantId, const QString &kind);
    // How far the books are from balancing: assets less liabilities and
    // equity for a balance sheet, the trial balance's debit column less its
    // credit column for the others. 0 when they balance.
    double statementVariance(const QString &tenantId, const QString &kind);
    // "TB", "BS", "PNL", "AP", "AR", "VAT"; empty for an unknown kind.
    static QString statementNumberPrefix(const QString &kind);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    ExpensePort &m_expensePort;
    JournalPort &m_journalPort;
    BalancesReader m_balances;
    DocumentParties &m_parties;
    // The archive's cards as last worked out, and the documents' stamp then:
    // a change elsewhere (a customer saved, a product counted) reads nothing
    // of the archive again.
    struct FiguresCache {
        TableStamp stamp;
        QString tenant;
        DocumentArchiveFigures figures;
    } m_figuresCache;
};

} // namespace solvanta
