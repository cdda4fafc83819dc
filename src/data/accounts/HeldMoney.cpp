/*
 * Settles the money a customer has already paid on something that is cancelled: it is either paid
 * back or kept as a forfeit. The caller's answer is turned into a flag, the payments are grouped
 * by tender, and then either one journal moves the whole sum to an income account or one credit
 * note per tender returns it. Everything written while releasing goes through the caller's write
 * scope with its audit entries, so a false result part-way can leave earlier writes in that scope
 * and the caller must not commit it.
 */
#include "data/accounts/HeldMoney.h"

#include "data/store/OperationErrors.h"
#include "data/tables/DataTables.h"
#include "records/BookRules.h"
#include "records/LedgerAccounts.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace solvanta {

HeldMoney::HeldMoney(const DataContext &ctx, ModuleStore &modules, ChartPort &chart)
    : m_core(ctx.core), m_tables(ctx.tables), m_modules(modules), m_chart(chart)
{
}

namespace {

// The payments added up by tender, in the order each tender first paid; a
// blank or split tender is refunded in cash, as the till hands back change.
std::vector<TenderLeg> byTender(const std::vector<TenderLeg> &payments)
{
    // Cash 10, Card 20 and a blank method with 5 come out as Cash 15, Card 20. Methods match
    // whatever their letter case, and the spelling of the first payment is the one kept.
    std::vector<TenderLeg> out;
    for (const TenderLeg &p : payments) {
        // Infinite, NaN, negative and zero amounts are passed over, as is anything up to half a
        // cent, so a bad payment cannot spoil the total.
        if (!std::isfinite(p.amount) || !(p.amount > 0.005)) continue;
        QString method = p.method.trimmed();
        if (method.isEmpty() || isSplitTender(method)) method = QStringLiteral("Cash");
        auto it = std::find_if(out.begin(), out.end(), [&](const TenderLeg &t) {
            return t.method.compare(method, Qt::CaseInsensitive) == 0;
        });
        if (it == out.end())
            out.push_back({method, p.amount});
        else
            it->amount += p.amount;
    }
    // Brought to cents once per tender, after the adding, so the journal total and the credit
    // notes start from the same figures.
    for (TenderLeg &t : out)
        t.amount = centsOf(t.amount);
    return out;
}

} // namespace

// Blanks and letter case do not matter. An answer that is neither word, an empty one included, is
// refused rather than taken as a default, and `forfeit` then keeps its old value.
bool HeldMoney::readAnswer(const QString &answer, bool *forfeit, QString *error)
{
    const QString a = answer.trimmed().toLower();
    if (a == QLatin1String(kHeldMoneyRefund) || a == QLatin1String(kHeldMoneyForfeit)) {
        if (forfeit) *forfeit = a == QLatin1String(kHeldMoneyForfeit);
        return true;
    }
    return fail(error, QStringLiteral("Choose whether what was paid is refunded or kept as a forfeit; nothing was "
                                      "cancelled."));
}

// Takes no write scope, unlike the releasing methods, which post to accounts of this chart.
void HeldMoney::prepare(const QString &tenantId)
{
    m_chart.ensureDefaultChartOfAccounts(tenantId);
}

// Finds the income account by its name, not its code, so a second forfeit reuses the account the
// first one added. An empty result means that no code was free or the account could not be added.
QString HeldMoney::forfeitAccount(WriteScope &scope, const QString &tenantId)
{
    const std::vector<LedgerAccount> accounts = m_tables.ledgerAccounts.list(tenantId, false);
    for (const LedgerAccount &a : accounts)
        if (a.account_type == QLatin1String("Income") &&
            a.name.trimmed().compare(QLatin1String(kForfeitedDepositsName), Qt::CaseInsensitive) == 0)
            return a.code;
    const auto taken = [&](const QString &code) {
        return std::any_of(accounts.cbegin(), accounts.cend(), [&](const LedgerAccount &a) { return a.code == code; });
    };
    // Beside the sales accounts: the next free hundred of 4xxx, else the
    // next free code of the range.
    QString code;
    // With 4200 and 4300 taken this gives 4400. The search from 4001 runs only when all eight
    // hundreds from 4200 to 4900 are in use.
    for (int c = 4200; c <= 4900 && code.isEmpty(); c += 100)
        if (!taken(QString::number(c))) code = QString::number(c);
    for (int c = 4001; c <= 4999 && code.isEmpty(); ++c)
        if (!taken(QString::number(c))) code = QString::number(c);
    if (code.isEmpty()) return QString();
    if (!m_chart.ensureLedgerAccountIn(scope, tenantId, code, QString::fromLatin1(kForfeitedDepositsName),
                                       QStringLiteral("Income"), QStringLiteral("OtherIncome")))
        return QString();
    return code;
}

