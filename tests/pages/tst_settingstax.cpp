// The settings page's fiscal profile, driven offscreen: the live payload
// preview as the owner types, the discovery of a middleware listening on a
// loopback port handed to the manager, the save of the whole profile and
// the rights that guard it.
#include "FaultVfs.h"
#include "FreshVault.h"
#include "SettingsPageFixture.h"

#include "data/VaultDatabase.h"
#include "pages/settings/SettingsPage.h"
#include "records/access/Permissions.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/fiscal/FiscalRegimes.h"
#include "uikit/FormWidgets.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace solvanta;
using namespace solvanta::settingstest;
using solvanta::test::FaultVfs;

namespace {

// C++ destroys a derived class's own members before its base, so the manager would go while the
// base still held a page pointing at it. The destructor body runs before both steps, which is why
// the page is reset there.
struct TaxFixture : Fixture {
    TaxFixture() : manager(vault(), nullptr, nullptr) { fiscal = &manager; }
    ~TaxFixture() { page.reset(); } // the page goes before the manager it was given
    // Parses the preview box afresh on each call, so two calls around a click give the payload
    // before and after it. The tax section must be open first, or there is no box to find. Text
    // that isn't a JSON object gives an empty object, and the comparisons then fail.
    QJsonObject preview() const
    {
        auto *box = page->findChild<QPlainTextEdit *>(QStringLiteral("FiscalPayloadPreview"));
        return QJsonDocument::fromJson(box->toPlainText().toUtf8()).object();
    }
    // Picks an entry by its stored data, not its caption. Data that no entry holds gives index -1,
    // which clears the selection, so a mistyped key shows up in the checks that follow.
    void choose(const char *label, const QString &data)
    {
        auto *combo = formControl<QComboBox>(QString::fromUtf8(label));
        combo->setCurrentIndex(combo->findData(data));
    }
    FiscalDeviceManager manager;
};


} // namespace

class TestSettingsTax : public QObject {
    Q_OBJECT

private slots:
    // SQLite picks its VFS when a database is opened, so the fault layer goes in before the first
    // fixture opens a vault.
    void initTestCase() { FaultVfs::install(); }
    // The theme belongs to the application and outlives a test. Going back to light before each
    // row keeps a dark screenshot row from colouring what runs next.
    void init() { applyTheme(qApp, false); }

