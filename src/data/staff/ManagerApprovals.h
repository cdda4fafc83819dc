// The approvals a sale may need beyond the cashier's own rights (a used
// M-Pesa code taken again, credit past a customer's limit), as this program
// issued them. An approval is made only here, when a manager's PIN verified
// (or an operator with the right confirmed), bound to one kind, one subject
// (the code, the customer) and the largest amount it covers, and it is good
// for one sale: the sale spends it inside its own write scope. A
// CheckoutApproval filled in by hand carries no token this registry issued and
// approves nothing.
//
// An approval the till's waiting payment relies on (the sale was held, or
// its save failed) is kept in the vault's sealed settings as well, under a
// digest of its token: the cart carries the token, so the approval comes
// back with the cart after a hold or a restart, and it is still spent once,
// inside the sale's own write scope. The token alone, without the grant this
// vault kept, approves nothing.
#pragma once

#include "records/CartLine.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <vector>

namespace solvanta {

class VaultCore;
class WriteScope;

class ManagerApprovals {
public:
    explicit ManagerApprovals(VaultCore &core) : m_core(core) {}

    struct Grant {
        QString tenantId;
        QString eventType;
        QString subject;
        double amount = 0;
        QString what;     // what was approved, as the approver saw it
        QString approver; // who approved it
    };

    // Issues a one-time approval of `approval->eventType` for
    // `approval->subject` up to `approval->amount`; fills in its token and
    // the approver's name.
    void issue(const QString &tenantId, const QString &what, const QString &approver, CheckoutApproval *approval);

    // Keeps in the vault those of `approvals` that were issued here and are
    // not yet spent, so that they outlive this process with the cart that
    // carries them. False when one could not be written.
    bool keep(const std::vector<CheckoutApproval> &approvals, QString *error = nullptr);
    // Gives up `approvals` (the payment they were for was let go): neither
    // this process nor a later one spends them.
    void withdraw(const std::vector<CheckoutApproval> &approvals);

    // Finds among `given` an approval issued here (or kept in the vault) for
    // this kind, subject and tenant that covers `amount`, and takes it out
    // of the registry; its kept copy is removed in `scope`, so a sale that
    // rolls back keeps it. False when there is none.
    bool spend(const std::vector<CheckoutApproval> &given, const QString &tenantId, const QString &eventType,
               const QString &subject, double amount, QString *token, Grant *grant, WriteScope &scope);
    // Puts a spent approval back (its sale did not commit).
    void restore(const QString &token, const Grant &grant);

    // The form subjects are compared in: codes in any letter case, spaces around ignored.
    static QString subjectKey(const QString &subject);

    // The settings key an approval is kept under.
    static QString keptKey(const QString &token);

private:
    bool readKept(const QString &token, Grant *grant);

    VaultCore &m_core;
    QMutex m_mutex;
    QHash<QString, Grant> m_grants;
};

// Approvals spent by one write: put back unless the write committed.
class SpentApprovals {
public:
    explicit SpentApprovals(ManagerApprovals &approvals) : m_approvals(approvals) {}
    ~SpentApprovals();
    SpentApprovals(const SpentApprovals &) = delete;
    SpentApprovals &operator=(const SpentApprovals &) = delete;

    bool spend(const std::vector<CheckoutApproval> &given, const QString &tenantId, const QString &eventType,
               const QString &subject, double amount, ManagerApprovals::Grant *grant, WriteScope &scope);
    void committed() { m_spent.clear(); }

private:
    ManagerApprovals &m_approvals;
    std::vector<std::pair<QString, ManagerApprovals::Grant>> m_spent;
};

} // namespace solvanta
