/*
 * Runs trade operations against the vault and turns each result into a toast. The functions share
 * one shape: they declare empty records for the vault to fill, make a single vault call under the
 * tenant's id, and hand its verdict to outcome(). The success text is put together before that
 * verdict is looked at, so on a refusal it is built from whatever the records hold and then
 * dropped.
 */
#include "desks/pos/hooks/TradeHooks.h"

#include "data/VaultDatabase.h"
#include "desks/engine/DeskBinding.h"
#include "desks/pos/hooks/ServiceHooks.h"
#include "records/Accounting.h"
#include "records/Documents.h"

namespace solvanta {

namespace {

// The toast of an operation's outcome: its refusal in its own words, or what it made.
DeskReply outcome(bool ok, const QString &refusedTitle, const QString &error, const QString &title,
                  const QString &message)
{
    // On a refusal the success title and message are ignored, and an empty error falls back to a
    // fixed sentence so the toast still says something.
    DeskReply reply;
    reply.ok = ok;
    reply.title = ok ? title : refusedTitle;
    reply.message = ok ? message : error.isEmpty() ? QStringLiteral("Nothing was saved.") : error;
    return reply;
}

} // namespace

DeskReply completeCarWash(VaultDatabase &vault, const DeskScope &scope, const CarWashBayTicket &ticket,
                          const DeskForm &answers)
{
    FinancialDocument receipt;
    ExpenseBill commission;
    QString error;
    const bool ok = vault.completeCarWashBayTicket(scope.tenantId, ticket.id, answers.text(0), &receipt, &commission,
                                                   &error);
    return outcome(ok, QStringLiteral("Wash Not Completed"), error,
                   QStringLiteral("Wash Completed — ") + ticket.ticket_number,
                   QStringLiteral("Receipt %1 (%2)").arg(receipt.doc_number, ticket.vehicle_plate_number));
}

DeskReply punchVisit(VaultDatabase &vault, const DeskScope &scope, const PrepaidSessionPunchPass &pass,
                     const DeskForm &answers)
{
    JournalEntry journal;
    QString error;
    const bool ok = vault.redeemPrepaidSessionPunch(scope.tenantId, pass.id, answers.text(0), &journal, &error);
    // Worked out here for the toast alone: 4500 paid for 10 sessions shows 450 a visit. A pass
    // with no sessions shows 0 instead of dividing by zero.
    const double perVisit = pass.total_sessions > 0 ? pass.package_price_paid / pass.total_sessions : 0;
    return outcome(ok, QStringLiteral("Punch Blocked"), error, QStringLiteral("Visit Punched — ") + pass.pass_number,
                   QStringLiteral("Recognized %1 %2 (%3)")
                       .arg(pass.currency, deskMoney(perVisit, 2, scope.locale), journal.entry_number));
}

DeskReply mintPaygoUnlockToken(VaultDatabase &vault, const DeskScope &scope, const PaygoAssetAccount &account,
                               const DeskForm &answers)
{
    QString token;
    FinancialDocument receipt;
    QString error;
    // Answer 0 is read as a number and answer 1 as text, so the order of the desk's inputs matters
    // here.
    const bool ok = vault.mintPaygoToken(scope.tenantId, account.id, answers.text(1), answers.number(0), &token,
                                         &receipt, &error);
    return outcome(ok, QStringLiteral("Instalment Blocked"), error, QStringLiteral("Unlock Token Minted — ") + token,
                   QStringLiteral("Receipt ") + receipt.doc_number);
}

DeskReply submitSplitClaim(VaultDatabase &vault, const DeskScope &scope, InsuranceSplitClaim &claim,
                           const DeskForm &)
{
    FinancialDocument copay;
    FinancialDocument panel;
    QString error;
    // The claim is the caller's own record and its number is read after this call, so the toast
    // shows the number it holds by then.
    const bool ok = vault.recordInsuranceSplitClaim(scope.tenantId, claim, &copay, &panel, &error);
    return outcome(ok, QStringLiteral("Split Claim Blocked"), error,
                   QStringLiteral("Split Claim Billed — ") + claim.claim_number,
                   QStringLiteral("Co-Pay %1 · Panel Invoice %2").arg(copay.doc_number, panel.doc_number));
}

DeskReply dispatchCubeWaybill(VaultDatabase &vault, const DeskScope &scope, CargoParcelWaybill &waybill,
                              const DeskForm &form)
{
    // Both sides are overwritten before the vault sees the waybill, in the caller's record too: a
    // length of 30 makes it 30 x 30 x 30.
    waybill.width_cm = waybill.length_cm;
    waybill.height_cm = waybill.length_cm;
    // Looked up by table and input name, not by a fixed position as in the functions above.
    const int tender = deskInputIndex(QStringLiteral("cargo_parcel_waybills"), QStringLiteral("tender"));
    FinancialDocument receipt;
    QString error;
    const bool ok = vault.dispatchCargoParcelWaybill(scope.tenantId, waybill, form.text(tender), &receipt, &error);
    return outcome(ok, QStringLiteral("Waybill Blocked"), error,
                   QStringLiteral("Waybill Dispatched — ") + waybill.waybill_number,
                   QStringLiteral("Receipt ") + receipt.doc_number);
}

} // namespace solvanta
