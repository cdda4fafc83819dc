// The owner's phone pairing for live monitoring: the QR code of the remote
// monitor link, what the LAN host is listening on and has seen, and the key
// rotation that cuts off every phone, screen and device paired before.
//
// LAN requests may arrive many times a second while it is open; it redraws
// at most four times a second, and draws the QR code again only when the
// link changed.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace solvanta {

class LanSyncServer;
class SyncEngine;
class VaultDatabase;

class LiveMonitorDialog : public QDialog {
    Q_OBJECT
public:
    // Without a sync engine the cloud relay part only shows its resting text.
    LiveMonitorDialog(VaultDatabase *vault, SyncEngine *syncEngine, LanSyncServer *lanServer,
                      QWidget *parent = nullptr);
    ~LiveMonitorDialog() override;

    // The question before a rotation; the program asks with a message box.
    void setRotationQuestion(std::function<bool()> ask) { m_askRotation = std::move(ask); }
    QString pairingUrl() const { return m_pairingUrl; }
    // Times the view was recomputed (refreshes coalesce to four a second).
    int refreshCount() const { return m_refreshes; }
    // The addresses the view ranks (tests give loopback ones).
    void setLanAddresses(const QStringList &addresses);

public slots:
    void refreshPairingView();

private slots:
    void onCopyLink();
    void onOpenBrowserPreview();
    void onRotateKey();
    void refreshCloudRelay();
    void onRemoteMonitoringToggled(bool on);

private:
    void scheduleRefresh();
    QStringList addresses() const;

    VaultDatabase *m_vault = nullptr;
    QPointer<SyncEngine> m_syncEngine;
    QPointer<LanSyncServer> m_lanServer;
    QCheckBox *m_remoteMonitoringBox = nullptr;
    QPushButton *m_relayButton = nullptr;
    QLabel *m_qrLabel = nullptr;
    QLabel *m_lanStatusLabel = nullptr;
    QLabel *m_lanActivityLabel = nullptr;
    QLabel *m_relayStatusLabel = nullptr;
    QLabel *m_channelIdLabel = nullptr;
    QPushButton *m_rotateKeyButton = nullptr;
    QTimer *m_refreshTimer = nullptr;
    QString m_pairingUrl;
    QString m_drawnUrl;
    QStringList m_addresses;
    bool m_fixedAddresses = false;
    int m_refreshes = 0;
    std::function<bool()> m_askRotation;
};

} // namespace solvanta
