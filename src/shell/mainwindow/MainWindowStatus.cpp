// What the window shows about the session: the saved indicator, the update
// and cloud sign-in banners, the tray, the shift button, the brand header and
// the window title.
#include "shell/mainwindow/MainWindow.h"

#include "data/VaultDatabase.h"
#include "records/StaffActivity.h"
#include "platform/localisation/UiTranslation.h"
#include "services/cloud/ApiClient.h"
#include "services/updates/UpdateCheck.h"
#include "shell/mainwindow/ShellServices.h"
#include "services/cloud/SyncEngine.h"
#include "uikit/Glyphs.h"
#include "uikit/Retranslation.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"
#include "uikit/about/AboutOverlay.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>

namespace solvanta {

// Shows the result of a vault commit in the saved indicator. An empty summary and "All changes
// saved" in any letter case both become "Saved"; any other summary is shown word for word.
void MainWindow::onVaultCommitted(const QString &summary)
{
    if (!m_savedLabel) return;
    const bool plain = summary.isEmpty() || summary.compare(QLatin1String("All changes saved"), Qt::CaseInsensitive) == 0;
    const QString text = plain ? QStringLiteral("Saved") : summary;
    // The property has to change together with the visible text: refreshBrandingAndLanguage counts
    // on it holding the English caption that is on the label now.
    m_savedLabel->setProperty("sd_orig_text", text);
    m_savedLabel->setText(text);
    // The tooltip tests only for an empty summary, so a commit reported as "All changes saved"
    // shows "Saved" on the label and its own wording in the tooltip.
    m_savedLabel->setToolTip(summary.isEmpty()
                                 ? QStringLiteral("All changes saved automatically to encrypted local vault")
                                 : summary);
}

// Hands the report number to the "sync" page as the argument of a page action, the same route
// closeEvent takes for its exit backup.
void MainWindow::onZReportSealed(const QString &zNumber)
{
    runPageAction(QStringLiteral("sync"), QLatin1String(page_action::kZReportBackup), zNumber);
}

void MainWindow::onCloudSyncClicked()
{
    if (SyncEngine *sync = m_services ? m_services->syncEngine() : nullptr) sync->synchronizeNow();
    showToast(this, QStringLiteral("Syncing workspace"),
              QStringLiteral("Checking for updates with Solvanta Desk Cloud..."), false);
}

void MainWindow::onLanClientConnected(const QString &clientIp, const QString &)
{
    // Once per window: later phones and terminals join without a word.
    if (m_lanToastShown) return;
    m_lanToastShown = true;
    showToast(this, QStringLiteral("Device Connected via LAN"),
              QStringLiteral("Syncing live business data directly with %1 over local Wi-Fi.").arg(clientIp), false);
}

void MainWindow::openLiveMonitor()
{
    if (m_services) m_services->openLiveMonitor(this);
}

// Works from the status the checker already holds and starts no check itself, so it has to be
// called again when a check ends, as openSoftwareUpdaterDialog arranges through checkFinished.
// Without a checker, without a newer version or after a dismissal the banner is hidden.
void MainWindow::refreshUpdateBanner()
{
    if (!m_updateBanner || !m_updateBannerText) return;
    UpdateChecker *updates = m_services ? m_services->updateChecker() : nullptr;
    if (updates && isUpdateAvailable(updates->status()) && !m_updateBannerDismissed) {
        const UpdateStatus &status = updates->status();
        // The three values go in through one arg call, which replaces all markers in a single
        // pass: a "%1" inside the release notes stays as text and is not filled in.
        m_updateBannerText->setText(
            QStringLiteral("Software Update Available: Solvanta Desk v%1 (Installed: v%2)  ·  %3")
                .arg(status.latestVersion, QLatin1String(kInstalledVersion),
                     status.releaseNotes.isEmpty()
                         ? QStringLiteral("New features, performance & security improvements ready to install.")
                         : status.releaseNotes));
        m_updateBanner->show();
    } else {
        m_updateBanner->hide();
    }
}

// Only ever shows the banner, never hides it. A refusal that arrives during sign-out is ignored,
// since that session is being ended anyway.
void MainWindow::onCloudSessionRefused()
{
    if (!m_cloudSessionBanner || !m_vault || m_signingOut) return;
    if (!ApiClient::isCloudSessionToken(m_vault->authToken())) return;
    m_cloudSessionBanner->show();
}

void MainWindow::onSyncStateChanged(int state, const QString &message, int pendingCount)
{
    if (!m_cloudSyncButton) return;
    // Paused is amber and Synced green; every other state, Offline and Syncing included, gets the
    // indigo.
    const QString colour = state == SyncEngine::Paused   ? QStringLiteral("#F59E0B")
                           : state == SyncEngine::Synced ? QStringLiteral("#10B981")
                                                         : QStringLiteral("#6366F1");
    m_cloudSyncButton->setIcon(glyphIcon(0xF021, QColor(colour), 13));
    // The count appears only when something is pending and no sync is running. Offline with 3
    // pending gives " Offline (3)", whatever the message says; Offline with 0 pending gives the
    // message alone, and so does Syncing with 3.
    const QString text =
        pendingCount < 1 || state == SyncEngine::Syncing
            ? QStringLiteral(" ") + message
            : QStringLiteral(" %1 (%2)")
                  .arg(state == SyncEngine::Offline ? QStringLiteral("Offline") : message)
                  .arg(pendingCount);
    m_cloudSyncButton->setText(text);
    m_cloudSyncButton->setProperty("sd_orig_text", text);
}

// On a desktop without a system tray this returns before m_tray is set, which is why closeEvent
// and sealWindowActions test the pointer before using it.
void MainWindow::createTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    m_tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/solvanta.png")), this);
    m_tray->setToolTip(QStringLiteral("Solvanta Desk — Business & POS"));
    // The window owns the menu, because QSystemTrayIcon does not take ownership of its context
    // menu. The entries added below are children of the menu, and that is how sealWindowActions
    // finds and disables them while the screen is locked.
    auto *menu = new QMenu(this);
    auto bringUp = [this]() {
        showNormal();
        raise();
        activateWindow();
    };
    menu->addAction(glyphIcon(0xF200, QColor(QStringLiteral("#6366F1")), 14), QStringLiteral("Open Solvanta Desk"),
                    this, bringUp);
    // Decided once, when the tray is built: the entry is left out if the window has no "pos" page
    // at that moment.
    if (hasPage(QStringLiteral("pos")))
        menu->addAction(glyphIcon(0xF788, QColor(QStringLiteral("#10B981")), 14), QStringLiteral("Point of Sale"),
                        this, [this, bringUp]() {
                            bringUp();
                            navigateTo(QStringLiteral("pos"));
                        });
    // The engine itself is the receiver, so Qt drops the connection if the engine is destroyed
    // before the menu.
    if (SyncEngine *sync = m_services ? m_services->syncEngine() : nullptr)
        menu->addAction(glyphIcon(0xF021, QColor(QStringLiteral("#6366F1")), 14), QStringLiteral("Sync Now"), sync,
                        &SyncEngine::synchronizeNow);
    menu->addAction(glyphIcon(0xF05A, QColor(QStringLiteral("#6366F1")), 14), QStringLiteral("About Solvanta Desk"),
                    this, [this, bringUp]() {
                        bringUp();
                        AboutOverlay::showOverlay(this, 0);
                    });
    menu->addSeparator();
    // Quitting goes through closeEvent, so a restore or import under way postpones it and the
    // services are stopped in order.
    menu->addAction(glyphIcon(0xF2F5, QColor(QStringLiteral("#EF4444")), 14), QStringLiteral("Quit"), this,
                    [this]() { close(); });
    m_tray->setContextMenu(menu);
    // A click on the icon is a signal and not an action, so it also works behind the lock; it only
    // brings the window forward. Other reasons, such as the request for the context menu, leave
    // the window alone.
    connect(m_tray, &QSystemTrayIcon::activated, this, [bringUp](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) bringUp();
    });
    m_tray->show();
}

