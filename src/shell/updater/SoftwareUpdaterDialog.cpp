/*
 * Runs the update cycle of one window: it compares the installed version with what the update
 * checker knows, asks the feed again on request, and hands the installer to a download job that
 * reports back through signals. A check ends in onUpdateCheckFinished, which redraws the labels
 * and the download button from the checker's status. A download goes from startVerifiedDownload
 * through the job to onDownloadFinished, which launches the file and, once a process id is known,
 * polls until that process ends. The work is asynchronous, so the button that began it is disabled
 * and the finishing handler enables it again. Status messages share one line, written by
 * setStatus.
 */
#include "shell/updater/SoftwareUpdaterDialog.h"

#include "services/updates/InstallerDownload.h"
#include "services/updates/ReleaseSignature.h"
#include "services/updates/UpdateCheck.h"
#include "uikit/Glyphs.h"
#include "uikit/MakerContacts.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Style sheets for the status line, passed to setStatus together with the text: blue for steps
// under way and for news from the installer, green for success, red for failure. A new style sheet
// replaces the old one whole, so each string repeats size and weight.
const QString kBlue = QStringLiteral("font-size: 12px; font-weight: 700; color: #4F46E5;");
const QString kGreen = QStringLiteral("font-size: 12px; font-weight: 700; color: #059669;");
const QString kRed = QStringLiteral("font-size: 12px; font-weight: 700; color: #DC2626;");

} // namespace

// updates is used without a null test, first by the refreshUpdaterView call at the end, so it must
// be a live object and outlast the dialog's last click. Folder, key and launcher start with the
// program's own values and are read again when a download starts or ends, so a setter called
// before that takes effect.
SoftwareUpdaterDialog::SoftwareUpdaterDialog(UpdateChecker *updates, QWidget *parent)
    : QDialog(parent), m_updates(updates),
      m_downloadsFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)),
      m_publicKey(releasePublicKey()),
      m_launch([](const QString &path, qint64 *pid) { return launchVerifiedInstaller(path, pid); })
{
    setObjectName(QStringLiteral("SoftwareUpdaterDialog"));
    setWindowTitle(QStringLiteral("Solvanta Desk — 1-Click Software Updater (Signed & SHA-256 Verified)"));
    setMinimumSize(620, 410);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *logo = new QLabel(this);
    logo->setPixmap(QPixmap(QStringLiteral(":/icons/solvanta-128.png"))
                        .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    header->addWidget(logo);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *heading = new QLabel(QStringLiteral("Solvanta Desk Software Update Center"), this);
    heading->setObjectName(QStringLiteral("SectionTitle"));
    titles->addWidget(heading);
    auto *caption = new QLabel(QStringLiteral("Official Signed & SHA-256 Verified Updates via ") +
                                   QLatin1String(maker::kWebDomain),
                               this);
    caption->setObjectName(QStringLiteral("Caption"));
    caption->setWordWrap(true);
    titles->addWidget(caption);
    header->addLayout(titles, 1);
    m_check = new QPushButton(QStringLiteral("  Check Live"), this);
    m_check->setObjectName(QStringLiteral("TableActionBtn"));
    m_check->setIcon(glyphIcon(0xF021, QColor(QStringLiteral("#4F46E5")), 12));
    m_check->setCursor(Qt::PointingHandCursor);
    // In a QDialog a push button is auto-default unless told otherwise, and Enter would then press
    // one of them. The four buttons here turn that off, so a check or download starts by a
    // deliberate click.
    m_check->setAutoDefault(false);
    header->addWidget(m_check);
    layout->addLayout(header);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 14, 16, 14);
    panelLayout->setSpacing(6);
    m_title = new QLabel(panel);
    m_title->setObjectName(QStringLiteral("UpdaterTitle"));
    // Plain text keeps Qt from guessing at rich text: version, release notes, file name and error
    // messages come from outside this dialog, and a tag in them is shown as written.
    m_title->setTextFormat(Qt::PlainText);
    m_notes = new QLabel(panel);
    m_notes->setObjectName(QStringLiteral("UpdaterNotes"));
    m_notes->setWordWrap(true);
    m_notes->setTextFormat(Qt::PlainText);
    m_notes->setStyleSheet(QStringLiteral("font-size: 12.5px; color: #475569; background: transparent;"));
    m_package = new QLabel(panel);
    m_package->setObjectName(QStringLiteral("UpdaterPackage"));
    m_package->setWordWrap(true);
    m_package->setTextFormat(Qt::PlainText);
    m_package->setStyleSheet(
        QStringLiteral("font-size: 11px; font-weight: 600; color: #64748B; background: transparent;"));
    panelLayout->addWidget(m_title);
    panelLayout->addWidget(m_notes);
    panelLayout->addWidget(m_package);
    layout->addWidget(panel);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setMinimumHeight(22);
    // A hidden widget takes no room in the layout. The bar appears when a download starts, the
    // status line at the first setStatus call.
    m_progress->hide();
    layout->addWidget(m_progress);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("UpdaterStatus"));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setStyleSheet(kGreen);
    m_status->hide();
    layout->addWidget(m_status);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    auto *releasePage = new QPushButton(QStringLiteral("  Open Release Page"), this);
    releasePage->setObjectName(QStringLiteral("TableActionBtn"));
    releasePage->setIcon(glyphIcon(0xF0AC, QColor(QStringLiteral("#4F46E5")), 12));
    releasePage->setAutoDefault(false);
    buttons->addWidget(releasePage);
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setMinimumHeight(36);
    close->setAutoDefault(false);
    buttons->addWidget(close);
    m_download = new QPushButton(this);
    m_download->setObjectName(QStringLiteral("PrimaryBtn"));
    m_download->setIcon(glyphIcon(0xF0ED, Qt::white, 13));
    m_download->setMinimumHeight(36);
    m_download->setCursor(Qt::PointingHandCursor);
    m_download->setAutoDefault(false);
    buttons->addWidget(m_download);
    layout->addLayout(buttons);

    connect(releasePage, &QPushButton::clicked, this,
            []() { QDesktopServices::openUrl(QUrl(QLatin1String(maker::kProductPage))); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_download, &QPushButton::clicked, this, &SoftwareUpdaterDialog::startVerifiedDownload);
    connect(m_check, &QPushButton::clicked, this, &SoftwareUpdaterDialog::onCheckLiveClicked);
    // Comes last because it fills the labels and the download button made above, which have no
    // text until then.
    refreshUpdaterView();
}

