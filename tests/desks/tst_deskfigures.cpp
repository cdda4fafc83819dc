// The worked figures of the three service desks as the desks show them and
// the vault stores them: empties returned against their deposit, a banquet's
// balance and where its money lands, a maintenance contract's next service
// date after each visit and when it turns red.
#include "DeskFixture.h"
#include "ShotFolder.h"

#include "records/CashModules.h"
#include "records/Documents.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/industry/BanquetEventOrder.h"

#include "uikit/Theme.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// These keys open a desk through the fixture. In screens they also form the row names and are
// passed to saveDeskShot with the picture.
const QString kContainers = QStringLiteral("returnable_containers");
const QString kBanquets = QStringLiteral("banquet_event_orders");
const QString kContracts = QStringLiteral("amc_service_contracts");

// The cash a kind of paid document moved: what receipts took in, what
// credit notes paid out.
double cashDocumentTotal(VaultDatabase *vault, const QString &docType)
{
    double total = 0;
    // Only documents whose method is exactly "Cash" count; one paid any other way adds nothing,
    // and no match at all gives 0. The sum carries no sign, so the caller tells money in from
    // money out by the type it asks for.
    for (const FinancialDocument &d : vault->listDocuments(vault->currentTenantId(), docType))
        if (d.payment_method == QLatin1String("Cash")) total += d.grand_total;
    return total;
}

