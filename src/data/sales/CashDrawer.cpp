/*
 * Keeps the cash side of the till: drawer movements, container deposits, bank deposit slips, shift
 * counts and the cash the drawer should hold. The recording methods follow one path: check the
 * input, open a write scope, read the collection, write the record with its documents, journal or
 * audit rows, then commit. Where a caller's record is to be filled in, the work is done on a copy
 * that is handed back only after the commit, so a refusal leaves the caller's record as it was.
 * The expected cash is not stored as a running total but worked out from documents, the opening
 * float and the drawer movements, and a shift count falls back on it.
 */
#include "data/sales/CashDrawer.h"

#include "data/modules/ModuleStore.h"
#include "data/store/MoneyInput.h"
#include "records/Accounting.h"
#include "records/BookRules.h"
#include "records/CashModules.h"
#include "records/FinanceModules.h"
#include "records/LedgerAccounts.h"
#include "records/SalesModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace solvanta {

CashDrawer::CashDrawer(const DataContext &ctx, ChartPort &chartPort, JournalPort &journalPort,
                       TillRegisters &tillRegisters, ZPeriodPort &zPeriodPort, ModuleStore &moduleStore)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_chartPort(chartPort), m_journalPort(journalPort),
      m_tillRegisters(tillRegisters), m_zPeriodPort(zPeriodPort), m_moduleStore(moduleStore)
{
}

