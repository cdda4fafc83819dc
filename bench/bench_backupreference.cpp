// The .bkp export and restore on the reference shop (20,000 products, 5,000
// customers, 200,000 documents), each beside its floor, and the till during
// an export.
//
// - Export (passphrase mode): the whole read on a connection of its own, the
//   JSON, zlib, one PBKDF2 and one AES-256-GCM seal. Its floor:
//   the same tables read with bare prepared statements and the field crypto
//   into JSON, the same zlib level, one PBKDF2 and one seal.
// - Restore into an empty vault: the open (PBKDF2, tag, inflate, parse) and
//   every row through its owner in one write scope. Its bare floor: every row
//   of the shop's tables, read raw before the timing, into a fresh file set up
//   as the vault's (no triggers), each sealed field sealed again through
//   OpenSSL, in one transaction; the restore's ratio to it is printed.
// - The till during an export on a worker: the longest a sale on this (the
//   GUI) thread takes while the export runs, how many went through, and the
//   same sales with no export running.
// - The till during a restore on this thread: sales fall due every 100 ms
//   while the restore runs; how late the latest one was done, past its due
//   moment, and the GUI thread's longest turn; then the longest a sale takes
//   while the restored pages are folded into the vault file beside the till.
// - The till during the daily recovery snapshot, the vault file copied on a
//   worker: the longest a sale takes meanwhile, against the same sales with no
//   copy running.
// Run each case alone (--benchmark_filter) to read its own peak memory.
#include "AnonymousPeak.h"
#include "FreshVault.h"
#include "GuiTurnProbe.h"
#include "RatioReporter.h"
#include "ReferenceShop.h"

#include "services/backup/BackupFormat.h"
#include "services/backup/VaultBackup.h"
#include "vault/ConnectionPragmas.h"
#include "vault/FieldCrypto.h"
#include "vault/GatheredLogWrites.h"
#include "vault/SqlHelpers.h"
#include "vault/WriteScope.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;
const QString kPassphrase = QStringLiteral("bench backup passphrase");

// The CPU time of every thread of the process so far, in seconds: the
// export's work is spread over threads beside the one that times it.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The most the process held resident since resetPeakRss(): each benchmark
// starts its own peak, so a restore after the floor export does not report
// the export's (the heap the export left free handed back first).
void resetPeakRss()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The tables that hold nearly all of the shop, with their sealed columns'
// context prefixes, as the floor reads and writes them.
struct FloorTable {
    const char *table;
    const char *context; // "doc:" and the like; empty when nothing is sealed
};
constexpr FloorTable kFloorTables[] = {
    {"inventory_items", ""}, {"customers", "cust:"}, {"documents", "doc:"}, {"ledger_accounts", ""},
    {"roles", ""},           {"vendors", ""},        {"expenses_bills", ""}, {"journal_entries", ""},
};

// Every row of a table as JSON, opened where a column is sealed.
QJsonArray bareRows(BenchVault &vault, sqlite3 *db, const FloorTable &t, const QString &tenant)
{
    QJsonArray rows;
    SqlStatement q(db, QStringLiteral("SELECT * FROM %1 WHERE tenant_id = ?;").arg(QLatin1String(t.table)));
    q.bind(1, tenant);
    const int columns = sqlite3_column_count(q.handle());
    while (q.next()) {
        QJsonObject row;
        const QString context = QLatin1String(t.context) + q.text(0);
        for (int c = 0; c < columns; ++c) {
            QString text = q.text(c);
            if (text.startsWith(QLatin1String(kEncryptedFieldPrefix))) text = vault.decryptField(text, context);
            row.insert(QString::fromUtf8(sqlite3_column_name(q.handle(), c)), text);
        }
        rows.append(row);
    }
    return rows;
}

void BM_ExportReference(benchmark::State &state)
{
    qint64 bytes = 0;
    resetPeakRss();
    AnonymousPeak heap;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        QByteArray out;
        QString error;
        if (!backup::exportBackup(*g_shop->vault, kPassphrase, &out, &error)) state.SkipWithError(qPrintable(error));
        bytes = out.size();
    }
    state.counters["process_cpu_s"] = (processCpuSeconds() - cpuBefore) / double(state.iterations());
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["peak_anon_MB"] = heap.stop();
}

