// Money held for a customer (2400, "Unearned Revenue & Retainers") when what
// holds it is called off: a layaway plan, a booked appointment, a plot sale.
// The desk asks what becomes of it, and it is one of two things, written in
// the write of the cancel itself:
//  - refunded: handed back by the tender each payment came by, one paid
//    credit note per tender marked as a deposit returned, so the books pay
//    it out of 2400 and the X/Z's expected drawer takes out what left in cash;
//  - forfeited: kept by the shop, a journal Dr 2400 / Cr the income account
//    "Forfeited Deposits" (made in the same write the first time, at the next
//    free 4xxx code).
// Payments a record took as sales before it held them (older records) are
// refunded as a sale given back; a forfeit of those moves nothing, as they
// are the shop's income already.
#pragma once

#include "data/modules/ModuleStore.h"
#include "data/ports/ChartPort.h"
#include "data/store/DataContext.h"
#include "records/Documents.h"

#include <QString>

#include <vector>

namespace solvanta {

inline constexpr char kHeldMoneyRefund[] = "refund";
inline constexpr char kHeldMoneyForfeit[] = "forfeit";
inline constexpr char kForfeitedDepositsName[] = "Forfeited Deposits";

// What a cancelled record held, and for whom.
struct HeldMoneyRelease {
    QString reference;    // the record's number: "LPP-0001", "APT-0003", "LND-PLT-0002"
    QString what;         // how the record is named to the customer: "Lipa Pole Pole"
    QString customerName;
    QString customerPhone;
    QString currency;
    // The payments by the tender each came by (one entry a tender is enough;
    // entries of one tender are added up).
    std::vector<TenderLeg> payments;
    bool held = true; // false: the payments were taken as sales when paid
};

class HeldMoney {
public:
    HeldMoney(const DataContext &ctx, ModuleStore &modules, ChartPort &chart);
    // "refund" or "forfeit" (any case, blanks trimmed) into *forfeit; anything
    // else is refused with the question's own words.
    static bool readAnswer(const QString &answer, bool *forfeit, QString *error);
    // Before the cancel's scope: a business with no chart yet gets the
    // default one, which the refund's and the forfeit's postings name.
    void prepare(const QString &tenantId);
    // Refunds or forfeits all the release holds, in the caller's scope. The
    // last refund document written is copied to *refund (untouched when none
    // is). Nothing at all held writes nothing.
    bool release(WriteScope &scope, const QString &tenantId, const HeldMoneyRelease &held, bool forfeit,
                 FinancialDocument *refund, QString *error);
    // The same for a record called off: its audit row (`event`, `summary`)
    // is written with what becomes of the money.
    bool releaseOnCancel(WriteScope &scope, const QString &tenantId, const HeldMoneyRelease &held, bool forfeit,
                         const QString &event, const QString &summary, FinancialDocument *refund, QString *error);
    // The income account forfeits go to: one named "Forfeited Deposits"
    // when the chart has it, else made in the scope. Empty on failure.
    QString forfeitAccount(WriteScope &scope, const QString &tenantId);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    ModuleStore &m_modules;
    ChartPort &m_chart;
};

} // namespace solvanta
