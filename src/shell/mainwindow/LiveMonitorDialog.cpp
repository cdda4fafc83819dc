/*
 * Builds the pairing window once, in the constructor, and from then on keeps it current through
 * refreshPairingView(), which reads the vault, the LAN server and the sync engine afresh and
 * rewrites the labels, the QR code and the state of the controls. Signals from the server and the
 * engine reach it through a timer that merges bursts, while the user's own changes redraw at once.
 * The slots that change the key or the consent check the vault and the permission again, write to
 * the vault, and then refresh, so the view shows what is stored and not what was clicked. The link
 * computed last stays in m_pairingUrl for copying and opening.
 */
#include "shell/mainwindow/LiveMonitorDialog.h"

#include "data/VaultDatabase.h"
#include "records/access/Permissions.h"
#include "services/ServiceAddress.h"
#include "services/cloud/MonitorRelay.h"
#include "services/cloud/SyncEngine.h"
#include "services/lan/LanPairing.h"
#include "services/lan/LanSyncServer.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"
#include "uikit/codes/QrEncoder.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {

namespace {
// Milliseconds from the first refresh request to the redraw that answers it; 1000 / 250 gives the
// limit of four timed redraws a second.
constexpr int kRefreshGapMs = 250;

QPushButton *actionButton(const QString &text, int glyph, const QColor &color, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setIcon(glyphIcon(glyph, color, 13));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Returns the framed box with its icon and title row in place, and hands its layout back through
// layoutOut so that the caller can add rows below the title. layoutOut is written unconditionally
// and must not be null.
QFrame *panel(int glyph, const QString &color, const QString &title, const QString &titleStyle,
              QWidget *parent, QVBoxLayout **layoutOut)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("SubtlePanel"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(5);
    auto *row = new QHBoxLayout;
    row->addWidget(createInlineGlyphIcon(glyph, color, 15, frame));
    auto *label = new QLabel(title, frame);
    label->setStyleSheet(titleStyle);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    layout->addLayout(row);
    *layoutOut = layout;
    return frame;
}
} // namespace

LiveMonitorDialog::LiveMonitorDialog(VaultDatabase *vault, SyncEngine *syncEngine, LanSyncServer *lanServer,
                                     QWidget *parent)
    : QDialog(parent), m_vault(vault), m_syncEngine(syncEngine), m_lanServer(lanServer),
      m_refreshTimer(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Pair Phone — Live Business Monitoring (LAN + Internet)"));
    setMinimumWidth(690);
    // Wide enough for the button texts whole; the minimum stays the same.
    resize(880, 540);
    setModal(true);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(26, 24, 26, 22);
    main->setSpacing(18);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(createIconBadge(62413, QStringLiteral("#4F46E5"), 46, this));
    auto *headText = new QVBoxLayout;
    headText->setSpacing(3);
    auto *title = new QLabel(QStringLiteral("Real-Time Shop Monitoring on Your Phone"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 800;"));
    auto *subtitle = new QLabel(
        QStringLiteral(
            "Scan this QR code from the Solvanta Desk Mobile App or your phone's camera. Syncs directly over "
            "shop Wi-Fi/LAN first, and switches seamlessly to Internet when you travel."),
        this);
    subtitle->setObjectName(QStringLiteral("Muted"));
    subtitle->setWordWrap(true);
    headText->addWidget(title);
    headText->addWidget(subtitle);
    header->addLayout(headText, 1);
    main->addLayout(header);

    auto *body = new QHBoxLayout;
    body->setSpacing(20);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("Card"));
    // The fixed width has to hold the 248-pixel code label between two 18-pixel margins: 248 + 36
    // = 284, which leaves 8 pixels over.
    card->setFixedWidth(292);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 18, 18, 16);
    cardLayout->setSpacing(10);
    cardLayout->setAlignment(Qt::AlignCenter);
    m_qrLabel = new QLabel(card);
    m_qrLabel->setFixedSize(248, 248);
    m_qrLabel->setAlignment(Qt::AlignCenter);
    m_qrLabel->setStyleSheet(
        QStringLiteral("background-color: #FFFFFF; border-radius: 14px; border: 1px solid #E2E8F0;"));
    m_channelIdLabel = new QLabel(card);
    m_channelIdLabel->setAlignment(Qt::AlignCenter);
    m_channelIdLabel->setStyleSheet(
        QStringLiteral("font-size: 11.5px; font-weight: 800; color: #4F46E5; background: transparent;"));
    auto *caption = new QLabel(QStringLiteral("Scan with Solvanta Desk App or Phone Camera"), card);
    caption->setObjectName(QStringLiteral("Caption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    caption->setStyleSheet(QStringLiteral("background: transparent;"));
    cardLayout->addWidget(m_qrLabel, 0, Qt::AlignCenter);
    cardLayout->addWidget(m_channelIdLabel);
    cardLayout->addWidget(caption);
    body->addWidget(card);

    auto *column = new QVBoxLayout;
    column->setSpacing(12);
    QVBoxLayout *lanLayout = nullptr;
    column->addWidget(panel(
        61931, QStringLiteral("#059669"), QStringLiteral("1. Instant Local Wi-Fi / LAN Sync (Priority 1)"),
        QStringLiteral("QLabel { font-size: 13px; font-weight: 800; background: transparent; }"), this,
        &lanLayout));
    m_lanStatusLabel = new QLabel(this);
    m_lanStatusLabel->setWordWrap(true);
    // A QLabel otherwise guesses from the content whether a text is rich text; the addresses and
    // times put in here and in the activity label are to appear literally.
    m_lanStatusLabel->setTextFormat(Qt::PlainText);
    m_lanStatusLabel->setStyleSheet(
        QStringLiteral("QLabel { font-size: 12px; font-weight: 600; background: transparent; }"));
    m_lanActivityLabel = new QLabel(this);
    m_lanActivityLabel->setObjectName(QStringLiteral("Caption"));
    m_lanActivityLabel->setTextFormat(Qt::PlainText);
    m_lanActivityLabel->setWordWrap(true);
    m_lanActivityLabel->setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
    lanLayout->addWidget(m_lanStatusLabel);
    lanLayout->addWidget(m_lanActivityLabel);
    QVBoxLayout *relayLayout = nullptr;
    column->addWidget(panel(
        62745, QStringLiteral("#1D4ED8"), QStringLiteral("2. Worldwide Internet Relay (Automatic Failover)"),
        QStringLiteral("font-size: 13px; font-weight: 800; background: transparent;"), this, &relayLayout));
    m_relayStatusLabel = new QLabel(this);
    m_relayStatusLabel->setWordWrap(true);
    m_relayStatusLabel->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 600; background: transparent;"));
    auto *relayCaption =
        new QLabel(QStringLiteral("Streams live register sales, X & Z report totals, low-stock alerts, "
                                  "and real-time Staff Check-In / Check-Out."),
                   this);
    relayCaption->setObjectName(QStringLiteral("Caption"));
    relayCaption->setWordWrap(true);
    relayCaption->setStyleSheet(QStringLiteral("background: transparent;"));
    // The owner's consent: nothing of the shop goes to the relay until it is given.
    m_remoteMonitoringBox =
        new QCheckBox(QStringLiteral("Allow remote monitoring through the cloud relay"), this);
    // Set before toggled is connected further down, so showing the stored consent does not run the
    // slot that writes it.
    m_remoteMonitoringBox->setChecked(isRemoteMonitoringEnabled(m_vault));
    relayLayout->addWidget(m_relayStatusLabel);
    relayLayout->addWidget(relayCaption);
    relayLayout->addWidget(m_remoteMonitoringBox);

    auto *rowOne = new QHBoxLayout;
    rowOne->setSpacing(8);
    auto *copy = actionButton(QStringLiteral("  Copy Monitor Link"), 61637, Qt::white, this);
    copy->setObjectName(QStringLiteral("PrimaryBtn"));
    auto *open =
        actionButton(QStringLiteral("  Open Web Dashboard"), 61582, QColor(QStringLiteral("#4F46E5")), this);
    rowOne->addWidget(copy, 1);
    rowOne->addWidget(open, 1);
    auto *rowTwo = new QHBoxLayout;
    rowTwo->setSpacing(8);
    // Kept as a member as well as a local, because each full refresh enables or disables this
    // button along with the consent.
    auto *relay = m_relayButton = actionButton(QStringLiteral("  Refresh Cloud Relay Now"), 61473,
                               QColor(QStringLiteral("#10B981")), this);
    m_rotateKeyButton = actionButton(QStringLiteral("  Rotate QR Security Key"), 61572,
                                     QColor(QStringLiteral("#D97706")), this);
    rowTwo->addWidget(relay, 1);
    rowTwo->addWidget(m_rotateKeyButton, 1);
    column->addLayout(rowOne);
    column->addLayout(rowTwo);
    column->addStretch(1);
    body->addLayout(column, 1);
    main->addLayout(body);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    done->setMinimumWidth(96);
    footer->addWidget(done);
    main->addLayout(footer);

    connect(copy, &QPushButton::clicked, this, &LiveMonitorDialog::onCopyLink);
    connect(open, &QPushButton::clicked, this, &LiveMonitorDialog::onOpenBrowserPreview);
    connect(m_rotateKeyButton, &QPushButton::clicked, this, &LiveMonitorDialog::onRotateKey);
    connect(relay, &QPushButton::clicked, this, &LiveMonitorDialog::refreshCloudRelay);
    connect(m_remoteMonitoringBox, &QCheckBox::toggled, this, &LiveMonitorDialog::onRemoteMonitoringToggled);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    // Single shot: the timer fires once for each burst and then rests until scheduleRefresh()
    // starts it again, so an idle dialog does no periodic work.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kRefreshGapMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &LiveMonitorDialog::refreshPairingView);
    // Both sources are optional. The dialog is the receiver, so Qt drops these connections when
    // either end is destroyed, and the QPointer members turn null if the server or the engine goes
    // first.
    if (m_lanServer)
        connect(m_lanServer, &LanSyncServer::clientConnected, this, &LiveMonitorDialog::scheduleRefresh);
    if (m_syncEngine)
        connect(m_syncEngine, &SyncEngine::monitorRelayUpdated, this, &LiveMonitorDialog::scheduleRefresh);

    // The default question, which setRotationQuestion() can replace. No is the default button, so
    // pressing Enter without reading does not cut off the paired phones.
    m_askRotation = [this]() {
        return QMessageBox::question(
                   this, QStringLiteral("Rotate Mobile Pairing QR Key?"),
                   QStringLiteral("Rotating the security key immediately disconnects any previously "
                                  "paired phones. You will need to scan the new QR code to "
                                  "reconnect.\n\nContinue?"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    // Called directly and not through the timer, so the code, the link and the button states are
    // filled in before the dialog is first shown.
    refreshPairingView();
    // Fresh figures at the relay as soon as the owner starts pairing.
    if (m_syncEngine) m_syncEngine->pushMonitorHeartbeat();
}

LiveMonitorDialog::~LiveMonitorDialog() = default;

void LiveMonitorDialog::setLanAddresses(const QStringList &addresses)
{
    m_addresses = addresses;
    // The flag, not the list's content, marks the addresses as given: an empty list set here stays
    // in force and shows the view as it is without a network.
    m_fixedAddresses = true;
    refreshPairingView();
}

QStringList LiveMonitorDialog::addresses() const
{
    // Without a fixed list the machine's addresses are looked up on each call, so a network joined
    // while the dialog is open appears at the next refresh.
    return m_fixedAddresses ? m_addresses : lanIpv4Addresses();
}

void LiveMonitorDialog::scheduleRefresh()
{
    // A running timer is left alone, not restarted; otherwise a steady stream of requests would
    // keep pushing the redraw back. Signals at 0, 100 and 200 ms lead to one redraw at about 250
    // ms.
    if (!m_refreshTimer->isActive()) m_refreshTimer->start();
}

void LiveMonitorDialog::refreshPairingView()
{
    // With no open vault there is no key or consent to read, so the view keeps what it last showed
    // and the refresh is not counted.
    if (!m_vault || !m_vault->isOpen()) return;
    ++m_refreshes;
    const bool listening = m_lanServer && m_lanServer->isListening();
    // The link needs a port even when there is no server object, so the first port of the server's
    // range stands in.
    const quint16 port = m_lanServer ? m_lanServer->port() : LanSyncServer::kFirstPort;
    const QStringList list = addresses();
    m_pairingUrl = remoteMonitorUrl(m_vault, port, list);
    // Encoding and scaling the code is the costly part of a refresh, so it is skipped while the
    // link equals the one drawn last. m_drawnUrl starts empty, which makes the first non-empty
    // link draw.
    if (m_pairingUrl != m_drawnUrl) {
        const QImage image = renderQrImage(encodeQrText(m_pairingUrl, 0), 460,
                                           QColor(QStringLiteral("#0F172A")), Qt::white, 3);
        // The image is drawn larger than needed and scaled down smoothly to 236 pixels, leaving
        // (248 - 236) / 2 = 6 pixels on each side inside the label.
        m_qrLabel->setPixmap(
            QPixmap::fromImage(image).scaled(236, 236, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_drawnUrl = m_pairingUrl;
    }
    // Derived from the pairing token, so the shown ID follows a key rotation. Only the first 12
    // characters are displayed, and a shorter ID would appear whole.
    m_channelIdLabel->setText(QStringLiteral("CHANNEL ID: ") +
                              lanPairId(m_vault->monitorPairingToken()).left(12).toUpper());
    // Three cases: listening with addresses lists one URL for each of them, listening without any
    // names only the port, and a missing or stopped server reads as inactive.
    if (listening && !list.isEmpty()) {
        QStringList urls;
        for (const QString &a : list)
            urls << QStringLiteral("http://%1:%2").arg(a).arg(port);
        m_lanStatusLabel->setText(QStringLiteral("Listening on ") + urls.join(QStringLiteral("  ·  ")));
    } else if (listening) {
        m_lanStatusLabel->setText(
            QStringLiteral("Listening on port %1 (connect to Wi-Fi/Ethernet for LAN pairing)").arg(port));
    } else {
        m_lanStatusLabel->setText(QStringLiteral("Local LAN listener inactive"));
    }
    // Only the phone's own syncs count here: a queue screen or another till
    // polling the host is no phone.
    if (m_lanServer && m_lanServer->phoneSyncCount() > 0)
        m_lanActivityLabel->setText(QStringLiteral("Connected over LAN: %1 syncs (last phone %2 at %3)")
                                        .arg(m_lanServer->phoneSyncCount())
                                        .arg(m_lanServer->lastPhoneIp(), m_lanServer->lastPhoneTime()));
    else
        m_lanActivityLabel->setText(
            QStringLiteral("Waiting for phone on same Wi-Fi — zero internet needed on LAN."));
    // Consent is tested before reachability, so a shop that has switched monitoring off reads as
    // off even while the engine can still reach the relay. A missing engine falls through to the
    // resting text.
    const bool consent = isRemoteMonitoringEnabled(m_vault);
    if (!consent)
        m_relayStatusLabel->setText(QStringLiteral("Remote monitoring is off — this shop's figures stay on "
                                                   "this computer and its LAN."));
    else if (m_syncEngine && m_syncEngine->relayReachable())
        m_relayStatusLabel->setText(
            QStringLiteral("Online & synced with ") + QUrl(serviceBaseUrl(m_vault, ServiceParty::Cloud)).host() +
            QStringLiteral("  ·  Last update pushed at %1").arg(m_syncEngine->lastRelayTime()));
    else
        m_relayStatusLabel->setText(
            QStringLiteral("Ready — automatically streams over internet whenever this computer is online."));
    // Level 2 or higher on "sync.monitor" is the threshold that onRotateKey() and
    // onRemoteMonitoringToggled() apply too; the three must stay the same, or a control would be
    // enabled whose slot then does nothing.
    const bool mayRotate =
        permissionLevel(m_vault->currentPermissions(), QStringLiteral("sync.monitor")) >= 2;
    {
        // setChecked() emits toggled when the state changes, which would run
        // onRemoteMonitoringToggled() as if the user had clicked, writing the consent and calling
        // back into this refresh. The blocker lasts to the end of these braces, so real clicks
        // afterwards get through.
        const QSignalBlocker quiet(m_remoteMonitoringBox);
        m_remoteMonitoringBox->setChecked(consent);
    }
    // Consent is the owner's to give or take back, as the key rotation is.
    m_remoteMonitoringBox->setEnabled(mayRotate);
    // Pushing by hand depends on the engine and the consent, not on the permission level that
    // guards the other two controls.
    m_relayButton->setEnabled(m_syncEngine && consent);
    m_rotateKeyButton->setEnabled(mayRotate);
    m_rotateKeyButton->setToolTip(
        mayRotate ? QStringLiteral("Disconnect all previously paired phones and issue a new QR code")
                  : QStringLiteral("Only administrators with Mobile Pairing write access can rotate "
                                   "the QR key"));
}

void LiveMonitorDialog::onCopyLink()
{
    // The link is empty until a refresh has run with an open vault, so there may be nothing to
    // copy yet.
    if (m_pairingUrl.isEmpty()) return;
    QApplication::clipboard()->setText(m_pairingUrl);
    showToast(this, QStringLiteral("Monitor link copied"),
              QStringLiteral("Send securely to your phone or open in any browser."), false);
}

void LiveMonitorDialog::onOpenBrowserPreview()
{
    if (!m_pairingUrl.isEmpty()) QDesktopServices::openUrl(QUrl(m_pairingUrl));
}

void LiveMonitorDialog::onRotateKey()
{
    if (!m_vault || !m_vault->isOpen()) return;
    // Checked again because the button's state dates from the last refresh and the permissions may
    // have changed since. The question comes after this, so a user without the right is not asked.
    if (permissionLevel(m_vault->currentPermissions(), QStringLiteral("sync.monitor")) < 2) return;
    // An empty function set as the question counts as a refusal, so the key is not rotated without
    // an explicit yes.
    if (!m_askRotation || !m_askRotation()) return;
    // The new token has to be stored before the refresh, which reads it back from the vault; in
    // the other order the window would go on showing the old channel ID.
    m_vault->regenerateMonitorPairingToken();
    refreshPairingView();
    if (m_syncEngine) m_syncEngine->pushMonitorHeartbeat();
    showToast(this, QStringLiteral("New QR security key generated"),
              QStringLiteral("Previous mobile monitor links have been revoked."), false);
}

void LiveMonitorDialog::refreshCloudRelay()
{
    // Consent is read from the vault at the click, not taken from the button, which may still be
    // enabled from an earlier refresh.
    if (!m_syncEngine || !isRemoteMonitoringEnabled(m_vault)) return;
    m_syncEngine->pushMonitorHeartbeat();
    // Shown as soon as the push has been asked for; the relay line changes later, when
    // monitorRelayUpdated schedules a refresh.
    showToast(this, QStringLiteral("Pushing live snapshot"),
              QStringLiteral("Updating cloud relay with latest shop figures..."), false);
}

void LiveMonitorDialog::onRemoteMonitoringToggled(bool on)
{
    if (!m_vault || !m_vault->isOpen()) return;
    // The box has already flipped when this slot runs. If the right is missing or the setting
    // cannot be stored, the refresh puts the box back to the stored value: a refused switch from
    // off to on reads off again. The permission is tested first, so a refused user's change is not
    // written.
    if (permissionLevel(m_vault->currentPermissions(), QStringLiteral("sync.monitor")) < 2 ||
        !setRemoteMonitoringEnabled(m_vault, on)) {
        refreshPairingView();
        return;
    }
    refreshPairingView();
    // Switching on sends figures at once instead of waiting for the next push; switching off sends
    // nothing from here.
    if (on && m_syncEngine) m_syncEngine->pushMonitorHeartbeat();
}

} // namespace solvanta