namespace {

// Two decimals whatever the currency, for audit text only: 12.5 reads "12.50". Amounts that are
// stored or posted do not pass through here.
QString money(double value)
{
    return QString::number(value, 'f', 2);
}

// Case is ignored, so "cash" and "CASH" count alike. A "Split" document does not match, and its
// cash part has to be read from its tenders.
bool isCash(const QString &method)
{
    return method.compare(QLatin1String("Cash"), Qt::CaseInsensitive) == 0;
}

QDateTime parseTime(const QString &text)
{
    // Stamps with and without milliseconds both occur, so both forms are tried. Text in neither
    // form gives an invalid time, which callers must test for.
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

bool isUtcIsoStamp(const QString &t)
{
    // Looks only at the shape: "2024-05-01T10:00:00Z" is the shortest that fits, with 20
    // characters. The closing Z matters, because stamps with different offsets do not sort by time
    // when compared as text.
    return t.size() >= 20 && t.at(4) == QLatin1Char('-') && t.at(10) == QLatin1Char('T') &&
           t.endsWith(QLatin1Char('Z'));
}

// Strictly after the period start; a time that does not parse counts. Two UTC
// stamps in different seconds compare as text, without parsing.
bool afterStart(const QDateTime &start, const QString &startText, const QString &when)
{
    if (isUtcIsoStamp(startText) && isUtcIsoStamp(when)) {
        // The first 19 characters reach to the whole second. 10:00:01 against 10:00:00 is settled
        // here, while 10:00:00.200 against 10:00:00.900 is equal so far and goes on to the full
        // parse.
        const int order = QStringView(when).left(19).compare(QStringView(startText).left(19));
        if (order != 0) return order > 0;
    }
    const QDateTime t = parseTime(when);
    // A period start that does not parse lets every time through, so the whole history counts as
    // the current period.
    return !start.isValid() || !t.isValid() || t > start;
}

// The paid document that moves a container deposit: a receipt that takes
// it (held for the customer) or a credit note that hands it back.
FinancialDocument containerDepositDocument(ModuleStore &modules, const QString &tenant, const ReturnableContainer &r,
                                           bool handBack, const QString &method, double amount,
                                           const QString &notes, int count)
{
    // The direction picks the document type, and with it the sign: the expected drawer adds cash
    // receipts and subtracts cash credit notes.
    FinancialDocument doc = modules.moduleDocument(tenant, handBack ? QStringLiteral("credit_note") : QStringLiteral("receipt"),
                                                   QStringLiteral("paid"), r.currency);
    doc.customer_name = r.customer_name;
    doc.customer_phone = r.customer_phone;
    doc.payment_method = method;
    doc.notes = notes;
    // The count is filled in first and the two texts together in one pass, so a container type
    // that itself holds a percent mark and a digit is not expanded. Six crates give "6x Crate
    // Deposit (DEP-1)". The line's quantity stays 1 because the amount is already the total.
    doc.line_items = {untaxedLine(QStringLiteral("%1x %2 Deposit (%3)").arg(count).arg(r.container_type, r.record_number),
                                  QStringLiteral("deposit"), 1, amount)};
    doc.subtotal = doc.grand_total = amount;
    QJsonObject meta;
    // The metadata key tells a deposit held from one handed back, and only a hand-back also names
    // how it was paid.
    if (handBack) {
        meta.insert(QLatin1String(kDepositReturnedKey), amount);
        meta.insert(QStringLiteral("refund_method"), method);
    } else {
        meta.insert(QLatin1String(kDepositHeldKey), amount);
    }
    doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return doc;
}

constexpr char kDrawerAccountCode[] = "1000";

} // namespace

CashDrawerMovement DrawerPort::drawerMovement(const QString &type, double amount, const QString &currency,
                                              const QString &reason)
{
    // Only what the caller decides is set here. The id, tenant, staff name, reference and time are
    // filled in when the movement is written.
    CashDrawerMovement m;
    m.movement_type = type;
    m.amount = amount;
    m.currency = currency;
    m.reason = reason;
    return m;
}

// Writes the movement and its audit entry into a scope the caller has already begun. It neither
// commits nor posts to the journal: the caller must do the first, and see that the cash is posted
// exactly once. The movement is completed in place, so its reference can be used right after the
// call.
bool CashDrawer::writeDrawerMovement(WriteScope &scope, const QString &tenantId, CashDrawerMovement &m,
                                     QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kCashDrawerMovementsPrefix, tenant, "cash drawer movements");
    // Refusing here keeps the new movement from being written over a list that could not be read,
    // and the next reference from being counted from nothing.
    if (!loaded.readable) {
        if (error) *error = CollectionStore::unreadableMessage(loaded);
        return false;
    }
    if (m.id.isEmpty()) m.id = VaultCore::newUuid();
    m.tenant_id = tenant;
    if (m.currency.isEmpty()) m.currency = m_store.collectionCurrency();
    // Rounding depends on the currency's smallest unit, so the currency must be settled first.
    m.amount = roundToMinorUnit(m.amount, m.currency);
    if (m.staff_name.trimmed().isEmpty()) m.staff_name = m_core.currentOperatorName();
    if (m.ref_number.isEmpty()) {
        // One counter for every type, so references run on across prefixes.
        const char *prefix = m.movement_type == QLatin1String("cash_in")      ? "FLOAT-"
                             : m.movement_type == QLatin1String("petty_cash") ? "PAYOUT-"
                                                                              : "DROP-";
        m.ref_number =
            m_store.nextReference(loaded, "ref_number", QString::fromLatin1(prefix), QString());
    }
    // The time is set on each write, even if the caller brought one, so a movement cannot be dated
    // into another register period.
    m.created_at = m_core.nowIso();

    if (!m_tillRegisters.prependToCollection(scope, loaded, m, error)) return false;

    const QString reason = m.reason.trimmed().isEmpty() ? m.movement_type : m.reason.trimmed();
    const QString summary =
        QStringLiteral("%1 (%2 %3) — %4").arg(m.ref_number, m.currency, money(m.amount), reason);
    // Cash put in is routine; cash taken out, whether a drop or a payout, stands out in the audit
    // log as a warning.
    const QString severity =
        m.movement_type == QLatin1String("cash_in") ? QStringLiteral("info") : QStringLiteral("warning");
    // The actor is whoever works the till now, never a typed name.
    if (!scope.appendAudit(tenant, m.movement_type, severity, summary, QString())) {
        if (error) *error = QStringLiteral("The drawer movement could not be added to the audit log.");
        return false;
    }
    return true;
}