// Reads the active shift from the vault on each call and keeps nothing between calls, so whatever
// changes the shift or the operator must call it afterwards, as openShiftCheckIn and
// openRoleSwitcher do.
void MainWindow::refreshShiftButton()
{
    if (!m_vault || !m_shiftButton) return;
    AttendanceRecord shift;
    if (m_vault->findActiveShift(&shift)) {
        // Skipping empty parts keeps repeated spaces from yielding an empty first name. A name
        // that is empty or only spaces is shown as "Staff".
        const QStringList parts = shift.staff_name.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString first = parts.isEmpty() ? QStringLiteral("Staff") : parts.first();
        QDateTime at = QDateTime::fromString(shift.check_in, Qt::ISODateWithMs);
        if (!at.isValid()) at = QDateTime::fromString(shift.check_in, Qt::ISODate);
        // A check-in that parses is shown in local time. Otherwise five characters from index 11
        // are taken as they stand, which in a yyyy-MM-ddTHH:mm layout are the hour and minute,
        // without conversion.
        const QString time = at.isValid() ? at.toLocalTime().toString(QStringLiteral("HH:mm")) : shift.check_in.mid(11, 5);
        m_shiftButton->setIcon(glyphIcon(0xF4FC, QColor(QStringLiteral("#10B981")), 13));
        const QString text = QStringLiteral(" Shift · %1").arg(first);
        m_shiftButton->setProperty("sd_orig_text", text);
        m_shiftButton->setText(text);
        m_shiftButton->setToolTip(QStringLiteral("Active Shift: %1 (Checked in at %2)").arg(first, time));
        m_shiftButton->setStyleSheet(QStringLiteral(
            "QPushButton { background-color: rgba(16, 185, 129, 0.14); color: #059669; border: 1px solid rgba(16, "
            "185, 129, 0.35); border-radius: 9px; padding: 6px 11px; font-size: 12px; font-weight: 700; "
            "}QPushButton:hover { background-color: rgba(16, 185, 129, 0.22); }"));
    } else {
        m_shiftButton->setIcon(glyphIcon(0xF274, QColor(QStringLiteral("#D97706")), 13));
        m_shiftButton->setProperty("sd_orig_text", QStringLiteral(" Clock In"));
        m_shiftButton->setText(QStringLiteral(" Clock In"));
        m_shiftButton->setStyleSheet(QStringLiteral(
            "QPushButton { background-color: rgba(245, 158, 11, 0.14); color: #D97706; border: 1px solid rgba(245, "
            "158, 11, 0.35); border-radius: 9px; padding: 6px 11px; font-size: 12px; font-weight: 700; "
            "}QPushButton:hover { background-color: rgba(245, 158, 11, 0.24); }"));
    }
}

