// A private print system for one test program: its own cupsd, listening only
// on a socket in a temporary folder (no network port), with its own spool and
// configuration. Queues are file-backed PDF printers whose output lands in the
// same folder, so a test prints through the real print system and reads back
// what came out. The process's CUPS_SERVER points at the private socket, so
// Qt's printing and the "lp" command reach this cupsd and no other.
//
//     CupsSandbox cups;
//     QVERIFY2(cups.start(), qPrintable(cups.lastError));   // before any printer is looked up
//     const QString out = cups.addPdfQueue("POS-80");
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace solvanta::test {

class CupsSandbox {
public:
    ~CupsSandbox() { stop(); }

    static QString cupsd() { return QStringLiteral("/usr/sbin/cupsd"); }
    // The PPD of cups-filters' generic PDF printer: the job's PDF passes
    // through to the queue's device unchanged.
    static QString genericPdfPpd()
    {
        return QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");
    }

    QString socketPath() const { return m_dir.filePath(QStringLiteral("cups.sock")); }
    QString folder() const { return m_dir.path(); }

    bool start()
    {
        if (!QFileInfo::exists(cupsd()) || !QFileInfo::exists(genericPdfPpd()))
            return fail(
                QStringLiteral("cupsd or the generic PDF printer driver is not installed (./desk installs "
                               "the packages cups and printer-driver-cups-pdf)"));
        if (!m_dir.isValid()) return fail(QStringLiteral("no temporary folder"));
        const QDir d(m_dir.path());
        for (const char *sub : {"etc", "etc/ppd", "spool", "tmp", "cache", "run", "log", "out"})
            d.mkpath(QLatin1String(sub));
        // Filters run as the print system's own user and must write here.
        ::chmod(QFile::encodeName(d.filePath(QStringLiteral("tmp"))).constData(), 01777);
        ::chmod(QFile::encodeName(d.filePath(QStringLiteral("out"))).constData(), 01777);
        ::chmod(QFile::encodeName(d.path()).constData(), 0755);

        const QString conf =
            QStringLiteral("Listen %1\nLogLevel warn\nBrowsing Off\nBrowseLocalProtocols none\n"
                           "DefaultAuthType None\nWebInterface No\n"
                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
                           "  </Limit>\n</Policy>\n")
                .arg(socketPath());
        const QString files = QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                                             "CacheDir %1/cache\nStateDir %1/run\nErrorLog %1/log/error_log\n"
                                             "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                                             "Printcap %1/run/printcap\nFileDevice Yes\nSandboxing relaxed\n")
                                  .arg(m_dir.path());
        if (!write(d.filePath(QStringLiteral("etc/cupsd.conf")), conf) ||
            !write(d.filePath(QStringLiteral("etc/cups-files.conf")), files))
            return fail(QStringLiteral("cannot write the cupsd configuration"));

        m_daemon.setProgram(cupsd());
        m_daemon.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                               d.filePath(QStringLiteral("etc/cupsd.conf")), QStringLiteral("-s"),
                               d.filePath(QStringLiteral("etc/cups-files.conf"))});
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        // A test that dies takes its print system with it.
        m_daemon.setChildProcessModifier([]() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000))
            return fail(QStringLiteral("cupsd did not start: ") + m_daemon.errorString());

        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 15000) {
            QLocalSocket probe;
            probe.connectToServer(socketPath());
            if (probe.waitForConnected(200)) {
                qputenv("CUPS_SERVER", QFile::encodeName(socketPath()));
                return true;
            }
            if (m_daemon.state() == QProcess::NotRunning)
                return fail(QStringLiteral("cupsd stopped: ") + QString::fromLocal8Bit(m_daemon.readAll()) +
                            errorLog());
            QThread::msleep(50);
        }
        return fail(QStringLiteral("cupsd did not listen on its socket") + errorLog());
    }

    void stop()
    {
        if (m_daemon.state() == QProcess::NotRunning) return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(10000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

    // A file-backed PDF queue; returns the file its jobs are written to. A
    // roll-paper queue knows the 80 × 240 mm and 58 × 230 mm pages of
    // receipt printers besides the office sizes.
    QString addPdfQueue(const QString &name, const QString &description = QString(), bool rollPaper = false)
    {
        const QString out = m_dir.filePath(QStringLiteral("out/%1.pdf").arg(name));
        const QString ppd = rollPaper ? rollPaperPpd() : genericPdfPpd();
        if (ppd.isEmpty()) return QString();
        QStringList args{QStringLiteral("-p"),
                         name,
                         QStringLiteral("-E"),
                         QStringLiteral("-v"),
                         QStringLiteral("file://") + out,
                         QStringLiteral("-P"),
                         ppd};
        if (!description.isEmpty()) args << QStringLiteral("-D") << description;
        return run(QStringLiteral("lpadmin"), args) ? out : QString();
    }

    // A queue whose jobs go to a raw-TCP printer on 127.0.0.1 (the print
    // system's socket backend), as a network receipt printer's queue does.
    bool addSocketQueue(const QString &name, quint16 port)
    {
        return run(QStringLiteral("lpadmin"),
                   {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                    QStringLiteral("socket://127.0.0.1:%1").arg(port), QStringLiteral("-P"),
                    genericPdfPpd()});
    }

    // A queue of the cups-pdf backend, when this machine can run it (the
    // backend runs as root only). Its files go to cups-pdf's own folder.
    bool addCupsPdfQueue(const QString &name)
    {
        if (::geteuid() != 0 || !QFileInfo::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")) ||
            !QFileInfo::exists(QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")))
            return fail(
                QStringLiteral("the cups-pdf backend needs root and the printer-driver-cups-pdf package"));
        return run(QStringLiteral("lpadmin"),
                   {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                    QStringLiteral("cups-pdf:/"), QStringLiteral("-P"),
                    QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")});
    }

    // Where cups-pdf writes the jobs of this process's user.
    static QString cupsPdfOutputFolder()
    {
        QString out = QStringLiteral("${HOME}/PDF");
        QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
        if (conf.open(QIODevice::ReadOnly)) {
            for (const QByteArray &raw : conf.readAll().split('\n')) {
                const QString line = QString::fromUtf8(raw).trimmed();
                if (line.startsWith(QLatin1String("Out "))) out = line.mid(4).trimmed();
            }
        }
        return out.replace(QLatin1String("${HOME}"), QDir::homePath());
    }

    bool removeQueue(const QString &name)
    {
        return run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
    }
    bool setDefault(const QString &name)
    {
        return run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
    }

    // Waits until the queue has no job left that is not completed.
    bool waitIdle(const QString &name, int timeoutMs = 30000)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            QProcess lpstat;
            lpstat.setProcessEnvironment(environment());
            lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), name});
            lpstat.waitForFinished(10000);
            if (lpstat.exitCode() == 0 && lpstat.readAllStandardOutput().trimmed().isEmpty()) return true;
            QThread::msleep(100);
        }
        return fail(QStringLiteral("jobs of %1 did not finish").arg(name) + errorLog());
    }

    // Reads a queue's output file once its jobs are done.
    QByteArray output(const QString &file, const QString &queue)
    {
        if (!waitIdle(queue)) return QByteArray();
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), socketPath());
        return env;
    }

    QString errorLog() const
    {
        QFile log(m_dir.filePath(QStringLiteral("log/error_log")));
        return log.open(QIODevice::ReadOnly)
                   ? QStringLiteral("\n") + QString::fromLocal8Bit(log.readAll().right(2000))
                   : QString();
    }

    QString lastError;

