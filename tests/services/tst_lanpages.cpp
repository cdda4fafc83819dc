// The four LAN pages in a real browser (Debian's Chromium, headless, driven
// through ChromeDriver on 127.0.0.1): the companion sends a capture that
// reaches the desk, the kiosk shows its ticket overlay, the queue TV shows the
// called ticket, the board lists a job card. Screenshots go to the shots folder.
#include "LanTestKit.h"
#include "ShotFolder.h"

#include "records/Plans.h"
#include "services/lan/LanPages.h"
#include "services/lan/LanQueue.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The W3C WebDriver key of an element reference.
const char kElement[] = "element-6066-11e4-a52e-4f735466cecf";

// A WebDriver client whose calls keep the event loop running, so the desk's
// server (on this thread) answers the browser while the test waits.
class WebDriver {
public:
    // Brings up chromedriver and then one browser session. On false, `problem` holds the reason.
    // The other calls build their paths from m_session, so they need this to have succeeded first.
    bool start(QString *problem)
    {
        const QString driver = QStandardPaths::findExecutable(QStringLiteral("chromedriver"));
        const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (driver.isEmpty() || browser.isEmpty()) {
            *problem = QStringLiteral("chromium and chromedriver are missing (./desk test installs them)");
            return false;
        }
        // Listening on port 0 makes the system pick a free port. The probe has to close before the
        // driver starts, or the driver could not bind the same port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        m_process.start(driver, {QStringLiteral("--port=%1").arg(m_port)});
        if (!m_process.waitForStarted(5000)) {
            *problem = m_process.errorString();
            return false;
        }
        // A started process is not yet a listening one. Until the driver accepts connections the
        // reply is empty, "ready" reads as false and the wait polls again.
        if (!QTest::qWaitFor(
                [this]() {
                    return call("GET", QStringLiteral("/status")).value(QStringLiteral("ready")).toBool();
                },
                10000)) {
            *problem = QStringLiteral("chromedriver did not get ready");
            return false;
        }
        const QJsonObject caps{
            {QStringLiteral("capabilities"),
             QJsonObject{
                 {QStringLiteral("alwaysMatch"),
                  QJsonObject{
                      {QStringLiteral("browserName"), QStringLiteral("chrome")},
                      {QStringLiteral("goog:chromeOptions"),
                       QJsonObject{
                           {QStringLiteral("binary"), browser},
                           {QStringLiteral("args"),
                            QJsonArray{QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                       QStringLiteral("--disable-gpu"), QStringLiteral("--no-proxy-server"),
                                       QStringLiteral("--user-data-dir=") + m_profile.path(),
                                       QStringLiteral("--window-size=1280,800")}}}}}}}}};
        // A refused session comes back as an error object without "sessionId", so the empty id
        // marks the failure and the reply itself becomes the problem text.
        const QJsonObject session = call("POST", QStringLiteral("/session"), caps);
        m_session = session.value(QStringLiteral("sessionId")).toString();
        if (m_session.isEmpty()) {
            *problem = QString::fromUtf8(QJsonDocument(session).toJson());
            return false;
        }
        return true;
    }
    // The session is deleted while the driver still runs, because the driver is what closes the
    // browser. The process is then waited for here, before the members go, among them the profile
    // folder the browser was writing to.
    ~WebDriver()
    {
        if (!m_session.isEmpty()) call("DELETE", path(QString()));
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    void open(const QString &url)
    {
        call("POST", path(QStringLiteral("/url")), {{QStringLiteral("url"), url}});
    }
    // Gives the driver's id for the first match, or an empty string when nothing matches, since an
    // error reply has no element key.
    QString find(const QString &css)
    {
        const QJsonObject r =
            call("POST", path(QStringLiteral("/element")),
                 {{QStringLiteral("using"), QStringLiteral("css selector")}, {QStringLiteral("value"), css}});
        return r.value(QLatin1String(kElement)).toString();
    }
    // Looks the element up anew on each call, so no id outlives the page it came from. The keys
    // are added to what the field already holds.
    void type(const QString &css, const QString &text)
    {
        call("POST", path(QStringLiteral("/element/%1/value").arg(find(css))),
             {{QStringLiteral("text"), text}});
    }
    // An error is only logged; the test notices a click that did nothing by the text it waits for
    // next.
    void click(const QString &css)
    {
        const QJsonObject r =
            call("POST", path(QStringLiteral("/element/%1/click").arg(find(css))), QJsonObject());
        if (r.contains(QStringLiteral("error"))) qWarning() << r;
    }
    // This is the text as rendered, so an element that is hidden reads as empty, just like one
    // that is missing. A caller can't tell the two apart.
    QString text(const QString &css)
    {
        const QString id = find(css);
        if (id.isEmpty()) return {};
        return call("GET", path(QStringLiteral("/element/%1/text").arg(id)))
            .value(QStringLiteral("value"))
            .toString();
    }
    // Returns the result as compact JSON for use in failure messages: a script that returns [1,2]
    // gives {"value":[1,2]}.
    QString run(const QString &script)
    {
        const QJsonObject r =
            call("POST", path(QStringLiteral("/execute/sync")),
                 {{QStringLiteral("script"), script}, {QStringLiteral("args"), QJsonArray()}});
        return QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
    }
    QString title()
    {
        return call("GET", path(QStringLiteral("/title"))).value(QStringLiteral("value")).toString();
    }
    // Matches only the beginning, so a changing tail such as the extracted fields may follow. Each
    // poll finds the element again, and one not there yet counts as empty text. An empty `start`
    // would match at once.
    bool waitForText(const QString &css, const QString &start, int ms = 10000)
    {
        return QTest::qWaitFor([&]() { return text(css).startsWith(start); }, ms);
    }
    // False when the driver sent no image, the file can't be opened or the write falls short. An
    // existing file of the same name is overwritten.
    bool screenshot(const QString &file)
    {
        const QByteArray png = QByteArray::fromBase64(call("GET", path(QStringLiteral("/screenshot")))
                                                          .value(QStringLiteral("value"))
                                                          .toString()
                                                          .toLatin1());
        QDir().mkpath(shotFolder());
        QFile f(shotFolder() + QStringLiteral("/") + file);
        return !png.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(png) == png.size();
    }

private:
    // An empty `rest` gives the session's own path, which the destructor uses to delete it.
    QString path(const QString &rest) const { return QStringLiteral("/session/") + m_session + rest; }
    // The reply's "value" when it is an object (its whole body otherwise).
    QJsonObject call(const char *method, const QString &p, const QJsonObject &body = {})
    {
        QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(p)));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = nullptr;
        // Any method other than GET and DELETE is sent as a POST; `body` is ignored for those two.
        if (QByteArray(method) == "GET")
            reply = m_net.get(req);
        else if (QByteArray(method) == "DELETE")
            reply = m_net.deleteResource(req);
        else
            reply = m_net.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
        // Waiting this way processes events, which both the reply and the desk's server need. A
        // blocking wait would stall the page's requests to the host. After 30 seconds the reply is
        // read as it stands, which may be empty.
        QTest::qWaitFor([reply]() { return reply->isFinished(); }, 30000);
        const QJsonObject whole = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        const QJsonValue value = whole.value(QStringLiteral("value"));
        // {"value":{"ready":true}} gives {"ready":true}, while {"value":"S-001"} stays wrapped as
        // {"value":"S-001"}. Driver errors are objects too, so their "error" key ends up at the
        // top level, where click() looks for it.
        if (value.isObject()) return value.toObject();
        return QJsonObject{{QStringLiteral("value"), value}};
    }

    QProcess m_process;
    QNetworkAccessManager m_net;
    QTemporaryDir m_profile;
    quint16 m_port = 0;
    QString m_session;
};

} // namespace

