// Page navigation and the operator's permissions over the whole shell.
#include "shell/mainwindow/MainWindow.h"

#include "data/VaultDatabase.h"
#include "platform/access/Permissions.h"
#include "platform/business/BusinessTypes.h"
#include "platform/localisation/UiTranslation.h"
#include "services/cloud/SyncEngine.h"
#include "shell/mainwindow/ShellServices.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/Navigation.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace solvanta {

namespace {

const char *const kGroups[3] = {kGroupDailySales, kGroupManagement, kGroupWorkspace};
// How often the idle builder looks again while a page fades in.
constexpr int kIdleLookWhileFadingMs = 20;

} // namespace

bool MainWindow::mayOpenPage(const QString &pageKey) const
{
    if (!m_vault) return true;
    const PermissionMap perms = m_vault->currentPermissions();
    if (pageKey == QLatin1String("modules") && enterpriseVerticalsEnabled(m_vault) &&
        (permissionLevel(perms, QStringLiteral("pos")) >= 1 ||
         permissionLevel(perms, QStringLiteral("inventory")) >= 1 ||
         permissionLevel(perms, QStringLiteral("documents")) >= 1))
        return true;
    const PageEntry *entry = entryFor(pageKey);
    return permissionLevel(perms, entry ? entry->permission() : pageKey) > 0;
}

void MainWindow::buildNextPageWhileIdle()
{
    if (m_signingOut) {
        m_idlePageBuilder->stop();
        return;
    }
    // A page fading in is drawn first and its frames come on time: no page
    // is built or made ready in between, and the builder looks again at
    // about the pace of the frames.
    if (m_stack->isFading()) {
        if (m_idlePageBuilder->interval() != kIdleLookWhileFadingMs)
            m_idlePageBuilder->setInterval(kIdleLookWhileFadingMs);
        return;
    }
    if (m_idlePageBuilder->interval() != 0) m_idlePageBuilder->setInterval(0);
    for (const QString &key : shellPageOrder()) {
        if (!hasPage(key) || isPageBuilt(key) || !mayOpenPage(key)) continue;
        page(key);
        return; // one page a turn: the window answers in between
    }
    // Every page built: each one never shown is made ready to show, one a
    // turn. Its first switch would otherwise style, lay out and measure all
    // its widgets and load the fonts its texts need, before its first paint.
    for (const QString &key : shellPageOrder()) {
        if (m_readyToShow.contains(key) || !isPageBuilt(key) || !mayOpenPage(key)) continue;
        // Looked at again once the catalogue has landed.
        const PageEntry *entry = entryFor(key);
        if (m_catalogueArriving && entry && entry->readyAfterCatalogue && key != m_currentPageKey) continue;
        if (key == m_currentPageKey) {
            m_readyToShow.insert(key);
            continue;
        }
        makeReadyToShow(key);
        return;
    }
    m_idlePageBuilder->stop();
}

void MainWindow::makeReadyToShow(const QString &key)
{
    if (!page(key)) return;
    m_readyToShow.insert(key);
    runPageAction(key, QLatin1String(page_action::kPrepare));
    m_stack->prepareToShow(m_pageIndex.value(key));
}

void MainWindow::navigateTo(const QString &key)
{
    const int colon = key.indexOf(QLatin1Char(':'));
    const QString pageKey = colon >= 0 ? key.left(colon) : key;
    const QString filter = colon >= 0 ? key.mid(colon + 1) : QString();
    if (!hasPage(pageKey)) return;

    if (!mayOpenPage(pageKey)) {
        showToast(this, QStringLiteral("Section locked"),
                  QStringLiteral("Your current role does not have access to this menu."), true);
        return;
    }

    // Built here on its first showing.
    if (!page(pageKey)) return;
    closeEmbeddedModule();
    m_currentPageKey = pageKey;
    m_readyToShow.insert(pageKey);
    m_stack->fadeToIndex(m_pageIndex.value(pageKey));
    setPageTitle(m_pageTitles.value(pageKey, QStringLiteral("Overview")), true);
    refreshViewOnlyBadge();
    for (auto it = m_navItems.constBegin(); it != m_navItems.constEnd(); ++it)
        it.value()->setActive(it.key() == pageKey);
    runPageAction(pageKey, QLatin1String(page_action::kShown), filter);
}

