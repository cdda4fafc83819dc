// Business modules in the sidebar and the quick launcher, and the module view
// that hosts one desk at a time inside the window.
#include "shell/mainwindow/MainWindow.h"

#include "data/VaultDatabase.h"
#include "platform/access/Permissions.h"
#include "platform/business/BusinessTypes.h"
#include "uikit/KeyboardReturn.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/Navigation.h"
#include "uikit/SharedWidgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Turns the catalogue of business modules, filtered by active types, existing desks and the
// operator's permission levels, into sidebar groups, a pinned hub list and a search dialog. A
// click there leads through launchBusinessShortcut, or for hub entries directly, to
// launchEmbeddedModule, which switches to the module view, arms the dialog host and then runs the
// launcher. m_currentPageKey, m_currentModuleKey and m_embeddedDialog hold what is shown. A launch
// made while another desk is open is parked in the m_pending fields and resumes once that desk has
// closed. closeEmbeddedModule drops both the desk and a parked launch.
void clearLayout(QVBoxLayout *layout)
{
    // takeAt() hands the layout item over to the caller, hence the delete below; the widget is a
    // separate object and has to be disposed of by itself.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden at once, because deleteLater() only acts when control is back in the event
            // loop and the old rows would stay on screen beside the new ones. Deferring also lets
            // a rebuild start from a click on one of these very widgets.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace

// True when some desk for the module has an open function and its page is present. The sidebar and
// the quick launcher both filter with it, so neither offers an entry that leads nowhere.
bool MainWindow::isModuleLaunchable(const QString &moduleKey) const
{
    for (const DeskEntry &desk : m_setup.desks) {
        if (desk.moduleKey == moduleKey && desk.open && hasPage(desk.pageKey)) return true;
    }
    return false;
}

// Rebuilds the module groups from scratch, then the pinned hub list. Permissions are read once at
// the top, so the groups are judged by one snapshot. Does nothing until the vault and the sidebar
// widgets exist.
void MainWindow::rebuildBusinessModuleSidebar()
{
    if (!m_vault || !m_moduleContainer || !m_moduleLayout || !m_moduleHeader) return;
    const PermissionMap perms = m_vault->currentPermissions();
    auto lvl = [&](const QString &key) { return permissionLevel(perms, key); };
    // The hub needs no level of its own: level 1 on any one of pos, inventory or documents is
    // enough, provided verticals are enabled and the page exists.
    const bool hubAllowed = enterpriseVerticalsEnabled(m_vault) && hasPage(QStringLiteral("modules")) &&
                            (lvl(QStringLiteral("pos")) >= 1 || lvl(QStringLiteral("inventory")) >= 1 ||
                             lvl(QStringLiteral("documents")) >= 1);
    if (SidebarNavItem *hub = m_navItems.value(QStringLiteral("modules"))) hub->setVisible(hubAllowed);
    m_modulesButton->setVisible(hubAllowed);
    // An operator standing on the hub when it becomes forbidden is moved away, but only if the
    // dashboard is open to them. This runs before the entries are cleared, while the item pointers
    // navigateTo works through are still valid.
    if (m_currentPageKey == QLatin1String("modules") && !hubAllowed && lvl(QStringLiteral("dashboard")) >= 1)
        navigateTo(QStringLiteral("dashboard"));

    // The lookups hold plain pointers to the widgets about to be deleted, so they are emptied
    // together with the layout; later loops calling setActive() would otherwise touch dead items.
    m_moduleEntries.clear();
    m_moduleEntryByKey.clear();
    clearLayout(m_moduleLayout);

    // Without modules.use the list is empty, so no group is built and a catalogue module still on
    // screen is closed further down.
    const QStringList active =
        lvl(QStringLiteral("modules.use")) >= 1 ? activeBusinessModules(m_vault) : QStringList();
    QSet<QString> listed;
    int groups = 0;
    for (const BusinessType &type : businessTypeCatalog()) {
        if (!active.contains(type.id)) continue;
        std::vector<const BusinessModule *> visible;
        for (const BusinessModule &module : type.modules) {
            // A module whose desk is not built is not offered.
            if (!isModuleLaunchable(module.id)) continue;
            // A module that names no page depends on modules.use alone; one that names a page also
            // needs level 1 on it.
            if (module.pageKey.isEmpty() || lvl(module.pageKey) >= 1) {
                // Pointers into the catalogue, used only within this turn of the loop. What has to
                // live longer, such as the click handlers, copies the id instead.
                visible.push_back(&module);
                listed.insert(module.id);
            }
        }
        if (visible.empty()) continue;
        // Groups start open, and a fold is remembered by type id across rebuilds. The group
        // holding the current module is forced open and stored that way, so the active entry
        // cannot hide in a folded group.
        bool expanded = m_groupExpanded.value(type.id, true);
        for (const BusinessModule *m : visible) {
            if (m->id == m_currentModuleKey) expanded = true;
        }
        m_groupExpanded.insert(type.id, expanded);

        auto *group = new QWidget(m_moduleContainer);
        group->setObjectName(QStringLiteral("TransparentWrap"));
        group->setProperty("sd_business_type", type.id);
        auto *groupLayout = new QVBoxLayout(group);
        groupLayout->setContentsMargins(0, 2, 0, 2);
        groupLayout->setSpacing(2);
        auto *header = new QPushButton(group);
        header->setObjectName(QStringLiteral("ModuleGroupHeader"));
        header->setFixedHeight(36);
        header->setCursor(Qt::PointingHandCursor);
        header->setToolTip(type.description);
        header->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: "
                                             "9px; text-align: left; }QPushButton:hover { background: rgba(37, "
                                             "99, 235, 0.08); }"));
        auto *headerLayout = new QHBoxLayout(header);
        headerLayout->setContentsMargins(12, 0, 10, 0);
        headerLayout->setSpacing(9);
        headerLayout->addWidget(createInlineGlyphIcon(type.iconCodePoint, type.accentColor, 14, header));
        auto *title = new QLabel(type.shortTitle, header);
        title->setStyleSheet(QStringLiteral("font-size: 12.5px; font-weight: 800; background: transparent;"));
        headerLayout->addWidget(title, 1);
        auto *chevron = new QLabel(header);
        chevron->setFixedSize(14, 14);
        // The click handler below picks from the same pair of glyphs; change both together, or the
        // arrow will differ between a rebuild and a click.
        chevron->setPixmap(glyphPixmap(expanded ? 0xF078 : 0xF054, QColor(QStringLiteral("#64748B")), 10, 2.0));
        headerLayout->addWidget(chevron);
        groupLayout->addWidget(header);

        auto *entries = new QWidget(group);
        entries->setObjectName(QStringLiteral("TransparentWrap"));
        auto *entriesLayout = new QVBoxLayout(entries);
        entriesLayout->setContentsMargins(6, 0, 0, 2);
        entriesLayout->setSpacing(1);
        for (const BusinessModule *module : visible) {
            auto *item = new SidebarNavItem(module->title, module->iconCodePoint, QString(), entries);
            item->setObjectName(QStringLiteral("module:") + module->id);
            item->setCompact(true);
            item->setToolTip(module->description);
            item->setActive(m_currentPageKey == QLatin1String("module_view") && m_currentModuleKey == module->id);
            const QString key = module->id;
            connect(item, &SidebarNavItem::clicked, this, [this, key]() { launchBusinessShortcut(key); });
            entriesLayout->addWidget(item);
            m_moduleEntries.append(item);
            m_moduleEntryByKey.insert(key, item);
        }
        entries->setVisible(expanded);
        groupLayout->addWidget(entries);
        const QString typeId = type.id;
        // entries and chevron may be captured as plain pointers because they sit in the same group
        // widget as the header: they are deleted together, and the connection ends with the
        // header.
        connect(header, &QPushButton::clicked, this, [this, typeId, entries, chevron]() {
            const bool open = !entries->isVisible();
            entries->setVisible(open);
            m_groupExpanded.insert(typeId, open);
            chevron->setPixmap(glyphPixmap(open ? 0xF078 : 0xF054, QColor(QStringLiteral("#64748B")), 10, 2.0));
        });
        m_moduleLayout->addWidget(group);
        ++groups;
    }

    // The module on screen may have dropped out of the list, for example after a role change or
    // when its type was deactivated. It is closed first; without access to the dashboard no other
    // page is chosen here.
    if (m_currentPageKey == QLatin1String("module_view") && !m_currentModuleKey.isEmpty() &&
        !listed.contains(m_currentModuleKey)) {
        closeEmbeddedModule();
        if (lvl(QStringLiteral("dashboard")) >= 1) navigateTo(QStringLiteral("dashboard"));
    }
    m_moduleHeader->setVisible(groups > 0);
    m_moduleGroupCount = groups;
    applyModuleSectionFold();
    rebuildHubModuleSidebar();
}

