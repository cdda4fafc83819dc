// The devices page driven as an operator would, offscreen: the five tabs at
// each access level, the queue desk, terminals, joining another host on
// 127.0.0.1, camera previews from a local peer, and the customer windows and
// kiosk placed on a given list of monitors. Screens are saved light and dark
// under the shots folder to be looked at.
#include "FreshVault.h"
#include "ScreenFitCheck.h"
#include "ShotFolder.h"
#include "../uikit/ZbarReader.h"

#include "data/VaultDatabase.h"
#include "pages/devices/DevicesPage.h"
#include "pages/devices/DisplayWindows.h"
#include "pages/devices/QueueTicketsModel.h"
#include "records/Documents.h"
#include "records/Plans.h"
#include "records/access/Permissions.h"
#include "records/access/StaffRole.h"
#include "records/industry/CarWashBayTicket.h"
#include "services/lan/LanCaptures.h"
#include "services/lan/LanCluster.h"
#include "services/lan/LanDevices.h"
#include "services/lan/LanHostSettings.h"
#include "services/lan/LanQueue.h"
#include "services/lan/LanSyncServer.h"
#include "uikit/FormWidgets.h"
#include "uikit/Navigation.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The records these tests build by hand are stored under the default tenant. The kiosk and counter
// windows are given no tenant, so a record under another id could be missed by their lookups.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// A peer on 127.0.0.1 that answers by path and remembers every request head.
class LocalPeer : public QObject {
public:
    // Collects the bytes of each connection until one whole request is there, records it, and
    // answers by the start of its path: a JPEG, an HTML page, silence, or a short JSON reply for
    // anything else.
    LocalPeer()
    {
        // Port 0 lets the system pick a free port, which port() reads back. A fixed number could
        // clash with another program or with a test running beside this one.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s]() {
                    // TCP may deliver a request in pieces. The bytes are added up per socket, and
                    // the slot returns early until the head and then the body are complete.
                    m_buffers[s] += s->readAll();
                    const QByteArray &b = m_buffers[s];
                    const qsizetype end = b.indexOf("\r\n\r\n");
                    if (end < 0) return;
                    const QByteArray head = b.left(end);
                    const qsizetype len = head.toLower().indexOf("content-length:");
                    // The search runs on a lower-cased copy, so any spelling of the header is
                    // found; the copy has the same length, so the position fits the original too.
                    // 15 is the length of "content-length:". From "Content-Length: 42\r\n" the
                    // rest up to the carriage return is " 42", trimmed to 42. Without the header
                    // the body counts as empty.
                    const int bodyLen = len < 0 ? 0 : head.mid(len + 15).split('\r').first().trimmed().toInt();
                    if (b.size() < end + 4 + bodyLen) return;
                    // Recorded with head and body, and before the path is looked at, so a request
                    // to /slow is counted although it gets no answer.
                    requests << b;
                    // The second word of the request line is the path: "GET /jpeg HTTP/1.1" gives
                    // "/jpeg". value() returns an empty array if there is no second word, and the
                    // JSON reply is used.
                    const QByteArray path = head.split(' ').value(1);
                    if (path.startsWith("/slow")) return; // never answers
                    QByteArray type = "application/json", body = "{\"ok\":true,\"company_name\":\"Peer\",\"cluster_seq\":4}";
                    if (path.startsWith("/jpeg")) {
                        QImage img(64, 48, QImage::Format_RGB32);
                        img.fill(QColor(20, 120, 200));
                        QBuffer buf(&body);
                        // QBuffer writes over the array from its start and does not empty it. The
                        // JSON put there as the default must be cleared first, or its tail could
                        // remain in the body.
                        body.clear();
                        buf.open(QIODevice::WriteOnly);
                        img.save(&buf, "JPEG");
                        type = "image/jpeg";
                    } else if (path.startsWith("/html")) {
                        body = "<html><body>camera login</body></html>";
                        type = "text/html";
                    }
                    // Content-Length is taken from the final body, after the branches above have
                    // replaced it. disconnectFromHost() closes only when the written bytes have
                    // gone out, so the reply is not cut short.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path); }
    // Tests count these to show that exactly one request, or no further one, was sent, and search
    // them for what went over the wire.
    QList<QByteArray> requests;

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// A main monitor of 1920 x 1080, with 40 pixels of its height taken from the available area, and a
// smaller one directly to its right, starting at x = 1920. Display windows are placed on this
// list, so their sizes do not depend on the monitors of the machine that runs the tests.
QList<DisplayScreenInfo> twoScreens()
{
    return {{QStringLiteral("HDMI-1"), QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), true},
            {QStringLiteral("DP-2"), QRect(1920, 0, 1024, 600), QRect(1920, 0, 1024, 600), false}};
}

// Holds a vault and the page over it. The page is made only by open(), so a test can fill the
// vault first and see its records on the first refresh. Tests check opened before doing anything
// else.
class Desk {
public:
    // The vault's open() gives back an error text; an empty one means it opened.
    Desk() { opened = fresh.open().isEmpty(); }
    // The page works on a plain pointer to the vault, so it has to go first.
    ~Desk() { page.reset(); }
    VaultDatabase *vault() const { return fresh.get(); }

    // Starts from full access and changes only the keys given, so a test can show that the other
    // tabs are untouched. Level 0 hides a tab, 1 shows it read-only and 2 allows writing. A page
    // that is already open follows a new role only after applyPermissions(), but its writes ask
    // for the right when pressed.
    void becomeRole(const QHash<QString, int> &levels)
    {
        PermissionMap map = fullAccessPermissionMap();
        for (auto it = levels.cbegin(); it != levels.cend(); ++it) setPermissionLevel(map, it.key(), it.value(), false);
        QJsonObject json;
        for (auto it = map.cbegin(); it != map.cend(); ++it) json.insert(it.key(), it.value());
        StaffRole role;
        role.id = QStringLiteral("devices-role");
        role.tenant_id = kTenant;
        role.name = role.id;
        role.permissions_json = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
        // A failed QVERIFY returns from this helper only. The test is marked as failed, yet the
        // caller goes on, with the role it had before.
        QVERIFY(vault()->saveRole(role, false));
        vault()->setActiveRoleOverride(role.id);
    }

    // Builds a new page and destroys the one before it, so pointers to an earlier page or its
    // children must not be used after a second call. The screen list and host name are set before
    // the page is shown. Returns null if the window does not appear in time, which callers check.
    DevicesEcosystemPage *open(LanSyncServer *server = nullptr)
    {
        page = std::make_unique<DevicesEcosystemPage>(vault(), server, nullptr, nullptr);
        page->displayManager()->setScreenSource(twoScreens);
        page->setLocalHostName(QStringLiteral("till-a"));
        page->resize(1440, 900);
        page->show();
        page->refresh();
        return QTest::qWaitForWindowExposed(page.get()) ? page.get() : nullptr;
    }
    // Compares the raw caption, so the two leading blanks and a doubled "&&" are part of the text
    // to ask for. The first match wins; null means there is none.
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *b : page->findChildren<QPushButton *>())
            if (b->text() == text) return b;
        return nullptr;
    }
    // Finds the real button widgets set into a table's rows. Buttons painted by a delegate are not
    // widgets and never turn up here; tests reach those through the delegate's buttonRect().
    QList<QPushButton *> buttonsIn(QTableWidget *table, const QString &text) const
    {
        QList<QPushButton *> out;
        for (QPushButton *b : table->findChildren<QPushButton *>())
            if (b->text() == text) out << b;
        return out;
    }
    void showTab(int tab) { page->showTab(tab); }

    FreshVault<VaultDatabase> fresh;
    bool opened = false;
    std::unique_ptr<DevicesEcosystemPage> page;
};

// Runs `act` on the next modal dialog named `name` once it is up.
void onDialog(const QString &name, std::function<void(QDialog *)> act)
{
    // Must be called before the click that opens the dialog: a modal dialog keeps that click from
    // returning, and the timer fires inside the dialog's own event loop. It fires once, after 50
    // ms, so act has to close the dialog for the test to go on. Both name and act are copied, as
    // the timer outlives this call.
    QTimer::singleShot(50, [name, act]() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->objectName() == name && d->isVisible()) {
                act(d);
                return;
            }
    });
}

