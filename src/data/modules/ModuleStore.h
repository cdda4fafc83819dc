// What the business module stores share beyond the collection mechanics: an
// action on one stored record, or the addition of a new one, that writes the
// collection together with the documents, journals and stock it posts in one
// write scope, so the record and its postings commit or roll back together.
#pragma once

#include "data/documents/Documents.h"
#include "data/ledger/Journals.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"

#include <algorithm>
#include <vector>

namespace solvanta {

class ModuleStore {
public:
    ModuleStore(const DataContext &ctx, Documents &documents, Journals &journals);

public:
    // Fills id, tenant, reference (one above the highest used), currency and
    // created_at where the record leaves them empty.
    template <class T>
    void fillNewRecord(const CollectionRules<T> &rules, const StoredCollection &loaded,
                       const std::vector<T> &records, T &record);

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
    // Inserts it, queued for sync, in the scope.
    bool writeModuleDocument(WriteScope &scope, const FinancialDocument &doc, QString *error);
    // Numbers, checks and writes a journal, queued for sync, in the scope.
    bool writeModuleJournal(WriteScope &scope, JournalEntry &entry, QString *error);

    // The product as the scope sees it, refused when it is unknown or keeps
    // its stock per variant (these modules name no variant).
    bool readStockProduct(const QString &tenant, const QString &itemId, InventoryItem *product,
                          QString *error);
    // Moves a product's stock by `delta` in the scope when it keeps stock; a
    // product that keeps none is left as it is. False with the reason.
    bool moveModuleStock(WriteScope &scope, const QString &tenant, const InventoryItem &product, double delta,
                         QString *error);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    Documents &m_documents;
    Journals &m_journals;
};

// A document line whose price carries no tax, for documents whose totals
// carry none.
DocumentLineItem untaxedLine(const QString &name, const QString &unit, double qty, double unitPrice);
JournalLine journalLine(const QString &code, const QString &name, double debit, double credit,
                        const QString &memo);
// To the cent, as amounts are stored.
double centsOf(double amount);

// ---- templates ----

template <class T>
void ModuleStore::fillNewRecord(const CollectionRules<T> &rules, const StoredCollection &loaded,
                                const std::vector<T> &records, T &record)
{
    if constexpr (requires { record.id; }) {
        if (record.id.isEmpty()) record.id = VaultCore::newUuid();
    }
    if constexpr (requires { record.tenant_id; }) record.tenant_id = loaded.tenantId;
    if (rules.reference && rules.referenceFormat && (record.*rules.reference).isEmpty()) {
        const QString format = QString::fromUtf8(rules.referenceFormat);
        const QString stem = format.left(format.indexOf(QStringLiteral("%1")));
        QStringList used;
        for (const T &r : records)
            used.append(r.*rules.reference);
        record.*rules.reference =
            format.arg(padSequence(highestSequenceIn(used, stem) + 1, rules.referenceWidth));
    }
    if (rules.currency && (record.*rules.currency).isEmpty())
        record.*rules.currency = m_store.collectionCurrency();
    if (rules.createdAt && (record.*rules.createdAt).isEmpty()) record.*rules.createdAt = m_core.nowIso();
}

template <class T, class Act>
bool ModuleStore::actOnRecord(const CollectionRules<T> &rules, const QString &tenantId, const QString &id,
                              const QString &notFound, Act &&act, QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    const StoredCollection loaded = m_store.readCollectionList(rules.prefix, tenant, rules.label);
    if (!loaded.readable) {
        if (error) *error = CollectionStore::unreadableMessage(loaded);
        return false;
    }
    std::vector<T> records = CollectionStore::recordsOf<T>(loaded);
    auto it = std::find_if(records.begin(), records.end(), [&](const T &r) { return r.id == id; });
    if (it == records.end()) {
        if (error) *error = notFound;
        return false;
    }
    if (!act(scope, tenant, *it, records, error)) return false;
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(records), error)) return false;
    if (rules.notify) scope.dataChanged();
    return scope.commit(error, QStringLiteral("The %1 could not be saved to the vault.").arg(loaded.label));
}

template <class T, class Act>
bool ModuleStore::addRecord(const CollectionRules<T> &rules, const QString &tenantId, T &record, Act &&act,
                            QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    const StoredCollection loaded = m_store.readCollectionList(rules.prefix, tenant, rules.label);
    if (!loaded.readable) {
        if (error) *error = CollectionStore::unreadableMessage(loaded);
        return false;
    }
    std::vector<T> records = CollectionStore::recordsOf<T>(loaded);
    T filled = record;
    fillNewRecord(rules, loaded, records, filled);
    if (!act(scope, tenant, filled, records, error)) return false;
    if (rules.appendNew)
        records.push_back(filled);
    else
        records.insert(records.begin(), filled);
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(records), error)) return false;
    if (rules.notify) scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The %1 could not be saved to the vault.").arg(loaded.label)))
        return false;
    record = filled;
    return true;
}

} // namespace solvanta
