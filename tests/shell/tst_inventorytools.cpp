// The inventory page's Tools menu as the storekeeper uses it: every desk the
// tables give the page has its entry, in the submenu of its family, the menu
// fits a laptop's 1366 x 768 screen, each entry opens through the desks' own
// rights check, and a desk that makes goods leaves the page listing them
// with their quantity the moment it closes.
#include "FreshVault.h"
#include "ShotFolder.h"

#include "data/VaultDatabase.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskSpec.h"
#include "desks/engine/DeskTableModel.h"
#include "pages/inventory/InventoryModel.h"
#include "pages/inventory/InventoryPage.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"
#include "records/industry/WeighbridgeTonnageTicket.h"
#include "shell/mainwindow/InventoryToolsDesks.h"
#include "uikit/Theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QAction>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <utility>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// What trigger() saw of a desk. The starting values mean that no desk appeared.
struct Seen {
    bool opened = false;
    // True only when the desk calls itself writable and its save button is enabled, so a desk
    // whose button disagrees with its rights does not count.
    bool writable = false;
    QString reply; // the save's toast title
};

// Reads the title of the newest toast in the widget's window, or an empty text when there is no
// toast or no title.
QString toastTitle(QWidget *anyWidget)
{
    // Toasts already marked for deletion are still children until their deferred delete runs, so
    // it is forced here to keep a dismissed one from being read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto cards = anyWidget->window()->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"));
    if (cards.isEmpty()) return {};
    const auto labels = cards.last()->findChildren<QLabel *>();
    // The first label with a text and no picture is taken as the title, which passes over a label
    // that carries only an icon.
    for (QLabel *label : labels)
        if (!label->text().isEmpty() && label->pixmap().isNull()) return label->text();
    return {};
}

} // namespace