QPushButton *dialogButton(QDialog *d, const QString &text)
{
    for (QPushButton *b : d->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

void clickCell(QTableView *view, int row, int column, const QRect &inCell)
{
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, inCell.isNull() ? cell.center() : inCell.center());
}

// The newest toast on the window: "title|message".
QString toastText(QWidget *window)
{
    // Children are listed in the order they were added, so the last card is the newest one. With
    // no card the result is an empty string.
    const auto cards = window->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"));
    if (cards.isEmpty()) return QString();
    QStringList texts;
    // The icon is a label too. Labels with a pixmap or without text are passed over, which leaves
    // the title and the message to be joined.
    for (QLabel *label : cards.last()->findChildren<QLabel *>())
        if (!label->text().isEmpty() && label->pixmap().isNull()) texts << label->text();
    return texts.join(QLatin1Char('|'));
}

// The theme becomes part of the file name, as in "tab-iot-dark.png", so light and dark runs do not
// overwrite each other. It only picks the name here; the caller must have applied the theme
// already.
void saveShot(QWidget *w, const QString &name, bool dark)
{
    QDir().mkpath(shotFolder());
    QVERIFY(w->grab().toImage().save(shotFolder() + QStringLiteral("/%1-%2.png").arg(name, dark ? "dark" : "light")));
}

} // namespace