// Lists the tenders in the order the document's payment_history holds them, so a caller can check
// which payment came first. Metadata that isn't a JSON object, or has no history, gives an empty
// list; an entry without a method still adds an empty string, so the count stays that of the
// payments.
QStringList paymentMethods(const FinancialDocument &doc)
{
    QStringList methods;
    const QJsonObject meta = QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
    for (const QJsonValue &entry : meta.value(QStringLiteral("payment_history")).toArray())
        methods << entry.toObject().value(QStringLiteral("method")).toString();
    return methods;
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, calling it once per row. Each run builds its own DeskFixture and expects the first number
// of a series, such as DEP-0001 or AMC-0001, so no run may lean on records another one left. A
// test drives the form, then checks toast, table cells and vault against each other.
class TestDeskFigures : public QObject {
    Q_OBJECT

private slots:
    void containerReturns_data();
    void containerReturns();
    void containerReturnCancelled();
    void banquetBalance_data();
    void banquetBalance();
    void banquetSettledWithTheTenderChosen();
    void contractVisits_data();
    void contractVisits();
    void contractWithoutFee();
    void contractNeedsClientAndAssets_data();
    void contractNeedsClientAndAssets();
    void screens_data();
    void screens();
};

void TestDeskFigures::containerReturns_data()
{
    // Column names and types must match the QFETCH and QTEST calls in containerReturns, and a row
    // streams its values in this order. Amounts are written 0.0 or 5000.0 because an int streamed
    // into a double column is rejected.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("issued");
    QTest::addColumn<double>("deposit");
    QTest::addColumn<int>("returned");
    QTest::addColumn<QString>("outAfter");
    QTest::addColumn<QString>("heldAfter");
    QTest::addColumn<double>("cashIn");
    QTest::addColumn<double>("paidOut");
    QTest::addColumn<QString>("action");

    // Two shells at 2,500 bring in 5,000. One coming back pays out 2,500, which leaves 2,500 held
    // and one shell out.
    QTest::newRow("one of two deposits back")
        << "Deposit Paid (Refundable on Return)" << 2 << 2500.0 << 1 << "2 issued · 1 out" << "KES 2,500.00"
        << 5000.0 << 2500.0 << "";
    // 3 x 1,200 = 3,600 comes in and the same 3,600 goes out, so nothing is held and the row is
    // settled.
    QTest::newRow("every deposit back") << "Deposit Paid (Refundable on Return)" << 3 << 1200.0 << 3
                                        << "3 issued · 0 out" << "KES 0.00" << 3600.0 << 3600.0 << "Settled";
    // A deposit of 2,500 is typed here too, but the mode decides: no cash comes in, none goes out,
    // and the held figure stays at zero even before both shells are back.
    QTest::newRow("a loan refunds nothing, whatever was typed")
        << "Loaned Shell (Trusted Account)" << 2 << 2500.0 << 2 << "2 issued · 0 out" << "KES 0.00" << 0.0 << 0.0
        << "Settled";
}

void TestDeskFigures::containerReturns()
{
    QFETCH(QString, mode);
    QFETCH(int, issued);
    QFETCH(double, deposit);
    QFETCH(int, returned);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(kContainers));
    f.type(QStringLiteral("customer"), QStringLiteral("Wanjiru Gas Point"));
    choose(f.dialog()->input(QStringLiteral("mode")), mode);
    typeNumber(f.dialog()->input(QStringLiteral("quantity")), issued);
    typeNumber(f.dialog()->input(QStringLiteral("deposit")), deposit, 2);
    f.clickPrimary();
    // value(0) gives an empty string when no toast is showing, so a missing toast fails the
    // comparison instead of reading past the list.
    QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("Logged DEP-0001"));
    // arg() replaces both %1 markers, so 2 issued reads "2 issued · 2 out": nothing has come back
    // yet.
    QCOMPARE(f.cell(0, 3), QStringLiteral("%1 issued · %1 out").arg(issued));
    QCOMPARE(f.cell(0, 5), QStringLiteral("OUTSTANDING"));

    // Starts at a figure no row expects, so the later comparison also fails if the question is
    // never asked.
    int maximum = -1;
    // The answer must be set before the row button is clicked, as the question is answered during
    // that click. The spin box's limit is read before typing; it must equal the number still out,
    // so nobody can return more than was issued.
    f.answers.answer = answerWith([&](QDialog *d) {
        auto *spin = d->findChild<QSpinBox *>(QStringLiteral("quantity"));
        maximum = spin->maximum();
        typeNumber(spin, returned);
    });
    QVERIFY(f.clickRowButton(0, 0));
    QCOMPARE(maximum, issued);
    QCOMPARE(f.answers.titles.value(0), QStringLiteral("Return Empty Cylinders / Crates"));
    QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("Empties Returned — DEP-0001"));
    QTEST(f.cell(0, 3), "outAfter");
    QTEST(f.cell(0, 4), "heldAfter");
    QTEST(f.actionText(0), "action");
    // The deposit came in on a cash receipt and went back on cash credit
    // notes, which the drawer and the books both read.
    QTEST(cashDocumentTotal(f.vault(), QStringLiteral("receipt")), "cashIn");
    QTEST(cashDocumentTotal(f.vault(), QStringLiteral("credit_note")), "paidOut");
    // The receipt and the credit note carry the cash by themselves. A drawer movement on top of
    // them would count the same money twice.
    QVERIFY(f.vault()->loadCashDrawerMovements(f.vault()->currentTenantId()).empty());
    // The status is checked only when everything is back; for a part return the test looks at the
    // counts and amounts alone.
    if (returned == issued) QCOMPARE(f.cell(0, 5), QStringLiteral("RETURNED"));
}

// Cancelling the question returns nothing and refunds nothing.
void TestDeskFigures::containerReturnCancelled()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(kContainers));
    f.type(QStringLiteral("customer"), QStringLiteral("Otieno Crates"));
    f.clickPrimary();
    // The toast of the logging itself has to go first, or the check below that cancelling shows
    // none would find it.
    dropDeskToasts(f.dialog());
    QVERIFY(f.clickRowButton(0, 0));
    // Shows that the question really was asked, so the unchanged row comes from the cancelling and
    // not from a button that did nothing.
    QCOMPARE(f.answers.titles.size(), 1);
    QVERIFY(deskToast(f.dialog()).isEmpty());
    QCOMPARE(f.cell(0, 3), QStringLiteral("1 issued · 1 out"));
    QCOMPARE(cashDocumentTotal(f.vault(), QStringLiteral("credit_note")), 0.0);
}