// Lists the modules pinned in the hub as sidebar entries. The old entries are cleared before the
// conditions are checked, so leaving early cannot keep pointers to deleted items.
void MainWindow::rebuildHubModuleSidebar()
{
    const PageEntry *hubEntry = entryFor(QStringLiteral("modules"));
    if (!m_vault || !m_hubContainer || !m_hubLayout) return;
    m_hubEntries.clear();
    m_hubEntryByKey.clear();
    clearLayout(m_hubLayout);
    const bool show = hubEntry && hubEntry->pinnedHubModules && hasPage(QStringLiteral("modules")) &&
                      enterpriseVerticalsEnabled(m_vault) && level(QStringLiteral("modules.use")) >= 1 &&
                      (level(QStringLiteral("pos")) >= 1 || level(QStringLiteral("inventory")) >= 1 ||
                       level(QStringLiteral("documents")) >= 1);
    // The hub lists its pinned modules: it is built only when they show.
    QWidget *hubPage = show ? page(QStringLiteral("modules")) : nullptr;
    if (!hubPage) {
        m_hubContainer->hide();
        return;
    }
    QSet<QString> listed;
    for (const HubModuleEntry &entry : hubEntry->pinnedHubModules(hubPage)) {
        QString label = entry.title;
        const int paren = label.lastIndexOf(QLatin1Char('('));
        // Drops a trailing bracket only when enough text stands before it. "Pharmacy Desk (Rx)"
        // has its bracket at index 14 and becomes "Pharmacy Desk"; "Rental (Daily)" has it at 7
        // and stays whole.
        if (paren > 8) label = label.left(paren).trimmed();
        // Up to 26 characters fit unchanged. A label of 27 is cut to 24 plus the ellipsis, 25 in
        // all; the tooltip still carries the full title.
        if (label.size() > 26) label = label.left(24).trimmed() + QStringLiteral("…");
        // The prefix keeps pinned entries apart from catalogue ids. launchEmbeddedModule relies on
        // it to decide whether a parked launch must keep its own launcher.
        const QString key = QStringLiteral("hub:") + entry.key;
        listed.insert(key);
        auto *item = new SidebarNavItem(label, 0xF5FD, QString(), m_hubContainer);
        item->setObjectName(key);
        item->setCompact(true);
        item->setToolTip(QStringLiteral("[%1] %2 — Click to open in workspace").arg(entry.code, entry.title));
        item->setActive(m_currentPageKey == QLatin1String("module_view") && m_currentModuleKey == key);
        const QString title = entry.title;
        const std::function<void()> launcher = entry.launcher;
        connect(item, &SidebarNavItem::clicked, this, [this, key, title, launcher]() {
            // The level is read at the click, not when the entry was built; anything below 2 opens
            // the desk for viewing only.
            launchEmbeddedModule(key, title, launcher, level(QStringLiteral("modules.use")) < 2);
        });
        m_hubLayout->addWidget(item);
        m_hubEntries.append(item);
        m_hubEntryByKey.insert(key, item);
    }
    // A pinned module that was unpinned while open is closed, and the operator returns to the hub
    // it came from.
    if (m_currentPageKey == QLatin1String("module_view") && m_currentModuleKey.startsWith(QLatin1String("hub:")) &&
        !listed.contains(m_currentModuleKey)) {
        closeEmbeddedModule();
        navigateTo(QStringLiteral("modules"));
    }
    m_hubContainer->setVisible(!m_hubEntries.isEmpty());
}