// Records a movement entered by hand together with its journal entry. The chart is made ready
// before the scope opens; everything after that stands or falls with the commit.
bool CashDrawer::recordCashDrawerMovement(const QString &tenantId, CashDrawerMovement &movement,
                                          QString *error)
{
    if (MoneyInput().amount(movement.amount, QStringLiteral("The amount")).refused(error)) return false;
    // Written as a negated "greater than" so that a value that is not a number is refused as well.
    // 0.004 is refused and 0.01 passes.
    if (!(movement.amount > 0.005)) {
        if (error) *error = QStringLiteral("Enter an amount above 0.");
        return false;
    }
    CashDrawerMovement m = movement;
    const QString tenant = m_store.resolveTenantId(tenantId);
    m.account_code = m.account_code.trimmed();
    m_chartPort.ensureDefaultChartOfAccounts(tenant);
    const CashDrawerMovement::StartingAccount d = CashDrawerMovement::startingAccount(m.movement_type);
    if (m.account_code.isEmpty()) m.account_code = QLatin1String(d.code);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    // The account a movement starts at is made with the movement, so one
    // refused or failed leaves no account behind.
    if (m.account_code == QLatin1String(d.code) &&
        !m_chartPort.ensureLedgerAccountIn(scope, tenant, m.account_code, QString::fromUtf8(d.name),
                                           QLatin1String(d.type), QLatin1String(d.subType))) {
        if (error) *error = QStringLiteral("The ledger account %1 could not be saved.").arg(m.account_code);
        return false;
    }
    LedgerAccount other, drawer;
    // Read after the starting account was ensured, so a new account is found too. An empty code on
    // the result means that there was no match.
    for (const LedgerAccount &a : m_tables.ledgerAccounts.list(tenant, true)) {
        if (a.code == m.account_code) other = a;
        if (a.code == QLatin1String(kDrawerAccountCode)) drawer = a;
    }
    const bool intoDrawer = m.drawerEffect() > 0;
    // Only chooses the wording of the refusal: a payout needs an expense account, while a float or
    // a safe drop needs the account at the other end.
    const bool payout = !intoDrawer && m.movement_type != QLatin1String("safe_drop");
    if (other.code.isEmpty() || !CashDrawerMovement::accountFits(m.movement_type, other)) {
        if (error)
            *error = payout
                         ? QStringLiteral("Choose the expense account the payout is for.")
                         : QStringLiteral("Choose the account the cash moves to or from.");
        return false;
    }
    // Must come before the journal entry is built, which takes the reference, the rounded amount
    // and the time from the movement.
    if (!writeDrawerMovement(scope, tenant, m, error)) return false;
    // The drawer's cash is account 1000: what leaves or enters it is posted
    // with the movement, so the books and the expected drawer agree.
    JournalEntry entry;
    entry.tenant_id = tenant;
    entry.entry_date = m_core.todayIso();
    entry.source = QStringLiteral("cash_drawer");
    const QString reason = m.reason.trimmed();
    entry.memo = reason.isEmpty() ? QStringLiteral("Drawer %1").arg(m.ref_number)
                                  : QStringLiteral("Drawer %1 — %2").arg(m.ref_number, reason);
    entry.created_at = m.created_at;
    const QString drawerName = drawer.name.isEmpty() ? QStringLiteral("Cash Drawer & Petty Cash") : drawer.name;
    // The two lines mirror each other, so the entry balances. With 50 going into the drawer,
    // account 1000 is debited 50 and the other account credited 50; with 50 going out the sides
    // swap.
    entry.lines = {journalLine(QLatin1String(kDrawerAccountCode), drawerName, intoDrawer ? m.amount : 0,
                               intoDrawer ? 0 : m.amount, entry.memo),
                   journalLine(other.code, other.name, intoDrawer ? 0 : m.amount, intoDrawer ? m.amount : 0,
                               entry.memo)};
    // The entry is prepared before it is written, and a failure in either leaves the scope
    // uncommitted, so the movement above is not kept without its posting.
    if (!m_journalPort.prepareJournalEntry(entry, error) || !m_journalPort.writeJournalRow(scope, entry, true, error))
        return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Recorded ") + m.ref_number);
    if (!scope.commit(error, QStringLiteral("The changes could not be saved to the vault."))) return false;
    // Only now does the caller see the reference, the time and the rounded amount, as they are
    // certain to be stored.
    movement = m;
    return true;
}

