#include "data/ledger/Suppliers.h"

#include <QJsonObject>
#include <QMutexLocker>

#include <sqlite3.h>

namespace solvanta {

Suppliers::Suppliers(const DataContext &ctx) : m_core(ctx.core) {}

std::vector<Vendor> Suppliers::listVendors(const QString &tenantId)
{
    std::vector<Vendor> out;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.connection()) return out;
    SqlStatement q(
        m_core.connection(),
        "SELECT id, tenant_id, name, contact_person, phone_enc, email_enc, tax_id_enc, payment_terms, "
        "default_expense_code, opening_balance, notes_enc, updated_at FROM vendors "
        "WHERE tenant_id = ? ORDER BY name COLLATE NOCASE ASC;");
    q.bind(1, tenantId);
    while (q.next()) {
        Vendor v;
        v.id = q.text(0);
        v.tenant_id = q.text(1);
        v.name = q.text(2);
        v.contact_person = q.text(3);
        const QString context = QStringLiteral("vendor:") + v.id;
        v.phone = m_core.decryptField(q.text(4), context);
        v.email = m_core.decryptField(q.text(5), context);
        v.tax_id = m_core.decryptField(q.text(6), context);
        v.payment_terms = q.text(7);
        v.default_expense_code = q.text(8);
        v.opening_balance = q.real(9);
        v.notes = m_core.decryptField(q.text(10), context);
        v.updated_at = q.text(11);
        out.push_back(std::move(v));
    }
    return out;
}

bool Suppliers::writeVendor(WriteScope &scope, Vendor &v, bool enqueue, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    if (v.tenant_id.isEmpty()) v.tenant_id = m_core.currentTenantId();
    if (v.id.isEmpty() && !v.name.isEmpty()) {
        // Names are plain columns: the lookup needs no decryption.
        SqlStatement q(scope.connection(),
                       "SELECT id, name FROM vendors WHERE tenant_id = ? ORDER BY name COLLATE NOCASE ASC;");
        q.bind(1, v.tenant_id);
        while (q.next()) {
            if (q.text(1).compare(v.name, Qt::CaseInsensitive) == 0) {
                v.id = q.text(0);
                break;
            }
        }
    }
    if (v.id.isEmpty()) v.id = VaultCore::newUuid();
    if (v.updated_at.isEmpty()) v.updated_at = m_core.nowIso();

    const QString context = QStringLiteral("vendor:") + v.id;
    bool ok1 = true, ok2 = true, ok3 = true, ok4 = true;
    const QString phone = m_core.encryptField(v.phone, context, &ok1);
    const QString email = m_core.encryptField(v.email, context, &ok2);
    const QString taxId = m_core.encryptField(v.tax_id, context, &ok3);
    const QString notes = m_core.encryptField(v.notes, context, &ok4);
    if (!ok1 || !ok2 || !ok3 || !ok4) return fail(QStringLiteral("The supplier could not be encrypted."));
    SqlStatement stmt(
        scope.connection(),
        "INSERT INTO vendors (id, tenant_id, name, contact_person, phone_enc, email_enc, "
        "tax_id_enc, payment_terms, default_expense_code, opening_balance, notes_enc, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET name = excluded.name, "
        "contact_person = excluded.contact_person, phone_enc = excluded.phone_enc, "
        "email_enc = excluded.email_enc, tax_id_enc = excluded.tax_id_enc, "
        "payment_terms = excluded.payment_terms, "
        "default_expense_code = excluded.default_expense_code, "
        "opening_balance = excluded.opening_balance, notes_enc = excluded.notes_enc, "
        "updated_at = excluded.updated_at;");
    stmt.bind(1, v.id).bind(2, v.tenant_id).bind(3, v.name).bind(4, v.contact_person);
    stmt.bind(5, phone).bind(6, email).bind(7, taxId);
    stmt.bind(8, v.payment_terms.isEmpty() ? QStringLiteral("Net 30") : v.payment_terms);
    stmt.bind(9, v.default_expense_code.isEmpty() ? QStringLiteral("5000") : v.default_expense_code);
    stmt.bind(10, v.opening_balance).bind(11, notes).bind(12, v.updated_at);
    if (!stmt.exec()) return fail(QStringLiteral("The supplier could not be saved."));
    if (enqueue) {
        // Contact details stay on this device: they are not part of the payload.
        QJsonObject payload;
        payload.insert(QStringLiteral("id"), v.id);
        payload.insert(QStringLiteral("name"), v.name);
        payload.insert(QStringLiteral("payment_terms"), v.payment_terms);
        payload.insert(QStringLiteral("default_expense_code"), v.default_expense_code);
        payload.insert(QStringLiteral("opening_balance"), v.opening_balance);
        if (!scope.enqueueOutbox(v.tenant_id, QStringLiteral("vendor"), v.id, v.id, QStringLiteral("upsert"),
                                 payload))
            return fail(QStringLiteral("The supplier could not be queued for sync."));
    }
    return true;
}

bool Suppliers::saveVendor(const Vendor &vendor, bool enqueue, QString *error)
{
    Vendor v = vendor;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The supplier could not be saved."))) return false;
    if (!writeVendor(scope, v, enqueue, error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved supplier ") + v.name);
    return scope.commit(error, QStringLiteral("The supplier could not be saved."));
}

} // namespace solvanta
