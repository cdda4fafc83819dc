// The steps of the verification walk: the pages, dialogs and states a
// reviewer looks at, each in the light and the dark theme, at the walk's own
// window size and at a small laptop's. A step that needs a page, a dialog or
// a control that is not there leaves that part out and still takes its
// picture.
#include "shell/modes/ScreenshotModes.h"

#include "data/VaultDatabase.h"
#include "pages/customers/CustomersPage.h"
#include "pages/dashboard/DashboardPage.h"
#include "pages/dashboard/KpiDetailDialog.h"
#include "pages/interchange/QuickBooksImportDialog.h"
#include "pages/pos/PosPage.h"
#include "pages/reports/ReportsPage.h"
#include "pages/reports/engine/ReportBuilder.h"
#include "pages/reports/engine/ReportRenderer.h"
#include "pages/settings/SettingsPage.h"
#include "pages/staff/CredentialStudioDialog.h"
#include "records/CatalogueRecords.h"
#include "records/Parties.h"
#include "records/Plans.h"
#include "records/Products.h"
#include "records/SalesModules.h"
#include "records/StaffRecords.h"
#include "records/TillHolds.h"
#include "services/updates/UpdateCheck.h"
#include "shell/auth/AuthWindow.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"
#include "shell/wizards/FirstLaunchWizardDialog.h"
#include "shell/wizards/InstallerWizardDialog.h"
#include "uikit/Navigation.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"
#include "uikit/about/AboutOverlay.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <iterator>
#include <memory>

namespace solvanta {

namespace {

// The demo business's cashier.
constexpr char kDemoCashierId[] = "EMP-0002";

// One run of the walk: its theme and whether the window is a laptop's size.
struct Pass {
    // Chooses the theme that the pass's first step applies, and the "_dark" ending of its file
    // names through screenshotVariantName.
    bool dark = false;
    // True gives a 1366 x 768 window and puts "_1366x768" in the file names; false gives 1360 x
    // 860 and leaves the names without a size.
    bool laptop = false;
};

// What the steps of one walk share: the window's size before it, the
// workspace of the empty-dashboard picture, the records saved once.
struct WalkState {
    // Taken by the first step before it resizes anything, and given back by the last step of the
    // last pass.
    QSize startSize;
    // Guards startSize: the later passes begin at a size the walk itself has set, which must not
    // overwrite the one it started with. The end of the walk clears it, so the same list of steps
    // can run again.
    bool started = false;
    // Set by the wholesale step at the till and read by the customers step after it, which writes
    // no statement while this is empty.
    QString statementCustomerId;
    // One flag for each group of demo records. The passes share this state and one vault, so the
    // first pass that reaches a group saves it and the later ones find the flag set. The flags
    // live here and not in the vault: a new list of steps on the same vault would save the records
    // again.
    bool seededWholesale = false, seededBatch = false, seededTabs = false, seededVariants = false,
         seededSerials = false, seededPromos = false, seededScale = false;
    // The order of these three matters. Members are destroyed last to first, so the page goes
    // before the vault it was given, and the vault before the folder its file lies in.
    std::unique_ptr<QTemporaryDir> emptyDir;
    std::unique_ptr<VaultDatabase> emptyVault;
    std::unique_ptr<DashboardPage> emptyDashboard;
};

// Null when the window has no till page or the page under "pos" is of another class, so the
// helpers and steps below test the result before they use it.
PosPage *tillOf(MainWindow *window) { return qobject_cast<PosPage *>(window->page(QStringLiteral("pos"))); }

// Gives the page under `key` as the class the caller names. A page that is absent or of another
// class comes back as null, never as a wrong cast.
template <class Page> Page *pageOf(MainWindow *window, const char *key)
{
    return qobject_cast<Page *>(window->page(QLatin1String(key)));
}

// Finds a button by the dynamic property the till puts on it, "tillPart" or "payMethod", and not
// by its text. A button without the property reads as an empty string, so `part` must not be
// empty: it would match the first such button.
QPushButton *tillButton(MainWindow *window, const QString &part)
{
    PosPage *till = tillOf(window);
    if (!till) return nullptr;
    for (QPushButton *b : till->findChildren<QPushButton *>())
        if (b->property("tillPart").toString() == part || b->property("payMethod").toString() == part) return b;
    return nullptr;
}

// Presses a till button as a cashier could: one that is missing, hidden or disabled is passed over
// in silence. isVisible also needs every parent to be shown, so nothing is pressed while another
// page covers the till. Where the click opens a dialog that runs its own loop, this returns after
// the dialog has closed, which is what an openModal step relies on.
void clickTill(MainWindow *window, const QString &part)
{
    if (QPushButton *button = tillButton(window, part); button && button->isVisible() && button->isEnabled())
        button->click();
}

// The first button under `within` that passes the test, in findChildren order. A null `within`
// gives null, so a caller can pass the result of tillOf or page() straight in.
QPushButton *buttonWhere(QWidget *within, const std::function<bool(QPushButton *)> &test)
{
    if (!within) return nullptr;
    for (QPushButton *b : within->findChildren<QPushButton *>())
        if (test(b)) return b;
    return nullptr;
}

// The theme is set on the whole application first; the icons and the till are then refreshed by
// hand so that they are redrawn under the new one. This also affects dialogs that are open at the
// time.
void setTheme(MainWindow *window, bool dark)
{
    applyTheme(qApp, dark);
    window->refreshThemeIcons();
    if (PosPage *till = tillOf(window)) till->refresh();
}

// A size for a window of the walk: as asked, but inside the screen when the
// main window fits its screen now (a laptop's screen keeps the walk on it).
QSize fittedSize(MainWindow *window, const QSize &wanted)
{
    QScreen *screen = window->screen();
    if (!screen) return wanted;
    const QRect area = screen->availableGeometry();
    // A window that already sticks out of its screen is not held to it: the wanted size is then
    // returned unchanged, which lets a walk on a small or virtual screen still take its pictures
    // at full size.
    if (!area.contains(window->frameGeometry())) return wanted;
    // resize() counts without the title bar and borders, while the screen area has to hold them
    // too, so their size comes off first. With an area of 1366 x 728 and a frame of 2 x 30, a
    // wanted 1366 x 768 becomes 1364 x 698: boundedTo takes the smaller of each width and height.
    const QSize frame = window->frameGeometry().size() - window->size();
    return wanted.boundedTo(area.size() - frame);
}

void resizeWithin(MainWindow *window, const QSize &wanted)
{
    QScreen *screen = window->screen();
    // Read before the resize, because afterwards a larger window may stick out and the question of
    // whether it used to fit could no longer be answered.
    const bool fitted = screen && screen->availableGeometry().contains(window->frameGeometry());
    window->resize(fittedSize(window, wanted));
    // A window that fitted before but now crosses an edge, such as one standing low on the screen
    // that has grown taller, is moved to the corner of the free area, where the size from
    // fittedSize has room. A window that did not fit to begin with stays where it is.
    if (fitted && !screen->availableGeometry().contains(window->frameGeometry()))
        window->move(screen->availableGeometry().topLeft());
}

// The first products of the demo business in the cart, the second twice.
void fillTill(MainWindow *window, VaultDatabase *vault)
{
    PosPage *till = tillOf(window);
    if (!till) return;
    // Starts from an empty cart, so what earlier steps or passes left there does not add to the
    // quantities.
    till->clearCart();
    int added = 0;
    for (const InventoryItem &item : vault->listInventoryItems(vault->currentTenantId(), true)) {
        // Products with variants or serial numbers are not sold by their plain code here and are
        // skipped. The walk saves such products itself, a shirt and a phone, so from the second
        // pass on they are in this list beside the demo goods.
        if (!item.variants.isEmpty() || item.track_serials) continue;
        // The barcode is used when it is more than blanks, otherwise the SKU. A product with
        // neither, or one whose code the till refuses, is not counted, and the loop goes on to the
        // next.
        const QString code = !item.barcode.trimmed().isEmpty() ? item.barcode : item.sku;
        if (code.trimmed().isEmpty() || !till->handleScannedCode(code)) continue;
        // `added` still holds the count before this product, so 1 means the second one accepted,
        // which gets its second scan here. With four products accepted the till has seen five
        // scans, and the loop then stops; a shorter list simply gives a smaller cart.
        if (added == 1) till->handleScannedCode(code);
        if (++added == 4) break;
    }
}

// Opens the list of a combo box, takes the picture of `shown` with the open
// list painted in where it shows, and closes the list.
QImage withOpenList(QWidget *shown, QComboBox *combo, int waitMs)
{
    // Without the combo box the picture is still taken, as a plain grab. A search by comboWhere
    // can therefore be passed in unchecked.
    if (!combo) return shown->grab().toImage();
    combo->showPopup();
    // The list opens as a window of its own and needs the event loop to be laid out and painted
    // before it can be grabbed.
    waitWithEvents(waitMs);
    // The grab renders `shown` and its children but not the list, which is a separate window; that
    // is why it is painted in afterwards.
    QImage image = shown->grab().toImage();
    QWidget *list = combo->view() ? combo->view()->window() : nullptr;
    if (list && list->isVisible()) {
        QPainter painter(&image);
        // Both corners are taken in screen coordinates and subtracted, which gives the list's
        // place inside the picture: a list at (400, 300) over a widget at (100, 50) is drawn at
        // (300, 250). Whatever reaches beyond the widget's edge is cut off. The painter has its
        // own block so that it has finished before the image is returned.
        painter.drawPixmap(list->mapToGlobal(QPoint(0, 0)) - shown->mapToGlobal(QPoint(0, 0)), list->grab());
    }
    combo->hidePopup();
    return image;
}

// The counterpart of buttonWhere for combo boxes: the first match, or null for no match or no
// widget.
QComboBox *comboWhere(QWidget *within, const std::function<bool(QComboBox *)> &test)
{
    if (!within) return nullptr;
    for (QComboBox *c : within->findChildren<QComboBox *>())
        if (test(c)) return c;
    return nullptr;
}

// Finds an input of the till by its placeholder text, ignoring case. The fields are the outer
// loop, so with several hints the first field that matches any of them wins, not the first hint.
// If the placeholders are reworded, this returns null and typeInto then does nothing.
QLineEdit *tillField(MainWindow *window, const QStringList &hints)
{
    PosPage *till = tillOf(window);
    if (!till) return nullptr;
    for (QLineEdit *edit : till->findChildren<QLineEdit *>())
        for (const QString &hint : hints)
            if (edit->placeholderText().contains(hint, Qt::CaseInsensitive)) return edit;
    return nullptr;
}

// Sets the text directly, without focus or key events: listeners of textChanged hear it, those of
// textEdited do not. With `enter` the returnPressed signal is emitted by hand, so a handler
// connected to it runs before this returns.
void typeInto(QLineEdit *edit, const QString &text, bool enter)
{
    if (!edit) return;
    edit->setText(text);
    if (enter) emit edit->returnPressed();
}

// Clears tips and toasts that the preparation itself has caused, such as those after a scan.
// Unlike hideNotices in the walk, it also reaches windows that are not children of the main
// window. Dialogs and popups stay open.
void hideTopLevelNotices(MainWindow *window)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == window) continue;
        // The type is compared whole. Qt::ToolTip and Qt::SplashScreen are made of bits that Popup
        // and Dialog share, so a test with & would also hide dialogs and open lists.
        const Qt::WindowType type = w->windowType();
        if (type == Qt::ToolTip || type == Qt::SplashScreen) w->hide();
    }
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const Qt::WindowType type = w->windowType();
        if (type == Qt::ToolTip || type == Qt::SplashScreen) w->hide();
    }
}