void TestDeskFigures::banquetBalance_data()
{
    QTest::addColumn<double>("deposit");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("balance");
    // The invoice status follows from the deposit against the total: none leaves it sent, a part
    // makes it partial, the whole makes it paid.
    QTest::addColumn<QString>("invoiceStatus");
    // 120 PAX at 2,200 and 35,000 for the hall and AV: 299,000.
    QTest::newRow("the form's defaults") << 100000.0 << "KES 299,000.00" << "KES 199,000.00" << "partial";
    QTest::newRow("no deposit") << 0.0 << "KES 299,000.00" << "KES 299,000.00" << "sent";
    QTest::newRow("the whole total as deposit") << 299000.0 << "KES 299,000.00" << "KES 0.00" << "paid";
}

void TestDeskFigures::banquetBalance()
{
    QFETCH(double, deposit);
    QFETCH(QString, invoiceStatus);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(kBanquets));
    f.type(QStringLiteral("client"), QStringLiteral("Rift Valley Bankers"));
    typeNumber(f.dialog()->input(QStringLiteral("deposit")), deposit, 2);
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    QCOMPARE(toast.value(0), QStringLiteral("Banquet Booked — EVT-BEO-0001"));
    // Checked before the number is cut out below, since that cut relies on this exact prefix; a
    // failure prints the text found.
    QVERIFY2(toast.value(1).startsWith(QStringLiteral("Invoice ")), qPrintable(toast.value(1)));
    // After a booking the client is cleared for the next one, while the event goes back to, or
    // stays at, its preset name.
    QVERIFY(f.input<QLineEdit>(QStringLiteral("client"))->text().isEmpty());
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("event"))->text(), QStringLiteral("Annual Leadership Summit Banquet"));
    QCOMPARE(f.cell(0, 1), QStringLiteral("Rift Valley Bankers\nAnnual Leadership Summit Banquet"));
    QCOMPARE(f.cell(0, 2), QStringLiteral("120 PAX @ KES 2,200"));
    // "Invoice " is eight characters long, so mid(8) leaves just the number.
    const QString invoiceNumber = toast.value(1).mid(8);
    QFETCH(QString, total);
    QCOMPARE(f.cell(0, 3), total + QStringLiteral("\n") + invoiceNumber);
    QTEST(f.cell(0, 4), "balance");
    FinancialDocument invoice;
    // Looks the number from the toast up in the vault, which proves the invoice was stored and not
    // merely announced.
    QVERIFY(f.vault()->findDocumentByNumber(f.vault()->currentTenantId(), invoiceNumber, &invoice));
    QCOMPARE(invoice.status, invoiceStatus);
}

// The deposit lands as the tender chosen in the form, the balance as the one
// chosen when settling; M-Pesa is offered first.
void TestDeskFigures::banquetSettledWithTheTenderChosen()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(kBanquets));
    auto *tender = f.input<QComboBox>(QStringLiteral("tender"));
    QCOMPARE(tender->currentText(), QStringLiteral("M-Pesa"));
    // Differs both from the preset and from the Cash chosen at settling, so the payment history
    // can show which choice reached which payment.
    choose(tender, QStringLiteral("Bank Transfer"));
    f.type(QStringLiteral("client"), QStringLiteral("Kisumu Lakeside Rotary"));
    f.clickPrimary();
    QStringList offered;
    f.answers.answer = answerWith([&](QDialog *d) {
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("tender"));
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        choose(combo, QStringLiteral("Cash"));
    });
    QVERIFY(f.clickRowButton(0, 0));
    // The whole list is compared, so a tender added, dropped or moved in the settling question
    // fails here.
    QCOMPARE(offered, (QStringList{QStringLiteral("M-Pesa"), QStringLiteral("Cash"), QStringLiteral("Card"),
                                   QStringLiteral("Bank Transfer")}));
    QCOMPARE(deskToast(f.dialog()), (QStringList{QStringLiteral("Banquet Settled — EVT-BEO-0001"),
                                                 QStringLiteral("Kisumu Lakeside Rotary")}));
    QCOMPARE(f.cell(0, 4), QStringLiteral("KES 0.00"));
    QCOMPARE(f.actionText(0), QStringLiteral("✓ Completed"));
    const BanquetEventOrder order = f.vault()->loadBanquetEventOrders(f.vault()->currentTenantId()).front();
    FinancialDocument invoice;
    QVERIFY(f.vault()->findDocument(f.vault()->currentTenantId(), order.invoice_id, &invoice));
    QCOMPARE(invoice.status, QStringLiteral("paid"));
    // The deposit comes first and the balance second, with exactly two entries: settling adds a
    // payment and leaves the deposit's own tender as it was.
    QCOMPARE(paymentMethods(invoice), (QStringList{QStringLiteral("Bank Transfer"), QStringLiteral("Cash")}));
}

