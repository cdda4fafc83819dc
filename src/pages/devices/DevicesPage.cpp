/*
 * Builds the devices page: a segmented bar over a stack of five tabs, each with its own permission
 * key. Changes reported by the LAN server, the beacon and the display manager are gathered by
 * scheduleRefresh() into one refill per tab, while permission changes and user actions refill at
 * once. The access level decides which tabs show and which controls work, and handlers ask
 * mayWrite() again when clicked. The network tab switches this computer's LAN host on and off,
 * approves terminals and registers this desk with another host. The widgets must be built before
 * applyPermissions() or refresh() runs.
 */
#include "pages/devices/DevicesPage.h"

#include "data/VaultDatabase.h"
#include "pages/devices/DisplayWindows.h"
#include "pages/devices/QueueTicketsModel.h"
#include "records/access/Permissions.h"
#include "services/hardware/HardwareManager.h"
#include "services/lan/LanCluster.h"
#include "services/lan/LanClusterBeacon.h"
#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanHostSettings.h"
#include "services/lan/LanPairing.h"
#include "services/lan/LanSyncServer.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/SharedWidgets.h"
#include "uikit/TableFit.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

namespace {

// Label, glyph and accent make the tab's segment; the key is what its access level is looked up
// by.
struct TabInfo {
    const char *label;
    int glyph;
    const char *accent;
    const char *key;
};
// The position in this array is the tab number used everywhere: for the segment, the stacked page,
// the permission key and the pending flag. A tab moved here must move in the tab constants and in
// the constructor's list of pages as well.
constexpr TabInfo kTabs[] = {
    {"Phone Capture & Scanners", 0xF3CD, "#2563EB", "devices.capture"},
    {"Cameras & ANPR", 0xF030, "#0EA5E9", "devices.cameras"},
    {"IoT & Sensors", 0xF625, "#10B981", "devices.iot"},
    {"Displays, Queue & Kiosk", 0xF562, "#8B5CF6", "devices.displays"},
    {"Multi-Terminal LAN", 0xF233, "#F59E0B", "devices.network"},
};

// The host's terminals and the client card side by side where the terminals'
// columns have room beside the other card; narrower (a laptop), the
// terminals take the tab's whole width, their Approve button in view, and the
// client card goes under them.
class SplitByRoom : public QObject {
public:
    // Owned by the splitter it watches, so it goes away with it and needs no deleting.
    SplitByRoom(QSplitter *split, QTableWidget *table, QWidget *beside)
        : QObject(split), m_split(split), m_table(table), m_beside(beside)
    {
        split->installEventFilter(this);
    }
    // Works out the width both cards need side by side and turns the splitter to match. It runs on
    // each resize of the splitter, and must also be called after the table's rows change, since
    // that changes the need without a resize.
    void apply()
    {
        // The columns' own widths, not the header's: a stretched column would
        // keep the cards stacked once they were.
        int columns = 2 * m_table->frameWidth() + m_table->verticalScrollBar()->sizeHint().width();
        // A column needs the wider of its cells and its caption. The call goes through the base
        // class because QTableView makes its own sizeHintForColumn() protected.
        for (int c = 0; c < m_table->columnCount(); ++c)
            columns += std::max(static_cast<const QAbstractItemView *>(m_table)->sizeHintForColumn(c),
                                m_table->horizontalHeader()->sectionSizeHint(c));
        // The card's margins around its table and the splitter's handle.
        constexpr int kCardRoom = 48;
        // With columns of 620, a handle of 5 and a second card of at least 300, the need is 973: a
        // splitter 1000 wide puts the cards side by side, one of 900 stacks them.
        const int need = columns + kCardRoom + m_split->handleWidth() + m_beside->minimumSizeHint().width();
        const Qt::Orientation wanted = m_split->width() >= need ? Qt::Horizontal : Qt::Vertical;
        // Setting the orientation lays the splitter out again, so it is done only on a real
        // change.
        if (m_split->orientation() != wanted) m_split->setOrientation(wanted);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) apply();
        // The event is only watched; returning true would keep the splitter from handling its own
        // resize.
        return false;
    }

private:
    QSplitter *m_split;
    QTableWidget *m_table;
    QWidget *m_beside;
};

} // namespace

// Checks the range before it reads the array, so a number that is no tab gives an empty key.
QString DevicesEcosystemPage::tabPermissionKey(int tab)
{
    return tab >= 0 && tab < TabCount ? QString::fromLatin1(kTabs[tab].key) : QString();
}

