// Settling the records of the business desks with money: a delivery's cash on
// delivery, an insurer's share of a split claim, an academy's term fees and
// instalments, and a banquet order's deposit and balance.
//
// Each operation writes its document or payment, its audit line and its
// register together, or nothing; a payment that cannot be applied fails the
// whole operation with the reason. An instalment larger than what is still
// owed is refused with the balance in the message.
#pragma once

#include "data/accounts/DocumentParties.h"
#include "data/ports/PaymentPort.h"
#include "data/ports/PlanPort.h"
#include "data/sales/TillRegisters.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/Documents.h"
#include "records/industry/AcademyFeeEnrollment.h"
#include "records/industry/BanquetEventOrder.h"

#include <vector>

namespace solvanta {

struct InsuranceSplitClaim;

inline constexpr char kInsuranceSplitClaimsPrefix[] = "insurance_split_claims_";

class Settlements {
public:
    Settlements(const DataContext &ctx, PaymentPort &paymentPort, TillRegisters &tillRegisters,
                DocumentParties &parties);
    std::vector<InsuranceSplitClaim> loadInsuranceSplitClaims(const QString &tenantId);

    // Marks the dispatch delivered and, the first time only, settles its COD
    // amount: a payment on the linked document, else a paid receipt (copied
    // to *document). A dispatch that carries a recipient code settles only
    // with that code.
    bool settleDeliveryDispatch(const QString &tenantId, const QString &dispatchId,
                                const QString &recipientCode, const QString &paymentMethod,
                                const QString &paymentReference, FinancialDocument *document,
                                QString *error = nullptr);
    // Pays what the panel invoice still owes and marks the claim settled; a
    // settled claim is refused.
    bool settleInsuranceSplitClaim(const QString &tenantId, const QString &claimId,
                                   const QString &paymentMethod, const QString &settlementRef,
                                   QString *error = nullptr);

    // Enrols a trainee (completed in place), issues the term invoice for the
    // net tuition and applies the payment taken now (copied to *invoice).
    bool enrollAcademyTrainee(const QString &tenantId, AcademyFeeEnrollment &enrollment,
                              const QString &paymentMethod, FinancialDocument *invoice = nullptr,
                              QString *error = nullptr);
    // Records one instalment on the term invoice; *examCleared (when given)
    // tells whether the trainee has now paid enough to sit the exam.
    bool collectAcademyFeeInstallment(const QString &tenantId, const QString &enrollmentId,
                                      const QString &paymentMethod, const QString &paymentReference,
                                      QString *error, double amount, bool *examCleared = nullptr);

    // Books the order (completed in place) with its invoice and deposit
    // (the invoice copied to *invoice).
    bool bookBanquetEventOrder(const QString &tenantId, BanquetEventOrder &order,
                               const QString &paymentMethod, FinancialDocument *invoice = nullptr,
                               QString *error = nullptr);
    // Applies the balance to the order's invoice and completes the order.
    bool settleBanquetEventOrder(const QString &tenantId, const QString &orderId,
                                 const QString &paymentMethod, QString *error = nullptr);

    // Net tuition: gross less bursary, never below 0.
    static double netTuition(const AcademyFeeEnrollment &e);
    // Guests (at least one) × rate, plus the add-ons (never below 0).
    static double banquetTotal(const BanquetEventOrder &o);

private:
    // Completes `doc` (its customer, notes, lines and currency already set)
    // as a "sent" invoice of `total` without tax, writes it, applies
    // `paidNow` of it by `method` with `reference`, and reads it back.
    bool writeInvoice(WriteScope &scope, const QString &tenant, FinancialDocument &doc, double total,
                      double paidNow, const QString &method, const QString &reference, QString *error);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    PaymentPort &m_paymentPort;
    TillRegisters &m_tillRegisters;
    DocumentParties &m_parties;
};

} // namespace solvanta
