// The customer-facing screens on the monitors attached to this desk: the
// queue TV, the workshop and car-wash board, the counter display of the
// newest sale and the touch kiosk. Each is a top-level window that reads the
// vault on its own timer and shows only what it needs: the queue, the open
// job cards and bays, one sale.
#pragma once

#include "services/lan/LanRecords.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QTableWidget;
class QTimer;

namespace solvanta {

class VaultDatabase;

// Which display each monitor is meant to show, kept under "edge_display_mappings".
struct DisplayMapping {
    SOLVANTA_RECORD(DisplayMapping)
    int screen_index = 0;
    QString screen_name;
    QString mode = QStringLiteral("pos_main");
    QString custom_title;
    QString announcement;
    bool auto_launch = false;
};
SOLVANTA_RECORD_FIELDS(DisplayMapping, field("screen_index", &DisplayMapping::screen_index),
                       field("screen_name", &DisplayMapping::screen_name), field("mode", &DisplayMapping::mode),
                       field("custom_title", &DisplayMapping::custom_title),
                       field("announcement", &DisplayMapping::announcement),
                       field("auto_launch", &DisplayMapping::auto_launch))

std::vector<DisplayMapping> loadDisplayMappings(VaultDatabase *vault);
void saveDisplayMappings(VaultDatabase *vault, const std::vector<DisplayMapping> &mappings);

// One monitor as the manager places windows on it.
struct DisplayScreenInfo {
    QString name;
    QRect geometry;
    QRect availableGeometry;
    bool primary = false;
};
// The monitors of this machine, in the platform's order.
QList<DisplayScreenInfo> systemDisplayScreens();
// A windowed display: at most 1160 × 720, 80 px inside the available area, centred in it.
QRect windowedDisplayGeometry(const QRect &available);

// The dark strip over every display: logo, business name, subtitle, clock, exit.
QWidget *createDisplayHeader(VaultDatabase *vault, const QString &subtitle, QLabel **clockOut, QWidget *window);

class QueueDisplayWindow : public QWidget {
    Q_OBJECT
public:
    QueueDisplayWindow(VaultDatabase *vault, const QString &customTitle, const QString &announcement,
                       QWidget *parent = nullptr);
    void refresh();
    QString shownNumber() const;
    int beeps() const { return m_beeps; }

private:
    VaultDatabase *m_vault;
    QLabel *m_clock = nullptr;
    QLabel *m_number = nullptr;
    QLabel *m_servicePoint = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_waitingCount = nullptr;
    QTableWidget *m_waiting = nullptr;
    QString m_lastNumber;
    int m_beeps = 0;
};

class StatusBoardWindow : public QWidget {
    Q_OBJECT
public:
    StatusBoardWindow(VaultDatabase *vault, const QString &customTitle, QWidget *parent = nullptr);
    void refresh();

private:
    VaultDatabase *m_vault;
    QLabel *m_clock = nullptr;
    QTableWidget *m_jobs = nullptr;
    QTableWidget *m_wash = nullptr;
};

class CustomerPosDisplayWindow : public QWidget {
    Q_OBJECT
public:
    CustomerPosDisplayWindow(VaultDatabase *vault, const QString &customTitle, const QString &announcement,
                             QWidget *parent = nullptr);
    void refresh();

private:
    VaultDatabase *m_vault;
    QLabel *m_clock = nullptr;
    QLabel *m_receipt = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_customer = nullptr;
    QTableWidget *m_lines = nullptr;
};

class KioskDisplayWindow : public QWidget {
    Q_OBJECT
public:
    KioskDisplayWindow(VaultDatabase *vault, const QString &customTitle, QWidget *parent = nullptr);
    void issueTicket(const QString &department);
    void checkStatus();
    // How long the ticket dialog stays up unattended (6 s; tests shorten it).
    void setTicketDialogTimeout(int ms) { m_dialogTimeoutMs = ms; }

signals:
    void ticketIssued(const QString &ticketNumber, const QString &department);

private:
    VaultDatabase *m_vault;
    QLabel *m_clock = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QLineEdit *m_queryEdit = nullptr;
    QLabel *m_result = nullptr;
    int m_dialogTimeoutMs = 6000;
};

// What a kiosk's status check finds: a job card or a car-wash ticket whose
// number or plate equals the query, letter case and spaces ignored; empty
// when none does. A part of a number never matches.
QString kioskStatusText(VaultDatabase *vault, const QString &query, bool *found = nullptr);

class DisplayScreenManager : public QObject {
    Q_OBJECT
public:
    explicit DisplayScreenManager(VaultDatabase *vault, QObject *parent = nullptr);
    ~DisplayScreenManager() override;

    // The monitors windows are placed on (the system's, unless a test gives its own).
    void setScreenSource(std::function<QList<DisplayScreenInfo>()> source) { m_screens = std::move(source); }
    QList<DisplayScreenInfo> screens() const;

    QWidget *openScreen(int screenIndex, const QString &kind, bool fullScreen, const QString &customTitle,
                        const QString &announcement);
    int visibleDisplayCount() const;
    void refreshAll();
    void closeAll();

signals:
    void queueChanged();

private:
    VaultDatabase *m_vault;
    std::function<QList<DisplayScreenInfo>()> m_screens;
    QList<QPointer<QWidget>> m_windows;
};

} // namespace solvanta
