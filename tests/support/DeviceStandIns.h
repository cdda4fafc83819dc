// Stand-ins for the shop's devices in tests: a raw-TCP printer on 127.0.0.1
// that keeps every byte it is sent, and a pseudo-terminal pair whose far end
// plays a serial printer or drawer.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace solvanta::test {

// Listens on 127.0.0.1 at a free port; each connection's bytes are kept in
// arrival order. The test's event loop must run for it to accept and read.
class LoopbackPrinter : public QObject {
public:
    LoopbackPrinter()
    {
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                const qsizetype index = m_jobs.size();
                m_jobs.append(QByteArray());
                m_open.append(true);
                QObject::connect(s, &QTcpSocket::readyRead, this,
                                 [this, s, index]() { m_jobs[index] += s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, this, [this, s, index]() {
                    m_jobs[index] += s->readAll();
                    m_open[index] = false;
                    s->deleteLater();
                });
            }
        });
    }
    ~LoopbackPrinter() override
    {
        // The connections close after this object's lists are gone.
        for (QTcpSocket *s : m_server.findChildren<QTcpSocket *>())
            s->disconnect(this);
    }
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString uri() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(port()); }

    // Runs the event loop until `count` connections have come and closed.
    bool waitForJobs(int count, int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (m_jobs.size() >= count && !m_open.mid(0, count).contains(true)) return true;
        }
        return false;
    }
    QList<QByteArray> jobs() const { return m_jobs; }
    QByteArray lastJob() const { return m_jobs.isEmpty() ? QByteArray() : m_jobs.last(); }

private:
    QTcpServer m_server;
    QList<QByteArray> m_jobs;
    QList<bool> m_open;
};

// openpty: the slave node (/dev/pts/N) is what the program opens; the test
// reads what arrived from the master.
class PtyPair {
public:
    PtyPair()
    {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) {
            m_path = QString::fromLocal8Bit(name);
            // Raw on both sides, so bytes pass as they are.
            termios tio{};
            if (::tcgetattr(m_slave, &tio) == 0) {
                ::cfmakeraw(&tio);
                ::tcsetattr(m_slave, TCSANOW, &tio);
            }
            ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~PtyPair()
    {
        if (m_master >= 0) ::close(m_master);
        if (m_slave >= 0) ::close(m_slave);
    }
    bool isValid() const { return m_master >= 0 && !m_path.isEmpty(); }
    QString slavePath() const { return m_path; }
    int slaveFd() const { return m_slave; }

    // Everything that arrives within the wait, stopping early once `expected`
    // bytes are in.
    QByteArray read(qsizetype expected, int timeoutMs = 2000)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < expected && t.elapsed() < timeoutMs) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) got.append(buf, n);
        }
        return got;
    }

    int outputSpeed() const
    {
        termios tio{};
        if (::tcgetattr(m_slave, &tio) != 0) return -1;
        switch (::cfgetospeed(&tio)) {
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B115200:
            return 115200;
        default:
            return 0;
        }
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

} // namespace solvanta::test