// Two cases: empties swapped on the spot, where no money is held, and containers lent out against
// a deposit, where the sum held also gets a cash receipt.
bool CashDrawer::recordContainerDeposit(const QString &tenantId, ReturnableContainer &record, QString *error)
{
    if (MoneyInput()
            .amount(record.deposit_per_unit, QStringLiteral("The deposit per container"))
            .refused(error))
        return false;
    const QString tenant = m_store.resolveTenantId(tenantId);
    if (record.customer_name.trimmed().isEmpty() || record.container_type.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Enter the customer and the container type.");
        return false;
    }
    ReturnableContainer r = record;
    // Its number stays empty unless a deposit was taken, and that is how the end of the method
    // knows whether there is a receipt to announce.
    FinancialDocument receipt;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    {
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kReturnableContainersPrefix, tenant, "returnable containers");
        if (!loaded.readable) {
            if (error) *error = CollectionStore::unreadableMessage(loaded);
            return false;
        }
        if (r.id.isEmpty()) r.id = VaultCore::newUuid();
        r.tenant_id = tenant;
        if (r.record_number.isEmpty())
            r.record_number = m_store.nextReference(loaded, "record_number", QStringLiteral("DEP-"),
                                                             QStringLiteral("DEP-"));
        // At least one container is recorded, so a count of 0 or below becomes 1 and the deposit
        // is worked out on that.
        if (r.qty_issued < 1) r.qty_issued = 1;
        if (r.currency.isEmpty()) r.currency = m_store.collectionCurrency();
        if (r.mode == QLatin1String("empty_swapped")) {
            // Counting the containers as already returned leaves none outstanding, so a later
            // refund on this record is refused.
            r.qty_returned = r.qty_issued;
            r.total_deposit_held = 0;
            r.status = QStringLiteral("swapped");
        } else {
            // Six containers at 2.50 hold 15.00. The product is rounded before it is checked and
            // before it goes on the receipt, so the record and the document agree.
            r.total_deposit_held = roundToMinorUnit(r.qty_issued * r.deposit_per_unit, r.currency);
            QString refusal = valueRefusal(QStringLiteral("Deposit per unit"), r.deposit_per_unit, ValueRange::NonNegative);
            if (refusal.isEmpty())
                refusal = valueRefusal(QStringLiteral("Total deposit held"), r.total_deposit_held, ValueRange::NonNegative);
            if (!refusal.isEmpty()) {
                if (error) *error = refusal;
                return false;
            }
            r.status = QStringLiteral("outstanding");
            // Containers lent without a deposit are still recorded as outstanding, but need no
            // receipt.
            if (r.total_deposit_held > 0.005) {
                // The record number and currency must be set by now, as the document copies both.
                receipt = containerDepositDocument(m_moduleStore, tenant, r, false, QStringLiteral("Cash"),
                                                   r.total_deposit_held,
                                                   QStringLiteral("Container Deposit In (%1 • %2x %3 — %4)")
                                                       .arg(r.record_number)
                                                       .arg(r.qty_issued)
                                                       .arg(r.container_type, r.customer_name),
                                                   r.qty_issued);
                if (!m_moduleStore.writeModuleDocument(scope, receipt, error)) return false;
            }
        }
        if (r.created_at.isEmpty()) r.created_at = m_core.nowIso();
        // Uses the list read at the top of this scope, the same one the record number was counted
        // from.
        if (!m_tillRegisters.prependToCollection(scope, loaded, r, error)) return false;
    }
    scope.dataChanged();
    if (!receipt.doc_number.isEmpty()) scope.committed(QStringLiteral("Recorded ") + receipt.doc_number);
    if (!scope.commit(error, QStringLiteral("The changes could not be saved to the vault."))) return false;
    record = r;
    return true;
}