// The inverse of what registerWithHost() takes apart. Path and query of the host URL are replaced,
// not extended: a token "abc" makes the link end in "/?key=abc". Full encoding keeps the link in
// one piece when it is pasted.
QString DevicesEcosystemPage::terminalLink(const QString &hostUrl, const QString &token)
{
    QUrl url(hostUrl);
    url.setPath(QStringLiteral("/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), token);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// The caller fills the card through layoutOut, which receives the layout below the title and
// caption. It may be null when nothing is to be added, and an empty caption makes no label.
QFrame *DevicesEcosystemPage::createDeviceCard(const QString &title, const QString &caption, QWidget *parent,
                                               QVBoxLayout **layoutOut)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("Card"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    auto *t = new QLabel(title, card);
    t->setObjectName(QStringLiteral("CardTitle"));
    t->setWordWrap(true);
    layout->addWidget(t);
    if (!caption.isEmpty()) {
        auto *c = new QLabel(caption, card);
        c->setObjectName(QStringLiteral("Caption"));
        c->setWordWrap(true);
        layout->addWidget(c);
    }
    if (layoutOut) *layoutOut = layout;
    return card;
}

DevicesEcosystemPage::DevicesEcosystemPage(VaultDatabase *vault, LanSyncServer *server, LanClusterBeacon *beacon,
                                           HardwareManager *hardware, QWidget *parent)
    : QWidget(parent), m_vault(vault), m_hardware(hardware)
{
    // Read once here; registration uses it later as the terminal's name and as part of its id.
    m_localHostName = QHostInfo::localHostName();
    // The display manager and the network object are children of the page and are deleted with it.
    m_displays = new DisplayScreenManager(vault, this);
    m_network = new QNetworkAccessManager(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(14);
    // The header hands back its row for buttons through this pointer, which is checked before use.
    QHBoxLayout *actions = nullptr;
    layout->addWidget(createPageHeader(
        QStringLiteral("Smart Devices, IoT, Displays & Multi-Terminal Network"),
        QStringLiteral("Zero-config Phone Capture & ID/Plate Autofill, Cameras/ANPR, IoT Sensors, Multi-Screen "
                       "Queue/Kiosk Displays, and Atomic LAN Host Server"),
        0xF519, QStringLiteral("#2563EB"), this, &actions));
    auto *refreshAll = new QPushButton(glyphIcon(0xF021, QColor(QStringLiteral("#2563EB")), 12), QStringLiteral("  Refresh All"), this);
    refreshAll->setCursor(Qt::PointingHandCursor);
    if (actions) actions->addWidget(refreshAll);
    connect(refreshAll, &QPushButton::clicked, this, &DevicesEcosystemPage::refresh);

    m_segmentBar = new SegmentedBar(this);
    for (const TabInfo &t : kTabs)
        m_segmentBar->addSegment(QString::fromUtf8(t.label), t.glyph, QColor(QString::fromLatin1(t.accent)));
    layout->addWidget(m_segmentBar);
    // Pages are matched to segments by position alone. A braced list is evaluated from left to
    // right, so the tabs are also built in the order of their numbers.
    m_tabStack = new QStackedWidget(this);
    // On a short screen a tab scrolls down rather than squeeze its cards.
    for (QWidget *tab : {buildCaptureTab(), buildCamerasTab(), buildIotTab(), buildDisplaysTab(), buildNetworkTab()})
        m_tabStack->addWidget(scrollWhenShort(tab, m_tabStack));
    layout->addWidget(m_tabStack, 1);
    // This goes one way, from bar to stack. Code that picks a tab itself sets both.
    connect(m_segmentBar, &SegmentedBar::currentChanged, m_tabStack, &QStackedWidget::setCurrentIndex);

    // The first server and beacon come in by the same way as later ones, so their signals are
    // connected in one place.
    adoptLanHost(server, beacon);
    connect(m_displays, &DisplayScreenManager::queueChanged, this, [this]() { scheduleRefresh(DisplaysTab); });

    if (m_vault)
        connect(m_vault, &VaultDatabase::permissionsChanged, this, [this]() {
            // Rights come first: they settle which tab is in view, and the refresh then makes the
            // row buttons that the new level allows.
            applyPermissions();
            refresh();
        });

    // Both touch widgets of all the tabs, so they stay after the building above.
    applyPermissions();
    refresh();
}

DevicesEcosystemPage::~DevicesEcosystemPage()
{
    // Child objects are deleted only after this body, in the base class destructor, so the manager
    // is still there to close its windows.
    if (m_displays) m_displays->closeAll();
}

// Joins many changes in one turn of the event loop into a single refresh of the tab: three
// captures in a row refill it once. The number indexes the flags unchecked, so it must be a real
// tab.
void DevicesEcosystemPage::scheduleRefresh(int tab)
{
    if (m_pending[tab]) return;
    m_pending[tab] = true;
    // With the page as its context the timer's call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this, tab]() {
        // Cleared before the refresh, so that a change arriving during it queues another one
        // instead of being lost.
        m_pending[tab] = false;
        switch (tab) {
        case CaptureTab: refreshCaptureTab(); break;
        case CamerasTab: refreshCamerasTab(); break;
        case IotTab: refreshIotTab(); break;
        case DisplaysTab:
            refreshDisplaysTab();
            // A LAN client changed the queue: the screens show it at once.
            m_displays->refreshAll();
            break;
        // The network tab is the one left over here; a new tab needs a case of its own.
        default: refreshNetworkTab(); break;
        }
    });
}

// Refills all the tabs at once, without waiting for the event loop. A refresh that is already
// queued still runs afterwards and just reads the data again.
void DevicesEcosystemPage::refresh()
{
    refreshCaptureTab();
    refreshCamerasTab();
    refreshIotTab();
    refreshDisplaysTab();
    refreshNetworkTab();
}

// The page reads the levels as 0 for hidden, 1 for view only and 2 for full access. Without an
// open vault every tab counts as 0.
int DevicesEcosystemPage::level(int tab) const
{
    if (!m_vault || !m_vault->isOpen()) return 0;
    return permissionLevel(m_vault->currentPermissions(), tabPermissionKey(tab));
}

// Called first in the handlers that change something. It tells the user about a refusal itself, so
// the caller only has to return.
bool DevicesEcosystemPage::mayWrite(int tab)
{
    if (level(tab) >= 2) return true;
    // The button may have been enabled before the operator's rights changed.
    showToast(this, QStringLiteral("View-only access"),
              QStringLiteral("Full Access to this tab is needed to change it."), true);
    return false;
}

// Makes the page follow this server and beacon in place of the earlier ones; either may be null. A
// pointer that has not changed is left alone, because connecting it again would run each handler
// twice per signal.
void DevicesEcosystemPage::adoptLanHost(LanSyncServer *server, LanClusterBeacon *beacon)
{
    if (server != m_server) {
        // Drops all connections from the old server to this page, so it can no longer cause
        // refreshes here.
        if (m_server) disconnect(m_server, nullptr, this, nullptr);
        m_server = server;
        if (m_server) {
            // One capture refreshes two tabs, capture and cameras.
            connect(m_server, &LanSyncServer::captureReceived, this, [this]() {
                scheduleRefresh(CaptureTab);
                scheduleRefresh(CamerasTab);
            });
            connect(m_server, &LanSyncServer::iotUpdated, this, [this]() { scheduleRefresh(IotTab); });
            connect(m_server, &LanSyncServer::queueUpdated, this, [this]() { scheduleRefresh(DisplaysTab); });
            connect(m_server, &LanSyncServer::clusterUpdated, this, [this]() { scheduleRefresh(NetworkTab); });
        }
    }
    if (beacon != m_beacon) {
        if (m_beacon) disconnect(m_beacon, nullptr, this, nullptr);
        m_beacon = beacon;
        if (m_beacon)
            connect(m_beacon, &LanClusterBeacon::hostDiscovered, this, [this]() { scheduleRefresh(NetworkTab); });
    }
}

// Without a server this is the first port one would try, so that the page still has an endpoint to
// show.
quint16 DevicesEcosystemPage::hostPort() const
{
    return m_server ? m_server->port() : LanSyncServer::kFirstPort;
}

// A server answers for itself. Otherwise the list is read from the system and kept for five
// seconds, so that refreshes in quick succession do not each read it again. A negative time means
// it has not been read yet.
QStringList DevicesEcosystemPage::lanAddresses()
{
    if (m_server) return m_server->lanAddresses();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_addressesReadAt < 0 || now - m_addressesReadAt > 5000) {
        m_addresses = lanIpv4Addresses();
        m_addressesReadAt = now;
    }
    return m_addresses;
}

// Applies the operator's levels to segments and controls. Without an open vault it changes
// nothing, so the controls stay as they were.
void DevicesEcosystemPage::applyPermissions()
{
    if (!m_vault || !m_vault->isOpen() || !m_segmentBar) return;
    // One copy of the rights serves all the tabs, so they are judged by the same state.
    const PermissionMap map = m_vault->currentPermissions();
    int levels[TabCount];
    for (int i = 0; i < TabCount; ++i) {
        levels[i] = permissionLevel(map, tabPermissionKey(i));
        // View-only access is enough to see a tab; the controls below ask for level 2.
        m_segmentBar->setSegmentVisible(i, levels[i] > 0);
    }
    for (QPushButton *b : m_captureWriteButtons) b->setEnabled(levels[CaptureTab] == 2);
    m_scannerTestEdit->setEnabled(levels[CaptureTab] == 2);
    m_scanCamerasButton->setEnabled(levels[CamerasTab] == 2);
    m_addCameraButton->setEnabled(levels[CamerasTab] == 2);
    m_addSensorButton->setEnabled(levels[IotTab] == 2);
    m_issueTicketButton->setEnabled(levels[DisplaysTab] == 2);
    m_callNextButton->setEnabled(levels[DisplaysTab] == 2);
    m_clearCompletedButton->setEnabled(levels[DisplaysTab] == 2);
    m_saveQueueLimitButton->setEnabled(levels[DisplaysTab] == 2);
    // Read-only rather than disabled, so that an operator with view access can still select and
    // copy the limit.
    m_queueLimitEdit->setReadOnly(levels[DisplaysTab] != 2);
    m_hostServerToggle->setEnabled(levels[NetworkTab] == 2);
    m_registerButton->setEnabled(levels[NetworkTab] == 2);
    // The link carries this host's key, so copying it counts as a change and needs full access.
    m_copyTerminalLinkButton->setEnabled(levels[NetworkTab] == 2);
    // If the tab in view has just been hidden, the first visible one takes its place. When none is
    // visible the selection stays where it is.
    if (!m_segmentBar->isSegmentVisible(m_segmentBar->currentIndex())) {
        for (int i = 0; i < TabCount; ++i)
            if (m_segmentBar->isSegmentVisible(i)) {
                m_segmentBar->setCurrentIndex(i);
                m_tabStack->setCurrentIndex(i);
                break;
            }
    }
}

void DevicesEcosystemPage::closeAllDisplays()
{
    if (m_displays) m_displays->closeAll();
}

// A tab that does not exist or is hidden from this operator is not opened, but the page is
// refreshed all the same.
void DevicesEcosystemPage::showTab(int index)
{
    if (index >= 0 && index < m_segmentBar->segmentCount() && m_segmentBar->isSegmentVisible(index)) {
        m_segmentBar->setCurrentIndex(index);
        m_tabStack->setCurrentIndex(index);
    }
    refresh();
}

void DevicesEcosystemPage::copyText(const QString &text, const QString &title, const QString &message)
{
    if (QClipboard *clipboard = QApplication::clipboard()) clipboard->setText(text);
    showToast(this, title, message, false);
}

// ---------------------------------------------------------------- network tab

QWidget *DevicesEcosystemPage::buildNetworkTab()
{
    // Builds the widgets and connects them; the endpoint, the status, the sequence number and the
    // table rows stay empty until refreshNetworkTab() fills them.
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(14);
    QVBoxLayout *host = nullptr;
    layout->addWidget(createDeviceCard(
        QStringLiteral("Host Server Mode (Run This Computer as the Central LAN Server)"),
        QStringLiteral("Multiple laptops & service counters connect to this laptop over Wi-Fi/Ethernet. Every write is "
                       "serialized atomically with SQLite WAL + idempotency op_id deduplication so concurrent counters "
                       "never corrupt data or duplicate receipt numbers."),
        page, &host));
    auto *first = new QHBoxLayout;
    m_hostServerToggle = new ModernToggle(QStringLiteral("Enable Multi-Terminal LAN Host Server"), page);
    // Set before the toggled signal is connected below, so showing the saved state does not switch
    // the host.
    m_hostServerToggle->setChecked(isLanHostServerEnabled(m_vault));
    first->addWidget(m_hostServerToggle);
    first->addSpacing(14);
    m_hostStatusLabel = new QLabel(page);
    m_hostStatusLabel->setStyleSheet(QStringLiteral("QLabel { font-weight: 800; color: #059669; }"));
    first->addWidget(m_hostStatusLabel);
    first->addStretch();
    m_clusterSeqLabel = new QLabel(page);
    m_clusterSeqLabel->setStyleSheet(QStringLiteral("QLabel { background: rgba(79,70,229,0.14); color: #4F46E5; "
                                                    "border-radius: 8px; padding: 4px 10px; font-weight: 800; }"));
    first->addWidget(m_clusterSeqLabel);
    host->addLayout(first);
    auto *second = new QHBoxLayout;
    second->addWidget(new QLabel(QStringLiteral("Host Endpoint:"), page));
    m_hostUrlEdit = new QLineEdit(page);
    // Filled by refreshNetworkTab(). Both copy buttons take their URL from this field, so what is
    // copied is what is shown.
    m_hostUrlEdit->setReadOnly(true);
    m_hostUrlEdit->setMinimumHeight(34);
    second->addWidget(m_hostUrlEdit, 1);
    auto *copyUrl = new QPushButton(QStringLiteral("  Copy Host URL"), page);
    second->addWidget(copyUrl);
    // Other desks join with the host's own key, so they get it from here, by hand.
    m_copyTerminalLinkButton = new QPushButton(glyphIcon(61637, QColor(QStringLiteral("#2563EB")), 12),
                                               QStringLiteral("  Copy Terminal Link"), page);
    m_copyTerminalLinkButton->setToolTip(QStringLiteral("The host URL with this host's key: paste it on the desk that joins."));
    second->addWidget(m_copyTerminalLinkButton);
    host->addLayout(second);

    auto *split = new QSplitter(Qt::Horizontal, page);
    QVBoxLayout *terms = nullptr;
    auto *termsCard = createDeviceCard(QStringLiteral("Connected Service Points (Approve / Revoke)"),
                                       QStringLiteral("Terminals connected to this Host Server:"), split, &terms);
    m_terminalsTable = new QTableWidget(0, 6, termsCard);
    m_terminalsTable->setHorizontalHeaderLabels({QStringLiteral("TERMINAL"), QStringLiteral("SERVICE POINT"),
                                                 QStringLiteral("OPERATOR / ROLE"), QStringLiteral("IP"),
                                                 QStringLiteral("STATUS"), QStringLiteral("ACTIONS")});
    styleDataTable(m_terminalsTable, 46);
    // The operator column takes the spare width and the others fit their contents. That stretching
    // is why SplitByRoom adds up the columns for itself.
    for (int c = 0; c < 6; ++c)
        m_terminalsTable->horizontalHeader()->setSectionResizeMode(c, c == 2 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    stretchColumnsKeepCaptions(m_terminalsTable);
    terms->addWidget(m_terminalsTable, 1);
    split->addWidget(termsCard);
    QVBoxLayout *client = nullptr;
    auto *clientCard = createDeviceCard(QStringLiteral("Connect as Client Service Point (Zero-Config Auto-Discovery)"),
                                        QStringLiteral("Detected Solvanta Host Servers on your Wi-Fi / LAN appear below "
                                                       "automatically. To join one, paste the terminal link copied on the host."),
                                        split, &client);
    m_discoveredHostsTable = new QTableWidget(0, 4, clientCard);
    m_discoveredHostsTable->setHorizontalHeaderLabels(
        {QStringLiteral("COMPANY / HOST"), QStringLiteral("LAN IP"), QStringLiteral("VERSION"), QStringLiteral("CONNECT")});
    styleDataTable(m_discoveredHostsTable, 44);
    // Keeps a long list of hosts from pushing the form below it out of the card.
    m_discoveredHostsTable->setMaximumHeight(160);
    for (int c = 0; c < 4; ++c)
        m_discoveredHostsTable->horizontalHeader()->setSectionResizeMode(c, c == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    stretchColumnsKeepCaptions(m_discoveredHostsTable);
    client->addWidget(m_discoveredHostsTable);
    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Host Server URL:"), clientCard), 0, 0);
    // Read from the saved settings once. The refresh leaves this field and the service point
    // alone, so it does not overwrite what the user is typing.
    m_clientHostUrlEdit = new QLineEdit(lanClientHostUrl(m_vault), clientCard);
    m_clientHostUrlEdit->setObjectName(QStringLiteral("ClientHostUrl"));
    m_clientHostUrlEdit->setPlaceholderText(QStringLiteral("e.g. http://192.168.1.10:8945/?key=… (the host's terminal link)"));
    form->addWidget(m_clientHostUrlEdit, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("This Service Point:"), clientCard), 1, 0);
    m_servicePointEdit = new QLineEdit(lanServicePointLabel(m_vault), clientCard);
    m_servicePointEdit->setObjectName(QStringLiteral("ServicePoint"));
    m_servicePointEdit->setPlaceholderText(QStringLiteral("e.g. Counter 2 / Reception / Workshop"));
    form->addWidget(m_servicePointEdit, 1, 1);
    client->addLayout(form);
    // The doubled "&" shows as one; a single one would mark a shortcut letter.
    m_registerButton = new QPushButton(glyphIcon(0xF1EB, Qt::white, 12), QStringLiteral("  Connect && Register Service Point"), clientCard);
    m_registerButton->setObjectName(QStringLiteral("PrimaryBtn"));
    client->addWidget(m_registerButton);
    client->addStretch();
    split->addWidget(clientCard);
    // Spare width is shared three to two in favour of the terminals.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // Made last, since it measures both cards. It is kept in a member so that the refresh can call
    // it after filling the rows.
    m_splitByRoom = new SplitByRoom(split, m_terminalsTable, clientCard);
    layout->addWidget(split, 1);

    connect(copyUrl, &QPushButton::clicked, this, [this]() {
        copyText(m_hostUrlEdit->text(), QStringLiteral("Host URL Copied"),
                 QStringLiteral("Paste into any client laptop or let zero-config discovery find it automatically."));
    });
    connect(m_copyTerminalLinkButton, &QPushButton::clicked, this, [this]() {
        if (!mayWrite(NetworkTab)) return;
        // The token is read from the vault at the click, so the link holds the key in force at
        // that moment.
        copyText(terminalLink(m_hostUrlEdit->text(), m_vault->monitorPairingToken()),
                 QStringLiteral("Terminal Link Copied"),
                 QStringLiteral("Paste it into \"Host Server URL\" on the desk that joins. It holds this host's key: "
                                "share it only with the shop's own desks."));
    });
    // Order matters here: check the right, save the setting, switch the host, adopt what now runs,
    // refresh, and only then report. The messages tell how it turned out, so they need the new
    // server in place.
    connect(m_hostServerToggle, &QAbstractButton::toggled, this, [this](bool checked) {
        if (!mayWrite(NetworkTab)) {
            // Puts the toggle back after a refusal. With its signals on, this would run the
            // handler a second time and show the refusal again.
            QSignalBlocker block(m_hostServerToggle);
            m_hostServerToggle->setChecked(!checked);
            return;
        }
        // Saved before the refresh, which reads the setting back and would otherwise return the
        // toggle to its old position.
        setLanHostServerEnabled(m_vault, checked);
        // The host switch returns the server, the beacon and any error that hold after the change.
        // Without one only the beacon is told to announce or stop, and the server is left as it
        // is.
        if (m_hostSwitch) {
            const LanHostNow now = m_hostSwitch(checked);
            adoptLanHost(now.server, now.beacon);
            m_hostError = now.error;
        } else if (m_beacon) {
            if (checked) m_beacon->broadcastNow();
            else m_beacon->stop();
        }
        refreshNetworkTab();
        // A failed start is reported only when there was a host switch to try it. The status label
        // shows the state in either case.
        if (checked && !(m_server && m_server->isListening()) && m_hostSwitch)
            showToast(this, QStringLiteral("LAN Host Server Not Started"),
                      m_hostError.isEmpty() ? QStringLiteral("No port could be opened for the LAN host.") : m_hostError,
                      true);
        else if (checked)
            showToast(this, QStringLiteral("LAN Host Server Enabled"),
                      QStringLiteral("Broadcasting zero-config discovery on UDP 8946 & accepting atomic commits on HTTP %1.")
                          .arg(m_server && m_server->isListening() ? m_server->port() : LanSyncServer::kFirstPort),
                      false);
        else
            showToast(this, QStringLiteral("LAN Host Server Disabled"),
                      QStringLiteral("This workstation is no longer accepting client terminal commits."), false);
    });
    connect(m_registerButton, &QPushButton::clicked, this, &DevicesEcosystemPage::registerWithHost);
    return page;
}

// Sends this desk's details to the host named in the pasted link. It returns once the request is
// on its way; onRegisterReply() handles the answer.
void DevicesEcosystemPage::registerWithHost()
{
    if (!m_vault || !m_vault->isOpen() || !mayWrite(NetworkTab)) return;
    const QString link = m_clientHostUrlEdit->text().trimmed();
    QString servicePoint = m_servicePointEdit->text().trimmed();
    if (servicePoint.isEmpty()) servicePoint = QStringLiteral("Counter 2");
    // Saved ahead of the checks, because an empty link is a valid choice too: it stores that this
    // desk works on its own.
    saveLanClientSettings(m_vault, link, servicePoint);
    if (link.isEmpty()) {
        showToast(this, QStringLiteral("Standalone Mode"), QStringLiteral("Disconnected from remote LAN host."), false);
        return;
    }
    // The key is the host's, from the link copied on the host; it goes only to
    // the address it came with. This desk's own token never leaves it.
    QUrl url = QUrl::fromUserInput(link);
    // The link was read as user input, so a host typed without a scheme gets http. The key is
    // decoded here because terminalLink() encodes it.
    const QString key = QUrlQuery(url).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded).trimmed();
    // The request needs a key, a host and a web scheme. An address filled in by "Use Host" has no
    // key, so it stops here until the full link is pasted.
    if (key.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        showToast(this, QStringLiteral("Host Key Needed"),
                  QStringLiteral("Paste the terminal link copied from the host's Multi-Terminal LAN tab: its URL with \"?key=\"."),
                  true);
        return;
    }
    // The key travels in a header instead, so query and fragment are removed and it does not
    // appear in the requested URL.
    url.setQuery(QString());
    url.setFragment(QString());
    // Trailing slashes go so that the joined path has no double one: "/" becomes
    // "/api/lan/cluster/register", and "/shop/" becomes "/shop/api/lan/cluster/register".
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url.setPath(path + QStringLiteral("/api/lan/cluster/register"));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-Monitor-Key", key.toUtf8());
    // A host that does not answer ends the request after five seconds without data. The reply then
    // finishes with an error, so the user still gets a message.
    request.setTransferTimeout(5000);
    const QString host = m_localHostName;
    // The id joins computer name and service point: "FRONT-PC" at "Counter 2" is "FRONT-PC-Counter
    // 2". Registering again under the same label sends the same id, while a new label makes
    // another one.
    const QJsonObject body{{QStringLiteral("terminal_id"), host + QLatin1Char('-') + servicePoint},
                           {QStringLiteral("terminal_name"), host},
                           {QStringLiteral("service_point"), servicePoint},
                           {QStringLiteral("operator_name"), m_vault->currentOperatorName()},
                           {QStringLiteral("role_slug"), m_vault->currentRoleSlug()}};
    QNetworkReply *reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The finished signal comes after failures too, so this one connection covers each outcome.
    // With the page as receiver, nothing is called once the page is gone.
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { onRegisterReply(reply); });
}

