/*
 * Builds the backup and sync page and carries out its work: exports, restores, backup-folder
 * copies, cloud uploads and the health check. Settings are kept in the vault's secure values;
 * handlers write them there, and refresh() reads them back into the controls. Rights are applied
 * twice, in refresh() to the widgets and again in handlers that act on them. Long work runs under
 * a progress dialog, through runQuietly, in a restore that reports back later, or in a thread.
 * Code that goes on after such work has to reckon with the page having been destroyed meanwhile.
 */
#include "pages/sync/SyncVaultPage.h"

#include "data/VaultDatabase.h"
#include "pages/sync/SyncActivityModel.h"
#include "records/access/Permissions.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/CloudBackups.h"
#include "services/backup/SafeFolderBackup.h"
#include "services/backup/VaultBackup.h"
#include "uikit/BackgroundTask.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/ResizeWatch.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "vault/IntegrityCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace solvanta {

namespace {

constexpr char kFileFilter[] = "Solvanta Desk Backup (*.bkp)";

// One choice of the schedule box. The seconds become the item's data and are what gets stored as
// the setting, so the captions can be reworded without touching saved schedules.
struct ScheduleEntry {
    const char *text;
    int seconds;
};
// The zero entry has to stay first, because refresh() falls back to index 0 for an interval that
// is not listed. The 86400 entry has to stay as well, since choosing a backup folder can write
// that value on its own.
constexpr ScheduleEntry kSchedules[] = {{"Disabled (Manual / Event Only)", 0},
                                        {"Every 1 Hour", 3600},
                                        {"Every 4 Hours", 14400},
                                        {"Daily (Every 24 Hours)", 86400}};

QPushButton *glyphButton(const QString &text, int glyph, const QString &color, QWidget *parent,
                         const QString &objectName = QString())
{
    auto *button = new QPushButton(text, parent);
    button->setIcon(glyphIcon(glyph, QColor(color), 13));
    button->setCursor(Qt::PointingHandCursor);
    if (!objectName.isEmpty()) button->setObjectName(objectName);
    return button;
}

// Hands back the frame and, through body, its vertical layout, so the caller can add rows below
// the heading; body must not be null. An empty subtitle adds no label at all, which the cloud card
// uses to put its status line directly under the title.
QFrame *card(QWidget *parent, int glyph, const QString &accent, const QString &title, const QString &subtitle,
             QVBoxLayout **body)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("Card"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(createIconBadge(glyph, accent, 36, frame));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *titleLabel = new QLabel(title, frame);
    titleLabel->setObjectName(QStringLiteral("SectionTitle"));
    titles->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *sub = new QLabel(subtitle, frame);
        sub->setObjectName(QStringLiteral("Muted"));
        sub->setWordWrap(true);
        titles->addWidget(sub);
    }
    // The stretch gives the titles all the width beside the badge, so a long subtitle has room
    // before it wraps.
    head->addLayout(titles, 1);
    layout->addLayout(head);
    *body = layout;
    return frame;
}

// Takes seconds, not milliseconds. A stamp of 0 would come out as a date around 1 January 1970, so
// the caller has to test for a missing stamp first, as refresh() does.
QString localStamp(qint64 epoch)
{
    return QDateTime::fromSecsSinceEpoch(epoch).toLocalTime().toString(QStringLiteral("dd MMM yyyy, HH:mm"));
}

// The content of the scroll area follows the viewport's width: the page
// scrolls down, never sideways.
class ViewportFitWidget : public QWidget {
public:
    // The area is the parent at first; setWidget() later moves this widget under the viewport.
    // That is why the area is kept in m_area and not looked up through the parent.
    explicit ViewportFitWidget(QScrollArea *area) : QWidget(area), m_area(area)
    {
        // The width to follow belongs to the viewport, so its events are watched here; this
        // widget's own resize events would come too late to tell.
        area->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Fixing the width sets minimum and maximum alike. A resizable scroll area alone would let
        // the content grow to its minimum width, past the right edge, where no scroll bar could
        // reach it.
        if (watched == m_area->viewport() && event->type() == QEvent::Resize)
            setFixedWidth(m_area->viewport()->width());
        // The event is watched and not consumed, so the viewport still handles its own resize.
        return QWidget::eventFilter(watched, event);
    }

private:
    QScrollArea *m_area;
};

} // namespace

// buildUi() has to come first, because the signal handlers, refresh() and the cloud line at the
// end write to widgets it creates. Vault and feed may each be null: their signals are then left
// unconnected, and refresh() returns at once without a vault.
SyncVaultPage::SyncVaultPage(VaultDatabase *vault, SyncStatusFeed *feed, QWidget *parent)
    : QWidget(parent), m_vault(vault), m_feed(feed)
{
    buildUi();
    if (m_vault) {
        // A hidden page is only marked dirty, and showEvent() catches up later. A run of sales at
        // the till therefore does not re-read the outbox and the settings for a page nobody is
        // looking at.
        connect(m_vault, &VaultDatabase::dataChanged, this, [this] {
            m_dirty = true;
            if (isVisible()) refresh();
        });
        // Unlike a data change, a change of rights is applied even while the page is hidden, so it
        // does not come up with the controls of the previous role.
        connect(m_vault, &VaultDatabase::permissionsChanged, this, &SyncVaultPage::refresh);
    }
    if (m_feed) connect(m_feed, &SyncStatusFeed::changed, this, &SyncVaultPage::refresh);
    // The health verdict of the vault's own check at open; "Health" runs it again.
    if (m_vault && m_vault->isOpen()) {
        // A mended vault counts as healthy, and damaged indexes count as bad even where the rows
        // may be readable. Any other result leaves the verdict empty, which refresh() shows as
        // "Checking..." until a run of the health check sets one.
        const auto check = m_vault->backgroundCheck();
        using C = VaultCore::BackgroundCheck;
        if (check == C::Damaged || check == C::Unreadable || check == C::IndexesDamaged)
            m_healthVerdict = QStringLiteral("bad");
        else if (check == C::Sound || check == C::Mended)
            m_healthVerdict = QStringLiteral("ok");
    }
    // Comes after the verdict is set, since refresh() is what turns it into the text and colour of
    // the health card.
    refresh();
    // The cloud is asked on its own only once this PC has sent it a backup;
    // before that the refresh button asks.
    if (m_vault && m_vault->isOpen() &&
        m_vault->readSecureValue(QLatin1String(backup::kLastCloudEpochKey), QStringLiteral("0"))
                .toLongLong() > 0)
        QTimer::singleShot(400, this, &SyncVaultPage::refreshCloudBackupStatus);
    else
        m_cloudStatus->setText(QStringLiteral("No cloud backup sent from this PC yet."));
}

// A running check has no way to be stopped, so closing the page waits for it to end. Destroying a
// QThread that is still running would abort the program.
SyncVaultPage::~SyncVaultPage()
{
    if (m_healthThread) m_healthThread->wait();
}

void SyncVaultPage::setQuestions(FlowQuestions *questions)
{
    m_questions = questions;
}

// Password prompts, problem boxes and the merge question all go through this object, so a
// replacement can answer them without a person. Passing null to setQuestions() brings back the
// ordinary dialogs. The file and folder choosers do not pass through it.
FlowQuestions &SyncVaultPage::questions() const
{
    return m_questions ? *m_questions : dialogQuestions();
}

