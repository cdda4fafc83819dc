// Helpers of the sign-in window tests: a vault and a stand-in for each test,
// the window on top, a canned local HTTP answer for the replies the stand-in
// never gives, and a way to act on a modal dialog once it shows.
#pragma once

#include "ApiCalls.h"
#include "FreshVault.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "services/cloud/ApiClient.h"
#include "shell/auth/AuthWindow.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <functional>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace solvanta::test {

inline QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

inline void typeInto(QWidget *root, const QString &objectName, const QString &text)
{
    auto *field = root->findChild<QLineEdit *>(objectName);
    QVERIFY2(field, qPrintable(objectName));
    field->clear();
    QTest::keyClicks(field, text);
}

inline void click(QWidget *root, const QString &text)
{
    QPushButton *button = buttonWithText(root, text);
    QVERIFY2(button, qPrintable(QStringLiteral("no button \"%1\"").arg(text)));
    QVERIFY2(button->isEnabled(), qPrintable(QStringLiteral("button \"%1\" is disabled").arg(text)));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs `step` once, on the first modal dialog of type T that shows while the
// returned watch lives.
template <typename T> [[nodiscard]] std::unique_ptr<QTimer> whenModal(std::function<void(T *)> step)
{
    auto timer = std::make_unique<QTimer>();
    QTimer *t = timer.get();
    t->setInterval(15);
    QObject::connect(t, &QTimer::timeout, t, [t, step] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        t->stop();
        step(dialog);
    });
    t->start();
    return timer;
}

// The last 6-digit code the stand-in "sent" to an address.
inline QString codeFromMailbox(const StandinProcess &standin, const QString &to)
{
    const QJsonArray messages = standin.mailbox(to);
    static const QRegularExpression digits(QStringLiteral("\\b(\\d{6})\\b"));
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const QRegularExpressionMatch m =
            digits.match(messages.at(i).toObject().value(QStringLiteral("body")).toString());
        if (m.hasMatch()) return m.captured(1);
    }
    return {};
}

// One fixed HTTP answer for every request, on 127.0.0.1: for the replies the
// stand-in never gives (5xx, a session without a token).
class CannedServer : public QObject {
public:
    CannedServer(int status, const QByteArray &body)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this, status, body] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, status, body] {
                    m_buffer[socket] += socket->readAll();
                    const QByteArray &in = m_buffer[socket];
                    const qsizetype end = in.indexOf("\r\n\r\n");
                    if (end < 0) return;
                    static const QRegularExpression length(QStringLiteral("content-length:\\s*(\\d+)"),
                                                           QRegularExpression::CaseInsensitiveOption);
                    const auto m = length.match(QString::fromLatin1(in.left(end)));
                    const qsizetype need = end + 4 + (m.hasMatch() ? m.captured(1).toLongLong() : 0);
                    if (in.size() < need) return;
                    ++requests;
                    lastRequest = in;
                    socket->write("HTTP/1.1 " + QByteArray::number(status) +
                                  " Canned\r\nContent-Type: "
                                  "application/json\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString base() const
    {
        return QStringLiteral("http://127.0.0.1:%1/solvanta/api").arg(m_server.serverPort());
    }
    int requests = 0;
    QByteArray lastRequest;

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffer;
};

// A loopback address where nothing listens: the cloud cannot be reached. The
// port stays bound (never listening) while this lives, so no connection can
// ever meet itself on it and nothing else can take it.
class UnreachableCloud {
public:
    UnreachableCloud()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~UnreachableCloud() { ::close(m_fd); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/solvanta/api").arg(m_port); }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// A vault, the stand-in with every party of the vault pointed at it, a cloud
// client and the sign-in window, shown.
struct SignInDesk {
    FreshVault<VaultDatabase> fresh;
    StandinProcess standin;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AuthWindow> window;
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    UnreachableCloud unreachable;

    // Opens the vault and starts the stand-in; `prepare` runs on the vault
    // before the window is built.
    QString open(const std::function<void(VaultDatabase *)> &prepare = {})
    {
        if (QString e = fresh.open(); !e.isEmpty()) return e;
        if (!standin.start()) return standin.lastError;
        standin.seedVault(fresh.get());
        if (prepare) prepare(fresh.get());
        api = std::make_unique<ApiClient>(fresh.get());
        showWindow();
        return {};
    }
    void showWindow()
    {
        window = std::make_unique<AuthWindow>(fresh.get(), api.get());
        window->setClock([this] { return now; });
        window->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(window.get());
    }
    void pointCloudAt(const QString &base) { fresh->writeSecureValue(QStringLiteral("api_base_url"), base); }
    void cutTheCloudOff() { pointCloudAt(unreachable.base()); }
    QString status() const { return window->findChild<QLabel *>(QStringLiteral("AuthStatus"))->text(); }
    bool accepted() const { return window->result() == QDialog::Accepted && !window->isVisible(); }

    // An owner account on the stand-in, registered and verified there.
    bool cloudAccount(const QString &email, const QString &password, const QString &company)
    {
        const auto reg = standin.call("POST", QStringLiteral("/solvanta/api/auth/register"),
                                      QJsonObject{{"company_name", company},
                                                  {"name", "Amina Otieno"},
                                                  {"email", email},
                                                  {"password", password},
                                                  {"password_confirmation", password},
                                                  {"base_currency", "UGX"},
                                                  {"country_code", "UG"},
                                                  {"phone", "+256 700 111 222"},
                                                  {"verification_code", "314159"}});
        if (reg.status != 201) return false;
        // The cloud chose the code and mailed it.
        return standin
                   .call("POST", QStringLiteral("/solvanta/api/auth/verify-email"),
                         QJsonObject{{"email", email}, {"code", codeFromMailbox(standin, email.toLower())}})
                   .status == 200;
    }

    void signIn(const QString &identifier, const QString &secret)
    {
        typeInto(window.get(), QStringLiteral("IdentifierField"), identifier);
        typeInto(window.get(), QStringLiteral("SecretField"), secret);
        click(window.get(), QStringLiteral("  Sign In"));
    }
};

} // namespace solvanta::test
