// The post-dated cheque register: clearing books a receipt or a paid expense,
// bouncing re-bills the customer and audits; each action commits whole.
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/CashModules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);
const QString kCustomer = QStringLiteral("incoming_customer");
const QString kSupplier = QStringLiteral("outgoing_supplier");

PostDatedCheque cheque(const QString &direction, double amount)
{
    PostDatedCheque c;
    c.direction = direction;
    c.party_name = QStringLiteral("Acme Traders");
    c.party_phone = QStringLiteral("0700000000");
    c.party_id = QStringLiteral("p1");
    c.bank_name = QStringLiteral("KCB");
    c.cheque_number = QStringLiteral("004512");
    c.amount = amount;
    return c;
}

} // namespace

class TestPostDatedCheques : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveRoundTrip();
    void saveRefused_data();
    void saveRefused();
    void numbersNeverRepeat();
    void clearCustomerCheque();
    void clearSupplierCheque();
    void clearOnlyPending_data();
    void clearOnlyPending();
    void bounce_data();
    void bounce();
    void bounceClearedReplacesLink();
    void bounceSupplierIssuesNothing();
    void bounceOnlyOnce();
    void failedReceiptLeavesChequePending();
    void failedAuditRollsBackInvoice();

private:
    VaultDatabase &v() { return **m_fresh; }
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    PostDatedCheque saved(const QString &direction, double amount)
    {
        PostDatedCheque c = cheque(direction, amount);
        QString error;
        if (!v().savePostDatedCheque(kTenant, c, &error)) qWarning("save failed: %s", qPrintable(error));
        return c;
    }
    PostDatedCheque stored() { return v().loadPostDatedCheques(kTenant).front(); }
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestPostDatedCheques::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    v().setFixedNow(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
}

void TestPostDatedCheques::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

void TestPostDatedCheques::saveRoundTrip()
{
    PostDatedCheque c = cheque(kCustomer, 25000);
    QString error;
    QVERIFY2(v().savePostDatedCheque(kTenant, c, &error), qPrintable(error));
    QCOMPARE(c.pdc_number, QStringLiteral("PDC-0001"));
    QCOMPARE(c.maturity_date, QStringLiteral("2026-03-15"));
    QCOMPARE(c.status, QStringLiteral("pending"));
    QVERIFY(!c.updated_at.isEmpty());
    QCOMPARE(writeRecord(stored()), writeRecord(c));
}

void TestPostDatedCheques::saveRefused_data()
{
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("number");
    QTest::addColumn<double>("amount");
    QTest::newRow("blank party") << " "
                                 << "1" << 100.0;
    QTest::newRow("blank cheque number") << "Acme"
                                         << " " << 100.0;
    QTest::newRow("amount 0") << "Acme"
                              << "1" << 0.0;
}