// Takes containers back and, if asked, hands back their share of the deposit as a credit note.
// With `refund` false only the counts and the status change, and no document is written.
bool CashDrawer::refundContainerDeposit(const QString &tenantId, const QString &recordId, int qtyReturned,
                                        bool refund, const QString &paymentMethod, QString *error)
{
    if (qtyReturned < 1) {
        if (error) *error = QStringLiteral("Enter at least one returned container.");
        return false;
    }
    const QString tenant = m_store.resolveTenantId(tenantId);
    const QString method = paymentMethod.trimmed().isEmpty() ? QStringLiteral("Cash") : paymentMethod.trimmed();
    FinancialDocument note;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    {
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kReturnableContainersPrefix, tenant, "returnable containers");
        if (!loaded.readable) {
            if (error) *error = CollectionStore::unreadableMessage(loaded);
            return false;
        }
        std::vector<ReturnableContainer> records = CollectionStore::recordsOf<ReturnableContainer>(loaded);
        auto it = std::find_if(records.begin(), records.end(),
                               [&](const ReturnableContainer &c) { return c.id == recordId; });
        if (it == records.end()) {
            if (error) *error = QStringLiteral("The container record was not found.");
            return false;
        }
        // A reference into the list, not a copy: the changes below reach the store when the whole
        // list is written back.
        ReturnableContainer &r = *it;
        const int outstanding = r.qty_issued - r.qty_returned;
        if (outstanding < 1) {
            if (error) *error = QStringLiteral("No containers are outstanding on %1.").arg(r.record_number);
            return false;
        }
        // More containers than are out cannot come back. With 10 issued, 7 returned and 5 entered,
        // 3 are taken and 3 refunded.
        const int n = std::min(qtyReturned, outstanding);
        r.qty_returned += n;
        if (refund) {
            // Capped at what is still held. At 5 each, 3 containers come to 15, but with 50 held
            // and 40 already refunded only 10 is paid. The lower bound of 0 keeps the cap from
            // going negative.
            const double amount =
                std::min(n * r.deposit_per_unit, std::max(0.0, r.total_deposit_held - r.deposit_refunded));
            if (amount > 0.005) {
                // The running total is what limits the next refund, so it grows by the amount
                // paid, not by count times price.
                r.deposit_refunded += amount;
                note = containerDepositDocument(m_moduleStore, tenant, r, true, method, amount,
                                                QStringLiteral("Empty Container Deposit Refund (%1 • %2x %3 — %4)")
                                                    .arg(r.record_number)
                                                    .arg(n)
                                                    .arg(r.container_type, r.customer_name),
                                                n);
                if (!m_moduleStore.writeModuleDocument(scope, note, error)) return false;
                const QString summary = QStringLiteral("%1 refunded %2 %3 via %4 (%5x %6 returned by %7)")
                                            .arg(r.record_number, r.currency, money(amount), method)
                                            .arg(n)
                                            .arg(r.container_type, r.customer_name);
                if (!scope.appendAudit(tenant, QStringLiteral("container_refund"), QStringLiteral("info"), summary,
                                       QString())) {
                    if (error) *error = QStringLiteral("The refund could not be added to the audit log.");
                    return false;
                }
            }
        }
        // A partial return leaves the status and the return time alone. The last container back
        // closes the record, with or without a refund.
        if (r.qty_returned >= r.qty_issued) {
            r.status = QStringLiteral("returned");
            r.returned_at = m_core.nowIso();
        }
        // Comes after the credit note and audit entry, and in the same scope, so the counts and
        // the money are saved together.
        if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(records), error))
            return false;
    }
    scope.dataChanged();
    if (!note.doc_number.isEmpty()) scope.committed(QStringLiteral("Recorded ") + note.doc_number);
    return scope.commit(error, QStringLiteral("The changes could not be saved to the vault."));
}