// Creates the widgets once and connects them; texts and states that depend on the vault are left
// to refresh(). The connections therefore exist before the first values are filled in, which is
// why the saving handlers test m_updatingControls.
void SyncVaultPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new ViewportFitWidget(scroll);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(15);

    // createPageHeader() is given the address so it can hand back a row for the buttons. They are
    // added only if it did.
    QHBoxLayout *actions = nullptr;
    layout->addWidget(createPageHeader(
        QStringLiteral("Cloud & Backups"),
        QStringLiteral(
            "Automated safe PC folder backups, encrypted .bkp files, and Solvanta Desk Cloud Vault"),
        0xF0EE, QStringLiteral("#10B981"), content, &actions));
    m_syncButton = glyphButton(QStringLiteral(" Sync"), 0xF021, QStringLiteral("white"), content,
                               QStringLiteral("PrimaryBtn"));
    m_pairButton = glyphButton(QStringLiteral(" Pair Phone"), 0xF029, QStringLiteral("#4F46E5"), content);
    m_pairButton->setToolTip(
        QStringLiteral("Scan QR code to monitor live sales & staff shifts via LAN or Internet"));
    m_healthButton = glyphButton(QStringLiteral(" Health"), 0xF21E, QStringLiteral("#10B981"), content);
    m_healthButton->setToolTip(QStringLiteral("Run AES-256 SQLite vault integrity check"));
    m_saveButton = glyphButton(QStringLiteral(" Save .bkp"), 0xF0C7, QStringLiteral("white"), content,
                               QStringLiteral("AccentBtn"));
    m_restoreButton = glyphButton(QStringLiteral(" Restore"), 0xF07C, QStringLiteral("#D97706"), content);
    m_restoreButton->setToolTip(QStringLiteral("Restore workspace from an encrypted .bkp backup file"));
    m_snapshotButton = glyphButton(QStringLiteral(" Snapshot"), 0xF017, QStringLiteral("#6366F1"), content);
    m_snapshotButton->setToolTip(QStringLiteral("Save an instant local SQLite recovery point"));
    // The button stays out of the layout and hidden. It still serves the recovery points card,
    // which clicks it, and refresh() sets its enabled state, so the right to take a snapshot is
    // decided in one place.
    m_snapshotButton->hide();
    if (actions) {
        actions->addWidget(m_syncButton);
        actions->addWidget(m_pairButton);
        actions->addWidget(m_healthButton);
        actions->addWidget(m_saveButton);
        actions->addWidget(m_restoreButton);
    }
    connect(m_syncButton, &QPushButton::clicked, this, &SyncVaultPage::synchronizeWithCloud);
    connect(m_pairButton, &QPushButton::clicked, this, &SyncVaultPage::openMobileMonitorRequested);
    connect(m_healthButton, &QPushButton::clicked, this, &SyncVaultPage::verifyVaultIntegrity);
    connect(m_saveButton, &QPushButton::clicked, this, &SyncVaultPage::exportEncryptedBackup);
    connect(m_restoreButton, &QPushButton::clicked, this, &SyncVaultPage::restoreEncryptedBackup);
    connect(m_snapshotButton, &QPushButton::clicked, this, &SyncVaultPage::takeSnapshotNow);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    // The card clicks the button and does not call the method itself. click() does nothing on a
    // disabled button, so the card obeys the same rights as the button without a test of its own.
    // The health and recovery points cards work the same way.
    m_syncCard = createKpiCard(QStringLiteral("CLOUD SYNC"), QStringLiteral("Automatic background sync"), 0xF0C2,
                               QStringLiteral("#4F46E5"), &m_syncValue, content,
                               [this] { m_syncButton->click(); });
    cards->addWidget(m_syncCard, 1);
    QLabel *autoSave = nullptr;
    cards->addWidget(
        createKpiCard(QStringLiteral("AUTO-SAVE"), QStringLiteral("Every sale & edit is saved instantly"),
                      0xF058, QStringLiteral("#0EA5E9"), &autoSave, content,
                      [this] {
                          showToast(this, QStringLiteral("Instant Local Auto-Save Active"),
                                    QStringLiteral("Every sale, product edit, and invoice is journaled "
                                                   "to your encrypted SQLite WAL vault immediately."),
                                    false);
                      }),
        1);
    autoSave->setText(QStringLiteral("Active"));
    cards->addWidget(createKpiCard(QStringLiteral("DATA HEALTH"), QStringLiteral("Local workspace condition"),
                                   0xF21E, QStringLiteral("#10B981"), &m_healthValue, content,
                                   [this] { m_healthButton->click(); }),
                     1);
    cards->addWidget(createKpiCard(QStringLiteral("RECOVERY POINTS"),
                                   QStringLiteral("Automatic local safety copies"), 0xF5FD,
                                   QStringLiteral("#F59E0B"), &m_pointsValue, content,
                                   [this] { m_snapshotButton->click(); }),
                     1);
    // Stands in for the sync card when there is no engine: refresh() shows one of the two and
    // hides the other. It has no click action, as there is no cycle to start in that case.
    m_pendingCard = createKpiCard(QStringLiteral("WAITING TO SYNC"), QStringLiteral("Changes queued for the cloud"),
                                  0xF0C2, QStringLiteral("#4F46E5"), &m_pendingValue, content);
    cards->addWidget(m_pendingCard, 1);
    layout->addLayout(cards);

    auto *strip = new QFrame(content);
    strip->setObjectName(QStringLiteral("SubtlePanel"));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(16, 10, 16, 10);
    stripLayout->setSpacing(10);
    stripLayout->addWidget(createInlineGlyphIcon(0xF3ED, QStringLiteral("#059669"), 15, strip));
    m_protection = new QLabel(strip);
    m_protection->setObjectName(QStringLiteral("Muted"));
    m_protection->setWordWrap(true);
    m_protection->setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
    stripLayout->addWidget(m_protection, 1);
    layout->addWidget(strip);

    auto *cardsRow = new QHBoxLayout;
    cardsRow->setSpacing(16);
    layout->addLayout(cardsRow);
    QVBoxLayout *safe = nullptr;
    QFrame *safeCard =
        card(content, 0xF0C7, QStringLiteral("#2563EB"), QStringLiteral("Automated Safe PC Folder Backup"),
             QStringLiteral("Free \u2022 AES-256-GCM encrypted .bkp copies to USB, Secondary Drive, or "
                            "OneDrive/Google Drive"),
             &safe);
    cardsRow->addWidget(safeCard, 1);
    auto *folderStrip = new QFrame(content);
    folderStrip->setObjectName(QStringLiteral("SubtlePanel"));
    auto *folderRow = new QHBoxLayout(folderStrip);
    folderRow->setContentsMargins(12, 9, 12, 9);
    folderRow->setSpacing(8);
    folderRow->addWidget(createInlineGlyphIcon(0xF07C, QStringLiteral("#2563EB"), 14, folderStrip));
    m_folderLabel =
        new QLabel(QStringLiteral("Not configured yet \u2014 choose any safe folder on this PC or USB drive"),
                   folderStrip);
    m_folderLabel->setWordWrap(true);
    m_folderLabel->setStyleSheet(
        QStringLiteral("font-size: 12.5px; font-weight: 700; background: transparent;"));
    folderRow->addWidget(m_folderLabel, 1);
    m_chooseFolder =
        glyphButton(QStringLiteral("Choose Folder..."), 0xF07C, QStringLiteral("#2563EB"), folderStrip);
    m_openFolder = glyphButton(QStringLiteral("Open"), 0xF35D, QStringLiteral("#2563EB"), folderStrip);
    folderRow->addWidget(m_chooseFolder);
    folderRow->addWidget(m_openFolder);
    safe->addWidget(folderStrip);
    connect(m_chooseFolder, &QPushButton::clicked, this, &SyncVaultPage::chooseSafeBackupFolder);
    connect(m_openFolder, &QPushButton::clicked, this, &SyncVaultPage::openSafeBackupFolder);

    auto *scheduleRow = new QHBoxLayout;
    scheduleRow->setSpacing(10);
    auto *scheduleLabel = new QLabel(QStringLiteral("Auto-Backup Schedule:"), content);
    scheduleLabel->setStyleSheet(QStringLiteral("font-size: 12.5px; font-weight: 700;"));
    scheduleRow->addWidget(scheduleLabel);
    // Each item carries its interval as data, so refresh() can look up the stored number with
    // findData() and the handler below can save it without parsing the caption.
    m_schedule = new QComboBox(content);
    for (const ScheduleEntry &entry : kSchedules)
        m_schedule->addItem(QLatin1String(entry.text), entry.seconds);
    scheduleRow->addWidget(m_schedule, 1);
    safe->addLayout(scheduleRow);
    // An index of -1 means that nothing is selected and there is no interval to save. The flag
    // test drops changes that come from refresh() itself.
    connect(m_schedule, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_updatingControls || !m_vault || index < 0) return;
        if (backupsLevel() < FullAccess) return; // the control is disabled below Full Access
        // The interval is stored as plain text, so "Every 4 Hours" is saved as 14400.
        m_vault->writeSecureValue(QLatin1String(backup::kScheduleKey),
                                  QString::number(m_schedule->itemData(index).toInt()));
        showToast(this, QStringLiteral("Backup Schedule Saved"), m_schedule->itemText(index), false);
        refresh();
    });

    m_onZReport = new QCheckBox(
        QStringLiteral("Auto-backup to Safe Folder when End-of-Day Z-Report is sealed"), content);
    m_onExit =
        new QCheckBox(QStringLiteral("Auto-backup to Safe Folder whenever closing Solvanta Desk"), content);
    safe->addWidget(m_onZReport);
    safe->addWidget(m_onExit);
    // The three option boxes share writeFlag() and differ only in the key they pass. The last of
    // them, for uploads, sits on the cloud card.
    connect(m_onZReport, &QCheckBox::toggled, this,
            [this](bool on) { writeFlag(backup::kOnZReportKey, on); });
    connect(m_onExit, &QCheckBox::toggled, this, [this](bool on) { writeFlag(backup::kOnExitKey, on); });

    auto *passwordRow = new QHBoxLayout;
    passwordRow->setSpacing(8);
    m_passwordStatus = new QLabel(content);
    m_passwordStatus->setWordWrap(true);
    passwordRow->addWidget(m_passwordStatus, 1);
    m_passwordButton =
        glyphButton(QStringLiteral("  Backup Password..."), 0xF023, QStringLiteral("#2563EB"), content);
    m_passwordButton->setIcon(glyphIcon(0xF023, QColor(QStringLiteral("#2563EB")), 12));
    passwordRow->addWidget(m_passwordButton);
    safe->addLayout(passwordRow);
    connect(m_passwordButton, &QPushButton::clicked, this, &SyncVaultPage::configureBackupPassphrase);

    m_scheduleStatus = new QLabel(content);
    m_scheduleStatus->setObjectName(QStringLiteral("Muted"));
    m_scheduleStatus->setWordWrap(true);
    safe->addWidget(m_scheduleStatus);
    auto *nowRow = new QHBoxLayout;
    nowRow->setSpacing(10);
    m_backupNow = glyphButton(QStringLiteral("  Backup to Safe Folder Now"), 0xF0C7, QStringLiteral("white"),
                              content, QStringLiteral("PrimaryBtn"));
    nowRow->addWidget(m_backupNow);
    nowRow->addStretch(1);
    safe->addLayout(nowRow);
    connect(m_backupNow, &QPushButton::clicked, this, &SyncVaultPage::backupToSafeFolderNow);

    // Has to exist before the constructor's first refresh(), which asks it whether an upload is in
    // progress. It is created even without a vault, so m_cloud itself needs no null test
    // elsewhere.
    m_cloud = new backup::CloudBackups(m_vault, this);
    QVBoxLayout *remote = nullptr;
    QFrame *remoteCard = card(content, 0xF0EE, QStringLiteral("#059669"),
                              QStringLiteral("Remote Cloud Backup Vault (Solvanta Desk Cloud)"), QString(), &remote);
    cardsRow->addWidget(remoteCard, 1);
    // On a laptop the two cards go one over the other, each caption whole.
    const QMargins around = layout->contentsMargins();
    // The last argument is the side margin of the content, 24 + 24 = 48 pixels, which the cards
    // cannot use although the scroll area has it. It is read from the layout so that it follows a
    // change of the margins above.
    stackCardsWhenNarrow(scroll, cardsRow, safeCard, remoteCard, around.left() + around.right());
    auto *statusRow = new QHBoxLayout;
    // A first text only. The constructor replaces it when this PC has not sent a backup yet;
    // otherwise it stands until refreshCloudBackupStatus() has something to say.
    m_cloudStatus = new QLabel(QStringLiteral("Checking Solvanta Desk Cloud Vault status..."), content);
    m_cloudStatus->setWordWrap(true);
    m_cloudStatus->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 800; color: #059669;"));
    statusRow->addWidget(m_cloudStatus, 1);
    auto *cloudRefresh = glyphButton(QString(), 0xF021, QStringLiteral("#059669"), content);
    cloudRefresh->setFixedSize(34, 34);
    cloudRefresh->setToolTip(QStringLiteral("Check Solvanta Desk Cloud Vault status"));
    statusRow->addWidget(cloudRefresh, 0, Qt::AlignTop);
    remote->addLayout(statusRow);
    connect(cloudRefresh, &QPushButton::clicked, this, &SyncVaultPage::refreshCloudBackupStatus);
    auto *cloudText = new QLabel(
        QStringLiteral(
            "Off-site zero-knowledge AES-256-GCM encrypted backups hosted on Solvanta Desk Cloud. Protects "
            "your entire shop against computer theft, fire, ransomware, or hard-drive failure \u2014 "
            "restore onto any new PC or phone in 1 click."),
        content);
    cloudText->setObjectName(QStringLiteral("Muted"));
    cloudText->setWordWrap(true);
    remote->addWidget(cloudText);
    // The doubled ampersand appears as a single one. Alone it would be taken as the mark of a
    // keyboard shortcut in the text of a check box.
    m_autoUpload = new QCheckBox(
        QStringLiteral("Auto-upload encrypted backup to Solvanta Desk Cloud daily && on Z-Report close"),
        content);
    remote->addWidget(m_autoUpload);
    connect(m_autoUpload, &QCheckBox::toggled, this,
            [this](bool on) { writeFlag(backup::kAutoUploadKey, on); });
    remote->addStretch(1);
    auto *cloudButtons = new QHBoxLayout;
    cloudButtons->setSpacing(8);
    m_uploadButton = glyphButton(QStringLiteral(" Upload Now"), 0xF0EE, QStringLiteral("white"), content,
                                 QStringLiteral("PrimaryBtn"));
    m_cloudBrowse =
        glyphButton(QStringLiteral(" Cloud Backups..."), 0xF07C, QStringLiteral("#059669"), content);
    cloudButtons->addWidget(m_uploadButton);
    cloudButtons->addWidget(m_cloudBrowse);
    cloudButtons->addStretch(1);
    remote->addLayout(cloudButtons);
    // Passing false for quiet makes this the talking variant: it asks for a missing password and
    // reports success or failure, which the automatic runs do not.
    connect(m_uploadButton, &QPushButton::clicked, this,
            [this] { uploadBackupToCloud(QStringLiteral("manual"), false); });
    connect(m_cloudBrowse, &QPushButton::clicked, this, &SyncVaultPage::openCloudBackupsBrowserDialog);

    auto *activityCard = new QFrame(content);
    activityCard->setObjectName(QStringLiteral("Card"));
    activityCard->setMinimumHeight(240);
    auto *activityLayout = new QVBoxLayout(activityCard);
    activityLayout->setContentsMargins(20, 16, 20, 14);
    activityLayout->setSpacing(10);
    auto *activityTitle = new QLabel(QStringLiteral("Recent Sync Activity"), activityCard);
    activityTitle->setObjectName(QStringLiteral("SectionTitle"));
    activityLayout->addWidget(activityTitle);
    m_activity = new SyncActivityModel(this);
    m_activityTable = new QTableView(activityCard);
    m_activityTable->setModel(m_activity);
    styleDataTable(m_activityTable, 46);
    m_activityTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The numbers 0 to 3 are the columns of SyncActivityModel in their enum order, so a change
    // there has to be repeated here. The model must already be set, because a header without one
    // has no sections to configure.
    m_activityTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_activityTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_activityTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_activityTable->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    auto *empty =
        new EmptyStateWidget(0xF0C2, QStringLiteral("#10B981"), QStringLiteral("Everything is up to date"),
                             QStringLiteral("Sales, invoices, and product updates you make while offline "
                                            "will appear here and sync automatically."),
                             QString(), activityCard);
    m_activityStack = new TableViewStack(m_activityTable, empty, activityCard);
    activityLayout->addWidget(m_activityStack, 1);
    layout->addWidget(activityCard, 1);
}