void TestPostDatedCheques::saveRefused()
{
    QFETCH(QString, party);
    QFETCH(QString, number);
    QFETCH(double, amount);
    PostDatedCheque c = cheque(kCustomer, amount);
    c.party_name = party;
    c.cheque_number = number;
    QString error;
    QVERIFY(!v().savePostDatedCheque(kTenant, c, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(v().loadPostDatedCheques(kTenant).empty());
}

void TestPostDatedCheques::numbersNeverRepeat()
{
    PostDatedCheque first = saved(kCustomer, 100);
    saved(kCustomer, 200);
    // A register rewritten without the first cheque must not hand its number out again.
    auto all = v().loadPostDatedCheques(kTenant);
    QCOMPARE(all.back().pdc_number, first.pdc_number);
    all.pop_back();
    QJsonArray kept;
    for (const auto &c : all)
        kept.append(writeRecord(c));
    v().writeSecureValue(QStringLiteral("post_dated_cheques_") + kTenant,
                         QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
    QCOMPARE(saved(kCustomer, 300).pdc_number, QStringLiteral("PDC-0003"));
}

void TestPostDatedCheques::clearCustomerCheque()
{
    const PostDatedCheque c = saved(kCustomer, 25000);
    FinancialDocument receipt;
    QString error;
    QVERIFY2(v().clearPostDatedCheque(kTenant, c.id, &receipt, &error), qPrintable(error));
    QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
    QVERIFY(receipt.doc_number.startsWith(QStringLiteral("RCP-202603-")));
    QCOMPARE(receipt.status, QStringLiteral("paid"));
    QCOMPARE(receipt.grand_total, 25000.0);
    QCOMPARE(receipt.line_items.size(), 1);
    QCOMPARE(receipt.line_items.front().unit_price, 25000.0);
    QCOMPARE(receipt.line_items.front().tax_rate, 0.0);
    QCOMPARE(receipt.notes, QStringLiteral("Cleared Cheque #004512 (KCB · PDC-0001)"));
    const QJsonObject meta = QJsonDocument::fromJson(receipt.metadata.toUtf8()).object();
    QCOMPARE(meta.value("customer_id").toString(), QStringLiteral("p1"));
    QCOMPARE(meta.value("pdc_id").toString(), c.id);
    QCOMPARE(stored().status, QStringLiteral("cleared"));
    QCOMPARE(stored().linked_doc_number, receipt.doc_number);
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents WHERE doc_number = ?;", {receipt.doc_number}),
             QStringLiteral("1"));
}

void TestPostDatedCheques::clearSupplierCheque()
{
    const PostDatedCheque c = saved(kSupplier, 8000);
    FinancialDocument untouched;
    untouched.doc_number = QStringLiteral("marker");
    QVERIFY(v().clearPostDatedCheque(kTenant, c.id, &untouched));
    QCOMPARE(untouched.doc_number, QStringLiteral("marker"));
    const auto bills = v().listExpenseBills(kTenant, QStringLiteral("expense"));
    QCOMPARE(int(bills.size()), 1);
    const ExpenseBill &bill = bills.front();
    QCOMPARE(bill.total_amount, 8000.0);
    QCOMPARE(bill.expense_account_code, QStringLiteral("5000"));
    QCOMPARE(bill.expense_account_name, QStringLiteral("Supplier Cheque Clearance (PDC-0001)"));
    QCOMPARE(bill.paid_from_account_code, QStringLiteral("1010"));
    QCOMPARE(stored().linked_doc_number, bill.ref_number);
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("0"));
}

void TestPostDatedCheques::clearOnlyPending_data()
{
    QTest::addColumn<bool>("bounceFirst");
    QTest::newRow("cleared twice") << false;
    QTest::newRow("bounced, then cleared") << true;
}

void TestPostDatedCheques::clearOnlyPending()
{
    QFETCH(bool, bounceFirst);
    const PostDatedCheque c = saved(kCustomer, 25000);
    QVERIFY(bounceFirst ? v().bouncePostDatedCheque(kTenant, c.id, 0)
                        : v().clearPostDatedCheque(kTenant, c.id));
    RawVaultFile raw(dbPath());
    const QString before = raw.value("SELECT COUNT(*) FROM documents;");
    QString error;
    QVERIFY(!v().clearPostDatedCheque(kTenant, c.id, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), before);
    QVERIFY(!v().clearPostDatedCheque(kTenant, QStringLiteral("unknown")));
}

void TestPostDatedCheques::bounce_data()
{
    QTest::addColumn<double>("fee");
    QTest::addColumn<double>("storedFee");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("lines");
    QTest::newRow("fee 1500") << 1500.0 << 1500.0 << 26500.0 << 2;
    QTest::newRow("no fee") << 0.0 << 0.0 << 25000.0 << 1;
    QTest::newRow("negative fee") << -50.0 << 0.0 << 25000.0 << 1;
}

void TestPostDatedCheques::bounce()
{
    QFETCH(double, fee);
    QFETCH(double, storedFee);
    QFETCH(double, total);
    QFETCH(int, lines);
    const PostDatedCheque c = saved(kCustomer, 25000);
    FinancialDocument invoice;
    QString error;
    QVERIFY2(v().bouncePostDatedCheque(kTenant, c.id, fee, &invoice, &error), qPrintable(error));
    QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
    QCOMPARE(invoice.status, QStringLiteral("unpaid"));
    QCOMPARE(invoice.grand_total, total);
    QCOMPARE(invoice.tax_total, 0.0);
    QCOMPARE(int(invoice.line_items.size()), lines);
    double linesTotal = 0;
    for (const DocumentLineItem &l : invoice.line_items) {
        QCOMPARE(l.tax_rate, 0.0); // the totals carry no tax
        linesTotal += l.qty * l.unit_price;
    }
    QCOMPARE(linesTotal, total);
    QCOMPARE(stored().status, QStringLiteral("bounced"));
    QCOMPARE(stored().bounce_fee, storedFee);
    QCOMPARE(stored().linked_doc_number, invoice.doc_number);
    const auto events = v().listSecurityAuditEvents(kTenant, 1);
    QCOMPARE(int(events.size()), 1);
    QCOMPARE(events.front().event_type, QStringLiteral("cheque_bounced"));
    QCOMPARE(events.front().summary,
             QStringLiteral("Cheque PDC-0001 (#004512 · Acme Traders) for KES 25000.00 "
                            "marked BOUNCED (Penalty: KES %1)")
                 .arg(QString::number(storedFee, 'f', 2)));
}

void TestPostDatedCheques::bounceClearedReplacesLink()
{
    const PostDatedCheque c = saved(kCustomer, 25000);
    FinancialDocument receipt, invoice;
    QVERIFY(v().clearPostDatedCheque(kTenant, c.id, &receipt));
    QVERIFY(v().bouncePostDatedCheque(kTenant, c.id, 0, &invoice));
    QVERIFY(invoice.doc_number != receipt.doc_number);
    QCOMPARE(stored().linked_doc_number, invoice.doc_number);
}

void TestPostDatedCheques::bounceSupplierIssuesNothing()
{
    const PostDatedCheque c = saved(kSupplier, 8000);
    QVERIFY(v().bouncePostDatedCheque(kTenant, c.id, 300));
    QCOMPARE(stored().status, QStringLiteral("bounced"));
    QCOMPARE(stored().bounce_fee, 300.0);
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("0"));
    QCOMPARE(v().listSecurityAuditEvents(kTenant, 1).front().event_type, QStringLiteral("cheque_bounced"));
}