void SoftwareUpdaterDialog::checkLiveSoon()
{
    // The dialog is the timer's context object, so the click is dropped if the dialog is destroyed
    // first. Going through click() also means nothing happens while the button is disabled by a
    // check or download in progress.
    QTimer::singleShot(80, this, [this]() { m_check->click(); });
}

void SoftwareUpdaterDialog::setStatus(const QString &text, const QString &style)
{
    m_status->setStyleSheet(style);
    m_status->setText(text);
    m_status->show();
}

void SoftwareUpdaterDialog::refreshUpdaterView()
{
    const UpdateStatus &status = m_updates->status();
    QString fileName;
    // Called here for the file name it writes through the pointer; the returned address is not
    // needed for display.
    m_updates->installerDownloadUrl(&fileName);
    // The order of the tests matters: a known newer release is offered even if the latest check
    // failed, and the failure title appears when no update is known. The up-to-date title is what
    // remains, also before the first check.
    if (isUpdateAvailable(status)) {
        m_title->setText(QStringLiteral("Update Available: Solvanta Desk v%1  (Installed: v%2)")
                             .arg(status.latestVersion, QLatin1String(kInstalledVersion)));
        m_title->setStyleSheet(
            QStringLiteral("font-size: 15px; font-weight: 800; color: #059669; background: transparent;"));
        // The doubled ampersand is shown as a single one; alone it would mark a keyboard mnemonic.
        m_download->setText(QStringLiteral("  Download && Install v%1").arg(status.latestVersion));
    } else if (m_lastCheckFailed) {
        m_title->setText(QStringLiteral("Solvanta Desk v%1 — Could Not Check for Updates")
                             .arg(QLatin1String(kInstalledVersion)));
        m_title->setStyleSheet(
            QStringLiteral("font-size: 15px; font-weight: 800; color: #B45309; background: transparent;"));
        m_download->setText(QStringLiteral("  Re-Download Verified Installer"));
    } else {
        m_title->setText(
            QStringLiteral("✓ Solvanta Desk is Up to Date (v%1)").arg(QLatin1String(kInstalledVersion)));
        m_title->setStyleSheet(
            QStringLiteral("font-size: 15px; font-weight: 800; color: #1E293B; background: transparent;"));
        m_download->setText(QStringLiteral("  Re-Download Verified Installer"));
    }
    m_notes->setText(QStringLiteral("What's Included: ") +
                     (status.releaseNotes.isEmpty()
                          ? QStringLiteral("Includes Wholesale Tiers, Loyalty & Deni Statements, POS Counter Power "
                                           "Pack, Barcode Label Studio, Guided Stock-Take, and Hospitality "
                                           "Tables/Rooms/KOT Mode.")
                          : status.releaseNotes));
    m_package->setText(QStringLiteral("Platform Package: ") + fileName +
                       QStringLiteral("  ·  Signed Checksums & SHA-256 Integrity Verified"));
}

void SoftwareUpdaterDialog::onCheckLiveClicked()
{
    m_check->setEnabled(false);
    setStatus(QStringLiteral("Checking ") + QLatin1String(maker::kWebDomain) +
                  QStringLiteral(" for latest official release..."),
              kBlue);
    // The answer may come after the window has been deleted. The guarded pointer is null by then
    // and the callback does nothing, where a plain this would dangle.
    QPointer<SoftwareUpdaterDialog> self(this);
    m_updates->checkNow([self](bool ok, const QString &error) {
        if (self) self->onUpdateCheckFinished(ok, error);
    });
}