class TestLanPages : public QObject {
    Q_OBJECT

private slots:
    // One host and one browser serve the whole run, and the steps build on each other: the ticket
    // issued at the kiosk is the one called for the queue TV, and the capture count carries
    // through to the end.
    void inBrowser()
    {
        LanHost host;
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        // Declared after the host, so it is destroyed first and the browser is gone before the
        // server it talks to.
        WebDriver browser;
        QString problem;
        if (!browser.start(&problem)) QFAIL(qPrintable(problem));
        const QStringList loopback{QStringLiteral("127.0.0.1")};
        VaultDatabase *v = host.vault();

        // The phone companion sends a plate; the desk receives it.
        QSignalSpy captured(host.server.get(), &LanSyncServer::captureReceived);
        browser.open(companionPageUrl(v, host.port(), loopback));
        QCOMPARE(browser.title(), QStringLiteral("Acme Traders — Phone Capture Companion"));
        browser.type(QStringLiteral("#plate"), QStringLiteral("kba123c"));
        browser.click(QStringLiteral("#send"));
        // If the status never appears, the message shows whether the page's script defined its
        // globals, along with the current status and plate field.
        QVERIFY2(
            browser.waitForText(QStringLiteral("#status"), QStringLiteral("Sent to Desktop! Extracted: ")),
            qPrintable(browser.run(QStringLiteral(
                "return [typeof lanUrl, typeof KEY, document.getElementById('status').textContent, "
                "document.getElementById('plate').value]"))));
        // The phone's own plate field (the text upper-cased) wins over the desk's reading.
        QVERIFY(browser.text(QStringLiteral("#status")).contains(QLatin1String("\"plate\":\"KBA123C\"")));
        QCOMPARE(captured.count(), 1);
        // The desk gets the text as it was typed; only the plate in the reply is upper-cased.
        QCOMPARE(captured.first().first().value<CaptureEventRecord>().raw_text, QStringLiteral("kba123c"));
        QCOMPARE(browser.text(QStringLiteral("#plate")), QString());
        QVERIFY(browser.screenshot(QStringLiteral("page-companion.png")));
        // Nothing to send: said so, nothing sent.
        browser.click(QStringLiteral("#send"));
        QVERIFY(browser.waitForText(QStringLiteral("#status"),
                                    QStringLiteral("Enter text or snap a photo first.")));
        QCOMPARE(captured.count(), 1);

        // The kiosk issues a ticket and shows it.
        browser.open(displayPageUrl(v, QStringLiteral("kiosk"), host.port(), loopback));
        browser.type(QStringLiteral("#name"), QStringLiteral("KDA 482P"));
        browser.click(QStringLiteral(".grid button"));
        QVERIFY(browser.waitForText(QStringLiteral("#tnum"), QStringLiteral("S-001")));
        QVERIFY(browser.text(QStringLiteral("#tpos")).startsWith(QLatin1String("Queue Position #1")));
        QVERIFY(browser.screenshot(QStringLiteral("page-kiosk.png")));
        QCOMPARE(loadServiceQueue(v).size(), size_t(1));
        // That department full: the kiosk shows why no ticket came.
        const QString department = loadServiceQueue(v).front().department;
        QVERIFY(setQueueWaitingLimit(v, kQueueWaitingLimitMin));
        // Starts at 1 because S-001 already waits. With a limit of 5, four more tickets would fill
        // the department.
        for (int i = 1; i < kQueueWaitingLimitMin; ++i) issueQueueTicket(v, department, QString());
        browser.click(QStringLiteral("#done"));
        browser.click(QStringLiteral(".grid button"));
        QVERIFY(browser.waitForText(QStringLiteral("#tdept"), queueFullText(department, kQueueWaitingLimitMin)));
        QCOMPARE(browser.text(QStringLiteral("#tnum")), QString());
        QVERIFY(browser.screenshot(QStringLiteral("page-kiosk-full.png")));
        // The refused request added nothing: the first ticket and the loop's together make exactly
        // the limit.
        QCOMPARE(int(loadServiceQueue(v).size()), kQueueWaitingLimitMin);
        browser.click(QStringLiteral("#done"));
        // Only the first ticket stays for what follows.
        for (const ServiceQueueTicket &t : loadServiceQueue(v))
            if (t.ticket_number != QLatin1String("S-001")) setQueueTicketStatus(v, t.id, QStringLiteral("completed"), {});
        // Clearing takes away completed tickets only, so the loop has to mark the others first.
        // Any left waiting would upset the count shown on the queue TV.
        clearCompletedQueueTickets(v);
        QCOMPARE(loadServiceQueue(v).size(), size_t(1));

        // A counter calls it; the queue TV shows it.
        issueQueueTicket(v, QStringLiteral("Cashier"), QStringLiteral("<b>Zawadi</b>"));
        // Two tickets wait, S-001 and the Cashier one. The call takes S-001, which leaves the "1
        // Waiting" expected below.
        QVERIFY(callNextQueueTicket(v, QStringLiteral("Counter 3"), QString()));
        browser.open(displayPageUrl(v, QStringLiteral("queue"), host.port(), loopback));
        QVERIFY(browser.waitForText(QStringLiteral("#num"), QStringLiteral("S-001")));
        QCOMPARE(browser.text(QStringLiteral("#point")), QStringLiteral("Counter 3"));
        QVERIFY(browser.waitForText(QStringLiteral("#count"), QStringLiteral("1 Waiting")));
        // A name with markup is shown as text.
        QVERIFY(browser.text(QStringLiteral("#list")).contains(QLatin1String("<b>Zawadi</b>")));
        QVERIFY(browser.screenshot(QStringLiteral("page-queue.png")));

        // The board lists the job cards.
        ServiceJobCard card;
        card.customer_name = QStringLiteral("Juma");
        card.asset_description = QStringLiteral("Toyota Probox");
        card.status = QStringLiteral("ready");
        QVERIFY(v->saveServiceJobCard(v->currentTenantId(), card, false));
        browser.open(displayPageUrl(v, QStringLiteral("board"), host.port(), loopback));
        // The number is not set above, so saving has to fill it in. This check matters for the
        // next one: every text starts with an empty string, so an empty number would match at
        // once.
        QVERIFY(!card.job_number.isEmpty());
        QVERIFY(browser.waitForText(QStringLiteral("#jobs"), card.job_number));
        QVERIFY(browser.text(QStringLiteral("#jobs")).contains(QLatin1String("Toyota Probox")));
        QVERIFY(browser.waitForText(QStringLiteral("#wash"), QStringLiteral("No vehicles in wash bays")));
        QVERIFY(browser.screenshot(QStringLiteral("page-board.png")));

        // After a rotation the page's key is refused and the companion says so.
        browser.open(companionPageUrl(v, host.port(), loopback));
        // The page has to be open before the rotation, so that it still sends the former key.
        v->regenerateMonitorPairingToken();
        browser.type(QStringLiteral("#plate"), QStringLiteral("kcc 111a"));
        browser.click(QStringLiteral("#send"));
        QVERIFY(browser.waitForText(QStringLiteral("#status"),
                                    QStringLiteral("Invalid or expired pairing key.")));
        // Still the one capture from the first step, so the refused one was never announced.
        QCOMPARE(captured.count(), 1);
    }