void MainWindow::refreshViewOnlyBadge()
{
    if (!m_vault || !m_viewOnlyPill) return;
    const PageEntry *entry = entryFor(m_currentPageKey);
    const QString key = entry ? entry->permission() : m_currentPageKey;
    m_viewOnlyPill->setVisible(m_pages.contains(m_currentPageKey) && level(key) == ViewOnly);
}

void MainWindow::applyShellPermissions()
{
    if (!m_vault) return;
    const PermissionMap perms = m_vault->currentPermissions();
    auto lvl = [&](const QString &key) { return permissionLevel(perms, key); };

    const QString roleLabel = m_vault->currentRoleLabel();
    m_workspaceRole->setText(roleLabel);
    refreshUserDock();
    const bool previewing = !m_vault->activeRoleOverride().isEmpty();
    m_exitPreviewButton->setVisible(previewing);
    if (previewing) {
        const QString text = QStringLiteral("  Previewing: ") + roleLabel + QStringLiteral(" · Exit");
        m_exitPreviewButton->setText(text);
        m_exitPreviewButton->setProperty("sd_orig_text", text);
    }

    const bool hubVisible = enterpriseVerticalsEnabled(m_vault) && hasPage(QStringLiteral("modules")) &&
                            (lvl(QStringLiteral("pos")) >= 1 || lvl(QStringLiteral("inventory")) >= 1 ||
                             lvl(QStringLiteral("documents")) >= 1);
    for (auto it = m_navItems.constBegin(); it != m_navItems.constEnd(); ++it) {
        const PageEntry *entry = entryFor(it.key());
        const bool visible = it.key() == QLatin1String("modules")
                                 ? hubVisible
                                 : lvl(entry ? entry->permission() : it.key()) > 0;
        it.value()->setVisible(visible);
    }
    m_modulesButton->setVisible(hubVisible);

    // A caption shows when one of its group's built pages is open to the operator.
    for (int g = 0; g < 3; ++g) {
        bool any = false;
        for (const PageEntry &entry : m_setup.pages) {
            if (entry.group != QLatin1String(kGroups[g]) || !hasPage(entry.key)) continue;
            if (entry.key == QLatin1String("modules") ? hubVisible : lvl(entry.permission()) >= 1) any = true;
        }
        m_groupCaption[g]->setVisible(any);
    }

    rebuildBusinessModuleSidebar();
    rebuildMenuBar();

    m_moduleEditButton->setVisible(
        lvl(QStringLiteral("modules.manage")) == FullAccess && lvl(QStringLiteral("settings")) >= 1 &&
        pageHasAction(QStringLiteral("settings"), QLatin1String(page_action::kSection)));
    m_newSaleButton->setVisible(hasPage(QStringLiteral("pos")) && lvl(QStringLiteral("pos")) > 0);
    m_shiftButton->setVisible(bool(m_setup.shiftCheckIn));
    m_phoneSyncButton->setVisible(lvl(QStringLiteral("sync.monitor")) > 0);
    if (m_cloudSyncButton) {
        m_cloudSyncButton->setVisible(lvl(QStringLiteral("sync.cloud")) >= 1 || lvl(QStringLiteral("sync")) >= 1);
        m_cloudSyncButton->setEnabled(lvl(QStringLiteral("sync.cloud")) == FullAccess);
    }

    // Stay where the operator may stay; otherwise the first page open to them.
    const QString current = m_currentPageKey;
    const PageEntry *currentEntry = entryFor(current);
    const bool currentAllowed = current == QLatin1String("module_view") ||
                                (current == QLatin1String("modules") && hubVisible) ||
                                (current != QLatin1String("modules") && hasPage(current) &&
                                 lvl(currentEntry ? currentEntry->permission() : current) > 0);
    if (currentAllowed) {
        navigateTo(current);
        return;
    }
    for (const QString &key : shellPageOrder()) {
        if (key == QLatin1String("modules") || !hasPage(key)) continue;
        const PageEntry *entry = entryFor(key);
        if (lvl(entry ? entry->permission() : key) >= 1) {
            navigateTo(key);
            return;
        }
    }
    refreshViewOnlyBadge();
}

