// Which business packs add their shortcuts to the left navigation. A switch
// acts at once; switching a pack off only hides its menus, never its records.
#include "pages/settings/SettingsPage.h"

#include "pages/settings/SettingsCards.h"
#include "data/VaultDatabase.h"
#include "platform/business/BusinessTypes.h"
#include "records/access/Permissions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/SharedWidgets.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Joins the title, badge and description of a pack with those of its modules into one lower-case
// string, so that a search also finds a pack by the name of a menu it adds. The spaces keep
// neighbouring words apart: "Rent" and "Monthly" become "rent monthly", not "rentmonthly".
// filterModuleCards lowers the query in the same way, and the match relies on both sides doing so.
QString cardSearchText(const BusinessType &type)
{
    QStringList parts = {type.title, type.badge, type.description};
    for (const BusinessModule &module : type.modules) parts << module.title << module.description;
    return parts.join(QLatin1Char(' ')).toLower();
}

} // namespace

// Builds the info panel, the status line, the search field, one card for each entry of the
// catalogue and the enterprise switch. It fills m_moduleSwitches and m_moduleCards as it goes and
// clears neither, so it must run once per page; buildSection sees to that. The content starts
// without a parent and goes to wrapInSettingsScroll together with m_sectionHost, which is set just
// for the time of this call.
QWidget *SettingsPage::buildModulesSection()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->setSpacing(14);

    layout->addWidget(createInfoPanel(
        QStringLiteral("Customize Your Left Navigation — Activate Only What Your Business Uses"),
        QStringLiteral("Core features (Overview, Point of Sale, Stock, Invoices/LPOs, Accounting, Customers, Staff & "
                       "Reports) are always active. Switch any business pack ON below to add its shortcuts "
                       "immediately to your left menu, or switch it OFF to keep your workspace clean."),
        QStringLiteral("Deactivating a module only hides its menus — your historical receipts, invoices, and "
                       "accounting ledger entries are never deleted."),
        0xF5FD, QStringLiteral("#2563EB"), content));

    // Created without text. buildSection calls updateModulesSegmentBadge once this method has
    // returned, and that fills it in.
    m_modulesStatus = new QLabel(content);
    m_modulesStatus->setWordWrap(true);
    m_modulesStatus->setStyleSheet(QStringLiteral(
        "QLabel { background-color: rgba(37, 99, 235, 0.08); border: 1px solid rgba(37, 99, 235, 0.22); "
        "border-radius: 10px; padding: 9px 14px; font-size: 12.5px; font-weight: 700; }"));
    layout->addWidget(m_modulesStatus);

    m_moduleSearch = new QLineEdit(content);
    m_moduleSearch->setPlaceholderText(QStringLiteral(
        "Live search business modules (e.g. restaurant, car wash, pharmacy, rent, school, church, tailoring)..."));
    m_moduleSearch->setMinimumHeight(38);
    m_moduleSearch->setClearButtonEnabled(true);
    addLineEditGlyph(m_moduleSearch, 61442, QColor(0x25, 0x63, 0xEB));
    // The clear button empties the field and so fires textChanged too, which brings the hidden
    // cards back.
    connect(m_moduleSearch, &QLineEdit::textChanged, this, &SettingsPage::filterModuleCards);
    layout->addWidget(m_moduleSearch);

    // Read once before the loop, so that the cards all start from the same list instead of asking
    // the vault again for each one.
    const QStringList active = activeBusinessModules(m_vault);
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    const std::vector<BusinessType> &catalogue = businessTypeCatalog();
    for (int i = 0; i < int(catalogue.size()); ++i) {
        const BusinessType &type = catalogue[size_t(i)];
        auto *card = new QFrame(content);
        card->setObjectName(QStringLiteral("Card"));
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(16, 14, 16, 14);
        cardLayout->setSpacing(8);

        auto *top = new QHBoxLayout;
        top->setSpacing(10);
        top->addWidget(createIconBadge(type.iconCodePoint, type.accentColor, 36, card), 0, Qt::AlignTop);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        auto *title = new QLabel(type.title, card);
        title->setStyleSheet(QStringLiteral("font-size: 13.5px; font-weight: 800; background: transparent;"));
        title->setWordWrap(true);
        auto *badge = new QLabel(type.badge, card);
        badge->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 700; color: %1; background: transparent;")
                                 .arg(type.accentColor));
        titles->addWidget(title);
        titles->addWidget(badge);
        top->addLayout(titles, 1);
        auto *toggle = new ModernToggle(QString(), card);
        toggle->setObjectName(QStringLiteral("module:") + type.id);
        // The state is set before the toggled signal is connected further down. In the other
        // order, building the section would run onBusinessModuleToggled for the active packs and
        // write them to the vault again.
        toggle->setChecked(active.contains(type.id));
        top->addWidget(toggle, 0, Qt::AlignTop);
        cardLayout->addLayout(top);

        auto *description = new QLabel(type.description, card);
        description->setObjectName(QStringLiteral("Muted"));
        description->setWordWrap(true);
        cardLayout->addWidget(description);

        QLabel *strip = nullptr;
        // A pack without modules adds no menu, and its card says so instead of showing an empty
        // list. The two strips also carry different object names.
        if (type.modules.empty()) {
            strip = new QLabel(QStringLiteral("Core Workspace Only — No extra vertical menus added"), card);
            strip->setObjectName(QStringLiteral("ModuleCoreStrip"));
        } else {
            QStringList menus;
            for (const BusinessModule &module : type.modules) menus << module.title;
            strip = new QLabel(QStringLiteral("Left Menu Added: ") + menus.join(QStringLiteral("  ·  ")), card);
            strip->setObjectName(QStringLiteral("ModuleMenuStrip"));
        }
        strip->setWordWrap(true);
        cardLayout->addWidget(strip);

        // The key is the pack's id, the same value that activeBusinessModules lists.
        // syncModuleSwitches depends on that to find the stored state of a switch.
        m_moduleSwitches.insert(type.id, toggle);
        m_moduleCards.push_back({card, cardSearchText(type)});
        // The click handler outlives this loop pass, so it gets its own copies of the id and title
        // rather than the loop's reference.
        const QString id = type.id;
        const QString typeTitle = type.title;
        connect(toggle, &ModernToggle::toggled, this,
                [this, id, typeTitle](bool on) { onBusinessModuleToggled(id, typeTitle, on); });
        // Two cards to a row, in catalogue order: entry 0 goes to row 0, column 0, and entry 5 to
        // row 2, column 1.
        grid->addWidget(card, i / 2, i % 2);
    }
    layout->addLayout(grid);

    auto *verticals = new QFrame(content);
    verticals->setObjectName(QStringLiteral("Card"));
    auto *row = new QHBoxLayout(verticals);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    row->addWidget(createIconBadge(0xF0E7, QStringLiteral("#6366F1"), 42, verticals), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *verticalsTitle =
        new QLabel(QStringLiteral("Advanced Enterprise Verticals (200+ Specialized Industrial Packs)"), verticals);
    verticalsTitle->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 800; background: transparent;"));
    verticalsTitle->setWordWrap(true);
    auto *verticalsText = new QLabel(
        QStringLiteral("OFF by default to keep Solvanta Desk uncluttered for everyday businesses. Turn ON only if you "
                       "operate a niche regulated enterprise (Aviation MRO, Marine Bunkering, Geothermal/Wind Power, "
                       "Mining/Quarrying, Telecom ISP/Fiber, Nuclear Medicine, or ISO Calibration Labs). Enabling "
                       "this adds 'Industry Hub' to your left sidebar and 'Modules (Ctrl+K)' to the top bar."),
        verticals);
    verticalsText->setObjectName(QStringLiteral("Muted"));
    verticalsText->setWordWrap(true);
    column->addWidget(verticalsTitle);
    column->addWidget(verticalsText);
    row->addLayout(column, 1);
    m_verticals = new ModernToggle(QString(), verticals);
    m_verticals->setObjectName(QStringLiteral("enterpriseVerticals"));
    // As with the packs, the stored state is set before the signal is connected, so that building
    // the section stores nothing.
    m_verticals->setChecked(enterpriseVerticalsEnabled(m_vault));
    connect(m_verticals, &ModernToggle::toggled, this, &SettingsPage::onVerticalsToggled);
    row->addWidget(m_verticals, 0, Qt::AlignVCenter);
    layout->addWidget(verticals);
    layout->addStretch(1);

    return wrapInSettingsScroll(content, m_sectionHost);
}

