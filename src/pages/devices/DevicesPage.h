// The devices page: the shop floor in five tabs. Phone captures and scanners
// that fill the open form, cameras with their plate reads and previews, IoT
// sensors with their alerts, the customer screens with the service queue
// desk, and the LAN where this desk hosts the shop or joins another host.
//
// Each tab is one permission key: level 0 hides it, every write needs Full
// Access, checked when the button is pressed as well as when it is shown.
// A server signal refreshes only its own tab, once per event-loop turn,
// however many requests arrived in it.
#pragma once

#include "services/lan/LanRecords.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QVBoxLayout;

namespace solvanta {

class DisplayScreenManager;
class HardwareManager;
class LanClusterBeacon;
class LanSyncServer;
class ModernToggle;
class QueueTicketsModel;
class SegmentedBar;
class VaultDatabase;

// What the host switch left running: the LAN server and its beacon (null
// when switched off), and why the server does not listen when it does not.
struct LanHostNow {
    LanSyncServer *server = nullptr;
    LanClusterBeacon *beacon = nullptr;
    QString error;
};
using LanHostSwitch = std::function<LanHostNow(bool on)>;

class DevicesEcosystemPage : public QWidget {
    Q_OBJECT
public:
    enum Tab { CaptureTab, CamerasTab, IotTab, DisplaysTab, NetworkTab, TabCount };

    DevicesEcosystemPage(VaultDatabase *vault, LanSyncServer *server, LanClusterBeacon *beacon,
                         HardwareManager *hardware, QWidget *parent = nullptr);
    ~DevicesEcosystemPage() override;

    void refresh();
    void applyPermissions();
    void closeAllDisplays();
    void showTab(int index);

    // The permission key of a tab.
    static QString tabPermissionKey(int tab);
    DisplayScreenManager *displayManager() const { return m_displays; }
    SegmentedBar *segmentBar() const { return m_segmentBar; }
    QStackedWidget *tabStack() const { return m_tabStack; }
    // Where camera discovery looks for /dev (tests give a prepared folder).
    void setDeviceRoot(const QString &root) { m_deviceRoot = root; }
    // This machine's name as the registration with a host names it.
    void setLocalHostName(const QString &name) { m_localHostName = name; }
    // Starts and stops the LAN host when its switch is turned; without it the
    // switch only stores the setting and starts or stops the beacon.
    void setLanHostSwitch(LanHostSwitch hostSwitch) { m_hostSwitch = std::move(hostSwitch); }
    QLabel *hostStatusLabel() const { return m_hostStatusLabel; }

    static QFrame *createDeviceCard(const QString &title, const QString &caption, QWidget *parent,
                                    QVBoxLayout **layoutOut);
    // The terminal link of this host: its LAN URL with the key a desk joins with.
    static QString terminalLink(const QString &hostUrl, const QString &token);

signals:
    void smartCaptureAutofillRequested(const solvanta::CaptureEventRecord &event);

private:
    QWidget *buildCaptureTab();
    QWidget *buildCamerasTab();
    QWidget *buildIotTab();
    QWidget *buildDisplaysTab();
    QWidget *buildNetworkTab();
    void refreshCaptureTab();
    void refreshCamerasTab();
    void refreshIotTab();
    void refreshDisplaysTab();
    void refreshNetworkTab();
    // Runs the tab's refresh at the end of this event-loop turn, once.
    void scheduleRefresh(int tab);

    int level(int tab) const;
    // Full Access of the tab's key right now; otherwise a warning and false.
    bool mayWrite(int tab);
    quint16 hostPort() const;
    // This machine's ranked LAN addresses, read at most every few seconds:
    // every tab's links use them and the interface list is slow to read.
    QStringList lanAddresses();

    void storeTestCapture(const QString &type, const QString &text, const QString &source);
    void onScannerTestEntered();
    void onScanCamerasClicked();
    void openAddCameraDialog();
    void previewCameraSnapshot(const EdgeCameraRecord &camera);
    void openIotSensorDialog();
    void openIssueTicketDialog();
    void callNextCustomer();
    void completeTicket(const QString &ticketId);
    void clearCompletedTickets();
    // Stores the number typed as the queue's waiting limit, or says why not.
    void saveQueueWaitingLimit();
    void registerWithHost();
    void onRegisterReply(QNetworkReply *reply);
    void copyText(const QString &text, const QString &title, const QString &message);
    void addDisplayUrlRow(QGridLayout *grid, int row, const QString &label, QLineEdit **fieldOut);

