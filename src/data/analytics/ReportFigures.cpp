#include "data/analytics/ReportFigures.h"

#include "data/ports/ShiftPort.h"

#include "records/Accounting.h"
#include "records/BookRules.h"
#include "records/SalesSideModules.h"
#include "records/Documents.h"
#include "records/StaffActivity.h"
#include "data/tables/CatalogueSnapshot.h"
#include "records/DocumentQuery.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <map>

namespace solvanta {

namespace {

QDateTime parseStamp(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

QString utcStamp(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

bool isVoid(const QString &status)
{
    return status == QLatin1String("void");
}

} // namespace

bool accumulateTenderAmount(ZReport &report, const QString &paymentMethod, double amount)
{
    switch (tenderMoney(paymentMethod)) {
    case TenderMoney::MobileMoney:
        report.mpesa_sales += amount;
        return true;
    case TenderMoney::Card:
        report.card_sales += amount;
        return true;
    case TenderMoney::Bank:
        report.bank_sales += amount;
        return true;
    case TenderMoney::Cash:
        report.cash_sales += amount;
        return true;
    case TenderMoney::NoMoney:
        break;
    }
    return false;
}

double accumulateSaleTenders(ZReport &report, const QJsonObject &metadata, const QString &paymentMethod,
                             double grandTotal)
{
    // A split sale goes by its legs (a leg of nothing adds nothing); any
    // other sale by its one method.
    bool split = false;
    double noMoney = 0;
    for (const QJsonValue &leg : metadata.value(QLatin1String("split_tenders")).toArray()) {
        const QJsonObject o = leg.toObject();
        const QJsonValue amount = o.value(QLatin1String("amount"));
        const double value = amount.isDouble() ? amount.toDouble() : 0.0;
        split = true;
        if (value <= 0.005) continue;
        const QJsonValue method = o.value(QLatin1String("method"));
        if (!accumulateTenderAmount(report, method.isString() ? method.toString() : QStringLiteral("Cash"),
                                    value))
            noMoney += value;
    }
    if (!split && !accumulateTenderAmount(report, paymentMethod, grandTotal)) noMoney += grandTotal;
    return noMoney;
}

namespace {

// Takes money held for a customer (a deposit, a wallet top-up) off the
// tenders of the document that brought it, cash first: held money came in as
// money. Returns the cash of it.
double takeHeldMoney(ZReport &tenders, double held)
{
    double cash = 0;
    for (double *by : {&tenders.cash_sales, &tenders.mpesa_sales, &tenders.card_sales, &tenders.bank_sales}) {
        const double taken = std::clamp(held, 0.0, std::max(*by, 0.0));
        *by -= taken;
        held -= taken;
        if (by == &tenders.cash_sales) cash = taken;
    }
    return cash;
}

} // namespace

ReportFigures::ReportFigures(const DataContext &ctx, Memory &books, Catalogue &catalogue, ChartOfAccounts &chartOfAccounts,
                             DocumentPayments &documentPayments, Payroll &payroll, TillRegisters &tillRegisters,
                             ZReports &zReports, CashDrawer &cashDrawer, ExpenseBills &expenseBills,
                             Suppliers &suppliers, Attendance &attendance, StaffDirectory &staffDirectory)
    : BusinessFigures(ctx, books, catalogue, chartOfAccounts, documentPayments, payroll, tillRegisters),
      m_reportCore(ctx.core), m_reportTables(ctx.tables), m_reportStore(ctx.collections),
      m_reportTill(tillRegisters), m_zReports(zReports), m_cashDrawer(cashDrawer), m_expenseBills(expenseBills),
      m_suppliers(suppliers), m_reportCatalogue(catalogue), m_reportDocuments(documentPayments),
      m_reportPayroll(payroll), m_reportChart(chartOfAccounts), m_attendance(attendance), m_staffDirectory(staffDirectory)
{
}

ZFigures ReportFigures::computeZFigures(const QString &closedBy, const QString &notes, double countedCash)
{
    ZFigures figures;
    ZReport &z = figures.report;
    z.z_seq = 1;
    if (!m_reportCore.isOpen()) return figures;
    const QString tenant = m_reportCore.currentTenantId();
    const QString currency = m_reportCore.loadTenantProfile().base_currency;
    z.tenant_id = tenant;
    z.currency = currency.isEmpty() ? QStringLiteral("KES") : currency;
    const std::vector<ZReport> closures = m_zReports.listZReports(tenant);
    if (!closures.empty()) {
        z.z_seq = closures.front().z_seq + 1;
        z.prev_grand_total = closures.front().new_grand_total;
    }
    z.z_number = QStringLiteral("Z-%1").arg(z.z_seq, 4, 10, QLatin1Char('0'));
    z.period_start = m_zReports.currentZPeriodStart(tenant);
    z.period_end = m_reportCore.nowIso();
    z.closed_by = closedBy.trimmed();
    if (z.closed_by.isEmpty()) z.closed_by = m_reportCore.loadUserProfile().name.trimmed();
    if (z.closed_by.isEmpty()) z.closed_by = QStringLiteral("Store Supervisor");
    z.opening_float = m_zReports.openingFloat();
    z.notes = notes;

    walkRegisterPeriod(tenant, z.period_start, QString(), figures);
    figures.drawerMovements = m_reportTill.netCashDrawerMovementsSinceLastZ(tenant);
    z.expected_cash = m_cashDrawer.expectedDrawerCash(tenant);
    // What the drawer holds beyond float, cash sales, cash held for
    // customers or collected for others, movements and cash refunds: cash
    // payments on invoices, so the rows add up.
    figures.otherDrawerCash = z.expected_cash - z.opening_float - z.cash_sales - figures.heldCash -
                              figures.othersCash - figures.drawerMovements + figures.cashRefunds;
    z.counted_cash = countedCash >= 0 ? countedCash : z.expected_cash;
    z.variance_cash = z.counted_cash - z.expected_cash;
    z.new_grand_total = z.prev_grand_total + z.gross_sales;
    return figures;
}

void ReportFigures::walkRegisterPeriod(const QString &tenant, const QString &periodStart, const QString &periodEnd,
                                       ZFigures &figures)
{
    ZReport &z = figures.report;
    const QDateTime start = parseStamp(periodStart);
    const QDateTime end = parseStamp(periodEnd);
    // Who sold what, by the seller the sale names (its id, else its name).
    std::map<QString, RegisterStaffSales> sellers;
    // Sales that name no seller (made by a desk, an invoice paid in full, a
    // sale older than the till's record of its seller): when and how much.
    std::vector<std::pair<QDateTime, double>> unnamed;
    {
        QMutexLocker lock(&m_reportCore.mutex());
        // The period's documents through the date index, oldest first. A
        // stamp that is not a date sorts after every date, so documents whose
        // time does not parse are read here too, and set aside by name. A
        // closed period ends before the next second after its end.
        QString sql = QStringLiteral(
            "SELECT id, doc_type, status, created_at, doc_number, payment_method, grand_total, tax_total, "
            "subtotal, discount_amt, amount_paid, deferred_schedule_id, metadata_enc, deposit_part, "
            "wallet_deposit, others_part, debt_repayment FROM documents "
            "WHERE tenant_id = ? AND created_at >= ?");
        if (end.isValid()) sql += QStringLiteral(" AND created_at < ?");
        sql += QStringLiteral(" ORDER BY created_at ASC, rowid ASC;");
        ReadQuery q(m_reportTables.reads, sql);
        q.bind(1, tenant).bind(2, start.isValid() ? periodStart.left(19) : QString());
        if (end.isValid()) q.bind(3, end.toUTC().addSecs(1).toString(Qt::ISODate).left(19));
        while (q.next()) {
            DocumentFigureRow row;
            row.id = q.text(0);
            row.doc_type = q.text(1);
            row.status = q.text(2);
            row.created_at = q.text(3);
            row.grand_total = q.real(6);
            row.tax_total = q.real(7);
            row.deferred = !q.text(11).isEmpty();
            row.walletDeposit = q.integer(14) != 0;
            row.accountPayment = isAccountPayment(row.doc_type, q.integer(16) != 0);
            // A refundable deposit is money held for the customer: no sale
            // when taken, none given back when handed back. The sale that
            // keeps it counts it once, under the tender "Deposit".
            const double deposit = std::clamp(q.real(13), 0.0, std::max(row.grand_total, 0.0));
            // Another party's money on a sale (a levy, a disbursement) is
            // owed to them: no sale, though its cash is in the drawer.
            const double others = std::clamp(q.real(15), 0.0, std::max(row.grand_total - deposit, 0.0));
            const QDateTime created = parseStamp(row.created_at);
            if (!created.isValid()) {
                figures.unparsedDocuments << q.text(4);
                continue;
            }
            if (start.isValid() && created <= start) continue;
            if (end.isValid() && created > end) continue;
            // A payment on a customer's account (an opening debt, a cheque
            // taken on account) settles what they owe and sells nothing: no
            // sale and no tender's takings, nor a refund when void. Its cash
            // is in the drawer, read with the other cash received on account.
            if (row.accountPayment) continue;

            if (row.doc_type == QLatin1String("credit_note")) {
                // A void credit note gives nothing back.
                if (!isVoid(row.status)) {
                    z.refunds_total += row.grand_total - deposit;
                    figures.refundsTax += row.tax_total;
                    // What left the drawer, as the drawer's expected cash counts it.
                    if (q.text(5).compare(QLatin1String("Cash"), Qt::CaseInsensitive) == 0) {
                        figures.cashRefunds += row.grand_total - deposit;
                        figures.heldCash -= deposit;
                    }
                }
                continue;
            }
            if (isVoid(row.status)) {
                // Only a voided sale that had been paid reverses takings.
                const bool receipt = row.doc_type == QLatin1String("receipt");
                const bool paidInvoice =
                    (row.doc_type == QLatin1String("invoice") || row.doc_type == QLatin1String("debit_note")) &&
                    row.grand_total > 0.005 && q.real(10) >= row.grand_total - 0.005;
                if (receipt || paidInvoice) z.refunds_total += row.grand_total - deposit - others;
                continue;
            }
            const bool heldOnly = row.walletDeposit && !row.deferred && !isVoid(row.status) &&
                                  row.doc_type == QLatin1String("receipt");
            if (!countsAsTakings(row) && !heldOnly) continue;
            QJsonObject meta;
            const QString sealed = q.text(12);
            if (!sealed.isEmpty())
                meta = QJsonDocument::fromJson(
                           m_reportTables.reads.openSealed(sealed, QStringLiteral("doc:") + row.id).toUtf8())
                           .object();
            // Money paid into a wallet is held for the customer, as a
            // deposit is: no sale, but the cash of it is in the drawer.
            const double held = heldOnly ? std::max(row.grand_total, 0.0) : deposit;
            ZReport tenders;
            const double noMoney = accumulateSaleTenders(tenders, meta, q.text(5), row.grand_total);
            const double heldCash = takeHeldMoney(tenders, held);
            figures.heldCash += heldCash;
            if (heldOnly) continue;
            figures.othersCash += takeHeldMoney(tenders, others);
            figures.inKindTenders += noMoney;
            z.cash_sales += tenders.cash_sales;
            z.mpesa_sales += tenders.mpesa_sales;
            z.card_sales += tenders.card_sales;
            z.bank_sales += tenders.bank_sales;
            const double sold = row.grand_total - deposit - others;
            const QString number = q.text(4);
            if (z.first_doc_no.isEmpty()) z.first_doc_no = number;
            z.last_doc_no = number;
            if (deposit <= 0.005 || sold > 0.005) ++z.tx_count;
            if (tenders.cash_sales > 0.005) ++figures.cashSalesCount;
            z.gross_sales += sold;
            z.discount_total += q.real(9);
            z.tax_total += row.tax_total;
            z.net_sales += q.real(8) - deposit - others;

            const QString sellerId = meta.value(QLatin1String(kSaleCashierIdKey)).toString().trimmed();
            const QString sellerName = meta.value(QLatin1String(kSaleCashierNameKey)).toString().trimmed();
            const QString key = !sellerId.isEmpty()     ? QStringLiteral("id:") + sellerId
                                : !sellerName.isEmpty() ? QStringLiteral("name:") + sellerName.toCaseFolded()
                                                        : QString();
            if (key.isEmpty()) {
                unnamed.emplace_back(created, row.grand_total);
                continue;
            }
            RegisterStaffSales &seller = sellers[key];
            seller.staffId = sellerId;
            if (!sellerName.isEmpty()) seller.staffName = sellerName; // oldest first: the newest name stays
            if (deposit <= 0.005 || sold > 0.005) ++seller.txCount;
            seller.grossSales += sold;
        }
    }
    fileUnnamedSales(tenant, unnamed, sellers);
    figures.staffSales.clear();
    for (auto &entry : sellers) figures.staffSales.push_back(std::move(entry.second));
    std::stable_sort(figures.staffSales.begin(), figures.staffSales.end(),
                     [](const RegisterStaffSales &a, const RegisterStaffSales &b) {
                         const bool aNamed = !a.staffName.isEmpty() || !a.staffId.isEmpty();
                         const bool bNamed = !b.staffName.isEmpty() || !b.staffId.isEmpty();
                         if (aNamed != bNamed) return aNamed;
                         return a.staffName.compare(b.staffName, Qt::CaseInsensitive) < 0;
                     });
}

void ReportFigures::fileUnnamedSales(const QString &tenant, const std::vector<std::pair<QDateTime, double>> &sales,
                                     std::map<QString, RegisterStaffSales> &sellers)
{
    if (sales.empty()) return;
    // A sale that names no seller was made on the shift open at its time:
    // when exactly one member was clocked in then, it is theirs; with
    // nobody, or more than one, on shift the reading cannot tell.
    struct Window {
        QDateTime in, out; // out invalid: still open
        QString id, name;
    };
    std::vector<Window> shifts;
    for (const AttendanceRecord &a : m_attendance.listAttendances(tenant)) {
        Window w{parseStamp(a.check_in), parseStamp(a.check_out), a.staff_member_id.trimmed(), a.staff_name.trimmed()};
        if (w.in.isValid() && (!w.id.isEmpty() || !w.name.isEmpty())) shifts.push_back(std::move(w));
    }
    for (const auto &[at, total] : sales) {
        const Window *only = nullptr;
        int open = 0;
        for (const Window &w : shifts)
            if (w.in <= at && (!w.out.isValid() || at <= w.out)) {
                only = &w;
                ++open;
            }
        QString key;
        if (open == 1) {
            // Under the member's row the till's own sales made, found by
            // their id or their name; else a row of their own.
            for (const auto &[k, seller] : sellers)
                if ((!only->id.isEmpty() && seller.staffId == only->id) ||
                    (!only->name.isEmpty() && seller.staffName.compare(only->name, Qt::CaseInsensitive) == 0))
                    key = k;
            if (key.isEmpty())
                key = !only->id.isEmpty() ? QStringLiteral("id:") + only->id
                                          : QStringLiteral("name:") + only->name.toCaseFolded();
        }
        RegisterStaffSales &seller = sellers[key];
        if (open == 1) {
            if (seller.staffId.isEmpty()) seller.staffId = only->id;
            if (seller.staffName.isEmpty()) seller.staffName = only->name;
        }
        ++seller.txCount;
        seller.grossSales += total;
    }
}

ZFigures ReportFigures::computeSealedZFigures(const ZReport &sealed)
{
    ZFigures figures;
    if (!m_reportCore.isOpen() || sealed.period_end.isEmpty()) {
        figures.report = sealed;
        return figures;
    }
    const QString tenant = sealed.tenant_id.isEmpty() ? m_reportCore.currentTenantId() : sealed.tenant_id;
    walkRegisterPeriod(tenant, sealed.period_start, sealed.period_end, figures);
    // The sealed record's own figures stand; the walk adds what it never kept.
    figures.report = sealed;
    return figures;
}

std::vector<RegisterStaffSales> ReportFigures::computeSealedZStaffSales(const ZReport &sealed)
{
    return computeSealedZFigures(sealed).staffSales;
}

PayablesAging ReportFigures::computePayablesAging(const QString &tenantId, const QDate &today)
{
    PayablesAging aging;
    const QString tenant = m_reportStore.resolveTenantId(tenantId);
    std::map<QString, PayablesAgingRow> payees;
    for (const Vendor &v : m_suppliers.listVendors(tenant)) {
        PayablesAgingRow &row = payees[v.name];
        if (v.opening_balance > 0.005) {
            row.billed += v.opening_balance;
            row.current += v.opening_balance;
            aging.totalOpen += v.opening_balance;
        }
    }
    // A debit note set off against a bill (as its notes mark it) is no
    // payment: it takes its part off what was billed.
    std::map<QString, double> onAccount; // by payee: paid on their account
    for (const ExpenseBill &bill : m_expenseBills.listExpenseBills(tenant, QString())) {
        if (bill.status == QLatin1String("void")) continue;
        QString payee = bill.vendor_name.trimmed();
        if (payee.isEmpty()) payee = QStringLiteral("General Suppliers & Payees");
        PayablesAgingRow &row = payees[payee];
        double marked = 0;
        for (const auto &[number, amount] : markedCreditOffsets(bill.notes))
            marked += amount;
        const double offset = std::clamp(marked, 0.0, std::max(bill.total_amount, 0.0));
        const bool paid = bill.status == QLatin1String("paid");
        if (paysSupplierAccount(bill.expense_account_code)) {
            // A payment on their account bills nothing; it pays the oldest of
            // what is owed, below.
            const double amount = paid ? bill.total_amount : std::clamp(bill.amount_paid, 0.0, bill.total_amount);
            row.paid += amount;
            aging.totalPaid += amount;
            onAccount[payee] += amount;
            continue;
        }
        const double billed = bill.total_amount - offset;
        row.billed += billed;
        const double paidAmount = paid ? billed : std::max(bill.amount_paid - offset, 0.0);
        row.paid += paidAmount;
        aging.totalPaid += paidAmount;
        if (paid) continue;
        const double balance = std::max(0.0, billed - paidAmount);
        if (balance <= 0.005) continue;
        const QDate due = QDate::fromString(bill.due_date.isEmpty() ? bill.expense_date : bill.due_date,
                                            QStringLiteral("yyyy-MM-dd"));
        const qint64 days = due.isValid() ? due.daysTo(today) : 0;
        if (days <= 0) {
            row.current += balance;
        } else if (days <= 30) {
            row.days1to30 += balance;
            aging.totalOverdue += balance;
        } else {
            row.days31plus += balance;
            aging.totalOverdue += balance;
        }
        aging.totalOpen += balance;
    }
    for (const auto &[payee, amount] : onAccount) {
        PayablesAgingRow &row = payees[payee];
        double left = amount;
        for (double *bucket : {&row.days31plus, &row.days1to30, &row.current}) {
            const double part = std::min(left, *bucket);
            *bucket -= part;
            left -= part;
            aging.totalOpen -= part;
            if (bucket != &row.current) aging.totalOverdue -= part;
        }
    }
    for (auto &[name, row] : payees) {
        row.payee = name;
        aging.rows.push_back(row);
    }
    return aging;
}

ReceivablesAging ReportFigures::computeReceivablesAging(const QString &tenantId, const QDate &today)
{
    ReceivablesAging aging;
    const QString tenant = m_reportStore.resolveTenantId(tenantId);
    struct Account {
        QString sampleId; // a document whose sealed name names the account
        qint64 sampleRow = 0; // and where it is stored
        ReceivablesAgingRow figures;
    };
    QHash<QString, Account> byHolder;
    QStringList holderOrder;
    // Local days back from today. A UTC stamp is placed against the UTC
    // instants of the two local midnights that bound the buckets, as text;
    // any other form is parsed.
    const QString from30 = utcStamp(QDateTime(today.addDays(-30), QTime(0, 0)));
    const QString from60 = utcStamp(QDateTime(today.addDays(-60), QTime(0, 0)));
    auto daysBefore = [&](const QString &createdAt) -> qint64 {
        if (createdAt.size() == 24 && createdAt.at(10) == QLatin1Char('T') && createdAt.endsWith(QLatin1Char('Z')))
            return createdAt >= from30 ? 0 : createdAt >= from60 ? 31 : 61;
        const QDate created = parseStamp(createdAt).toLocalTime().date();
        return created.isValid() ? created.daysTo(today) : 0;
    };
    {
        QMutexLocker lock(&m_reportCore.mutex());
        if (!m_reportCore.isOpen()) return aging;
        const TableReads::MappedReads mapped(m_reportTables.reads);
        // Plain columns only; the holder keys group a customer's documents
        // without opening them. What the account is charged (an invoice or a
        // debit note) ages from its date; what a credit note left on the
        // account pays the oldest of it first, as a payment does, so each
        // row is the customer's balance on their documents. What the books
        // take as no sale is billed nowhere: a refundable deposit, money paid
        // into a wallet, a repayment of debt (it pays the documents it
        // settles); and a credit note refunded in money or into a wallet left
        // nothing on the account.
        ReadQuery q(
            m_reportTables.reads,
            "SELECT id, (status = 'paid' OR doc_type = 'receipt'), grand_total, amount_paid, created_at, "
            "customer_id, account_name_key, rowid, doc_type, "
            "CASE WHEN account_credit = '' THEN grand_total ELSE CAST(account_credit AS REAL) END, "
            "refund_method, account_credit = '', deposit_part, wallet_deposit <> 0 OR debt_repayment <> 0 "
            "FROM documents WHERE tenant_id = ? "
            "AND doc_type IN ('invoice', 'debit_note', 'receipt', 'credit_note') AND status <> 'void';");
        q.bind(1, tenant);
        QHash<QString, double> credits; // by holder: what credit notes left on the account
        while (q.next()) {
            const QString holder = q.text(5) + QLatin1Char('\x1f') + q.text(6);
            auto it = byHolder.find(holder);
            if (it == byHolder.end()) {
                it = byHolder.insert(holder, Account{q.text(0), q.int64(7), {}});
                holderOrder << holder;
            }
            ReceivablesAgingRow &row = it->figures;
            if (q.text(8) == QLatin1String("credit_note")) {
                const QString refund = q.text(10).trimmed();
                const bool leftOnAccount = !q.integer(11) || refund.isEmpty() || refundsToAccount(refund);
                const double credit = leftOnAccount ? std::max(0.0, q.real(9)) : 0.0;
                row.settled += credit;
                aging.settled += credit;
                credits[holder] += credit;
                continue;
            }
            if (q.integer(13) != 0) continue;
            // A receipt, or a document marked paid, is settled in full.
            const bool settledInFull = q.integer(1) != 0;
            const double total = std::max(0.0, q.real(2) - q.real(12));
            const double paid = settledInFull ? total : std::clamp(q.real(3), 0.0, total);
            row.billed += total;
            row.settled += paid;
            aging.settled += paid;
            if (settledInFull) continue;
            const double outstanding = std::max(0.0, total - paid);
            if (outstanding <= 0.005) continue;
            const qint64 days = daysBefore(q.text(4));
            if (days <= 30)
                row.days0to30 += outstanding;
            else if (days <= 60)
                row.days31to60 += outstanding;
            else
                row.days61plus += outstanding;
        }
        for (auto it = credits.constBegin(); it != credits.constEnd(); ++it) {
            ReceivablesAgingRow &row = byHolder[it.key()].figures;
            double left = it.value();
            for (double *bucket : {&row.days61plus, &row.days31to60, &row.days0to30}) {
                const double part = std::min(left, *bucket);
                *bucket -= part;
                left -= part;
            }
        }
        for (const QString &holder : holderOrder) {
            const ReceivablesAgingRow &row = byHolder[holder].figures;
            aging.outstanding += row.balance();
            aging.overdue += row.days31to60 + row.days61plus;
        }
        // One name per account, opened from one of its documents.
        ReadQuery name(m_reportTables.reads, "SELECT customer_name_enc FROM documents WHERE rowid = ?;");
        for (const QString &holder : holderOrder) {
            Account &account = byHolder[holder];
            name.reset();
            name.bind(1, account.sampleRow);
            QString customer;
            if (name.next())
                customer = m_reportTables.reads.openSealed(name.text(0), QStringLiteral("doc:") + account.sampleId)
                               .trimmed();
            account.figures.customer = customer.isEmpty() ? QStringLiteral("Walk-in / Cash Customers") : customer;
        }
    }
    std::map<QString, ReceivablesAgingRow> accounts;
    for (const QString &holder : holderOrder) {
        const ReceivablesAgingRow &r = byHolder[holder].figures;
        ReceivablesAgingRow &merged = accounts[r.customer];
        merged.customer = r.customer;
        merged.billed += r.billed;
        merged.settled += r.settled;
        merged.days0to30 += r.days0to30;
        merged.days31to60 += r.days31to60;
        merged.days61plus += r.days61plus;
    }
    for (auto &[key, row] : accounts) aging.rows.push_back(row);
    return aging;
}

LedgerPosition ReportFigures::computeLedgerPosition(const QString &tenantId)
{
    LedgerPosition position;
    const QString tenant = m_reportStore.resolveTenantId(tenantId);
    for (const LedgerAccount &a : computeAccountBalances(tenant, &position.closingDifference)) {
        LedgerPositionRow row;
        row.code = a.code;
        row.name = a.name;
        row.accountType = a.account_type;
        row.subType = a.sub_type;
        row.balance = a.balance;
        const QString &type = a.account_type;
        const bool debitSide = type == QLatin1String("Asset") || type == QLatin1String("COGS") ||
                               type == QLatin1String("Expense");
        if (debitSide) {
            row.debit = a.balance >= 0 ? a.balance : 0;
            row.credit = a.balance < 0 ? -a.balance : 0;
        } else {
            row.credit = a.balance >= 0 ? a.balance : 0;
            row.debit = a.balance < 0 ? -a.balance : 0;
        }
        position.debitTotal += row.debit;
        position.creditTotal += row.credit;
        if (type == QLatin1String("Asset"))
            position.assets += a.balance;
        else if (type == QLatin1String("Liability"))
            position.liabilities += a.balance;
        else if (type == QLatin1String("Equity"))
            position.capital += a.balance;
        else if (type == QLatin1String("Income"))
            position.income += a.balance;
        else if (type == QLatin1String("COGS") || type == QLatin1String("Expense"))
            position.expenses += a.balance;
        const double magnitude = std::abs(a.balance);
        if (type == QLatin1String("Asset"))
            position.chartAssets += magnitude;
        else if (type == QLatin1String("Equity"))
            position.chartEquity += magnitude;
        else if (type == QLatin1String("Liability"))
            position.chartLiabilities += magnitude;
        else if (type == QLatin1String("Income") || type == QLatin1String("Revenue"))
            position.chartRevenue += magnitude;
        else
            position.chartCostsAndOther += magnitude;
        position.accounts.push_back(std::move(row));
    }
    return position;
}

namespace {

// How the books take a document: its role, and the parts of it that are
// no sale (money paid into a wallet, a refundable deposit).
struct BookSale {
    BookRole role = BookRole::None;
    bool walletDeposit = false;
    // Sells nothing whatever its kind (sellsNothing): a wallet top-up, a
    // payment on the customer's account.
    bool noSale = false;
    double depositPart = 0;
    double othersPart = 0; // another party's money (a levy, a disbursement)
    // A sale for the takings: settled when made (see countsAsTakings).
    bool takings = false;
};

BookSale bookSaleOf(const FinancialDocument &d)
{
    BookSale sale;
    QJsonObject meta;
    if (!d.metadata.isEmpty()) meta = QJsonDocument::fromJson(d.metadata.toUtf8()).object();
    // A schedule that carries the revenue is named in the metadata.
    const bool deferred = !meta.value(QLatin1String("deferred_schedule_id")).toString().isEmpty();
    sale.role = bookRole(d.doc_type, d.status, deferred);
    sale.walletDeposit = meta.value(QLatin1String("wallet_deposit")) == QJsonValue(true);
    sale.noSale = sellsNothing(d.doc_type, meta);
    sale.depositPart = depositPart(meta);
    sale.othersPart = othersMoneyPart(meta);
    DocumentFigureRow row;
    row.doc_type = d.doc_type;
    row.status = d.status;
    row.deferred = deferred;
    row.walletDeposit = sale.walletDeposit;
    row.accountPayment = sale.noSale && !sale.walletDeposit; // the rest of sellsNothing
    sale.takings = countsAsTakings(row);
    return sale;
}

bool isSaleRow(const FinancialDocument &d)
{
    return bookSaleOf(d).takings;
}

} // namespace

std::vector<FinancialDocument> ReportFigures::documentsOfDays(const QString &tenantId, const QDate &start,
                                                              const QDate &end)
{
    // Local days as a UTC window over the date index.
    DocumentQuery query;
    query.from = utcStamp(QDateTime(start, QTime(0, 0)));
    query.until = utcStamp(QDateTime(end.addDays(1), QTime(0, 0)));
    return m_reportDocuments.listDocuments(tenantId, query);
}

SalesJournal ReportFigures::computeSalesJournal(const QString &tenantId, const QDate &start, const QDate &end)
{
    // The register lists the period's sales, settled or on credit, and its
    // credit notes, each by the part the books take (a refundable deposit is
    // no sale, a credit note counts against the sales), so its rows add up
    // to its figures. Paper that sells nothing (a quote, an order, a goods
    // received or delivery note), a wallet top-up, a void or deferred
    // document is not listed, whatever its status says.
    SalesJournal journal;
    const QString tenant = m_reportStore.resolveTenantId(tenantId);
    const TableReads::MappedReads mapped(m_reportTables.reads);
    QHash<QString, ProductSalesLine> products;
    for (const FinancialDocument &d : documentsOfDays(tenant, start, end)) {
        const BookSale sale = bookSaleOf(d);
        const bool counted = sale.role == BookRole::Sale && !sale.noSale;
        if (!counted && sale.role != BookRole::CreditNote) continue;
        const double sign = counted ? 1.0 : -1.0;
        // Another party's money on a sale is owed on, no sale: its line
        // sold nothing, as a deposit's.
        const double unsold = sale.depositPart + sale.othersPart;
        const double gross = sign * (d.grand_total - unsold);
        const double tax = sign * d.tax_total;
        journal.net += gross - tax;
        journal.tax += tax;
        journal.gross += gross;
        // What each product sold, net of tax, the deposit sold by none; a
        // credit note's counts against it.
        std::vector<LineAmount> amounts;
        for (const DocumentLineItem &line : d.line_items)
            amounts.push_back({line.netAmount(), !line.item_id.isEmpty()});
        const std::vector<double> sold = soldLineAmounts(amounts, unsold);
        for (qsizetype i = 0; i < d.line_items.size(); ++i) {
            const DocumentLineItem &line = d.line_items.at(i);
            const double amount = sold[std::size_t(i)];
            // A deposit's line sold nothing.
            if (std::abs(amount) < 0.005 && std::abs(line.netAmount()) > 0.005) continue;
            ProductSalesLine &p = products[line.name];
            p.name = line.name;
            p.units += sign * line.qty;
            p.revenue += sign * amount;
        }
        if (d.line_items.isEmpty() && std::abs(gross - tax) > 0.005) {
            const QString unlisted = QStringLiteral("Sales without item lines");
            ProductSalesLine &p = products[unlisted];
            p.name = unlisted;
            p.revenue += gross - tax;
        }
        if (counted) {
            ++journal.count;
            if (isSettledSale(d.doc_type, d.status)) ++journal.settledCount;
            if (!isSettledSale(d.doc_type, d.status) && d.doc_type == QLatin1String("invoice"))
                journal.openReceivables += d.balanceDue();
        }
        SalesJournalRow row;
        row.docNumber = d.doc_number;
        row.createdAt = d.created_at;
        row.docType = d.doc_type;
        row.customerName = d.customer_name;
        // "PAID" only for a sale settled in full; a credit note is a refund.
        row.statusText = !counted                                   ? QStringLiteral("REFUND")
                         : isSettledSale(d.doc_type, d.status) ? QStringLiteral("PAID")
                                                               : d.status.toUpper();
        row.subtotal = gross - tax;
        row.taxTotal = tax;
        row.grandTotal = gross;
        journal.rows.push_back(std::move(row));
    }
    for (const ProductSalesLine &p : products) journal.products.push_back(p);
    std::sort(journal.products.begin(), journal.products.end(), [](const ProductSalesLine &a, const ProductSalesLine &b) {
        if (a.revenue != b.revenue) return a.revenue > b.revenue;
        return a.name < b.name;
    });
    return journal;
}

ProfitAndLoss ReportFigures::computeProfitAndLoss(const QString &tenantId, const QDate &start, const QDate &end)
{
    ProfitAndLoss pl;
    const QString tenant = m_reportStore.resolveTenantId(tenantId);
    const TableReads::MappedReads mapped(m_reportTables.reads);
    const std::vector<FinancialDocument> documents = documentsOfDays(tenant, start, end);
    // The products the period sold, read whole once (a cost may be a
    // variant's, and a recipe's product is costed though it keeps no stock).
    QHash<QString, InventoryItem> sold;
    {
        QSet<QString> ids;
        for (const FinancialDocument &d : documents)
            for (const DocumentLineItem &line : d.line_items)
                if (!line.item_id.isEmpty() && line.unit_cost <= 0) ids.insert(line.item_id);
        for (InventoryItem &item : m_reportCatalogue.inventoryItemsByIds(tenant, QStringList(ids.begin(), ids.end())))
            sold.insert(item.id, std::move(item));
    }
    const auto productOf = [&](const DocumentLineItem &line) -> const InventoryItem * {
        if (line.item_id.isEmpty()) return nullptr;
        const auto it = sold.constFind(line.item_id);
        return it == sold.constEnd() ? nullptr : &*it;
    };
    // Customer credit notes whose goods were not put back in stock keep
    // their cost in the cost of sales; those whose journal is on record are
    // posted by it, as the ledger does, not again from their document.
    const QSet<QString> journalNumbers = journalEntryNumbers(tenant);
    QSet<QString> notRestocked, postedByJournal;
    for (const CustomerCreditNote &note : m_reportTill.loadCustomerCreditNotes(tenant)) {
        if (note.doc_id.isEmpty()) continue;
        if (!note.restock_inventory) notRestocked.insert(note.doc_id);
        if (!note.journal_number.isEmpty() && journalNumbers.contains(note.journal_number))
            postedByJournal.insert(note.doc_id);
    }
    // Revenue is what a sale was sold for after every discount, net of its
    // output tax, as the ledger books it.
    for (const FinancialDocument &d : documents) {
        const BookSale sale = bookSaleOf(d);
        if (sale.role == BookRole::CreditNote) {
            if (!postedByJournal.contains(d.id)) {
                pl.returns += d.grand_total - d.tax_total - sale.depositPart;
                pl.outputVat -= d.tax_total;
            }
            if (!notRestocked.contains(d.id))
                for (const DocumentLineItem &line : d.line_items) pl.cogs -= soldLineCost(line, productOf(line));
            continue;
        }
        if (sale.role != BookRole::Sale || sale.noSale) continue;
        if (d.doc_type == QLatin1String("receipt"))
            pl.posRevenue += d.grand_total - d.tax_total - sale.depositPart;
        else
            pl.invoiceRevenue += d.grand_total - d.tax_total - sale.depositPart;
        pl.outputVat += d.tax_total;
        pl.discounts += d.discount_amt;
        for (const DocumentLineItem &line : d.line_items) pl.cogs += soldLineCost(line, productOf(line));
    }
    // The chart's accounts by code: bills and journal lines are read by the
    // account they post to.
    QHash<QString, LedgerAccount> chart;
    for (const LedgerAccount &a : m_reportChart.listLedgerAccounts(tenant, true))
        chart.insert(a.code, a);
    std::map<QString, double> categories;
    const auto expenseLabel = [](const QString &code, const QString &name) {
        return name.isEmpty() ? code + QStringLiteral(" Operating Expense")
                              : code + QStringLiteral(" · ") + name;
    };
    // The period's journal entries reach the income, cost and expense
    // accounts and the tax account as the ledger posts them; a line to a
    // code outside the chart reaches none.
    for (const auto &[number, line] : m_reportTables.journals.linesBetween(tenant, start, end)) {
        const auto account = chart.constFind(line.account_code);
        if (account == chart.constEnd()) continue;
        const double debit = line.debit - line.credit;
        if (account->code == QLatin1String(kTaxPayableAccountCode))
            pl.outputVat -= debit;
        else if (account->account_type == QLatin1String("Income"))
            pl.journalRevenue -= debit;
        else if (account->account_type == QLatin1String("COGS"))
            pl.cogs += debit;
        else if (account->account_type == QLatin1String("Expense")) {
            categories[expenseLabel(account->code, account->name)] += debit;
            pl.otherExpenses += debit;
        }
    }
    // The period's stock moves whose other side is an income, cost or
    // expense account (the labour a batch absorbed into its product) reach
    // it as the ledger posts them: credited with what came into stock.
    {
        std::vector<std::pair<QString, double>> moved;
        {
            QMutexLocker lock(&m_reportCore.mutex());
            if (m_reportCore.isOpen()) {
                ReadQuery q(m_reportTables.reads, "SELECT counter_account, counter_value, moved_at FROM stock_moves "
                                                  "WHERE tenant_id = ? AND counter_account <> '';");
                q.bind(1, tenant);
                while (q.next()) {
                    const QDate on = parseStamp(q.text(2)).toLocalTime().date();
                    if (on.isValid() && on >= start && on <= end) moved.emplace_back(q.text(0), q.real(1));
                }
            }
        }
        for (const auto &[code, value] : moved) {
            const auto account = chart.constFind(code);
            if (account == chart.constEnd()) continue;
            if (account->account_type == QLatin1String("Income"))
                pl.journalRevenue += value;
            else if (account->account_type == QLatin1String("COGS"))
                pl.cogs -= value;
            else if (account->account_type == QLatin1String("Expense")) {
                categories[expenseLabel(account->code, account->name)] -= value;
                pl.otherExpenses -= value;
            }
        }
    }
    // Pay counts in the period it was paid; a draft counts nowhere.
    for (const PayrollPayment &p : m_reportPayroll.listPayrollPayments(tenant)) {
        if (p.paid_at.trimmed().isEmpty()) continue;
        const QDate paid = parseStamp(p.paid_at).toLocalTime().date();
        if (!paid.isValid() || paid < start || paid > end) continue;
        pl.payroll += p.net_pay + p.deductions;
    }
    // Bills and expenses by the account they are booked to: stock bought
    // (inventory) is no cost until it is sold, and a bill booked to any other
    // account that is not an expense (a fixed asset, a loan) is no expense.
    // A code outside the chart is booked as rent and lease, as the ledger does.
    for (const ExpenseBill &bill : m_expenseBills.listExpenseBills(tenant, QString())) {
        if (bill.status == QLatin1String("void")) continue;
        const QDate date = QDate::fromString(bill.expense_date, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid() && (date < start || date > end)) continue;
        pl.inputVat += bill.tax_amount;
        const double net = bill.total_amount - bill.tax_amount;
        const auto account = chart.constFind(bill.expense_account_code);
        if (bill.expense_account_code == QLatin1String(kCostOfGoodsSoldAccountCode) ||
            (account != chart.constEnd() && account->account_type == QLatin1String("COGS"))) {
            pl.supplierPurchases += net;
            continue;
        }
        if (account != chart.constEnd() && account->account_type != QLatin1String("Expense")) continue;
        categories[expenseLabel(bill.expense_account_code, bill.expense_account_name)] += net;
        pl.otherExpenses += net;
    }
    for (const auto &[label, amount] : categories) pl.expenseCategories.emplace_back(label, amount);
    return pl;
}

ShiftSales ReportFigures::computeShiftSales(const QString &tenantId, const QDateTime &from, const QDateTime &to)
{
    ShiftSales shift;
    const QString tenant = m_reportStore.resolveTenantId(tenantId);
    const TableReads::MappedReads mapped(m_reportTables.reads);
    DocumentQuery query;
    query.from = utcStamp(from);
    query.until = utcStamp(to.addMSecs(1));
    for (const FinancialDocument &d : m_reportDocuments.listDocuments(tenant, query)) {
        if (!isSaleRow(d)) continue;
        ++shift.count;
        shift.gross += d.grand_total;
        shift.tax += d.tax_total;
        // Split sales go by their legs, as in the register period.
        accumulateSaleTenders(shift.tenders,
                              d.metadata.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(d.metadata.toUtf8()).object(),
                              d.payment_method, d.grand_total);
        shift.rows.push_back({d.doc_number, d.created_at, d.customer_name, d.payment_method, d.tax_total, d.grand_total});
    }
    return shift;
}

StaffRegister ReportFigures::computeStaffRegister(const QString &tenantId, const QDate &start, const QDate &end,
                                                  const QDateTime &now)
{
    StaffRegister reg;
    const QString tenant = m_reportStore.resolveTenantId(tenantId);
    reg.headcount = static_cast<int>(m_staffDirectory.listStaffMembers(tenant).size());
    for (const AttendanceRecord &a : m_attendance.listAttendances(tenant)) {
        const QDateTime in = parseStamp(a.check_in).toLocalTime();
        if (in.isValid() && (in.date() < start || in.date() > end)) continue;
        StaffShiftRow row;
        row.staffName = a.staff_name;
        row.checkIn = a.check_in;
        row.status = a.status;
        row.open = a.check_out.trimmed().isEmpty();
        const QDateTime out = row.open ? now : parseStamp(a.check_out);
        if (!row.open) row.checkOut = a.check_out;
        if (row.open) ++reg.onShift;
        row.hours = in.isValid() && out.isValid() ? std::max(0.0, in.secsTo(out) / 3600.0) : 0.0;
        reg.hours += row.hours;
        reg.shifts.push_back(std::move(row));
    }
    // Pay counts in the period it was paid; a draft counts nowhere.
    for (const PayrollPayment &p : m_reportPayroll.listPayrollPayments(tenant)) {
        if (p.paid_at.trimmed().isEmpty()) continue;
        const QDate paid = parseStamp(p.paid_at).toLocalTime().date();
        if (!paid.isValid() || paid < start || paid > end) continue;
        reg.payments.push_back({p.pay_period, p.staff_name, p.basic_salary, p.allowances, p.deductions, p.net_pay});
        reg.netPay += p.net_pay;
    }
    return reg;
}

QString ReportFigures::reportSourcesFingerprint(int kind)
{
    // What every report and the page's lists read: settings, the profile,
    // closures and shifts, and the documents behind the register figures.
    std::vector<const char *> tables = {"secure_kv", "z_reports", "attendances", "documents"};
    switch (kind) {
    case 0: case 1: case 2: case 3: case 7: break;
    case 4: tables.insert(tables.end(), {"inventory_items", "expenses_bills", "payroll_payments"}); break;
    case 5: tables.push_back("inventory_items"); break;
    case 6: tables.insert(tables.end(), {"staff_members", "payroll_payments"}); break;
    case 8: case 9:
        tables.insert(tables.end(), {"ledger_accounts", "inventory_items", "vendors", "expenses_bills",
                                     "journal_entries", "payroll_payments", "stock_moves"});
        break;
    default: tables.insert(tables.end(), {"vendors", "expenses_bills"}); break;
    }
    QMutexLocker lock(&m_reportCore.mutex());
    if (!m_reportCore.isOpen()) return {};
    QString fingerprint = QString::number(kind);
    for (const char *table : tables) {
        const TableStamp stamp = m_reportTables.versions.tableStamp(table);
        if (!stamp.valid) return {};
        // The row counters and the commits of other connections. The
        // generation is left out: it moves whenever any reader starts
        // counting another table, which changes no row here. (A reopened
        // vault starts a new session, and with it new pages.)
        fingerprint += QStringLiteral("|%1:%2:%3").arg(stamp.dataVersion).arg(stamp.changes).arg(stamp.deletes);
    }
    return fingerprint;
}

StockValuation ReportFigures::computeStockValuation(const QString &tenantId)
{
    StockValuation valuation;
    const QString tenant = m_reportStore.resolveTenantId(tenantId);
    const std::shared_ptr<const CatalogueSnapshot> catalogue = m_reportCatalogue.catalogueSnapshot(tenant);
    if (!catalogue) return valuation;
    for (const CatalogueItem &item : catalogue->rows) {
        if (!item.is_active) continue;
        StockValuationRow row;
        row.code = item.sku.isEmpty() ? item.barcode : item.sku;
        row.name = item.name;
        row.unit = item.unit;
        row.stock = item.stock_qty;
        row.unitCost = item.cost_price;
        row.sellPrice = item.unit_price;
        row.reorder = item.track_inventory && item.stock_qty <= item.low_stock_threshold;
        valuation.costValue += row.costValue();
        valuation.retailValue += row.retailValue();
        if (row.reorder) ++valuation.reorderCount;
        valuation.rows.push_back(std::move(row));
    }
    return valuation;
}

} // namespace solvanta
