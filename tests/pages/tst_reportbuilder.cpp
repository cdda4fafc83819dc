// The report builder frame over a real vault: the company header, the seal,
// the kind dispatch, and every report of the catalogue built and exported.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "pages/reports/engine/ReportBuilder.h"
#include "pages/reports/engine/ReportOutput.h"
#include "pages/reports/engine/ReportRenderer.h"
#include "records/Parties.h"
#include "records/Products.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

using namespace solvanta;
using solvanta::test::FreshVault;

// Every test opens a new vault, fills in what it needs, asks buildReportDocument for a kind and
// checks the document's fields or an exported file. Two tests read the export back with outside
// programs, pdftotext for the PDF and python3 for the CSV, so both must be installed where the
// tests run.
class TestReportBuilder : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row too, so the eleven kinds of the catalogue test each start from
    // their own vault.
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    }
    void cleanup() { m_fresh.reset(); }

    void noVaultGivesTheEmptyDocument()
    {
        // Without a vault the builder still gives a document that can be used: it keeps the kind
        // asked for, leaves the company and the seal blank, and counts one page rather than none.
        ReportRequest request;
        request.kind = 5;
        const ReportDocument doc = buildReportDocument(nullptr, request);
        QCOMPARE(doc.kind, 5);
        QVERIFY(doc.companyName.isEmpty());
        QVERIFY(doc.sealDigest.isEmpty());
        QCOMPARE(doc.pageCount, 1);
    }

    void companyHeader()
    {
        TenantProfile profile = vault()->loadTenantProfile();
        // A name of spaces alone counts as no name, so the header falls back to the default
        // company name checked below.
        profile.name = QStringLiteral("   ");
        // With phone and email both empty, the contact line falls back to its standing text.
        profile.phone.clear();
        profile.email.clear();
        vault()->saveTenantProfile(profile);
        vault()->writeSecureValue(QStringLiteral("business_city"), QStringLiteral("Nairobi, Kenya"));
        // The city already ends in "Kenya", and the country is written in small letters on
        // purpose: the address line must not name it a second time, whatever the case.
        vault()->writeSecureValue(QStringLiteral("country_name"), QStringLiteral("kenya"));
        vault()->writeSecureValue(QStringLiteral("business_tax_id"), QStringLiteral("P051234567X"));
        ReportRequest request;
        // A number outside the catalogue, which runs from 0 to 10, gives the payables report, the
        // same code as kind 10.
        request.kind = 42;
        const ReportDocument doc = buildReportDocument(vault(), request);
        QCOMPARE(doc.reportCode, QStringLiteral("AP-AGE"));
        QCOMPARE(doc.companyName, QStringLiteral("Solvanta Desk Enterprise"));
        QCOMPARE(doc.companyAddressLine,
                 QStringLiteral("Nairobi, Kenya   ·   Retail, Wholesale & Commercial Enterprise"));
        QCOMPARE(doc.companyContactLine, QStringLiteral("Official Enterprise Financial & Operational Ledger"));
        QCOMPARE(doc.companyTaxId, QStringLiteral("P051234567X"));
        QVERIFY(doc.jurisdictionLine.endsWith(QStringLiteral("Tax ID: P051234567X")));
        // Only the seal's form is checked, 24 capital hex digits, as its value changes with the
        // time of building.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{24}$")).match(doc.sealDigest).hasMatch());
        // The expected text takes the time and the seal from the document itself, so it holds
        // whenever the test runs.
        QCOMPARE(doc.qrPayload, QStringLiteral("SOLVANTA-REPORT|AP-AGE|Solvanta Desk Enterprise|%1|%2")
                                    .arg(doc.generatedAt, doc.sealDigest));
        QCOMPARE(doc.notes.size(), 1);
        QVERIFY(doc.notes.front().startsWith(QStringLiteral("Audit Certification:")));
    }

    // The X reading, the Z report and the profit and loss statement name the
    // business's KRA PIN as its receipts print it: the fiscal profile's seller
    // PIN, else the PIN kept at setup; the words only when there is none.
    void headerNamesTheKraPin_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("profilePin");
        QTest::addColumn<QString>("setupPin");
        QTest::addColumn<QString>("expected");
        // The first entry spells out std::pair so that the compiler knows the element type; the
        // bare braces after it could not tell it.
        for (const auto &[kind, name] : {std::pair{0, "X reading"}, {2, "Z report"}, {4, "P&L"}}) {
            // The spaces and small letters check that the PIN is trimmed and put in capitals
            // before it is printed.
            QTest::addRow("%s, PIN kept at setup", name)
                << kind << QString() << QStringLiteral(" p051234567x ") << QStringLiteral("P051234567X");
            // Both PINs are set and differ, so the result shows which one comes first.
            QTest::addRow("%s, fiscal profile's PIN", name)
                << kind << QStringLiteral("P000111222Q") << QStringLiteral("P051234567X")
                << QStringLiteral("P000111222Q");
            QTest::addRow("%s, no PIN", name) << kind << QString() << QString()
                                               << QStringLiteral("Registered Enterprise");
        }
    }
    void headerNamesTheKraPin()
    {
        QFETCH(int, kind);
        QFETCH(QString, profilePin);
        QFETCH(QString, setupPin);
        QFETCH(QString, expected);
        // An empty column writes nothing, so the vault has no such key at all rather than a blank
        // value. The key is business_tax_pin, not the business_tax_id that companyHeader writes.
        if (!setupPin.isEmpty()) QVERIFY(vault()->writeSecureValue(QStringLiteral("business_tax_pin"), setupPin));
        // The fiscal profile is kept as JSON under one key, and only its PIN is given here.
        if (!profilePin.isEmpty())
            QVERIFY(vault()->writeSecureValue(QStringLiteral("fiscal_device_config"),
                                              QStringLiteral("{\"taxpayer_pin\":\"%1\"}").arg(profilePin)));
        ReportRequest request;
        request.kind = kind;
        const ReportDocument doc = buildReportDocument(vault(), request);
        QCOMPARE(doc.companyTaxId, expected);
        // The PIN appears in two places, and both must agree. Only the end of this line is
        // compared, because other text stands before the tax id.
        QVERIFY2(doc.jurisdictionLine.endsWith(QStringLiteral("Tax ID: ") + expected), qPrintable(doc.jurisdictionLine));
    }

    void sealCoversTheContent()
    {
        ReportRequest request;
        request.kind = 10;
        const ReportDocument before = buildReportDocument(vault(), request);
        Vendor v;
        v.tenant_id = vault()->currentTenantId();
        v.name = QStringLiteral("Kamau Supplies");
        // The opening balance gives the vendor something owed without any bill, enough for a row
        // of its own in the payables report.
        v.opening_balance = 1500;
        QString error;
        QVERIFY2(vault()->saveVendor(v, false, &error), qPrintable(error));
        ReportDocument after = buildReportDocument(vault(), request);
        // Same header, same second or not: the figures alone change the seal.
        after.generatedAt = before.generatedAt;
        // Shows that the vendor reached the first section before the seals are compared.
        QVERIFY(after.sections.front().rows.size() > before.sections.front().rows.size());
        QVERIFY(after.sealDigest != before.sealDigest);
    }

    void everyReportBuildsAndExports_data()
    {
        // The code must match in full, but the title only at its start, so a report may add to it.
        // Kind 2 carries a closure number as its code, where the others have a fixed one.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");
        QTest::newRow("X") << 0 << "REG-X" << "Register X-Report (Mid-Day Live Reading)";
        QTest::newRow("Y") << 1 << "REG-Y" << "Shift Y-Report";
        QTest::newRow("Z") << 2 << "Z-0001" << "Official Z-Report";
        QTest::newRow("journal") << 3 << "FIN-JNL" << "Sales, Invoices & Output Tax Register";
        QTest::newRow("P&L") << 4 << "FIN-PNL" << "Statement of Profit & Loss and Gross Margin";
        QTest::newRow("stock") << 5 << "INV-VAL" << "Inventory Stock Valuation & Reorder Report";
        QTest::newRow("staff") << 6 << "HR-ATT" << "Staff Shift Check-In / Check-Out & Payroll Report";
        QTest::newRow("A/R") << 7 << "CRM-AGE" << "Customer Statements & Receivables Aging";
        QTest::newRow("BS") << 8 << "FIN-BS" << "Balance Sheet (Statement of Financial Position)";
        QTest::newRow("TB") << 9 << "FIN-TB" << "General Ledger Trial Balance";
        QTest::newRow("A/P") << 10 << "AP-AGE" << "Suppliers & Accounts Payable (A/P) Aging";
    }
    void everyReportBuildsAndExports()
    {
        QFETCH(int, kind);
        QFETCH(QString, code);
        QFETCH(QString, title);
        QString error;
        // Seeding may return false without an error text, and that is accepted; only false
        // together with a message fails the test.
        QVERIFY2(vault()->seedDemoBusiness(QStringLiteral("owner"), &error) || error.isEmpty(), qPrintable(error));
        ReportRequest request;
        request.kind = kind;
        const ReportDocument doc = buildReportDocument(vault(), request);
        QCOMPARE(doc.reportCode, code);
        QVERIFY(doc.title.startsWith(title));
        // The page count stored in the document must equal what the layout really yields, since
        // "Page 1 of N" is printed from it.
        QCOMPARE(doc.pageCount, int(layoutReportPages(doc).size()));
        // The directory and the PDF in it are deleted when the test function ends.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY2(exportReportDocumentPdf(pdf, doc, &error), qPrintable(error));
        QProcess p;
        // The "-" sends the text to standard output, where it is read below. If pdftotext is not
        // found the path is empty, the process does not start, and the wait that follows fails the
        // test.
        p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains(code), qPrintable(code));
        QVERIFY(text.contains(QStringLiteral("Page 1 of %1").arg(doc.pageCount)));
        // Optional, for looking at the pages by eye: when REPORT_SHOTS names a directory, the
        // first page of each kind is saved there, for instance as kind4.png for profit and loss.
        if (qEnvironmentVariableIsSet("REPORT_SHOTS"))
            renderReportPageImage(doc, 0, 110).save(qEnvironmentVariable("REPORT_SHOTS") + QStringLiteral("/kind%1.png").arg(kind));
    }

    // The stock valuation's CSV carries each quantity as stored, a number,
    // with its unit in a column of its own: read back with Python's csv.
    void stockValuationQuantitiesAsNumbers()
    {
        const QString tenant = QString::fromLatin1(kDefaultTenantId);
        // One whole quantity and one with three decimals: rounding to two places would lose the
        // last digit of 2.675.
        for (const auto &[sku, unit, stock] : {std::tuple{"NL-PC", "pcs", 58.0}, std::tuple{"NL-KG", "kg", 2.675}}) {
            InventoryItem p;
            p.id = VaultCore::newUuid();
            p.tenant_id = tenant;
            p.sku = QString::fromLatin1(sku);
            p.name = QStringLiteral("Nails ") + QString::fromLatin1(unit);
            p.unit = QString::fromLatin1(unit);
            p.unit_price = 12;
            p.cost_price = 8;
            p.stock_qty = stock;
            p.track_inventory = true;
            QVERIFY(vault()->saveInventoryItem(p, false));
        }
        ReportRequest request;
        request.kind = 5;
        const ReportDocument doc = buildReportDocument(vault(), request);
        QCOMPARE(doc.reportCode, QStringLiteral("INV-VAL"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stock.csv"));
        QString error;
        QVERIFY2(exportReportDocumentCsv(path, doc, &error), qPrintable(error));
        QProcess py;
        // Takes the system's python3 if it is there, else the one found on the PATH. The script
        // finds its columns by their headings, so they may move, and turns each quantity into a
        // Decimal, which raises an error on text such as "58 pcs". The utf-8-sig encoding drops a
        // byte order mark if the file has one.
        py.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                  : QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, decimal, sys\n"
                                 "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig')))\n"
                                 "head = [r for r in rows if 'In Stock' in r][0]\n"
                                 "at, unit = head.index('In Stock'), head.index('Unit')\n"
                                 "for r in rows:\n"
                                 "    if r and r[0].startswith('NL-'):\n"
                                 "        print(r[0], decimal.Decimal(r[at]), r[unit])\n"),
                  path});
        QVERIFY(py.waitForFinished(60000));
        // An error in the script, such as a missing heading or a quantity that is no number, ends
        // it with a nonzero code, and its message is shown.
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The order of the items in the report is not what is tested, so the lines are sorted
        // before they are compared.
        lines.sort();
        // Decimal prints the digits as they stand in the file, so a stock of 58 must be written as
        // "58"; "58.00" would fail.
        QCOMPARE(lines, QStringList({"NL-KG 2.675 kg", "NL-PC 58 pcs"}));
    }

private:
    VaultDatabase *vault() { return m_fresh->get(); }
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
};

// As the test class is defined in this source file, its moc output has to be included after it.
QTEST_MAIN(TestReportBuilder)
#include "tst_reportbuilder.moc"
