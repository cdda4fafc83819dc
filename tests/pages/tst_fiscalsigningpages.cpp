// The callers of fiscal signing, driven as a person would, with the local
// stand-in as the shop's fiscal middleware on 127.0.0.1: at the till a cash
// sale under "electronic_only" is not signed and an M-Pesa sale is, and its
// receipt (sent to a printer on loopback) carries the code; on the documents
// page the Sign button sends the linked customer's tax PIN and reports, and a
// saved invoice is signed when the profile says so. Pictures of a signed and
// a test receipt in both themes.
#include "DeviceStandIns.h"
#include "ShotFolder.h"
#include "DocumentsPageFixture.h"
#include "StandinProcess.h"
#include "TillPageFixture.h"
#include "ToastLog.h"

#include "pages/documents/DocumentsDelegates.h"
#include "pages/documents/DocumentsModel.h"
#include "pages/documents/DocumentsPage.h"
#include "pages/dashboard/DocumentPreview.h"
#include "records/Parties.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/hardware/HardwareManager.h"
#include "services/printing/DocumentHtml.h"
#include "uikit/Theme.h"

#include <QComboBox>
#include <tuple>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

using namespace solvanta;
using namespace solvanta::test;

namespace {

constexpr char kKey[] = "CMC-pages-2291";

// Reads the document afresh on each call, so it can be polled while signing is under way. A
// document that is not found, or metadata that is not a JSON object, gives an empty object, and
// looking up a key in it then finds nothing.
QJsonObject metaOf(VaultDatabase *vault, const QString &id)
{
    FinancialDocument d;
    if (!vault->findDocument(vault->currentTenantId(), id, &d)) return {};
    return QJsonDocument::fromJson(d.metadata.toUtf8()).object();
}

// Matches the label exactly, leading spaces included, or with its doubled ampersands made single.
// A button labelled "  Save && Generate Document" is thus found by that text and also by "  Save &
// Generate Document". Gives null when no button matches.
QPushButton *buttonByText(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text || QString(b->text()).replace(QLatin1String("&&"), QLatin1String("&")) == text)
            return b;
    return nullptr;
}

} // namespace

class TestFiscalSigningPages : public QObject {
    Q_OBJECT
    StandinProcess m_standin;

    QJsonObject middleware() const { return m_standin.call("GET", QStringLiteral("/_standin/fiscal")).json; }

    // Call it after seedVault(), as the endpoint is looked up through the vault. The trigger
    // decides which sales or documents are signed without being asked, and receipts sets whether
    // till receipts may be signed.
    FiscalDeviceConfig profile(VaultDatabase *vault, const QString &trigger, bool receipts)
    {
        FiscalDeviceConfig c;
        c.enabled = true;
        c.environment = QStringLiteral("production");
        c.taxpayer_pin = QStringLiteral("P051234567X");
        c.signing_key = QLatin1String(kKey);
        c.trigger_mode = trigger;
        c.allow_pos_receipts = receipts;
        // profile_key is not set here, so the regime is the one a default FiscalDeviceConfig
        // names.
        c.endpoint_url = fiscalRegimeEndpoint(vault, findFiscalRegime(c.profile_key));
        return c;
    }