// Without a vault the answer is Locked, so tests against a higher level fail. The rights are read
// anew on each call and not remembered, so a change of operator counts from the next click.
int SyncVaultPage::backupsLevel() const
{
    return m_vault ? permissionLevel(m_vault->currentPermissions(), QStringLiteral("sync.backups")) : Locked;
}

// On false the toast has already been shown and the caller just returns. On true the vault is
// known to exist, so callers use m_vault without a test of their own. The greyed-out buttons do
// not replace this check, as some handlers are also reached from other methods.
bool SyncVaultPage::allowed(int level, const QString &title, const QString &text)
{
    if (m_vault && backupsLevel() >= level) return true;
    showToast(this, title, text, true);
    return false;
}

// Saves a check box as "1" or "0". setChecked() emits toggled too, so without the first test
// merely showing the page could save a default: an unset Z-report option is shown as ticked and
// would be written as "1" with nobody having chosen it.
void SyncVaultPage::writeFlag(const char *key, bool on)
{
    if (m_updatingControls || !m_vault) return;
    if (backupsLevel() < FullAccess) return; // the control is disabled below Full Access
    m_vault->writeSecureValue(QLatin1String(key), on ? QStringLiteral("1") : QStringLiteral("0"));
}

void SyncVaultPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_dirty) refresh();
}