// Safe to call often: the logo and the language are compared with what was last applied, and only
// the menu bar and the page title are redone each time.
void MainWindow::refreshBrandingAndLanguage()
{
    if (!m_vault) return;
    if (m_workspaceLogo) {
        const QString text = m_vault->readSecureValue(QStringLiteral("business_logo_base64"));
        // The logo is decoded once per change of the stored text.
        if (!m_logoApplied || text != m_appliedLogoText) {
            QImage image;
            if (!text.isEmpty()) image.loadFromData(QByteArray::fromBase64(text.toLatin1()));
            // An empty stored text and one that does not decode to a picture both leave the image
            // null, and the built-in logo takes its place.
            const QPixmap pixmap = image.isNull() ? QPixmap(QStringLiteral(":/icons/solvanta-128.png"))
                                                 : QPixmap::fromImage(image);
            // Fits the logo inside 38 by 38 without distortion: a 200 by 100 picture becomes 38 by
            // 19.
            m_workspaceLogo->setPixmap(pixmap.scaled(38, 38, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            m_appliedLogoText = text;
            // Tells "no logo stored" from "nothing applied yet". An empty stored text equals an
            // m_appliedLogoText that was never set, so without the flag the built-in logo would
            // not be put up the first time.
            m_logoApplied = true;
        }
    }
    const QString lang = interfaceLanguage();
    // Captions rewritten at run time keep their English text in sd_orig_text,
    // so the window is only walked again when the language changed.
    if (lang != m_appliedLanguage) {
        applyUiLanguage(this, lang);
        m_appliedLanguage = lang;
    }
    rebuildMenuBar();
    // The title is set again only for a page that is built and has a registered title;
    // "module_view" is passed over and keeps the title it has.
    if (m_pageTitle && m_currentPageKey != QLatin1String("module_view") && m_pageTitles.contains(m_currentPageKey) &&
        m_pages.contains(m_currentPageKey))
        setPageTitle(m_pageTitles.value(m_currentPageKey), true);
}

void MainWindow::refreshWindowTitle()
{
    if (!m_vault) return;
    const TenantProfile tenant = m_vault->loadTenantProfile();
    if (m_workspaceTitle) m_workspaceTitle->setText(tenant.name);
    setWindowTitle(QStringLiteral("%1 — %2").arg(QStringLiteral("Solvanta Desk"), tenant.name));
    refreshShiftButton();
    refreshBrandingAndLanguage();
}

// Runs on the wizard's customizationApplied signal and takes everything from the vault, so the new
// choices must be stored before the signal is sent.
void MainWindow::applyBusinessProfile()
{
    if (!m_vault) return;
    const bool dark = m_vault->readSecureValue(QStringLiteral("dark_mode"), QStringLiteral("false")) ==
                      QLatin1String("true");
    // The theme is applied to the whole application, so it is left alone when unchanged. The icons
    // are refreshed after it, once the new theme is in force.
    if (dark != isDarkTheme()) {
        applyTheme(qApp, dark);
        refreshThemeIcons();
    }
    runPageAction(QStringLiteral("settings"), QLatin1String(page_action::kLoadSettings));
    rebuildBusinessModuleSidebar();
    refreshBrandingAndLanguage();
    const TenantProfile tenant = m_vault->loadTenantProfile();
    showToast(this, QStringLiteral("Workspace Customized"),
              QStringLiteral("Configured for %1 (%2 • %3)")
                  .arg(tenant.name,
                       m_vault->readSecureValue(QStringLiteral("business_country"), QStringLiteral("Kenya")),
                       tenant.base_currency),
              false);
}

} // namespace solvanta
