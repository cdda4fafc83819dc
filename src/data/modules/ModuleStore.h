// What the business module stores share beyond the collection mechanics: an
// action on one stored record, or the addition of a new one, that writes the
// collection together with the documents, journals and stock it posts in one
// write scope, so the record and its postings commit or roll back together.
#pragma once

#include "data/accounts/DocumentParties.h"
#include "vault/StockMoves.h"
#include "data/documents/Documents.h"
#include "data/ledger/Journals.h"
#include "data/ports/StockPort.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/Accounting.h"

#include <algorithm>
#include <vector>

namespace solvanta {

class ModuleStore {
public:
    // `stock` is only used once the domains are all made: it may be made after this.
    ModuleStore(const DataContext &ctx, Documents &documents, Journals &journals, StockPort &stock);

public:
    // Opens a scope, loads the collection, finds the record by id and runs
    // `act(scope, tenant, record, records, error)`; when it returns true the
    // list is written back in the same scope and committed. Anything the act
    // wrote rolls back with a refusal.
    template <class T, class Act>
    bool actOnRecord(const CollectionRules<T> &rules, const QString &tenantId, const QString &id,
                     const QString &notFound, Act &&act, QString *error);

    // The same for a new record: `act(scope, tenant, record, records, error)`
    // runs after the record is filled in and before it is inserted at the
    // front (or appended, as the rules say).
    template <class T, class Act>
    bool addRecord(const CollectionRules<T> &rules, const QString &tenantId, T &record, Act &&act,
                   QString *error);

    // A new document of the tenant, numbered, in the given state; the lines
    // and totals are the caller's.
    FinancialDocument moduleDocument(const QString &tenant, const QString &docType, const QString &status,
                                     const QString &currency);
    // Inserts it, queued for sync, in the scope; a sales document naming a
    // customer is linked to it first, and a purchase order's supplier found
    // or added (see DocumentParties), so `doc` comes back as stored.
    bool writeModuleDocument(WriteScope &scope, FinancialDocument &doc, QString *error);
    // Numbers, checks and writes a journal, queued for sync, in the scope.
    bool writeModuleJournal(WriteScope &scope, JournalEntry &entry, QString *error);
    // The same for a record of nothing moved (every line 0): numbered and
    // written as it stands. A line with an amount is refused.
    bool writeModuleZeroJournal(WriteScope &scope, JournalEntry &entry, QString *error);
    // Numbers a supplier bill (the tenant, dates and currency filled in when
    // blank), links its supplier (found or added) and writes it, queued for
    // sync, in the scope.
    bool writeModuleBill(WriteScope &scope, ExpenseBill &bill, QString *error);

    // The product as the scope sees it, refused when it is unknown or keeps
    // its stock per variant (these modules name no variant).
    bool readStockProduct(const QString &tenant, const QString &itemId, InventoryItem *product,
                          QString *error);
    // Moves a product's stock by `delta` in the scope when it keeps stock, as
    // a stock adjustment does (its outbox row and "stock_adjust" audit entry
    // with it); a product that keeps none is left as it is. `why`: the
    // reason of the stock move. False with the reason it failed.
    bool moveModuleStock(WriteScope &scope, const QString &tenant, const InventoryItem &product, double delta,
                         const stockmoves::Reason &why, QString *error);

    // The customers and suppliers the documents and bills name.
    DocumentParties &parties() { return m_documents.parties(); }

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    Documents &m_documents;
    Journals &m_journals;
    StockPort &m_stock;
};

// A document line whose price carries no tax, for documents whose totals
// carry none.
DocumentLineItem untaxedLine(const QString &name, const QString &unit, double qty, double unitPrice);
JournalLine journalLine(const QString &code, const QString &name, double debit, double credit,
                        const QString &memo);
// To the cent, as amounts are stored.
double centsOf(double amount);

// ---- templates ----

template <class T, class Act>
bool ModuleStore::actOnRecord(const CollectionRules<T> &rules, const QString &tenantId, const QString &id,
                              const QString &notFound, Act &&act, QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    parties().prepare(tenant);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    const bool acted = m_store.editCollection(
        scope, rules, tenant,
        [&](std::vector<T> &records, const ScopedCollection &, QString *why) {
            const auto it =
                std::find_if(records.begin(), records.end(), [&](const T &r) { return r.id == id; });
            if (it == records.end()) {
                if (why) *why = notFound;
                return false;
            }
            return bool(act(scope, tenant, *it, records, why));
        },
        error);
    if (!acted) return false;
    return scope.commit(
        error, QStringLiteral("The %1 could not be saved to the vault.").arg(QString::fromUtf8(rules.label)));
}

template <class T, class Act>
bool ModuleStore::addRecord(const CollectionRules<T> &rules, const QString &tenantId, T &record, Act &&act,
                            QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    parties().prepare(tenant);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    T filled = record;
    const bool added = m_store.editCollection(
        scope, rules, tenant,
        [&](std::vector<T> &records, const ScopedCollection &, QString *why) {
            m_store.fillNewRecord(rules, tenant, records, filled);
            if (!act(scope, tenant, filled, records, why)) return false;
            if (rules.appendNew)
                records.push_back(filled);
            else
                records.insert(records.begin(), filled);
            return true;
        },
        error);
    if (!added) return false;
    if (!scope.commit(
            error,
            QStringLiteral("The %1 could not be saved to the vault.").arg(QString::fromUtf8(rules.label))))
        return false;
    record = filled;
    return true;
}

} // namespace solvanta