// The next date is counted from the later of the old due date and the day of the visit. Four
// visits a year are 91 days apart: 2026-03-02 gives 2026-06-01, and a visit on 2026-05-20 still
// gives 2026-08-31, where counting from the visit would give 2026-08-19.
void TestDeskFigures::contractVisits_data()
{
    QTest::addColumn<int>("visitsPerYear");
    QTest::addColumn<QString>("firstDue");
    QTest::addColumn<QDate>("visitOn");
    QTest::addColumn<QString>("nextDue");
    // Enrolled on 2026-03-02.
    QTest::newRow("4 a year, visited early: from the old due date")
        << 4 << "2026-06-01" << QDate(2026, 5, 20) << "2026-08-31";
    QTest::newRow("4 a year, visited on the due date: from today")
        << 4 << "2026-06-01" << QDate(2026, 6, 1) << "2026-08-31";
    // Nineteen days late, so the count starts at the visit: 2026-06-20 plus 91 days is 2026-09-19.
    QTest::newRow("4 a year, visited late: from today") << 4 << "2026-06-01" << QDate(2026, 6, 20) << "2026-09-19";
    QTest::newRow("12 a year: 30 days") << 12 << "2026-04-01" << QDate(2026, 4, 1) << "2026-05-01";
    // An even spread would be about 15 days, but the gap is held at 30: enrolment gives
    // 2026-04-01, and the early visit moves it on to 2026-05-01.
    QTest::newRow("24 a year: never under 30 days") << 24 << "2026-04-01" << QDate(2026, 3, 10) << "2026-05-01";
}