// Lets the hub show its own launcher when verticals are enabled and it handles the action.
// Otherwise a modal dialog is built here, and the choice is carried out after it closes.
void MainWindow::openQuickLauncher()
{
    if (!m_vault) return;
    if (enterpriseVerticalsEnabled(m_vault) && runPageAction(QStringLiteral("modules"),
                                                             QLatin1String(page_action::kQuickLauncher)))
        return;

    std::vector<BusinessModule> modules;
    // Remembered apart from the filtered list: packs can be active although none of their modules
    // has a desk. The list is then empty, but the texts must not claim that no pack is active.
    const bool anyActive = !activePackModules(m_vault).empty();
    for (const BusinessModule &module : activePackModules(m_vault)) {
        if (isModuleLaunchable(module.id)) modules.push_back(module);
    }

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("QuickLauncher"));
    dialog.setWindowTitle(QStringLiteral("Quick Launch — Active Business Modules (Ctrl+K)"));
    dialog.setMinimumSize(560, 400);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    auto *intro = new QLabel(modules.empty() && !anyActive
                                 ? QStringLiteral("You are currently in General Business (Clean Core Workspace) mode.")
                                 : QStringLiteral("Type to live-filter and jump straight to any feature in your "
                                                  "active business modules:"),
                             &dialog);
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("font-size: 13.5px; font-weight: 700;"));
    layout->addWidget(intro);
    auto *search = new QLineEdit(&dialog);
    search->setObjectName(QStringLiteral("QuickLauncherSearch"));
    search->setPlaceholderText(QStringLiteral("Live search active modules (e.g. tables, layaway, rent, wash, rx)..."));
    search->setMinimumHeight(38);
    search->setClearButtonEnabled(true);
    addLineEditGlyph(search, 0xF002, QColor(QStringLiteral("#2563EB")));
    search->setVisible(!modules.empty());
    layout->addWidget(search);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("QuickLauncherList"));
    list->setWordWrap(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSpacing(3);
    layout->addWidget(list, 1);
    auto *buttons = new QHBoxLayout;
    auto *manage = new QPushButton(QStringLiteral("  Manage Business Modules..."), &dialog);
    manage->setIcon(glyphIcon(0xF1DE, QColor(QStringLiteral("#2563EB")), 13));
    manage->setCursor(Qt::PointingHandCursor);
    manage->setVisible(pageHasAction(QStringLiteral("settings"), QLatin1String(page_action::kSection)));
    buttons->addWidget(manage);
    buttons->addStretch(1);
    auto *open = new QPushButton(QStringLiteral("Open Selected"), &dialog);
    open->setObjectName(QStringLiteral("PrimaryBtn"));
    open->setEnabled(!modules.empty());
    buttons->addWidget(open);
    auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Refills the list for a query, trimmed and without regard to case, matching title or
    // description: " RENT " finds "Equipment Rental". An empty query lists every launchable
    // module.
    auto refill = [&modules, list, anyActive](const QString &query) {
        list->clear();
        const QString q = query.trimmed().toLower();
        for (const BusinessModule &module : modules) {
            if (!q.isEmpty() && !module.title.toLower().contains(q) && !module.description.toLower().contains(q))
                continue;
            auto *item = new QListWidgetItem(glyphIcon(module.iconCodePoint, QColor(QStringLiteral("#2563EB")), 15),
                                             module.title + QStringLiteral("  —  ") + module.description, list);
            item->setData(Qt::UserRole, module.id);
        }
        if (list->count() > 0) {
            // openCurrent acts on the current row, so the first hit is selected after each change
            // of the query.
            list->setCurrentRow(0);
            return;
        }
        auto *placeholder = new QListWidgetItem(
            glyphIcon(0xF5FD, QColor(QStringLiteral("#64748B")), 15),
            modules.empty() && !anyActive ? QStringLiteral("No extra industry modules active yet. Click 'Manage "
                                                           "Business Modules' below to activate any pack.")
                                          : QStringLiteral("No active modules match that search."),
            list);
        // Without flags the row cannot be selected, and it carries no module id, so openCurrent
        // ignores it even if it is asked to open it.
        placeholder->setFlags(Qt::NoItemFlags);
    };
    refill(QString());
    QString chosen;
    auto openCurrent = [&]() {
        QListWidgetItem *item = list->currentItem();
        if (!item) return;
        const QString key = item->data(Qt::UserRole).toString();
        if (key.isEmpty()) return;
        // Only the id is noted here. The launch waits until exec() has returned, so a desk does
        // not open from inside the launcher's own modal loop.
        chosen = key;
        dialog.accept();
    };
    connect(search, &QLineEdit::textChanged, &dialog, refill);
    connect(search, &QLineEdit::returnPressed, &dialog, openCurrent);
    connect(open, &QPushButton::clicked, &dialog, openCurrent);
    connect(list, &QListWidget::itemDoubleClicked, &dialog, openCurrent);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    bool manageWanted = false;
    connect(manage, &QPushButton::clicked, &dialog, [&]() {
        manageWanted = true;
        dialog.accept();
    });
    // The dialog is not on screen yet, so isVisible() is still false at this point and the module
    // list decides about the focus.
    if (search->isVisible() || !modules.empty()) search->setFocus();
    {
        // The extra block ends this object's life as soon as the dialog closes, before a page or
        // module is opened below.
        const KeyboardReturn keyboard;
        dialog.exec();
    }
    if (manageWanted) {
        navigateTo(QStringLiteral("settings"));
        // Comes after navigateTo, which runs the page's shown action itself; the request for the
        // section has to be the later of the two.
        runPageAction(QStringLiteral("settings"), QLatin1String(page_action::kSection), QStringLiteral("modules"));
    } else if (!chosen.isEmpty()) {
        launchBusinessShortcut(chosen);
    }
}