// Reads rights, figures, settings and recent activity from the vault and puts them on the page, so
// any handler may call it after a change. With no open vault it returns before clearing m_dirty,
// and a dirty page therefore tries again the next time it is shown.
void SyncVaultPage::refresh()
{
    if (!m_vault || !m_vault->isOpen()) return;
    m_dirty = false;
    const PermissionMap permissions = m_vault->currentPermissions();
    const int cloud = permissionLevel(permissions, QStringLiteral("sync.cloud"));
    const int backups = permissionLevel(permissions, QStringLiteral("sync.backups"));
    const int monitor = permissionLevel(permissions, QStringLiteral("sync.monitor"));
    // Without a sync engine there is no cycle to start nor a state to show;
    // the queued changes are counted instead.
    const QString syncState = m_feed ? m_feed->stateText() : QString();
    const bool engine = !syncState.isEmpty();
    // With an engine, a view-only role sees the button greyed out and a lower one does not see it
    // at all. Full access is needed to press it.
    m_syncButton->setVisible(engine && cloud >= ViewOnly);
    m_syncButton->setEnabled(cloud == FullAccess);
    m_syncCard->setVisible(engine);
    m_pendingCard->setVisible(!engine);
    if (engine) m_syncValue->setText(syncState);
    m_pairButton->setVisible(monitor >= ViewOnly);
    m_healthButton->setVisible(cloud >= ViewOnly);
    // One check at a time: the button comes back when the finished handler in
    // verifyVaultIntegrity() clears the flag and refreshes.
    m_healthButton->setEnabled(!m_healthRunning);
    m_snapshotButton->setEnabled(cloud == FullAccess);
    m_saveButton->setVisible(backups >= ViewOnly);
    m_restoreButton->setVisible(backups >= ViewOnly);
    m_restoreButton->setEnabled(backups == FullAccess);
    for (QWidget *w : {static_cast<QWidget *>(m_chooseFolder), static_cast<QWidget *>(m_schedule),
                       static_cast<QWidget *>(m_onZReport), static_cast<QWidget *>(m_onExit),
                       static_cast<QWidget *>(m_passwordButton)})
        w->setEnabled(backups == FullAccess);
    // Making a copy needs only view rights, unlike restoring one or changing the settings above,
    // which need full access.
    m_backupNow->setEnabled(backups >= ViewOnly);
    m_cloudBrowse->setEnabled(backups >= ViewOnly);
    // The upload is asked about here as well because a sale or a change of rights can refresh the
    // page in the middle of one, and that must not bring the button back.
    m_uploadButton->setEnabled(backups >= ViewOnly && !m_cloud->uploadInProgress());
    // Which copies leave for the cloud is a backup setting like the others.
    m_autoUpload->setEnabled(backups == FullAccess);

    if (m_healthVerdict.isEmpty()) {
        m_healthValue->setText(QStringLiteral("Checking..."));
    } else {
        const bool good = m_healthVerdict == QLatin1String("ok");
        m_healthValue->setText(good ? QStringLiteral("Healthy") : QStringLiteral("Needs Check"));
        m_healthValue->setStyleSheet(
            good ? QStringLiteral("font-size: 21px; font-weight: 800; color: #10B981;")
                 : QStringLiteral("font-size: 21px; font-weight: 800; color: #EF4444;"));
    }
    // The noun follows the count: 1 gives "1 copy", while 0 and 2 give "0 copies" and "2 copies".
    const int points = backup::recoveryPointCount(*m_vault);
    m_pointsValue->setText(QStringLiteral("%1 %2").arg(points).arg(points == 1 ? QStringLiteral("copy")
                                                                               : QStringLiteral("copies")));
    const int pending = m_vault->pendingOutboxCount(m_vault->currentTenantId());
    m_pendingValue->setText(QString::number(pending));
    // An empty or unreadable stamp gives an invalid date, which is shown below as "Not synced
    // yet". That covers a missing feed, a missing engine and a workspace that has not synced so
    // far.
    const QDateTime lastSync =
        QDateTime::fromString(m_feed ? m_feed->lastSyncAt() : QString(), Qt::ISODateWithMs);
    m_protection->setText(
        QStringLiteral("Your business data is AES-256 encrypted on this computer  \u00b7  Last cloud sync: "
                       "%1  \u00b7  %2 "
                       "waiting to sync")
            .arg(lastSync.isValid() ? lastSync.toLocalTime().toString(QStringLiteral("dd MMM yyyy, HH:mm"))
                                    : QStringLiteral("Not synced yet"),
                 pending == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(pending)));

    // Until this is reset below, setting a control emits the same signals as a click, and the flag
    // tells the handlers not to save. A new control that saves its own value has to be filled in
    // between these two lines.
    m_updatingControls = true;
    // A stored value of blanks alone counts as no folder. The other methods that read this key
    // trim it in the same way.
    const QString folder = m_vault->readSecureValue(QLatin1String(backup::kSafeDirKey)).trimmed();
    m_folderLabel->setText(folder.isEmpty()
                               ? QStringLiteral("Not set yet \u2014 click 'Choose Folder...' (USB drive, "
                                                "D:\\Backups, OneDrive, or Documents)")
                               : folder);
    m_openFolder->setEnabled(!folder.isEmpty());
    // An interval of 14400 is found at index 2. One of 7200 is not in the list, so findData()
    // returns -1 and the box shows index 0; the stored value is left as it is.
    const int index = m_schedule->findData(backup::scheduleSeconds(*m_vault));
    m_schedule->setCurrentIndex(index < 0 ? 0 : index);
    // As long as nothing has been saved, the Z-report copy and the cloud upload count as on and
    // the copy at exit as off. The methods that run these backups read the keys with the same
    // defaults, so a default has to be changed in both places.
    m_onZReport->setChecked(m_vault->readSecureValue(QLatin1String(backup::kOnZReportKey),
                                                     QStringLiteral("1")) == QLatin1String("1"));
    m_onExit->setChecked(m_vault->readSecureValue(QLatin1String(backup::kOnExitKey), QStringLiteral("0")) ==
                         QLatin1String("1"));
    m_autoUpload->setChecked(m_vault->readSecureValue(QLatin1String(backup::kAutoUploadKey),
                                                      QStringLiteral("1")) == QLatin1String("1"));
    m_updatingControls = false;

    const bool hasPassword = !m_vault->readSecureValue(QLatin1String(backup::kPassphraseKey)).isEmpty();
    m_passwordStatus->setText(
        hasPassword
            ? QStringLiteral(
                  "\u2713 Portable Recovery Password Set (AES-256-GCM \u2014 Restorable on ANY PC)")
            : QStringLiteral("\u26a0 Local-PC Encryption Key Active (Set a Backup Password to restore on "
                             "other PCs)"));
    m_passwordStatus->setStyleSheet(
        hasPassword ? QStringLiteral("font-size: 12px; font-weight: 700; color: #059669;")
                    : QStringLiteral("font-size: 12px; font-weight: 700; color: #D97706;"));
    // A missing or non-numeric stamp turns into 0 and is shown as no backup yet.
    const qint64 last =
        m_vault->readSecureValue(QLatin1String(backup::kLastLocalEpochKey), QStringLiteral("0")).toLongLong();
    const int keep = backup::retentionCount(*m_vault);
    m_scheduleStatus->setText(
        last < 1
            ? QStringLiteral(
                  "No automated safe-folder backup run yet  \u00b7  Keeps latest %1 encrypted .bkp files.")
                  .arg(keep)
            : QStringLiteral("Last safe-folder backup: %1  \u00b7  Keeps latest %2 encrypted .bkp files "
                             "automatically.")
                  .arg(localStamp(last))
                  .arg(keep));

    // The entries go in before the stack is refreshed on the next line, so its choice between the
    // table and the empty panel rests on the new rows and not on the previous ones.
    m_activity->setEntries(m_vault->listOutbox(m_vault->currentTenantId(), false));
    m_activityStack->refreshEmptyState();
}

