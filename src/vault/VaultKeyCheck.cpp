// Whether the loaded master key belongs to the open database. A key file from
// another installation on the same machine unwraps fine, so the database
// carries its own check: a fixed text sealed under the master key in the
// settings store. A database from before the check is tested on the first
// sealed value whose context can be rebuilt, and gains the check afterwards.
#include "vault/VaultCore.h"

#include <sqlite3.h>

namespace solvanta {

namespace {

constexpr const char *kKeyCheckKey = kVaultKeyCheckKey;
constexpr char kKeyCheckText[] = "solvanta-vault-key-check-v1";

// Sealed values that tell a wrong key, each with the context its row gives.
struct SealedProbe {
    const char *table;
    const char *sql;
    const char *contextPrefix;
};
constexpr SealedProbe kSealedProbes[] = {
    {"secure_kv", "SELECT k, v_enc FROM secure_kv WHERE substr(v_enc, 1, 5) = 'ENC1:' LIMIT 1;", "kv:"},
    {"customers", "SELECT id, name_enc FROM customers WHERE substr(name_enc, 1, 5) = 'ENC1:' LIMIT 1;",
     "cust:"},
    {"documents",
     "SELECT id, line_items_enc FROM documents WHERE substr(line_items_enc, 1, 5) = 'ENC1:' LIMIT 1;",
     "doc:"},
};

} // namespace

VaultCore::KeyCheck VaultCore::checkKeyAgainstDatabase(int *rc)
{
    *rc = SQLITE_OK;
    QStringList tables;
    {
        SqlStatement q(m_db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                             "('secure_kv', 'customers', 'documents');");
        int step;
        while ((step = q.step()) == SQLITE_ROW)
            tables << q.text(0);
        if (step != SQLITE_DONE) {
            *rc = sqlite3_extended_errcode(m_db);
            return KeyCheck::Unreadable;
        }
    }
    if (tables.contains(QLatin1String("secure_kv"))) {
        SqlStatement q(m_db, "SELECT v_enc FROM secure_kv WHERE k = ? LIMIT 1;");
        q.bind(1, QString::fromLatin1(kKeyCheckKey));
        const int step = q.step();
        if (step == SQLITE_ROW) {
            bool ok = false;
            const QString text =
                decryptField(q.text(0), QStringLiteral("kv:") + QLatin1String(kKeyCheckKey), &ok);
            return ok && text == QLatin1String(kKeyCheckText) ? KeyCheck::Matches : KeyCheck::Foreign;
        }
        if (step != SQLITE_DONE) {
            *rc = sqlite3_extended_errcode(m_db);
            return KeyCheck::Unreadable;
        }
    }
    for (const SealedProbe &probe : kSealedProbes) {
        if (!tables.contains(QLatin1String(probe.table))) continue;
        SqlStatement q(m_db, probe.sql);
        const int step = q.step();
        if (step == SQLITE_ROW) {
            bool ok = false;
            decryptField(q.text(1), QLatin1String(probe.contextPrefix) + q.text(0), &ok);
            return ok ? KeyCheck::Matches : KeyCheck::Foreign;
        }
        if (step != SQLITE_DONE) {
            *rc = sqlite3_extended_errcode(m_db);
            return KeyCheck::Unreadable;
        }
    }
    // Nothing sealed yet: any key fits, and the check written next binds it.
    return KeyCheck::Matches;
}

bool VaultCore::storeKeyCheck(bool replace)
{
    if (!replace) {
        SqlStatement q(m_db, "SELECT 1 FROM secure_kv WHERE k = ? LIMIT 1;");
        q.bind(1, QString::fromLatin1(kKeyCheckKey));
        const int step = q.step();
        if (step == SQLITE_ROW) return true;
        if (step != SQLITE_DONE) return false;
    }
    return writeSecureValue(QString::fromLatin1(kKeyCheckKey), QString::fromLatin1(kKeyCheckText));
}

} // namespace solvanta