// A product filled in but not yet saved; the caller adds what makes it special and stores it. The
// id is fixed by the caller, so a later step can refer to it. The cost is set to 70% of the price:
// 210 gives 147.
InventoryItem walkProduct(VaultDatabase *vault, const QString &id, const QString &name, const QString &sku,
                      const QString &barcode, double price, double stock)
{
    InventoryItem item;
    item.id = id;
    item.tenant_id = vault->currentTenantId();
    item.name = name;
    item.sku = sku;
    item.barcode = barcode;
    item.unit_price = price;
    item.cost_price = price * 0.7;
    item.stock_qty = stock;
    return item;
}

// For use after a step has written products or other records straight into the vault, so that the
// till loads them before codes are scanned or lists are searched.
void reloadTill(MainWindow *window)
{
    if (PosPage *till = tillOf(window)) till->reloadCatalog();
}

using Prepare = std::function<QWidget *(MainWindow *, VaultDatabase *)>;
using After = std::function<void(MainWindow *, VaultDatabase *)>;

// Appends the steps of one pass, in the order they must run, because many of them build on what
// the one before left: the page, the cart, an open window. Nothing is shown here. The functions
// run later, when this call has long returned, so they hold `pass` and `state` by value; `last`
// marks the pass whose final step restores the window.
void addPass(std::vector<ScreenshotStep> &steps, const Pass pass, const std::shared_ptr<WalkState> &state, bool last)
{
    const auto name = [pass](const char *file) {
        return screenshotVariantName(QLatin1String(file), pass.dark, pass.laptop);
    };
    // Adds a step that is a plain picture: without an openModal the walk grabs the widget
    // `prepare` returns, or the window for null. This helper captures by reference because it is
    // used within this call alone; the functions it stores must not do the same.
    const auto add = [&](const char *file, int waitMs, QStringList pages, Prepare prepare, After after = {}) {
        steps.push_back({name(file), waitMs, std::move(pages), std::move(prepare), std::move(after), nullptr});
    };
    // Builds a preparation that opens a page and leaves the picture to the main window. It keeps
    // the pointer `key`, not a copy of the text, so the key must outlive the steps, as the string
    // literals used here do. `settle` is a wait inside the preparation, on top of the step's own
    // waitMs.
    const auto navigation = [](const char *key, int settle = 0) -> Prepare {
        return [key, settle](MainWindow *w, VaultDatabase *) -> QWidget * {
            w->navigateTo(QLatin1String(key));
            if (settle > 0) waitWithEvents(settle);
            return nullptr;
        };
    };
    const QStringList pos{QStringLiteral("pos")};

    // 1: the overview; the pass starts here, in its theme and at its size.
    add("/01_overview_light.png", 800, {}, [pass, state](MainWindow *w, VaultDatabase *) -> QWidget * {
        // The size has to be noted before the resize below.
        if (!state->started) {
            state->started = true;
            state->startSize = w->size();
        }
        setTheme(w, pass.dark);
        resizeWithin(w, pass.laptop ? QSize(1366, 768) : QSize(1360, 860));
        w->navigateTo(QStringLiteral("dashboard"));
        return nullptr;
    });
    add("/02_cloud_backups.png", 260, {QStringLiteral("sync")}, navigation("sync"));
    add("/06_inventory_table.png", 280, {QStringLiteral("inventory")}, navigation("inventory"));
    // No preparation is needed, as the inventory page is still open from the step before. The walk
    // starts its timer before it calls this openModal, so the click may block in the dialog: the
    // timer takes the picture and rejects the dialog, and the click then returns.
    steps.push_back({name("/07_edit_product_modal.png"), 140, {QStringLiteral("inventory")}, nullptr, nullptr,
                     [](MainWindow *w, VaultDatabase *) {
                         // The button is known by its tooltip. Should no button carry it, no
                         // dialog opens and the walk takes the window instead.
                         if (QPushButton *edit = buttonWhere(w->page(QStringLiteral("inventory")), [](QPushButton *b) {
                                 return b->toolTip() == QLatin1String("Edit product");
                             }))
                             edit->click();
                     }});
    add("/08_pos_catalog.png", 260, pos, [](MainWindow *w, VaultDatabase *) -> QWidget * {
        w->navigateTo(QStringLiteral("pos"));
        // Empties the cart so that the catalogue is pictured without a sale, also in the later
        // passes, where the steps at the end of the pass before have left goods in it.
        if (PosPage *till = tillOf(w)) till->clearCart();
        return nullptr;
    });
    add("/15_pos_cart_stepper_light.png", 200, pos, [](MainWindow *w, VaultDatabase *vault) -> QWidget * {
        // Relies on the till still being the open page from the step above. The cart filled here
        // is also the sale that the tender dialogs below are opened over.
        fillTill(w, vault);
        if (QPushButton *b = buttonWhere(tillOf(w), [](QPushButton *b) { return b->text().trimmed() == QLatin1String("+1,000"); }))
            b->click();
        return nullptr;
    });
    // The tender dialogs, each over the cart as it stands.
    const auto tender = [&](const char *file, const QString &method, bool typed) {
        // Chooses the payment method and then completes the sale, which opens the dialog of that
        // method. The walk rejects the dialog unanswered, so the cart is still there for the next
        // tender; that is why these steps have no clean-up between them.
        ScreenshotStep step{name(file), 180, pos, nullptr, nullptr, [method](MainWindow *w, VaultDatabase *) {
                                clickTill(w, method);
                                clickTill(w, QStringLiteral("completeSale"));
                            }};
        // Presses the amount button in the open dialog just before its picture, so the tendered
        // sum is shown. processEvents lets updates queued by the click run before the grab.
        if (typed)
            step.inModal = [](QWidget *modal) {
                if (QPushButton *b = buttonWhere(modal, [](QPushButton *b) { return b->text().contains(QLatin1String("35,000")); }))
                    b->click();
                QCoreApplication::processEvents();
            };
        steps.push_back(std::move(step));
    };
    tender("/22_pos_cash_tendered_modal.png", QStringLiteral("Cash"), true);
    tender("/22b_pos_mpesa_manual_modal.png", QStringLiteral("M-Pesa Manual"), false);
    tender("/22c_pos_split_tender_modal.png", QStringLiteral("Split"), false);
    // The clean-up stands before openModal in the step's fields, although it runs last. It ends
    // the tender pictures: the method goes back to Cash from Split, and the cart is emptied for
    // the steps that follow.
    steps.push_back({name("/22d_pos_return_wizard_modal.png"), 180, pos, nullptr,
                     [](MainWindow *w, VaultDatabase *) {
                         clickTill(w, QStringLiteral("Cash"));
                         waitWithEvents(140);
                         // The till's own Clear button is preferred. When it is not found, the
                         // cart is emptied directly, so the next steps start without goods in
                         // either case.
                         if (QPushButton *clear = buttonWhere(tillOf(w), [](QPushButton *b) {
                                 return b->text().trimmed() == QLatin1String("Clear");
                             }))
                             clear->click();
                         else if (PosPage *till = tillOf(w))
                             till->clearCart();
                         waitWithEvents(100);
                     },
                     [](MainWindow *w, VaultDatabase *) { clickTill(w, QStringLiteral("return")); }});
    // 8: the tax section with the KRA list open.
    {
        ScreenshotStep step{name("/03_settings_kra_dropdown.png"), 220, {QStringLiteral("settings")},
                            [](MainWindow *w, VaultDatabase *) -> QWidget * {
                                w->navigateTo(QStringLiteral("settings"));
                                // Gives the page time to be built and laid out before a section is
                                // chosen on it; the step's own 220 ms then pass before the list is
                                // opened.
                                waitWithEvents(260);
                                if (auto *settings = pageOf<SettingsPage>(w, "settings")) settings->showTaxSection();
                                return nullptr;
                            },
                            nullptr, nullptr};
        step.picture = [](MainWindow *w, VaultDatabase *, QWidget *shown) {
            // Picks the list by what it holds: more than seven entries, the first of them naming
            // KRA. The visibility test leaves out boxes in sections that are not on show. No match
            // gives a plain picture of the window.
            return withOpenList(shown, comboWhere(w->page(QStringLiteral("settings")), [](QComboBox *c) {
                                    return c->isVisible() && c->count() > 7 && c->itemText(0).contains(QLatin1String("KRA"));
                                }),
                                120);
        };
        steps.push_back(std::move(step));
    }
    add("/04_about_legal_terms.png", 280, {},
        [](MainWindow *w, VaultDatabase *) -> QWidget * {
            AboutOverlay::showOverlay(w, 1);
            return nullptr;
        },
        [](MainWindow *w, VaultDatabase *) {
            // deleteLater leaves the overlay standing until a deferred delete is delivered.
            // waitWithEvents sends those first when no loop is running, so the overlay is gone
            // before the next picture.
            for (AboutOverlay *o : w->findChildren<AboutOverlay *>())
                o->deleteLater();
            waitWithEvents(80);
        });
    // 10: the dark overview, a picture of the dark theme itself: the dark
    // passes have it as their first picture.
    if (!pass.dark)
        add("/05_overview_dark.png", 260, {},
            [](MainWindow *w, VaultDatabase *) -> QWidget * {
                setTheme(w, true);
                w->navigateTo(QStringLiteral("dashboard"));
                return nullptr;
            },
            [](MainWindow *w, VaultDatabase *) {
                // The rest of this light pass counts on the light theme, so it must come back
                // here, before the next step is prepared.
                setTheme(w, false);
                waitWithEvents(120);
            });
    const auto kpi = [&](const char *file, int kind) {
        add(file, 200, {},
            [kind](MainWindow *w, VaultDatabase *vault) -> QWidget * {
                // Opened with show() and not exec(), so the call returns at once and the walk can
                // grab the dialog as the step's target. The window is its parent, which is how the
                // clean-up, given no pointer to it, finds it again; closing it then deletes it.
                auto *dialog = new KpiDetailDialog(kind, vault, w);
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->show();
                return dialog;
            },
            [](MainWindow *w, VaultDatabase *) {
                for (KpiDetailDialog *d : w->findChildren<KpiDetailDialog *>())
                    d->close();
            });
    };
    kpi("/11_kpi_detail_sales_light.png", 1);
    kpi("/12_kpi_detail_lowstock_light.png", 2);
    // 13 and 14: the demo cashier signed in, at the till and on the documents.
    const auto signInCashier = [](VaultDatabase *vault) {
        StaffMember cashier;
        // The demo cashier is signed in as an operator when the login works. Otherwise the role
        // alone is overridden, so the picture still shows what a cashier may see.
        if (vault->authenticateStaffLogin(QLatin1String(kDemoCashierId), vault->demoCashierPin(), &cashier))
            vault->setActiveOperatorStaffId(cashier.id);
        else
            vault->setActiveRoleOverride(QStringLiteral("cashier"));
    };
    // Clears both the operator and the role, as it cannot tell which of the two ways signInCashier
    // took. Left set, either would make the following steps run with the cashier's view.
    const After signOut = [](MainWindow *, VaultDatabase *vault) {
        vault->setActiveOperatorStaffId(QString());
        vault->setActiveRoleOverride(QString());
        waitWithEvents(120);
    };
    add("/13_rbac_cashier_pos_light.png", 220, {},
        [signInCashier](MainWindow *, VaultDatabase *vault) -> QWidget * {
            signInCashier(vault);
            return nullptr;
        },
        signOut);
    add("/14_rbac_cashier_documents_readonly.png", 220, {QStringLiteral("documents")},
        [signInCashier](MainWindow *w, VaultDatabase *vault) -> QWidget * {
            signInCashier(vault);
            w->navigateTo(QStringLiteral("documents"));
            return nullptr;
        },
        signOut);
    // 15: the credential studio with its themes listed.
    {
        ScreenshotStep step{name("/16_credential_studio_themes.png"), 240, {},
                            [](MainWindow *w, VaultDatabase *vault) -> QWidget * {
                                // Written before the dialog is created, so that the setting is in
                                // the vault by the time the studio is built. The clean-up sets it
                                // to "0".
                                vault->writeSecureValue(QStringLiteral("card_studio_default_theme"), QStringLiteral("5"));
                                StaffMember member;
                                const auto team = vault->listStaffMembers(vault->currentTenantId());
                                // The card needs somebody to show: the first of the team, or a
                                // made-up member with no name when the vault lists no staff.
                                if (!team.empty()) {
                                    member = team.front();
                                } else {
                                    member.employee_id = QStringLiteral("EMP-0001");
                                    member.position = QStringLiteral("Operations Manager");
                                    member.department = QStringLiteral("Operations");
                                }
                                auto *studio = new CredentialStudioDialog(vault, member, 0, w);
                                studio->setAttribute(Qt::WA_DeleteOnClose);
                                studio->show();
                                return studio;
                            },
                            [](MainWindow *w, VaultDatabase *vault) {
                                for (CredentialStudioDialog *d : w->findChildren<CredentialStudioDialog *>())
                                    d->close();
                                vault->writeSecureValue(QStringLiteral("card_studio_default_theme"), QStringLiteral("0"));
                            },
                            nullptr};
        // The list of themes is taken to be the first box with more than 14 entries. If a shorter
        // list of themes were ever shipped, the picture would be taken without an open list.
        step.picture = [](MainWindow *, VaultDatabase *, QWidget *shown) {
            return withOpenList(shown, comboWhere(shown, [](QComboBox *c) { return c->count() > 14; }), 140);
        };
        steps.push_back(std::move(step));
    }
    add("/17_accounting_bills_light.png", 260, {QStringLiteral("accounting")}, navigation("accounting"));
    add("/18_quickbooks_migration_studio.png", 220, {},
        [](MainWindow *w, VaultDatabase *vault) -> QWidget * {
            auto *dialog = new QuickBooksImportDialog(vault, w);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
            // Lets the dialog appear and settle before its sample button is looked for. Without
            // that button the dialog is pictured as it opened.
            waitWithEvents(200);
            if (QPushButton *sample = buttonWhere(dialog, [](QPushButton *b) { return b->text().contains(QLatin1String("Load Sample QB")); }))
                sample->click();
            return dialog;
        },
        [](MainWindow *w, VaultDatabase *) {
            for (QuickBooksImportDialog *d : w->findChildren<QuickBooksImportDialog *>())
                d->close();
        });
    add("/19_documents_submenus_lpo_light.png", 260, {QStringLiteral("documents")}, navigation("documents"));
    add("/20_settings_quickbooks_integrations.png", 160, {QStringLiteral("settings")},
        [](MainWindow *w, VaultDatabase *) -> QWidget * {
            w->navigateTo(QStringLiteral("settings"));
            waitWithEvents(200);
            auto *settings = pageOf<SettingsPage>(w, "settings");
            // Null here means that the window itself is taken, on whatever the page shows, rather
            // than that the step is dropped.
            if (!settings) return nullptr;
            settings->showPaymentsSection();
            waitWithEvents(220);
            // Scrolls to the end, where the integrations are to be seen. The waits before it
            // matter: a scroll bar's maximum is known only once the section has been laid out.
            // Areas of sections that are not on show keep their position.
            for (QScrollArea *area : settings->findChildren<QScrollArea *>())
                if (area->isVisible()) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            return nullptr;
        });
    add("/21_first_launch_wizard_light.png", 220, {},
        [](MainWindow *w, VaultDatabase *vault) -> QWidget * {
            // Shown without blocking and deleted on close, like the other dialogs here; the
            // clean-up closes it unanswered.
            auto *wizard = new FirstLaunchWizardDialog(vault, w);
            wizard->setAttribute(Qt::WA_DeleteOnClose);
            wizard->show();
            return wizard;
        },
        [](MainWindow *w, VaultDatabase *) {
            for (FirstLaunchWizardDialog *d : w->findChildren<FirstLaunchWizardDialog *>())
                d->close();
        });
    add("/23_jasper_reports_trial_balance.png", 240, {QStringLiteral("reports")},
        [](MainWindow *w, VaultDatabase *) -> QWidget * {
            w->navigateTo(QStringLiteral("reports"));
            waitWithEvents(220);
            // The same report number, 9, is used for the paper sheet in the next step, so the two
            // pictures show one kind of report. Change them together.
            if (auto *reports = pageOf<ReportsPage>(w, "reports")) reports->selectReport(9);
            return nullptr;
        });
    {
        // The trial balance's first page on white A4 paper.
        ScreenshotStep step{name("/24_jasper_report_a4_sheet_full.png"), 0, {}, nullptr, nullptr, nullptr};
        // This picture is not of the screen. The report is built from the vault and drawn straight
        // on an image, which is why the step has no pages, no preparation and no wait, and ignores
        // the widget it is handed.
        step.picture = [](MainWindow *, VaultDatabase *vault, QWidget *) {
            ReportRequest request;
            request.kind = 9;
            request.periodEnd = vault->today();
            // Starts thirty days before the end: for 31 March the period begins on 1 March. Both
            // dates come from the vault's own day, not from the system clock directly.
            request.periodStart = request.periodEnd.addDays(-30);
            const ReportDocument document = buildReportDocument(vault, request);
            // Twice the 595 x 842 points of an A4 page, so the sheet keeps the paper's
            // proportions. The same size is given to the renderer below, and both have to change
            // together.
            QImage sheet(1190, 1684, QImage::Format_ARGB32);
            // A new QImage holds undefined pixels, so the sheet must be filled before anything is
            // drawn on it.
            sheet.fill(Qt::white);
            QPainter painter(&sheet);
            renderReportPage(&painter, QRectF(0, 0, 1190, 1684), document, 0);
            return sheet;
        };
        steps.push_back(std::move(step));
    }
    // 23 and 24: the sign-in window on its two tabs.
    const auto authTab = [](MainWindow *w, VaultDatabase *vault, int tab) -> QWidget * {
        // Uses the sign-in window if one is open already. The first of the two steps leaves it
        // open on purpose, having no clean-up; the second switches the tab of that same window and
        // then closes it.
        AuthWindow *auth = w->findChild<AuthWindow *>();
        if (!auth) {
            auth = new AuthWindow(vault, nullptr, w);
            auth->setAttribute(Qt::WA_DeleteOnClose);
            auth->show();
        }
        if (SegmentedBar *bar = auth->findChild<SegmentedBar *>()) bar->setCurrentIndex(tab);
        return auth;
    };
    add("/25_auth_window_no_demo_forgot_password.png", 240, {},
        [authTab](MainWindow *w, VaultDatabase *vault) { return authTab(w, vault, 0); });
    add("/26_auth_create_business_aligned.png", 260, {},
        [authTab](MainWindow *w, VaultDatabase *vault) { return authTab(w, vault, 1); },
        [](MainWindow *w, VaultDatabase *) {
            for (AuthWindow *auth : w->findChildren<AuthWindow *>())
                auth->close();
        });
    // 25: the dashboard of a business with nothing in it yet.
    add("/27_dashboard_empty_state_clean.png", 240, {},
        [state](MainWindow *w, VaultDatabase *) -> QWidget * {
            // A new folder and vault for every pass, so the picture does not depend on what an
            // earlier pass did. The demo vault is not touched.
            state->emptyDir = std::make_unique<QTemporaryDir>();
            state->emptyVault = std::make_unique<VaultDatabase>();
            // If the folder or the vault cannot be made, both are dropped and null is returned:
            // the main window is pictured in place of the empty dashboard.
            if (!state->emptyDir->isValid() ||
                !state->emptyVault->open(state->emptyDir->filePath(QStringLiteral("vault")))) {
                state->emptyVault.reset();
                state->emptyDir.reset();
                return nullptr;
            }
            VaultDatabase *empty = state->emptyVault.get();
            // The identity of the business is written straight into the vault, before the page is
            // built over it. No products, sales or customers follow, and that is the state the
            // picture is for.
            empty->writeSecureValue(QStringLiteral("current_tenant_id"), QStringLiteral("fresh-tenant-001"));
            empty->writeSecureValue(QStringLiteral("company_name"), QStringLiteral("Fresh Start Traders"));
            empty->writeSecureValue(QStringLiteral("user_name"), QStringLiteral("New Owner"));
            empty->writeSecureValue(QStringLiteral("user_role"), QStringLiteral("owner"));
            // Created without a parent, so it opens as a window of its own and belongs to the
            // shared state. It must not delete itself on close, as the unique_ptr does that.
            state->emptyDashboard = std::make_unique<DashboardPage>(empty);
            // On the main window's screen, and inside it when the window fits it.
            state->emptyDashboard->setScreen(w->screen());
            if (QScreen *screen = w->screen()) state->emptyDashboard->move(screen->availableGeometry().topLeft());
            // The same wanted size in every pass, laptop or not; only the screen can make it
            // smaller.
            state->emptyDashboard->resize(fittedSize(w, QSize(1240, 860)));
            state->emptyDashboard->show();
            return state->emptyDashboard.get();
        },
        [state](MainWindow *, VaultDatabase *) {
            // Taken down in the order of dependence: the page, then the vault it reads, then the
            // folder the vault lies in. The tests for null are needed because the clean-up also
            // runs when the preparation gave up.
            if (state->emptyDashboard) state->emptyDashboard->close();
            state->emptyDashboard.reset();
            if (state->emptyVault) state->emptyVault->close();
            state->emptyVault.reset();
            state->emptyDir.reset();
        });
    add("/28_sync_vault_automated_and_cloud_backups.png", 260, {QStringLiteral("sync")}, navigation("sync"));
    // 27: a wholesale product and a business customer with points and debt at the till.
    steps.push_back({name("/29_pos_wholesale_loyalty_credit.png"), 0, pos,
                     [state](MainWindow *w, VaultDatabase *vault) -> QWidget * {
                         const QString tenant = vault->currentTenantId();
                         // Filled in on every pass although it is saved once, since its id and
                         // phone number are used further down each time.
                         Customer customer;
                         customer.id = QStringLiteral("walk-customer-wholesale");
                         customer.tenant_id = tenant;
                         customer.name = QStringLiteral("Mwangi Wholesale Traders");
                         customer.phone = QStringLiteral("+254 711 204 880");
                         customer.tax_id = QStringLiteral("P051234567Q");
                         customer.credit_limit = 25000;
                         customer.loyalty_points = 180;
                         customer.opening_debt = 3500;
                         if (!state->seededWholesale) {
                             InventoryItem flour = walkProduct(vault, QStringLiteral("walk-ws-flour"),
                                                           QStringLiteral("Maize Flour 2kg (Wholesale)"),
                                                           QStringLiteral("WS-FLOUR-2KG"), QStringLiteral("616110888777"),
                                                           210, 400);
                             flour.wholesale_price = 185;
                             // Six is also the number of scans below, so the line reaches exactly
                             // the wholesale quantity. At 185 instead of 210 six bags come to
                             // 1,110 and not 1,260. Raise the minimum and the number of scans
                             // together.
                             flour.wholesale_min_qty = 6;
                             vault->saveInventoryItem(flour, false);
                             vault->saveCustomer(customer, false);
                             state->seededWholesale = true;
                         }
                         // Hands the customer on to the customers step, whose clean-up writes the
                         // statement.
                         state->statementCustomerId = customer.id;
                         w->navigateTo(QStringLiteral("pos"));
                         waitWithEvents(240);
                         // The flour was written to the vault directly, so the till has to load
                         // its goods again before the barcode is scanned.
                         reloadTill(w);
                         // The customer is picked by the phone number, typed without Enter; the
                         // scans that follow each end with Enter, as a scanner's do. If a field is
                         // not found, its input is left out and the picture is still taken.
                         typeInto(tillField(w, {QStringLiteral("Loyalty")}), customer.phone, false);
                         QLineEdit *scan = tillField(w, {QStringLiteral("Scan barcode")});
                         for (int i = 0; i < 6; ++i)
                             typeInto(scan, QStringLiteral("616110888777"), true);
                         // The step's own wait is 0, so the preparation does the waiting itself
                         // and then hides the notices that the scans have brought up.
                         waitWithEvents(220);
                         hideTopLevelNotices(w);
                         return nullptr;
                     },
                     nullptr, nullptr});
    // 28: a held sale counted on the Recall badge, and the recall list.
    add("/31_pos_counter_power_pack.png", 160, pos, [](MainWindow *w, VaultDatabase *vault) -> QWidget * {
        // Saved in every pass, with no flag in the shared state. The count and the total are
        // written by hand and do not come from the cart's JSON, which holds no items.
        ParkedCart held;
        held.label = QStringLiteral("Counter #1 · Walk-in Shopper");
        held.item_count = 4;
        held.grand_total = 1920;
        held.cart_json = QStringLiteral("{\"customer_name\":\"\",\"items\":[]}");
        vault->saveParkedCart(vault->currentTenantId(), held);
        reloadTill(w);
        if (PosPage *till = tillOf(w))
            for (QPushButton *b : till->findChildren<QPushButton *>())
                if (b->text().contains(QLatin1String("Split Tender"), Qt::CaseInsensitive)) b->click();
        return nullptr;
    });
    steps.push_back({name("/31b_pos_recall_parked_modal.png"), 180, pos,
                     [](MainWindow *w, VaultDatabase *) -> QWidget * {
                         // The walk runs this before it arms the timer for the dialog, so the cart
                         // is already empty when the list of held sales is opened.
                         if (PosPage *till = tillOf(w)) till->clearCart();
                         return nullptr;
                     },
                     nullptr, [](MainWindow *w, VaultDatabase *) { clickTill(w, QStringLiteral("recall")); }});
    // 29: the customers, and the statement of the customer above as a PDF.
    add("/30_customers_debt_loyalty_statement.png", 260, {QStringLiteral("customers")}, navigation("customers"),
        [state](MainWindow *w, VaultDatabase *vault) {
            auto *customers = pageOf<CustomersPage>(w, "customers");
            // runScreenshotWalk leaves the folder as a property on the window. Steps run by other
            // means may lack it, and then no statement is written.
            const QString folder = w->property("screenshotFolder").toString();
            Customer customer;
            if (!customers || folder.isEmpty() || state->statementCustomerId.isEmpty() ||
                !vault->findCustomerById(vault->currentTenantId(), state->statementCustomerId, &customer))
                return;
            // The name carries no theme or size, so each pass writes the same file again. It is
            // not among the files the walk returns, which are the pictures alone.
            customers->exportCustomerStatementPdf(customer, folder + QStringLiteral("/sample_customer_statement.pdf"));
        });
    add("/32_inventory_barcode_expiry.png", 240, {QStringLiteral("inventory")},
        [state](MainWindow *w, VaultDatabase *vault) -> QWidget * {
            if (!state->seededBatch) {
                InventoryItem milk = walkProduct(vault, QStringLiteral("walk-fefo-milk"), QStringLiteral("Fresh Milk 500ml"),
                                             QStringLiteral("FEFO-MILK-500"), QStringLiteral("616110555222"), 65, 120);
                milk.batch_number = QStringLiteral("B26-11A");
                // Counted from the vault's day, so the batch is still nine days from expiry
                // whenever the walk is run: on 1 June it reads 10 June.
                milk.expiry_date = vault->today().addDays(9).toString(Qt::ISODate);
                vault->saveInventoryItem(milk, false);
                state->seededBatch = true;
            }
            w->navigateTo(QStringLiteral("inventory"));
            return nullptr;
        });
    add("/33_branded_installer_wizard_terms.png", 220, {},
        [](MainWindow *w, VaultDatabase *) -> QWidget * {
            // The wizard is shown and closed; the step presses none of its buttons.
            auto *wizard = new InstallerWizardDialog(QStringLiteral("/opt/solvanta-desk"), w);
            wizard->setAttribute(Qt::WA_DeleteOnClose);
            wizard->show();
            return wizard;
        },
        [](MainWindow *w, VaultDatabase *) {
            for (InstallerWizardDialog *d : w->findChildren<InstallerWizardDialog *>())
                d->close();
        });
    // 32: two tables of the floor with orders on them.
    steps.push_back({name("/34_pos_hospitality_tables_kot.png"), 0, pos,
                     [state](MainWindow *w, VaultDatabase *vault) -> QWidget * {
                         const QString tenant = vault->currentTenantId();
                         std::vector<HospitalityTab> tabs = vault->loadHospitalityTabs(tenant);
                         // Index 10 is used below, so at least eleven tables are needed. With
                         // fewer, no orders are saved, the flag stays unset so that the next pass
                         // looks again, and the till is pictured as it is.
                         if (!state->seededTabs && tabs.size() > 10) {
                             const auto line = [](const char *id, const char *dish, double qty, double price,
                                                  const char *station, const char *note) {
                                 KitchenOrderLine l;
                                 l.item_id = QLatin1String(id);
                                 l.name = QLatin1String(dish);
                                 l.qty = qty;
                                 l.unit_price = price;
                                 l.tax_rate = 16;
                                 l.station = QLatin1String(station);
                                 l.notes = QLatin1String(note);
                                 return l;
                             };
                             HospitalityTab table = tabs[0];
                             table.guest_name = QStringLiteral("Table 1 Walk-in Party");
                             table.waiter_name = QStringLiteral("Grace W.");
                             // Two plates at 1,250 and one pitcher at 450 make 2,950 on this
                             // table, with one line for the kitchen and one for the bar.
                             table.items = {line("kot-1", "Grilled Tilapia Plate", 2, 1250, "kitchen", "Extra salad"),
                                            line("kot-2", "Passion Juice Pitcher", 1, 450, "bar", "Light ice")};
                             vault->saveHospitalityTab(tenant, table);
                             HospitalityTab suite = tabs[10];
                             suite.guest_name = QStringLiteral("Suite Guest");
                             suite.waiter_name = QStringLiteral("Room Service");
                             KitchenOrderLine trays = line("kot-3", "Breakfast Tray", 2, 850, "kitchen", "Deliver 07:30");
                             // The only one of the three lines marked as printed, so the picture
                             // has orders in both states.
                             trays.kot_printed = true;
                             suite.items = {trays};
                             vault->saveHospitalityTab(tenant, suite);
                             state->seededTabs = true;
                         }
                         w->navigateTo(QStringLiteral("pos"));
                         reloadTill(w);
                         waitWithEvents(240);
                         hideTopLevelNotices(w);
                         return nullptr;
                     },
                     nullptr, nullptr});
    add("/35_software_update_banner_light.png", 220, {QStringLiteral("settings")},
        [](MainWindow *w, VaultDatabase *) -> QWidget * {
            // The status is set by hand, so a newer version is on show without any update check
            // having run. The checker is null when that service is not built, and the settings are
            // then pictured without it.
            if (UpdateChecker *updates = w->services()->updateChecker()) {
                UpdateStatus status;
                status.latestVersion = QStringLiteral("2.0.0");
                status.releaseNotes = QStringLiteral("Faster till, signed updates and a cleaner sidebar.");
                updates->setStatus(status);
            }
            w->navigateTo(QStringLiteral("settings"));
            return nullptr;
        },
        [](MainWindow *w, VaultDatabase *) {
            // Names the installed version as the latest, so that the made-up release does not stay
            // on show in the pictures that follow.
            if (UpdateChecker *updates = w->services()->updateChecker()) {
                UpdateStatus status;
                status.latestVersion = QLatin1String(kInstalledVersion);
                updates->setStatus(status);
            }
        });
    // 34: a subcategory and a product in three sizes and colours.
    steps.push_back({name("/36_inventory_subcategories_and_variants.png"), 0, {QStringLiteral("inventory")},
                     [state](MainWindow *w, VaultDatabase *vault) -> QWidget * {
                         if (!state->seededVariants) {
                             const QString tenant = vault->currentTenantId();
                             InventoryCategory apparel;
                             apparel.id = QStringLiteral("walk-cat-apparel");
                             apparel.tenant_id = tenant;
                             apparel.name = QStringLiteral("Apparel & Footwear");
                             apparel.color = QStringLiteral("#6366F1");
                             vault->saveInventoryCategory(apparel, false);
                             InventoryCategory shirts;
                             shirts.id = QStringLiteral("walk-cat-shirts");
                             shirts.tenant_id = tenant;
                             shirts.name = QStringLiteral("Men's Dress Shirts");
                             shirts.color = QStringLiteral("#0EA5E9");
                             // Makes this a subcategory; its parent is saved first so that the id
                             // already exists.
                             shirts.parent_id = apparel.id;
                             vault->saveInventoryCategory(shirts, false);
                             InventoryItem shirt = walkProduct(vault, QStringLiteral("walk-shirt-oxford"),
                                                           QStringLiteral("Oxford Dress Shirt"), QStringLiteral("SHRT-OXF"),
                                                           QString(), 2400, 0);
                             shirt.category_id = shirts.id;
                             const auto variant = [](const char *id, const char *label, const char *sku,
                                                     const char *barcode, double price, double stock) {
                                 ProductVariant v;
                                 v.id = QLatin1String(id);
                                 // The labels contain a middle dot, which is two bytes in UTF-8.
                                 // Read as Latin-1, like the plain texts around it, it would turn
                                 // into two wrong characters.
                                 v.name = QString::fromUtf8(label);
                                 v.sku = QLatin1String(sku);
                                 v.barcode = QLatin1String(barcode);
                                 v.unit_price = price;
                                 v.cost_price = price * 0.6;
                                 v.stock_qty = stock;
                                 return v;
                             };
                             shirt.variants = {variant("v-s-sky", "S · Sky Blue", "SHRT-OXF-S-SKY", "616110700101", 2400, 12),
                                               variant("v-m-wht", "M · White", "SHRT-OXF-M-WHT", "616110700102", 2400, 18),
                                               variant("v-xl-nvy", "XL · Navy", "SHRT-OXF-XL-NVY", "616110700103", 2600, 7)};
                             // The sum of the variants' stock, 12 + 18 + 7. It is written by hand,
                             // so it has to follow any change to the three figures above.
                             shirt.stock_qty = 37;
                             vault->saveInventoryItem(shirt, false);
                             state->seededVariants = true;
                         }
                         w->navigateTo(QStringLiteral("inventory"));
                         waitWithEvents(240);
                         hideTopLevelNotices(w);
                         return nullptr;
                     },
                     nullptr, nullptr});
    // 35: a phone sold by its serial, a layaway of it and a repair on the bench.
    steps.push_back({name("/37_pos_layaway_jobcards_serials.png"), 0, pos,
                     [state](MainWindow *w, VaultDatabase *vault) -> QWidget * {
                         const QString tenant = vault->currentTenantId();
                         if (!state->seededSerials) {
                             InventoryItem phone = walkProduct(vault, QStringLiteral("walk-sam-a55"),
                                                           QStringLiteral("Samsung Galaxy A55"), QStringLiteral("SAM-A55"),
                                                           QString(), 48500, 0);
                             phone.track_serials = true;
                             phone.warranty_months = 12;
                             vault->saveInventoryItem(phone, false);
                             // The product is saved first, because the serials are registered
                             // under its id. The 12 repeats the warranty months set on the product
                             // above.
                             vault->registerProductSerial(tenant, phone.id, QString(),
                                                          {QStringLiteral("358911092234001"), QStringLiteral("358911092234002")},
                                                          12, true);
                             // Neither this plan nor the job card below gets a fixed id here, so
                             // the flag alone keeps the later passes from saving them again. The
                             // plan's total is its single line, one phone at 48,500.
                             LayawayPlan plan;
                             plan.customer_name = QStringLiteral("Wanjiku Kamau");
                             plan.customer_phone = QStringLiteral("+254 722 118 440");
                             DocumentLineItem line;
                             line.item_id = phone.id;
                             line.name = phone.name;
                             line.qty = 1;
                             line.unit_price = 48500;
                             plan.items = {line};
                             plan.total_amount = 48500;
                             vault->createLayawayPlan(tenant, plan, QStringLiteral("M-Pesa"), QString(), 15000);
                             ServiceJobCard card;
                             card.customer_name = QStringLiteral("Otieno Ouma");
                             card.customer_phone = QStringLiteral("+254 733 905 210");
                             card.asset_description = QStringLiteral("HP EliteBook 840 laptop");
                             card.reported_fault = QStringLiteral("No display after a fall");
                             card.status = QStringLiteral("received");
                             card.labour_charge = 4500;
                             vault->saveServiceJobCard(tenant, card, false);
                             state->seededSerials = true;
                         }
                         w->navigateTo(QStringLiteral("pos"));
                         waitWithEvents(240);
                         reloadTill(w);
                         // Scans one of the two serials registered above instead of the SKU, as
                         // the phone is sold by its serial number. The reload before it lets the
                         // till know the new product.
                         if (PosPage *till = tillOf(w)) till->handleScannedCode(QStringLiteral("358911092234001"));
                         waitWithEvents(220);
                         hideTopLevelNotices(w);
                         return nullptr;
                     },
                     nullptr, nullptr});
    // 36: a sales representative on the sale, a gift voucher and a dispatch.
    steps.push_back({name("/38_pos_promos_rep_safedrop.png"), 0, pos,
                     [state](MainWindow *w, VaultDatabase *vault) -> QWidget * {
                         const QString tenant = vault->currentTenantId();
                         // Used to save the staff member and again below to find the entry in the
                         // till's lists, so the two cannot drift apart.
                         const QString rep = QStringLiteral("Brian Kiprono");
                         if (!state->seededPromos) {
                             StaffMember member;
                             member.id = QStringLiteral("walk-staff-rep");
                             member.tenant_id = tenant;
                             member.name = rep;
                             member.employee_id = QStringLiteral("EMP-108");
                             member.position = QStringLiteral("Sales Executive");
                             member.department = QStringLiteral("Sales");
                             member.salary = 28000;
                             member.commission_rate = 5;
                             vault->saveStaffMember(member, false);
                             PromoVoucherRule voucher;
                             voucher.code = QStringLiteral("GIFT-2500");
                             voucher.title = QStringLiteral("Gift Voucher 2,500");
                             voucher.rule_type = QStringLiteral("gift_voucher");
                             voucher.value = 2500;
                             // Equal to the value, so the voucher still has its full 2,500 when it
                             // is entered at the till.
                             voucher.remaining_balance = 2500;
                             vault->savePromoVoucherRule(tenant, voucher);
                             DeliveryDispatch dispatch;
                             dispatch.customer_name = QStringLiteral("Achieng Odhiambo");
                             dispatch.customer_phone = QStringLiteral("+254 700 431 552");
                             dispatch.delivery_address = QStringLiteral("Kilimani, Argwings Kodhek Rd");
                             dispatch.rider_name = QStringLiteral("Kevin M.");
                             dispatch.delivery_fee = 250;
                             dispatch.cod_amount = 4800;
                             dispatch.status = QStringLiteral("dispatched");
                             dispatch.payment_method = QStringLiteral("Cash");
                             vault->saveDeliveryDispatch(tenant, dispatch);
                             state->seededPromos = true;
                         }
                         w->navigateTo(QStringLiteral("pos"));
                         waitWithEvents(240);
                         reloadTill(w);
                         // The list of representatives is not known by name, so every combo box of
                         // the till is searched for an entry containing the representative. The
                         // break ends the search of one box; the others are still looked through.
                         // The reload above comes first so that the new staff member can be
                         // listed.
                         if (PosPage *till = tillOf(w))
                             for (QComboBox *combo : till->findChildren<QComboBox *>())
                                 for (int i = 0; i < combo->count(); ++i)
                                     if (combo->itemText(i).contains(rep)) {
                                         combo->setCurrentIndex(i);
                                         break;
                                     }
                         // Either hint will do, and the first field that carries one of them gets
                         // the code. Enter is sent as well, so the code is applied and not just
                         // typed.
                         typeInto(tillField(w, {QStringLiteral("Voucher"), QStringLiteral("Promo")}),
                                  QStringLiteral("GIFT-2500"), true);
                         waitWithEvents(220);
                         hideTopLevelNotices(w);
                         return nullptr;
                     },
                     nullptr, nullptr});
    add("/39_inventory_autoreorder_header.png", 240, {QStringLiteral("inventory")}, navigation("inventory"));
    // 38: a weighed line from the scale's label, gas shells on deposit and a booking.
    steps.push_back({name("/40_pos_scale_containers_bookings.png"), 0, pos,
                     [state](MainWindow *w, VaultDatabase *vault) -> QWidget * {
                         const QString tenant = vault->currentTenantId();
                         if (!state->seededScale) {
                             // The code 01045 is both SKU and barcode, and it is contained in the
                             // label 2001045012507 scanned below. Change one and the other has to
                             // follow.
                             InventoryItem beef = walkProduct(vault, QStringLiteral("walk-scale-beef"),
                                                          QStringLiteral("Beef Steak (per kg)"), QStringLiteral("01045"),
                                                          QStringLiteral("01045"), 800, 40);
                             beef.unit = QStringLiteral("kg");
                             vault->saveInventoryItem(beef, false);
                             ReturnableContainer shells;
                             shells.customer_name = QStringLiteral("Mama Njeri Kiosk");
                             shells.customer_phone = QStringLiteral("+254 710 662 093");
                             shells.container_type = QStringLiteral("13kg Gas Cylinder Shell");
                             shells.qty_issued = 2;
                             shells.deposit_per_unit = 2500;
                             // Two shells at 2,500 each. The total is not worked out from the two
                             // fields above, so it must be kept in step with them.
                             shells.total_deposit_held = 5000;
                             shells.mode = QStringLiteral("deposit_paid");
                             vault->recordContainerDeposit(tenant, shells);
                             ServiceAppointment booking;
                             booking.customer_name = QStringLiteral("Faith Chebet");
                             booking.customer_phone = QStringLiteral("+254 720 554 310");
                             booking.service_title = QStringLiteral("Hair Braiding & Styling");
                             // Booked for the vault's current day, so the appointment is one of
                             // today whenever the walk runs.
                             booking.appointment_date = vault->today().toString(Qt::ISODate);
                             booking.start_time = QStringLiteral("14:00");
                             booking.duration_minutes = 45;
                             booking.service_price = 2500;
                             vault->saveServiceAppointment(tenant, booking);
                             state->seededScale = true;
                         }
                         w->navigateTo(QStringLiteral("pos"));
                         waitWithEvents(220);
                         reloadTill(w);
                         if (PosPage *till = tillOf(w)) till->handleScannedCode(QStringLiteral("2001045012507"));
                         waitWithEvents(220);
                         return nullptr;
                     },
                     nullptr, nullptr});
    add("/41_accounting_budgets_assets.png", 240, {QStringLiteral("accounting")}, navigation("accounting"),
        [](MainWindow *w, VaultDatabase *) {
            // Runs after the picture. The panels are picked by a colour in their style sheet and a
            // width of at most 519, not by name, so the search covers the whole window and not
            // just the accounting page.
            for (QWidget *panel : w->findChildren<QWidget *>())
                if (panel->styleSheet().contains(QLatin1String("#0F172A")) && panel->width() <= 519) panel->hide();
        });
    add("/42_analytics_executive_studio_header.png", 240, {QStringLiteral("analytics")}, navigation("analytics"));
    add("/43_customers_wallets_header.png", 240, {QStringLiteral("customers")}, navigation("customers"));
    add("/44_accounting_cheques_header.png", 240, {QStringLiteral("accounting")}, navigation("accounting"));
    add("/45_staff_advances_header.png", 240, {QStringLiteral("staff")}, navigation("staff"),
        [state, last](MainWindow *w, VaultDatabase *) {
            // The walk leaves the window as it found it: light, at its own size.
            if (!last) return;
            setTheme(w, false);
            // The size is invalid when the first step was never run, as when a caller runs a part
            // of the list; the window then keeps its present size.
            if (state->startSize.isValid()) w->resize(state->startSize);
            state->started = false;
            waitWithEvents(120);
        });
}

} // namespace