// Each test works on a fresh vault and a shown page with its Tools entries added. Desks run inside
// the menu entry's trigger, so the tests handle them from a timer started beforehand.
class TestInventoryTools : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<InventoryPage> m_page;

    VaultDatabase *vault() const { return m_fresh->get(); }

    // A desk's entry, in the menu or in one of its submenus; `holder` gets the menu that holds it.
    QAction *menuEntry(const DeskSpec &spec, QMenu **holder = nullptr) const
    {
        // Builds the text exactly as the menu holds it: the desk's menu text, or its title with
        // "..." when it has none. Qt reads a single "&" as a shortcut mark, so a real one is
        // doubled, as in "Landed-Cost && Duty".
        const QString text = QString(spec.menuText.isEmpty() ? spec.title + QStringLiteral("...") : spec.menuText)
                                 .replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The Tools menu itself comes first, then its submenus, one level deep. The first action
        // with the text wins, and `holder` is left as it was when nothing matches.
        QList<QMenu *> menus{m_page->toolsMenu()};
        for (QAction *action : m_page->toolsMenu()->actions())
            if (action->menu()) menus.append(action->menu());
        for (QMenu *menu : menus)
            for (QAction *action : menu->actions())
                if (action->text() == text) {
                    if (holder) *holder = menu;
                    return action;
                }
        return nullptr;
    }

    // The entries as the menu lists them, submenus opened in place.
    QList<QAction *> flattened() const
    {
        // A submenu's own action comes just before its entries, so an index in this list is a
        // position from top to bottom that can be compared across families.
        QList<QAction *> all;
        for (QAction *action : m_page->toolsMenu()->actions()) {
            all.append(action);
            if (action->menu()) all.append(action->menu()->actions());
        }
        return all;
    }

    // Watches for the desk while the menu entry runs: notes what it allows,
    // types the texts it needs, saves, and closes it.
    Seen trigger(QAction *entry, const QStringList &typed)
    {
        Seen seen;
        // The entry's trigger may not return until the desk is closed, so the desk has to be
        // handled from within its event loop. A timer polls for it every 5 ms.
        auto *timer = new QTimer(m_page.get());
        timer->setInterval(5);
        // The result and the typed texts are captured by reference, which holds because the timer
        // is stopped before this function returns.
        connect(timer, &QTimer::timeout, m_page.get(), [&, timer]() {
            auto *desk = m_page->findChild<DeskDialog *>();
            // A desk that is not there yet, or not yet shown, is left for the next tick.
            if (!desk || !desk->isVisible()) return;
            // Stopped before anything else, because typing and saving may process events and a
            // second tick would handle the same desk again.
            timer->stop();
            seen.opened = true;
            // Noted before typing and saving, so it tells what the desk allowed on opening.
            seen.writable = desk->isWritable() && desk->primaryButton()->isEnabled();
            for (const QString &pair : typed) {
                // A pair such as "collector=Otieno Metals" splits at its first "=": "collector"
                // names the field and the rest is the text, which may hold further "=" signs.
                auto *edit = qobject_cast<QLineEdit *>(desk->input(pair.section(QLatin1Char('='), 0, 0)));
                QVERIFY(edit);
                // Any starting text is cleared first, otherwise the typed text would be added to
                // it.
                edit->clear();
                QTest::keyClicks(edit, pair.section(QLatin1Char('='), 1));
            }
            // The save is tried even on a view-only desk, so a test can check that such a desk
            // stores nothing.
            seen.reply = desk->submit().title;
            // Closing the desk ends its event loop and lets the menu entry's trigger return.
            desk->accept();
        });
        timer->start();
        entry->trigger();
        // Leaves room for a few ticks in case the desk opens only after the trigger has returned.
        // A desk that never opens simply leaves `seen` at its starting values.
        QTest::qWait(20);
        timer->stop();
        timer->deleteLater();
        return seen;
    }

    // Starts from full access and changes just the given keys, so a row tests one right with all
    // others open. The role is saved before the override, which refers to it by id.
    void becomeRole(const QHash<QString, int> &levels)
    {
        PermissionMap map = fullAccessPermissionMap();
        for (auto it = levels.cbegin(); it != levels.cend(); ++it)
            setPermissionLevel(map, it.key(), it.value(), true);
        StaffRole role;
        role.id = QStringLiteral("r-storekeeper");
        role.tenant_id = vault()->currentTenantId();
        role.name = QStringLiteral("Storekeeper");
        role.slug = QStringLiteral("storekeeper");
        role.permissions_json = permissionMapToJson(map);
        QVERIFY(vault()->saveRole(role, false));
        vault()->setActiveRoleOverride(role.id);
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        // The clock is fixed so that what the desks record does not depend on the day the test is
        // run.
        vault()->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
        m_page = std::make_unique<InventoryPage>(vault());
        // The desks' entries are handed to the page from outside; without this call the Tools menu
        // would hold only the page's own entries.
        m_page->addToolsEntries(inventoryToolsDesks(m_page.get(), vault()));
        m_page->resize(1440, 900);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        m_page->refresh();
    }
    // The page was built on the vault's pointer, so it has to go first.
    void cleanup()
    {
        m_page.reset();
        m_fresh.reset();
    }

    // Every declared desk of the page, and only those, each in the submenu
    // its family names, the families in their order and each family's desks
    // at their declared places, between the stock operations and the file
    // exchange.
    void menuOffersEveryInventoryDesk()
    {
        const QList<QAction *> actions = flattened();
        std::vector<const DeskSpec *> desks;
        for (const DeskSpec *spec : declaredDesks()) {
            QMenu *holder = nullptr;
            QAction *entry = menuEntry(*spec, &holder);
            // A desk that belongs to another page must not be found under its text anywhere in
            // this menu.
            if (spec->pageKey != QLatin1String("inventory")) {
                QVERIFY2(!entry, qPrintable(spec->name));
                continue;
            }
            QVERIFY2(entry, qPrintable(spec->name));
            QVERIFY2(!entry->icon().isNull(), qPrintable(spec->name));
            QVERIFY2(!spec->menuFamily.isEmpty(), qPrintable(spec->name));
            // The family is compared with its "&" doubled, the way a menu title stores it.
            QCOMPARE(holder->title(), QString(spec->menuFamily).replace(QLatin1Char('&'), QStringLiteral("&&")));
            desks.push_back(spec);
        }
        QVERIFY(!desks.empty());
        // Sorted by family first and by place within the family second. The sort is stable, so
        // desks with equal numbers keep the order in which they are declared.
        std::stable_sort(desks.begin(), desks.end(), [](const DeskSpec *a, const DeskSpec *b) {
            return std::pair(a->menuFamilyOrder, a->menuOrder) < std::pair(b->menuFamilyOrder, b->menuOrder);
        });
        int previous = -1;
        for (const DeskSpec *spec : desks) {
            // Each desk must stand further down than the one before it, but gaps are allowed:
            // submenu headings and separators take up positions too.
            const int at = int(actions.indexOf(menuEntry(*spec)));
            QVERIFY2(at > previous, qPrintable(spec->name));
            previous = at;
        }
        // -1 stands for not found. The stock-take check tests for it by name; for the import, any
        // position not after the last desk fails, and -1 is among those.
        int importAt = -1;
        int stockTakeAt = -1;
        for (int i = 0; i < actions.size(); ++i) {
            if (actions[i]->text() == QLatin1String("Import Excel (.XLSX) / CSV...")) importAt = i;
            if (actions[i]->text().startsWith(QLatin1String("Physical Stock-Take"))) stockTakeAt = i;
        }
        QVERIFY(stockTakeAt >= 0 && stockTakeAt < int(actions.indexOf(menuEntry(*desks.front()))));
        // After the loop `previous` holds the position of the last desk, so the import must come
        // below all of them.
        QVERIFY(importAt > previous);
    }

    // The desks' entries as the storekeeper reads them, in the menu's order
    // (a "&" of a text shows as itself).
    void deskEntriesReadInOrder()
    {
        // The full wording and order are written out here, so adding, renaming or moving an
        // inventory desk needs the same change in this list.
        const QStringList expected{
            QStringLiteral("Equipment Rental, Hire-Out & Security Deposits (RNT)..."),
            QStringLiteral("Import Landed-Cost & Duty Apportionment (LC)..."),
            QStringLiteral("Product Kits, Gift Hampers & POS Bundles (KIT)..."),
            QStringLiteral("Supplier QC Inspection & Quarantine Hold (QC)..."),
            QStringLiteral("Trade-In, Buy-Back & Part-Exchange Register (TRD)..."),
            QStringLiteral("Agro-Vet / Outgrower Produce Intake & Moisture (OUT-GRW)..."),
            QStringLiteral("Cold-Chain °C & HACCP Compliance Log (COLD-LOG)..."),
            QStringLiteral("Consignment-In Supplier Stock & Pay-On-Scan (CSG-IN)..."),
            QStringLiteral("Dimensional Cut-to-Size Pricing (Glass / Timber / Steel — DIM-CUT)..."),
            QStringLiteral("Bulk Fuel / LPG / Water Tank Dip Reconciliation (TNK-DIP)..."),
            QStringLiteral("Pawnshop / Collateralized Micro-Pledges & Buy-Back Vault (PWN-PLG)..."),
            QStringLiteral("Bakery / Kitchen Daily Yield & Unsold Evening Markdown (BKR-YLD)..."),
            QStringLiteral("Cooperative Milk, Tea & Coffee Daily Weighment Cumulator (AG-CUM)..."),
            QStringLiteral("Serialized LPG Cylinder, Keg & IBC Hydro-Test Fleet (CYL-FLT)..."),
            QStringLiteral("Generator / Borehole Preventive Runtime Hours Meter (GEN-HRS)..."),
            QStringLiteral("Quarry, Sand & Ballast Weighbridge Tonnage Ticket (WBR-TON)..."),
            QStringLiteral("Veterinary Herd / Pet Vaccination & Withdrawal Card (VET-VAC)..."),
            QStringLiteral("3PL Cold-Storage & Grain Warehouse Pallet Billing (WHS-STR)..."),
            QStringLiteral("Timber Sawmill Log Recovery & Kiln Seasoning Gate (SAW-KIL)..."),
            QStringLiteral("Recycling, Scrap Metal & PET Bailer Weigh-In Payout Desk (SCR-BUY)..."),
            QStringLiteral("Tea / Coffee / Macadamia Factory Green-Leaf Grading & Bonus (FAC-GRD)..."),
            QStringLiteral("Livestock & Poultry Feedlot FCR, Mortality & Harvest Margin (LVS-FCR)..."),
            QStringLiteral("Concrete Ready-Mix Slump QC, Cube MPa & Mixer Ticket (RMX-CUB)..."),
            QStringLiteral("Bonded Customs Warehouse C-Number & Partial Ex-Bond Release (BND-WHS)..."),
            QStringLiteral("Heavy Earthmoving, Excavator & Crane Wet/Dry Hire & Fuel (CRN-HIR)..."),
            QStringLiteral("Commercial Fishery Boat Catch Landing & Cold-Fillet Recovery (FSH-LND)..."),
            QStringLiteral("Floriculture Cut-Flower Export Packhouse Stem Grading (FLR-EXP)..."),
            QStringLiteral("Coffee Roastery Roast Loss (18%), Cupping QC & Retail Packs (RST-COF)..."),
            QStringLiteral("Apiary Honey Comb Extraction, Moisture QC (<=20%) & Jar Bottling (HNY-EXT)..."),
            QStringLiteral("Dairy Chilling Plant Lactometer/Alcohol QC & Bulk Milk Intake (DYR-CLG)..."),
            QStringLiteral("Tannery Hide Salt-Curing Grading (I-IV) & Wet-Blue Leather Intake (TNR-HID)..."),
            QStringLiteral("Bottled Water Micro-Plant TDS/Ozone Lab QC (<=250 ppm) & Case Intake (BTL-WTR)..."),
            QStringLiteral("Compounding Pharmacy / Cosmetics GMP Formulation & Bottling (PHR-GMP)..."),
            QStringLiteral("Chemical / Paint Blending Flashpoint SDS Gate & Drum Intake (CHM-PNT)..."),
            QStringLiteral("Craft Brewery / Winery ABV% Gravity, EGMS Excise Gate & Kegs (BRW-KGG)..."),
            QStringLiteral("Glass, Aluminum & UPVC Fabrication Sq-m Offcut & Glazing (GLS-ALU)..."),
            QStringLiteral("Diagnostic Radiology MRI/CT Contrast & Radiologist Gate (RAD-IMG)..."),
            QStringLiteral("3D Printing, CNC Machining & Laser Fab Tolerance QC (CNC-FAB)..."),
            QStringLiteral("Commercial Cold-Storage & Blast-Freezer Core-Temp Gate (CLD-PLT)..."),
            QStringLiteral("Greenhouse Seedling Nursery & KEPHIS Phyto Gate (NRS-GRW)..."),
            QStringLiteral("Grain Silo Moisture & Aflatoxin Lab Gate (<=10 ppb) (GRN-SLO)..."),
            QStringLiteral("Textile Dye-House Yardage & AATCC Colorfastness QC (TXT-DYE)..."),
            QStringLiteral("Corrugated Carton & Food-Grade Packaging Print QC (PKG-MNF)..."),
            QStringLiteral("Industrial Pipeline Welding & ASME NDT QC Gate (NDT-WLD)..."),
            QStringLiteral("Aquaculture Hatchery Fingerlings & O2 QC Gate (AQP-FNG)..."),
            QStringLiteral("Precision Drip Irrigation & Pressure-Uniformity Gate (IRR-DRP)..."),
            QStringLiteral("Bottled Water & Beverage KEBS Microbial Lab Gate (0 CFU) (BTL-WTR)..."),
            QStringLiteral("Commercial Borehole Drilling, Yield & WRA Permit Gate (WTR-DRL)..."),
            QStringLiteral("Hot-Dip Galvanizing & ISO-1461 Micron QC Gate (>=85um) (GLV-CTN)..."),
            QStringLiteral("Cold-Press Edible Oil Mill & Peroxide QC Gate (<=10 meq) (OIL-MIL)..."),
            QStringLiteral("Hybrid Seed Processing & KEPHIS Germination Gate (>=85%) (SED-HYB)..."),
            QStringLiteral("Fortified Flour & Biscuit KEBS Vitamin-A Lab Gate (FRT-FLR)..."),
            QStringLiteral("GMP Pharmaceutical Batch Release & PPB QP Sign-Off Gate (PHR-GMP)..."),
            QStringLiteral("Tea Factory Mombasa Auction Grading & Moisture Gate (<=3.5%) (TEA-FCT)..."),
            QStringLiteral("Cut-Flower Export Cold-Chain (<=4.0C) & KEPHIS Phyto Gate (ROS-PHY)..."),
            QStringLiteral("Sugar Mill Cane Crushing & Pol-Sucrose (>=11.5%) Lab Gate (SUG-MIL)..."),
            QStringLiteral("Glass Bottle Furnace Annealing & Burst QC (>=18 bar) Gate (GLS-BOT)..."),
            QStringLiteral("Cotton Ginnery HVI Staple-Length (>=28mm) & Bale Export Gate (CTN-GIN)..."),
            QStringLiteral("Cashew & Macadamia Kernel Peroxide (<=5.0 meq/kg) Export Gate (CAS-NUT)...")};
        QStringList shown;
        for (QAction *action : flattened()) {
            // Submenu headings and separators are not desks, so they are passed over.
            if (action->menu() || action->isSeparator()) continue;
            const QString text = QString(action->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
            // An action counts only if it is the very one a desk of this page resolves to, which
            // leaves out the stock operations and the file exchange.
            for (const DeskSpec *spec : declaredDesks())
                if (spec->pageKey == QLatin1String("inventory") && menuEntry(*spec) == action) shown << text;
        }
        QCOMPARE(shown, expected);
    }

    // With the vault's database closed a row-form desk still opens, its
    // table empty; a card-form desk does not open at all.
    void closedVault_data()
    {
        // Two desks of each form, so the rule is seen to follow the kind of form and not one
        // particular desk.
        QTest::addColumn<QString>("desk");
        QTest::addColumn<bool>("opens");
        QTest::newRow("row form: scrap weigh-in") << "scrap_metal_weigh_in" << true;
        QTest::newRow("row form: borehole drilling") << "borehole_drilling" << true;
        QTest::newRow("card form: weighbridge") << "weighbridge_tonnage" << false;
        QTest::newRow("card form: equipment rentals") << "equipment_rentals" << false;
    }

    void closedVault()
    {
        QFETCH(QString, desk);
        QFETCH(bool, opens);
        // The entry is looked up while the vault is still open, so the menu is complete and only
        // the opening of the desk meets the closed database.
        QAction *entry = menuEntry(*declaredDesk(desk));
        QVERIFY(entry);
        vault()->close();
        QVERIFY(!vault()->isOpen());
        bool opened = false;
        // -1 marks a table that was never read, which keeps it apart from the 0 rows of an open
        // but empty one.
        int rows = -1;
        auto *timer = new QTimer(m_page.get());
        timer->setInterval(5);
        // Polls like trigger() does, but only counts the rows and closes: nothing is typed or
        // saved on a closed vault.
        connect(timer, &QTimer::timeout, m_page.get(), [&, timer]() {
            auto *dialog = m_page->findChild<DeskDialog *>();
            if (!dialog || !dialog->isVisible()) return;
            timer->stop();
            opened = true;
            rows = dialog->model()->rowCount();
            dialog->accept();
        });
        timer->start();
        entry->trigger();
        QTest::qWait(20);
        timer->stop();
        timer->deleteLater();
        QCOMPARE(opened, opens);
        // The row count means something only for a desk that opened; for the others it is still
        // -1.
        if (opens) QCOMPARE(rows, 0);
    }

    // On a 1366 x 768 screen the menu and each submenu open in one column
    // that the screen holds whole.
    void menuFitsALaptopScreen()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        // The screen size comes from the configuration main() writes. If that were not taken up,
        // the fit checks below would measure a different screen, so it is checked first.
        QCOMPARE(screen->size(), QSize(1366, 768));
        QList<QMenu *> menus{m_page->toolsMenu()};
        for (QAction *action : m_page->toolsMenu()->actions())
            if (action->menu()) menus.append(action->menu());
        // There must be at least one submenu besides the Tools menu, or the loop would pass
        // without having looked at a family.
        QVERIFY(menus.size() > 1);
        for (QMenu *menu : menus) {
            menu->popup(QPoint(0, 0));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            QVERIFY2(menu->height() <= screen->availableGeometry().height(), qPrintable(menu->title()));
            // Height alone is not enough: the whole rectangle has to lie inside the available
            // area, including after Qt has placed the menu.
            QVERIFY2(screen->availableGeometry().contains(menu->geometry()), qPrintable(menu->title()));
            // A menu too tall for the screen may be wrapped into further columns, and would then
            // still fit. Entries in a second column start at another left edge, so each visible
            // entry must share that of the first; -1 means none has been seen yet.
            int x = -1;
            for (QAction *action : menu->actions()) {
                if (!action->isVisible()) continue;
                const int left = menu->actionGeometry(action).left();
                if (x < 0) x = left;
                QVERIFY2(left == x, qPrintable(menu->title() + QStringLiteral(": ") + action->text()));
            }
            // Hidden before the next one is opened, so each menu is placed and measured on its
            // own.
            menu->hide();
        }
    }

    // Every entry of every submenu opens its own desk.
    void everySubmenuEntryOpensItsDesk()
    {
        for (const DeskSpec *spec : declaredDesks()) {
            if (spec->pageKey != QLatin1String("inventory")) continue;
            QAction *entry = menuEntry(*spec);
            QVERIFY2(entry, qPrintable(spec->name));
            // Stays empty when no desk shows up, and then fails the comparison with the desk's
            // title.
            QString opened;
            auto *timer = new QTimer(m_page.get());
            timer->setInterval(5);
            connect(timer, &QTimer::timeout, m_page.get(), [&, timer]() {
                auto *desk = m_page->findChild<DeskDialog *>();
                if (!desk || !desk->isVisible()) return;
                timer->stop();
                opened = desk->windowTitle();
                desk->accept();
            });
            timer->start();
            // No event loop is run between this and stopping the timer, so the desk has to open
            // and close within the trigger itself to be seen.
            entry->trigger();
            timer->stop();
            timer->deleteLater();
            QCOMPARE(opened, spec->title);
            // Closed desks and used timers waiting for deletion are cleared here. Otherwise
            // findChild could return the previous, hidden desk in the next round, and the new one
            // would never be noticed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The storekeeper's press on Tools opens the menu with every desk's
    // family in it, on the page as its first showing left it: the desks go in
    // as the menu opens.
    void pressingToolsListsEveryFamily()
    {
        // The button is found by its exact text, including the two leading spaces.
        QPushButton *tools = nullptr;
        for (QPushButton *b : m_page->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("  Tools")) tools = b;
        QVERIFY(tools && tools->isVisible());
        QStringList families;
        // Gathers each family once, in the order of its first entry, with "&" doubled to match the
        // text of the submenu's action. Entries without a family are left out.
        for (const InventoryToolsEntry &entry : inventoryToolsDesks(m_page.get(), vault())) {
            const QString title = QString(entry.family).replace(QLatin1Char('&'), QStringLiteral("&&"));
            if (!entry.family.isEmpty() && !families.contains(title)) families << title;
        }
        QVERIFY(!families.isEmpty());
        QStringList shown;
        // Queued before the click, because the click may not return while the menu is open. It
        // reads the submenu names from the open popup and closes it, which lets the click finish.
        QTimer::singleShot(0, this, [&]() {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Without an open menu `shown` stays empty, and since `families` is known not to be
            // empty, the comparison fails.
            if (!menu) return;
            for (QAction *action : menu->actions())
                if (action->menu()) shown << action->text();
            menu->close();
        });
        QTest::mouseClick(tools, Qt::LeftButton);
        QTRY_COMPARE(shown, families);
    }

    // The menu as the storekeeper sees it, in both themes, saved to be looked at.
    void menuScreens_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void menuScreens()
    {
        QFETCH(bool, dark);
        // The theme is set for the whole application, so it is put back to light after the picture
        // is taken and before the picture is checked.
        applyTheme(qApp, dark);
        QMenu *menu = m_page->toolsMenu();
        menu->popup(m_page->mapToGlobal(QPoint(40, 40)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QImage shot = menu->grab().toImage();
        menu->hide();
        applyTheme(qApp, false);
        // One pixel near the top edge, halfway across, stands for the menu's background. A grey
        // value under 128 counts as dark, and that must agree with the theme asked for.
        QCOMPARE(qGray(shot.pixel(shot.width() / 2, 3)) < 128, dark);
        QDir().mkpath(shotFolder());
        QVERIFY(shot.save(shotFolder() + QStringLiteral("/tools-menu-%1.png").arg(dark ? "dark" : "light")));
        // A family's submenu opened beside it.
        const QString folder = qEnvironmentVariable("SOLVANTA_SHOT_DIR");
        // The pictures of a submenu are taken only when the variable names a folder; otherwise the
        // test ends here with its colour check and one picture done.
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        applyTheme(qApp, dark);
        menu->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QMenu *family = nullptr;
        // Each match replaces the one before, so the last family in the menu is the one pictured.
        for (QAction *action : menu->actions())
            if (action->menu()) family = action->menu();
        QVERIFY(family);
        // Opened by hand at the menu's top right corner, so that both are up together when they
        // are grabbed.
        family->popup(menu->geometry().topRight());
        QVERIFY(QTest::qWaitForWindowExposed(family));
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(menu->grab().save(QDir(folder).filePath(QStringLiteral("tools-menu-%1.png").arg(theme))));
        QVERIFY(family->grab().save(QDir(folder).filePath(QStringLiteral("tools-submenu-%1.png").arg(theme))));
        family->hide();
        menu->hide();
        applyTheme(qApp, false);
    }

    // View-only on either key still opens the desk but must not save; locking the modules keeps it
    // from opening at all.
    void menuChecksRights_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("writes");
        QTest::newRow("full access") << "inventory" << int(FullAccess) << true << true;
        QTest::newRow("view-only on the inventory") << "inventory" << int(ViewOnly) << true << false;
        QTest::newRow("view-only on the modules") << "modules.use" << int(ViewOnly) << true << false;
        QTest::newRow("modules locked") << "modules.use" << int(Locked) << false << false;
    }

    void menuChecksRights()
    {
        QFETCH(QString, key);
        QFETCH(int, level);
        QFETCH(bool, opens);
        QFETCH(bool, writes);
        // The role is taken on after init() has built the page and its menu, so the right has to
        // be checked when the entry is used.
        becomeRole({{key, level}});
        QAction *entry = menuEntry(*declaredDesk(QStringLiteral("weighbridge_tonnage")));
        QVERIFY(entry);
        const Seen seen = trigger(entry, {QStringLiteral("plate=KDG 719T")});
        QCOMPARE(seen.opened, opens);
        QCOMPARE(seen.writable, writes);
        // A refused desk must say so in a toast on the page, not just fail to appear.
        if (!opens) QCOMPARE(toastTitle(m_page.get()), QStringLiteral("Access restricted"));
        // The vault has the last word: trigger() tries the save on each desk that opens, so a
        // view-only desk that wrongly stored a ticket would be caught here.
        const bool stored = !vault()->loadWeighbridgeTonnageTickets(vault()->currentTenantId()).empty();
        QCOMPARE(stored, writes);
        // The ticket number is 0001 because the vault is new for each row.
        if (writes) QVERIFY(seen.reply.startsWith(QStringLiteral("Weighbridge Dispatched — WBR-TON-0001")));
    }

    // Only the supplier's or flock's text is typed; the weights behind the expected stock are
    // those the desk opens with. The stock is compared as the column shows it, unit included, and
    // the product carries the number of the record that made it.
    void stockMakingIntake_data()
    {
        QTest::addColumn<QString>("desk");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("stock");
        QTest::newRow("scrap bought by weight") << "scrap_metal_weigh_in" << QStringList{"collector=Otieno Metals"}
                                                << "Sorted Bright Copper Wire (SCR-BUY-0001)" << "95 kg";
        QTest::newRow("graded factory produce")
            << "factory_produce_grading" << QStringList{"grower=Wanjiku Mwangi"}
            << "Factory Graded Grade A Green Tea Leaf (FAC-GRD-0001)" << "184 kg";
        QTest::newRow("dressed feedlot harvest")
            << "livestock_feedlot_fcr" << QStringList{"flock=Broiler House B"}
            << "Dressed Harvest — Broiler House B (LVS-FCR-0001)" << "733.32 kg";
    }

    // The page lists the new goods with their quantity as soon as the desk
    // has put them into stock, without being told to look again.
    void stockMakingIntake()
    {
        QFETCH(QString, desk);
        QFETCH(QStringList, typed);
        QFETCH(QString, product);
        QFETCH(QString, stock);
        QAction *entry = menuEntry(*declaredDesk(desk));
        QVERIFY(entry);
        // Counted before the desk runs, so the later check shows that exactly one product was
        // added, whatever the vault started with.
        const int before = m_page->model()->rowCount();
        const Seen seen = trigger(entry, typed);
        QVERIFY(seen.opened);
        // A save that was refused would give no record number, and its title is then shown in the
        // log.
        QVERIFY2(seen.reply.contains(QStringLiteral("-0001")), qPrintable(seen.reply));
        InventoryModel *model = m_page->model();
        QCOMPARE(model->rowCount(), before + 1);
        int row = -1;
        // The product is searched for within the cell's text, so the cell may show more than the
        // name. A product that is not found leaves the row at -1 and fails with its name.
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, InventoryModel::ProductColumn).data().toString().contains(product)) row = r;
        QVERIFY2(row >= 0, qPrintable(product));
        QCOMPARE(model->index(row, InventoryModel::StockColumn).data().toString(), stock);
    }
};

// Written out instead of using a QTEST macro, because the screen has to be described before the
// application object exists.
int main(int argc, char **argv)
{
    // One 1366 x 768 laptop screen: the smallest the menus must fit.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    // Logical and base density are equal and the pixel ratio is 1, so nothing is scaled and the
    // 1366 x 768 pixels are also the size the widgets work with.
    const QJsonObject screen{{"name", "1366x768"},   {"x", 0},        {"y", 0},
                             {"width", 1366},        {"height", 768}, {"logicalDpi", 96},
                             {"logicalBaseDpi", 96}, {"dpr", 1}};
    // Without the configuration the menu checks would mean nothing, so the program ends with 1
    // before any test is run.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{"screens", QJsonArray{screen}}}).toJson()) <= 0)
        return 1;
    // Closed so that the text is fully on disk when Qt reads it. The temporary folder lives until
    // main() returns, which keeps the file in place for the whole run.
    file.close();
    // Has to be set before the QApplication is built, since that is when Qt chooses its platform
    // plugin. It replaces a value already set in the environment, so the screen is the same
    // wherever the tests run.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestInventoryTools test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_inventorytools.moc"