    VaultDatabase *m_vault = nullptr;
    QPointer<LanSyncServer> m_server;
    QPointer<LanClusterBeacon> m_beacon;
    LanHostSwitch m_hostSwitch;
    QString m_hostError;
    void adoptLanHost(LanSyncServer *server, LanClusterBeacon *beacon);
    QPointer<HardwareManager> m_hardware;
    DisplayScreenManager *m_displays = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    SegmentedBar *m_segmentBar = nullptr;
    QStackedWidget *m_tabStack = nullptr;
    bool m_pending[TabCount] = {};
    QString m_deviceRoot = QStringLiteral("/");
    QString m_localHostName;
    QStringList m_addresses;
    qint64 m_addressesReadAt = -1;
    QString m_qrLink; // the link the QR code shows
    // What each table shows now (and whether with its write buttons): a
    // refresh that reads the same rows leaves the table and its widgets be.
    std::vector<CaptureEventRecord> m_shownCaptures;
    std::vector<EdgeCameraRecord> m_shownCameras;
    std::vector<IotSensorRecord> m_shownSensors;
    int m_shownCamerasLevel = -1;
    int m_shownSensorsLevel = -1;
    bool m_capturesShown = false;

    // capture
    QLabel *m_companionQrLabel = nullptr;
    QLineEdit *m_companionLinkEdit = nullptr;
    QLineEdit *m_scannerTestEdit = nullptr;
    QTableWidget *m_capturesTable = nullptr;
    QList<QPushButton *> m_captureWriteButtons;
    // cameras
    QPushButton *m_scanCamerasButton = nullptr;
    QPushButton *m_addCameraButton = nullptr;
    QLineEdit *m_anprWebhookEdit = nullptr;
    QTableWidget *m_camerasTable = nullptr;
    QLabel *m_snapshotPreviewLabel = nullptr;
    QLabel *m_snapshotCaptionLabel = nullptr;
    // IoT
    QLabel *m_iotAlertsLabel = nullptr;
    QLineEdit *m_iotApiUrlEdit = nullptr;
    QPushButton *m_addSensorButton = nullptr;
    QTableWidget *m_iotTable = nullptr;
    // displays
    QTableWidget *m_screensTable = nullptr;
    QLabel *m_displayCountLabel = nullptr;
    QLabel *m_nowServingLabel = nullptr;
    QLineEdit *m_queueServicePointEdit = nullptr;
    QTableView *m_ticketsView = nullptr;
    QueueTicketsModel *m_ticketsModel = nullptr;
    QLineEdit *m_queueUrlEdit = nullptr;
    QLineEdit *m_kioskUrlEdit = nullptr;
    QLineEdit *m_boardUrlEdit = nullptr;
    QPushButton *m_issueTicketButton = nullptr;
    QPushButton *m_callNextButton = nullptr;
    QPushButton *m_clearCompletedButton = nullptr;
    QLineEdit *m_queueLimitEdit = nullptr;
    QPushButton *m_saveQueueLimitButton = nullptr;
    // network
    ModernToggle *m_hostServerToggle = nullptr;
    QLabel *m_hostStatusLabel = nullptr;
    QLabel *m_clusterSeqLabel = nullptr;
    QLineEdit *m_hostUrlEdit = nullptr;
    QPushButton *m_copyTerminalLinkButton = nullptr;
    QTableWidget *m_terminalsTable = nullptr;
    QObject *m_splitByRoom = nullptr; // lays the network tab's two cards out by the room they have
    QTableWidget *m_discoveredHostsTable = nullptr;
    QLineEdit *m_clientHostUrlEdit = nullptr;
    QLineEdit *m_servicePointEdit = nullptr;
    QPushButton *m_registerButton = nullptr;
};

} // namespace solvanta