private:
    // The generic PDF printer with two roll sizes added beside A6.
    QString rollPaperPpd()
    {
        const QString path = m_dir.filePath(QStringLiteral("roll-paper.ppd"));
        if (QFileInfo::exists(path)) return path;
        QFile generic(genericPdfPpd());
        if (!generic.open(QIODevice::ReadOnly)) return QString();
        QByteArray ppd;
        const QList<QPair<QByteArray, QByteArray>> rolls = {{"Roll80/80 x 240 mm", "226.77 680.31"},
                                                            {"Roll58/58 x 230 mm", "164.41 651.97"}};
        for (const QByteArray &line : generic.readAll().split('\n')) {
            ppd += line + '\n';
            for (const char *key : {"*PageSize", "*PageRegion", "*ImageableArea", "*PaperDimension"}) {
                if (!line.startsWith(QByteArray(key) + " A6/")) continue;
                for (const auto &roll : rolls) {
                    QByteArray value = "\"\"";
                    if (QByteArray(key) == "*ImageableArea") value = "\"0 0 " + roll.second + "\"";
                    if (QByteArray(key) == "*PaperDimension") value = "\"" + roll.second + "\"";
                    ppd += QByteArray(key) + ' ' + roll.first + ": " + value + '\n';
                }
            }
        }
        return write(path, QString::fromUtf8(ppd)) ? path : QString();
    }

    bool fail(const QString &text)
    {
        lastError = text;
        return false;
    }
    static bool write(const QString &path, const QString &text)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(text.toUtf8()) == text.toUtf8().size();
    }
    bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return fail(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                        QString::fromLocal8Bit(p.readAll()));
        return true;
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/solvanta-cups-XXXXXX")};
    QProcess m_daemon;
};

} // namespace solvanta::test