void BM_ExportFloorReference(benchmark::State &state)
{
    BenchVault &vault = *g_shop->vault;
    resetPeakRss();
    AnonymousPeak heap;
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(vault.databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        QJsonObject root;
        for (const FloorTable &t : kFloorTables)
            root.insert(QLatin1String(t.table), bareRows(vault, db, t, g_shop->tenant));
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        const QByteArray sealed = encryptWithPassphrase(
            qCompress(QJsonDocument(root).toJson(QJsonDocument::Compact), 9), kPassphrase, QByteArray("SDBKP01"));
        benchmark::DoNotOptimize(sealed);
    }
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["peak_anon_MB"] = heap.stop();
}

QByteArray referenceBackup()
{
    static const QByteArray file = [] {
        QByteArray out;
        backup::exportBackup(*g_shop->vault, kPassphrase, &out);
        return out;
    }();
    return file;
}

void BM_RestoreReference(benchmark::State &state)
{
    const QByteArray file = referenceBackup();
    resetPeakRss();
    AnonymousPeak heap;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<test::FreshVault<VaultDatabase>>();
        if (!target->open().isEmpty()) {
            state.SkipWithError("no empty vault");
            break;
        }
        ::sync(); // what the case before wrote is on the disk, as for its floor
        state.ResumeTiming();
        const backup::RestoreOutcome outcome = backup::importBackup(**target, file, kPassphrase);
        if (outcome.restored < 0) state.SkipWithError(qPrintable(outcome.error));
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["peak_anon_MB"] = heap.stop();
}

// The shop as the bare restore floor writes it: every row of every table,
// read raw from the shop's file before the timing, each sealed field opened
// (its clear bytes kept, to be sealed again as a restore seals it).
struct RawTable {
    QByteArray name;
    QByteArray insertSql;
    QByteArray contextPrefix; // "doc:" and the like; empty for a table with nothing sealed
    int columns = 0;
    qint64 rows = 0;
    // Row after row, each value a tag byte, then 8 bytes for a number or a
    // 4-byte length and the bytes for a text, a blob or a sealed field's
    // clear text.
    std::vector<char> values;
};
enum RawTag : char { RawNull, RawInteger, RawReal, RawText, RawBlob, RawSealed };

struct RawShop {
    int pageSize = 4096;
    std::vector<QByteArray> schema; // the tables', then the indexes' statements: no triggers
    std::vector<RawTable> tables;
    qint64 rows = 0;
    qint64 sealedFields = 0;
};

// The context a table's sealed fields are sealed under: the prefix and the
// row's first column (its id, or a setting's key).
QByteArray sealedContextPrefix(const QByteArray &table)
{
    if (table == "documents") return "doc:";
    if (table == "customers") return "cust:";
    if (table == "secure_kv") return "kv:";
    return QByteArray();
}

template <typename T>
void appendRaw(std::vector<char> &to, const T &value)
{
    const char *bytes = reinterpret_cast<const char *>(&value);
    to.insert(to.end(), bytes, bytes + sizeof(T));
}

void appendBytes(std::vector<char> &to, RawTag tag, const char *bytes, int size)
{
    to.push_back(tag);
    appendRaw(to, qint32(size));
    to.insert(to.end(), bytes, bytes + size);
}

// The order a table's rows are read in: the vault's own (its rows' order
// in the file), or the one a backup holds them in, which a restore that
// writes as it reads must keep: the documents newest first, and each one's
// payment references with it.
enum class RowOrder { Vault, Backup };

QByteArray rowsInOrderSql(const QByteArray &table, RowOrder order)
{
    if (order == RowOrder::Backup && table == "documents")
        return "SELECT * FROM documents ORDER BY created_at DESC;";
    if (order == RowOrder::Backup && table == "document_payment_refs")
        return "SELECT r.* FROM document_payment_refs r LEFT JOIN documents d ON d.id = r.doc_id "
               "ORDER BY d.created_at DESC, r.rowid;";
    return "SELECT * FROM \"" + table + "\";";
}