void TestPostDatedCheques::bounceOnlyOnce()
{
    const PostDatedCheque c = saved(kCustomer, 25000);
    QVERIFY(v().bouncePostDatedCheque(kTenant, c.id, 0));
    QString error;
    QVERIFY(!v().bouncePostDatedCheque(kTenant, c.id, 0, nullptr, &error));
    QVERIFY(!error.isEmpty());
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("1"));
}

void TestPostDatedCheques::failedReceiptLeavesChequePending()
{
    const PostDatedCheque c = saved(kCustomer, 25000);
    {
        RawVaultFile raw(dbPath());
        QVERIFY(raw.exec("CREATE TRIGGER fail_doc BEFORE INSERT ON documents "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().clearPostDatedCheque(kTenant, c.id, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(stored().status, QStringLiteral("pending"));
    QVERIFY(stored().linked_doc_number.isEmpty());
}

void TestPostDatedCheques::failedAuditRollsBackInvoice()
{
    const PostDatedCheque c = saved(kCustomer, 25000);
    RawVaultFile raw(dbPath());
    const QString auditTable =
        raw.value("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE '%audit%';");
    QVERIFY(!auditTable.isEmpty());
    QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER fail_audit BEFORE INSERT ON %1 "
                                    "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;")
                         .arg(auditTable)));
    QString error;
    QVERIFY(!v().bouncePostDatedCheque(kTenant, c.id, 100, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("0"));
    QCOMPARE(stored().status, QStringLiteral("pending"));
}

QTEST_GUILESS_MAIN(TestPostDatedCheques)
#include "tst_postdatedcheques.moc"
