// Two processes racing on one vault: two tills paying the same invoices,
// returning the same sales and crediting the same customer's points. Every
// check that guards money, stock or points is read inside the writer's own
// scope, so exactly one of two competing payments or returns goes through
// and no point is lost, however the two interleave.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/FinanceModules.h"
#include "records/industry/SignageLedFabOrder.h"
#include "records/industry/TenderBondGuarantee.h"
#include "records/CartLine.h"
#include "records/Parties.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "vault/SecurityAudit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <cmath>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The payment, return and M-Pesa tests share this count. Where the race needs stored invoices or
// sales, the test stores this many first, so the winners and the losers must each number exactly
// 40.
constexpr int kRounds = 40;

// Runs both writers on the vault, round by round: each round starts both at
// the same moment and waits until each has printed its outcome. Returns the
// outcome lines of each writer.
QList<QStringList> raceTwoWriters(const QString &folder, const QStringList &args, int rounds)
{
    // Both processes belong to this call. An early return destroys them, and destroying a running
    // QProcess kills it, so a failed race leaves no writer behind with the vault open.
    QProcess first, second;
    QProcess *const writers[] = {&first, &second};
    // Index 0 belongs to the first writer and index 1 to the second. A failure returns an empty
    // list instead, which is why the tests compare the size with 2 before they look at any
    // outcome.
    QList<QStringList> out(2);
    // Blocks until a whole line has arrived, since one wake-up may bring just part of it. A writer
    // that dies or stays silent for 60 seconds yields an empty string, so a blank line from a
    // writer counts as a failure too.
    const auto readLine = [](QProcess *p) {
        while (!p->canReadLine())
            if (!p->waitForReadyRead(60000)) return QString();
        return QString::fromUtf8(p->readLine()).trimmed();
    };
    for (QProcess *p : writers) {
        // The vault folder goes first, then the mode word and its own arguments. Both writers get
        // identical arguments, so neither is favoured.
        p->start(QStringLiteral(VAULT_RACE_WRITER), QStringList{folder} + args);
        if (!p->waitForStarted(10000)) return {};
    }
    // Waiting for both keeps the time a process needs to start out of the race. Without it, the
    // first writer could finish its early rounds before the second was up.
    for (QProcess *p : writers)
        if (readLine(p) != QLatin1String("ready")) return {};
    // One outcome line per writer is read in each round, so the rounds given here must agree with
    // the number of attempts the writer makes.
    for (int round = 0; round < rounds; ++round) {
        // No event loop runs here, so these writes are queued and the waits below push them out.
        // Queuing both first keeps the gap between the two starts small.
        for (QProcess *p : writers)
            p->write("go\n");
        for (QProcess *p : writers)
            p->waitForBytesWritten(10000); // both go now, not one after the other
        // The fixed reading order does not matter, because the other writer's line waits in its
        // pipe. The next round starts after both have answered, so entry i of both lists comes
        // from the same round.
        for (int i = 0; i < 2; ++i) {
            const QString line = readLine(writers[i]);
            if (line.isEmpty()) return {};
            out[i].append(line);
        }
    }
    // Closing the channel gives the writer end of input. A writer that then hangs or exits with an
    // error voids the whole race, even if its outcome lines looked right.
    for (QProcess *p : writers) {
        p->closeWriteChannel();
        if (!p->waitForFinished(60000) || p->exitCode() != 0) {
            qWarning("writer failed: %s", p->readAllStandardError().constData());
            return {};
        }
    }
    return out;
}

// Adds up both writers, so it tells how often an outcome occurred but not who won. Callers pass
// the word with its trailing space, so that a longer word with the same beginning is not counted.
int countStarting(const QList<QStringList> &outputs, const QString &prefix)
{
    int n = 0;
    for (const QStringList &lines : outputs)
        for (const QString &line : lines)
            n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

// Tax is off, so a sale of one unit totals exactly its price and the sums below can be written by
// hand. The tests pass this id to the writers as text, so a change here must be made there too.
InventoryItem product(const QString &tenant, double price, double stock, bool tracked)
{
    InventoryItem p;
    p.id = QStringLiteral("race-product");
    p.tenant_id = tenant;
    p.name = QStringLiteral("Race product");
    p.unit_price = price;
    p.tax_rate = 0;
    p.is_taxable = false;
    p.stock_qty = stock;
    p.track_inventory = tracked;
    return p;
}

} // namespace