// Shows a desk in the module view, or parks the request if another desk is open. Asking for the
// module already open changes nothing, while an empty key is never taken for a repeat.
void MainWindow::launchEmbeddedModule(const QString &key, const QString &title, std::function<void()> launcher,
                                      bool viewOnly)
{
    if (!m_vault || !m_moduleView || !m_moduleViewLayout || !launcher) return;
    if (!key.isEmpty() && m_embeddedDialog && key == m_currentModuleKey) return;
    if (m_embeddedDialog) {
        m_pendingKey = key;
        // For a catalogue module the key is enough: launchBusinessShortcut looks up title and
        // launcher again and checks the permissions anew. Hub entries and launches without a key
        // cannot be looked up, so theirs are kept.
        if (!key.isEmpty() && !key.startsWith(QLatin1String("hub:"))) {
            m_pendingTitle.clear();
            m_pendingLauncher = nullptr;
        } else {
            m_pendingTitle = title;
            m_pendingLauncher = std::move(launcher);
        }
        QPointer<QDialog> dialog = m_embeddedDialog;
        // Cleared before accept(), so code that runs while the dialog closes no longer sees an
        // open desk. The local guarded pointer keeps hold of the dialog for the call.
        m_embeddedDialog.clear();
        dialog->accept();
        return;
    }

    m_currentPageKey = QStringLiteral("module_view");
    m_currentModuleKey = key;
    for (SidebarNavItem *item : std::as_const(m_navItems))
        item->setActive(false);
    for (SidebarNavItem *item : std::as_const(m_moduleEntries))
        item->setActive(false);
    for (SidebarNavItem *item : std::as_const(m_hubEntries))
        item->setActive(false);
    if (!key.isEmpty()) {
        // The key is sought among the catalogue entries first and then among the pinned ones; a
        // module without a sidebar entry simply highlights nothing.
        if (SidebarNavItem *item = m_moduleEntryByKey.value(key, m_hubEntryByKey.value(key))) item->setActive(true);
    }
    setPageTitle(title, false);
    m_viewOnlyPill->setVisible(viewOnly);
    m_stack->fadeToIndex(m_pageIndex.value(QStringLiteral("module_view")));

    QPointer<MainWindow> self(this);
    // The host is armed before the launcher runs, so that it is ready when the desk opens its
    // dialog. The callbacks hold the window weakly because they can be called after it is gone.
    armModuleDialogHost(
        m_moduleView, m_moduleViewLayout, [self](QDialog *dialog) {
            if (self) self->m_embeddedDialog = dialog;
        },
        [self]() {
            if (!self) return;
            self->m_embeddedDialog.clear();
            // Taking the parked request out also empties the fields, so it is started once and not
            // again when the next desk closes.
            const QString pendingKey = std::exchange(self->m_pendingKey, QString());
            const QString pendingTitle = std::exchange(self->m_pendingTitle, QString());
            std::function<void()> pendingLauncher = std::exchange(self->m_pendingLauncher, nullptr);
            if (!pendingKey.isEmpty() && !pendingKey.startsWith(QLatin1String("hub:"))) {
                // Started from the event loop, after the closing dialog's calls have unwound. The
                // window is the timer's context, so the launch is dropped if the window is
                // destroyed first.
                QTimer::singleShot(0, self, [self, pendingKey]() {
                    if (self) self->launchBusinessShortcut(pendingKey);
                });
            } else if (pendingLauncher) {
                QTimer::singleShot(0, self, [self, pendingKey, pendingTitle, pendingLauncher]() {
                    if (self)
                        self->launchEmbeddedModule(pendingKey, pendingTitle, pendingLauncher,
                                                   self->level(QStringLiteral("modules.use")) <= 1);
                });
            }
        },
        viewOnly);
    launcher();
}