// Posts cash and cheques paid in at the bank as one journal entry, and can also take the cash part
// out of the expected drawer. The slip, the posting, the drawer movement and the audit entry share
// one scope.
bool CashDrawer::recordBankDepositSlip(const QString &tenantId, BankDepositSlipRecord &slip,
                                       bool deductFromDrawer, QString *error)
{
    if (MoneyInput()
            .amount(slip.cash_amount, QStringLiteral("The cash amount"))
            .amount(slip.cheque_amount, QStringLiteral("The cheque amount"))
            .refused(error))
        return false;
    const QString tenant = m_store.resolveTenantId(tenantId);
    const double total = slip.cash_amount + slip.cheque_amount;
    // Either part may be 0 as long as the sum is above half a cent, so a slip with cheques alone
    // is accepted.
    if (!(total > 0.005)) {
        if (error) *error = QStringLiteral("Enter a positive Cash or Cheque deposit amount.");
        return false;
    }
    m_chartPort.ensureDefaultChartOfAccounts(tenant);

    BankDepositSlipRecord s = slip;
    CashDrawerMovement movement;
    bool movedCash = false;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    {
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kBankDepositSlipsPrefix, tenant, "bank deposit slips");
        if (!loaded.readable) {
            if (error) *error = CollectionStore::unreadableMessage(loaded);
            return false;
        }
        if (s.id.isEmpty()) s.id = VaultCore::newUuid();
        s.tenant_id = tenant;
        // The number is needed before the memo, the drawer movement's reason and the audit text,
        // which all quote it.
        if (s.deposit_number.isEmpty())
            s.deposit_number = m_store.nextReference(
                loaded, "deposit_number", QStringLiteral("BNK-DEP-"), QStringLiteral("BNK-DEP-"));
        if (s.bank_account_code.isEmpty()) s.bank_account_code = QStringLiteral("1010");
        if (s.bank_account_name.isEmpty()) s.bank_account_name = QStringLiteral("Business Bank Account");
        if (s.deposited_by.isEmpty()) s.deposited_by = m_core.currentOperatorName();
        if (s.currency.isEmpty()) s.currency = m_store.collectionCurrency();
        if (s.deposit_date.isEmpty()) s.deposit_date = m_core.todayIso();
        if (s.created_at.isEmpty()) s.created_at = m_core.nowIso();

        // The bank is debited and account 1000 credited with the full total. For 300 in cash and
        // 200 in cheques both lines are 500.
        JournalEntry entry;
        entry.tenant_id = tenant;
        entry.entry_date = s.deposit_date;
        entry.memo =
            QStringLiteral("Bank Deposit Slip %1%2")
                .arg(s.deposit_number, s.teller_or_agency_slip_ref.isEmpty()
                                           ? QString()
                                           : QStringLiteral(" · Ref ") + s.teller_or_agency_slip_ref);
        entry.source = QStringLiteral("manual");
        entry.created_at = s.created_at;
        JournalLine bank;
        bank.account_code = s.bank_account_code;
        bank.account_name = s.bank_account_name;
        bank.debit = total;
        bank.memo = entry.memo;
        JournalLine drawer;
        drawer.account_code = QStringLiteral("1000");
        drawer.account_name = QStringLiteral("Cash Drawer & Petty Cash");
        drawer.credit = total;
        drawer.memo = entry.memo;
        entry.lines = {bank, drawer};
        if (!m_journalPort.prepareJournalEntry(entry, error) ||
            !m_journalPort.writeJournalRow(scope, entry, true, error))
            return false;
        // Links the slip to its posting, so the slip itself can only be stored after the entry has
        // its number.
        s.journal_number = entry.entry_number;

        // Cheques never pass through the drawer.
        if (deductFromDrawer && s.cash_amount > 0.005) {
            // Goes through the plain write, not the method for movements entered by hand: the
            // entry above has already credited account 1000, and that method would post the cash a
            // second time. For 300 in cash and 200 in cheques the movement is 300.
            movement = drawerMovement(QStringLiteral("safe_drop"), s.cash_amount, s.currency,
                                      QStringLiteral("Bank Cash-Up Deposit ") + s.deposit_number);
            if (!writeDrawerMovement(scope, tenant, movement, error)) return false;
            movedCash = true;
        }
        const QString summary = QStringLiteral("Recorded Bank Deposit %1 (%2 %3 · Ref: %4)")
                                    .arg(s.deposit_number, s.currency, money(total),
                                         s.teller_or_agency_slip_ref.isEmpty() ? QStringLiteral("Teller")
                                                                               : s.teller_or_agency_slip_ref);
        if (!scope.appendAudit(tenant, QStringLiteral("bank_deposit_slip"), QStringLiteral("info"), summary,
                               QString())) {
            if (error) *error = QStringLiteral("The deposit could not be added to the audit log.");
            return false;
        }
        if (!m_tillRegisters.prependToCollection(scope, loaded, s, error)) return false;
    }
    scope.dataChanged();
    // When cash left the drawer the message names the movement's reference; otherwise it names the
    // slip's.
    scope.committed(movedCash ? QStringLiteral("Recorded ") + movement.ref_number
                              : QStringLiteral("Recorded ") + s.deposit_number);
    if (!scope.commit(error, QStringLiteral("The changes could not be saved to the vault."))) return false;
    slip = s;
    return true;
}