// Cancel gives no value, while OK on an empty field gives an empty string. Callers rely on the
// difference: the first ends the operation, the second can mean encryption bound to this computer.
// The text comes back as typed, so trimming is left to the caller.
std::optional<QString> SyncVaultPage::askPassword(const QString &title, const QString &label,
                                                  const QString &initial)
{
    // A dialog of its own: the typed password is masked, never echoed.
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("BackupPasswordDialog"));
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    dialog->setMinimumWidth(460);
    // The lines are broken where they should be; wrapping again would cut them.
    auto *text = new QLabel(label, dialog);
    layout->addWidget(text);
    // A password passed in as the initial text is kept by simply pressing OK, and it is shown
    // masked like a typed one.
    auto *edit = new QLineEdit(initial, dialog);
    edit->setObjectName(QStringLiteral("BackupPasswordEdit"));
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->adjustSize();
    const int result = questions().runDialog(dialog);
    std::optional<QString> typed;
    if (result == QDialog::Accepted) typed = edit->text();
    // The text has been copied by now. The field is emptied at once because deleteLater() leaves
    // the dialog in memory until the event loop gets round to deleting it.
    edit->clear();
    dialog->deleteLater();
    return typed;
}

// For failures the operator has to acknowledge; lesser news goes to a toast. The box is run
// through questions(), like the password prompt.
void SyncVaultPage::showProblem(const QString &title, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("BackupProblemBox"));
    questions().runDialog(box);
    box->deleteLater();
}

// Asks for the path and the password first, so that the work itself needs no more answers.
// Snapshot, sealing and writing then run as one task, and the first step to fail ends it with its
// reason in error.
void SyncVaultPage::exportEncryptedBackup()
{
    if (!allowed(ViewOnly, QStringLiteral("Access restricted"),
                 QStringLiteral("Backup export is locked for your current role.")))
        return;
    // The vault's clock gives UTC, and the suggested name takes the local day from it. Around
    // midnight the two can be different dates, and the shop expects its own.
    const QString path = chooseSaveFile(
        this, QStringLiteral("Save Encrypted Backup Copy"),
        QStringLiteral("SolvantaDesk_Backup_%1.bkp")
            .arg(m_vault->clock().currentUtc().toLocalTime().toString(QStringLiteral("yyyy-MM-dd"))),
        QLatin1String(kFileFilter));
    if (path.isEmpty()) return;
    const std::optional<QString> password = askPassword(
        QStringLiteral("Protect Backup with Password (Recommended)"),
        QStringLiteral("Enter an encryption password to move or restore this backup on any computer\n(or "
                       "leave blank for this computer only):"),
        m_vault->readSecureValue(QLatin1String(backup::kPassphraseKey)));
    // Only Cancel ends the export here. An empty password goes on, as the prompt offers it for use
    // on this computer.
    if (!password) return;
    // All of it runs beside the till: the business is read at one moment on
    // a connection of the backup's own, so sales go on meanwhile.
    QString error;
    bool ok = false;
    // The task works on path, password, error and ok by reference. It relies on runWithProgress()
    // not returning before the task has ended, since these are locals of this method.
    const bool finished = runWithProgress(
        this, QStringLiteral("BackupProgress"), QStringLiteral("Reading the business..."),
        [&](TaskProgress &progress) {
            // The same checkpoints are handed to all three steps, so each of them can report what
            // it is doing and learn of a cancel.
            const backup::GoOn goOn = progress.checkpoints();
            backup::BackupSnapshot snapshot;
            QByteArray bytes;
            ok = backup::snapshotBackup(*m_vault, &snapshot, &error, goOn) &&
                 backup::sealBackup(snapshot, *password, &bytes, &error, goOn) &&
                 backup::writeBackupBytes(path, bytes, &error, goOn);
        });
    if (!finished) return; // cancelled: no file was written
    if (ok)
        showToast(this, QStringLiteral("Encrypted backup saved"), path, false);
    else
        showProblem(QStringLiteral("Unable to Save Backup"), error);
}

// Only picks the file. Rights are tested in restoreBackupFromFile(), so other callers that already
// have a path pass the same gate.
void SyncVaultPage::restoreEncryptedBackup()
{
    const QString path = chooseOpenFile(this, QStringLiteral("Restore Encrypted Backup File"), QString(),
                                        QLatin1String(kFileFilter));
    if (!path.isEmpty()) restoreBackupFromFile(path);
}

// Opens a sealed backup without changing the page. bytes goes both ways: a first call with a path
// fills it, and a second call with another password finds it filled and skips reading the file.
// With an empty path the caller supplies the bytes. If false comes back and cancelled is not set,
// error holds the reason.
bool SyncVaultPage::openBackupBesideTheTill(const QString &path, QByteArray *bytes, const QString &password,
                                            backup::OpenedBackup *root, QString *error, bool *cancelled)
{
    // Reading, key derivation, the tag check, inflating and parsing run off
    // the GUI thread; only the rows are written here, in one write scope.
    bool opened = false;
    // The same string serves several attempts. Without this, the message from a failed try with
    // the stored password could still be there after the next one.
    error->clear();
    *cancelled = !runWithProgress(this, QStringLiteral("BackupProgress"), QStringLiteral("Restoring the backup..."),
                                  [&](TaskProgress &progress) {
                                      const backup::GoOn goOn = progress.checkpoints();
                                      if (!path.isEmpty() && bytes->isEmpty()) {
                                          if (!goOn(QStringLiteral("Reading the backup file..."))) return;
                                          if (!backup::readBackupFile(path, bytes, error)) return;
                                      }
                                      opened = backup::openBackup(*m_vault, *bytes, password, root, error, goOn);
                                  });
    // A cancel wins even if the backup had just been opened, so the caller does not go on with a
    // restore that the operator has called off.
    return opened && !*cancelled;
}

// Names the business the records will go into, since one vault can hold several. A profile without
// a name is called "this business", so that the sentence still reads properly. Without a parent
// the question belongs to the page.
bool SyncVaultPage::confirmMerge(QWidget *parent)
{
    QString business = m_vault->loadTenantProfile().name.trimmed();
    if (business.isEmpty()) business = QStringLiteral("this business");
    return questions().askYesNo(
        parent ? parent : this, QStringLiteral("Restore Backup"),
        QStringLiteral("This merges the backup into %1: every record it holds is added, or updated where this "
                       "vault already has it. Nothing is deleted, and the settings, sign-in and passwords of "
                       "this computer stay as they are.\n\nRestore the backup now?")
            .arg(business));
}