// Shows the cards whose search text contains the query as one unbroken phrase. " Car Wash " is
// trimmed and lowered to "car wash", which finds a card holding those two words side by side but
// not one that has them apart. An empty query shows every card. Hidden cards keep their place in
// the grid, so the others do not move into the gaps.
void SettingsPage::filterModuleCards(const QString &text)
{
    const QString query = text.trimmed().toLower();
    for (const ModuleCard &entry : m_moduleCards)
        entry.card->setVisible(query.isEmpty() || entry.searchText.contains(query));
}

// Makes the switches show what the vault holds, whatever was clicked. It may be called before the
// Modules section exists: the map is then empty and the loop does nothing, and the enterprise
// switch is checked for null.
void SettingsPage::syncModuleSwitches()
{
    const QStringList active = activeBusinessModules(m_vault);
    for (auto it = m_moduleSwitches.cbegin(); it != m_moduleSwitches.cend(); ++it) {
        if (it.value()->isChecked() == active.contains(it.key())) continue;
        // Without the blocker, setChecked would fire toggled, and the handler would take the
        // correction for a click and write to the vault again.
        const QSignalBlocker block(it.value());
        it.value()->setChecked(active.contains(it.key()));
    }
    if (m_verticals) {
        const QSignalBlocker block(m_verticals);
        m_verticals->setChecked(enterpriseVerticalsEnabled(m_vault));
    }
}

