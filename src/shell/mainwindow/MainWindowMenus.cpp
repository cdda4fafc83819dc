// The menu bar, rebuilt from the operator's permissions, the active business
// types, the theme and the interface language. An entry whose page, action or
// service is not built is left out; a menu left with no entry is not shown.
#include "shell/mainwindow/MainWindow.h"

#include "data/VaultDatabase.h"
#include "pages/interchange/QuickBooksImportDialog.h"
#include "platform/access/Permissions.h"
#include "platform/business/BusinessTypes.h"
#include "platform/localisation/UiTranslation.h"
#include "services/cloud/SyncEngine.h"
#include "shell/LockOverlay.h"
#include "shell/mainwindow/ShellServices.h"
#include "uikit/Glyphs.h"
#include "uikit/MakerContacts.h"
#include "uikit/Theme.h"
#include "uikit/about/AboutOverlay.h"
#include "uikit/help/HelpManualDialog.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QUrl>

namespace solvanta {

namespace {

// Menu entries carry no mnemonics: an "&" in a title is shown as written.
QString asWritten(const QString &text)
{
    // The argument is a const reference and replace() edits in place, so a copy is changed. Qt
    // menus read a single "&" as the mark of a mnemonic and "&&" as a literal one: "Documents &
    // LPOs" goes in as "Documents && LPOs" and is drawn with one ampersand.
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Callers pass the title already translated but not escaped, since the escaping happens here. An
// empty shortcut, written {} in the calls below, means none. With enabled false the entry is still
// listed, but greyed, and neither a click nor its shortcut runs the handler.
void addMenuAction(QMenu *menu, const QString &text, int codePoint, const QColor &colour,
                   const QKeySequence &shortcut, std::function<void()> handler, bool enabled = true)
{
    QAction *action = menu->addAction(glyphIcon(codePoint, colour, 13), asWritten(text));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    action->setEnabled(enabled);
    // The menu is the context object of the connection, so the handler is dropped together with
    // the menu. The wrapping lambda also discards the checked flag that triggered() carries.
    QObject::connect(action, &QAction::triggered, menu, [handler = std::move(handler)]() { handler(); });
}

// Leading, trailing and doubled separators of a menu whose entries were left out.
void tidySeparators(QMenu *menu)
{
    // The last action kept so far; null until an action that is not a separator has been met.
    QAction *previous = nullptr;
    // A copy of the list, so removing actions from the menu does not disturb the loop.
    const auto actions = menu->actions();
    for (QAction *a : actions) {
        // For separator, A, separator, separator, B, separator: the first goes because nothing was
        // kept before it, the fourth because the third was kept. The last one survives the loop,
        // as B stands before it, and is dealt with afterwards.
        if (a->isSeparator() && (!previous || previous->isSeparator())) {
            // removeAction() only detaches the action from the menu; it has to be deleted as well.
            menu->removeAction(a);
            delete a;
            continue;
        }
        previous = a;
    }
    // The loop leaves no two separators in a row, so at most one can be left at the end. A menu
    // that held nothing but separators comes out empty, which is what finish() tests for.
    if (previous && previous->isSeparator()) {
        menu->removeAction(previous);
        delete previous;
    }
}

// One "key=level;" piece per entry, so pos at 2 and staff at 0 read "pos=2;staff=0;". The text is
// only ever compared with an earlier one, not parsed back.
QString permissionsText(const PermissionMap &map)
{
    QString text;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        text += it.key() + QLatin1Char('=') + QString::number(it.value()) + QLatin1Char(';');
    return text;
}

} // namespace

// Joins the state the menu bar depends on into one text, so that rebuildMenuBar() can tell by a
// single comparison whether anything changed. A new condition in the menus that can change while
// the program runs needs its value in here too, or the bar keeps its old entries.
QString MainWindow::menuSignature() const
{
    if (!m_vault) return QString();
    // The bars keep neighbouring fields apart when some are empty. With pos=2 as the one
    // permission, language "en", the light theme, verticals off, no modules, role "Owner" and
    // neither operator nor override, the result is "pos=2;|en|l|-||owner||". The role is trimmed
    // and lowered as in the owner test below, so a change of case alone causes no rebuild.
    return permissionsText(m_vault->currentPermissions()) + QLatin1Char('|') + interfaceLanguage() +
           QLatin1Char('|') + (isDarkTheme() ? QLatin1Char('d') : QLatin1Char('l')) + QLatin1Char('|') +
           (enterpriseVerticalsEnabled(m_vault) ? QLatin1Char('e') : QLatin1Char('-')) + QLatin1Char('|') +
           activeBusinessModules(m_vault).join(QLatin1Char(',')) + QLatin1Char('|') +
           m_vault->loadUserProfile().role.trimmed().toLower() + QLatin1Char('|') + m_vault->activeOperatorStaffId() +
           QLatin1Char('|') + m_vault->activeRoleOverride();
}

// Builds the whole bar anew instead of patching entries, which keeps the rules for each entry in
// one place. Calling it often is cheap, because an unchanged signature ends it early.
void MainWindow::rebuildMenuBar()
{
    QMenuBar *bar = menuBar();
    if (!bar || !m_vault) return;
    const QString signature = menuSignature();
    // An empty bar is filled even when the signature matches, since the stored signature says what
    // was last built and not what the bar holds now.
    if (signature == m_appliedMenuSignature && !bar->actions().isEmpty()) return;
    m_appliedMenuSignature = signature;
    bar->clear();

    // One snapshot serves the whole build, so all menus are judged by the same permissions.
    const PermissionMap perms = m_vault->currentPermissions();
    auto lvl = [&](const char *key) { return permissionLevel(perms, QLatin1String(key)); };
    const QString lang = interfaceLanguage();
    // This local tr takes the place of the one inherited from QObject: the English text is the
    // lookup key for translateUi(). It captures by reference and, like the other helpers that do
    // so, may be used only while this function runs, not inside a click handler.
    auto tr = [&](const char *text) { return translateUi(QString::fromUtf8(text), lang); };
    // The shop reset is offered to the owner working the till, not to staff
    // handed the till or a role being previewed on the owner's account.
    const bool owner = m_vault->loadUserProfile().role.trimmed().toLower() == QLatin1String("owner") &&
                       m_vault->activeOperatorStaffId().isEmpty() && m_vault->activeRoleOverride().isEmpty();
    auto page = [&](const char *key) { return hasPage(QLatin1String(key)); };
    // Returns a handler that runs long after this function has ended, so the key is copied into a
    // QString held by value.
    auto go = [this](const char *key) {
        const QString k = QLatin1String(key);
        return [this, k]() { navigateTo(k); };
    };
    // Like go(), but runs an action once the page has been switched to. The order matters:
    // navigation comes first, so that the action follows on its own page. The argument is handed
    // on as it is, and may be empty.
    auto goThen = [this](const char *key, const char *action, const QString &argument) {
        const QString k = QLatin1String(key);
        const QString a = QLatin1String(action);
        return [this, k, a, argument]() {
            navigateTo(k);
            runPageAction(k, a, argument);
        };
    };
    // Asks whether a page offers a particular action, where page() asks only whether the page
    // exists.
    auto has = [&](const char *key, const char *action) {
        return pageHasAction(QLatin1String(key), QLatin1String(action));
    };
    // The leading "&" makes the first letter of the translated title its Alt key. Titles do not
    // pass through asWritten(), which would double that mark, so a literal ampersand must be
    // written "&&" by the caller, as in "Sales && POS".
    auto addMenu = [&](const char *title) { return bar->addMenu(QStringLiteral("&") + tr(title)); };
    // To be called after the last entry of a menu has been added. Tidying comes before the
    // emptiness test, because a menu with only separators left would otherwise count as filled.
    auto finish = [&](QMenu *menu) {
        tidySeparators(menu);
        if (menu->actions().isEmpty()) {
            bar->removeAction(menu->menuAction());
            menu->deleteLater();
        }
    };
    const QColor indigo(QStringLiteral("#4F46E5"));

    // File
    QMenu *file = addMenu("File");
    // The pattern for most entries: the page must exist and the operator's level for it must be
    // above 0.
    if (page("dashboard") && lvl("dashboard") > 0)
        addMenuAction(file, tr("Overview"), 0xF200, indigo, QKeySequence(QStringLiteral("Ctrl+1")), go("dashboard"));
    if (page("pos") && lvl("pos") > 0)
        addMenuAction(file, tr("Point of Sale"), 0xF788, QColor(QStringLiteral("#10B981")), QKeySequence(Qt::Key_F2),
                      go("pos"));
    // Reading documents is not enough here: documents.invoices must be exactly 2. The empty
    // argument names no document type, unlike the entries in the sales menu.
    if (has("documents", page_action::kNewDocument) && lvl("documents") >= 1 && lvl("documents.invoices") == 2)
        addMenuAction(file, tr("New Invoice / Document..."), 0xF571, QColor(QStringLiteral("#2563EB")),
                      QKeySequence::New, goThen("documents", page_action::kNewDocument, QString()));
    file->addSeparator();
    // Without services or without an engine the pointer is null and the entry is left out. Either
    // sync permission shows it, but it is enabled only with full access to sync.cloud, so a lesser
    // level sees it greyed.
    if (SyncEngine *sync = m_services ? m_services->syncEngine() : nullptr;
        sync && (lvl("sync") >= 1 || lvl("sync.cloud") >= 1)) {
        // The menu may outlive the engine. A QPointer turns null when its object is destroyed, so
        // a late click does nothing instead of reaching a dead object.
        QPointer<SyncEngine> engine(sync);
        addMenuAction(file, tr("Sync Now"), 0xF021, QColor(QStringLiteral("#6366F1")), QKeySequence::Save,
                      [engine]() {
                          if (engine) engine->synchronizeNow();
                      },
                      lvl("sync.cloud") == FullAccess);
    }
    if (page("sync") && (lvl("sync") >= 1 || lvl("sync.cloud") >= 1))
        addMenuAction(file, tr("Cloud & Backups"), 0xF0EE, QColor(QStringLiteral("#0EA5E9")), {}, go("sync"));
    // Governed by sync.backups alone, so it can appear for an operator who does not get the cloud
    // entry above.
    if (has("sync", page_action::kExportBackup) && lvl("sync.backups") > 0)
        addMenuAction(file, tr("Export Encrypted Backup (.bkp)..."), 0xF019, QColor(QStringLiteral("#059669")),
                      QKeySequence(QStringLiteral("Ctrl+B")), goThen("sync", page_action::kExportBackup, QString()));
    file->addSeparator();
    if (mayRunSetupWizard())
        addMenuAction(file, tr("Business Setup Wizard..."), 0xE2CA, QColor(QStringLiteral("#7C3AED")), {},
                      [this]() { openFirstLaunchWizard(); });
    if (page("settings") && lvl("settings") > 0)
        addMenuAction(file, tr("Settings"), 0xF1DE, QColor(QStringLiteral("#475569")),
                      QKeySequence(QStringLiteral("Ctrl+,")), go("settings"));
    file->addSeparator();
    // Listed whatever the permissions, as are locking, signing out and quitting, so an operator
    // with no rights at all can still hand over or leave. The File menu is therefore never empty.
    addMenuAction(file, tr("Switch Operator / Role..."), 0xF505, QColor(QStringLiteral("#0284C7")), {},
                  [this]() { openRoleSwitcher(); });
    if (m_setup.shiftCheckIn)
        addMenuAction(file, tr("Start / Manage Shift..."), 0xF017, QColor(QStringLiteral("#059669")), {},
                      [this]() { openShiftCheckIn(false); });
    addMenuAction(file, tr("Lock Screen"), 0xF023, QColor(QStringLiteral("#F59E0B")),
                  QKeySequence(QStringLiteral("Ctrl+L")), [this]() { lockScreen(); });
    file->addSeparator();
    addMenuAction(file, tr("Sign Out"), 0xF2F5, QColor(QStringLiteral("#EF4444")), {}, [this]() { signOut(); });
    // Goes through close(), so the window receives its usual close event.
    addMenuAction(file, tr("Quit"), 0xF00D, QColor(QStringLiteral("#DC2626")), QKeySequence::Quit,
                  [this]() { close(); });
    finish(file);

    // Sales && POS
    if (lvl("pos") >= 1 || lvl("documents") >= 1 || lvl("customers") >= 1) {
        // Any one of the three areas opens this menu. The live monitor entry further down does not
        // count towards that: sync.monitor alone does not bring up the menu.
        QMenu *sales = addMenu("Sales && POS");
        // Same target as in the File menu, but without F2. Qt treats one shortcut on two active
        // actions as ambiguous and triggers neither.
        if (page("pos") && lvl("pos") > 0)
            addMenuAction(sales, tr("Point of Sale"), 0xF788, QColor(QStringLiteral("#10B981")), {}, go("pos"));
        if (page("documents") && lvl("documents") > 0) {
            addMenuAction(sales, tr("Documents & LPOs"), 0xF571, indigo, QKeySequence(QStringLiteral("Ctrl+2")),
                          go("documents"));
            // The third argument tells the new-document action which type to start: "invoice",
            // "quote" or "purchase_order".
            if (has("documents", page_action::kNewDocument) && lvl("documents.invoices") == 2) {
                addMenuAction(sales, tr("New Invoice..."), 0xF067, QColor(QStringLiteral("#2563EB")), {},
                              goThen("documents", page_action::kNewDocument, QStringLiteral("invoice")));
                addMenuAction(sales, tr("New Quotation..."), 0xF15C, QColor(QStringLiteral("#7C3AED")), {},
                              goThen("documents", page_action::kNewDocument, QStringLiteral("quote")));
                addMenuAction(sales, tr("New Purchase Order (LPO)..."), 0xF0AE, QColor(QStringLiteral("#0891B2")),
                              {}, goThen("documents", page_action::kNewDocument, QStringLiteral("purchase_order")));
            }
            // Added without checking whether anything follows. If the lists below are left out,
            // this separator meets the next one or ends the menu, and finish() removes the
            // surplus.
            sales->addSeparator();
            // These two go to the documents page with the wanted list named after a colon in the
            // key, so they need no separate page action.
            if (has("documents", page_action::kShown)) {
                addMenuAction(sales, tr("Unpaid Invoices"), 0xF071, QColor(QStringLiteral("#D97706")), {},
                              [this]() { navigateTo(QStringLiteral("documents:unpaid")); });
                addMenuAction(sales, tr("Paid Invoices & Receipts"), 0xF058, QColor(QStringLiteral("#059669")), {},
                              [this]() { navigateTo(QStringLiteral("documents:paid")); });
            }
        }
        if (page("customers") && lvl("customers") > 0) {
            sales->addSeparator();
            addMenuAction(sales, tr("Customers"), 0xF0C0, QColor(QStringLiteral("#0EA5E9")),
                          QKeySequence(QStringLiteral("Ctrl+3")), go("customers"));
        }
        if (lvl("sync.monitor") > 0) {
            sales->addSeparator();
            addMenuAction(sales, tr("Live Phone Monitor (QR Pairing)..."), 0xF029, QColor(QStringLiteral("#6366F1")), {},
                          [this]() { openLiveMonitor(); });
        }
        finish(sales);
    }

    // Inventory
    if (page("inventory") && lvl("inventory") > 0) {
        // The first two entries have no condition of their own, so this menu always stays.
        // finish() matters here for the separator, which is left trailing when neither of the
        // optional actions exists.
        QMenu *inventory = addMenu("Inventory");
        addMenuAction(inventory, tr("Products & Stock"), 0xF468, indigo, QKeySequence(QStringLiteral("Ctrl+4")),
                      [this]() { navigateTo(QStringLiteral("inventory:all")); });
        addMenuAction(inventory, tr("Low Stock Items"), 0xF071, QColor(QStringLiteral("#F59E0B")), {},
                      [this]() { navigateTo(QStringLiteral("inventory:low")); });
        inventory->addSeparator();
        // The dots are appended after translation, so the lookup key is the title without them.
        if (has("inventory", page_action::kProductionBatches))
            addMenuAction(inventory, tr("Multi-Material Manufacturing & Recipe Costing") + QStringLiteral("..."),
                          0xF013, QColor(QStringLiteral("#7C3AED")), QKeySequence(QStringLiteral("Ctrl+M")),
                          goThen("inventory", page_action::kProductionBatches, QString()));
        if (has("inventory", page_action::kConsignmentLoadout))
            addMenuAction(inventory, tr("Van Loadouts & Supplier Consignment..."), 0xF0D1,
                          QColor(QStringLiteral("#0D9488")), {},
                          goThen("inventory", page_action::kConsignmentLoadout, QString()));
        finish(inventory);
    }

    // Finance && Team
    if (lvl("accounting") >= 1 || lvl("reports") >= 1 || lvl("analytics") >= 1 || lvl("staff") >= 1) {
        QMenu *finance = addMenu("Finance && Team");
        if (page("accounting") && lvl("accounting") > 0)
            addMenuAction(finance, tr("Accounting & Bills"), 0xF24E, indigo, QKeySequence(QStringLiteral("Ctrl+5")),
                          go("accounting"));
        if (page("reports") && lvl("reports") > 0)
            addMenuAction(finance, tr("Reports Center"), 0xF56C, QColor(QStringLiteral("#059669")),
                          QKeySequence(Qt::Key_F7), go("reports"));
        if (page("analytics") && lvl("analytics") > 0)
            addMenuAction(finance, tr("Analytics & FX"), 0xF201, QColor(QStringLiteral("#0284C7")),
                          QKeySequence(QStringLiteral("Ctrl+6")), go("analytics"));
        if (page("staff") && lvl("staff") > 0) {
            finance->addSeparator();
            addMenuAction(finance, tr("Team & Payroll"), 0xF508, QColor(QStringLiteral("#7C3AED")),
                          QKeySequence(QStringLiteral("Ctrl+7")), go("staff"));
            // Sits inside the staff block, so it needs a staff level above 0 as well as
            // settings.numbering, although it leads to a section of the settings page.
            if (has("settings", page_action::kSection) && lvl("settings.numbering") > 0)
                addMenuAction(finance, tr("Staff ID Numbering..."), 0xF2C1, QColor(QStringLiteral("#6366F1")), {},
                              goThen("settings", page_action::kSection, QStringLiteral("staff-ids")));
        }
        if (has("settings", page_action::kSection) && lvl("settings.fiscal") > 0) {
            finance->addSeparator();
            addMenuAction(finance, tr("KRA eTIMS & Fiscal Settings..."), 0xF3ED, QColor(QStringLiteral("#059669")),
                          {}, goThen("settings", page_action::kSection, QStringLiteral("tax")));
        }
        finish(finance);
    }

    // Modules
    QMenu *modules = addMenu("Modules");
    // Has no condition, so the Modules menu is shown even when no business type is active.
    addMenuAction(modules, tr("Quick Launch Feature Search..."), 0xF002, indigo,
                  QKeySequence(QStringLiteral("Ctrl+K")), [this]() { openQuickLauncher(); });
    if (page("modules") && enterpriseVerticalsEnabled(m_vault) &&
        (lvl("pos") >= 1 || lvl("inventory") >= 1 || lvl("documents") >= 1))
        addMenuAction(modules, tr("Industry Hub"), 0xF5FD, QColor(QStringLiteral("#7C3AED")), {}, go("modules"));
    if (lvl("modules.use") > 0) {
        // The list serves only as a filter. The submenus follow the order of the catalogue, not
        // the order in which types were activated.
        const QStringList active = activeBusinessModules(m_vault);
        bool separated = false;
        for (const BusinessType &type : businessTypeCatalog()) {
            if (!active.contains(type.id)) continue;
            // Pointers into the catalogue entry at hand, used only within this pass of the loop.
            std::vector<const BusinessModule *> usable;
            for (const BusinessModule &module : type.modules) {
                if (!isModuleLaunchable(module.id)) continue;
                // A module without a page key has no permission of its own to check and needs only
                // to be launchable; one with a key also needs a level above 0 for that page.
                if (module.pageKey.isEmpty() || permissionLevel(perms, module.pageKey) > 0) usable.push_back(&module);
            }
            // Skipped before the submenu is created, because finish() looks only at the top level
            // and would leave an empty submenu standing.
            if (usable.empty()) continue;
            // One separator before the first submenu, and none if no type has a usable module.
            // With three types shown there is still a single one.
            if (!separated) {
                modules->addSeparator();
                separated = true;
            }
            const QColor colour(type.accentColor);
            QMenu *sub =
                modules->addMenu(glyphIcon(type.iconCodePoint, colour, 13), asWritten(translateUi(type.title, lang)));
            for (const BusinessModule *module : usable) {
                // The id is copied for the handler, so a later click does not depend on the
                // pointer.
                const QString key = module->id;
                addMenuAction(sub, translateUi(module->title, lang), module->iconCodePoint, colour, {},
                              [this, key]() { launchBusinessShortcut(key); });
            }
        }
    }
    if (has("settings", page_action::kSection) && lvl("settings") >= 1 && lvl("modules.manage") == 2) {
        modules->addSeparator();
        addMenuAction(modules, tr("Manage Business Modules..."), 0xF1DE, QColor(QStringLiteral("#2563EB")), {},
                      goThen("settings", page_action::kSection, QStringLiteral("modules")));
    }
    finish(modules);

    // Tools
    QMenu *tools = addMenu("Tools");
    if (page("devices") && lvl("devices") > 0)
        addMenuAction(tools, tr("Devices & IoT"), 0xF519, QColor(QStringLiteral("#0EA5E9")),
                      QKeySequence(QStringLiteral("Ctrl+8")), go("devices"));
    if (has("settings", page_action::kSection) && lvl("settings.integrations") > 0)
        addMenuAction(tools, tr("SMS, WhatsApp, Paystack & QuickBooks..."), 0xF0E7, QColor(QStringLiteral("#6366F1")),
                      {}, goThen("settings", page_action::kSection, QStringLiteral("payments")));
    // Placed by its own check instead of a page and level, since the studio is a dialog and not a
    // page.
    if (mayOpenMigrationStudio(m_vault))
        addMenuAction(tools, tr("QuickBooks & Excel Migration Studio..."), 0xF021, QColor(QStringLiteral("#059669")),
                      {}, [this]() {
                          // exec() blocks until the dialog is closed, so it can live on the stack.
                          // The push callback has to be set before that, and the services are
                          // looked up at the moment of the click, not when the menu was built.
                          QuickBooksImportDialog studio(m_vault, this);
                          if (m_services) studio.setPushAfterImport(m_services->pushNowCallback());
                          studio.exec();
                      });
    tools->addSeparator();
    // Fixed at build time. The theme is part of the signature, so the next rebuild after a switch
    // turns both the wording and the icon round.
    const bool dark = isDarkTheme();
    addMenuAction(tools, tr(dark ? "Switch to Light Mode" : "Switch to Dark Mode"), dark ? 0xF185 : 0xF186,
                  QColor(QStringLiteral("#F59E0B")), QKeySequence(QStringLiteral("Ctrl+D")),
                  [this]() { toggleTheme(); });
    if (page("settings") && lvl("settings") > 0)
        addMenuAction(tools, tr("Language, Country & Currency..."), 0xF0AC, QColor(QStringLiteral("#10B981")), {},
                      go("settings"));
    // The role, the operator id and the role override behind this flag are all in the signature,
    // so the entry goes at the next rebuild after the till is handed over. The action is run
    // without navigating to the settings page first.
    if (owner && has("settings", page_action::kResetShop)) {
        tools->addSeparator();
        addMenuAction(tools, tr("Reset Shop Data (Start Afresh)") + QStringLiteral("..."), 0xF021,
                      QColor(QStringLiteral("#DC2626")), {},
                      [this]() { runPageAction(QStringLiteral("settings"), QLatin1String(page_action::kResetShop)); });
    }
    finish(tools);

    // Help
    QMenu *help = addMenu("Help");
    // Nothing in the Help menu depends on permissions. The chapters are picked by number, here 0,
    // 2 and 9, so reordering the manual means changing these calls too.
    addMenuAction(help, tr("User Guide & Documentation"), 0xF15C, indigo, QKeySequence(Qt::Key_F1),
                  [this]() { HelpManualDialog::openAtChapter(this, 0); });
    addMenuAction(help, tr("M-Pesa, POS & Cashbox Guide"), 0xF3CD, QColor(QStringLiteral("#059669")), {},
                  [this]() { HelpManualDialog::openAtChapter(this, 2); });
    addMenuAction(help, tr("Keyboard Shortcuts & Shop Reset Guide"), 0xF3ED, QColor(QStringLiteral("#DC2626")), {},
                  [this]() { HelpManualDialog::openAtChapter(this, 9); });
    help->addSeparator();
    // The second argument picks the part of the overlay: 0 here, then 1 for the terms, 2 for
    // privacy and 3 for the disclaimer further down. The numbers must stay in step with the
    // overlay.
    addMenuAction(help, tr("About & Support"), 0xF05A, QColor(QStringLiteral("#1D4ED8")), {},
                  [this]() { AboutOverlay::showOverlay(this, 0); });
    addMenuAction(help, tr("Check for Software Updates..."), 0xF0ED, QColor(QStringLiteral("#059669")), {},
                  [this]() { openSoftwareUpdaterDialog(true); });
    // The number is added after translation, so a new number does not change the lookup key.
    addMenuAction(help, tr("WhatsApp Support") + QStringLiteral(" (") + QLatin1String(maker::kSupportPhone) +
                            QLatin1Char(')'),
                  0xF4AD, QColor(QStringLiteral("#10B981")), {}, []() {
                      // The link uses its own constant of digits, separate from the number shown
                      // in the entry; both have to be changed together.
                      QUrl url(QStringLiteral("https://wa.me/") + QLatin1String(maker::kSupportWhatsAppDigits));
                      url.setQuery(QStringLiteral("text=") +
                                   QString::fromUtf8(QUrl::toPercentEncoding(
                                       QStringLiteral("Hello Orvane Works support, I need help with Solvanta "
                                                      "Desk."))));
                      // Hands the link to whatever the desktop has registered for web addresses.
                      QDesktopServices::openUrl(url);
                  });
    help->addSeparator();
    addMenuAction(help, tr("Terms of Service"), 0xF56C, QColor(QStringLiteral("#6366F1")), {},
                  [this]() { AboutOverlay::showOverlay(this, 1); });
    addMenuAction(help, tr("Privacy Policy"), 0xF3ED, QColor(QStringLiteral("#0EA5E9")), {},
                  [this]() { AboutOverlay::showOverlay(this, 2); });
    addMenuAction(help, tr("Disclaimer"), 0xF24E, QColor(QStringLiteral("#F59E0B")), {},
                  [this]() { AboutOverlay::showOverlay(this, 3); });
    finish(help);
    // A menu built behind the lock (a role or language change) is as locked as the one before.
    if (m_lock && m_lock->isLocked()) sealWindowActions(true);
}

} // namespace solvanta