// Reads the shop in `path` through its own read-only connection, each
// table's rows in `order`; false with the reason in *why (a sealed field
// that cannot be opened among them).
bool readRawShop(BenchVault &vault, const QString &path, RawShop *shop, QByteArray *why,
                 RowOrder order = RowOrder::Vault)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *why = "cannot read the shop's file";
        sqlite3_close_v2(db);
        return false;
    }
    const auto fail = [&](const QByteArray &reason) {
        *why = reason;
        sqlite3_close_v2(db);
        return false;
    };
    exec(db, "BEGIN;");
    {
        SqlStatement size(db, "PRAGMA page_size;");
        if (size.next()) shop->pageSize = size.integer(0);
    }
    std::vector<QByteArray> indexes;
    {
        SqlStatement schema(db, "SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'index') AND "
                                "sql IS NOT NULL AND name NOT LIKE 'sqlite_%' ORDER BY rowid;");
        while (schema.next()) {
            if (schema.text(0) == QLatin1String("index")) {
                indexes.push_back(schema.utf8(2));
                continue;
            }
            shop->schema.push_back(schema.utf8(2));
            RawTable t;
            t.name = schema.utf8(1);
            t.contextPrefix = sealedContextPrefix(t.name);
            shop->tables.push_back(std::move(t));
        }
    }
    shop->schema.insert(shop->schema.end(), indexes.begin(), indexes.end());
    for (RawTable &t : shop->tables) {
        SqlStatement q(db, QString::fromUtf8(rowsInOrderSql(t.name, order)));
        if (!q.isValid()) return fail("cannot read the table " + t.name);
        t.columns = sqlite3_column_count(q.handle());
        QByteArray names, marks;
        for (int c = 0; c < t.columns; ++c) {
            names += (c ? ",\"" : "\"") + QByteArray(sqlite3_column_name(q.handle(), c)) + "\"";
            marks += c ? ",?" : "?";
        }
        t.insertSql = "INSERT INTO \"" + t.name + "\"(" + names + ") VALUES(" + marks + ");";
        while (q.next()) {
            ++t.rows;
            for (int c = 0; c < t.columns; ++c) {
                sqlite3_stmt *s = q.handle();
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_NULL: t.values.push_back(RawNull); break;
                case SQLITE_INTEGER:
                    t.values.push_back(RawInteger);
                    appendRaw(t.values, qint64(sqlite3_column_int64(s, c)));
                    break;
                case SQLITE_FLOAT:
                    t.values.push_back(RawReal);
                    appendRaw(t.values, sqlite3_column_double(s, c));
                    break;
                case SQLITE_BLOB: {
                    const int size = sqlite3_column_bytes(s, c);
                    appendBytes(t.values, RawBlob, static_cast<const char *>(sqlite3_column_blob(s, c)), size);
                    break;
                }
                default: {
                    const QByteArrayView text = q.utf8View(c);
                    if (!text.startsWith(QByteArrayView(kEncryptedFieldPrefix))) {
                        appendBytes(t.values, RawText, text.data(), int(text.size()));
                        break;
                    }
                    if (t.contextPrefix.isEmpty())
                        return fail("a sealed field of " + t.name + " under a context the floor does not know");
                    bool opened = false;
                    const QByteArray clear =
                        vault.decryptField(QString::fromUtf8(text), QString::fromUtf8(t.contextPrefix + q.utf8(0)), &opened)
                            .toUtf8();
                    if (!opened) return fail("a sealed field of " + t.name + " could not be opened");
                    appendBytes(t.values, RawSealed, clear.constData(), int(clear.size()));
                    ++shop->sealedFields;
                    break;
                }
                }
            }
        }
        shop->rows += t.rows;
    }
    exec(db, "COMMIT;");
    sqlite3_close_v2(db);
    return true;
}