// Each test builds its own vault, closes it before the race so that the two writers have it to
// themselves, then opens it again to compare what is stored with what the writers reported. Both
// sides are needed: a lost update can leave a plausible vault while both writers claim success.
class TestVaultRaces : public QObject {
    Q_OBJECT

private slots:
    void twoPaymentsOnOneBalance();
    void twoReturnsOfOneSale();
    void twoTillsCreditOneCustomer();
    void twoTillsTakeOneMpesaCode();
    void twoDesksRecordJobs();
    void twoTillsRepayOneLoan();
    void twoDesksReleaseOneBond();
};

// Had both writers seen 1,000 owing, one payment could overwrite the other and the invoice would
// still read 600 paid. The count of "paid " lines, 80 instead of 40, would give that away.
void TestVaultRaces::twoPaymentsOnOneBalance()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString tenant = fresh->currentTenantId();
    for (int i = 0; i < kRounds; ++i) {
        FinancialDocument invoice;
        invoice.id = VaultCore::newUuid();
        invoice.tenant_id = tenant;
        invoice.doc_type = QStringLiteral("invoice");
        invoice.status = QStringLiteral("unpaid");
        invoice.doc_number = fresh->nextDocumentNumber(tenant, invoice.doc_type);
        invoice.subtotal = 1000;
        invoice.tax_total = 0;
        invoice.grand_total = 1000;
        QVERIFY(fresh->saveDocument(invoice, false));
    }
    fresh->close();

    // Each invoice owes 1,000: of two payments of 600 only one fits.
    const QList<QStringList> outputs =
        raceTwoWriters(fresh.folder(), {QStringLiteral("pay"), QStringLiteral("600")}, kRounds);
    QCOMPARE(outputs.size(), 2);
    QCOMPARE(countStarting(outputs, QStringLiteral("paid ")), kRounds);
    QCOMPARE(countStarting(outputs, QStringLiteral("refused ")), kRounds);

    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const auto invoices = fresh->listDocuments(tenant, QStringLiteral("invoice"));
    QCOMPARE(int(invoices.size()), kRounds);
    for (const FinancialDocument &d : invoices) {
        QCOMPARE(d.amountPaid(), 600.0);
        QCOMPARE(d.status, QStringLiteral("partial"));
        const QJsonObject meta = QJsonDocument::fromJson(d.metadata.toUtf8()).object();
        // A single history entry shows that the refused payment left no trace, and that the paid
        // amount does not come from two entries.
        QCOMPARE(meta.value("payment_history").toArray().size(), 1);
    }
}

// A sale returned twice would show in three places: a second credit note for that sale, 250 too
// much refunded, and a stock of 1,001 instead of 1,000.
void TestVaultRaces::twoReturnsOfOneSale()
{
    constexpr double kStock = 1000;
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString tenant = fresh->currentTenantId();
    const InventoryItem item = product(tenant, 250, kStock, true);
    QVERIFY(fresh->saveInventoryItem(item, false));
    for (int i = 0; i < kRounds; ++i) {
        FinancialDocument sale;
        sale.tenant_id = tenant;
        sale.payment_method = QStringLiteral("Cash");
        CartLine line;
        line.item = item;
        line.qty = 1;
        QVERIFY(fresh->postTillSale(sale, {line}));
    }
    fresh->close();

    const QList<QStringList> outputs = raceTwoWriters(fresh.folder(), {QStringLiteral("return")}, kRounds);
    QCOMPARE(outputs.size(), 2);
    QCOMPARE(countStarting(outputs, QStringLiteral("returned ")), kRounds);
    QCOMPARE(countStarting(outputs, QStringLiteral("refused ")), kRounds);

    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Counts credit notes by the sale they refer to. A bare total of 40 could hide one sale
    // returned twice and another not at all; 40 different sales with one note each cannot.
    QHash<QString, int> notesPerSale;
    double refunded = 0;
    for (const FinancialDocument &cn : fresh->listDocuments(tenant, QStringLiteral("credit_note"))) {
        notesPerSale
            [QJsonDocument::fromJson(cn.metadata.toUtf8()).object().value("original_doc_id").toString()] += 1;
        refunded += cn.grand_total;
    }
    QCOMPARE(notesPerSale.size(), kRounds);
    for (const int n : std::as_const(notesPerSale))
        QCOMPARE(n, 1);
    QCOMPARE(refunded, 250.0 * kRounds);
    // Starts at a value the final comparison rejects, so a product missing from the list fails the
    // test.
    double stock = -1;
    for (const InventoryItem &i : fresh->listInventoryItems(tenant, false))
        if (i.id == item.id) stock = i.stock_qty;
    QCOMPARE(stock, kStock); // each unit sold once and back once
}