    // What goes into a page cannot become markup or script.
    void escaping()
    {
        // The name carries a placeholder as well as markup. It has to come out as the literal
        // {{KEY}}, not replaced by the key.
        TenantProfile p;
        p.name = QStringLiteral("<script>alert(1)</script> & {{KEY}}");
        p.business_logo_base64 = QStringLiteral("javascript:alert(1)");
        const QString html = queuePageHtml(p, QStringLiteral("k\"</script><script>x()</script>"));
        QVERIFY(!html.contains(QLatin1String("<script>alert(1)")));
        QVERIFY(html.contains(QLatin1String("&lt;script&gt;alert(1)&lt;/script&gt; &amp; {{KEY}}")));
        QVERIFY(!html.contains(QLatin1String("javascript:")));
        QVERIFY(!html.contains(QLatin1String("</script><script>x()")));
        QVERIFY(html.contains(QLatin1String("var KEY=\"k\\\"\\u003c/script\\u003e")));
        // The logo that is not an image is left out, yet the page still has an embedded PNG as an
        // image source.
        QVERIFY(html.contains(QLatin1String("src=\"data:image/png;base64,")));
        TenantProfile unnamed;
        // With an empty name the title falls back to the program's own name.
        unnamed.name.clear();
        QVERIFY(kioskPageHtml(unnamed, QString())
                    .contains(QStringLiteral("<title>Solvanta Desk — Self-Service Kiosk</title>")));
    }
};

QTEST_GUILESS_MAIN(TestLanPages)
#include "tst_lanpages.moc"