    // The receipt as the shop sees it before printing: the preview dialog.
    void grabReceipt(VaultDatabase *vault, const FinancialDocument &doc, const QString &name)
    {
        QDir().mkpath(shotFolder());
        for (bool dark : {false, true}) {
            applyTheme(qApp, dark);
            QWidget host;
            host.resize(900, 1000);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            bool grabbed = false;
            const QString path = shotFolder() + QStringLiteral("/%1-%2.png")
                                     .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
            // Queued before the preview opens, because the modal dialog holds up this function
            // until it is closed. The timer then fires inside the dialog's own event loop. With no
            // modal dialog it returns early, and grabbed stays false.
            QTimer::singleShot(0, &host, [&]() {
                QWidget *dialog = QApplication::activeModalWidget();
                if (!dialog) return;
                dialog->resize(560, 980);
                // Runs the event loop for a moment so that the new size is laid out before the
                // grab.
                QTest::qWait(50);
                auto *sheet = dialog->findChild<QTextBrowser *>(QStringLiteral("PreviewSheet"));
                // True only if the sheet exists, shows this document's number and the picture was
                // written. The dialog is closed next whatever the result, since otherwise the call
                // that opened it would not return.
                grabbed = sheet && sheet->toPlainText().contains(doc.doc_number) && dialog->grab().save(path);
                dialog->close();
            });
            openDocumentPreviewDialog(&host, vault, doc);
            // A failure here marks the test as failed but returns only from this helper, so the
            // caller's next lines still run.
            QVERIFY(grabbed);
        }
        applyTheme(qApp, false);
    }

private slots:
    // One process serves all the tests. If it does not start, Qt Test runs none of them.
    void initTestCase() { QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError)); }
    void init()
    {
        m_standin.clearFaults();
        QCOMPARE(m_standin
                     .call("POST", QStringLiteral("/_standin/fiscal"),
                           {{"mode", "ok"}, {"variant", "kra"}, {"signing_key", kKey}})
                     .status,
                 200);
    }

    // The method column is the label of the payment chip to click; signs is what the
    // "electronic_only" trigger should lead to.
    void tillSignsElectronicSalesOnly_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("signs");
        QTest::addRow("cash") << "Cash" << false;
        QTest::addRow("M-Pesa") << "M-Pesa Manual" << true;
    }
    void tillSignsElectronicSalesOnly()
    {
        QFETCH(QString, method);
        QFETCH(bool, signs);
        TillPageFixture f;
        QVERIFY(f.opened);
        m_standin.seedVault(f.vault());
        InventoryItem kettle = product(QStringLiteral("p-kettle"), QStringLiteral("Electric Kettle"), 1500);
        kettle.barcode = QStringLiteral("6001");
        QVERIFY(f.save(kettle));
        LoopbackPrinter printer;
        QTemporaryDir devices;
        HardwareManager hardware(f.vault());
        // Device lookups go to an empty temporary folder, which is removed when the test ends.
        hardware.setDeviceRoot(devices.path());
        PosHardwareConfig hw;
        hw.receipt_printer_uri = printer.uri();
        hw.auto_open_on_cash = false;
        hardware.saveConfig(hw);
        // Takes the hardware manager as well, unlike the documents page tests, because here a
        // receipt is printed and has to carry the code.
        FiscalDeviceManager fiscal(f.vault(), nullptr, &hardware);
        QVERIFY(fiscal.saveConfig(profile(f.vault(), QStringLiteral("electronic_only"), true)));
        QVERIFY(f.openPage(&hardware));
        f.page()->setFiscalManager(&fiscal);
        // Counted just before the sale, so the later comparison covers this sale alone and does
        // not depend on what earlier tests sent.
        const int before = middleware().value("requests").toInt();

        QVERIFY(f.page()->handleScannedCode(QStringLiteral("6001")));
        QTest::mouseClick(f.chip(method), Qt::LeftButton);
        f.questions.dialogs = [](QDialog *d) {
            // One handler answers both payment dialogs and tells them apart by their fields. The
            // 2000 tendered covers the kettle's price of 1500. Accepted is returned directly here,
            // without a button being clicked.
            if (auto *cash = d->findChild<QDoubleSpinBox *>(QStringLiteral("CashTenderedField"))) {
                cash->setValue(2000);
                return int(QDialog::Accepted);
            }
            auto *phone = d->findChild<QLineEdit *>(QStringLiteral("MpesaPhone"));
            auto *code = d->findChild<QLineEdit *>(QStringLiteral("MpesaCode"));
            // A dialog that is neither of the two is turned down, so no sale is completed by
            // accident and the count of documents below fails.
            if (!phone || !code) return int(QDialog::Rejected);
            QTest::keyClicks(phone, QStringLiteral("0712345678"));
            QTest::keyClicks(code, QStringLiteral("QWE12RT45Y"));
            QTest::mouseClick(buttonByText(d, QStringLiteral("  Confirm && Complete Sale")), Qt::LeftButton);
            // Set by the dialog itself in answer to the click. If it refused the entries, this is
            // still Rejected.
            return d->result();
        };
        dropToasts(f.page());
        // Starts after the old toasts are dropped and before the click, so it holds this sale's
        // toasts only. A log is needed because several follow one another and a later one may take
        // the place of an earlier one.
        const ToastLog toasts; // the sale's, the signature's and the receipt's, in turn
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("completeSale")), Qt::LeftButton);
        const auto sold = f.vault()->listDocuments(kTillTenant, QString());
        QCOMPARE(sold.size(), std::size_t(1));

        // The one receipt goes out either way; a signed sale's waits for its code.
        QVERIFY(printer.waitForJobs(1));
        const QByteArray receipt = printer.jobs().value(0);
        // Read once the receipt has arrived. A signed sale's receipt waits for its code, so by now
        // the code should be in the vault too.
        const QJsonObject meta = metaOf(f.vault(), sold[0].id);
        if (signs) {
            const QString code = meta.value("kra_control_code").toString();
            QVERIFY(code.startsWith(QLatin1String("KRA-")));
            // Compares the paper with the vault: the code in the bytes sent to the printer must be
            // the one stored with the document.
            QVERIFY2(receipt.contains("CU Code: " + code.toUtf8()), receipt.constData());
            QVERIFY(QTest::qWaitFor([&] { return !toasts.titled(QStringLiteral("Kenya (KRA) Signed")).isEmpty(); }));
            QCOMPARE(toasts.titled(QStringLiteral("Kenya (KRA) Signed")).value(0).value(1),
                     QStringLiteral("Control Code: ") + code);
            // Exactly one request: with 3 before the sale there must be 4 now, and a second
            // signature would make it 5.
            QCOMPARE(middleware().value("requests").toInt(), before + 1);
            // Lists the documents again, since the copy in sold was read before the wait and may
            // lack the code.
            grabReceipt(f.vault(), f.vault()->listDocuments(kTillTenant, QString()).front(), QStringLiteral("receipt-signed"));
        } else {
            // A signature that should not happen gives nothing to wait for, so a late one is
            // allowed some time to show up before the checks.
            QTest::qWait(200);
            QVERIFY(!meta.contains("kra_control_code"));
            QVERIFY(!receipt.contains("CU Code"));
            QCOMPARE(middleware().value("requests").toInt(), before);
            QVERIFY2(!toasts.titled(QString::fromUtf8("Sale completed — ")).isEmpty(), qPrintable(toasts.summary()));
        }
        QVERIFY(QTest::qWaitFor([&] { return !toasts.titled(QStringLiteral("Receipt printed")).isEmpty(); }));
    }

    // Two customers share a name; the document is linked to the second.
    void signButtonSendsTheLinkedCustomersPin()
    {
        DocumentsPageFixture f;
        QVERIFY(f.opened);
        m_standin.seedVault(f.vault());
        // The second PIN is in small letters while the request is expected to carry A111222333C,
        // so the test also covers the change to capitals. Finding the customer by name could pick
        // the first one and send A000000001B.
        for (const auto &[id, pin] : {std::pair{"c-first", "A000000001B"}, std::pair{"c-second", "a111222333c"}}) {
            Customer c;
            c.id = QLatin1String(id);
            c.tenant_id = kTillTenant;
            c.name = QStringLiteral("Wanjiku Stores");
            c.tax_id = QLatin1String(pin);
            QVERIFY(f.vault()->saveCustomer(c, false));
        }
        const FinancialDocument doc = archivedDoc(QStringLiteral("invoice"), QStringLiteral("INV-202612-0007"),
                                                  QStringLiteral("unpaid"), 2320, QStringLiteral("2026-12-14T10:00:00"),
                                                  {{"customer_id", "c-second"}});
        QVERIFY(f.save(doc));
        FiscalDeviceManager fiscal(f.vault(), nullptr, nullptr);
        QVERIFY(fiscal.saveConfig(profile(f.vault(), QStringLiteral("manual_only"), false)));
        QVERIFY(f.openPage());
        // No fiscal service: no Sign button.
        QVERIFY(!f.buttons(doc.doc_number).contains(QStringLiteral(
            "icon:Sign document with configured KRA ETR / eTIMS using your privacy settings")));
        // Set while the page is already open: the row must gain its Sign button without the page
        // being opened again.
        f.page()->setFiscalManager(&fiscal);
        QVERIFY(f.buttons(doc.doc_number).contains(
            QStringLiteral("icon:Sign document with configured KRA ETR / eTIMS using your privacy settings")));

        dropToasts(f.page());
        f.vault()->setFixedNow(QDateTime(QDate(2026, 12, 15), QTime(9, 45), Qt::UTC));
        f.clickRowAction(doc.doc_number, DocumentsModel::SignAction);
        // The answer comes back after the click has returned. Waiting for the toast first means
        // that the code can be read from the vault on the next line.
        QVERIFY(QTest::qWaitFor([&] { return !toastOf(f.page()).isEmpty(); }));
        const QString code = metaOf(f.vault(), doc.id).value("kra_control_code").toString();
        QVERIFY(!code.isEmpty());
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Kenya (KRA) Signed — INV-202612-0007"));
        QCOMPARE(toastOf(f.page()).value(1), QStringLiteral("Control Code: ") + code);
        // A missing level in the body reads as an empty object or string, so a request without a
        // buyer fails the comparison and does not crash.
        QCOMPARE(middleware().value("last_body").toObject().value("buyer").toObject().value("buyerTaxPin").toString(),
                 QStringLiteral("A111222333C"));
        // Signed: the row says so and offers no second signature.
        QVERIFY2(QTest::qWaitFor([&] {
                     // Polled, because the row may be refreshed later than the toast appears.
                     return f.cell(doc.doc_number, DocumentsModel::StatusColumn).endsWith(QString::fromUtf8(" · eTIMS"));
                 }),
                 qPrintable(f.cell(doc.doc_number, DocumentsModel::StatusColumn)));
        QVERIFY(!f.buttons(doc.doc_number).contains(
            QStringLiteral("icon:Sign document with configured KRA ETR / eTIMS using your privacy settings")));
    }

    void signButtonReportsARefusal()
    {
        DocumentsPageFixture f;
        QVERIFY(f.opened);
        const FinancialDocument doc = archivedDoc(QStringLiteral("receipt"), QStringLiteral("RCP-202612-0003"),
                                                  QStringLiteral("paid"), 580, QStringLiteral("2026-12-14T10:00:00"));
        QVERIFY(f.save(doc));
        FiscalDeviceManager fiscal(f.vault(), nullptr, nullptr); // signing is off
        QVERIFY(f.openPage());
        f.page()->setFiscalManager(&fiscal);
        dropToasts(f.page());
        f.clickRowAction(doc.doc_number, DocumentsModel::SignAction);
        // Read without waiting, unlike a real signature: the refusal must be shown by the time the
        // click returns.
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Fiscal Signing Notice"));
        QCOMPARE(toastOf(f.page()).value(1),
                 QStringLiteral("Enable KRA ETR / Fiscal Signing in Settings -> KRA ETR & Global Tax first."));
        // The refused document keeps its button, so it can be signed once the settings allow it.
        QVERIFY(f.buttons(doc.doc_number).contains(
            QStringLiteral("icon:Sign document with configured KRA ETR / eTIMS using your privacy settings")));
    }

    void savedInvoiceIsSignedWhenTheProfileSaysSo()
    {
        DocumentsPageFixture f;
        QVERIFY(f.opened);
        m_standin.seedVault(f.vault());
        FiscalDeviceManager fiscal(f.vault(), nullptr, nullptr);
        QVERIFY(fiscal.saveConfig(profile(f.vault(), QStringLiteral("auto_eligible"), false)));
        QVERIFY(f.openPage());
        f.page()->setFiscalManager(&fiscal);
        // Fills in the least the editor needs: a party and one line of 2 x 100. The line must be
        // added before its cells are written, as row 0 does not exist until then.
        f.questions.dialogs = [](QDialog *d) {
            auto *party = d->findChild<QComboBox *>("PartyCombo");
            party->setFocus();
            QTest::keyClicks(party->lineEdit(), "Amani Ltd");
            QTest::mouseClick(buttonByText(d, "  Add Line Item"), Qt::LeftButton);
            auto *lines = d->findChild<QTableWidget *>("LineItems");
            lines->item(0, 1)->setText("2");
            lines->item(0, 2)->setText("100");
            QTest::mouseClick(buttonByText(d, "  Save && Generate Document"), Qt::LeftButton);
            return d->result();
        };
        QTest::mouseClick(f.button("  + New Invoice / Document"), Qt::LeftButton);
        // The toast about the saved document comes first. It is checked straight after the click,
        // before the one about signing can replace it.
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Document created"));
        const auto invoices = f.vault()->listDocuments(kTillTenant, QStringLiteral("invoice"));
        QCOMPARE(invoices.size(), std::size_t(1));
        // No Sign button is clicked here; the code can only come from the save itself.
        QVERIFY(QTest::qWaitFor([&] { return metaOf(f.vault(), invoices[0].id).contains("kra_control_code"); }));
    }

    // Two customers share a name: the one chosen in the editor is linked by
    // id and signing sends its tax PIN; a name typed that is no customer's
    // links nobody.
    void editorInvoiceSendsTheChosenCustomersPin_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("customerId");
        QTest::addColumn<QString>("buyerPin");
        QTest::addRow("chosen from the list") << true << "Wanjiku Stores" << "c-second" << "A111222333C";
        // The typed name begins with that of two real customers, so linking on a partial match
        // would show up here.
        QTest::addRow("typed, no customer") << false << "Wanjiku Stores Annex" << "" << "";
    }
    void editorInvoiceSendsTheChosenCustomersPin()
    {
        QFETCH(bool, choose);
        QFETCH(QString, party);
        QFETCH(QString, customerId);
        QFETCH(QString, buyerPin);
        DocumentsPageFixture f;
        QVERIFY(f.opened);
        m_standin.seedVault(f.vault());
        // With the same name on both customers, the phone numbers are what tells their entries
        // apart in the editor's list.
        for (const auto &[id, pin, phone] : {std::tuple{"c-first", "A000000001B", "+254700000001"},
                                             std::tuple{"c-second", "a111222333c", "+254700000002"}}) {
            Customer c;
            c.id = QLatin1String(id);
            c.tenant_id = kTillTenant;
            c.name = QStringLiteral("Wanjiku Stores");
            c.tax_id = QLatin1String(pin);
            c.phone = QLatin1String(phone);
            QVERIFY(f.vault()->saveCustomer(c, false));
        }
        FiscalDeviceManager fiscal(f.vault(), nullptr, nullptr);
        QVERIFY(fiscal.saveConfig(profile(f.vault(), QStringLiteral("auto_eligible"), false)));
        QVERIFY(f.openPage());
        f.page()->setFiscalManager(&fiscal);
        f.questions.dialogs = [choose, party](QDialog *d) {
            auto *partyBox = d->findChild<QComboBox *>("PartyCombo");
            partyBox->setFocus();
            if (choose) {
                // Looks at the data behind each entry, since the visible names are alike, and
                // starts past row 0. The entry that begins with the second customer's phone is the
                // one chosen.
                for (int row = 1; row < partyBox->count(); ++row)
                    if (partyBox->itemData(row).toString().startsWith(QLatin1String("+254700000002")))
                        partyBox->setCurrentIndex(row);
            } else {
                QTest::keyClicks(partyBox->lineEdit(), party);
            }
            QTest::mouseClick(buttonByText(d, "  Add Line Item"), Qt::LeftButton);
            auto *lines = d->findChild<QTableWidget *>("LineItems");
            lines->item(0, 1)->setText("2");
            lines->item(0, 2)->setText("100");
            QTest::mouseClick(buttonByText(d, "  Save && Generate Document"), Qt::LeftButton);
            return d->result();
        };
        QTest::mouseClick(f.button("  + New Invoice / Document"), Qt::LeftButton);
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Document created"));
        const auto invoices = f.vault()->listDocuments(kTillTenant, QStringLiteral("invoice"));
        QCOMPARE(invoices.size(), std::size_t(1));
        // Holds for either customer of that name, so it does not prove the link; the id and the
        // PIN checked below do.
        QCOMPARE(invoices[0].customer_name, party);
        QVERIFY(QTest::qWaitFor([&] { return metaOf(f.vault(), invoices[0].id).contains("kra_control_code"); }));
        QCOMPARE(metaOf(f.vault(), invoices[0].id).value("customer_id").toString(), customerId);
        const QJsonObject buyer = middleware().value("last_body").toObject().value("buyer").toObject();
        QCOMPARE(buyer.value("buyerTaxPin").toString(), buyerPin);
        // Makes sure that the body just checked belongs to this invoice and not to an earlier
        // request.
        QCOMPARE(middleware().value("last_body").toObject().value("invoiceNumber").toString(), invoices[0].doc_number);
    }

    void testReceiptPicture()
    {
        TillPageFixture f;
        QVERIFY(f.opened);
        // Nothing is signed or saved here. The test codes are written into the metadata by hand
        // and the document goes straight to the preview, with the fixture supplying just the
        // vault.
        FinancialDocument d = archivedDoc(QStringLiteral("receipt"), QStringLiteral("RCP-202612-0009"),
                                          QStringLiteral("paid"), 580, QStringLiteral("2026-12-14T10:00:00"),
                                          {{"fiscal_sandbox_code", "KRA-81E94D8C16CBF26B"},
                                           {"fiscal_sandbox_invoice", "SBX-00-RCP-202612-0009"}});
        DocumentLineItem l;
        l.name = QStringLiteral("Sugar 2kg");
        l.unit_price = 250;
        l.qty = 2;
        d.line_items = {l};
        // The figures agree with the line and the total: 2 x 250 = 500, and 500 + 80 tax = 580.
        d.subtotal = 500;
        d.tax_total = 80;
        grabReceipt(f.vault(), d, QStringLiteral("receipt-test"));
    }
};

QTEST_MAIN(TestFiscalSigningPages)
#include "tst_fiscalsigningpages.moc"