void DevicesEcosystemPage::onRegisterReply(QNetworkReply *reply)
{
    // Done first so that both ways out are covered. The deletion waits for the event loop, so the
    // reply can still be read below.
    reply->deleteLater();
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    // An answer that is not a JSON object becomes an empty one, whose missing "ok" reads as false
    // and leads to the failure message.
    const QJsonObject body = doc.isObject() ? doc.object() : QJsonObject();
    // Both must hold: the transfer went through and the host accepted the desk. A host may well
    // answer properly and still refuse.
    if (reply->error() == QNetworkReply::NoError && body.value(QStringLiteral("ok")).toBool()) {
        showToast(this, QStringLiteral("Connected to LAN Host Server!"),
                  QStringLiteral("Registered with %1 (Cluster Seq #%2)")
                      .arg(body.value(QStringLiteral("company_name")).toString())
                      .arg(body.value(QStringLiteral("cluster_seq")).toInteger()),
                  false);
        refreshNetworkTab();
        return;
    }
    // The host's own reason is preferred; without one the network error text is shown.
    const QJsonValue error = body.value(QStringLiteral("error"));
    showToast(this, QStringLiteral("Host Registration Failed"), error.isString() ? error.toString() : reply->errorString(), true);
}

// Brings the tab in line with the vault, the server and the beacon, which may have changed
// elsewhere. It does nothing while no vault is open.
void DevicesEcosystemPage::refreshNetworkTab()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const bool enabled = isLanHostServerEnabled(m_vault);
    if (m_hostServerToggle->isChecked() != enabled) {
        // Signals are held back because this only shows the saved setting; the handler would save
        // it again and switch the host.
        QSignalBlocker block(m_hostServerToggle);
        m_hostServerToggle->setChecked(enabled);
    }
    const quint16 port = hostPort();
    m_hostUrlEdit->setText(primaryLanUrl(port, lanAddresses()));
    // The status tells what really listens, not what the setting asks for.
    if (enabled && m_server && m_server->isListening()) {
        m_hostStatusLabel->setText(QStringLiteral("ONLINE · Accepting Atomic Commits on Port %1 + UDP Discovery 8946").arg(port));
        m_hostStatusLabel->setStyleSheet(QStringLiteral("QLabel { font-weight: 800; color: #059669; }"));
    } else if (enabled) {
        // Looks for a reason from the most exact to the most general: the server's own error, then
        // the one from the last switch, then a fixed text.
        QString why = m_server ? m_server->listenError() : QString();
        if (why.isEmpty()) why = m_hostError;
        if (why.isEmpty()) why = QStringLiteral("no LAN server is running on this computer");
        m_hostStatusLabel->setText(QStringLiteral("NOT LISTENING · ") + why);
        m_hostStatusLabel->setStyleSheet(QStringLiteral("QLabel { font-weight: 800; color: #DC2626; }"));
    } else {
        m_hostStatusLabel->setText(QStringLiteral("OFFLINE · Standalone Mode"));
        m_hostStatusLabel->setStyleSheet(QStringLiteral("QLabel { font-weight: 700; color: #64748B; }"));
    }
    m_clusterSeqLabel->setText(QStringLiteral("Atomic WAL Sequence: #%1").arg(edgeClusterSeq(m_vault)));
    // Read once per refresh; it decides whether the rows get an action button at all.
    const bool full = level(NetworkTab) == 2;
    const std::vector<LanTerminalRecord> terminals = loadLanTerminals(m_vault);
    m_terminalsTable->setRowCount(int(terminals.size()));
    for (int r = 0; r < int(terminals.size()); ++r) {
        const LanTerminalRecord &t = terminals[size_t(r)];
        m_terminalsTable->setItem(r, 0, new QTableWidgetItem(t.terminal_name));
        m_terminalsTable->setItem(r, 1, new QTableWidgetItem(t.service_point));
        m_terminalsTable->setItem(r, 2, new QTableWidgetItem(t.operator_name + QStringLiteral(" (") + t.role_slug + QLatin1Char(')')));
        m_terminalsTable->setItem(r, 3, new QTableWidgetItem(t.ip_address));
        // Any status other than "approved" counts as not approved: it is shown in red and its
        // button offers to approve.
        const bool approved = t.status == QLatin1String("approved");
        auto *status = new QTableWidgetItem(QStringLiteral("%1 (%2 ops)").arg(t.status.toUpper()).arg(t.commits_count));
        status->setForeground(QColor(approved ? "#059669" : "#DC2626"));
        m_terminalsTable->setItem(r, 4, status);
        auto *cell = new QWidget(m_terminalsTable);
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(4, 2, 4, 2);
        if (full) {
            auto *b = new QPushButton(approved ? QStringLiteral("Revoke") : QStringLiteral("Approve"), cell);
            b->setObjectName(QStringLiteral("TableActionBtn"));
            // Copied because the list of terminals is local and gone by the time the button is
            // clicked.
            const QString id = t.terminal_id;
            // The state is captured with the button, so a click does what its caption says even if
            // the record has changed meanwhile.
            connect(b, &QPushButton::clicked, this, [this, id, approved]() {
                if (!mayWrite(NetworkTab)) return;
                setLanTerminalStatus(m_vault, id, approved ? QStringLiteral("revoked") : QStringLiteral("approved"));
                refreshNetworkTab();
            });
            row->addWidget(b);
        }
        // Set even without a button, so that a row filled earlier loses its old one when the
        // operator no longer has full access.
        m_terminalsTable->setCellWidget(r, 5, fitButtonRow(cell));
    }
    // Their rows may have widened the terminals' columns.
    if (m_splitByRoom) static_cast<SplitByRoom *>(m_splitByRoom)->apply();
    // Without a beacon the list of hosts stays as it was last filled.
    if (m_beacon) {
        const QList<DiscoveredLanHost> hosts = m_beacon->discoveredHosts();
        m_discoveredHostsTable->setRowCount(int(hosts.size()));
        for (int r = 0; r < hosts.size(); ++r) {
            const DiscoveredLanHost &h = hosts.at(r);
            m_discoveredHostsTable->setItem(r, 0, new QTableWidgetItem(h.company_name + QStringLiteral(" (") + h.host_name + QLatin1Char(')')));
            m_discoveredHostsTable->setItem(r, 1, new QTableWidgetItem(h.ip + QLatin1Char(':') + QString::number(h.port)));
            m_discoveredHostsTable->setItem(r, 2, new QTableWidgetItem(h.version));
            auto *cell = new QWidget(m_discoveredHostsTable);
            auto *row = new QHBoxLayout(cell);
            row->setContentsMargins(4, 2, 4, 2);
            auto *b = new QPushButton(QStringLiteral("Use Host"), cell);
            b->setObjectName(QStringLiteral("TableActionBtn"));
            const QString address = QStringLiteral("http://%1:%2").arg(h.ip).arg(h.port);
            // Only fills in the field above, changing no setting and sending nothing, so it needs
            // no check of rights.
            connect(b, &QPushButton::clicked, this, [this, address]() { m_clientHostUrlEdit->setText(address); });
            row->addWidget(b);
            m_discoveredHostsTable->setCellWidget(r, 3, fitButtonRow(cell));
        }
    }
}

} // namespace solvanta