// Opens a catalogue module by id after checking modules.use and then the module's own page. The
// checks are repeated here because parked launches and the quick launcher also arrive by this way.
void MainWindow::launchBusinessShortcut(const QString &key)
{
    if (!m_vault) return;
    if (level(QStringLiteral("modules.use")) < 1) {
        showToast(this, QStringLiteral("Access restricted"), QStringLiteral("Business Modules are locked for your role."),
                  true);
        return;
    }
    QString title = QStringLiteral("Business Module");
    QString pageKey;
    for (const BusinessType &type : businessTypeCatalog()) {
        for (const BusinessModule &module : type.modules) {
            // The search runs on after a match, so for an id listed under two types the last one
            // supplies title and page. An unknown id keeps the general title and has no page to
            // check.
            if (module.id == key) {
                title = module.title;
                pageKey = module.pageKey;
            }
        }
    }
    if (!pageKey.isEmpty() && level(pageKey) < 1) {
        showToast(this, QStringLiteral("Access restricted"),
                  QStringLiteral("Your role does not have permission to view ") + title + QStringLiteral("."), true);
        return;
    }
    // The weaker of the two levels decides: modules.use at 2 with the page at 1 gives view only,
    // both at 2 allow editing. Without a page only modules.use counts.
    const bool viewOnly = level(QStringLiteral("modules.use")) <= 1 || (!pageKey.isEmpty() && level(pageKey) <= 1);
    std::function<void()> launcher;
    for (const DeskEntry &desk : m_setup.desks) {
        if (desk.moduleKey != key || !desk.open) continue;
        // May build the page that owns the desk. If that yields nothing, the next desk with the
        // same module key is tried.
        QWidget *owner = page(desk.pageKey);
        if (!owner) continue;
        const auto open = desk.open;
        // The launcher refers to the page weakly and does nothing if the page has been destroyed
        // before it runs.
        QPointer<QWidget> guard(owner);
        launcher = [guard, open]() {
            if (guard) open(guard);
        };
        break;
    }
    if (!launcher) return;
    launchEmbeddedModule(key, title, launcher, viewOnly);
}

// Ends the module view's desk without starting a parked one. navigateTo calls it before each page
// switch, so it must also work with nothing open. The current page key is left for the caller to
// set.
void MainWindow::closeEmbeddedModule()
{
    disarmModuleDialogHost();
    // Emptied before the dialog is accepted below, so its closing finds no parked launch to resume
    // over the page being opened.
    m_pendingKey.clear();
    m_pendingTitle.clear();
    m_pendingLauncher = nullptr;
    m_currentModuleKey.clear();
    for (SidebarNavItem *item : std::as_const(m_moduleEntries))
        item->setActive(false);
    for (SidebarNavItem *item : std::as_const(m_hubEntries))
        item->setActive(false);
    if (m_embeddedDialog) {
        QPointer<QDialog> dialog = m_embeddedDialog;
        m_embeddedDialog.clear();
        dialog->accept();
    }
}

} // namespace solvanta
