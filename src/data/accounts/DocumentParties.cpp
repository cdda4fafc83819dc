#include "data/accounts/DocumentParties.h"

#include "data/accounts/VendorLinks.h"

#include "data/tables/DataTables.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace solvanta {

namespace {

constexpr const char *kCustomersTable = "customers";

// The phone key a lookup compares: only a number long enough to tell
// customers apart (more than six digits), as the till compares them.
QString matchingPhoneKey(const QString &phone)
{
    const QString key = Customer::phoneKey(phone);
    return key.size() > 6 ? key : QString();
}

} // namespace

DocumentParties::DocumentParties(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

bool DocumentParties::isSalesDocument(const QString &docType)
{
    return docType == QLatin1String("receipt") || docType == QLatin1String("invoice") ||
           docType == QLatin1String("debit_note") || docType == QLatin1String("quote") ||
           docType == QLatin1String("credit_note");
}

bool DocumentParties::isWalkInName(const QString &name)
{
    const QString key = Customer::nameKey(name);
    return key.isEmpty() || key.startsWith(QLatin1String("walk-in"));
}

void DocumentParties::prepare(const QString &tenantId)
{
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return;
    const TableStamp now = m_tables.versions.tableStamp(kCustomersTable);
    // Inside a transaction the committed table cannot be told apart from
    // what the transaction wrote: the lookups check for themselves.
    if (!now.valid) return;
    // No scope is open, so nothing added in one is still pending: a scope
    // that committed merged its additions, one that rolled back took them.
    m_added.clear();
    m_addedChanges = 0;
    if (m_index.tenantId == tenantId && m_index.stamp == now) return;
    TableStamp read;
    const std::vector<Customer> &rows = m_tables.customers.rows(tenantId, &read);
    m_index = Index{};
    m_index.tenantId = tenantId;
    m_index.stamp = read;
    m_index.byPhone.reserve(qsizetype(rows.size()));
    m_index.byName.reserve(qsizetype(rows.size()));
    for (const Customer &c : rows) {
        const QString phone = Customer::phoneKey(c.phone);
        if (!phone.isEmpty() && !m_index.byPhone.contains(phone)) m_index.byPhone.insert(phone, c.id);
        const QString name = Customer::nameKey(c.name);
        if (!name.isEmpty() && !m_index.byName.contains(name)) m_index.byName.insert(name, c.id);
    }
}

bool DocumentParties::indexHolds(const QString &tenantId)
{
    if (m_index.tenantId != tenantId || !m_index.stamp.valid) return false;
    const TableStamp now = m_tables.versions.scopeStamp(kCustomersTable);
    return now.valid && now.generation == m_index.stamp.generation &&
           now.dataVersion == m_index.stamp.dataVersion && now.changes == m_index.stamp.changes + m_addedChanges;
}

QString DocumentParties::findInScope(const QString &tenantId, const QString &phoneKey, const QString &nameKey)
{
    if (!indexHolds(tenantId)) return findByReading(tenantId, phoneKey, nameKey);
    // The index holds the rows committed before the scope; the customers
    // added in it come after them in table order.
    QString id;
    if (!phoneKey.isEmpty()) {
        id = m_index.byPhone.value(phoneKey);
        for (auto it = m_added.cbegin(); id.isEmpty() && it != m_added.cend(); ++it)
            if (it->phoneKey == phoneKey) id = it->id;
    }
    if (id.isEmpty() && !nameKey.isEmpty()) {
        id = m_index.byName.value(nameKey);
        for (auto it = m_added.cbegin(); id.isEmpty() && it != m_added.cend(); ++it)
            if (it->nameKey == nameKey) id = it->id;
    }
    if (id.isEmpty()) return id;
    // One read by id confirms the match as the scope sees the row; a row
    // that is gone or changed means the index is not the table after all.
    Customer found;
    if (m_tables.customers.readById(tenantId, id, &found) &&
        ((!phoneKey.isEmpty() && Customer::phoneKey(found.phone) == phoneKey) ||
         (!nameKey.isEmpty() && Customer::nameKey(found.name) == nameKey)))
        return id;
    m_index = Index{};
    m_added.clear();
    m_addedChanges = 0;
    return findByReading(tenantId, phoneKey, nameKey);
}

QString DocumentParties::findByReading(const QString &tenantId, const QString &phoneKey, const QString &nameKey)
{
    // Read as the scope sees it, kept nowhere: the scope may still roll back.
    const std::vector<Customer> rows = m_tables.customers.readAll(tenantId);
    if (!phoneKey.isEmpty())
        for (const Customer &c : rows)
            if (Customer::phoneKey(c.phone) == phoneKey) return c.id;
    if (!nameKey.isEmpty())
        for (const Customer &c : rows)
            if (Customer::nameKey(c.name) == nameKey) return c.id;
    return {};
}

bool DocumentParties::addCustomer(WriteScope &scope, const Customer &customer, QString *error)
{
    const bool tracked = indexHolds(customer.tenant_id);
    const qint64 before = tracked ? m_tables.versions.scopeStamp(kCustomersTable).changes : 0;
    QString why;
    if (!m_tables.customers.upsert(scope, customer, true, &why)) {
        if (error) *error = QStringLiteral("The customer %1 could not be added (%2); nothing was saved.")
                                .arg(customer.name, why);
        return false;
    }
    if (!tracked) return true; // the index is read again when next prepared
    const TableStamp after = m_tables.versions.scopeStamp(kCustomersTable);
    if (!after.valid) return true;
    m_added.push_back({customer.id, Customer::phoneKey(customer.phone), Customer::nameKey(customer.name)});
    m_addedChanges += after.changes - before;
    scope.afterCommit([this] { mergeAdded(); });
    return true;
}

void DocumentParties::mergeAdded()
{
    QMutexLocker lock(&m_core.mutex());
    if (m_added.empty()) return;
    const TableStamp now = m_tables.versions.tableStamp(kCustomersTable);
    if (now.valid && now.generation == m_index.stamp.generation && now.dataVersion == m_index.stamp.dataVersion &&
        now.changes == m_index.stamp.changes + m_addedChanges) {
        for (const Added &a : m_added) {
            if (!a.phoneKey.isEmpty() && !m_index.byPhone.contains(a.phoneKey))
                m_index.byPhone.insert(a.phoneKey, a.id);
            if (!a.nameKey.isEmpty() && !m_index.byName.contains(a.nameKey)) m_index.byName.insert(a.nameKey, a.id);
        }
        m_index.stamp = now;
    }
    m_added.clear();
    m_addedChanges = 0;
}

bool DocumentParties::linkCustomer(WriteScope &scope, FinancialDocument &doc, QString *error)
{
    if (!isSalesDocument(doc.doc_type)) return true;
    const QString phone = doc.customer_phone.trimmed();
    const QString name = isWalkInName(doc.customer_name) ? QString() : doc.customer_name.trimmed();
    if (phone.isEmpty() && name.isEmpty()) return true; // a walk-in
    QJsonObject meta;
    if (!doc.metadata.trimmed().isEmpty()) {
        QJsonParseError parsed;
        const QJsonDocument json = QJsonDocument::fromJson(doc.metadata.toUtf8(), &parsed);
        // Metadata that is not an object is the writer's own: left as it is.
        if (parsed.error != QJsonParseError::NoError || !json.isObject()) return true;
        meta = json.object();
    }
    if (!meta.value(QLatin1String("customer_id")).toString().trimmed().isEmpty()) return true;

    QMutexLocker lock(&m_core.mutex());
    const QString tenant = doc.tenant_id.isEmpty() ? m_core.currentTenantId() : doc.tenant_id;
    QString id = findInScope(tenant, matchingPhoneKey(phone), Customer::nameKey(name));
    if (id.isEmpty()) {
        Customer customer;
        customer.id = VaultCore::newUuid();
        customer.tenant_id = tenant;
        customer.name = name.isEmpty() ? phone : name;
        customer.phone = phone;
        customer.email = doc.customer_email.trimmed();
        if (!addCustomer(scope, customer, error)) {
            scope.fail();
            return false;
        }
        id = customer.id;
    }
    meta.insert(QStringLiteral("customer_id"), id);
    doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return true;
}

bool DocumentParties::linkVendor(WriteScope &scope, ExpenseBill &bill, QString *error)
{
    return linkBillVendor(m_core, m_tables, scope, bill, true, error);
}

} // namespace solvanta