// Points are a running total, so the danger is a lost update: two tills both read 7, both add 10
// and both store 17 where 27 is due. With 25 sales each the customer must end at 7 + 50 * 10 =
// 507.
void TestVaultRaces::twoTillsCreditOneCustomer()
{
    constexpr int kSalesEach = 25;
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString tenant = fresh->currentTenantId();
    // The product is untracked, so the 50 sales go through with a stock of 0.
    QVERIFY(fresh->saveInventoryItem(product(tenant, 1000, 0, false), false));
    Customer regular;
    regular.id = QStringLiteral("race-customer");
    regular.tenant_id = tenant;
    regular.name = QStringLiteral("Wambui");
    regular.phone = QStringLiteral("0712 000 111");
    // A start other than zero also shows whether a sale replaces the balance instead of adding to
    // it.
    regular.loyalty_points = 7;
    QVERIFY(fresh->saveCustomer(regular, false));
    fresh->close();

    const QList<QStringList> outputs = raceTwoWriters(
        fresh.folder(),
        {QStringLiteral("sell"), regular.id, QStringLiteral("race-product"), QString::number(kSalesEach)},
        kSalesEach);
    QCOMPARE(outputs.size(), 2);
    // Takes the number after the first space, so "points 10" adds 10. Text that is not a number
    // adds 0, and the count of "points " lines below catches an outcome of another kind.
    int earned = 0;
    for (const QStringList &lines : outputs)
        for (const QString &line : lines)
            earned += line.section(QLatin1Char(' '), 1).toInt();
    QCOMPARE(countStarting(outputs, QStringLiteral("points ")), 2 * kSalesEach);
    QCOMPARE(earned, 2 * kSalesEach * 10); // 1,000 at the default 100 per point

    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    Customer stored;
    QVERIFY(fresh->findCustomerById(tenant, regular.id, &stored));
    QCOMPARE(stored.loyalty_points, 7 + earned);
}

// Two tills typing the same M-Pesa code at the same moment: the code is
// checked inside each sale's own scope, so exactly one of the two sales takes
// it and the other is refused, in every round.
void TestVaultRaces::twoTillsTakeOneMpesaCode()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString tenant = fresh->currentTenantId();
    QVERIFY(fresh->saveInventoryItem(product(tenant, 500, 0, false), false));
    fresh->close();

    const QList<QStringList> outputs = raceTwoWriters(
        fresh.folder(), {QStringLiteral("mpesa"), QStringLiteral("race-product"), QString::number(kRounds)},
        kRounds);
    QCOMPARE(outputs.size(), 2);
    QCOMPARE(countStarting(outputs, QStringLiteral("sold ")), kRounds);
    QCOMPARE(countStarting(outputs, QStringLiteral("refused ")), kRounds);
    // The rest of both lines must match, which proves that the two tills really typed the same
    // code in that round. Without this, 40 sold and 40 refused could come from tills that never
    // competed.
    for (int round = 0; round < kRounds; ++round)
        QCOMPARE(outputs[0][round].section(QLatin1Char(' '), 1), outputs[1][round].section(QLatin1Char(' '), 1));

    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Receipts without a reference would gather under one empty key and make the number of codes
    // fall short of 40.
    QHash<QString, int> salesPerCode;
    for (const FinancialDocument &d : fresh->listDocuments(tenant, QStringLiteral("receipt")))
        salesPerCode[QJsonDocument::fromJson(d.metadata.toUtf8()).object().value("payment_reference").toString()] +=
            1;
    QCOMPARE(salesPerCode.size(), kRounds);
    for (const int n : std::as_const(salesPerCode))
        QCOMPARE(n, 1);
}

// Two desks recording jobs of one family at once: every job is kept (a desk
// refused because the list changed under it says so, and keeps nothing), and
// no two jobs share a reference.
void TestVaultRaces::twoDesksRecordJobs()
{
    constexpr int kJobsEach = 15;
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString tenant = fresh->currentTenantId();
    fresh->close();

    const QList<QStringList> outputs =
        raceTwoWriters(fresh.folder(), {QStringLiteral("signage"), QString::number(kJobsEach)}, kJobsEach);
    QCOMPARE(outputs.size(), 2);
    // A set drops repeats, so a reference handed out twice makes it smaller than the number of
    // "recorded " lines.
    QSet<QString> references;
    for (const QStringList &lines : outputs)
        for (const QString &line : lines)
            if (line.startsWith(QLatin1String("recorded "))) references.insert(line.section(QLatin1Char(' '), 1));
    const int recorded = countStarting(outputs, QStringLiteral("recorded "));
    QCOMPARE(references.size(), recorded);
    // How many of the 30 attempts succeed depends on timing, so no fixed number is expected. At
    // least one must, or the comparisons would merely match zero with zero.
    QVERIFY(recorded > 0);

    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const auto jobs = fresh->loadSignageLedFabOrders(tenant);
    QCOMPARE(int(jobs.size()), recorded);
    QSet<QString> stored;
    for (const SignageLedFabOrder &job : jobs) stored.insert(job.sign_order_number);
    QCOMPARE(stored, references);
    QCOMPARE(int(fresh->listDocuments(tenant, QStringLiteral("receipt")).size()), recorded);
}