// Adds up the cash of the open register period: cash receipts less cash credit notes, the cash
// legs of split receipts, cash payments on documents, the opening float and the net drawer
// movements. It writes nothing.
double CashDrawer::expectedDrawerCash(const QString &tenantId)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    const QString startText = m_zPeriodPort.currentZPeriodStart(tenant, m_core.today());
    const QDateTime start = parseTime(startText);

    double cash = 0;
    {
        // Held only while the documents are read; it is released before the float and the
        // movements are asked for. With the vault closed the documents add nothing.
        QMutexLocker lock(&m_core.mutex());
        if (m_core.isOpen()) {
            // Only documents touched since the period start can hold cash of
            // this period: a document created then was also updated then, and a
            // payment on an older invoice updates it. The index on updated_at
            // keeps this to the period's rows; the exact test is below. The
            // bound is cut to whole seconds so that text order cannot skip a
            // row stamped within the starting second.
            ReadQuery q(m_tables.reads, "SELECT id, doc_type, status, payment_method, grand_total, "
                                                "created_at, metadata_enc, updated_at "
                                                "FROM documents WHERE tenant_id = ? AND updated_at >= ?;");
            q.bind(1, tenant).bind(2, start.isValid() ? startText.left(19) : QString());
            while (q.next()) {
                const QString docType = q.text(1);
                // A voided document adds nothing, not even through payments listed in its
                // metadata.
                if (q.text(2) == QLatin1String("void")) continue;
                const QString method = q.text(3);
                const double total = q.real(4);
                const bool inPeriod = afterStart(start, startText, q.text(5));
                const bool receipt = docType == QLatin1String("receipt");
                const bool refund = docType == QLatin1String("credit_note");
                // Counted in full from the plain columns, and the row ends here. Going on to the
                // payment history could count the same money twice.
                if (inPeriod && receipt && isCash(method)) {
                    cash += total;
                    continue;
                }
                if (inPeriod && refund && isCash(method)) {
                    cash -= total;
                    continue;
                }
                // Split tenders and invoice payments are only in the metadata:
                // it is decrypted only for a split receipt of the period or a
                // document changed after it was made (a payment changes it).
                const bool split =
                    inPeriod && receipt && method.compare(QLatin1String("Split"), Qt::CaseInsensitive) == 0;
                // An unsplit document whose two stamps are equal has not changed since it was
                // made, so it cannot carry a later payment and the decryption is spared.
                if (!split && q.text(7) == q.text(5)) continue;
                // The seal is opened with the document's own id as its context, so the id must
                // come from the same row.
                const QString meta = m_tables.reads.openSealed(q.text(6), QStringLiteral("doc:") + q.text(0));
                if (meta.isEmpty()) continue;
                const QJsonObject o = QJsonDocument::fromJson(meta.toUtf8()).object();
                if (split) {
                    // Only the cash legs reach the drawer: a split receipt of 100 with 60 in cash
                    // and 40 by card adds 60.
                    for (const QJsonValue &leg : o.value(QLatin1String("split_tenders")).toArray()) {
                        const QJsonObject t = leg.toObject();
                        if (isCash(t.value(QLatin1String("method")).toString()))
                            cash += t.value(QLatin1String("amount")).toDouble();
                    }
                }
                // Each payment is judged by its own time, not the document's. An invoice from last
                // month with 80 paid in cash today adds 80, while a cash payment from before the
                // period start is passed over.
                for (const QJsonValue &p : o.value(QLatin1String("payment_history")).toArray()) {
                    const QJsonObject pay = p.toObject();
                    if (isCash(pay.value(QLatin1String("method")).toString()) &&
                        afterStart(start, startText, pay.value(QLatin1String("paid_at")).toString()))
                        cash += pay.value(QLatin1String("amount")).toDouble();
                }
            }
        }
    }
    const double sum =
        cash + m_zPeriodPort.openingFloat() + m_tillRegisters.netCashDrawerMovementsSinceLastZ(tenant);
    // A drawer cannot hold less than nothing, so a net outflow greater than the takings and float
    // shows as 0.
    return sum < 0 ? 0.0 : sum;
}