void TestDeskFigures::contractVisits()
{
    QFETCH(int, visitsPerYear);
    QFETCH(QString, firstDue);
    QFETCH(QDate, visitOn);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(kContracts));
    f.type(QStringLiteral("client"), QStringLiteral("Rift Valley Hospital"));
    f.type(QStringLiteral("assets"), QStringLiteral("150kVA Perkins Generator"));
    typeNumber(f.dialog()->input(QStringLiteral("visits")), visitsPerYear);
    f.clickPrimary();
    QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("AMC Enrolled — AMC-0001"));
    QCOMPARE(f.cell(0, 4), firstDue);
    // Asks the fixture for the dialog and its model on every call, because the desk is opened
    // again halfway through the test.
    const auto dueColour = [&] {
        return f.dialog()->model()->index(0, 4).data(Qt::ForegroundRole).value<QColor>().name(QColor::HexRgb);
    };
    QCOMPARE(dueColour(), QStringLiteral("#059669"));

    // The clock moves only after enrolment, so the first due date still counts from the enrolment
    // day. The desk is then opened again before its colours are read under the new date.
    f.vault()->setFixedNow(QDateTime(visitOn, QTime(10, 0), Qt::UTC));
    QVERIFY(f.open(kContracts));
    // The due date itself already counts as due: on 2026-06-01 the cell is red, on 2026-05-20
    // still green.
    QCOMPARE(dueColour(), visitOn >= QDate::fromString(firstDue, Qt::ISODate) ? QStringLiteral("#dc2626")
                                                                                : QStringLiteral("#059669"));
    QString preset;
    // Only reads the preset finding and changes nothing, so the visit is logged with the text the
    // question offers.
    f.answers.answer = answerWith([&](QDialog *d) { preset = d->findChild<QLineEdit *>()->text(); });
    QVERIFY(f.clickRowButton(0, 0));
    QCOMPARE(preset, QStringLiteral("Filters cleaned, firmware/voltage inspected & certified OK"));
    QFETCH(QString, nextDue);
    QCOMPARE(deskToast(f.dialog()), (QStringList{QStringLiteral("Preventive Visit Logged — AMC-0001"),
                                                 QStringLiteral("Visit 1/%1 · Next due %2").arg(visitsPerYear).arg(nextDue)}));
    QCOMPARE(f.cell(0, 4), nextDue);
    QCOMPARE(f.cell(0, 3), QStringLiteral("1 / %1 completed").arg(visitsPerYear));
    // Logging the visit moves the due date past the visit day, so a row that was red turns green
    // at once.
    QCOMPARE(dueColour(), QStringLiteral("#059669"));
}

// No fee: no invoice, and the toast says so instead of naming one.
void TestDeskFigures::contractWithoutFee()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(kContracts));
    f.type(QStringLiteral("client"), QStringLiteral("Naivasha Flowers"));
    f.type(QStringLiteral("assets"), QStringLiteral("Cold Room Chiller"));
    typeNumber(f.dialog()->input(QStringLiteral("fee")), 0, 2);
    typeNumber(f.dialog()->input(QStringLiteral("visits")), 1);
    f.clickPrimary();
    QCOMPARE(deskToast(f.dialog()), (QStringList{QStringLiteral("AMC Enrolled — AMC-0001"),
                                                 QStringLiteral("No annual invoice: the annual fee is 0")}));
    QCOMPARE(f.cell(0, 2), QStringLiteral("KES 0"));
    // Enrolling clears the equipment but keeps the client, ready for another contract with the
    // same client; screens relies on this too.
    QVERIFY(f.input<QLineEdit>(QStringLiteral("assets"))->text().isEmpty());
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("client"))->text(), QStringLiteral("Naivasha Flowers"));
    // The one visit a year used up: the row is done, its date green whatever it is.
    f.answers.answer = answerWith({});
    QVERIFY(f.clickRowButton(0, 0));
    QCOMPARE(f.actionText(0), QStringLiteral("All Visits Done"));
    // With the yearly visits used up the row button can't be clicked any more, so no second visit
    // can be logged against one.
    QVERIFY(!f.clickRowButton(0, 0));
    f.vault()->setFixedNow(QDateTime(QDate(2027, 1, 1), QTime(9, 0), Qt::UTC));
    QVERIFY(f.open(kContracts));
    QCOMPARE(f.dialog()->model()->index(0, 4).data(Qt::ForegroundRole).value<QColor>().name(),
             QStringLiteral("#059669"));
}

void TestDeskFigures::contractNeedsClientAndAssets_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("assets");
    QTest::newRow("no client") << "" << "Cold Room Chiller";
    // Spaces alone count as no client, so the desk can't be testing merely for an empty string.
    QTest::newRow("blank client") << "   " << "Cold Room Chiller";
    QTest::newRow("no assets") << "Naivasha Flowers" << "";
}

