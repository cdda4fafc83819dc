#include "Store.h"

#include "Http.h"

#include <QDateTime>
#include <QDir>

#include <sqlite3.h>

#include <cstdio>
#include <mutex>

namespace standin {

namespace {

const char kSchema[] = R"SQL(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS tenants (
  id TEXT PRIMARY KEY, profile_json TEXT NOT NULL,
  managed_payments INTEGER NOT NULL DEFAULT 1,
  flush_once INTEGER NOT NULL DEFAULT 0, handshake_once INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, name TEXT NOT NULL, phone TEXT NOT NULL,
  password_hash TEXT NOT NULL, verified INTEGER NOT NULL DEFAULT 0, pending_code TEXT NOT NULL DEFAULT '',
  tenant_id TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS tokens (
  token_hash TEXT PRIMARY KEY, account_id TEXT NOT NULL, tenant_id TEXT NOT NULL,
  device_id TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS refill_pulls (token_hash TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS reset_codes (
  email TEXT PRIMARY KEY, code TEXT NOT NULL, expires_at TEXT NOT NULL, tries_left INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS verification_codes (
  email TEXT PRIMARY KEY, code TEXT NOT NULL, expires_at TEXT NOT NULL, tries_left INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sign_in_failures (
  email TEXT PRIMARY KEY, failures INTEGER NOT NULL, blocked_until TEXT NOT NULL DEFAULT '',
  locked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sync_rows (
  tenant_id TEXT NOT NULL, entity_type TEXT NOT NULL, entity_id TEXT NOT NULL,
  data_json TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, changed_at TEXT NOT NULL,
  device_id TEXT NOT NULL DEFAULT '', PRIMARY KEY (tenant_id, entity_type, entity_id));
CREATE INDEX IF NOT EXISTS sync_rows_by_time ON sync_rows (tenant_id, changed_at);
CREATE INDEX IF NOT EXISTS sync_rows_by_type_and_time ON sync_rows (tenant_id, entity_type, changed_at);
CREATE TABLE IF NOT EXISTS monitor_pairs (
  pair_id TEXT PRIMARY KEY, auth_hash TEXT NOT NULL, device_id TEXT NOT NULL DEFAULT '',
  snapshot_json TEXT NOT NULL DEFAULT '{}', updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS monitor_mutations (
  id INTEGER PRIMARY KEY AUTOINCREMENT, pair_id TEXT NOT NULL, mutation_json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS integrations (
  tenant_id TEXT NOT NULL, channel TEXT NOT NULL, provider TEXT NOT NULL, is_active INTEGER NOT NULL,
  credentials_json TEXT NOT NULL, updated_at TEXT NOT NULL, PRIMARY KEY (tenant_id, channel, provider));
CREATE TABLE IF NOT EXISTS feedback (
  id TEXT PRIMARY KEY, tenant_id TEXT NOT NULL, row_json TEXT NOT NULL, served INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS payments (
  ref TEXT PRIMARY KEY, provider TEXT NOT NULL, tenant_id TEXT NOT NULL DEFAULT '',
  amount REAL NOT NULL, currency TEXT NOT NULL, phone TEXT NOT NULL, state TEXT NOT NULL,
  polls INTEGER NOT NULL DEFAULT 0, receipt TEXT NOT NULL DEFAULT '', callback_url TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS backup_owners (
  email TEXT PRIMARY KEY, machine_id TEXT NOT NULL, vault_proof TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS backups (
  id TEXT PRIMARY KEY, email TEXT NOT NULL, machine_id TEXT NOT NULL, business_name TEXT NOT NULL,
  filename TEXT NOT NULL, trigger TEXT NOT NULL, device_name TEXT NOT NULL, app_version TEXT NOT NULL,
  size_bytes INTEGER NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS fiscal_submissions (
  regime TEXT NOT NULL, invoice_number TEXT NOT NULL, control_code TEXT NOT NULL,
  receipt_number TEXT NOT NULL, qr_code TEXT NOT NULL, created_at TEXT NOT NULL,
  PRIMARY KEY (regime, invoice_number));
CREATE TABLE IF NOT EXISTS mailbox (
  id INTEGER PRIMARY KEY AUTOINCREMENT, channel TEXT NOT NULL, recipient TEXT NOT NULL,
  subject TEXT NOT NULL, body TEXT NOT NULL, created_at TEXT NOT NULL);
)SQL";

void bindAll(sqlite3_stmt *stmt, std::initializer_list<QVariant> args)
{
    int index = 1;
    for (const QVariant &arg : args) {
        if (!arg.isValid() || arg.isNull()) {
            sqlite3_bind_null(stmt, index);
        } else {
            switch (arg.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                sqlite3_bind_int64(stmt, index, arg.toLongLong());
                break;
            case QMetaType::Double:
                sqlite3_bind_double(stmt, index, arg.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = arg.toByteArray();
                sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = arg.toString().toUtf8();
                sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            }
        }
        ++index;
    }
}

QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    }
}

std::mutex &outputMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

Store::~Store()
{
    for (auto &[sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    if (m_db) sqlite3_close(m_db);
}

sqlite3_stmt *Store::prepared(const char *sql)
{
    const auto found = m_statements.find(sql);
    if (found != m_statements.end()) {
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "stand-in: SQL error: %s\n", sqlite3_errmsg(m_db));
        return nullptr;
    }
    m_statements.emplace(sql, stmt);
    return stmt;
}

bool Store::open(const QString &folder, QString *error)
{
    m_folder = QDir(folder).absolutePath();
    if (!QDir().mkpath(m_folder) || !QDir().mkpath(blobFolder())) {
        *error = QStringLiteral("cannot create the data folder %1").arg(m_folder);
        return false;
    }
    const QByteArray path = QDir(m_folder).filePath(QStringLiteral("standin.db")).toUtf8();
    if (sqlite3_open_v2(path.constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        *error = QStringLiteral("cannot open %1: %2")
                     .arg(QString::fromUtf8(path),
                          QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory"));
        return false;
    }
    sqlite3_busy_timeout(m_db, 5000);
    if (!createSchema(error)) return false;
    m_lastStamp = meta(QStringLiteral("last_stamp"));
    return true;
}

QString Store::blobFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("blobs"));
}

bool Store::createSchema(QString *error)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        *error = QStringLiteral("cannot create the schema: %1").arg(QString::fromUtf8(message));
        sqlite3_free(message);
        return false;
    }
    // Sessions expire. A data folder from before keeps its tokens, which have
    // no end stamp and so count as expired: their holders sign in again.
    bool hasExpiry = false;
    for (const auto &column : rows("PRAGMA table_info(tokens)"))
        hasExpiry = hasExpiry || (column.size() > 1 && column[1].toString() == QLatin1String("expires_at"));
    if (!hasExpiry && !exec("ALTER TABLE tokens ADD COLUMN expires_at TEXT NOT NULL DEFAULT ''")) {
        *error = QStringLiteral("cannot add the session expiry to the tokens table");
        return false;
    }
    return true;
}

bool Store::exec(const char *sql, std::initializer_list<QVariant> args)
{
    sqlite3_stmt *stmt = prepared(sql);
    if (!stmt) return false;
    bindAll(stmt, args);
    int rc = sqlite3_step(stmt);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) std::fprintf(stderr, "stand-in: SQL error: %s\n", sqlite3_errmsg(m_db));
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
}

std::vector<std::vector<QVariant>> Store::rows(const char *sql, std::initializer_list<QVariant> args)
{
    std::vector<std::vector<QVariant>> result;
    sqlite3_stmt *stmt = prepared(sql);
    if (!stmt) return result;
    bindAll(stmt, args);
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<QVariant> row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(columnValue(stmt, c));
        result.push_back(std::move(row));
    }
    sqlite3_reset(stmt);
    return result;
}

QByteArray Store::joinedFirstColumn(const char *sql, std::initializer_list<QVariant> args, char separator)
{
    QByteArray joined;
    sqlite3_stmt *stmt = prepared(sql);
    if (!stmt) return joined;
    bindAll(stmt, args);
    bool first = true;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (!first) joined += separator;
        first = false;
        joined.append(static_cast<const char *>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    }
    sqlite3_reset(stmt);
    return joined;
}

QVariant Store::value(const char *sql, std::initializer_list<QVariant> args)
{
    const auto found = rows(sql, args);
    if (found.empty() || found.front().empty()) return QVariant();
    return found.front().front();
}

int Store::changes() const
{
    return sqlite3_changes(m_db);
}

bool Store::begin()
{
    return sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Store::commit()
{
    return sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void Store::rollback()
{
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

QString Store::nextStamp()
{
    QDateTime stamp = QDateTime::currentDateTimeUtc();
    const QDateTime last = QDateTime::fromString(m_lastStamp, Qt::ISODateWithMs);
    if (last.isValid() && stamp <= last) stamp = last.addMSecs(1);
    m_lastStamp = stamp.toString(Qt::ISODateWithMs);
    setMeta(QStringLiteral("last_stamp"), m_lastStamp);
    return m_lastStamp;
}

QString Store::meta(const QString &key, const QString &fallback)
{
    const QVariant v = value("SELECT value FROM meta WHERE key = ?", {key});
    return v.isValid() ? v.toString() : fallback;
}

void Store::setMeta(const QString &key, const QString &value)
{
    exec("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
         {key, value});
}

void Store::mail(const QString &channel, const QString &recipient, const QString &subject,
                 const QString &body)
{
    exec("INSERT INTO mailbox (channel, recipient, subject, body, created_at) VALUES (?, ?, ?, ?, ?)",
         {channel, recipient, subject, body, utcStamp()});
    QString label = channel;
    if (channel == QLatin1String("sms"))
        label = QStringLiteral("SMS");
    else if (channel == QLatin1String("email"))
        label = QStringLiteral("E-mail");
    else if (channel == QLatin1String("whatsapp"))
        label = QStringLiteral("WhatsApp");
    QString line = QStringLiteral("[stand-in mailbox — not delivered] %1 to %2: ").arg(label, recipient);
    if (!subject.isEmpty()) line += subject + QStringLiteral(" — ");
    line += body;
    say(line);
}

void Store::say(const QString &line)
{
    // Paths and message bodies come from clients: no control character of
    // theirs reaches the terminal.
    QString clean = line;
    for (QChar &c : clean)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    std::lock_guard<std::mutex> lock(outputMutex());
    const QByteArray bytes = clean.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace standin
