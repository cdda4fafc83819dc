// The phone pairing dialog, offscreen as the owner uses it: its QR code read
// back by ZBar, the LAN status it shows, its redraws under a burst of LAN
// requests, and a rotation that cuts off the old key.
#include "../services/LanTestKit.h"
#include "ShotFolder.h"
#include "../uikit/ZbarReader.h"
#include "ShellTestKit.h"

#include "shell/mainwindow/LiveMonitorDialog.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Matches the whole text exactly, leading spaces included, and returns the first hit. Null means
// no such button, so callers check before clicking.
QPushButton *button(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// Finds the QR code by its shape in the widget tree: a label holding a pixmap and exactly 248
// wide. A change to the code's size in the dialog must be made here too, or this returns a null
// image and the decoding checks fail.
QImage qrOf(QWidget *root)
{
    for (QLabel *l : root->findChildren<QLabel *>())
        if (!l->pixmap().isNull() && l->width() == 248) return l->pixmap().toImage();
    return {};
}

} // namespace

class TestLiveMonitorDialog : public QObject {
    Q_OBJECT

private slots:
    void pairsAndRotates()
    {
        LanHost host;
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        seedBusiness(host.vault());
        // Declared after the host, so it is destroyed first, while the vault and server it was
        // given still exist.
        LiveMonitorDialog dialog(host.vault(), nullptr, host.server.get());
        // A fixed address keeps the link and the status text the same on every machine.
        dialog.setLanAddresses({QStringLiteral("127.0.0.1")});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        const QString url = dialog.pairingUrl();
        // The key sits after the '#', in the URL fragment, which a browser does not send to the
        // server as part of the request.
        QVERIFY(url.contains(QStringLiteral("#key=")));
        const zbartest::Decoded read = zbartest::zbarDecode(qrOf(&dialog), QStringLiteral("qrcode"));
        QVERIFY2(read.ok, qPrintable(read.problem));
        QCOMPARE(QString::fromUtf8(read.data), url);

        const QString listening = QStringLiteral("Listening on http://127.0.0.1:%1").arg(host.port());
        QVERIFY(labelStartingWith(&dialog, listening));
        QVERIFY(labelStartingWith(&dialog, QStringLiteral("Waiting for phone on same Wi-Fi")));
        // The channel ID is derived from the token: the first 12 characters of its pair id, in
        // upper case.
        QVERIFY(labelStartingWith(&dialog,
                              QStringLiteral("CHANNEL ID: ") + lanPairId(host.token()).left(12).toUpper()));

        // A burst of requests redraws the dialog a few times, not once per request.
        const int before = dialog.refreshCount();
        for (int i = 0; i < 25; ++i)
            QCOMPARE(host.call("GET", "/api/lan/queue").status, 200);
        // Runs the event loop so that redraws still pending from the burst are counted before the
        // limit is checked: at most 12 for 25 requests.
        QTest::qWait(300);
        QVERIFY2(dialog.refreshCount() - before <= 12,
                 qPrintable(QString::number(dialog.refreshCount() - before)));
        // Queue reads are a screen's, not the phone's: no phone is counted.
        QVERIFY(labelStartingWith(&dialog, QStringLiteral("Waiting for phone on same Wi-Fi")));
        QCOMPARE(host.call("GET", "/api/lan/queue", {}, LanKeyScope::Display).status, 200);
        QCOMPARE(host.call("POST", "/api/lan/cluster/register", QJsonObject{{QStringLiteral("terminal_id"), QStringLiteral("till-9")}}).status, 200);
        // The phone's own reads and changes are.
        QCOMPARE(host.call("GET", "/api/lan/monitor").status, 200);
        QCOMPARE(host.call("GET", "/api/lan/snapshot").status, 200);
        // An empty list of mutations is enough to count as a sync.
        QCOMPARE(host.call("POST", "/api/lan/sync", QJsonObject{{QStringLiteral("mutations"), QJsonArray()}}).status, 200);
        QTest::qWait(300);
        // By now 30 requests have succeeded: 26 queue reads, one till registration and these last
        // three. The label must say 3, which also proves that the display read and the
        // registration were left out.
        QVERIFY(
            labelStartingWith(&dialog, QStringLiteral("Connected over LAN: 3 syncs (last phone 127.0.0.1 at ")));

        saveShots(&dialog, QStringLiteral("live-monitor"));

        // Rotation: a new link and code, and the old keys are refused.
        const QString oldToken = host.token();
        // Both keys are copied before the click, because afterwards the host hands out the new
        // ones.
        const QString oldDisplay = host.key(LanKeyScope::Display);
        bool asked = false;
        // Answers the confirmation in code, so no prompt waits for a person, and records that the
        // question was really put.
        dialog.setRotationQuestion([&asked]() {
            asked = true;
            return true;
        });
        QPushButton *rotate = button(&dialog, QStringLiteral("  Rotate QR Security Key"));
        QVERIFY(rotate && rotate->isEnabled());
        // The click is delivered synchronously, so the checks below can follow without a wait.
        QTest::mouseClick(rotate, Qt::LeftButton);
        QVERIFY(asked);
        QVERIFY(dialog.pairingUrl() != url);
        QVERIFY(host.token() != oldToken);
        // Reads the drawn code again, so a dialog that changed its link but kept the old picture
        // would fail.
        const zbartest::Decoded after = zbartest::zbarDecode(qrOf(&dialog), QStringLiteral("qrcode"));
        QCOMPARE(QString::fromUtf8(after.data), dialog.pairingUrl());
        // The header is written out by hand to present the old token.
        QCOMPARE(
            host.send(request("GET", "/api/lan/queue", {}, {"X-Monitor-Key: " + oldToken.toUtf8()})).status,
            401);
        // The display key must die in the same rotation, checked on a display route.
        QCOMPARE(
            host.send(request("GET", "/display/queue", {}, {"X-Monitor-Key: " + oldDisplay.toUtf8()})).status,
            401);
        QCOMPARE(
            toastText(&dialog),
            QStringLiteral("New QR security key generated|Previous mobile monitor links have been revoked."));

        // Saying no changes nothing.
        const QString kept = dialog.pairingUrl();
        // Replaces the earlier answer, so the same button now meets a refusal and the link must
        // stay as it was.
        dialog.setRotationQuestion([]() { return false; });
        QTest::mouseClick(rotate, Qt::LeftButton);
        QCOMPARE(dialog.pairingUrl(), kept);
    }