// Builds the name from three parts: stem, size, theme. "/01_overview_light.png" in a dark laptop
// pass becomes "/01_overview_1366x768_dark.png", and "/02_cloud_backups.png" in a light laptop
// pass becomes "/02_cloud_backups_1366x768.png". In a light pass at the walk's own size the name
// stays as it was. The differing names keep the passes from overwriting each other's pictures in
// one folder.
QString screenshotVariantName(const QString &file, bool dark, bool laptop)
{
    QString stem = file;
    if (stem.endsWith(QLatin1String(".png"))) stem.chop(4);
    QString theme;
    for (const char *tag : {"_light", "_dark"})
        if (stem.endsWith(QLatin1String(tag))) {
            // The tag is taken off the stem but remembered, so that the size can be put in front
            // of it.
            theme = QLatin1String(tag);
            stem.chop(theme.size());
        }
    // Replaces "_light" or adds the ending where there was none. In a light pass the name's own
    // tag stays, so "/05_overview_dark.png" keeps its ending there.
    if (dark) theme = QStringLiteral("_dark");
    return stem + (laptop ? QStringLiteral("_1366x768") : QString()) + theme + QStringLiteral(".png");
}

std::vector<ScreenshotStep> verificationSteps()
{
    std::vector<ScreenshotStep> steps;
    // One state for all four passes. The functions in the steps hold shares of it, so it lives on
    // after this call for as long as a step does. Copies of the list share it too and are not
    // independent walks.
    auto state = std::make_shared<WalkState>();
    // The light passes first and the dark ones after: a change of theme
    // restyles every page, so the walk changes it as seldom as it can.
    const Pass passes[] = {{false, false}, {false, true}, {true, true}, {true, false}};
    // The last pass is recognised by its address, so the loop has to take the elements by
    // reference; a copy would never compare equal and the window would not be restored.
    for (const Pass &pass : passes)
        addPass(steps, pass, state, &pass == &passes[std::size(passes) - 1]);
    return steps;
}

} // namespace solvanta