// Two tills repaying one loan at once: each instalment is taken once, its
// principal and interest posted once, and no instalment is paid after the
// loan is repaid, however the two interleave.
void TestVaultRaces::twoTillsRepayOneLoan()
{
    // Serves as both the loan's term and the number of rounds, so the two tills make 24 attempts
    // at 12 instalments and some must be turned away.
    constexpr int kInstalments = 12;
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString tenant = fresh->currentTenantId();
    BusinessLoanFacility loan;
    loan.lender_name = QStringLiteral("Race Bank");
    loan.principal_amount = 120000;
    loan.annual_interest_rate_percent = 12;
    loan.tenor_months = kInstalments;
    QString error;
    QVERIFY2(fresh->disburseBusinessLoan(tenant, loan, nullptr, &error), qPrintable(error));
    fresh->close();

    const QList<QStringList> outputs = raceTwoWriters(
        fresh.folder(), {QStringLiteral("loan"), loan.id, QString::number(kInstalments)}, kInstalments);
    QCOMPARE(outputs.size(), 2);
    // Holds whole lines, number included. Two tills that both report the same instalment collapse
    // into one entry, and the size falls below the count of lines.
    QSet<QString> counts;
    for (const QStringList &lines : outputs)
        for (const QString &line : lines)
            if (line.startsWith(QLatin1String("repaid "))) counts.insert(line);
    const int repaid = countStarting(outputs, QStringLiteral("repaid "));
    QCOMPARE(counts.size(), repaid); // no instalment number reported twice
    QVERIFY(repaid > 0 && repaid <= kInstalments);

    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const BusinessLoanFacility stored = fresh->loadBusinessLoanFacilities(tenant).front();
    QCOMPARE(stored.installments_paid, repaid);
    // One principal journal and one interest expense per instalment taken.
    QCOMPARE(int(fresh->listJournalEntries(tenant).size()), 1 + repaid);
    // Bills match the instalments one to one, while the journal count above has one entry more,
    // from paying out the loan.
    QCOMPARE(int(fresh->listExpenseBills(tenant, QString()).size()), repaid);
    double principal = 0;
    for (const JournalEntry &j : fresh->listJournalEntries(tenant))
        if (j.memo.startsWith(QLatin1String("Loan Principal"))) principal += j.total_debit;
    // The sum of the journals and the loan's own running total are added up separately in floating
    // point, so they may differ in the last digits and are compared with a tolerance.
    QVERIFY(std::abs(principal - stored.principal_repaid_to_date) < 0.001);
}

void TestVaultRaces::twoDesksReleaseOneBond()
{
    constexpr int kBonds = 12;
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString tenant = fresh->currentTenantId();
    for (int i = 0; i < kBonds; ++i) {
        TenderBondGuarantee bond;
        bond.procuring_entity_name = QStringLiteral("Race Authority");
        bond.guarantee_amount = 100000;
        bond.cash_margin_held = 10000;
        QString error;
        QVERIFY2(fresh->registerTenderBondGuarantee(tenant, bond, 0, nullptr, &error), qPrintable(error));
    }
    fresh->close();

    // Both desks release the same bond in the same round: its collateral is
    // freed once.
    const QList<QStringList> outputs = raceTwoWriters(fresh.folder(), {QStringLiteral("bond")}, kBonds);
    QCOMPARE(outputs.size(), 2);
    QCOMPARE(countStarting(outputs, QStringLiteral("released ")), kBonds);
    QCOMPARE(countStarting(outputs, QStringLiteral("refused ")), kBonds);

    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // The status reads "released" after one release or two, so it cannot show a double one. The
    // audit events can: a bond freed twice would bring their number above 12.
    int freed = 0;
    for (const SecurityAuditEvent &e : fresh->listSecurityAuditEvents(tenant, 1000))
        freed += e.event_type == QLatin1String("tender_bond_released") ? 1 : 0;
    QCOMPARE(freed, kBonds);
    for (const TenderBondGuarantee &bond : fresh->loadTenderBondGuarantees(tenant))
        QCOMPARE(bond.status, QStringLiteral("released"));
}

// Runs the tests without a GUI application. The include below is needed because the Q_OBJECT class
// is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestVaultRaces)
#include "tst_vaultraces.moc"