// Succeeds without writing anything when no payment counts, and `refund` is then left untouched,
// as it is on a forfeit.
bool HeldMoney::release(WriteScope &scope, const QString &tenantId, const HeldMoneyRelease &held, bool forfeit,
                        FinancialDocument *refund, QString *error)
{
    const std::vector<TenderLeg> tenders = byTender(held.payments);
    double total = 0;
    for (const TenderLeg &t : tenders)
        total += t.amount;
    if (!(total > 0.005)) return true;
    const QString what = held.what.isEmpty() ? held.reference : QStringLiteral("%1 %2").arg(held.what, held.reference);

    if (forfeit) {
        // Payments taken as sales are the shop's income already.
        if (!held.held) return true;
        const QString code = forfeitAccount(scope, tenantId);
        if (code.isEmpty())
            return fail(error, QStringLiteral("The account for forfeited deposits could not be added; nothing was "
                                              "cancelled."));
        QString heldName = QStringLiteral("Unearned Revenue & Retainers");
        QString forfeitName = QString::fromLatin1(kForfeitedDepositsName);
        // Listed again because the forfeit account may have just been added in this scope. The
        // names set above stand in for an account the list does not hold.
        for (const LedgerAccount &a : m_tables.ledgerAccounts.list(tenantId, false)) {
            if (a.code == QLatin1String(kHeldForCustomersAccountCode)) heldName = a.name;
            if (a.code == code) forfeitName = a.name;
        }
        JournalEntry entry;
        entry.tenant_id = tenantId;
        entry.entry_date = m_core.todayIso();
        entry.source = QStringLiteral("forfeit");
        entry.memo = QStringLiteral("%1 cancelled: %2 %3 paid by %4 kept as a forfeit")
                         .arg(what, held.currency, fixed(total), held.customerName.trimmed());
        entry.created_at = m_core.nowIso();
        // Both lines carry the same total, so the entry balances: Cash 30 and Card 20 move 50 out
        // of the held account into the forfeit account in one journal.
        entry.lines = {journalLine(QLatin1String(kHeldForCustomersAccountCode), heldName, total, 0, entry.memo),
                       journalLine(code, forfeitName, 0, total, entry.memo)};
        if (!m_modules.writeModuleJournal(scope, entry, error)) return false;
        const QString summary = QStringLiteral("%1 cancelled; %2 %3 kept as a forfeit (%4)")
                                    .arg(what, held.currency, fixed(total), entry.entry_number);
        if (!scope.appendAudit(tenantId, QStringLiteral("held_money_forfeited"), QStringLiteral("warning"), summary,
                               QString()))
            return fail(error, QStringLiteral("The forfeit could not be added to the audit log."));
        return true;
    }

    // One credit note a tender, so each goes back the way it came and the
    // drawer's expected cash takes out only what left it in cash.
    for (const TenderLeg &t : tenders) {
        FinancialDocument note =
            m_modules.moduleDocument(tenantId, QStringLiteral("credit_note"), QStringLiteral("paid"), held.currency);
        note.customer_name = held.customerName;
        note.customer_phone = held.customerPhone;
        note.payment_method = t.method;
        note.notes = QStringLiteral("%1 cancelled: paid money returned by %2").arg(what, t.method);
        note.line_items = {untaxedLine(QStringLiteral("Refund on cancellation — %1").arg(held.reference),
                                       QStringLiteral("refund"), 1, t.amount)};
        note.subtotal = note.grand_total = t.amount;
        QJsonObject meta{{QStringLiteral("refund_method"), t.method}};
        // Only money that was held is marked as a returned deposit; a payment already taken as a
        // sale gets a plain refund note.
        if (held.held) meta.insert(QLatin1String(kDepositReturnedKey), t.amount);
        note.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
        if (!m_modules.writeModuleDocument(scope, note, error)) return false;
        const QString summary = QStringLiteral("%1 cancelled; %2 %3 refunded by %4 (%5)")
                                    .arg(what, held.currency, fixed(t.amount), t.method, note.doc_number);
        if (!scope.appendAudit(tenantId, QStringLiteral("held_money_refunded"), QStringLiteral("info"), summary,
                               QString()))
            return fail(error, QStringLiteral("The refund could not be added to the audit log."));
        // Overwritten on each pass, so with several tenders the caller receives the last note.
        if (refund) *refund = note;
    }
    return true;
}

// The cancellation's own audit entry comes after the release and is written even when there was no
// money to release.
bool HeldMoney::releaseOnCancel(WriteScope &scope, const QString &tenantId, const HeldMoneyRelease &held,
                                bool forfeit, const QString &event, const QString &summary,
                                FinancialDocument *refund, QString *error)
{
    if (!release(scope, tenantId, held, forfeit, refund, error)) return false;
    if (!scope.appendAudit(tenantId, event, QStringLiteral("info"), summary, QString()))
        return fail(error, QStringLiteral("The cancellation could not be added to the audit log."));
    return true;
}

} // namespace solvanta