void MainWindow::refreshThemeIcons()
{
    const bool dark = isDarkTheme();
    for (SidebarNavItem *item : std::as_const(m_navItems))
        item->update();
    for (SidebarNavItem *item : std::as_const(m_moduleEntries))
        item->update();
    for (SidebarNavItem *item : std::as_const(m_hubEntries))
        item->update();
    if (m_aboutButton) m_aboutButton->setIcon(glyphIcon(0xF05A, themeAccentColor(), 14));
    if (m_switchUserButton)
        m_switchUserButton->setIcon(
            glyphIcon(0xF0C0, QColor(dark ? QStringLiteral("#60A5FA") : QStringLiteral("#1D4ED8")), 13));
    if (m_themeButton)
        m_themeButton->setIcon(glyphIcon(dark ? 0xF185 : 0xF186,
                                         QColor(dark ? QStringLiteral("#FBBF24") : QStringLiteral("#1D4ED8")),
                                         15));
    if (m_lockButton)
        m_lockButton->setIcon(
            glyphIcon(0xF023, QColor(dark ? QStringLiteral("#CBD5E1") : QStringLiteral("#334155")), 14));
    // The banner's light green reads poorly on the dark theme; there it is a deep green.
    if (m_updateBanner)
        m_updateBanner->setStyleSheet(
            dark ? QStringLiteral(
                       "#UpdateBanner { background-color: #064E3B; border-bottom: 2px solid #10B981; }")
                 : QStringLiteral(
                       "#UpdateBanner { background-color: #ECFDF5; border-bottom: 2px solid #10B981; }"));
    if (m_updateBannerText)
        m_updateBannerText->setStyleSheet(
            QStringLiteral(
                "color: %1; font-size: 12.5px; font-weight: 800; background: transparent; border: none;")
                .arg(dark ? QStringLiteral("#D1FAE5") : QStringLiteral("#065F46")));
    if (m_updateDismissButton)
        m_updateDismissButton->setIcon(
            glyphIcon(0xF00D, QColor(dark ? QStringLiteral("#A7F3D0") : QStringLiteral("#047857")), 12));
    // The cloud sign-in banner: light amber, or a deep amber on the dark theme.
    if (m_cloudSessionBanner)
        m_cloudSessionBanner->setStyleSheet(
            QStringLiteral("#CloudSessionBanner { background-color: %1; border-bottom: 2px solid #F59E0B; }")
                .arg(dark ? QStringLiteral("#451A03") : QStringLiteral("#FFFBEB")));
    if (m_cloudSessionBannerText)
        m_cloudSessionBannerText->setStyleSheet(
            QStringLiteral(
                "color: %1; font-size: 12.5px; font-weight: 800; background: transparent; border: none;")
                .arg(dark ? QStringLiteral("#FDE68A") : QStringLiteral("#92400E")));
    if (m_cloudSessionDismissButton)
        m_cloudSessionDismissButton->setIcon(
            glyphIcon(0xF00D, QColor(dark ? QStringLiteral("#FCD34D") : QStringLiteral("#B45309")), 12));
    // The hub draws its cards in the theme's colours.
    runPageAction(QStringLiteral("modules"), QLatin1String(page_action::kRefresh));
}

void MainWindow::toggleTheme()
{
    const bool dark = isDarkTheme();
    if (m_vault)
        m_vault->writeSecureValue(QStringLiteral("dark_mode"),
                                  dark ? QStringLiteral("false") : QStringLiteral("true"));
    applyTheme(qApp, !dark);
    runPageAction(QStringLiteral("settings"), QLatin1String(page_action::kDarkModeSilently),
                  dark ? QStringLiteral("false") : QStringLiteral("true"));
    refreshThemeIcons();
    // The theme entry of the menu names the other theme.
    rebuildMenuBar();
    // A paired phone shows the shop in the same theme.
    if (m_services && m_services->syncEngine()) m_services->syncEngine()->monitorSnapshotChanged();
}

} // namespace solvanta
