// Commissions owed to outside agents for referred sales
// ("external_referral_payouts_" + tenant id). Paying one marks it paid, books
// the net commission (after withholding tax) as a paid expense and the tax
// withheld as the rest of the commission's cost, owed to the tax office, all
// in one transaction.
#pragma once

#include "data/ledger/ChartOfAccounts.h"
#include "data/ledger/ExpenseBills.h"
#include "data/ledger/Journals.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "records/SalesSideModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kExternalReferralPayoutsPrefix[] = "external_referral_payouts_";

// Gross commission, withholding tax and the net payout of a referral.
struct ReferralFigures {
    double gross = 0;
    double withholding = 0;
    double net = 0;
};
ReferralFigures referralFigures(const ExternalReferralPayout &referral);

class ReferralPayouts {
public:
    ReferralPayouts(const DataContext &ctx, ChartOfAccounts &chartOfAccounts, ExpenseBills &expenseBills,
                    Journals &journals);
    std::vector<ExternalReferralPayout> loadExternalReferralPayouts(const QString &tenantId);
    // Logs a new referral, always "unpaid", numbered AGT-nnnn one above the
    // highest number used. Refuses a blank agent, a sale or a commission of 0.
    bool saveExternalReferralPayout(const QString &tenantId, ExternalReferralPayout &referral,
                                    QString *error = nullptr);
    // Pays an unpaid referral ("M-Pesa" when the method is empty): the status
    // and the expense bill (copied to *bill) commit together or not at all.
    bool payExternalReferralPayout(const QString &tenantId, const QString &referralId,
                                   const QString &paymentMethod, ExpenseBill *bill = nullptr,
                                   QString *error = nullptr);

private:
    VaultCore &m_core;
    CollectionStore &m_store;
    ChartOfAccounts &m_chartOfAccounts;
    ExpenseBills &m_expenseBills;
    Journals &m_journals;
};

} // namespace solvanta