    void thePreviewFollowsThePin_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // The PIN is trimmed and raised to upper case on its way into the payload: "  p051234567x
        // " is sent as "P051234567X". An empty field sends the marker UNSET-PIN, not an empty
        // string.
        QTest::addRow("lower case between spaces") << "  p051234567x " << "P051234567X";
        QTest::addRow("empty") << "" << "UNSET-PIN";
    }
    void thePreviewFollowsThePin()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        TaxFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::TaxSection));
        typeInto(f.formField("Seller KRA / Tax PIN:"), typed);
        QCOMPARE(f.preview().value(QStringLiteral("sellerTaxPin")).toString(), sent);
        QVERIFY(f.setting("fiscal_device_config").isEmpty()); // typing stores nothing
    }

    void thePreviewShowsOnlyWhatIsShared_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("itemCode");
        QTest::addColumn<QString>("itemName");
        QTest::addRow("band totals") << "consolidated_tax_band" << "TAX-BAND-16" << "Taxable Goods/Services (16% VAT)";
        // The doubled SKU is expected: the item name is the word SKU, a space and the code, and
        // this code itself begins with SKU.
        QTest::addRow("codes only") << "sku_codes_only" << "SKU-COFFEE-1" << "SKU SKU-COFFEE-1";
        QTest::addRow("itemised") << "full_itemized" << "SKU-COFFEE-1" << "Kenyan AA Espresso Beans 1kg";
    }
    void thePreviewShowsOnlyWhatIsShared()
    {
        QFETCH(QString, detail);
        QFETCH(QString, itemCode);
        QFETCH(QString, itemName);
        TaxFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::TaxSection));
        f.choose("Line-Item Detail:", detail);
        const QJsonArray items = f.preview().value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 1);
        const QJsonObject item = items.first().toObject();
        QCOMPARE(item.value(QStringLiteral("itemCode")).toString(), itemCode);
        QCOMPARE(item.value(QStringLiteral("itemName")).toString(), itemName);
        // The total stays 5220 in the three rows: the level of detail changes how the line is
        // described, not its amount.
        QCOMPARE(item.value(QStringLiteral("totalAmount")).toDouble(), 5220.0);
        // Nobody's name or number leaves unless the owner says so.
        const QJsonObject buyer = f.preview().value(QStringLiteral("buyer")).toObject();
        QCOMPARE(buyer.value(QStringLiteral("buyerName")).toString(), QStringLiteral("Walk-in Buyer"));
        QVERIFY(!buyer.contains(QStringLiteral("buyerPhone")));
        QCOMPARE(f.preview().value(QStringLiteral("paymentChannel")).toString(), QStringLiteral("SETTLED"));
        // A click flips a toggle, so these three turn sharing on because it starts off, as the
        // checks above have just shown. A changed default would fail there first.
        QTest::mouseClick(f.byText<ModernToggle>("Share Customer Name (off = sends 'Walk-in Buyer')"), Qt::LeftButton);
        QTest::mouseClick(f.byText<ModernToggle>("Share Customer Phone & Email Address"), Qt::LeftButton);
        QTest::mouseClick(f.byText<ModernToggle>("Share Exact Payment Channel (off = sends 'SETTLED')"), Qt::LeftButton);
        const QJsonObject shared = f.preview().value(QStringLiteral("buyer")).toObject();
        QCOMPARE(shared.value(QStringLiteral("buyerName")).toString(), QStringLiteral("Savannah Corporate Ltd"));
        QVERIFY(shared.contains(QStringLiteral("buyerPhone")));
        QCOMPARE(f.preview().value(QStringLiteral("paymentChannel")).toString(), QStringLiteral("M-Pesa"));
    }

    void aModelBringsItsEndpoint()
    {
        TaxFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::TaxSection));
        QLineEdit *endpoint = f.formField("Device Endpoint / Port:");
        // An address typed by hand comes first, so the check below can tell an endpoint brought by
        // the model from a field that was left alone.
        typeInto(endpoint, QStringLiteral("http://127.0.0.1:9999/typed"));
        f.choose("Fiscal / ETR Model:", QStringLiteral("zw_zimra_fdms"));
        QCOMPARE(endpoint->text(), fiscalRegimeEndpoint(f.vault(), findFiscalRegime(QStringLiteral("zw_zimra_fdms"))));
        QCOMPARE(f.preview().value(QStringLiteral("fiscalRegime")).toString(), QStringLiteral("zw_zimra_fdms"));
    }

    void discoveryOffersTheMiddlewareThatAnswered()
    {
        QTcpServer middleware;
        // Port 0 lets the system pick a free port, so runs side by side don't collide; the address
        // is then built from the port really given. Nothing here writes a reply, so accepting the
        // connection has to be enough to count as found.
        QVERIFY(middleware.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(middleware.serverPort());
        TaxFixture f;
        QVERIFY(f.opened);
        f.manager.setDiscoveryProbes({{middleware.serverPort(), QStringLiteral("kra_etr_tremol"),
                                       QStringLiteral("Tremol ZFPLab KRA ETR Server"), address}});
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::TaxSection));
        // The spy is connected before the click. Its wait() counts only signals that arrive while
        // it waits, so the search has to finish after the click has returned, within ten seconds.
        QSignalSpy done(&f.manager, &FiscalDeviceManager::discoveryFinished);
        QTest::mouseClick(f.byText<QPushButton>("  Discover ETRs"), Qt::LeftButton);
        QVERIFY(done.wait(10000));
        QComboBox *found = nullptr;
        for (QComboBox *combo : f.page->findChildren<QComboBox *>())
            for (int i = 0; i < combo->count(); ++i)
                if (combo->itemData(i).toString() == QStringLiteral("kra_etr_tremol|") + address) found = combo;
        QVERIFY(found);
        const int index = found->findData(QStringLiteral("kra_etr_tremol|") + address);
        QVERIFY(found->itemText(index).contains(QStringLiteral("Tremol ZFPLab KRA ETR Server — ") + address));
        // Choosing it sets the model and keeps the address that answered.
        found->setCurrentIndex(index == 0 ? 1 : 0);
        // A combo box signals only a real change, and the result may already be selected. The step
        // above therefore moves off it first; with a single entry, index 1 is out of range and
        // clears the selection, which also counts as a change.
        found->setCurrentIndex(index);
        QCOMPARE(f.formControl<QComboBox>("Fiscal / ETR Model:")->currentData().toString(),
                 QStringLiteral("kra_etr_tremol"));
        QCOMPARE(f.formField("Device Endpoint / Port:")->text(), address);
    }

    void theProfileIsSavedWhole()
    {
        TaxFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::TaxSection));
        QTest::mouseClick(f.byText<ModernToggle>("Enable Fiscal / KRA ETR Tax Signing"), Qt::LeftButton);
        f.choose("Operating Mode:", QStringLiteral("production"));
        typeInto(f.formField("Seller KRA / Tax PIN:"), QStringLiteral(" p051234567x "));
        // The signing key loses its outer spaces but keeps its case, unlike the PIN above, which
        // is also raised to upper case.
        typeInto(f.formField("CMC / Signing Key:"), QStringLiteral(" cmc-secret "));
        f.choose("When to Transmit:", QStringLiteral("auto_eligible"));
        QTest::mouseClick(f.byText<ModernToggle>("Walk-in POS Receipts"), Qt::LeftButton);
        f.save();
        QVERIFY2(f.page->lastSaveSucceeded(), qPrintable(f.page->lastSaveMessage()));
        const FiscalDeviceConfig stored = f.manager.loadConfig();
        QVERIFY(stored.enabled);
        QCOMPARE(stored.environment, QStringLiteral("production"));
        QCOMPARE(stored.taxpayer_pin, QStringLiteral("P051234567X"));
        QCOMPARE(stored.signing_key, QStringLiteral("cmc-secret"));
        QCOMPARE(stored.trigger_mode, QStringLiteral("auto_eligible"));
        QVERIFY(stored.allow_pos_receipts);
        // No control for invoices is touched here, so this flag shows that the save also carries
        // the settings the owner left alone.
        QVERIFY(stored.allow_invoices);
    }

    // Fails the first write of a save, then the second, and so on, until a save goes through. If a
    // save made three writes, n = 1 to 3 would each fail and n = 4 would find nothing left to
    // break. After each failure neither the PIN nor the business name may be stored.
    void aFailedWriteLeavesTheProfileAsItWas()
    {
        FaultVfs &vfs = FaultVfs::install();
        TaxFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::TaxSection));
        typeInto(f.formField("Seller KRA / Tax PIN:"), QStringLiteral("P000000001A"));
        f.formField("Business Name:")->setText(QStringLiteral("Half Saved Ltd"));
        for (int n = 1;; ++n) {
            vfs.arm(FaultVfs::Write, n, SQLITE_FULL);
            f.save();
            const bool fired = vfs.fired();
            // The fault is lifted before anything is read back, so the checks below see the vault
            // without interference.
            vfs.disarm();
            // Ends when the save made fewer than n writes, or when it succeeded despite the fault.
            // Both ways the PIN typed before the loop must now be stored; the fields are not
            // retyped between attempts.
            if (!fired || f.page->lastSaveSucceeded()) {
                QCOMPARE(f.manager.loadConfig().taxpayer_pin, QStringLiteral("P000000001A"));
                break;
            }
            QVERIFY(f.manager.loadConfig().taxpayer_pin.isEmpty());
            QVERIFY(f.vault()->loadTenantProfile().name != QStringLiteral("Half Saved Ltd"));
            // A stop for the loop, should no save ever succeed.
            QVERIFY(n < 100);
        }
    }

    void theProfileNeedsTheRight()
    {
        TaxFixture f;
        QVERIFY(f.opened);
        PermissionMap map = fullAccessPermissionMap();
        setPermissionLevel(map, QStringLiteral("settings.fiscal"), 1, false);
        // The role is taken on before the page opens, so the section is built under the reduced
        // right.
        f.becomeRole(QStringLiteral("viewer"), map);
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::TaxSection));
        QVERIFY(f.formField("Seller KRA / Tax PIN:")->isReadOnly());
        QVERIFY(!f.byText<ModernToggle>("Enable Fiscal / KRA ETR Tax Signing")->isEnabled());
        QVERIFY(!f.byText<QPushButton>("  Discover ETRs")->isEnabled());
        // Locked controls are not enough: a save asked for directly must leave the fiscal
        // configuration unwritten too.
        f.save();
        QVERIFY(f.setting("fiscal_device_config").isEmpty());
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("rtl");
        QTest::addRow("light") << false << false;
        QTest::addRow("dark") << true << false;
        QTest::addRow("rtl") << false << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(bool, rtl);
        // Applied before the fixture opens the page, so the widgets are built under the theme
        // being photographed.
        applyTheme(qApp, dark);
        TaxFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::TaxSection));
        QVERIFY(saveSectionShots(f.page.get(), QStringLiteral("tax"), dark, rtl));
    }
};

QTEST_MAIN(TestSettingsTax)
#include "tst_settingstax.moc"
