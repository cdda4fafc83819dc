/*
 * Reads one tenant's suppliers and saves a supplier together with an optional sync entry. The
 * reads take the vault mutex themselves and come back empty when there is no connection, so a
 * caller cannot tell a closed vault from a tenant without suppliers. The save works inside a write
 * scope the caller owns: it fills in defaults, hands the row to the base table's upsert, turns the
 * result into a message and then queues the payload.
 */
#include "data/tables/VendorsTable.h"

#include <QMutexLocker>

namespace solvanta {

std::vector<Vendor> VendorsTable::list(const QString &tenantId)
{
    std::vector<Vendor> out;
    QMutexLocker lock(&mutex());
    if (!connection()) return out;
    SqlStatement q(connection(),
                   selectSql() + QStringLiteral("WHERE tenant_id = ? ORDER BY name COLLATE NOCASE ASC;"));
    q.bind(1, tenantId);
    while (q.next())
        out.push_back(readRow(q));
    return out;
}

QString VendorsTable::idByName(const QString &tenantId, const QString &name)
{
    if (name.isEmpty()) return {};
    QMutexLocker lock(&mutex());
    if (!connection()) return {};
    // Names are plain columns: the lookup opens nothing.
    SqlStatement q(connection(),
                   "SELECT id, name FROM vendors WHERE tenant_id = ? ORDER BY name COLLATE NOCASE ASC;");
    q.bind(1, tenantId);
    // Blanks at the ends and runs of blanks inside do not tell names apart.
    const QString key = name.simplified();
    // SQL only narrows by tenant and sorts; names are compared here because NOCASE folds ASCII
    // letters only and does not collapse blanks. "  Acme   Ltd " becomes "Acme Ltd" and matches a
    // stored "ACME LTD". With several matches the first in name order wins.
    while (q.next()) {
        if (q.text(1).simplified().compare(key, Qt::CaseInsensitive) == 0) return q.text(0);
    }
    return {};
}

QJsonObject VendorsTable::outboxPayload(const Vendor &v)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("id"), v.id);
    payload.insert(QStringLiteral("name"), v.name);
    payload.insert(QStringLiteral("payment_terms"), v.payment_terms);
    payload.insert(QStringLiteral("default_expense_code"), v.default_expense_code);
    payload.insert(QStringLiteral("opening_balance"), v.opening_balance);
    return payload;
}

bool VendorsTable::upsert(WriteScope &scope, const Vendor &v, bool enqueue, QString *error)
{
    // Returns false every time, so a refusal is a single return statement; a null error pointer
    // just drops the text.
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    // The defaults go into a copy, so the caller's supplier keeps its empty fields.
    Vendor row = v;
    if (row.payment_terms.isEmpty()) row.payment_terms = QStringLiteral("Net 30");
    if (row.default_expense_code.isEmpty()) row.default_expense_code = QStringLiteral("5000");
    QString message;
    switch (upsertRow(scope, row, &message)) {
    case UpsertResult::Written:
        break;
    case UpsertResult::NotSealed:
        return fail(QStringLiteral("The supplier could not be encrypted."));
    case UpsertResult::OtherBusiness:
        return fail(QStringLiteral("This supplier belongs to another business and was not changed."));
    case UpsertResult::Invalid:
        return fail(QStringLiteral("The supplier could not be saved: %1").arg(message));
    default:
        return fail(QStringLiteral("The supplier could not be saved."));
    }
    // The payload carries the supplier as given.
    if (enqueue && !scope.enqueueOutbox(v.tenant_id, QStringLiteral("vendor"), v.id, v.id,
                                        QStringLiteral("upsert"), outboxPayload(v)))
        return fail(QStringLiteral("The supplier could not be queued for sync."));
    return true;
}

} // namespace solvanta