// A blank client or equipment is refused at the desk: nothing stored, the form kept.
void TestDeskFigures::contractNeedsClientAndAssets()
{
    QFETCH(QString, client);
    QFETCH(QString, assets);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(kContracts));
    if (!client.isEmpty()) f.type(QStringLiteral("client"), client);
    if (!assets.isEmpty()) f.type(QStringLiteral("assets"), assets);
    f.clickPrimary();
    QCOMPARE(deskToast(f.dialog()), (QStringList{QStringLiteral("Missing AMC Details"),
                                                 QStringLiteral("Enter client name and covered equipment.")}));
    // Both sides are checked: the table shows no row, and the vault below holds no contract.
    QCOMPARE(f.dialog()->model()->rowCount(), 0);
    QVERIFY(f.vault()->loadAmcServiceContracts(f.vault()->currentTenantId()).empty());
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("assets"))->text(), assets);
}

void TestDeskFigures::screens_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<bool>("dark");
    for (const QString &desk : {kContainers, kBanquets, kContracts}) {
        // addRow formats like printf and puts desk and theme into the name, so the six rows stay
        // distinct, as in "banquet_event_orders light".
        QTest::addRow("%s light", qPrintable(desk)) << desk << false;
        QTest::addRow("%s dark", qPrintable(desk)) << desk << true;
    }
}

// Each desk with a few records, one of them finished, in both themes; the
// pictures are saved beside the test program (screenshots/) to be looked at.
void TestDeskFigures::screens()
{
    QFETCH(QString, desk);
    QFETCH(bool, dark);
    // The theme belongs to the whole application, so it is set before the desk is built and put
    // back to light at the end for whatever runs next.
    applyTheme(qApp, dark);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    // Accepts each question as it stands. Without an answer set the fixture cancels it, as
    // containerReturnCancelled shows, and no record would move on.
    f.answers.answer = answerWith({});
    if (desk == kContainers) {
        f.type(QStringLiteral("customer"), QStringLiteral("Wanjiru Gas Point"));
        typeNumber(f.dialog()->input(QStringLiteral("quantity")), 2);
        f.clickPrimary();
        // Clicked while the table holds a single record, so row 0 can only be that one, wherever
        // the desk puts later entries.
        QVERIFY(f.clickRowButton(0, 0));
        f.type(QStringLiteral("customer"), QStringLiteral("Baraka Hardware"));
        choose(f.dialog()->input(QStringLiteral("type")), QStringLiteral("24-Bottle Beverage Crate"));
        typeNumber(f.dialog()->input(QStringLiteral("quantity")), 12);
        typeNumber(f.dialog()->input(QStringLiteral("deposit")), 300, 2);
        f.clickPrimary();
    } else if (desk == kBanquets) {
        f.type(QStringLiteral("client"), QStringLiteral("Rift Valley Bankers"));
        f.clickPrimary();
        QVERIFY(f.clickRowButton(0, 0));
        f.type(QStringLiteral("client"), QStringLiteral("Kisumu Lakeside Rotary"));
        f.clickPrimary();
    } else {
        f.type(QStringLiteral("client"), QStringLiteral("Rift Valley Hospital"));
        f.type(QStringLiteral("assets"), QStringLiteral("150kVA Perkins Generator + Cold Room Chiller"));
        f.clickPrimary();
        // Moving the clock between the two enrolments gives the contracts different starting days,
        // and opening the desk again below redraws the first one under the later date.
        f.vault()->setFixedNow(QDateTime(QDate(2026, 7, 1), QTime(9, 0), Qt::UTC));
        f.type(QStringLiteral("assets"), QStringLiteral("Theatre HVAC"));
        f.clickPrimary();
        QVERIFY(f.open(desk));
        // Typed but not submitted: the picture shows a form in use, and the row count stays at
        // two.
        f.type(QStringLiteral("client"), QStringLiteral("Nakuru Mills"));
    }
    QCOMPARE(f.rows(), 2);
    saveDeskShot(f.dialog(), desk, dark, shotFolder());
    f.close();
    applyTheme(qApp, false);
}

// Supplies main() and runs the slots. The moc include below is needed because the Q_OBJECT class
// is declared in a source file and not in a header.
QTEST_MAIN(TestDeskFigures)
#include "tst_deskfigures.moc"
