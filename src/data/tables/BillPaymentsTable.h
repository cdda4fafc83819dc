// The owner of `bill_payments`: one row per payment made on an expense or a
// supplier bill (the bill, the day, the amount and the account the money left
// from). A bill keeps only its last paying account, so the ledger takes each
// payment's own account from here; a bill without rows is paid as its record
// says. The figures stay plain, as on the bill itself.
#pragma once

#include "vault/TableAccess.h"
#include "vault/WriteScope.h"

#include <QHash>
#include <QString>

#include <vector>

namespace solvanta {

struct BillPayment {
    QString id;
    QString bill_id;
    QString payment_date; // "yyyy-MM-dd"
    double amount = 0;
    QString account_code;
    QString payment_method;
};

class BillPaymentsTable : public TableAccess {
public:
    using TableAccess::TableAccess;

    // --- writes, in the caller's scope ---
    bool insert(WriteScope &scope, const QString &tenantId, const BillPayment &payment);
    bool deleteForBill(WriteScope &scope, const QString &tenantId, const QString &billId);
    bool deletePayment(WriteScope &scope, const QString &tenantId, const QString &paymentId);

    // --- reads (take the vault lock themselves) ---
    // Every payment row of the tenant whose bill still exists and is not
    // void, grouped by bill id, oldest first.
    QHash<QString, std::vector<BillPayment>> byBill(const QString &tenantId);
    std::vector<BillPayment> forBill(const QString &tenantId, const QString &billId);
};

} // namespace solvanta