// Starts the restore and returns while it is still running; the result reaches the caller through
// then. The opened backup is taken by value and moved into shared storage, because it is read
// after this method has returned. If the page is gone by the end, then is not called.
void SyncVaultPage::applyOpenedBackup(backup::OpenedBackup root,
                                      std::function<void(const backup::RestoreOutcome &)> then)
{
    // Shared between the dialog, the ticker and the restore. The restore may still be counting in
    // it after the dialog has been destroyed.
    auto progress = std::make_shared<backup::RestoreProgress>();
    // Not modal: the window, the till with it, answers while the restore writes.
    auto *dialog = new QProgressDialog(QStringLiteral("Restoring the backup..."), QStringLiteral("Cancel"), 0, 0, this);
    dialog->setObjectName(QStringLiteral("RestoreProgress"));
    dialog->setWindowTitle(QStringLiteral("Restoring the backup"));
    dialog->setWindowModality(Qt::NonModal);
    dialog->setMinimumDuration(0);
    // Without these two settings the dialog would reset and hide itself as soon as the value
    // reached the maximum, although the outcome has not arrived yet.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumWidth(420);
    // Cancel just raises a flag for the restore to notice, so the end still comes through the
    // outcome callback. The dialog is the context object, which removes this connection along with
    // it.
    connect(dialog, &QProgressDialog::canceled, dialog, [progress] { progress->stop = true; });
    auto *ticker = new QTimer(dialog);
    QElapsedTimer since;
    since.start();
    // The timer is captured by value. The copy holds the same starting moment, so it measures the
    // whole time since the restore was begun.
    connect(ticker, &QTimer::timeout, dialog, [dialog, progress, since] {
        const qint64 total = progress->total.load();
        // Capped at the total, so the text cannot read "510 of 500 rows" and the estimate below
        // cannot turn negative.
        const qint64 done = std::min(progress->done.load(), total);
        // As long as no table has been named, the restore is still at the snapshot that precedes
        // the first row.
        const char *table = progress->table.load();
        QString text = table ? QStringLiteral("Restoring %1 records...").arg(QLatin1String(table))
                             : QStringLiteral("Taking a recovery snapshot first...");
        if (total > 0 && done > 0) {
            text += QStringLiteral("\n%1 of %2 rows").arg(done).arg(total);
            // Scales the elapsed milliseconds by rows left over rows done. After 6000 ms with 300
            // of 1200 rows written that is 6000 * 900 / 300 / 1000 = 18 seconds. The test above
            // keeps done from being 0 here, and an estimate under one second is shown as 1.
            const qint64 left = since.elapsed() * (total - done) / done / 1000;
            if (done < total) text += QStringLiteral(", about %1 s left").arg(std::max<qint64>(1, left));
            // The dialog counts in int while the rows are counted in 64 bits. Both numbers are
            // capped at the same 1 << 30 = 1073741824, so a huge backup cannot overflow and the
            // bar still reaches its end.
            dialog->setMaximum(int(std::min<qint64>(total, 1 << 30)));
            dialog->setValue(int(std::min<qint64>(done, 1 << 30)));
        }
        dialog->setLabelText(text);
    });
    ticker->start(100);
    dialog->show();
    // The callback comes later, when the page or the dialog may be gone. Each is therefore held by
    // a guarded pointer and tested on its own.
    QPointer<SyncVaultPage> page(this);
    QPointer<QProgressDialog> shown(dialog);
    const bool started = backup::restoreLater(
        *m_vault, std::make_shared<const backup::OpenedBackup>(std::move(root)), progress,
        [page, shown, then](const backup::RestoreOutcome &outcome) {
            if (shown) {
                // Closing a QProgressDialog emits canceled. Without the disconnect, a restore that
                // had ended normally would be flagged as stopped.
                QObject::disconnect(shown.data(), &QProgressDialog::canceled, nullptr, nullptr);
                shown->close();
                shown->deleteLater();
            }
            if (page && then) then(outcome);
        });
    if (started) return;
    // A refusal is taken to mean that another restore is running and that no callback will come.
    // The dialog is therefore removed here, and the caller hears of it through then, like any
    // other outcome.
    dialog->close();
    dialog->deleteLater();
    backup::RestoreOutcome busy;
    busy.error = QStringLiteral("Another restore is under way; try again once it has ended.");
    if (then) then(busy);
}

// Tries the saved password first, so a backup made with it opens without a question, and asks for
// another only if that fails. The merge starts after the operator has confirmed it; until then a
// cancel at any step leaves without a message.
void SyncVaultPage::restoreBackupFromFile(const QString &path)
{
    if (!allowed(FullAccess, QStringLiteral("View-only access"),
                 QStringLiteral("Your current role cannot restore backup files.")))
        return;
    const QString stored = m_vault->readSecureValue(QLatin1String(backup::kPassphraseKey));
    QByteArray bytes;
    backup::OpenedBackup root;
    QString error;
    bool cancelled = false;
    bool opened = openBackupBesideTheTill(path, &bytes, stored, &root, &error, &cancelled);
    if (cancelled) return;
    // A second try makes sense only if the file could be read and the password may be to blame:
    // either the backup asks for one, or the stored one was tried and did not fit. With nothing
    // stored and a different error, the operator sees that error directly.
    if (!opened && !bytes.isEmpty() &&
        (error == QLatin1String(backup::kPassphraseRequired) || !stored.isEmpty())) {
        const std::optional<QString> typed =
            askPassword(QStringLiteral("Enter Backup Password"),
                        QStringLiteral("Enter the password used when saving this backup:"), QString());
        if (!typed) return;
        // bytes is already filled, so this try goes straight to opening the backup and does not
        // read the file again.
        opened = openBackupBesideTheTill(path, &bytes, *typed, &root, &error, &cancelled);
        if (cancelled) return;
    }
    if (!opened) {
        showProblem(QStringLiteral("Unable to Restore Backup"), error);
        return;
    }
    // The sealed bytes have served their purpose once root is filled. Releasing them here avoids
    // holding both copies of a large backup during the question and the merge.
    bytes.clear();
    if (!confirmMerge(this)) return;
    // Capturing this relies on applyOpenedBackup(), which drops the callback once the page is
    // gone.
    applyOpenedBackup(std::move(root), [this](const backup::RestoreOutcome &outcome) {
        // A negative count marks a failure; 0 is a success that brought in no records. A cancel
        // ends here silently, as the operator asked for it.
        if (outcome.restored < 0) {
            if (outcome.error != QLatin1String(backup::kCancelled))
                showProblem(QStringLiteral("Unable to Restore Backup"), outcome.error);
            return;
        }
        refresh();
        QString text =
            QStringLiteral("Restored %1 records successfully.").arg(outcome.restored) + backup::keptSentence(outcome);
        if (!outcome.leftAlone.isEmpty())
            text += QStringLiteral(" Left alone (held by another business of this vault): %1.")
                        .arg(outcome.leftAlone.join(QStringLiteral(", ")));
        showToast(this, QStringLiteral("Backup restored"), text, false);
    });
}

void SyncVaultPage::chooseSafeBackupFolder()
{
    if (!allowed(FullAccess, QStringLiteral("View-only access"),
                 QStringLiteral("Only administrators can change the automated backup folder.")))
        return;
    const QString start = m_vault->readSecureValue(QLatin1String(backup::kSafeDirKey)).trimmed();
    const QString folder = QDir::cleanPath(chooseFolder(
        this,
        QStringLiteral(
            "Choose Safe Folder for Automated Encrypted Backups (PC Drive, USB, OneDrive/Google Drive)"),
        start, QStringLiteral("backups")));
    // An empty result means that nothing was chosen. A lone dot is refused as well, because it
    // stands for whatever directory the program happens to be running in.
    if (folder.isEmpty() || folder == QLatin1String(".")) return;
    m_vault->writeSecureValue(QLatin1String(backup::kSafeDirKey), folder);
    // A folder without a schedule would get no timed copies, so an interval of 0 is changed to
    // daily. An interval that is already set, such as 3600, is kept.
    if (backup::scheduleSeconds(*m_vault) == 0)
        m_vault->writeSecureValue(QLatin1String(backup::kScheduleKey), QStringLiteral("86400"));
    refresh();
    showToast(this, QStringLiteral("Safe Backup Folder Set"), folder, false);
}

