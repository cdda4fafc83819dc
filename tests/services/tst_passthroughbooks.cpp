// A day of money the shop handles for other parties, made through the
// program's own operations and read back by hledger from the IIF file:
//   C1 a cooperative member's 80 kg of milk at 55 (4,400), the cooperative's
//      stock owed to them from its weighing; less the 800 the agro-store
//      advanced them from the drawer (journalled, naming the member): 3,600
//      paid by M-Pesa, owed to the members no more, the advance repaid
//   A1 a bull knocked down at 575,000 for a consignor: the buyer pays the hammer
//      and the 10 % premium in cash (632,500); the house keeps the premium and
//      its 5 % commission (86,250), the consignor is owed 546,250
//   F1 a container cleared 2 days past its 14 free: 17,000 demurrage and the
//      35,000 fee the agency's, the 145,000 of port and customs disbursements
//      owed on; invoiced on credit (197,000)
//   S1 a charter of 6 seats at 14,500 and the park's 18,000 entry levy, in cash
//   R1 a franchisee's month on 1,200,000 of sales: 60,000 royalty, 18,000
//      marketing levy for the brand fund, invoiced on credit
//   W1 a referral's 7,500 commission: 7,125 to the agent by M-Pesa, 375 of
//      withholding tax owed to the tax office
// Opening: nothing.
#include "BooksCheck.h"
#include "FreshVault.h"
#include "HledgerBooks.h"

#include "data/VaultDatabase.h"
#include "data/workflows/WorkflowEntries.h"
#include "records/KpiBreakdown.h"
#include "records/LedgerAccounts.h"
#include "records/ReportFigures.h"
#include "records/SalesSideModules.h"
#include "services/interchange/AccountingExport.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The day's trial balance worked out by hand, debits positive, in cents.
const std::map<QString, qint64> &dayBalances()
{
    static const std::map<QString, qint64> balances{
        {"1000", (632500 + 105000 - 800) * 100LL}, // A1's buyer, S1's charter, C1's advance given
        {"1020", -(3600 + 7125) * 100LL},      // C1's member, W1's agent
        {"1100", (197000 + 78000) * 100LL},    // F1's importer, R1's franchisee
        {"1200", 4400 * 100LL},                // C1's milk, the cooperative's stock until sold
        {"2150", -375 * 100LL},                // W1's tax withheld
        {"2160", -(18000 + 18000) * 100LL},    // S1's park levy, R1's fund levy
        {"2460", -546250 * 100LL},             // A1's consignor
        {"2480", -145000 * 100LL},             // F1's disbursements
        {"4000", -(86250 + 52000 + 87000 + 60000) * 100LL},
        {"6200", 7500 * 100LL},                // W1's commission
    };
    return balances;
}

const WorkflowEntry *creatorOf(const WorkflowEntry &entry)
{
    for (const WorkflowEntry &e : workflowEntries())
        if (e.create && qstrcmp(e.record, entry.record) == 0) return &e;
    return nullptr;
}

// Runs `operation` on the record (made first by its family's create, for a
// settle or a run); empty when it went through, else why not.
QString run(VaultDatabase &vault, const QString &tenant, const char *operation, const char *record,
            QStringList texts, double number = 0, int count = 0)
{
    const WorkflowEntry *entry = findWorkflowEntry(QString::fromLatin1(operation));
    if (!entry) return QStringLiteral("no operation ") + QLatin1String(operation);
    WorkflowArgs args;
    for (int i = 0; i < texts.size() && i < 4; ++i) args.text[i] = texts.at(i);
    args.number[0] = number;
    args.count[0] = count;
    QJsonObject made = QJsonDocument::fromJson(record).object();
    QString error;
    if (!entry->create) {
        const WorkflowEntry *create = creatorOf(*entry);
        if (!create || !create->create(vault, tenant, made, WorkflowArgs(), nullptr, &error))
            return QLatin1String(operation) + QStringLiteral(": ") + error;
    }
    int runs = 0;
    const bool done = entry->create ? entry->create(vault, tenant, made, args, nullptr, &error)
                      : entry->settle ? entry->settle(vault, tenant, made.value(QLatin1String("id")).toString(), args, &error)
                                      : entry->run(vault, tenant, args, &runs, &error);
    return done ? QString() : QLatin1String(operation) + QStringLiteral(": ") + error;
}

} // namespace

class TestPassThroughBooks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void theBooksHoldWhatIsOwed_data();
    void theBooksHoldWhatIsOwed();
    void hledgerReadsTheSame_data();
    void hledgerReadsTheSame();
    void salesLeaveOthersMoneyOut();

private:
    FreshVault<VaultDatabase> m_fresh;
    std::map<QString, qint64> m_read;
    QString m_readProblem;
};

