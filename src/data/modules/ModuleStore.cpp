/*
 * Gives the module stores their shared steps for posting inside a write scope the caller has
 * already opened: documents, journals, supplier bills and stock moves. The write helpers return
 * false with a reason as soon as a step fails and never commit or roll back themselves. A caller
 * passes that false on from its act, so actOnRecord or addRecord leaves the scope uncommitted and
 * what was written before the failure is dropped too. Small builders for document lines, journal
 * lines and rounded amounts complete the set.
 */
#include "data/modules/ModuleStore.h"
#include "vault/StockMoves.h"
#include "data/accounts/VendorLinks.h"

#include <algorithm>
#include <cmath>

namespace solvanta {

ModuleStore::ModuleStore(const DataContext &ctx, Documents &documents, Journals &journals, StockPort &stock)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_documents(documents),
      m_journals(journals), m_stock(stock)
{
}

// Builds the document in memory only; nothing is stored until writeModuleDocument gets it. The id
// is copied to local_uuid, so both hold the same new UUID.
FinancialDocument ModuleStore::moduleDocument(const QString &tenant, const QString &docType,
                                              const QString &status, const QString &currency)
{
    FinancialDocument doc;
    doc.id = VaultCore::newUuid();
    doc.local_uuid = doc.id;
    doc.tenant_id = tenant;
    doc.doc_type = docType;
    doc.doc_number = m_documents.nextDocumentNumber(tenant, docType);
    doc.status = status;
    doc.currency = currency;
    return doc;
}

bool ModuleStore::writeModuleDocument(WriteScope &scope, FinancialDocument &doc, QString *error)
{
    // Linking comes before the write because it may change the document, and the stored row has to
    // carry those links.
    if (!parties().linkCustomer(scope, doc, error) ||
        !linkOrderSupplier(m_core, m_tables, scope, doc, true, error))
        return false;
    if (!m_tables.documents.write(scope, doc, DocumentsTable::Write::InsertOnly, QStringLiteral("upsert"),
                                  error))
        return false;
    scope.committed(QStringLiteral("Saved ") + doc.doc_number);
    return true;
}

bool ModuleStore::writeModuleJournal(WriteScope &scope, JournalEntry &entry, QString *error)
{
    if (!m_journals.prepareJournalEntry(entry, error) ||
        !m_journals.writeJournalRow(scope, entry, true, error))
        return false;
    scope.committed(QStringLiteral("Posted ") + entry.entry_number);
    return true;
}

bool ModuleStore::writeModuleZeroJournal(WriteScope &scope, JournalEntry &entry, QString *error)
{
    // The test is for exactly 0 with no tolerance: two lines of 0/0 pass, while a single line, or
    // any line with a debit of 0.01, is refused.
    if (entry.lines.size() < 2 || std::any_of(entry.lines.begin(), entry.lines.end(), [](const JournalLine &l) {
            return std::abs(l.debit) > 0.0 || std::abs(l.credit) > 0.0;
        })) {
        if (error) *error = QStringLiteral("A journal of nothing moved has two or more lines of 0.");
        return false;
    }
    // prepareJournalEntry is not called on this path, so the blanks are filled here. The tenant is
    // settled before the number, since the number is drawn for entry.tenant_id.
    entry.total_debit = entry.total_credit = 0.0;
    if (entry.tenant_id.isEmpty()) entry.tenant_id = m_core.currentTenantId();
    if (entry.id.isEmpty()) entry.id = VaultCore::newUuid();
    if (entry.entry_number.isEmpty())
        entry.entry_number = m_journals.nextLedgerReference(entry.tenant_id, QStringLiteral("JRN"));
    if (entry.entry_date.isEmpty()) entry.entry_date = m_core.todayIso();
    if (entry.created_at.isEmpty()) entry.created_at = m_core.nowIso();
    if (!m_journals.writeJournalRow(scope, entry, true, error)) return false;
    scope.committed(QStringLiteral("Posted ") + entry.entry_number);
    return true;
}

bool ModuleStore::writeModuleBill(WriteScope &scope, ExpenseBill &bill, QString *error)
{
    if (bill.id.isEmpty()) bill.id = VaultCore::newUuid();
    // Only a record_type of exactly "bill" draws a BILL number; any other value, blank included,
    // draws EXP. A number already set is kept.
    if (bill.ref_number.isEmpty())
        bill.ref_number = m_journals.nextLedgerReference(
            bill.tenant_id, bill.record_type == QLatin1String("bill") ? QStringLiteral("BILL") : QStringLiteral("EXP"));
    if (bill.expense_date.isEmpty()) bill.expense_date = m_core.todayIso();
    // Runs after the expense date is settled, so a bill with both dates blank is due today.
    if (bill.due_date.isEmpty()) bill.due_date = bill.expense_date;
    if (bill.currency.isEmpty()) bill.currency = QStringLiteral("KES");
    bill.updated_at = m_core.nowIso();
    if (!parties().linkVendor(scope, bill, error) || !m_tables.expenseBills.upsert(scope, bill, true, error))
        return false;
    scope.committed(QStringLiteral("Saved ") + bill.ref_number);
    return true;
}

// Fills product only on success, so a refusal leaves the caller's copy untouched. Null is accepted
// when only the check is wanted.
bool ModuleStore::readStockProduct(const QString &tenant, const QString &itemId, InventoryItem *product,
                                   QString *error)
{
    InventoryItem item;
    if (itemId.isEmpty() || !m_tables.inventory.readById(tenant, itemId, &item)) {
        if (error) *error = QStringLiteral("The product was not found in the catalogue.");
        return false;
    }
    if (!item.variants.isEmpty()) {
        if (error) *error = InventoryTable::variantStockRefusal(item);
        return false;
    }
    if (product) *product = item;
    return true;
}

// Takes a product already passed by readStockProduct, as no variant is named here. Returning true
// for an untracked product lets the caller's posting go on without a stock row.
bool ModuleStore::moveModuleStock(WriteScope &scope, const QString &tenant, const InventoryItem &product,
                                  double delta, const stockmoves::Reason &why, QString *error)
{
    if (!product.track_inventory) return true;
    return m_stock.adjustStockIn(scope, tenant, product.id, QString(), delta, why, error);
}

DocumentLineItem untaxedLine(const QString &name, const QString &unit, double qty, double unitPrice)
{
    DocumentLineItem line;
    line.name = name;
    line.unit = unit;
    line.qty = qty;
    line.unit_price = unitPrice;
    line.tax_rate = 0;
    return line;
}

JournalLine journalLine(const QString &code, const QString &name, double debit, double credit,
                        const QString &memo)
{
    JournalLine line;
    line.account_code = code;
    line.account_name = name;
    line.debit = debit;
    line.credit = credit;
    line.memo = memo;
    return line;
}

// Halves round away from zero: 12.346 becomes 12.35 and -0.125 becomes -0.13.
double centsOf(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

} // namespace solvanta