void SyncVaultPage::openSafeBackupFolder()
{
    if (!m_vault) return;
    const QString folder = m_vault->readSecureValue(QLatin1String(backup::kSafeDirKey)).trimmed();
    if (folder.isEmpty()) return;
    // Creates the folder if it has gone missing since it was chosen, and changes nothing if it is
    // there, so the file manager has something to open.
    QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// Sets the password that later backups are sealed with. Files made earlier are not sealed anew:
// the new password will not open them, and restoreBackupFromFile() then asks for the old one.
void SyncVaultPage::configureBackupPassphrase()
{
    if (!allowed(FullAccess, QStringLiteral("View-only access"),
                 QStringLiteral("Only administrators can set the backup password.")))
        return;
    const std::optional<QString> typed = askPassword(
        QStringLiteral("Set Portable Backup Encryption Password"),
        QStringLiteral(
            "Enter a strong Backup Recovery Password (recommended).\nEvery automated local & Solvanta Desk "
            "Cloud backup will be encrypted with AES-256-GCM\nusing this password so you can restore onto "
            "ANY new computer if this PC is lost or damaged:\n(Leave blank only if you want local-PC-bound "
            "encryption.)"),
        m_vault->readSecureValue(QLatin1String(backup::kPassphraseKey)));
    if (!typed) return;
    // Blanks at either end are dropped, so " abcd " is stored as "abcd". A field of blanks alone
    // clears the stored password, the same as an empty one.
    const QString password = typed->trimmed();
    m_vault->writeSecureValue(QLatin1String(backup::kPassphraseKey), password);
    refresh();
    if (password.isEmpty())
        showToast(this, QStringLiteral("Using Local Vault Key"),
                  QStringLiteral("Backups will use this computer's local AES-256 vault key."), false);
    else
        showToast(
            this, QStringLiteral("Portable Backup Password Saved"),
            QStringLiteral("All automated local & cloud backups are now portable across any PC or phone."),
            false);
}

// The manual counterpart of the scheduled copy. It goes through the same backupToSafeFolder()
// call, but answers a failure with a message box, because someone is waiting for the result.
void SyncVaultPage::backupToSafeFolderNow()
{
    if (!allowed(ViewOnly, QStringLiteral("Access restricted"),
                 QStringLiteral("Backup export is locked for your current role.")))
        return;
    // The chooser saves its result in the vault and returns nothing, so the key is read again to
    // learn whether a folder was picked. Choosing needs full access, so a view-only role gets past
    // this point only with a folder that is already set.
    if (m_vault->readSecureValue(QLatin1String(backup::kSafeDirKey)).trimmed().isEmpty()) {
        chooseSafeBackupFolder();
        if (m_vault->readSecureValue(QLatin1String(backup::kSafeDirKey)).trimmed().isEmpty()) return;
    }
    QString path;
    QString error;
    QPointer<SyncVaultPage> page(this);
    m_backupNow->setEnabled(false);
    const bool ok = backup::backupToSafeFolder(*m_vault, QStringLiteral("manual"), &path, &error, runQuietly);
    // The page may have been destroyed while the backup was running. Members must not be touched
    // before this test, and a caller of this method has to be ready for the same.
    if (!page) return;
    m_backupNow->setEnabled(true);
    if (ok) {
        refresh();
        showToast(this, QStringLiteral("Encrypted Safe-Folder Backup Saved"), path, false);
    } else {
        reportBackupFailure(QStringLiteral("manual"), error, true);
    }
}

// Writes the audit entry before showing anything, so the failure is on record even while a message
// box waits for its answer. trigger is the label of the run, such as "manual" or "scheduled". With
// a closed vault the entry is left out and the message still appears.
void SyncVaultPage::reportBackupFailure(const QString &trigger, const QString &error, bool asked)
{
    // Every run that could not write its file says so, the unattended ones
    // too: the owner must not learn of it only when a restore is needed.
    const QString reason = error.trimmed().isEmpty() ? QStringLiteral("The backup file could not be written.") : error;
    if (m_vault && m_vault->isOpen())
        m_vault->appendSecurityAuditEvent(
            m_vault->currentTenantId(), QStringLiteral("backup_failed"), QStringLiteral("warning"),
            QStringLiteral("Safe-folder backup (%1) failed: %2").arg(trigger, reason), m_vault->currentOperatorName());
    // The one the operator asked for answers in a message; the others in a toast.
    if (asked)
        showProblem(QStringLiteral("Safe-Folder Backup Failed"), reason);
    else
        showToast(this, QStringLiteral("Safe-Folder Backup Failed"), reason, true);
}

// Decides from the stored stamps what is due, so it keeps no timetable of its own and can be
// called at short intervals. The folder copy comes first and the daily upload second; a failure of
// the first does not hold back the second.
void SyncVaultPage::runScheduledBackups()
{
    // The flag covers a second call that arrives while the first is still inside the backup.
    // Without it both could find the same copy due.
    if (!m_vault || !m_vault->isOpen() || m_quietBackupRunning) return;
    if (backup::scheduledBackupDue(*m_vault)) {
        // Sealed and written off the GUI thread: the till goes on meanwhile.
        QPointer<SyncVaultPage> page(this);
        m_quietBackupRunning = true;
        QString error;
        const bool ok =
            backup::backupToSafeFolder(*m_vault, QStringLiteral("scheduled"), nullptr, &error, runQuietly);
        if (!page) return;
        m_quietBackupRunning = false;
        if (!ok) reportBackupFailure(QStringLiteral("scheduled"), error);
        refresh();
    }
    if (m_vault->readSecureValue(QLatin1String(backup::kAutoUploadKey), QStringLiteral("1")) ==
            QLatin1String("1") &&
        !m_cloud->uploadInProgress()) {
        const qint64 last =
            m_vault->readSecureValue(QLatin1String(backup::kLastCloudEpochKey), QStringLiteral("0"))
                .toLongLong();
        // The upload is due from the 86400th second on, one full day: a gap of 86399 still waits.
        // If no upload has been recorded, last is 0 and the upload is due at once.
        if (m_vault->clock().currentUtc().toSecsSinceEpoch() - last > 86399)
            uploadBackupToCloud(QStringLiteral("auto_daily"), true);
    }
}

// Makes the copies tied to an event, the sealing of a Z-report or the closing of the program.
// trigger is passed on as a label; the two flags decide what runs. Each option is read at that
// moment, so a box changed just before still counts.
void SyncVaultPage::runTriggeredBackup(const QString &trigger, bool afterZReport, bool onExit)
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString folder = m_vault->readSecureValue(QLatin1String(backup::kSafeDirKey)).trimmed();
    if (!folder.isEmpty()) {
        const bool onZ = afterZReport && m_vault->readSecureValue(QLatin1String(backup::kOnZReportKey),
                                                                  QStringLiteral("1")) == QLatin1String("1");
        // The exit option is looked at only if the Z-report has not already called for a copy. An
        // event with both flags set therefore writes one file, not two.
        const bool atExit = !onZ && onExit &&
                            m_vault->readSecureValue(QLatin1String(backup::kOnExitKey),
                                                     QStringLiteral("0")) == QLatin1String("1");
        if (onZ || atExit) {
            QPointer<SyncVaultPage> page(this);
            m_quietBackupRunning = true;
            QString error;
            const bool ok = backup::backupToSafeFolder(*m_vault, trigger, nullptr, &error, runQuietly);
            if (!page) return;
            m_quietBackupRunning = false;
            if (!ok) reportBackupFailure(trigger, error);
        }
    }
    // Stands outside the folder test on purpose: the upload does not need a backup folder. Closing
    // the program alone does not start one.
    if (afterZReport && m_vault->readSecureValue(QLatin1String(backup::kAutoUploadKey),
                                                 QStringLiteral("1")) == QLatin1String("1"))
        uploadBackupToCloud(trigger, true);
    // While the program is closing, the work of re-reading everything for the page is saved.
    if (!onExit) refresh();
}

void SyncVaultPage::synchronizeWithCloud()
{
    if (!m_vault || !m_feed || !m_syncButton->isEnabled()) return;
    // The button shows the rights as of the last refresh(), so they are read again at the moment
    // of the click.
    if (permissionLevel(m_vault->currentPermissions(), QStringLiteral("sync.cloud")) < FullAccess) {
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Your current role cannot trigger manual cloud sync."), true);
        return;
    }
    // This only asks for a cycle, hence the wording "started" in the toast. Progress and result
    // come back through the feed's changed signal, which leads to refresh().
    m_feed->synchronizeNow();
    showToast(this, QStringLiteral("Sync started"), QStringLiteral("Syncing your workspace with Solvanta Desk Cloud..."),
              false);
}