// AES-256-GCM sealing straight through OpenSSL, into the vault's stored
// form: "ENC1:" and the base64 of nonce, ciphertext and tag, the context as
// the associated data. Nonces are drawn from the system's generator a few
// dozen at a time, as the vault's sealer draws them.
class BareSealer {
public:
    BareSealer()
    {
        unsigned char key[32];
        m_ready = RAND_bytes(key, sizeof key) == 1 && m_ctx &&
                  EVP_EncryptInit_ex(m_ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_ctrl(m_ctx, EVP_CTRL_GCM_SET_IVLEN, kIvBytes, nullptr) == 1 &&
                  EVP_EncryptInit_ex(m_ctx, nullptr, nullptr, key, nullptr) == 1;
        OPENSSL_cleanse(key, sizeof key);
    }
    ~BareSealer() { EVP_CIPHER_CTX_free(m_ctx); }
    BareSealer(const BareSealer &) = delete;
    BareSealer &operator=(const BareSealer &) = delete;
    bool ready() const { return m_ready; }

    // Seals `clear` under `context` into *out: false when OpenSSL failed.
    bool seal(const char *clear, int size, const QByteArray &context, std::string *out)
    {
        m_blob.resize(std::size_t(kIvBytes + size + kTagBytes));
        unsigned char *iv = m_blob.data();
        if (m_noncesLeft == 0) {
            if (RAND_bytes(m_nonces, sizeof m_nonces) != 1) return false;
            m_noncesLeft = kNoncesPerDraw;
        }
        std::memcpy(iv, m_nonces + --m_noncesLeft * kIvBytes, kIvBytes);
        int len = 0, written = 0;
        if (EVP_EncryptInit_ex(m_ctx, nullptr, nullptr, nullptr, iv) != 1 ||
            EVP_EncryptUpdate(m_ctx, nullptr, &len, reinterpret_cast<const unsigned char *>(context.constData()),
                              int(context.size())) != 1 ||
            EVP_EncryptUpdate(m_ctx, iv + kIvBytes, &written, reinterpret_cast<const unsigned char *>(clear), size) != 1 ||
            EVP_EncryptFinal_ex(m_ctx, iv + kIvBytes + written, &len) != 1 ||
            EVP_CIPHER_CTX_ctrl(m_ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, iv + kIvBytes + written + len) != 1)
            return false;
        const std::size_t prefix = sizeof(kEncryptedFieldPrefix) - 1;
        out->resize(prefix + 4 * ((m_blob.size() + 2) / 3) + 1);
        std::memcpy(out->data(), kEncryptedFieldPrefix, prefix);
        const int encoded = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out->data() + prefix), m_blob.data(),
                                            int(m_blob.size()));
        out->resize(prefix + std::size_t(encoded));
        return true;
    }

private:
    static constexpr int kIvBytes = 12, kTagBytes = 16, kNoncesPerDraw = 64;
    EVP_CIPHER_CTX *m_ctx = EVP_CIPHER_CTX_new();
    bool m_ready = false;
    unsigned char m_nonces[kIvBytes * kNoncesPerDraw];
    int m_noncesLeft = 0;
    std::vector<unsigned char> m_blob;
};