    void listenerInactive()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedBusiness(fresh.get());
        // A null server stands for a listener that is not running. The labels are read without
        // showing the dialog, so their text must be set by the constructor.
        LiveMonitorDialog dialog(fresh.get(), nullptr, nullptr);
        QVERIFY(labelStartingWith(&dialog, QStringLiteral("Local LAN listener inactive")));
        // With no server to ask for a port, the link must still carry 8945.
        QVERIFY(dialog.pairingUrl().contains(QStringLiteral("8945")));
    }

private:
    static void saveShots(QWidget *w, const QString &name)
    {
        QDir().mkpath(shotFolder());
        for (bool dark : {false, true}) {
            applyTheme(qApp, dark);
            // Lets the theme change reach the widgets before the grab. The passes write
            // live-monitor-light.png, then live-monitor-dark.png.
            QApplication::processEvents();
            QVERIFY(
                w->grab().save(shotFolder() + QStringLiteral("/%1-%2.png").arg(name, dark ? "dark" : "light")));
        }
        // The theme belongs to the whole application and the last pass leaves it dark, so light is
        // restored for the QR reading and tests that follow.
        applyTheme(qApp, false);
    }
};

QTEST_MAIN(TestLiveMonitorDialog)
#include "tst_livemonitordialog.moc"