void SoftwareUpdaterDialog::onUpdateCheckFinished(bool ok, const QString &error)
{
    m_check->setEnabled(true);
    // Must be set before refreshUpdaterView, which reads it to choose between the failure title
    // and the up-to-date title. A later successful check clears it again.
    m_lastCheckFailed = !ok;
    refreshUpdaterView();
    emit checkFinished();
    if (ok) {
        setStatus(isUpdateAvailable(m_updates->status())
                      ? QStringLiteral("✓ New update found! Click Download & Install below.")
                      : QStringLiteral("✓ Checked live with ") + QLatin1String(maker::kWebDomain) +
                            QStringLiteral(" — you are running the latest version."),
                  kGreen);
    } else {
        setStatus(QStringLiteral("Offline / Could not reach update server: ") + error, kRed);
    }
}

void SoftwareUpdaterDialog::startVerifiedDownload()
{
    // One download at a time: a second call during a running job returns before it touches the job
    // or the bar.
    if (m_job && m_job->isRunning()) return;
    InstallerDownloadPlan plan;
    // One call gives both values: the address is returned and the asset's file name is written
    // into the plan.
    plan.installerUrl = QUrl(m_updates->installerDownloadUrl(&plan.assetFileName));
    plan.manifestUrl = QUrl(m_updates->checksumManifestUrl());
    plan.downloadsFolder = m_downloadsFolder;
    plan.publicKey = m_publicKey;
    // The previous job has ended, but it is deleted from the event loop and not at once, in case
    // one of its own signals is still being delivered. The new job is a child of the dialog.
    if (m_job) m_job->deleteLater();
    m_job = new InstallerDownload(m_updates->network(), plan, this);
    m_check->setEnabled(false);
    m_download->setEnabled(false);
    m_progress->setValue(0);
    m_progress->show();
    const QString fileName = plan.assetFileName;
    connect(m_job, &InstallerDownload::stepChanged, this, [this](const QString &text) { setStatus(text, kBlue); });
    connect(m_job, &InstallerDownload::progress, this, [this, fileName](qint64 received, qint64 total) {
        // Integer percent, rounded down, with the product taken in 64 bits. For 15728640 of
        // 62914560 bytes the bar shows 25 and the text reads 15.0 MB / 60.0 MB, a megabyte here
        // being 1048576 bytes.
        m_progress->setValue(int(received * 100 / total));
        setStatus(QStringLiteral("Step 2/3: Downloading %1 (%2 MB / %3 MB)...")
                      .arg(fileName, QString::number(double(received) / 1048576.0, 'f', 1),
                           QString::number(double(total) / 1048576.0, 'f', 1)),
                  kBlue);
    });
    // The signals are connected before start(), so a step or a failure reported during start()
    // itself still reaches the window.
    connect(m_job, &InstallerDownload::finished, this, &SoftwareUpdaterDialog::onDownloadFinished);
    m_job->start();
}

void SoftwareUpdaterDialog::onDownloadFinished(const InstallerDownloadResult &result)
{
    m_check->setEnabled(true);
    m_download->setEnabled(true);
    // A failed job launches nothing. Both buttons are enabled by now, so the download can be tried
    // again.
    if (!result.ok) {
        setStatus(result.message, kRed);
        emit downloadFinished(false);
        return;
    }
    m_progress->setValue(100);
    setStatus(result.message, QStringLiteral("font-size: 12px; font-weight: 800; color: #059669;"));
    // Cleared before the launch so that a process id from an earlier installer cannot be mistaken
    // for this one. A launcher that succeeds without giving an id leaves 0, and no watch begins.
    m_installerPid = 0;
    m_installerPath = result.filePath;
    if (m_launch && !m_launch(result.filePath, &m_installerPid))
        setStatus(QStringLiteral("The verified installer is saved as ") + result.filePath +
                      QStringLiteral(" but could not be started. Run it from your Downloads folder."),
                  kRed);
    else if (m_installerPid > 0)
        watchInstaller();
    // Tells how the download went, not the launch: a verified file that could not be started still
    // counts as true.
    emit downloadFinished(true);
}

// An installer that ends while this window is open says how it went: its last
// words are shown, so one that could not replace the program says so here.
void SoftwareUpdaterDialog::watchInstaller()
{
    // The timer is made once and reused. Its handler reads the process id and path from the
    // members at each tick, so after another launch it follows the newer installer.
    if (!m_installerWatch) {
        m_installerWatch = new QTimer(this);
        m_installerWatch->setInterval(250);
        connect(m_installerWatch, &QTimer::timeout, this, [this]() {
            if (installerStillRunning(m_installerPid)) return;
            // Stopped before the result is read, so one ended installer is reported once and not
            // again 250 ms later.
            m_installerWatch->stop();
            const QString words = installerLastWords(m_installerPath);
            setStatus(words.isEmpty() ? QStringLiteral("The installer has finished. Restart Solvanta Desk to use "
                                                       "the new version.")
                                      : QStringLiteral("Installer: ") + words,
                      kBlue);
            emit installerFinished();
        });
    }
    m_installerWatch->start();
}

} // namespace solvanta