void TestPassThroughBooks::initTestCase()
{
    QVERIFY2(m_fresh.open().isEmpty(), qPrintable(m_fresh.lastError));
    VaultDatabase &v = *m_fresh.get();
    v.setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    const QString tenant = v.currentTenantId();
    v.ensureDefaultChartOfAccounts(tenant);
    QString advanced;
    QVERIFY2(solvanta::test::recordMemberAdvance(v, tenant, QStringLiteral("MBR-0001"), 800, &advanced),
             qPrintable(advanced));
    const QStringList steps{
        run(v, tenant, "settleCooperativeWeighment",
            R"({"farmer_name":"Chebet","morning_kg":42.5,"evening_kg":37.5,"rate_per_kg":55,"agro_store_advance_deducted":800})",
            {QStringLiteral("M-Pesa")}),
        run(v, tenant, "settleAuctionConsignmentLot",
            R"({"consignor_seller_name":"Kiprono","lot_description":"Boran Bull","reserve_price_floor":500000})",
            {QStringLiteral("Winning Floor Bidder"), QStringLiteral("Cash")}, 575000),
        run(v, tenant, "billClearingForwardingJob",
            R"({"importer_client_name":"Pwani Imports","container_number":"MSKU9044120","free_port_days_allowed":14,)"
            R"("recoverable_port_disbursements":145000,"agency_clearing_fee":35000})",
            {}, 0, 16),
        run(v, tenant, "recordSafariVesselTourManifest",
            R"({"vessel_or_cruiser_name":"MV Lake Star","lead_guest_or_group_name":"Otieno Group","seat_capacity":7,)"
            R"("pax_booked_count":6,"rate_per_pax":14500,"park_conservation_levy_total":18000})",
            {QStringLiteral("Cash")}),
        run(v, tenant, "billFranchiseRoyalties",
            R"({"franchisee_branch_name":"Thika Road Branch","reported_monthly_gross_sales":1200000,)"
            R"("royalty_percent":5,"marketing_levy_percent":1.5})",
            {QStringLiteral("2026-03")}),
    };
    for (const QString &step : steps) QVERIFY2(step.isEmpty(), qPrintable(step));
    ExternalReferralPayout referral;
    referral.agent_name = QStringLiteral("Arch. Wairimu");
    referral.referred_sale_amount = 150000;
    referral.commission_percent = 5;
    referral.withholding_tax_percent = 5;
    QString error;
    QVERIFY2(v.saveExternalReferralPayout(tenant, referral, &error), qPrintable(error));
    QVERIFY2(v.payExternalReferralPayout(tenant, referral.id, QStringLiteral("M-Pesa"), nullptr, &error),
             qPrintable(error));

    if (QStandardPaths::findExecutable(QStringLiteral("hledger")).isEmpty()) {
        m_readProblem = QStringLiteral("hledger is not installed (./desk installs it)");
        return;
    }
    static QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString iif = dir.filePath(QStringLiteral("books.iif"));
    const QString journal = dir.filePath(QStringLiteral("books.journal"));
    QVERIFY2(exportAccountingIif(v, iif, &error), qPrintable(error));
    QString problem;
    m_read = test::hledgerReadsIif(QStringLiteral(SOLVANTA_TEST_SOURCE_DIR), iif, journal, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(!m_read.empty());
}

// Every account of the chart, with what the day leaves on it.
void TestPassThroughBooks::theBooksHoldWhatIsOwed_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("cents");
    QSet<QString> charted;
    for (const LedgerAccount &a : m_fresh->computeAccountBalances(m_fresh->currentTenantId())) {
        const auto want = dayBalances().find(a.code);
        QTest::newRow(qPrintable(a.code + QLatin1Char(' ') + a.name))
            << a.code << (want == dayBalances().end() ? 0 : want->second);
        charted.insert(a.code);
    }
    // Each account the day moves is in the chart, under its own number.
    for (const auto &[code, cents] : dayBalances()) QVERIFY2(charted.contains(code), qPrintable(code));
}

void TestPassThroughBooks::theBooksHoldWhatIsOwed()
{
    QFETCH(QString, code);
    QFETCH(qint64, cents);
    for (const LedgerAccount &a : m_fresh->computeAccountBalances(m_fresh->currentTenantId())) {
        if (a.code != code) continue;
        const bool debitNormal = a.account_type == QLatin1String("Asset") ||
                                 a.account_type == QLatin1String("COGS") ||
                                 a.account_type == QLatin1String("Expense");
        QCOMPARE(qRound64(a.balance * 100) * (debitNormal ? 1 : -1), cents);
        return;
    }
    QFAIL("the account is gone");
}

void TestPassThroughBooks::hledgerReadsTheSame_data() { theBooksHoldWhatIsOwed_data(); }

void TestPassThroughBooks::hledgerReadsTheSame()
{
    QFETCH(QString, code);
    QFETCH(qint64, cents);
    if (!m_readProblem.isEmpty()) QSKIP(qPrintable(m_readProblem));
    QCOMPARE(m_read.count(code) ? m_read.at(code) : 0, cents);
}

// The day's sales on every card are the shop's revenue: the premium and
// commission, the agency's fee and demurrage, the seats and the royalty; no
// levy or disbursement. The register's reading takes the two paid at once.
void TestPassThroughBooks::salesLeaveOthersMoneyOut()
{
    VaultDatabase &v = *m_fresh.get();
    const QString t = v.currentTenantId();
    const double sales = 86250 + 52000 + 87000 + 60000.0;
    QCOMPARE(v.kpiCardTotals(t).todaySales, sales);
    QCOMPARE(v.kpiBreakdownFigures(t, kpi_kind::kTodaySales).total, sales);
    const QDate day(2026, 3, 2);
    QCOMPARE(v.computeSalesJournal(t, day, day).gross, sales);
    const ZFigures z = v.computeZFigures(QStringLiteral("Amina"), QString(), -1);
    QCOMPARE(z.report.gross_sales, 86250 + 87000.0);
    QCOMPARE(z.othersCash, 18000.0);
}

QTEST_GUILESS_MAIN(TestPassThroughBooks)
#include "tst_passthroughbooks.moc"