// A fresh file made as the vault makes its own: its page size, its
// connection settings (WAL, synchronous FULL, secure_delete, the checkpoint
// every 256 pages and the rest), its file layer, and the shop's tables and
// indexes without a trigger. Null with the reason in *why.
sqlite3 *freshBareVault(const QString &folder, const RawShop &shop, QByteArray *why)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(folder + QStringLiteral("/bare.db")).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, gatheredLogWritesVfs()) != SQLITE_OK) {
        *why = "cannot make the floor's file";
        sqlite3_close_v2(db);
        return nullptr;
    }
    bool ok = exec(db, ("PRAGMA page_size = " + QByteArray::number(shop.pageSize) + ";").constData());
    for (const char *pragma : kConnectionPragmas) ok = ok && exec(db, pragma);
    ok = ok && exec(db, "BEGIN;");
    for (const QByteArray &sql : shop.schema) ok = ok && exec(db, sql.constData());
    if (!ok || !exec(db, "COMMIT;")) {
        *why = "cannot make the floor's schema: " + QByteArray(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

// Writes every row of `shop` into `db` in one transaction, each sealed field
// sealed again; false with the reason in *why.
bool writeRawShop(sqlite3 *db, const RawShop &shop, BareSealer &sealer, QByteArray *why)
{
    if (!exec(db, "BEGIN IMMEDIATE;")) {
        *why = "the floor's transaction did not begin";
        return false;
    }
    std::vector<std::string> sealed;
    QByteArray context;
    for (const RawTable &t : shop.tables) {
        sqlite3_stmt *insert = nullptr;
        if (sqlite3_prepare_v3(db, t.insertSql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr) !=
            SQLITE_OK) {
            *why = "the floor's insert into " + t.name + " did not prepare: " + sqlite3_errmsg(db);
            exec(db, "ROLLBACK;");
            return false;
        }
        sealed.resize(std::size_t(std::max<int>(int(sealed.size()), t.columns)));
        const char *at = t.values.data();
        for (qint64 r = 0; r < t.rows; ++r) {
            const char *firstText = nullptr;
            qint32 firstSize = 0;
            for (int c = 0; c < t.columns; ++c) {
                const RawTag tag = RawTag(*at++);
                qint32 size = 0;
                if (tag == RawInteger || tag == RawReal) {
                    if (tag == RawInteger) {
                        qint64 v;
                        std::memcpy(&v, at, sizeof v);
                        sqlite3_bind_int64(insert, c + 1, v);
                    } else {
                        double v;
                        std::memcpy(&v, at, sizeof v);
                        sqlite3_bind_double(insert, c + 1, v);
                    }
                    at += 8;
                    continue;
                }
                if (tag == RawNull) {
                    sqlite3_bind_null(insert, c + 1);
                    continue;
                }
                std::memcpy(&size, at, sizeof size);
                at += sizeof size;
                if (c == 0) {
                    firstText = at;
                    firstSize = size;
                }
                if (tag == RawText) {
                    sqlite3_bind_text(insert, c + 1, at, size, SQLITE_STATIC);
                } else if (tag == RawBlob) {
                    sqlite3_bind_blob(insert, c + 1, at, size, SQLITE_STATIC);
                } else {
                    context = t.contextPrefix;
                    context.append(firstText, firstSize);
                    std::string &out = sealed[std::size_t(c)];
                    if (!sealer.seal(at, size, context, &out)) {
                        *why = "a field could not be sealed";
                        sqlite3_finalize(insert);
                        exec(db, "ROLLBACK;");
                        return false;
                    }
                    sqlite3_bind_text(insert, c + 1, out.data(), int(out.size()), SQLITE_STATIC);
                }
                at += size;
            }
            if (sqlite3_step(insert) != SQLITE_DONE) {
                *why = "a row of " + t.name + " could not be written: " + sqlite3_errmsg(db);
                sqlite3_finalize(insert);
                exec(db, "ROLLBACK;");
                return false;
            }
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    if (!exec(db, "COMMIT;")) {
        *why = "the floor's commit failed: " + QByteArray(sqlite3_errmsg(db));
        return false;
    }
    return true;
}

// The restore's bare floor: every row of the shop's tables (read raw from its
// file before the timing, sealed fields opened) into a fresh file made as the
// vault makes its own (its page size, pragmas, file layer, tables and
// indexes; no triggers), each sealed field sealed again with AES-256-GCM
// straight through OpenSSL, in one transaction. Like the restore, it leaves
// the log that transaction wrote for a fold after it (the automatic
// checkpoint is off for the transaction; the fold's own time is a counter),
// and its file is made and closed outside the timing, as the restore's empty
// vault is.
void restoreBareFloor(benchmark::State &state, RowOrder order)
{
    RawShop shop;
    QByteArray why;
    if (!readRawShop(*g_shop->vault, g_shop->vault->databasePath(), &shop, &why, order)) {
        state.SkipWithError(why.constData());
        return;
    }
    const QString folder = QStringLiteral(SOLVANTA_BENCH_DATA "/bare-restore");
    BareSealer sealer;
    if (!sealer.ready()) {
        state.SkipWithError("the floor's cipher could not be set up");
        return;
    }
    resetPeakRss();
    double foldMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3 *db = freshBareVault(folder, shop, &why);
        ::sync(); // what the case before wrote is on the disk, as for the restore
        state.ResumeTiming();
        bool ok = db != nullptr;
        if (ok) {
            sqlite3_wal_autocheckpoint(db, 0);
            ok = writeRawShop(db, shop, sealer, &why);
        }
        state.PauseTiming();
        if (ok) {
            // What folding the log into the file then takes, beside the
            // timing, as the restore's own fold is beside its own.
            QElapsedTimer fold;
            fold.start();
            ok = exec(db, "PRAGMA wal_checkpoint(TRUNCATE);");
            foldMs = double(fold.nsecsElapsed()) / 1e6;
            if (!ok) why = "the floor's log could not be folded: " + QByteArray(sqlite3_errmsg(db));
        }
        if (ok) {
            // Every row is in the file: counted back, untimed.
            qint64 written = 0;
            for (const RawTable &t : shop.tables) {
                SqlStatement count(db, QString::fromUtf8("SELECT COUNT(*) FROM \"" + t.name + "\";"));
                if (count.next()) written += count.int64(0);
            }
            if (written != shop.rows) {
                why = "the floor's file holds " + QByteArray::number(written) + " rows, not " +
                      QByteArray::number(shop.rows);
                ok = false;
            }
        }
        sqlite3_close_v2(db);
        QDir(folder).removeRecursively();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError(why.constData());
            break;
        }
    }
    state.counters["rows"] = double(shop.rows);
    state.counters["tables"] = double(shop.tables.size());
    state.counters["sealed_fields"] = double(shop.sealedFields);
    state.counters["fold_after_ms"] = foldMs;
    state.counters["peak_rss_MB"] = peakRssMb();
}

void BM_RestoreBareFloorReference(benchmark::State &state)
{
    restoreBareFloor(state, RowOrder::Vault);
}

// The same floor with the rows in the order the backup holds them, which the
// restore writes them in: the documents newest first. Each of their indexes
// then grows at its first page rather than its last, which costs SQLite's
// B-tree more than the same rows in the vault's order.
void BM_RestoreBareFloorBackupOrderReference(benchmark::State &state)
{
    restoreBareFloor(state, RowOrder::Backup);
}

// This thread's time on a core and waiting for one, from the scheduler's
// own account (/proc/thread-self/schedstat), in nanoseconds.
struct ThreadTimes {
    qint64 onCpu = 0;
    qint64 queued = 0;
};

ThreadTimes threadTimes()
{
    ThreadTimes t;
    if (FILE *f = std::fopen("/proc/thread-self/schedstat", "r")) {
        long long cpu = 0, queued = 0;
        if (std::fscanf(f, "%lld %lld", &cpu, &queued) == 2) t = {cpu, queued};
        std::fclose(f);
    }
    return t;
}

// One sale's wall time and where it went: on a core, waiting for a core
// (the machine's load), and the rest asleep (a lock, the disk).
struct SaleTimes {
    double wallMs = 0;
    double cpuMs = 0;
    double queuedMs = 0;
    double blockedMs() const { return std::max(0.0, wallMs - cpuMs - queuedMs); }
};

struct SaleRun {
    std::vector<SaleTimes> sales;
    void add(const SaleTimes &s) { sales.push_back(s); }
    const SaleTimes &worst() const
    {
        return *std::max_element(sales.begin(), sales.end(),
                                 [](const SaleTimes &a, const SaleTimes &b) { return a.wallMs < b.wallMs; });
    }
    double quantile(double q) const
    {
        std::vector<double> walls;
        for (const SaleTimes &s : sales)
            walls.push_back(s.wallMs);
        std::sort(walls.begin(), walls.end());
        return walls[std::min(walls.size() - 1, std::size_t(q * double(walls.size())))];
    }
};

SaleTimes timedSale(int seed, bool *ok)
{
    const ThreadTimes before = threadTimes();
    QElapsedTimer wall;
    wall.start();
    FinancialDocument doc;
    *ok = postFiveProductCashSale(*g_shop, seed, doc);
    SaleTimes s;
    s.wallMs = double(wall.nsecsElapsed()) / 1e6;
    const ThreadTimes after = threadTimes();
    s.cpuMs = double(after.onCpu - before.onCpu) / 1e6;
    s.queuedMs = double(after.queued - before.queued) / 1e6;
    return s;
}

// Rings a sale every 100 ms into `run` until `done` is set; false once one
// fails.
bool ringSalesUntil(const std::atomic_bool &done, SaleRun &run, int &seed)
{
    bool ok = true;
    while (!done && ok) {
        run.add(timedSale(seed++, &ok));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ok;
}

// Then as many sales at the same pace with nothing beside them, into `alone`:
// what "late" is measured against.
bool ringAsManyAlone(const SaleRun &beside, SaleRun &alone, int &seed)
{
    bool ok = true;
    while (ok && alone.sales.size() < beside.sales.size()) {
        alone.add(timedSale(seed++, &ok));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ok;
}

// Writes out whatever the machine still holds to write: a shop built or
// copied for the cases before, a restored vault. The kernel writes such pages
// back minutes later, whenever it comes to them, and a sale's flush that
// meets them waits on the disk, export or none: with 2.3 GB left unwritten,
// one sale during an export waited 52 ms; with writes going on throughout,
// the sales with no export beside them waited as long as those during it.
void settleTheDisk()
{
    ::sync();
}

// Sales on this thread while the export runs on a worker (as the backup page
// runs it), one every 100 ms, far quicker than any till: the longest one is
// the longest the GUI thread is held. Beside it, as many sales at the same
// pace with no export running: what "late" is measured against. Each late
// sale's time is split into time on a core, time waiting for one and time
// asleep, so a lock or the disk is told apart from a loaded machine.
void BM_SaleDuringExportReference(benchmark::State &state)
{
    SaleRun during, alone;
    int seed = 0;
    resetPeakRss();
    AnonymousPeak heap;
    // A till has rung sales before the export starts: one first, not
    // counted, so the first one measured does not prepare the statements.
    bool warmed = true;
    timedSale(seed++, &warmed);
    if (!warmed) state.SkipWithError("sale failed");
    settleTheDisk();
    for (auto _ : state) {
        std::atomic_bool done{false};
        std::thread worker([&] {
            QByteArray out;
            backup::exportBackup(*g_shop->vault, kPassphrase, &out);
            done = true;
        });
        bool ok = ringSalesUntil(done, during, seed);
        worker.join();
        state.PauseTiming();
        ok = ok && ringAsManyAlone(during, alone, seed);
        state.ResumeTiming();
        if (!ok) state.SkipWithError("sale failed");
    }
    if (during.sales.empty() || alone.sales.empty()) return;
    const SaleTimes &worst = during.worst();
    state.counters["worst_sale_ms"] = worst.wallMs;
    state.counters["worst_on_cpu_ms"] = worst.cpuMs;
    state.counters["worst_queued_ms"] = worst.queuedMs;
    state.counters["worst_asleep_ms"] = worst.blockedMs();
    state.counters["p90_sale_ms"] = during.quantile(0.9);
    // How much longer than a usual sale with no export the worst one took.
    state.counters["worst_late_ms"] = worst.wallMs - alone.quantile(0.5);
    state.counters["worst_alone_ms"] = alone.worst().wallMs;
    state.counters["p90_alone_ms"] = alone.quantile(0.9);
    state.counters["sales_during"] = double(during.sales.size());
}

// Sales fall due every 100 ms on this thread while the restore runs beside
// it, as the page runs it: opened on a worker, then written on the vault's
// own thread of work while this one turns. Then the restored
// pages are folded into the vault file beside the till, and sales go on at
// the same pace until the fold is done, then as many with no fold: how much
// longer the worst sale during the fold took than a usual one, as for the
// export.
void BM_SaleDuringRestoreReference(benchmark::State &state)
{
    const QByteArray file = referenceBackup();
    double worstLateMs = 0;
    double longestTurnMs = 0;
    double foldMs = 0;
    int sales = 0;
    SaleRun folding, alone;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<test::FreshVault<VaultDatabase>>();
        if (!target->open().isEmpty()) {
            state.SkipWithError("no empty vault");
            break;
        }
        settleTheDisk();
        state.ResumeTiming();
        // A sale is as late as the moment it is done is past the moment it
        // fell due.
        QElapsedTimer clock;
        clock.start();
        qint64 nextDueNs = 100'000'000;
        bool restoring = true;
        int seed = 0;
        QTimer till;
        till.setInterval(1);
        QObject::connect(&till, &QTimer::timeout, [&] {
            if (clock.nsecsElapsed() < nextDueNs) return;
            FinancialDocument doc;
            if (!postFiveProductCashSale(*g_shop, seed++, doc)) state.SkipWithError("sale failed");
            worstLateMs = std::max(worstLateMs, double(clock.nsecsElapsed() - nextDueNs) / 1e6);
            ++sales;
            nextDueNs += 100'000'000;
            if (!restoring) till.stop();
        });
        till.start();
        GuiTurnProbe probe;
        probe.start();
        std::atomic_bool foldDone{false};
        std::thread foldWatch;
        auto opened = std::make_shared<backup::OpenedBackup>();
        std::atomic_bool openDone{false};
        QString openError;
        std::thread opening([&] {
            if (!backup::openBackup(**target, file, kPassphrase, opened.get(), &openError)) state.SkipWithError(qPrintable(openError));
            openDone = true;
        });
        QTimer opener;
        opener.setInterval(1);
        QObject::connect(&opener, &QTimer::timeout, [&] {
            if (!openDone) return;
            opener.stop();
            opening.join();
            const bool started = backup::restoreLater(
                **target, opened, std::make_shared<backup::RestoreProgress>(), [&](const backup::RestoreOutcome &outcome) {
                    if (outcome.restored < 0) state.SkipWithError(qPrintable(outcome.error));
                    restoring = false;
                    longestTurnMs = std::max(longestTurnMs, probe.stop());
                    const qint64 restoredAtNs = clock.nsecsElapsed();
                    foldWatch = std::thread([&, restoredAtNs] {
                        (*target)->waitForLogFold();
                        foldMs = double(clock.nsecsElapsed() - restoredAtNs) / 1e6;
                        foldDone = true;
                    });
                });
            if (!started) {
                state.SkipWithError("the restore did not start");
                restoring = false;
            }
        });
        opener.start();
        // The restore, the sales that fell due during it.
        while (restoring || till.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        bool ok = ringSalesUntil(foldDone, folding, seed);
        if (foldWatch.joinable()) foldWatch.join();
        state.PauseTiming();
        ok = ok && ringAsManyAlone(folding, alone, seed);
        if (!ok) {
            state.SkipWithError("sale failed");
            break;
        }
        target.reset();
        state.ResumeTiming();
    }
    state.counters["worst_sale_late_ms"] = worstLateMs;
    state.counters["sales_during"] = sales;
    state.counters["longest_turn_ms"] = longestTurnMs;
    state.counters["fold_ms"] = foldMs;
    if (folding.sales.empty() || alone.sales.empty()) return;
    const SaleTimes &worst = folding.worst();
    state.counters["sales_while_folding"] = double(folding.sales.size());
    state.counters["worst_late_while_folding_ms"] = worst.wallMs - alone.quantile(0.5);
    state.counters["worst_asleep_while_folding_ms"] = worst.blockedMs();
    state.counters["worst_alone_ms"] = alone.worst().wallMs;
}

// Sales on this thread, one every 100 ms, while the daily recovery snapshot
// copies the vault file on a worker, as a program left idle takes it; then as
// many with no snapshot: how much longer the worst sale during the copy took
// than a usual one, as for the export.
void BM_SaleDuringIdleSnapshotReference(benchmark::State &state)
{
    BenchVault &vault = *g_shop->vault;
    const QString newest = QFileInfo(vault.databasePath()).absolutePath() +
                           QStringLiteral("/snapshots/vault_snapshot_1.db");
    SaleRun during, alone;
    int seed = 0;
    double copyMs = 0;
    bool warmed = true;
    timedSale(seed++, &warmed);
    if (!warmed) state.SkipWithError("sale failed");
    for (auto _ : state) {
        state.PauseTiming();
        const QDateTime before = QFileInfo(newest).lastModified();
        settleTheDisk();
        // Nothing committed for two days, and no snapshot taken since.
        const QDateTime idle = QDateTime::currentDateTimeUtc().addDays(2);
        vault.setClockSource([idle] { return idle; });
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        vault.snapshotWhenIdle();
        vault.setClockSource({});
        std::atomic_bool done{false};
        std::thread watch([&] {
            vault.waitForIdleSnapshot();
            copyMs = double(clock.nsecsElapsed()) / 1e6;
            done = true;
        });
        bool ok = ringSalesUntil(done, during, seed);
        watch.join();
        state.PauseTiming();
        if (QFileInfo(newest).lastModified() == before) {
            state.SkipWithError("no snapshot was taken");
            break;
        }
        ok = ok && ringAsManyAlone(during, alone, seed);
        if (!ok) {
            state.SkipWithError("sale failed");
            break;
        }
        state.ResumeTiming();
    }
    if (during.sales.empty() || alone.sales.empty()) return;
    const SaleTimes &worst = during.worst();
    state.counters["snapshot_ms"] = copyMs;
    state.counters["file_MB"] = double(QFileInfo(newest).size()) / 1e6;
    state.counters["sales_during"] = double(during.sales.size());
    state.counters["worst_sale_ms"] = worst.wallMs;
    state.counters["worst_late_ms"] = worst.wallMs - alone.quantile(0.5);
    state.counters["worst_on_cpu_ms"] = worst.cpuMs;
    state.counters["worst_queued_ms"] = worst.queuedMs;
    state.counters["worst_asleep_ms"] = worst.blockedMs();
    state.counters["worst_alone_ms"] = alone.worst().wallMs;
}

BENCHMARK(BM_ExportReference)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportFloorReference)->Unit(benchmark::kMillisecond)->Iterations(2);
// The restore writes on the vault's thread of work: its CPU time, and its
// floor's, is the whole process's.
BENCHMARK(BM_RestoreReference)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(BM_RestoreBareFloorReference)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(BM_RestoreBareFloorBackupOrderReference)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_SaleDuringExportReference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaleDuringRestoreReference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaleDuringIdleSnapshotReference)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-backupreference"));
    g_shop = &shop;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_RestoreReference", "BM_RestoreBareFloorReference");
    reporter.printRatio("BM_RestoreReference", "BM_RestoreBareFloorBackupOrderReference");
    benchmark::Shutdown();
    g_shop = nullptr;
    shop.vault->close();
    return 0;
}
