// Captures and scanner codes: which field of the open dialog each value
// fills, the hand-over of a barcode to the till, and that nothing reaches the
// lock's PIN field or a payment amount.
#include "FreshVault.h"
#include "ShellTestKit.h"

#include "shell/LockOverlay.h"
#include "shell/mainwindow/CaptureRouting.h"
#include "shell/mainwindow/MainWindow.h"
#include "vault/FieldCrypto.h"

#include <QClipboard>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The parent must already have its layout set, because the layout is used here without a check.
// The new edit belongs to the parent and goes with it. Called without a name, it gives an edit
// with an empty object name, so the placeholder is all that tells one field from another.
QLineEdit *field(QWidget *parent, const QString &placeholder, const QString &name = QString())
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setObjectName(name);
    parent->layout()->addWidget(edit);
    return edit;
}

} // namespace

// The table-driven tests call the filler, or the code classifier, directly on a bare form or a
// string; the last two tests drive a real MainWindow over a fresh vault and read the outcome from
// the page log, the toast and the clipboard.
class TestCaptureRouting : public QObject {
    Q_OBJECT

private slots:
    // The placeholders and values columns run in parallel: value i is what the edit made from
    // placeholder i must hold afterwards, with an empty string for one left alone. The filled
    // column is the report expected back, in its exact order.
    void fieldRules_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QStringList>("placeholders");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("filled");
        QTest::addRow("plate into the vehicle field")
            << QJsonObject{{"plate", "KDA 123A"}} << QStringList{"Customer name", "Vehicle registration"}
            << QStringList{"", "KDA 123A"} << QStringList{"Plate: KDA 123A"};
        QTest::addRow("name and passport")
            << QJsonObject{{"full_name", "Jane Akinyi"}, {"id_number", "A1234567"}}
            << QStringList{"Customer name", "Passport / National ID"} << QStringList{"Jane Akinyi", "A1234567"}
            << QStringList{"Name: Jane Akinyi", "ID: A1234567"};
        // Both placeholders suit a phone, yet one captured number goes into one field: the second
        // edit stays empty and the report has a single entry.
        QTest::addRow("only the first phone field") << QJsonObject{{"phone", "0712000111"}}
                                                    << QStringList{"Phone", "Mobile phone"}
                                                    << QStringList{"0712000111", ""} << QStringList{"Phone: 0712000111"};
        // Nothing in this placeholder says phone or mobile; the digits 07 alone have to be enough.
        QTest::addRow("a placeholder with 07 is a phone") << QJsonObject{{"phone", "0712000111"}}
                                                          << QStringList{"e.g. 0722 000 000"}
                                                          << QStringList{"0712000111"} << QStringList{"Phone: 0712000111"};
        // Either value could go into the only field. The plate wins, and the barcode that found no
        // place must not appear in the report.
        QTest::addRow("serial takes the plate before the code")
            << QJsonObject{{"plate", "KCB 9Z"}, {"barcode", "6161101"}} << QStringList{"Serial / IMEI"}
            << QStringList{"KCB 9Z"} << QStringList{"Plate: KCB 9Z"};
        QTest::addRow("search fields are never filled")
            << QJsonObject{{"barcode", "6161101"}} << QStringList{"Search or scan barcode"} << QStringList{""}
            << QStringList{};
        // QJsonObject keeps its keys sorted, which puts mpesa_ref before vendor, but the report is
        // expected to give the name first, so its order must not simply follow the keys.
        QTest::addRow("vendor when there is no name") << QJsonObject{{"vendor", "Naivas"}, {"mpesa_ref", "QKX12"}}
                                                      << QStringList{"Supplier", "M-Pesa ref"}
                                                      << QStringList{"Naivas", "QKX12"}
                                                      << QStringList{"Name: Naivas", "Ref: QKX12"};
    }
    void fieldRules()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QStringList, placeholders);
        QFETCH(QStringList, values);
        QFETCH(QStringList, filled);
        QWidget form;
        // The layout has to be in place before the first call of field(), which adds each edit to
        // it.
        form.setLayout(new QVBoxLayout);
        QList<QLineEdit *> edits;
        for (const QString &p : placeholders)
            edits << field(&form, p);
        form.show();
        // The last argument names a widget to be left out of the filling; null leaves out nothing.
        // The lock test below passes the overlay there.
        const CaptureFill fill = fillFromCapture(&form, makeSmartCapture(QStringLiteral("receipt"), QString(), fields),
                                                 nullptr);
        // Going over all the edits also checks those that must stay empty, not just the ones that
        // take a value.
        for (int i = 0; i < edits.size(); ++i)
            QCOMPARE(edits.at(i)->text(), values.at(i));
        QCOMPARE(fill.filled, filled);
        QCOMPARE(fill.count, filled.size());
    }

    void amounts_data()
    {
        // The total is kept as a QJsonValue so that a row can hand over a number or a string, a
        // difference the third row depends on.
        QTest::addColumn<QJsonValue>("total");
        QTest::addColumn<double>("startValue");
        QTest::addColumn<bool>("payment");
        QTest::addColumn<double>("after");
        QTest::addRow("zero amount takes the total") << QJsonValue(2500) << 0.0 << false << 2500.0;
        QTest::addRow("an amount already typed stays") << QJsonValue(2500) << 10.0 << false << 10.0;
        QTest::addRow("a total sent as text is ignored") << QJsonValue("2500") << 0.0 << false << 0.0;
        // Total and starting value are those of the first row, which ends at 2500. Only the
        // property set on the spin box differs, so the 0 expected here is down to that property
        // alone.
        QTest::addRow("a payment amount is never filled") << QJsonValue(2500) << 0.0 << true << 0.0;
    }
    void amounts()
    {
        QFETCH(QJsonValue, total);
        QFETCH(double, startValue);
        QFETCH(bool, payment);
        QFETCH(double, after);
        QWidget form;
        form.setLayout(new QVBoxLayout);
        auto *spin = new QDoubleSpinBox(&form);
        // The range has to be widened before a value goes in: a QDoubleSpinBox stops at 99.99 by
        // default and would cut 2500 down to that.
        spin->setRange(0, 1e9);
        spin->setValue(startValue);
        if (payment) spin->setProperty(kPaymentAmountProperty, true);
        form.layout()->addWidget(spin);
        form.show();
        fillFromCapture(&form, makeSmartCapture(QStringLiteral("receipt"), QString(), {{"total", total}}), nullptr);
        QCOMPARE(spin->value(), after);
    }

    void scannedKinds_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("kind");
        QTest::addRow("passport line") << "P<KENAKINYI<<JANE<<<<" << "id_card";
        QTest::addRow("ID marker") << "ID12345678" << "id_card";
        QTest::addRow("product code") << "6161101234567" << "barcode";
        // Together with the ID12345678 row this pins the marker as case-sensitive: a code that
        // starts with a small "id" stays a barcode.
        QTest::addRow("lower-case id is a barcode") << "id-card-0001" << "barcode";
    }
    void scannedKinds()
    {
        QFETCH(QString, code);
        QFETCH(QString, kind);
        QCOMPARE(scannedCodeKind(code, {}), kind);
    }

    // Three hand-overs in one window, each building on the state left by the one before, so the
    // log, the role and the page shown are put back between them. The window is declared after the
    // vault and is therefore destroyed first.
    void routing()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedBusiness(fresh.get());
        auto log = std::make_shared<PageLog>();
        MainWindow w(fresh.get(), nullptr, testShellSetup(log));
        w.show();

        // A barcode that fills nothing goes to the till.
        w.routeSmartCapture(makeSmartCapture(QStringLiteral("barcode"), QStringLiteral("6161101234567")));
        QCOMPARE(w.currentPageKey(), QStringLiteral("pos"));
        QCOMPARE(log->calls.last(), QStringLiteral("pos:scanned-code:6161101234567"));
        QCOMPARE(toastText(&w), QStringLiteral("Phone Barcode Scanned to POS|6161101234567"));

        // Without till rights it is copied to the clipboard instead.
        fresh->setActiveRoleOverride(QStringLiteral("storekeeper"));
        // The first hand-over logged this very code, so without clearing the log the check that
        // the till did not receive it would fail.
        log->calls.clear();
        w.routeSmartCapture(makeSmartCapture(QStringLiteral("barcode"), QStringLiteral("6161101234567")));
        QVERIFY(!log->calls.contains(QStringLiteral("pos:scanned-code:6161101234567")));
        QCOMPARE(toastText(&w), QStringLiteral("Smart Capture Received (BARCODE)|6161101234567 — copied to clipboard & "
                                               "ready to autofill."));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("6161101234567"));
        // An empty override gives the till rights back, which the scan below needs.
        fresh->setActiveRoleOverride(QString());

        // A scan with no dialog open goes to the till directly.
        log->calls.clear();
        // The window is moved off the till first, so that finding "pos" afterwards shows the scan
        // itself brought it there.
        w.navigateTo(QStringLiteral("customers"));
        // The code begins like a passport line, which the table above classes as id_card, yet with
        // no dialog to fill it reaches the till unchanged.
        w.routeScannedCode(QStringLiteral("P<KEN<<X"));
        QCOMPARE(w.currentPageKey(), QStringLiteral("pos"));
        QCOMPARE(log->calls.last(), QStringLiteral("pos:scanned-code:P<KEN<<X"));
    }

    // While the screen is locked a capture or a scan changes nothing, the PIN field least of all.
    void lockedScreenTakesNothing()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedBusiness(fresh.get());
        // The PIN is stored before the overlay reloads its settings and locks.
        fresh->writeSecureValue(QLatin1String(kVaultPinHashKey), hashPin(QStringLiteral("9090")));
        auto log = std::make_shared<PageLog>();
        MainWindow w(fresh.get(), nullptr, testShellSetup(log));
        w.show();
        w.lockOverlay()->reloadSettings();
        w.lockOverlay()->lockNow();
        // Checked first, because the empty results below would prove nothing about a screen that
        // was not locked.
        QVERIFY(w.lockOverlay()->isLocked());
        auto *pin = w.lockOverlay()->findChild<QLineEdit *>();
        QVERIFY(pin);
        // The focus is put on the PIN field on purpose, the worst place for a scanned value to
        // land.
        pin->setFocus();
        // Building and showing the window may have logged calls of its own; from here on, any
        // entry comes from the three attempts below.
        log->calls.clear();
        w.routeScannedCode(QStringLiteral("1234"));
        w.routeSmartCapture(makeSmartCapture(QStringLiteral("barcode"), QStringLiteral("1234")));
        w.routeSmartCapture(makeSmartCapture(QStringLiteral("plate"), QStringLiteral("KDA 123A")));
        QVERIFY(pin->text().isEmpty());
        QVERIFY(log->calls.isEmpty());
        QVERIFY(toastText(&w).isEmpty());
        // The filler itself never writes into the excluded lock either.
        fillFromCapture(w.lockOverlay(), makeSmartCapture(QStringLiteral("barcode"), QStringLiteral("1234")),
                        w.lockOverlay());
        // This time the overlay was both the form to fill and the widget to leave out, so leaving
        // out has to win even at the root of the search.
        QVERIFY(pin->text().isEmpty());
    }
};

QTEST_MAIN(TestCaptureRouting)
#include "tst_capturerouting.moc"