void SyncVaultPage::verifyVaultIntegrity()
{
    // A thread that is still held means a check is under way; the finished handler is what lets go
    // of it.
    if (!m_vault || !m_vault->isOpen() || m_healthThread) return;
    // The full check reads every page of the file (seconds on a large shop):
    // on a connection of its own in a worker, so the till goes on.
    const QString path = m_vault->databasePath();
    // The worker writes both parts, and the page reads them after the thread has finished, so no
    // lock is needed. The result starts as false, so it counts as sound only if the check says so.
    auto result = std::make_shared<std::pair<bool, QString>>(false, QString());
    // The worker gets the path and the result but not the page, so it touches neither widgets nor
    // the vault's own connection.
    m_healthThread.reset(QThread::create([path, result] {
        result->first = checkVaultFileIntegrity(path, &result->second);
    }));
    m_healthRunning = true;
    // Clearing the old verdict makes the refresh below show "Checking..." in place of a result
    // that is being tested again.
    m_healthVerdict.clear();
    refresh();
    // With the page as context the handler runs on the GUI thread, where widgets may be changed.
    // It is connected before the thread starts, so even a very quick check cannot finish
    // unnoticed.
    connect(m_healthThread.get(), &QThread::finished, this, [this, result] {
        // The signal is sent shortly before the thread has really ended. Waiting covers that
        // remainder, because the reset on the next line deletes the QThread, which must not be
        // running then.
        m_healthThread->wait();
        m_healthThread.reset();
        m_healthRunning = false;
        m_healthVerdict = result->first ? QStringLiteral("ok") : QStringLiteral("bad");
        refresh();
        if (result->first)
            showToast(this, QStringLiteral("Data health check passed"),
                      QStringLiteral("All sales, products, and records are healthy."), false);
        else
            showProblem(QStringLiteral("Data Health Check"), result->second);
        // Sent last, so listeners find the thread released, the verdict set and the page
        // refreshed.
        emit healthCheckFinished(result->first);
    });
    m_healthThread->start();
}

void SyncVaultPage::takeSnapshotNow()
{
    // The enabled state carries the rights: refresh() sets it only for full access to cloud sync.
    // This is the check that counts, since the button itself is hidden.
    if (!m_vault || !m_snapshotButton->isEnabled()) return;
    if (!m_vault->createRecoverySnapshot()) return;
    refresh();
    showToast(this, QStringLiteral("Recovery point saved"),
              QStringLiteral("Created a fresh local recovery copy."), false);
}

// True means that a password is stored when this returns, and one already there is accepted
// without a question. Otherwise the typed one is saved under the key that the folder backups use
// too, so it replaces the local key for both.
bool SyncVaultPage::ensureCloudRecoveryPassword(QWidget *parent)
{
    Q_UNUSED(parent);
    if (!m_vault) return false;
    if (!m_vault->readSecureValue(QLatin1String(backup::kPassphraseKey)).trimmed().isEmpty()) return true;
    const std::optional<QString> typed = askPassword(
        QStringLiteral("Create Cloud Backup Recovery Password"),
        QStringLiteral("Before uploading to Solvanta Desk Cloud, set a Backup Recovery Password.\nYour "
                       "backup is encrypted with AES-256-GCM BEFORE leaving this PC \u2014 only this "
                       "password\ncan decrypt and restore it onto a new computer or phone:"),
        QString());
    if (!typed) return false;
    // The length is counted after trimming: "  ab  " has 2 characters and is refused, although 6
    // were typed.
    if (typed->trimmed().size() < 4) {
        showToast(this, QStringLiteral("Password too short"),
                  QStringLiteral("Please enter at least 4 characters for your Backup Recovery Password."),
                  true);
        return false;
    }
    m_vault->writeSecureValue(QLatin1String(backup::kPassphraseKey), typed->trimmed());
    refresh();
    return true;
}

// Seals a backup and sends it. If upload() returns false, nothing is on its way and the end is
// handled here; if true, the callback reports the outcome later. A quiet run shows no messages of
// its own, though the button text and the status line still change.
void SyncVaultPage::uploadBackupToCloud(const QString &trigger, bool quiet)
{
    if (!m_vault || m_cloud->uploadInProgress()) return;
    // Only a run that someone started may stop for a question. An automatic one would otherwise
    // sit behind a dialog with nobody there to answer it.
    if (!quiet && !ensureCloudRecoveryPassword(this)) return;
    QPointer<SyncVaultPage> page(this);
    m_uploadButton->setEnabled(false);
    m_uploadButton->setText(QStringLiteral("  Sealing..."));
    QString error;
    const bool sent = m_cloud->upload(
        trigger,
        [page, quiet](const backup::CloudReply &reply) {
            // The reply can arrive long after this method has returned, so the callback makes its
            // own test and works through page, not this.
            if (!page) return;
            page->m_uploadButton->setText(QStringLiteral("  Upload to Cloud Now"));
            // refresh() decides whether the button comes back, according to the rights and to
            // whether an upload is still in progress.
            page->refresh();
            if (reply.success) {
                // Asks the cloud again, so that the count and the space used on the status line
                // include the new copy.
                page->refreshCloudBackupStatus();
                if (!quiet)
                    showToast(page, QStringLiteral("Cloud Backup Uploaded"),
                              QStringLiteral("Encrypted .bkp archive stored safely on Solvanta Desk Cloud!"),
                              false);
            } else if (!quiet) {
                page->showProblem(QStringLiteral("Cloud Backup Upload Failed"), reply.message);
            }
        },
        &error, runQuietly);
    if (!page) return;
    if (!sent) {
        m_uploadButton->setText(QStringLiteral(" Upload Now"));
        refresh();
        if (!quiet && !error.isEmpty()) showProblem(QStringLiteral("Backup Encryption Failed"), error);
        return;
    }
    // Set a second time because a refresh during the sealing may have enabled the button again.
    m_uploadButton->setEnabled(false);
    m_uploadButton->setText(QStringLiteral("  Uploading..."));
}

// Asks for the account's cloud copies and writes the answer to the status line when it arrives.
// Without an account email no request is made, and the line asks the operator to sign in.
void SyncVaultPage::refreshCloudBackupStatus()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString email = m_cloud->accountEmail();
    if (email.isEmpty()) {
        m_cloudStatus->setText(
            QStringLiteral("Sign in with your Solvanta Desk account to use the Cloud Vault."));
        return;
    }
    QPointer<SyncVaultPage> page(this);
    // Noted now and not when the reply comes, so the sentence added at the end matches the
    // password that went with this request.
    const bool hasPassword =
        !m_vault->readSecureValue(QLatin1String(backup::kPassphraseKey)).trimmed().isEmpty();
    m_cloud->listSnapshots(
        email, m_vault->readSecureValue(QLatin1String(backup::kPassphraseKey)),
        [page, hasPassword](const backup::CloudReply &reply) {
            if (!page) return;
            QString text;
            // Tested before success, because the remedy here is known and more useful than the
            // general message of a failed reply.
            if (reply.requiresVaultProof)
                text = QStringLiteral("Cloud copies of this account are locked: set the Backup "
                                      "Password they were made with.");
            else if (!reply.success)
                text = reply.message;
            else
                text = QStringLiteral("%1 encrypted cloud snapshot(s)  \u00b7  %2 MB / %3 MB used")
                           .arg(reply.snapshots.size())
                           .arg(reply.usedMb, 0, 'f', 2)
                           .arg(reply.maxMb);
            // Added to whichever text was chosen above, failures included, since the missing
            // password matters regardless of what the cloud answered.
            if (!hasPassword)
                text += QStringLiteral("\nNo Backup Password is set: these cloud copies restore "
                                       "only on this PC.");
            page->m_cloudStatus->setText(text);
        });
}

} // namespace solvanta