// Checks the rights at the moment of the click and shows the refusal itself, so callers just have
// to put the switch back. With the vault closed, level gives 0 and the answer is no.
// applySectionPermissions enables the switches by the same two rights, so a change to one place
// belongs in the other too.
bool SettingsPage::canManageModules()
{
    // The menus of the whole shop change: both the business settings and
    // the module management right are needed.
    if (level(QStringLiteral("settings.business")) == 2 && level(QStringLiteral("modules.manage")) == 2) return true;
    showToast(this, QStringLiteral("Not allowed"),
              QStringLiteral("Switching business modules needs Full Access to the business settings and to module "
                             "management."),
              true);
    return false;
}

// Runs after the switch has already moved on screen. The new state is stored, then the switches,
// badge and status line are read back from the vault, and success is announced last.
void SettingsPage::onBusinessModuleToggled(const QString &typeId, const QString &title, bool on)
{
    if (!canManageModules()) {
        syncModuleSwitches(); // the switch goes back to what is stored
        return;
    }
    const bool stored = setBusinessModuleActive(m_vault, typeId, on);
    // Done before the result is looked at, because it serves both outcomes: after a failed write
    // it returns the clicked switch to its stored position, and after a good one it finds that
    // switch already right.
    syncModuleSwitches();
    updateModulesSegmentBadge();
    if (!stored) {
        showToast(this, QStringLiteral("Module not changed"),
                  QStringLiteral("%1 could not be switched %2: the vault did not store it.")
                      .arg(title, on ? QStringLiteral("on") : QStringLiteral("off")),
                  true);
        return;
    }
    // Emitted once the vault holds the new state, so that a listener rebuilding the menu reads the
    // new list. A refused or failed change returns earlier and emits nothing.
    emit businessModulesChanged();
    showToast(this, (on ? QStringLiteral("Activated — ") : QStringLiteral("Deactivated — ")) + title,
              on ? QStringLiteral("Shortcuts added to your left navigation menu.")
                 : QStringLiteral("Menus hidden from your left navigation (all past records remain safe)."),
              false);
}

// Takes the same path as a pack switch: rights, store, read back, then announce. On refusal or
// failure, syncModuleSwitches returns m_verticals to its stored position without calling this
// method again.
void SettingsPage::onVerticalsToggled(bool on)
{
    if (!canManageModules()) {
        syncModuleSwitches();
        return;
    }
    const bool stored = setEnterpriseVerticalsEnabled(m_vault, on);
    syncModuleSwitches();
    updateModulesSegmentBadge();
    if (!stored) {
        showToast(this, QStringLiteral("Module not changed"),
                  QStringLiteral("The enterprise verticals could not be switched: the vault did not store it."), true);
        return;
    }
    emit businessModulesChanged();
    if (on)
        showToast(this, QStringLiteral("Enterprise Verticals Unlocked"),
                  QStringLiteral("Industry Hub & Ctrl+K Spotlight are now available."), false);
    else
        showToast(this, QStringLiteral("Enterprise Verticals Hidden"),
                  QStringLiteral("Industry Hub hidden — workspace returned to focused business modules."), false);
}

// Works out the text on the Modules segment and, once that section is built, its status line. Call
// it after anything that changes the stored packs or the enterprise switch.
void SettingsPage::updateModulesSegmentBadge()
{
    if (!m_segmentBar) return; // counted when the page is built
    const int count = int(activePackModules(m_vault).size());
    const bool verticals = enterpriseVerticalsEnabled(m_vault);
    // With no pack modules and the enterprise switch off, the badge reads "Core". Otherwise it is
    // the count, with a plus when the switch is on: 3 and off gives "3", 3 and on gives "3+", and
    // 0 and on gives "0+".
    m_modulesBadge = (count == 0 && !verticals)
                         ? QStringLiteral("Core")
                         : QString::number(count) + (verticals ? QStringLiteral("+") : QString());
    m_segmentBar->setSegmentBadge(ModulesSection, m_modulesBadge);
    // The status line belongs to a section that may not be built yet, while the badge must be
    // right from the start. That is why the badge is set first.
    if (!m_modulesStatus) return;
    QString list = activeBusinessModulesLabel(m_vault);
    if (list.isEmpty()) list = QStringLiteral("General Business (Core Workspace)");
    // The three values go in with a single arg call, so a percent sign inside the pack list is not
    // taken for another placeholder. The plural s is dropped for exactly one: "1 dynamic left-menu
    // shortcut", but "0" and "2" with "shortcuts".
    m_modulesStatus->setText(QStringLiteral("Active Right Now (%1 dynamic left-menu shortcut%2):  %3")
                                 .arg(QString::number(count), count == 1 ? QString() : QStringLiteral("s"),
                                      list));
}

} // namespace solvanta