// Drives the real page against a fresh vault: most slots fill the vault, open the page through
// Desk, press its buttons or type into its fields, then compare the widgets with the records read
// back. Dialogs block the click that opens them, so what is done inside one is scheduled
// beforehand with a timer. Network cases talk to a LocalPeer or a second host on the loopback
// address. Slots ending in _data supply the rows of the slot they name.
class TestDevicesPage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before every test function and every data row. A row that switched to
    // the dark theme therefore cannot change how the next one looks.
    void init() { applyTheme(qApp, false); }

    // Makes one row for each pair of tab and level 0, 1 or 2, so a tab added to the page is
    // covered without a change here. Its write buttons would still need a case in the switch of
    // accessLevels().
    void accessLevels_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("level");
        for (int tab = 0; tab < DevicesEcosystemPage::TabCount; ++tab)
            for (int level = 0; level <= 2; ++level)
                QTest::addRow("%s at %d", qPrintable(DevicesEcosystemPage::tabPermissionKey(tab)), level) << tab << level;
    }
    // Puts one ticket, terminal, camera and sensor into the vault first, so the row buttons under
    // test have a row to stand in. Then it limits a single tab and checks its segment and
    // controls. Level 0 goes through the same checks as level 1: the tab is hidden, but its
    // controls exist and must be disabled.
    void accessLevels()
    {
        QFETCH(int, tab);
        QFETCH(int, level);
        Desk d;
        QVERIFY(d.opened);
        issueQueueTicket(d.vault(), QStringLiteral("General Service"), QString());
        registerLanTerminal(d.vault(), QStringLiteral("t1"), QStringLiteral("Till B"), QStringLiteral("Counter 2"),
                            QString(), QString(), QStringLiteral("127.0.0.1"));
        EdgeCameraRecord cam;
        cam.name = QStringLiteral("Gate");
        cam.url = QStringLiteral("rtsp://127.0.0.1/stream");
        upsertCamera(d.vault(), cam);
        ingestIotReading(d.vault(), QStringLiteral("F1"), QString(), QString(), QString(), 4, 2, 8, QStringLiteral("127.0.0.1"), true);
        d.becomeRole({{DevicesEcosystemPage::tabPermissionKey(tab), level}});
        auto *page = d.open();
        QVERIFY(page);
        QCOMPARE(page->segmentBar()->isSegmentVisible(tab), level > 0);
        // Limiting one tab must not hide another; becomeRole() left the others at full access.
        for (int other = 0; other < DevicesEcosystemPage::TabCount; ++other)
            if (other != tab) QVERIFY(page->segmentBar()->isSegmentVisible(other));
        const bool full = level == 2;
        QStringList writes;
        switch (tab) {
        case DevicesEcosystemPage::CaptureTab:
            writes = {"  Test Plate Snap", "  Test ID Snap", "  Test Receipt Snap"};
            QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("ScannerTest"))->isEnabled(), full);
            break;
        case DevicesEcosystemPage::CamerasTab:
            writes = {"  Zero-Config Scan Cameras", "  + Add IP / RTSP / USB Camera"};
            // Remove is a write, so without full access the button is not there at all. Preview
            // only looks and stays at every level.
            QCOMPARE(d.buttonsIn(page->findChild<QTableWidget *>(QStringLiteral("CamerasTable")), "Remove").size(), full ? 1 : 0);
            QCOMPARE(d.buttonsIn(page->findChild<QTableWidget *>(QStringLiteral("CamerasTable")), "Preview").size(), 1);
            break;
        case DevicesEcosystemPage::IotTab:
            writes = {"  + Add / Simulate Sensor"};
            // This row button is painted, not a widget, so its state is read from the data of its
            // cell in column 6.
            QCOMPARE(page->findChild<QTableWidget *>(QStringLiteral("IotTable"))->item(0, 6)->data(Qt::UserRole + 11).toBool(), full);
            break;
        case DevicesEcosystemPage::DisplaysTab: {
            writes = {"  + Issue Queue Ticket", "  Call Next Customer", "  Clear Completed", "  Save Limit"};
            auto *view = page->findChild<QTableView *>(QStringLiteral("TicketsView"));
            // The button that completes a ticket is painted as well; the model says through
            // CanCompleteRole whether it can be pressed.
            QCOMPARE(view->model()->index(0, QueueTicketsModel::ActionColumn).data(QueueTicketsModel::CanCompleteRole).toBool(), full);
            // Opening a display window changes no record, so this button stays enabled at every
            // level.
            QVERIFY(d.button(QStringLiteral("Window"))->isEnabled());
            break;
        }
        default: {
            writes = {"  Connect && Register Service Point", "  Copy Terminal Link"};
            int approve = 0;
            // Approve is counted over every table of the page, and the one terminal waiting for
            // approval accounts for one button.
            for (QTableWidget *t : page->findChildren<QTableWidget *>()) approve += d.buttonsIn(t, QStringLiteral("Approve")).size();
            QCOMPARE(approve, full ? 1 : 0);
            break;
        }
        }
        // The captions must exist at every level; only their enabled state may differ. Checking
        // the pointer first gives a message with the missing caption instead of a crash.
        for (const QString &w : writes) {
            QPushButton *b = d.button(w);
            QVERIFY2(b, qPrintable(w));
            QCOMPARE(b->isEnabled(), full);
        }
    }

    // A phone reads the companion link off the code at the size it is shown.
    void companionCodeReads()
    {
        Desk d;
        QVERIFY(d.opened);
        auto *page = d.open();
        QVERIFY(page);
        auto *qr = page->findChild<QLabel *>(QStringLiteral("CompanionQr"));
        const QImage shown = qr->pixmap().toImage();
        // The code is decoded from this very pixmap, not from an enlarged one. A longer link or a
        // smaller label would make the modules finer and could stop a phone from reading it.
        QCOMPARE(shown.width(), 166);
        const zbartest::Decoded read = zbartest::zbarDecode(shown, QStringLiteral("qrcode"));
        QVERIFY2(read.ok, qPrintable(read.problem));
        bool matches = false;
        // The decoded text must equal the content of one of the page's fields, so the link that is
        // shown for copying and the one in the code cannot drift apart.
        for (QLineEdit *e : page->findChildren<QLineEdit *>()) matches |= e->text() == QString::fromUtf8(read.data);
        QVERIFY2(matches, read.data.constData());
        QVERIFY(QString::fromUtf8(read.data).contains(QLatin1String("/companion?key=")));
    }

    // Removes the second of two sensors with its painted button, then checks the vault, the table
    // and the alert count. Clicking row 1 rather than row 0 shows that the row pressed is the one
    // removed.
    void removeSensorWithItsRowButton()
    {
        Desk d;
        QVERIFY(d.opened);
        // The reading of 9 lies above the range of 2 to 8, so each sensor raises an alert and the
        // label starts at 2.
        for (const char *id : {"F1", "F2"})
            ingestIotReading(d.vault(), QLatin1String(id), QString(), QString(), QString(), 9, 2, 8, QStringLiteral("127.0.0.1"), true);
        auto *page = d.open();
        QVERIFY(page);
        // The tab has to be on screen before cell positions are asked for, or the click could miss
        // the button.
        page->showTab(DevicesEcosystemPage::IotTab);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("IotAlerts"))->text(), QStringLiteral("2 Active Alert(s)"));
        auto *table = page->findChild<QTableWidget *>(QStringLiteral("IotTable"));
        auto *delegate = qobject_cast<RowButtonDelegate *>(table->itemDelegateForColumn(6));
        QVERIFY(delegate);
        // The delegate works out where it paints its button within a cell, and the click goes to
        // the middle of that rectangle instead of the middle of the cell.
        const QRect cell = table->visualRect(table->model()->index(1, 6));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, delegate->buttonRect(cell).center());
        const std::vector<IotSensorRecord> left = loadIotSensors(d.vault());
        QCOMPARE(int(left.size()), 1);
        QCOMPARE(left.front().device_id, QStringLiteral("F1"));
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("IotAlerts"))->text(), QStringLiteral("1 Active Alert(s)"));
    }

    // A refresh that reads the same rows leaves a table and its row widgets
    // as they are; a changed camera or a new reading shows at the next one.
    void tablesFollowTheirRows()
    {
        Desk d;
        QVERIFY(d.opened);
        EdgeCameraRecord cam;
        // The id is set here so that the second upsert below meets the same camera and changes it
        // instead of adding another.
        cam.id = VaultCore::newUuid();
        cam.name = QStringLiteral("Gate Cam");
        cam.url = QStringLiteral("http://127.0.0.1:9/snap.jpg");
        upsertCamera(d.vault(), cam);
        ingestIotReading(d.vault(), QStringLiteral("F1"), QString(), QString(), QString(), 4, 2, 8,
                         QStringLiteral("127.0.0.1"), true);
        auto *page = d.open();
        QVERIFY(page);
        auto *cameras = page->findChild<QTableWidget *>(QStringLiteral("CamerasTable"));
        auto *sensors = page->findChild<QTableWidget *>(QStringLiteral("IotTable"));
        // A QPointer turns null when its widget is deleted. After the refresh a plain pointer
        // could still compare equal if a new widget had landed at the old address.
        QPointer<QWidget> actions = cameras->cellWidget(0, 5);
        QVERIFY(actions);
        page->refresh();
        QCOMPARE(cameras->cellWidget(0, 5), actions.data());
        QCOMPARE(sensors->item(0, 3)->text(), QStringLiteral("4.00 °C"));

        // Only the plate changes, under the same id. The table shows it after the next refresh,
        // not when the record is written.
        cam.last_plate = QStringLiteral("KDA 123P");
        upsertCamera(d.vault(), cam);
        ingestIotReading(d.vault(), QStringLiteral("F1"), QString(), QString(), QString(), 9.5, 2, 8,
                         QStringLiteral("127.0.0.1"), false);
        page->refresh();
        QCOMPARE(cameras->item(0, 4)->text(), QStringLiteral("KDA 123P"));
        QCOMPARE(sensors->item(0, 3)->text(), QStringLiteral("9.50 °C"));
        // The first reading of 4 was inside the range of 2 to 8; 9.5 is above it, so the same
        // sensor now counts as one alert.
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("IotAlerts"))->text(), QStringLiteral("1 Active Alert(s)"));
    }

    // The page is open on the displays tab when the right to it is taken away. Capture, the first
    // tab, is hidden as well, so the page has to land on cameras, not simply on index 0. The
    // segment bar and the stack are both checked, since they must point at the same tab.
    void hiddenTabMovesToFirstVisible()
    {
        Desk d;
        QVERIFY(d.opened);
        auto *page = d.open();
        QVERIFY(page);
        page->showTab(DevicesEcosystemPage::DisplaysTab);
        d.becomeRole({{QStringLiteral("devices.displays"), 0}, {QStringLiteral("devices.capture"), 0}});
        page->applyPermissions();
        QCOMPARE(page->segmentBar()->currentIndex(), int(DevicesEcosystemPage::CamerasTab));
        QCOMPARE(page->tabStack()->currentIndex(), int(DevicesEcosystemPage::CamerasTab));
    }

    // A button left enabled from before a change of rights still writes nothing.
    void writesAreCheckedWhenPressed()
    {
        Desk d;
        QVERIFY(d.opened);
        // One completed and one waiting ticket give both queue buttons something to change, so an
        // unguarded press would show in the queue.
        const ServiceQueueTicket done = issueQueueTicket(d.vault(), QStringLiteral("General"), QString());
        issueQueueTicket(d.vault(), QStringLiteral("General"), QString());
        setQueueTicketStatus(d.vault(), done.id, QStringLiteral("completed"), QString());
        auto *page = d.open();
        QVERIFY(page);
        d.becomeRole({{QStringLiteral("devices.displays"), 1}, {QStringLiteral("devices.capture"), 1}});
        for (const char *text : {"  Clear Completed", "  Call Next Customer", "  Test Plate Snap"}) {
            QPushButton *b = d.button(QString::fromLatin1(text));
            // Enabling the button by hand gets past its disabled state. What is tested is the
            // check made when it is pressed.
            b->setEnabled(true);
            QTest::mouseClick(b, Qt::LeftButton);
        }
        const std::vector<ServiceQueueTicket> queue = loadServiceQueue(d.vault());
        // Two tickets left means nothing was cleared, the second still waiting means nobody was
        // called, and the empty capture list means no test snap was stored.
        QCOMPARE(int(queue.size()), 2);
        QCOMPARE(queue.at(1).status, QStringLiteral("waiting"));
        QVERIFY(loadRecentCaptures(d.vault()).empty());
    }

    // Follows tickets through the displays tab: issue, call, complete, clear, and a call with
    // nobody left waiting. After each step the view, the serving label or the vault is checked
    // without a refresh by the test, so the page has to update itself.
    void queueDesk()
    {
        Desk d;
        QVERIFY(d.opened);
        auto *page = d.open();
        QVERIFY(page);
        page->showTab(DevicesEcosystemPage::DisplaysTab);
        for (const QString &customer : {QStringLiteral("KDA 482P"), QString()}) {
            // Scheduled before the click that opens the dialog, and once per customer. The name is
            // copied into the function because it runs from a timer.
            onDialog(QStringLiteral("IssueTicketDialog"), [customer](QDialog *dialog) {
                dialog->findChild<QComboBox *>(QStringLiteral("Department"))->setCurrentText(QStringLiteral("Pharmacy & Lab"));
                dialog->findChild<QLineEdit *>(QStringLiteral("Customer"))->setText(customer);
                dialogButton(dialog, QStringLiteral("  Issue Ticket"))->click();
            });
            QTest::mouseClick(d.button(QStringLiteral("  + Issue Queue Ticket")), Qt::LeftButton);
        }
        auto *view = page->findChild<QTableView *>(QStringLiteral("TicketsView"));
        QCOMPARE(view->model()->rowCount(), 2);
        // The number belongs to the department, not to the whole queue: this is the first ticket
        // of Pharmacy & Lab. The second ticket had no customer, so the view shows Walk-in for it.
        QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("P-001"));
        QCOMPARE(view->model()->index(1, QueueTicketsModel::CustomerColumn).data().toString(), QStringLiteral("Walk-in"));
        QCOMPARE(view->model()->index(1, QueueTicketsModel::ServicePointColumn).data().toString(), QStringLiteral("—"));

        auto *point = page->findChild<QLineEdit *>(QStringLiteral("QueueServicePoint"));
        // With the field empty, the call falls back to Counter 1, as the serving label shows.
        point->clear();
        QTest::mouseClick(d.button(QStringLiteral("  Call Next Customer")), Qt::LeftButton);
        auto *serving = page->findChild<QLabel *>(QStringLiteral("NowServing"));
        QCOMPARE(serving->text(), QStringLiteral("Now Serving: P-001  @  Counter 1"));
        QCOMPARE(view->model()->index(0, QueueTicketsModel::StatusColumn).data().toString(), QStringLiteral("CALLING"));

        // Complete the called ticket through its painted button.
        auto *delegate = qobject_cast<RowButtonDelegate *>(view->itemDelegateForColumn(QueueTicketsModel::ActionColumn));
        QVERIFY(delegate);
        const QRect cell = view->visualRect(view->model()->index(0, QueueTicketsModel::ActionColumn));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, delegate->buttonRect(cell).center());
        QCOMPARE(loadServiceQueue(d.vault()).front().status, QStringLiteral("completed"));
        // A completed ticket must not offer its button again, and with nobody being served the
        // label returns to its dashes.
        QCOMPARE(view->model()->index(0, QueueTicketsModel::ActionColumn).data(QueueTicketsModel::CanCompleteRole).toBool(), false);
        QCOMPARE(serving->text(), QStringLiteral("Now Serving: ---"));

        // Only the completed ticket goes. The one still waiting stays and is called next.
        QTest::mouseClick(d.button(QStringLiteral("  Clear Completed")), Qt::LeftButton);
        QCOMPARE(view->model()->rowCount(), 1);
        QTest::mouseClick(d.button(QStringLiteral("  Call Next Customer")), Qt::LeftButton);
        QTest::mouseClick(d.button(QStringLiteral("  Call Next Customer")), Qt::LeftButton);
        // The second call finds nobody waiting and leaves the called ticket as it was.
        QCOMPARE(loadServiceQueue(d.vault()).front().status, QStringLiteral("calling"));
    }

    // On a laptop the network tab's tables show every heading whole (a
    // table too narrow for them scrolls sideways) and its fields and buttons
    // stand apart (a short tab scrolls down), with or without a terminal.
    void networkTabFitsALaptop_data()
    {
        // The size is that of the page, not of the screen: both laptops leave it 252 pixels less
        // in width and some 80 less in height. The last row adds a terminal with long texts, which
        // fills the table and brings row buttons.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("terminal");
        QTest::addRow("1280x720") << QSize(1028, 640) << false;
        QTest::addRow("1366x768") << QSize(1114, 690) << false;
        QTest::addRow("1280x720, a terminal") << QSize(1028, 640) << true;
    }
    void networkTabFitsALaptop()
    {
        QFETCH(QSize, size);
        QFETCH(bool, terminal);
        Desk d;
        QVERIFY(d.opened);
        // Registered before the page is opened, so the table already holds the row when the page
        // is laid out.
        if (terminal)
            registerLanTerminal(d.vault(), QStringLiteral("t1"), QStringLiteral("Till B Reception Laptop"),
                                QStringLiteral("Counter 2"), QStringLiteral("Ann Wambui"), QStringLiteral("cashier"),
                                QStringLiteral("127.0.0.1"));
        auto *page = d.open();
        QVERIFY(page);
        page->resize(size);
        d.showTab(DevicesEcosystemPage::NetworkTab);
        // The resize and the change of tab take effect in the event loop. Positions read before it
        // has run could be those of the old layout.
        QTest::qWait(60);
        QWidget *tab = page->tabStack()->currentWidget();
        QStringList faults;
        QList<QWidget *> controls;
        for (QWidget *w : tab->findChildren<QWidget *>()) {
            if (!w->isVisible()) continue;
            if (auto *table = qobject_cast<QTableWidget *>(w)) faults << solvanta::test::headerFaults(table);
            // A control that sits inside another one overlaps it by nature, so only the outer one
            // takes part in the comparison.
            if ((qobject_cast<QLineEdit *>(w) || qobject_cast<QPushButton *>(w)) &&
                !solvanta::test::insideAnotherControl(w, page))
                controls << w;
        }
        QVERIFY(!controls.isEmpty());
        // Starting j at i + 1 compares each pair once and never a control with itself.
        for (qsizetype i = 0; i < controls.size(); ++i)
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                // Controls have different parents, so their own coordinates cannot be compared.
                // Both rectangles are mapped to the page first.
                const QRect a(controls[i]->mapTo(page, QPoint(0, 0)), controls[i]->size());
                const QRect b(controls[j]->mapTo(page, QPoint(0, 0)), controls[j]->size());
                const QRect both = a.intersected(b);
                // Edges that touch or share a single line of pixels are allowed; an overlap must
                // be more than one pixel both ways to count.
                if (both.width() > 1 && both.height() > 1)
                    faults << solvanta::test::nameOf(controls[i]) + QStringLiteral(" overlaps ") +
                                  solvanta::test::nameOf(controls[j]);
            }
        // Faults are collected and reported together, so one run names every clash and every cut
        // heading.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Takes a terminal from its first registration to approved and then to revoked with the row's
    // buttons. Each step is checked in the vault, and the approval also in the text and colour of
    // the status cell.
    void approveAndRevoke()
    {
        Desk d;
        QVERIFY(d.opened);
        registerLanTerminal(d.vault(), QStringLiteral("t1"), QStringLiteral("Till B"), QStringLiteral("Counter 2"),
                            QStringLiteral("Ann"), QStringLiteral("cashier"), QStringLiteral("127.0.0.1"));
        auto *page = d.open();
        QVERIFY(page);
        QTableWidget *terminals = nullptr;
        // The table is recognised by its six columns and its first heading, so changing either
        // also means changing this search.
        for (QTableWidget *t : page->findChildren<QTableWidget *>())
            if (t->columnCount() == 6 && t->horizontalHeaderItem(0)->text() == QLatin1String("TERMINAL")) terminals = t;
        QVERIFY(terminals);
        // Red marks a terminal that is not yet approved; after the approval the same cell is
        // green.
        QCOMPARE(terminals->item(0, 4)->foreground().color(), QColor(QStringLiteral("#DC2626")));
        QTest::mouseClick(d.buttonsIn(terminals, QStringLiteral("Approve")).value(0), Qt::LeftButton);
        QCOMPARE(loadLanTerminals(d.vault()).front().status, QStringLiteral("approved"));
        QCOMPARE(terminals->item(0, 4)->text(), QStringLiteral("APPROVED (0 ops)"));
        QCOMPARE(terminals->item(0, 4)->foreground().color(), QColor(QStringLiteral("#059669")));
        // Revoke is looked up only now, after the approval has been shown in the row. A button
        // found earlier might belong to a row that has since been refilled.
        QTest::mouseClick(d.buttonsIn(terminals, QStringLiteral("Revoke")).value(0), Qt::LeftButton);
        QCOMPARE(loadLanTerminals(d.vault()).front().status, QStringLiteral("revoked"));
    }

    // The host switch says what it did: off, terminals no longer commit here;
    // on, the port it accepts commits on.
    void hostSwitchSaysWhatItDid()
    {
        Desk d;
        QVERIFY(d.opened);
        LanSyncServer server(d.vault());
        // Bound to the loopback address, so the test does not open a port to the network. The
        // toast below is compared with server.port() instead of the number asked for here.
        QVERIFY(server.start(28945, QHostAddress(QHostAddress::LocalHost)));
        auto *page = d.open(&server);
        QVERIFY(page);
        d.showTab(DevicesEcosystemPage::NetworkTab);
        ModernToggle *toggle = nullptr;
        for (ModernToggle *t : page->findChildren<ModernToggle *>())
            if (t->text() == QLatin1String("Enable Multi-Terminal LAN Host Server")) toggle = t;
        QVERIFY(toggle);
        // The switch must start on, as the two clicks below rely on it: the first turns the host
        // off, the second on again.
        QVERIFY(toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The setting in the vault is checked beside the toast, so the message cannot claim a
        // change that was not stored.
        QVERIFY(!isLanHostServerEnabled(d.vault()));
        QCOMPARE(toastText(page), QStringLiteral("LAN Host Server Disabled|This workstation is no longer accepting "
                                                 "client terminal commits."));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(isLanHostServerEnabled(d.vault()));
        QCOMPARE(toastText(page), QStringLiteral("LAN Host Server Enabled|Broadcasting zero-config discovery on UDP "
                                                 "8946 & accepting atomic commits on HTTP %1.")
                                      .arg(server.port()));
    }

    // A desk joins another host with the host's key from its terminal link;
    // its own token never leaves it.
    void joinsAHostWithTheHostsKey()
    {
        // There are two vaults in this test: this one belongs to the host, the one inside Desk to
        // the terminal that joins. Each has its own pairing token.
        FreshVault<VaultDatabase> hostVault;
        QVERIFY(hostVault.open().isEmpty());
        LanSyncServer host(hostVault.get());
        QVERIFY(host.start(18945, QHostAddress(QHostAddress::LocalHost)));
        // The link carries the host's address and the host's own token, which is all the joining
        // desk is given.
        const QString link = DevicesEcosystemPage::terminalLink(QStringLiteral("http://127.0.0.1:%1").arg(host.port()),
                                                                hostVault->monitorPairingToken());
        Desk d;
        QVERIFY(d.opened);
        auto *page = d.open();
        QVERIFY(page);
        // If the two tokens were equal, the later check that the desk's own token is not sent
        // would prove nothing.
        QVERIFY(d.vault()->monitorPairingToken() != hostVault->monitorPairingToken());
        page->findChild<QLineEdit *>(QStringLiteral("ClientHostUrl"))->setText(link);
        // With the field empty the service point becomes Counter 2. Joined to the local host name
        // till-a, that makes the terminal id expected below.
        page->findChild<QLineEdit *>(QStringLiteral("ServicePoint"))->clear();
        QTest::mouseClick(d.button(QStringLiteral("  Connect && Register Service Point")), Qt::LeftButton);
        // The registration travels over a socket and is handled by the event loop, so the host's
        // list is polled for up to 5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(int(loadLanTerminals(hostVault.get()).size()), 1, 5000);
        QCOMPARE(loadLanTerminals(hostVault.get()).front().terminal_id, QStringLiteral("till-a-Counter 2"));

        // What goes on the wire, seen by a plain peer.
        LocalPeer peer;
        // The address ends in extra slashes and a query. Both must be gone before the register
        // path is added, while the key has to arrive in the X-Monitor-Key header.
        page->findChild<QLineEdit *>(QStringLiteral("ClientHostUrl"))->setText(peer.url(QStringLiteral("//?key=hostkey123")));
        // The toast of the last try may lie over the button; press it through the button itself.
        d.button(QStringLiteral("  Connect && Register Service Point"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(peer.requests.size(), 1, 5000);
        const QByteArray sent = peer.requests.first();
        QVERIFY(sent.startsWith("POST /api/lan/cluster/register HTTP/1.1"));
        QVERIFY(sent.contains("X-Monitor-Key: hostkey123"));
        // The whole request is searched, head and body, for the desk's own token.
        QVERIFY(!sent.contains(d.vault()->monitorPairingToken().toUtf8()));

        // A bare address has no key to send: nothing goes out.
        page->findChild<QLineEdit *>(QStringLiteral("ClientHostUrl"))->setText(peer.url(QString()));
        d.button(QStringLiteral("  Connect && Register Service Point"))->click();
        // There is no event to wait for when nothing should be sent, so the test gives a request
        // time to arrive and then checks that the count is still 1.
        QTest::qWait(300);
        QCOMPARE(peer.requests.size(), 1);
    }

    // The HTML row gets a normal 200 reply whose body is no picture, which must read differently
    // from a failed fetch. For the slow row only the first line is given, as the reason after it
    // is not compared.
    void snapshotPreview_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("text");
        QTest::newRow("jpeg") << "/jpeg" << true << "";
        QTest::newRow("html page") << "/html" << false << "Connected, but response was not a JPEG/PNG snapshot.";
        QTest::newRow("no answer in 5 s") << "/slow" << false << "Could not fetch snapshot:\n";
    }
    void snapshotPreview()
    {
        QFETCH(QString, path);
        QFETCH(bool, picture);
        QFETCH(QString, text);
        LocalPeer peer;
        Desk d;
        QVERIFY(d.opened);
        EdgeCameraRecord cam;
        cam.name = QStringLiteral("Gate");
        // The scheme is written in capitals, so the page must recognise an HTTP camera whatever
        // the letter case.
        cam.url = peer.url(path).replace(QStringLiteral("http://"), QStringLiteral("HTTP://"));
        upsertCamera(d.vault(), cam);
        auto *page = d.open();
        QVERIFY(page);
        page->showTab(DevicesEcosystemPage::CamerasTab);
        auto *preview = page->findChild<QLabel *>(QStringLiteral("SnapshotPreview"));
        QTest::mouseClick(d.buttonsIn(page->findChild<QTableWidget *>(QStringLiteral("CamerasTable")), QStringLiteral("Preview")).value(0),
                          Qt::LeftButton);
        // Checked directly after the click, without waiting: the note about the fetch has to be
        // there before the answer comes.
        QVERIFY(preview->text().startsWith(QLatin1String("Fetching live snapshot from\nGate")));
        if (picture) {
            QTRY_VERIFY_WITH_TIMEOUT(!preview->pixmap().isNull(), 5000);
        } else {
            // Waits up to 8 seconds, longer than the 5 seconds the page gives the camera, so the
            // page's own time limit ends the slow case and not the test's.
            QTRY_VERIFY_WITH_TIMEOUT(preview->text().startsWith(text), 8000);
        }
        // One press makes one request, also after a failure: there is no silent second try.
        QCOMPARE(peer.requests.size(), 1);
    }

    // For an rtsp camera the preview describes the device instead of starting a fetch. The text is
    // checked right after the click, with no waiting.
    void rtspPreviewSendsNothing()
    {
        Desk d;
        QVERIFY(d.opened);
        EdgeCameraRecord cam;
        cam.name = QStringLiteral("Yard");
        cam.protocol = QStringLiteral("rtsp");
        cam.url = QStringLiteral("rtsp://127.0.0.1:1/stream");
        upsertCamera(d.vault(), cam);
        auto *page = d.open();
        QVERIFY(page);
        QTest::mouseClick(d.buttonsIn(page->findChild<QTableWidget *>(QStringLiteral("CamerasTable")), QStringLiteral("Preview")).value(0),
                          Qt::LeftButton);
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("SnapshotPreview"))->text().startsWith(QLatin1String("Device: Yard\nProtocol: rtsp")));
        bool caption = false;
        // No plate was stored for this camera, so the caption has to say so. Several labels share
        // the name Caption, hence the search by text.
        for (QLabel *l : page->findChildren<QLabel *>(QStringLiteral("Caption"))) caption |= l->text() == QLatin1String("Last Plate: None yet");
        QVERIFY(caption);
    }

    // The camera dialog offers the registry's roles and protocols, and stores
    // the value behind the item picked.
    void cameraDialogStoresWhatIsPicked_data()
    {
        QTest::addColumn<QString>("roleText");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("protocolText");
        QTest::addColumn<QString>("protocol");
        // The first text of each pair is what the operator sees, the second is what must be
        // stored. The rows go through all five roles and use each of the three protocols at least
        // once.
        QTest::newRow("gate") << "Gate ANPR (Vehicle Plates)" << "anpr_gate" << "HTTP Snapshot (JPG)" << "http_snapshot";
        QTest::newRow("counter") << "POS Counter Monitor" << "pos_counter" << "RTSP Stream (ONVIF)" << "rtsp";
        QTest::newRow("car wash") << "Car Wash Bay Monitor" << "car_wash" << "USB / Local Webcam" << "usb_webcam";
        QTest::newRow("stockroom") << "Warehouse / Stockroom" << "warehouse" << "RTSP Stream (ONVIF)" << "rtsp";
        QTest::newRow("entrance") << "Main Entrance" << "entrance" << "HTTP Snapshot (JPG)" << "http_snapshot";
    }
    void cameraDialogStoresWhatIsPicked()
    {
        QFETCH(QString, roleText);
        QFETCH(QString, role);
        QFETCH(QString, protocolText);
        QFETCH(QString, protocol);
        Desk d;
        QVERIFY(d.opened);
        auto *page = d.open();
        QVERIFY(page);
        page->showTab(DevicesEcosystemPage::CamerasTab);
        QStringList roles, protocols;
        // Set only when the dialog was found and filled. Without it, a dialog that never came up
        // would show only as a missing camera further down.
        bool driven = false;
        // The function works on the test's own variables by reference. That holds because the
        // click that opens the dialog returns only after it has closed, while they still exist.
        onDialog(QStringLiteral("AddCameraDialog"), [&](QDialog *dialog) {
            auto *roleBox = dialog->findChild<QComboBox *>(QStringLiteral("CameraRole"));
            auto *protocolBox = dialog->findChild<QComboBox *>(QStringLiteral("CameraProtocol"));
            // Rejecting closes the dialog so the blocked click can return. driven stays false and
            // the test fails there instead of hanging.
            if (!roleBox || !protocolBox) return dialog->reject();
            for (int i = 0; i < roleBox->count(); ++i) roles << roleBox->itemText(i);
            for (int i = 0; i < protocolBox->count(); ++i) protocols << protocolBox->itemText(i);
            roleBox->setCurrentText(roleText);
            protocolBox->setCurrentText(protocolText);
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("CameraName")), QStringLiteral("Yard cam"));
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("CameraUrl")),
                             QStringLiteral("rtsp://192.168.1.64/stream1"));
            // Pictures are taken in one row only; the other rows would write the same file names
            // again.
            if (role == QLatin1String("car_wash")) {
                for (const bool dark : {false, true}) {
                    applyTheme(qApp, dark);
                    // Lets the new style reach the dialog before it is drawn into the picture.
                    QCoreApplication::processEvents();
                    saveShot(dialog, QStringLiteral("camera-dialog"), dark);
                }
                // Back to light at once, since the rest of this row runs with whatever theme is
                // set here.
                applyTheme(qApp, false);
            }
            driven = true;
            QTest::mouseClick(dialogButton(dialog, QStringLiteral("  Save Camera")), Qt::LeftButton);
        });
        QTest::mouseClick(d.button(QStringLiteral("  + Add IP / RTSP / USB Camera")), Qt::LeftButton);
        QVERIFY(driven);
        // The lists are compared whole, so a missing, added or reordered choice fails, not only
        // the one picked in this row.
        QCOMPARE(roles, (QStringList{"Gate ANPR (Vehicle Plates)", "POS Counter Monitor", "Car Wash Bay Monitor",
                                     "Warehouse / Stockroom", "Main Entrance"}));
        QCOMPARE(protocols, (QStringList{"HTTP Snapshot (JPG)", "RTSP Stream (ONVIF)", "USB / Local Webcam"}));
        const std::vector<EdgeCameraRecord> cameras = loadCameras(d.vault());
        QCOMPARE(int(cameras.size()), 1);
        QCOMPARE(cameras.front().role, role);
        QCOMPARE(cameras.front().protocol, protocol);
    }

    // The sensor dialog offers the sensor types a reading may carry, and the
    // reading is stored under the type picked.
    void sensorDialogOffersTheSensorTypes()
    {
        Desk d;
        QVERIFY(d.opened);
        auto *page = d.open();
        QVERIFY(page);
        page->showTab(DevicesEcosystemPage::IotTab);
        QStringList types;
        // No flag is needed here: if the dialog or its type box is missing, the list of types
        // stays empty and the comparison below fails.
        onDialog(QStringLiteral("SensorDialog"), [&](QDialog *dialog) {
            auto *type = dialog->findChild<QComboBox *>(QStringLiteral("SensorType"));
            if (!type) return dialog->reject();
            for (int i = 0; i < type->count(); ++i) types << type->itemText(i);
            type->setCurrentText(QStringLiteral("fuel_tank"));
            QTest::mouseClick(dialogButton(dialog, QStringLiteral("  Push Reading")), Qt::LeftButton);
        });
        QTest::mouseClick(d.button(QStringLiteral("  + Add / Simulate Sensor")), Qt::LeftButton);
        QCOMPARE(types, (QStringList{"temperature", "weight_scale", "fuel_tank", "power_meter", "gate_counter",
                                     "bay_sensor", "humidity"}));
        const std::vector<IotSensorRecord> sensors = loadIotSensors(d.vault());
        QCOMPARE(int(sensors.size()), 1);
        // Only the type is changed in the dialog, so the stored id is the one the dialog starts
        // with.
        QCOMPARE(sensors.front().device_id, QStringLiteral("FRIDGE-01"));
        QCOMPARE(sensors.front().sensor_type, QStringLiteral("fuel_tank"));
    }

    // Scans a made-up device folder in which one of two cameras is already registered. Only the
    // other may be added, and only once.
    void cameraScanAddsOnlyNewDevices()
    {
        QTemporaryDir root;
        QDir(root.path()).mkpath(QStringLiteral("dev"));
        // Empty files are enough to be found, as nothing is read from them. The gap between 0 and
        // 2 shows that the scan does not stop at a missing number.
        for (const char *n : {"video0", "video2"}) {
            QFile f(root.filePath(QStringLiteral("dev/") + QLatin1String(n)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        Desk d;
        QVERIFY(d.opened);
        EdgeCameraRecord known;
        known.name = QStringLiteral("Counter cam");
        known.url = QStringLiteral("/dev/video0");
        upsertCamera(d.vault(), known);
        auto *page = d.open();
        QVERIFY(page);
        // The root only moves where the scan looks. The stored address is still /dev/video2,
        // without the temporary folder in front, or it would not match the known /dev/video0.
        page->setDeviceRoot(root.path());
        QTest::mouseClick(d.button(QStringLiteral("  Zero-Config Scan Cameras")), Qt::LeftButton);
        // The second press finds both devices known and must add nothing.
        QTest::mouseClick(d.button(QStringLiteral("  Zero-Config Scan Cameras")), Qt::LeftButton);
        QStringList urls;
        for (const EdgeCameraRecord &c : loadCameras(d.vault())) urls << c.url;
        QCOMPARE(urls, (QStringList{"/dev/video0", "/dev/video2"}));
    }

    // Each row is one scan and the type it must be sorted under. The text with "ID" inside must
    // become an ID card and not a plate or a barcode. An empty type means that nothing may be
    // stored.
    void scannerEntries_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("type");
        QTest::newRow("mrz") << "P<KENODHIAMBO<<AMINA<<<<" << "id_card";
        QTest::newRow("plate") << "KCA 123A" << "plate";
        QTest::newRow("ean-13") << "5901234123457" << "barcode";
        QTest::newRow("ID anywhere") << "NATIONAL ID 32145678" << "id_card";
        QTest::newRow("blanks") << "   " << "";
    }
    void scannerEntries()
    {
        QFETCH(QString, typed);
        QFETCH(QString, type);
        Desk d;
        QVERIFY(d.opened);
        auto *page = d.open();
        QVERIFY(page);
        // The spy has to be in place before the typing, since it records only signals sent after
        // it was made.
        QSignalSpy autofill(page, &DevicesEcosystemPage::smartCaptureAutofillRequested);
        auto *field = page->findChild<QLineEdit *>(QStringLiteral("ScannerTest"));
        field->setFocus();
        QTest::keyClicks(field, typed);
        // Return ends the entry, as a scanner that acts as a keyboard does after its code.
        QTest::keyClick(field, Qt::Key_Return);
        const std::vector<CaptureEventRecord> stored = loadRecentCaptures(d.vault());
        if (type.isEmpty()) {
            QVERIFY(stored.empty());
            // Blanks are ignored, not cleared: the field keeps them and no signal goes out.
            QCOMPARE(field->text(), typed);
            QCOMPARE(autofill.size(), 0);
            return;
        }
        QCOMPARE(int(stored.size()), 1);
        QCOMPARE(stored.front().capture_type, type);
        QCOMPARE(stored.front().source_device, QStringLiteral("USB/HID Scanner"));
        // The field is emptied after a stored scan, so the next code does not run on from this
        // one.
        QVERIFY(field->text().isEmpty());
        QCOMPARE(autofill.size(), 1);
        auto *table = page->findChild<QTableWidget *>(QStringLiteral("CapturesTable"));
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 1)->text(), type.toUpper());
    }

    // A window is 1160 x 720 where that fits and is centred: (1920 - 1160) / 2 = 380 and (1040 -
    // 720) / 2 = 160. On the small monitor a margin of 40 on each side decides, so 1024 - 80 = 944
    // and 600 - 80 = 520, starting at 1920 + 40 = 1960.
    void windowedPlacement_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("window");
        QTest::newRow("1920 x 1040") << QRect(0, 0, 1920, 1040) << QRect(380, 160, 1160, 720);
        QTest::newRow("1024 x 600 on the right") << QRect(1920, 0, 1024, 600) << QRect(1960, 40, 944, 520);
    }
    void windowedPlacement()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, window);
        QCOMPARE(windowedDisplayGeometry(available), window);
    }

    // Opens three windows, closes one with its own button and the others through the manager. The
    // windows are held by QPointer because closing destroys them, and the pointers show when that
    // has happened.
    void managerOpensEachKind()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY(fresh.open().isEmpty());
        DisplayScreenManager manager(fresh.get());
        manager.setScreenSource(twoScreens);
        QPointer<QWidget> board = manager.openScreen(1, QStringLiteral("board"), false, QString(), QString());
        // There is no screen 7 in the list of two. The window still opens, with the size it would
        // have on the first monitor; the same goes for opening with -1 below, which must not fail
        // either.
        QPointer<QWidget> kiosk = manager.openScreen(7, QStringLiteral("kiosk"), false, QString(), QString());
        QPointer<QWidget> other = manager.openScreen(-1, QStringLiteral("Customer_POS"), false, QString(), QString());
        QVERIFY(qobject_cast<StatusBoardWindow *>(board.data()));
        QVERIFY(qobject_cast<KioskDisplayWindow *>(kiosk.data()));
        QVERIFY(qobject_cast<QueueDisplayWindow *>(other.data()));
        QCOMPARE(board->size(), QSize(944, 520));
        QCOMPARE(kiosk->size(), QSize(1160, 720));
        QCOMPARE(manager.visibleDisplayCount(), 3);
        for (QPushButton *b : board->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("  Exit Display")) QTest::mouseClick(b, Qt::LeftButton);
        // The window is not destroyed during the click itself, so the test lets the event loop run
        // until the pointer is null.
        QTRY_VERIFY(board.isNull());
        QCOMPARE(manager.visibleDisplayCount(), 2);
        // Runs with one window already gone, so the manager must have dropped it from its list by
        // now.
        manager.refreshAll();
        manager.closeAll();
        QTRY_VERIFY(kiosk.isNull() && other.isNull());
        QCOMPARE(manager.visibleDisplayCount(), 0);
    }

    // Take a ticket at the kiosk, call it from the displays tab, see it on the TV.
    void kioskTicketReachesTheTv()
    {
        Desk d;
        QVERIFY(d.opened);
        // Two tickets are already waiting, which makes the one from the kiosk number 3 in the
        // queue although it is the first of its own department.
        issueQueueTicket(d.vault(), QStringLiteral("General Service"), QString());
        issueQueueTicket(d.vault(), QStringLiteral("General Service"), QString());
        auto *page = d.open();
        QVERIFY(page);
        page->showTab(DevicesEcosystemPage::DisplaysTab);
        auto *kiosk = qobject_cast<KioskDisplayWindow *>(
            page->displayManager()->openScreen(0, QStringLiteral("kiosk_self_service"), false, QString(), QString()));
        auto *tv = qobject_cast<QueueDisplayWindow *>(
            page->displayManager()->openScreen(1, QStringLiteral("queue_tv"), false, QString(), QString()));
        QVERIFY(kiosk && tv);
        // Shortens the time the ticket dialog stays open. The reading below is set for 100 ms,
        // well inside these 400.
        kiosk->setTicketDialogTimeout(400);
        QSignalSpy issued(kiosk, &KioskDisplayWindow::ticketIssued);
        kiosk->findChild<QLineEdit *>(QStringLiteral("KioskNameEdit"))->setText(QStringLiteral("  KDA 482P "));
        QString number, detail, position;
        // Set before the click, as the click returns only after the dialog has closed. The texts
        // are copied out because the labels are gone by then.
        QTimer::singleShot(100, [&]() {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("KioskTicketDialog") && w->isVisible()) {
                    number = w->findChild<QLabel *>(QStringLiteral("TicketNumber"))->text();
                    detail = w->findChild<QLabel *>(QStringLiteral("TicketDetail"))->text();
                    position = w->findChild<QLabel *>(QStringLiteral("TicketPosition"))->text();
                }
        });
        QPushButton *cashier = nullptr;
        // A single "&" in a button's text marks a shortcut, so the caption doubles it. The ticket
        // itself carries the plain name with one.
        for (QPushButton *b : kiosk->findChildren<QPushButton *>(QStringLiteral("KioskService")))
            if (b->text().startsWith(QLatin1String("  Cashier && Payments"))) cashier = b;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(cashier, Qt::LeftButton); // returns once the dialog closed by itself
        // Shows that the dialog stayed until its time was up. The bound is a little under 400
        // because Qt's ordinary timers may fire up to 5 percent early.
        QVERIFY(clock.elapsed() >= 350);
        QCOMPARE(issued.size(), 1);
        QCOMPARE(number, QStringLiteral("C-001"));
        QCOMPARE(detail, QStringLiteral("Cashier & Payments  ·  KDA 482P"));
        QCOMPARE(position, QStringLiteral("Queue Position #3 — Please watch the Service Screen"));
        QVERIFY(kiosk->findChild<QLineEdit *>(QStringLiteral("KioskNameEdit"))->text().isEmpty());
        // The page's table already holds the third ticket: issuing at the kiosk reached it without
        // a refresh from the test.
        QCOMPARE(page->findChild<QTableView *>(QStringLiteral("TicketsView"))->model()->rowCount(), 3);

        // Calls all three tickets in turn. The TV still shows the first of them, whose number
        // starts with S because it is for General Service.
        for (int i = 0; i < 3; ++i) QTest::mouseClick(d.button(QStringLiteral("  Call Next Customer")), Qt::LeftButton);
        QCOMPARE(tv->shownNumber(), QStringLiteral("S-001"));
        // The front "serving" ticket stays on the TV until it is completed; the next refresh then beeps.
        const int before = tv->beeps();
        setQueueTicketStatus(d.vault(), loadServiceQueue(d.vault()).front().id, QStringLiteral("completed"), QString());
        // The queue is read again, and the completed ticket is still in it at the front. Index 1
        // is therefore the second General Service ticket, and C-001 is the only one left being
        // called.
        setQueueTicketStatus(d.vault(), loadServiceQueue(d.vault()).at(1).id, QStringLiteral("completed"), QString());
        tv->refresh();
        QCOMPARE(tv->shownNumber(), QStringLiteral("C-001"));
        // Two tickets were completed, but the number on the screen changed once, at this refresh,
        // so there is one beep.
        QCOMPARE(tv->beeps(), before + 1);
        page->closeAllDisplays();
    }

    // The queue's waiting limit is typed on the displays tab: a number in
    // its range is stored and shown again on a later visit; anything else is
    // refused with the range named, the stored limit unchanged and what was
    // typed left to be put right.
    void queueWaitingLimitOnThePage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        // A value of -1 in the later rows is no limit; it tells the test that the entry must be
        // refused. The rows 9, 10, 5000 and 5001 sit on both sides of each end of the range.
        QTest::newRow("within the range") << "750" << 750;
        QTest::newRow("lowest, spaces around") << " 10 " << 10;
        QTest::newRow("highest") << "5000" << 5000;
        QTest::newRow("one below") << "9" << -1;
        QTest::newRow("one above") << "5001" << -1;
        QTest::newRow("negative") << "-20" << -1;
        QTest::newRow("a fraction") << "12.5" << -1;
        QTest::newRow("words") << "many" << -1;
        QTest::newRow("nothing") << "" << -1;
    }
    void queueWaitingLimitOnThePage()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        Desk d;
        QVERIFY(d.opened);
        auto *page = d.open();
        QVERIFY(page);
        page->showTab(DevicesEcosystemPage::DisplaysTab);
        auto *field = page->findChild<QLineEdit *>(QStringLiteral("QueueWaitingLimit"));
        QVERIFY(field);
        // A new vault shows the default, so a later change in the field can only come from this
        // test.
        QCOMPARE(field->text(), QString::number(kQueueWaitingLimitDefault));
        // The old text has to go first, or the new digits would be added to it. For the row
        // without text nothing is typed, and the empty field itself is saved.
        field->clear();
        QTest::keyClicks(field, typed);
        QTest::mouseClick(d.button(QStringLiteral("  Save Limit")), Qt::LeftButton);
        const QString toast = toastText(page);
        if (stored < 0) {
            QCOMPARE(toast, QStringLiteral("Waiting Limit Not Saved|The waiting limit must be a whole number from 10 "
                                           "to 5000 customers per department."));
            QCOMPARE(queueWaitingLimit(d.vault()), kQueueWaitingLimitDefault);
            // A refusal must not write the default either: the key stays empty, so a later change
            // of the default would still reach this vault.
            QVERIFY(d.vault()->readSecureValue(QLatin1String(kQueueWaitingLimitKey)).isEmpty());
            QCOMPARE(field->text(), typed);
            return;
        }
        QCOMPARE(toast, QStringLiteral("Waiting Limit Saved|At most %1 customers can wait per department.").arg(stored));
        QCOMPARE(queueWaitingLimit(d.vault()), stored);
        // Only the row that stores 10 goes on to fill a queue.
        if (stored == kQueueWaitingLimitMin) {
            // The limit holds for the next ticket asked for.
            for (int i = 0; i < stored; ++i)
                issueQueueTicket(d.vault(), QStringLiteral("General Service"), QString());
            // Starts as true, so the test passes only if the refused call sets it to false.
            bool ok = true;
            QString refusal;
            issueQueueTicket(d.vault(), QStringLiteral("General Service"), QString(), &ok, &refusal);
            QVERIFY(!ok);
            QCOMPARE(refusal, queueFullText(QStringLiteral("General Service"), kQueueWaitingLimitMin));
        }
        // A second open() stands for a later visit. It destroys the first page, and with it the
        // field used above, so the field is looked up again in the new one.
        auto *again = d.open();
        QVERIFY(again);
        QCOMPARE(again->findChild<QLineEdit *>(QStringLiteral("QueueWaitingLimit"))->text(), QString::number(stored));
    }

    // A department whose queue is full gives the kiosk no ticket: the
    // customer reads why, and what they typed stays.
    void kioskFullDepartmentSaysSo()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY(fresh.open().isEmpty());
        // The lowest limit allowed, so ten tickets are enough to fill the department.
        QVERIFY(setQueueWaitingLimit(fresh.get(), kQueueWaitingLimitMin));
        for (int i = 0; i < kQueueWaitingLimitMin; ++i)
            issueQueueTicket(fresh.get(), QStringLiteral("Cashier & Payments"), QString());
        KioskDisplayWindow kiosk(fresh.get(), QString());
        kiosk.show();
        QSignalSpy issued(&kiosk, &KioskDisplayWindow::ticketIssued);
        kiosk.findChild<QLineEdit *>(QStringLiteral("KioskNameEdit"))->setText(QStringLiteral("Amani"));
        QPushButton *cashier = nullptr;
        for (QPushButton *b : kiosk.findChildren<QPushButton *>(QStringLiteral("KioskService")))
            if (b->text().startsWith(QLatin1String("  Cashier && Payments"))) cashier = b;
        QVERIFY(cashier);
        // No ticket dialog opens here, so the click returns at once and needs no timer to close
        // one.
        QTest::mouseClick(cashier, Qt::LeftButton);
        QCOMPARE(issued.size(), 0);
        QCOMPARE(kiosk.findChild<QLabel *>(QStringLiteral("KioskResult"))->text(),
                 queueFullText(QStringLiteral("Cashier & Payments"), kQueueWaitingLimitMin));
        // The name stays for another try, unlike after an issued ticket, when the field is
        // emptied.
        QCOMPARE(kiosk.findChild<QLineEdit *>(QStringLiteral("KioskNameEdit"))->text(), QStringLiteral("Amani"));
        QCOMPARE(int(loadServiceQueue(fresh.get()).size()), kQueueWaitingLimitMin);
        // Looks through all windows of the program, as the ticket dialog is a window of its own
        // and not a child to be found in the kiosk.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!(w->objectName() == QLatin1String("KioskTicketDialog") && w->isVisible()));
    }

    // Plates match without regard to case and blanks, so "kda482p" finds KDA 482P, and a job
    // number may have blanks around it. A part never matches: "4" or "KDA" would otherwise show a
    // stranger's vehicle to whoever typed it. The refusal repeats the query.
    void kioskLookupsAreExact_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("shown");
        const QString job = QStringLiteral("✓ Job JOB-0012 (Toyota Axio · KDA 482P) — Current Status: COLLECTED");
        const QString none = QStringLiteral("No matching active Job Card or Vehicle Plate found for \"%1\".");
        QTest::newRow("plate, case and spaces") << "kda482p" << job;
        QTest::newRow("job number") << " job-0012 " << job;
        QTest::newRow("one digit") << "4" << none.arg("4");
        QTest::newRow("part of a job number") << "JOB-001" << none.arg("JOB-001");
        QTest::newRow("part of a plate") << "KDA" << none.arg("KDA");
        QTest::newRow("car wash plate") << "KCB 777Z" << "✓ Car Wash KCB 777Z (Bay 2 · Executive Full Wash & Vacuum) — Status: IN_BAY";
    }
    void kioskLookupsAreExact()
    {
        QFETCH(QString, query);
        QFETCH(QString, shown);
        FreshVault<VaultDatabase> fresh;
        QVERIFY(fresh.open().isEmpty());
        ServiceJobCard card;
        card.job_number = QStringLiteral("JOB-0012");
        card.customer_name = QStringLiteral("Otieno");
        card.asset_description = QStringLiteral("Toyota Axio");
        card.serial_or_plate = QStringLiteral("KDA 482P");
        // Stored in small letters and shown in capitals. A collected job is still found.
        card.status = QStringLiteral("collected");
        QString error;
        QVERIFY2(fresh->saveServiceJobCard(kTenant, card, false, &error), qPrintable(error));
        // Neither a package name nor a status is set here; the texts expected for both come from
        // what creating the ticket fills in.
        CarWashBayTicket wash;
        wash.vehicle_plate_number = QStringLiteral("KCB 777Z");
        wash.bay_label = QStringLiteral("Bay 2");
        wash.package_price = 800;
        QVERIFY2(fresh->createCarWashBayTicket(kTenant, wash, &error), qPrintable(error));
        KioskDisplayWindow kiosk(fresh.get(), QString());
        kiosk.show();
        auto *field = kiosk.findChild<QLineEdit *>(QStringLiteral("KioskQueryEdit"));
        QTest::keyClicks(field, query);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(kiosk.findChild<QLabel *>(QStringLiteral("KioskResult"))->text(), shown);
    }

    // Supplier documents and voided sales never reach a customer's screen.
    void counterDisplayShowsTheNewestSale()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY(fresh.open().isEmpty());
        // Stores one document with the same line each time; only price, type, status and time
        // differ. For a price of 100, 2 x 100 less 10 percent is 180, and 16 percent tax makes it
        // 208.80. The grand total is fixed at that figure for all of them, so the total label
        // alone cannot tell which document is shown.
        auto doc = [&](const QString &id, const QString &type, const QString &status, const QString &at, double price) {
            FinancialDocument d;
            d.id = id;
            d.tenant_id = kTenant;
            d.doc_type = type;
            d.doc_number = id;
            d.status = status;
            d.created_at = at;
            d.payment_method = QString();
            DocumentLineItem line;
            line.name = QStringLiteral("Brake pads");
            line.qty = 2;
            line.unit_price = price;
            line.discount_percent = 10;
            line.tax_rate = 16;
            d.line_items = {line};
            d.grand_total = 208.8;
            QString error;
            QVERIFY2(fresh->saveDocument(d, false, &error), qPrintable(error));
        };
        // The paid receipt is the oldest of the four. A display that simply took the latest
        // document would show one of the others: an order to a supplier, a quote or a voided
        // receipt.
        doc(QStringLiteral("RCT-1"), QStringLiteral("receipt"), QStringLiteral("paid"), QStringLiteral("2026-03-14T09:00:00"), 100);
        doc(QStringLiteral("PO-9"), QStringLiteral("purchase_order"), QStringLiteral("sent"), QStringLiteral("2026-03-14T10:00:00"), 55);
        doc(QStringLiteral("QT-3"), QStringLiteral("quote"), QStringLiteral("sent"), QStringLiteral("2026-03-14T10:30:00"), 55);
        doc(QStringLiteral("RCT-2"), QStringLiteral("receipt"), QStringLiteral("void"), QStringLiteral("2026-03-14T11:00:00"), 55);
        CustomerPosDisplayWindow display(fresh.get(), QString(), QString());
        QLabel *total = display.findChild<QLabel *>(QStringLiteral("CounterTotal"));
        QCOMPARE(total->text(), QStringLiteral("KES 208.80"));
        bool receipt = false, walkIn = false;
        for (QLabel *l : display.findChildren<QLabel *>()) {
            // The document number settles which sale is on the screen, which the shared total
            // could not do.
            receipt |= l->text() == QStringLiteral("Receipt RCT-1  ·  Paid");
            // Compares only up to the date, leaving the rest of the label open. No customer was
            // set on the document, hence the walk-in name.
            walkIn |= l->text().startsWith(QStringLiteral("Customer: Walk-in Customer  ·  2026-03-14"));
        }
        QVERIFY(receipt && walkIn);
        auto *lines = display.findChild<QTableWidget *>();
        // The line's own amount is a second proof: at a price of 55 it would be 99 plus tax,
        // 114.84.
        QCOMPARE(lines->item(0, 3)->text(), QStringLiteral("KES 208.80"));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Fills the vault so that every tab and window has something to show, then saves a picture of
    // each. Apart from the helpers' own checks nothing is compared; the pictures are there to be
    // looked at.
    void screenshots()
    {
        QFETCH(bool, dark);
        applyTheme(qApp, dark);
        Desk d;
        QVERIFY(d.opened);
        issueQueueTicket(d.vault(), QStringLiteral("General Service"), QStringLiteral("Jane"));
        issueQueueTicket(d.vault(), QStringLiteral("Cashier & Payments"), QString());
        // One of the two tickets is called before the page opens, so the pictures show a ticket
        // being served beside one that waits.
        callNextQueueTicket(d.vault(), QStringLiteral("Counter 2"), QString());
        appendCapture(d.vault(), buildCaptureEvent(d.vault(), QStringLiteral("plate"), QStringLiteral("KDK 482P"), {}, {}, QStringLiteral("Gate")));
        EdgeCameraRecord cam;
        cam.name = QStringLiteral("Main Gate");
        cam.url = QStringLiteral("rtsp://127.0.0.1/gate");
        upsertCamera(d.vault(), cam);
        // 9.5 lies above the upper limit of 8, so the sensor tab is pictured with an alert.
        ingestIotReading(d.vault(), QStringLiteral("FRIDGE-01"), QStringLiteral("Vaccine Fridge"), QString(), QString(), 9.5, 2, 8,
                         QStringLiteral("127.0.0.1"), true);
        registerLanTerminal(d.vault(), QStringLiteral("t1"), QStringLiteral("Till B"), QStringLiteral("Counter 2"),
                            QStringLiteral("Ann"), QStringLiteral("cashier"), QStringLiteral("127.0.0.1"));
        auto *page = d.open();
        QVERIFY(page);
        // The names follow the order of the page's tabs and are read by tab index. A new tab needs
        // its name added here, or the loop would read past the end of the array.
        const char *names[] = {"capture", "cameras", "iot", "displays", "network"};
        for (int t = 0; t < DevicesEcosystemPage::TabCount; ++t) {
            page->showTab(t);
            // Gives the tab a moment to be laid out and painted before it is captured.
            QTest::qWait(20);
            saveShot(page, QStringLiteral("tab-") + QLatin1String(names[t]), dark);
        }
        for (const char *kind : {"queue_tv", "status_board", "customer_pos", "kiosk"}) {
            QWidget *w = page->displayManager()->openScreen(0, QString::fromLatin1(kind), false, QString(), QString());
            QTest::qWait(20);
            saveShot(w, QStringLiteral("window-") + QLatin1String(kind), dark);
            if (auto *kiosk = qobject_cast<KioskDisplayWindow *>(w)) {
                // The dialog stays for 600 ms and the picture is taken after 200, so it is still
                // open then. Keep the first number above the second.
                kiosk->setTicketDialogTimeout(600);
                // Has to be set before issueTicket(), which opens the dialog and returns only once
                // it has closed.
                QTimer::singleShot(200, [dark]() {
                    for (QWidget *top : QApplication::topLevelWidgets())
                        if (top->objectName() == QLatin1String("KioskTicketDialog") && top->isVisible())
                            saveShot(top, QStringLiteral("kiosk-ticket"), dark);
                });
                kiosk->issueTicket(QStringLiteral("Workshop & Service Bay"));
            }
        }
        // Closes the four windows before the next row opens its own.
        page->closeAllDisplays();
    }
};

// Creates the application object that widgets need and then runs the slots. The moc output is
// included below because the test class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestDevicesPage)
#include "tst_devicespage.moc"