double CashDrawer::countedCash(const ShiftCashCount &c)
{
    // Each count is multiplied by its face value: two 500s, three 20s and four 1s make 1064.
    return 1000.0 * c.n1000 + 500.0 * c.n500 + 200.0 * c.n200 + 100.0 * c.n100 + 50.0 * c.n50 + 40.0 * c.c40 +
           20.0 * c.c20 + 10.0 * c.c10 + 5.0 * c.c5 + double(c.c1);
}

// Stores a count of the drawer and logs how far it lies from the expected cash. A shortfall does
// not stop the count from being recorded, and nothing is posted to the books for it.
bool CashDrawer::recordShiftCashCount(const QString &tenantId, ShiftCashCount &count, QString *error)
{
    MoneyInput check;
    // Each count is paired with its face value so that a refusal can name the pieces at fault.
    const std::pair<int, const char *> pieces[] = {
        {count.n1000, "1000"}, {count.n500, "500"}, {count.n200, "200"}, {count.n100, "100"},
        {count.n50, "50"},     {count.c40, "40"},   {count.c20, "20"},   {count.c10, "10"},
        {count.c5, "5"},       {count.c1, "1"}};
    for (const auto &[pieceCount, face] : pieces)
        check.amount(pieceCount, QStringLiteral("The count of %1 pieces").arg(QLatin1String(face)));
    check.amount(count.system_expected_cash, QStringLiteral("The expected cash"));
    if (check.refused(error)) return false;
    const QString tenant = m_store.resolveTenantId(tenantId);
    ShiftCashCount c = count;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    {
        // What the drawer should hold is read in the scope that records the count.
        if (c.system_expected_cash <= 0.001) c.system_expected_cash = expectedDrawerCash(tenant);
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kShiftCashCountsPrefix, tenant, "shift cash counts");
        if (!loaded.readable) {
            if (error) *error = CollectionStore::unreadableMessage(loaded);
            return false;
        }
        if (c.id.isEmpty()) c.id = VaultCore::newUuid();
        c.tenant_id = tenant;
        if (c.count_number.isEmpty())
            c.count_number = m_store.nextReference(
                loaded, "count_number", QStringLiteral("CSH-CNT-"), QStringLiteral("CSH-CNT-"));
        if (c.cashier_name.trimmed().isEmpty()) c.cashier_name = m_core.currentOperatorName();
        if (c.currency.isEmpty()) c.currency = m_store.collectionCurrency();
        if (c.created_at.isEmpty()) c.created_at = m_core.nowIso();

        const double counted = countedCash(c);
        // Negative means cash is missing: 980 counted against 1000 expected gives -20.
        const double variance = counted - c.system_expected_cash;
        // Less than half a unit either way still counts as balanced. A variance of -0.30 is
        // BALANCED, -0.80 is SHORT but logged as info, and -1.50 is SHORT with a warning.
        const QString status = std::abs(variance) < 0.5 ? QStringLiteral("BALANCED")
                               : variance > 0           ? QStringLiteral("OVER")
                                                        : QStringLiteral("SHORT");
        const QString severity = variance < -1.0 ? QStringLiteral("warning") : QStringLiteral("info");
        const QString summary =
            QStringLiteral("Shift Cash Count %1 (%2): Counted %3 %4 vs Expected %3 %5 (%6 %3 %7)")
                .arg(c.count_number, c.cashier_name, c.currency, money(counted),
                     money(c.system_expected_cash), status, money(variance));
        if (!scope.appendAudit(tenant, QStringLiteral("shift_cash_count"), severity, summary, QString())) {
            if (error) *error = QStringLiteral("The count could not be added to the audit log.");
            return false;
        }
        // Stored after the audit entry but in the same scope, so a count is not kept without its
        // trace in the log.
        if (!m_tillRegisters.prependToCollection(scope, loaded, c, error)) return false;
    }
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The changes could not be saved to the vault."))) return false;
    // Hands back the number, the cashier and the expected cash that were filled in, once the
    // commit has succeeded.
    count = c;
    return true;
}

} // namespace solvanta
