// Small file helpers for the tests that look at a vault folder from outside:
// read and write whole files, digests, damage the way a torn write or a stray
// tool would, list the copies a recovery kept, and take away the rights that
// let an administrator write anywhere, so a read-only folder is read-only
// even when the tests run as root.
#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace solvanta::test {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline QString hexDigest(const QString &path)
{
    return QString::fromLatin1(QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256).toHex());
}

// Leaves a database file unreadable as a database: the header overwritten, or
// the pages behind the first 4 KiB scrambled.
inline void damageDatabase(const QString &path, bool wholeHeader)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    if (wholeHeader) {
        f.write(QByteArray(100, '\x5a'));
    } else {
        QVERIFY(f.size() > 8192);
        f.seek(4096);
        f.write(QByteArray(int(f.size()) - 4096, '\xa5'));
    }
}

inline QStringList corruptCopies(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("solvanta_vault.db.corrupt.*")}, QDir::Files, QDir::Name);
}

// For its lifetime the calling thread loses the capabilities that override
// file permissions (a no-op for an ordinary user, who never had them).
class WithoutOverrideRights {
public:
    WithoutOverrideRights()
    {
        if (::geteuid() != 0) return;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        m_active = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutOverrideRights()
    {
        if (m_active) ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutOverrideRights(const WithoutOverrideRights &) = delete;
    WithoutOverrideRights &operator=(const WithoutOverrideRights &) = delete;

    // False when running as root and the rights could not be dropped.
    bool effective() const { return ::geteuid() != 0 || m_active; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

} // namespace solvanta::test
