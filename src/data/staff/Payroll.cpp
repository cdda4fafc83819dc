#include "data/staff/Payroll.h"

#include "data/store/OperationErrors.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>

namespace solvanta {

Payroll::Payroll(const DataContext &ctx) : m_core(ctx.core) {}

namespace {

double amountOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : 0.0;
}

} // namespace

std::vector<PayrollPayment> Payroll::listPayrollPayments(const QString &tenantId)
{
    std::vector<PayrollPayment> out;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.connection()) return out;
    SqlStatement q(
        m_core.connection(),
        "SELECT id, tenant_id, staff_member_id, staff_name, pay_period, payload_enc, status, paid_at "
        "FROM payroll_payments WHERE tenant_id = ? ORDER BY pay_period DESC;");
    q.bind(1, tenantId);
    while (q.next()) {
        PayrollPayment p;
        p.id = q.text(0);
        p.tenant_id = q.text(1);
        p.staff_member_id = q.text(2);
        p.staff_name = q.text(3);
        p.pay_period = q.text(4);
        // A payload that does not decrypt or parse lists with all amounts 0.
        const QJsonObject amounts =
            QJsonDocument::fromJson(
                m_core.decryptField(q.text(5), QStringLiteral("payroll:") + p.id).toUtf8())
                .object();
        p.basic_salary = amountOf(amounts, "basic_salary");
        p.allowances = amountOf(amounts, "allowances");
        p.deductions = amountOf(amounts, "deductions");
        p.net_pay = amountOf(amounts, "net_pay");
        p.status = q.text(6);
        p.paid_at = q.text(7);
        out.push_back(std::move(p));
    }
    return out;
}

bool Payroll::savePayrollPayment(const PayrollPayment &p, bool enqueue, QString *error)
{
    {
        WriteScope scope(m_core);
        if (!scope.began(error, QStringLiteral("The payroll payment could not be saved."))) return false;
        QJsonObject amounts;
        amounts.insert(QStringLiteral("basic_salary"), p.basic_salary);
        amounts.insert(QStringLiteral("allowances"), p.allowances);
        amounts.insert(QStringLiteral("deductions"), p.deductions);
        amounts.insert(QStringLiteral("net_pay"), p.net_pay);
        bool ok = true;
        const QString payloadEnc =
            m_core.encryptField(QString::fromUtf8(QJsonDocument(amounts).toJson(QJsonDocument::Compact)),
                                QStringLiteral("payroll:") + p.id, &ok);
        // Pay is personal: without a sealed payload nothing is stored.
        if (!ok || payloadEnc.isEmpty())
            return fail(error, QStringLiteral("The payroll payment could not be encrypted."));

        SqlStatement stmt(
            scope.connection(),
            "INSERT INTO payroll_payments (id, tenant_id, staff_member_id, staff_name, pay_period, "
            "payload_enc, status, paid_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT(id) DO UPDATE SET payload_enc = excluded.payload_enc, "
            "status = excluded.status, paid_at = excluded.paid_at;");
        stmt.bind(1, p.id).bind(2, p.tenant_id).bind(3, p.staff_member_id).bind(4, p.staff_name);
        stmt.bind(5, p.pay_period).bind(6, payloadEnc).bind(7, p.status).bind(8, p.paid_at);
        if (!stmt.exec()) return fail(error, QStringLiteral("The payroll payment could not be saved."));
        if (enqueue) {
            QJsonObject payload;
            payload.insert(QStringLiteral("staff_member_id"), p.staff_member_id);
            payload.insert(QStringLiteral("staff_name"), p.staff_name);
            payload.insert(QStringLiteral("pay_period"), p.pay_period);
            payload.insert(QStringLiteral("basic_salary"), p.basic_salary);
            payload.insert(QStringLiteral("allowances"), p.allowances);
            payload.insert(QStringLiteral("deductions"), p.deductions);
            payload.insert(QStringLiteral("net_pay"), p.net_pay);
            payload.insert(QStringLiteral("status"), p.status);
            payload.insert(QStringLiteral("paid_at"),
                           p.paid_at.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(p.paid_at));
            if (!scope.enqueueOutbox(p.tenant_id, QStringLiteral("payroll_payment"), p.id, p.id,
                                     QStringLiteral("upsert"), payload))
                return fail(error, QStringLiteral("The payroll payment could not be queued for sync."));
        }
        scope.dataChanged();
        return scope.commit(error, QStringLiteral("The payroll payment could not be saved."));
    }
}

} // namespace solvanta
