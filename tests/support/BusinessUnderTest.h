// The business a test of the business scope works in. Its cases run twice
// (tests/CMakeLists.txt): with a business signed in, and, where ctest sets
// SOLVANTA_TEST_BUSINESS to "default", as the default business of a shop
// that never signed in. Either way every other business of the vault is
// refused alike. Also what the stored file holds, as an independent
// connection reads it, to prove a refusal left it as it was.
#pragma once

#include "SqliteProbe.h"

#include "vault/VaultCore.h"

#include <QCryptographicHash>
#include <QString>

namespace solvanta::test {

inline bool runsAsDefaultBusiness()
{
    return qgetenv("SOLVANTA_TEST_BUSINESS") == "default";
}

// The business the vault works in during the test.
inline QString ownBusiness()
{
    return runsAsDefaultBusiness() ? QString::fromLatin1(kDefaultTenantId) : QStringLiteral("business-a");
}

inline void signInTo(VaultCore &vault, const QString &tenantId)
{
    TenantProfile profile;
    profile.id = tenantId;
    profile.name = QStringLiteral("Shop ") + tenantId;
    vault.saveTenantProfile(profile);
}

// Back to the test's own business: signed in to it, or signed out to the
// default business.
inline void enterOwnBusiness(VaultCore &vault)
{
    if (runsAsDefaultBusiness())
        vault.clearSession();
    else
        signInTo(vault, ownBusiness());
}

// Every stored row of the file, as an independent connection reads it.
inline QByteArray fileDigest(const QString &path)
{
    SqliteProbe probe(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QStringList tables = probe.column(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name;"));
    for (const QString &table : tables) {
        const QStringList columns =
            probe.column(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid;"), {table});
        QStringList quotedColumns;
        for (const QString &c : columns)
            quotedColumns << QStringLiteral("quote(\"%1\")").arg(c);
        const QStringList rows =
            probe.column(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY 1;")
                             .arg(quotedColumns.join(QStringLiteral(" || ',' || ")), table));
        hash.addData(table.toUtf8());
        for (const QString &row : rows)
            hash.addData(row.toUtf8() + '\n');
    }
    return hash.result().toHex();
}

} // namespace solvanta::test
