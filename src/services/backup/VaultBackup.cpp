#include "services/backup/VaultBackup.h"

#include "data/VaultDatabase.h"
#include "data/documents/DocumentRestore.h"
#include "data/sales/ZReportRestore.h"
#include "data/staff/HeldOperatorRights.h"
#include "data/stock/SerialUnitRestore.h"
#include "data/store/BusinessRows.h"
#include "data/sync/SyncApply.h"
#include "data/tables/DocumentsTable.h"
#include "data/tables/InventoryTable.h"
#include "records/Accounting.h"
#include "records/CatalogueRecords.h"
#include "records/CustomerMessages.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/RecordValues.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "records/ZReport.h"
#include "records/access/StaffRole.h"
#include "services/BoundedHandOff.h"
#include "services/backup/BackupCollections.h"
#include "services/backup/BackupDeflate.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/DocumentBatches.h"
#include "services/backup/RowText.h"
#include "vault/BesideTheTill.h"
#include "vault/BusinessScope.h"
#include "vault/ChangeStamps.h"
#include "vault/IssuedNumbers.h"
#include "vault/LogFolder.h"
#include "vault/ReadConnection.h"
#include "vault/ReadFaults.h"
#include "vault/RunningTotals.h"
#include "vault/SqlHelpers.h"
#include "vault/WorkerMemory.h"
#include "vault/WriteConnection.h"
#include "vault/WriteScope.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QVersionNumber>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include <QtEndian>

#include <sqlite3.h>
#include <zlib.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace solvanta::backup {

namespace {

// Where the vault keeps a business's seal key (VaultCore::businessSeal).
constexpr char kBusinessSealKeyPrefix[] = "business_seal_key_";
// The vault a backup was made of, and its rows' change stamps (readRowVersions).
constexpr char kVaultIdKey[] = "vault_id";
constexpr char kRowVersionsKey[] = "row_versions";

// One business table as the file carries it: the array key, the table the
// rows live in (for the owner check of a restore), the words of a message,
// the keys the record writes that stay out, and the renamed keys.
struct TableForm {
    const char *key;
    const char *table;
    const char *label;
    std::initializer_list<const char *> dropped;
    std::initializer_list<KeyRename> renamed;
};

QJsonObject withRecordKeys(QJsonObject object, const TableForm &form)
{
    for (const KeyRename &r : form.renamed) {
        if (!object.contains(QLatin1String(r.file))) continue;
        const QJsonValue value = object.take(QLatin1String(r.file));
        object.insert(QLatin1String(r.record), value);
    }
    return object;
}

// clang-format off
const TableForm kCategories{"categories", "inventory_categories", "category", {"updated_at"}, {}};
const TableForm kInventory{"inventory", "inventory_items", "product", {"updated_at", "bin_location"}, {}};
const TableForm kSerials{"serial_units", "product_serials", "serial unit", {}, {}};
const TableForm kDocuments{"documents", "documents", "document", {"updated_at", "is_synced"},
                           {{"metadata", "metadata_json"}}};
const TableForm kCustomers{"customers", "customers", "customer",
                           {"updated_at", "price_tier", "discount_percent"}, {}};
const TableForm kRoles{"roles", "roles", "role", {"updated_at"}, {}};
const TableForm kStaff{"staff", "staff_members", "staff member", {"updated_at", "login_pin"},
                       {{"salary", "basic_salary"}, {"photo_b64", "photo_base64"}}};
const TableForm kLedger{"ledger_accounts", "ledger_accounts", "ledger account", {"tenant_id", "updated_at"}, {}};
const TableForm kVendors{"vendors", "vendors", "vendor", {"tenant_id", "updated_at"}, {}};
const TableForm kExpenses{"expenses_bills", "expenses_bills", "expense", {"tenant_id", "updated_at"}, {}};
const TableForm kJournals{"journal_entries", "journal_entries", "journal entry",
                          {"tenant_id", "updated_at", "total_debit", "total_credit"}, {}};
const TableForm kDepartments{"departments", "departments", "department", {"updated_at"}, {}};
const TableForm kPositions{"positions", "positions", "position", {"updated_at"}, {}};
const TableForm kAttendances{"attendances", "attendances", "attendance record", {"updated_at"}, {}};
const TableForm kTasks{"tasks", "tasks", "task", {"updated_at"}, {}};
const TableForm kLeave{"leave_requests", "leave_requests", "leave request", {"updated_at"}, {}};
const TableForm kPayroll{"payroll_payments", "payroll_payments", "payroll payment", {"updated_at"}, {}};
const TableForm kZReports{"z_reports", "z_reports", "Z report", {"updated_at"}, {}};
const TableForm kCampaigns{"campaigns", "campaigns", "campaign", {"updated_at"}, {}};
const TableForm kFeedback{"customer_feedback", "customer_feedback", "feedback entry", {"updated_at"}, {}};
// clang-format on

const TableForm *const kAllTables[] = {&kCategories, &kInventory, &kSerials,  &kDocuments,   &kCustomers,
                                       &kRoles,      &kStaff,     &kLedger,   &kVendors,     &kExpenses,
                                       &kJournals,   &kDepartments, &kPositions, &kAttendances, &kTasks,
                                       &kLeave,      &kPayroll,   &kZReports, &kCampaigns,   &kFeedback};

// What a restore reads of a backup: a document parsed whole, or one opened
// to be read table by table as the rows are written.
class BackupContent {
public:
    enum class Kind { Absent, List, Text, Other };
    struct Shape {
        Kind kind = Kind::Absent;
        qsizetype firstNonRecord = 0; // 1-based; 0 when every row is a record
        qsizetype rows = 0;           // of a list
    };
    virtual ~BackupContent() = default;
    // A member that is not a table (the header, a stored collection).
    virtual QJsonValue value(const QString &key) const = 0;
    // Each row of a table in the file's order; false with *error when a row
    // cannot be read, or when `each` said stop (then *error is left empty).
    bool rows(const QString &key, const std::function<bool(const QJsonObject &)> &each, QString *error) const
    {
        return preparedRows(key, [&each](const QJsonObject &row, RowWork *) { return each(row); }, error, {});
    }
    // The same with what `prepare` made of each row (OpenedBackup::rows()).
    virtual bool preparedRows(const QString &key, const TakeRow &each, QString *error,
                              const PrepareRow &prepare) const = 0;
    virtual Shape shape(const QString &key) const = 0;
};

class ParsedContent : public BackupContent {
public:
    explicit ParsedContent(const QJsonObject &root) : m_root(root) {}
    QJsonValue value(const QString &key) const override { return m_root.value(key); }
    bool preparedRows(const QString &key, const TakeRow &each, QString *, const PrepareRow &prepare) const override
    {
        for (const QJsonValue &value : m_root.value(key).toArray()) {
            const QJsonObject row = value.toObject();
            const std::unique_ptr<RowWork> made = prepare ? prepare(row) : nullptr;
            if (!each(row, made.get())) return false;
        }
        return true;
    }
    Shape shape(const QString &key) const override
    {
        const QJsonValue value = m_root.value(key);
        Shape shape;
        if (value.isUndefined()) return shape;
        shape.kind = value.isArray() ? Kind::List : value.isString() ? Kind::Text : Kind::Other;
        if (value.isArray()) {
            const QJsonArray rows = value.toArray();
            shape.rows = rows.size();
            for (qsizetype i = 0; i < rows.size() && shape.firstNonRecord == 0; ++i)
                if (!rows.at(i).isObject()) shape.firstNonRecord = i + 1;
        }
        return shape;
    }

private:
    QJsonObject m_root;
};

class StreamedContent : public BackupContent {
public:
    explicit StreamedContent(const OpenedBackup &opened) : m_opened(opened) {}
    QJsonValue value(const QString &key) const override { return m_opened.value(key); }
    bool preparedRows(const QString &key, const TakeRow &each, QString *error,
                      const PrepareRow &prepare) const override
    {
        return m_opened.rows(key, each, error, prepare);
    }
    Shape shape(const QString &key) const override
    {
        const OpenedBackup::Form form = m_opened.form(key);
        Shape shape;
        shape.kind = form.kind == 'a'   ? Kind::List
                     : form.kind == 's' ? Kind::Text
                     : form.kind == 'o' ? Kind::Other
                                        : Kind::Absent;
        shape.firstNonRecord = form.firstNonRecord;
        shape.rows = form.rows;
        return shape;
    }

private:
    const OpenedBackup &m_opened;
};

// Why a document cannot be a backup of this program, the first thing found;
// empty when every table it carries is a list of records and every stored
// collection is text. A table or collection it does not carry is fine (an
// older file has fewer). Checked before anything is written, so a damaged
// file restores nothing rather than the part of it that could be read.
QString shapeRefusal(const BackupContent &content)
{
    const QString damaged = QStringLiteral("The backup is damaged: %1. Nothing was restored.");
    for (const TableForm *form : kAllTables) {
        const BackupContent::Shape shape = content.shape(QLatin1String(form->key));
        if (shape.kind == BackupContent::Kind::Absent) continue;
        if (shape.kind != BackupContent::Kind::List)
            return damaged.arg(QStringLiteral("its \"%1\" is not a list of rows").arg(QLatin1String(form->key)));
        if (shape.firstNonRecord > 0)
            return damaged.arg(QStringLiteral("row %1 of its \"%2\" is not a record")
                                   .arg(shape.firstNonRecord)
                                   .arg(QLatin1String(form->key)));
    }
    QStringList textKeys;
    for (const char *prefix : kCollectionPrefixes)
        textKeys << QLatin1String(prefix) + QStringLiteral("raw");
    textKeys << QLatin1String(kBusinessSealKeyPrefix) + QStringLiteral("raw");
    for (const QString &key : std::as_const(textKeys)) {
        const BackupContent::Kind kind = content.shape(key).kind;
        if (kind != BackupContent::Kind::Absent && kind != BackupContent::Kind::Text)
            return damaged.arg(QStringLiteral("its \"%1\" is not stored text").arg(key));
    }
    return QString();
}

// A backup written by a newer program may carry what this one cannot read;
// restoring the rest as a plain success would drop that without a word.
QString versionRefusal(const BackupContent &root)
{
    const QString written = root.value(QLatin1String("version")).toString();
    if (written.isEmpty()) return QString();
    const QVersionNumber theirs = QVersionNumber::fromString(written);
    const QVersionNumber ours = QVersionNumber::fromString(QLatin1String(kFormatVersion));
    if (theirs.isNull() || QVersionNumber::compare(theirs, ours) <= 0) return QString();
    const QString app = root.value(QLatin1String("app_version")).toString();
    return QStringLiteral("This backup was written in format %1%2; this program reads backups up to format %3. "
                          "Restore it with that version or a newer one. Nothing was restored.")
        .arg(written,
             app.isEmpty() ? QString() : QStringLiteral(" by Solvanta Desk %1").arg(app),
             QLatin1String(kFormatVersion));
}

QString rowName(const QJsonObject &row)
{
    for (const char *key : {"name", "doc_number", "entry_number", "ref_number", "code", "serial_number", "title",
                            "staff_name", "customer_name"}) {
        const QString text = row.value(QLatin1String(key)).toString();
        if (!text.isEmpty()) return text;
    }
    return row.value(QLatin1String("id")).toString();
}

// The ids of a table's rows that another business of this vault holds, read
// once per table: a restore checks every row against them, and a lookup per
// row would cost a query each over hundreds of thousands of rows. A row with
// no business named belongs to nobody and may be taken.
QSet<QString> idsHeldByOthers(WriteScope &scope, const char *table, const QString &tenant, bool *ok)
{
    QSet<QString> ids;
    SqlStatement q(scope.connection(),
                   QStringLiteral("SELECT id FROM %1 WHERE tenant_id IS NOT NULL AND tenant_id <> '' "
                                  "AND tenant_id <> ?;")
                       .arg(QLatin1String(table)));
    *ok = q.isValid();
    if (!*ok) return ids;
    q.bind(1, tenant);
    int step = SQLITE_ROW;
    while ((step = q.step()) == SQLITE_ROW)
        ids.insert(q.text(0));
    *ok = step == SQLITE_DONE;
    return ids;
}

// A restore queues none of its rows for the cloud: it marks the business
// for a resync instead (SyncApply::markResync), which sends every row of it
// again a page at each push, and a flush the cloud asks for waits until that
// is confirmed, so a restored row is never cleared before the cloud holds a
// copy of it.
constexpr bool kQueueForCloud = false;

// The rows of the vault changed after the backup was written, by table key:
// a row whose change stamp is above the backup's mark (ChangeStamps.h; a
// file from before the marks: above the end of the second it was written
// in), a row whose updated_at is later than the backup's moment, a customer
// with a document dated after it, a serial unit sold after it. The restore
// keeps them as they are: a backup's older copy never goes over a newer row
// (a product's stock after a later sale stays with that sale, even in the
// same second).
using ChangedRows = QHash<QString, QSet<QString>>;

bool readChangedRows(WriteScope &scope, const QString &tenant, const QString &moment, qint64 mark,
                     ChangedRows *changed)
{
    if (moment.isEmpty() && mark <= 0) return true; // a file without its moment: nothing can be told newer
    if (mark <= 0) mark = QDateTime::fromString(moment, Qt::ISODate).toMSecsSinceEpoch() * 1000 + 999999;
    for (const TableForm *form : kAllTables) {
        SqlStatement q(scope.connection(),
                       QStringLiteral("SELECT id FROM %1 WHERE tenant_id = ? AND change_stamp > ?;")
                           .arg(QLatin1String(form->table)));
        if (!q.isValid()) return false;
        q.bind(1, tenant).bind(2, mark);
        QSet<QString> &ids = (*changed)[QLatin1String(form->key)];
        int step = SQLITE_ROW;
        while ((step = q.step()) == SQLITE_ROW)
            ids.insert(q.text(0));
        if (step != SQLITE_DONE) return false;
    }
    if (moment.isEmpty()) return true;
    struct Probe {
        const char *key;
        const char *sql;
        int moments;
    };
    static const Probe probes[] = {
        {"inventory", "SELECT id FROM inventory_items WHERE tenant_id = ? AND substr(updated_at, 1, 19) > ?;", 1},
        {"documents", "SELECT id FROM documents WHERE tenant_id = ? AND substr(updated_at, 1, 19) > ?;", 1},
        {"roles", "SELECT id FROM roles WHERE tenant_id = ? AND substr(updated_at, 1, 19) > ?;", 1},
        {"ledger_accounts", "SELECT id FROM ledger_accounts WHERE tenant_id = ? AND substr(updated_at, 1, 19) > ?;", 1},
        {"vendors", "SELECT id FROM vendors WHERE tenant_id = ? AND substr(updated_at, 1, 19) > ?;", 1},
        {"expenses_bills", "SELECT id FROM expenses_bills WHERE tenant_id = ? AND substr(updated_at, 1, 19) > ?;", 1},
        {"serial_units", "SELECT id FROM product_serials WHERE tenant_id = ? AND substr(sold_at, 1, 19) > ?;", 1},
        {"customers",
         "SELECT DISTINCT customer_id FROM documents WHERE tenant_id = ? AND customer_id <> '' AND "
         "(substr(created_at, 1, 19) > ? OR substr(updated_at, 1, 19) > ?);",
         2},
    };
    for (const Probe &probe : probes) {
        SqlStatement q(scope.connection(), probe.sql);
        if (!q.isValid()) return false;
        q.bind(1, tenant);
        for (int m = 0; m < probe.moments; ++m)
            q.bind(2 + m, moment);
        QSet<QString> &ids = (*changed)[QLatin1String(probe.key)];
        int step = SQLITE_ROW;
        while ((step = q.step()) == SQLITE_ROW)
            ids.insert(q.text(0));
        if (step != SQLITE_DONE) return false;
    }
    return true;
}

// A row of another vault's backup, as its copy stood when the backup was
// made: to be written here once the restore has decided on it, and the
// agreement of the two copies recorded (changestamps::kAgreementsTable).
struct ForeignRow {
    QString id;
    qint64 stamp = 0;
    // Kept as this vault holds it: not written, nothing agreed.
    bool kept = false;
    // Its agreement already recorded as it was written (AgreementsAsWritten).
    bool recorded = false;
};
// One table's rows of the backup, each once, and where each id's is.
struct ForeignTable {
    std::vector<ForeignRow> rows;
    QHash<QString, std::size_t> at;
};
using ForeignRows = QHash<QString, ForeignTable>; // by table

// The tables whose rows a restore from another vault merges by what the two
// copies last agreed: every table the restore writes row by row (serial
// units and sealed Z reports follow rules of their own).
bool mergedByAgreement(const TableForm *form)
{
    return form != &kSerials && form != &kZReports;
}

// For a backup of another vault (`peer`): the rows of this vault its copy
// has not changed since the two copies last agreed, which stay as they are
// here (a row the two never agreed on is the backup's, as any restore
// writes its rows). What the two agreed is the stamp the
// backup's copy had when it was last written here from that vault, or the
// stamp its vault's own copy had when it was last written there from this
// one: the backup's copy changed since when its stamp is above that. The
// stamps are the two vaults' change counters, never their clocks. The rows
// that will be written are returned in `written`, by table; the rows kept
// that neither copy changed since they agreed, and so are the same, in
// `same` (the others in `keep` are this vault's own later changes).
bool readForeignKeeps(WriteScope &scope, const QString &tenant, const QString &peer, const QString &ownId,
                      const BackupContent &root, ChangedRows *keep, ChangedRows *same, ForeignRows *written)
{
    const QJsonObject versions = root.value(QLatin1String(kRowVersionsKey)).toObject();
    for (const TableForm *form : kAllTables) {
        if (!mergedByAgreement(form)) continue;
        // When last written there from here: their stamp, and this copy's
        // then; beside each row of the table, at its place.
        struct Agreed {
            qint64 there = -1, here = -1;
        };
        ForeignTable &theirs = (*written)[QLatin1String(form->table)];
        std::vector<Agreed> agreed;
        for (const QJsonValue &entry : versions.value(QLatin1String(form->key)).toArray()) {
            const QJsonArray e = entry.toArray();
            const QString id = e.at(0).toString();
            if (id.isEmpty() || !e.at(1).isDouble()) continue;
            const qint64 stamp = e.at(1).toInteger();
            Agreed a;
            const QJsonArray there = e.at(2).toObject().value(ownId).toArray();
            if (there.size() == 2 && there.at(0).isDouble() && there.at(1).isDouble()) {
                a.here = there.at(0).toInteger();
                a.there = there.at(1).toInteger();
            }
            // An id listed twice counts as its last entry says.
            const auto found = theirs.at.constFind(id);
            if (found != theirs.at.constEnd()) {
                theirs.rows[*found].stamp = stamp;
                agreed[*found] = a;
                continue;
            }
            theirs.at.insert(id, theirs.rows.size());
            theirs.rows.push_back({id, stamp});
            agreed.push_back(a);
        }
        // Written here from that vault: its stamp then, and this copy's.
        QHash<QString, std::pair<qint64, qint64>> writtenHere;
        {
            SqlStatement q(scope.connection(),
                           QStringLiteral("SELECT row_id, peer_stamp, own_stamp FROM %1 WHERE table_name = ? AND "
                                          "peer = ?;")
                               .arg(QLatin1String(changestamps::kAgreementsTable)));
            if (!q.isValid()) return false;
            q.bind(1, QString::fromLatin1(form->table)).bind(2, peer);
            int step = SQLITE_ROW;
            while ((step = q.step()) == SQLITE_ROW)
                writtenHere.insert(q.text(0), {q.int64(1), q.int64(2)});
            if (step != SQLITE_DONE) return false;
        }
        QSet<QString> &kept = (*keep)[QLatin1String(form->key)];
        QSet<QString> &alike = (*same)[QLatin1String(form->key)];
        SqlStatement q(scope.connection(), QStringLiteral("SELECT id, change_stamp FROM %1 WHERE tenant_id = ?;")
                                               .arg(QLatin1String(form->table)));
        if (!q.isValid()) return false;
        q.bind(1, tenant);
        int step = SQLITE_ROW;
        while ((step = q.step()) == SQLITE_ROW) {
            const QString id = q.text(0);
            const auto t = theirs.at.constFind(id);
            if (t == theirs.at.constEnd()) continue; // not in the backup: nothing to merge
            ForeignRow &row = theirs.rows[*t];
            // The latest agreement either side knows of, in each vault's stamps.
            qint64 there = agreed[*t].there, here = agreed[*t].here;
            if (const auto w = writtenHere.constFind(id); w != writtenHere.constEnd() && w->first >= there) {
                there = w->first;
                here = w->second;
            }
            // Changed there since they agreed, or never agreed on (a restore
            // is then a plain restore): the backup's copy goes in.
            if (there < 0 || row.stamp > there) continue;
            if (q.int64(1) <= here) {
                alike.insert(id);
            } else {
                kept.insert(id);
                row.kept = true;
            }
        }
        if (step != SQLITE_DONE) return false;
    }
    return true;
}

// Records that the rows written here from the backup of `peer` now agree
// with its copies: its stamp beside the one the write gave the row here.
bool recordAgreements(WriteScope &scope, const QString &tenant, const QString &peer, const ForeignRows &written)
{
    for (auto table = written.constBegin(); table != written.constEnd(); ++table) {
        SqlStatement insert(scope.connection(),
                            QStringLiteral("INSERT OR REPLACE INTO %1 (table_name, row_id, peer, peer_stamp, own_stamp) "
                                           "SELECT ?1, ?2, ?3, ?4, change_stamp FROM %2 WHERE id = ?2 AND "
                                           "tenant_id = ?5;")
                                .arg(QLatin1String(changestamps::kAgreementsTable), table.key()));
        if (!insert.isValid()) return false;
        for (const ForeignRow &row : table->rows) {
            if (row.kept || row.recorded) continue;
            insert.reset();
            insert.bind(1, table.key()).bind(2, row.id).bind(3, peer).bind(4, row.stamp).bind(5, tenant);
            if (insert.step() != SQLITE_DONE) return false;
        }
    }
    return true;
}

// The agreements of one table's rows written here from the backup of
// another vault, recorded as the rows are written, with the stamp each
// write gave its row, rather than read back from the table after the
// restore (those recorded are marked so, and left out by
// recordAgreements()). They go in a batch at a time, one statement of many
// rows rather than one a row, and the rest at finish(); nothing reads the
// table before the restore's end, so it sees what one row at a time gives.
class AgreementsAsWritten {
public:
    // `rows`: what the restore agrees on, by table (ForeignRows); null for
    // a backup of this vault, which records none.
    AgreementsAsWritten(WriteScope &scope, const QString &peer, const char *table, ForeignRows *rows)
        : m_db(scope.connection()), m_peer(peer), m_table(QString::fromLatin1(table))
    {
        if (!rows) return;
        m_rows = &(*rows)[m_table];
        m_batch.reserve(kBatch);
    }
    // Records the row just written with `ownStamp`; false when the batch
    // it completed could not be written.
    bool record(const QString &id, qint64 ownStamp)
    {
        if (!m_rows) return true;
        const auto theirs = m_rows->at.constFind(id);
        if (theirs == m_rows->at.constEnd() || m_rows->rows[*theirs].kept) return true;
        m_batch.push_back({*theirs, ownStamp});
        return m_batch.size() < kBatch || writeBatch();
    }
    // Writes what is left of the last batch; false when it could not be.
    bool finish() { return m_batch.empty() || writeBatch(); }
    AgreementsAsWritten(const AgreementsAsWritten &) = delete;
    AgreementsAsWritten &operator=(const AgreementsAsWritten &) = delete;

private:
    // Rows to a statement: five values each, well inside SQLite's bound.
    static constexpr std::size_t kBatch = 128;
    struct Agreed {
        std::size_t row = 0; // its place in the table's rows
        qint64 own = 0;
    };

    // The statement for `rows` rows: the table and the peer bound once, as
    // ?1 and ?2, then each row's id and two stamps. A full batch's is kept;
    // a shorter one is only the last.
    SqlStatement &statementFor(std::size_t rows)
    {
        std::optional<SqlStatement> &q = rows == kBatch ? m_full : m_short;
        if (q && rows == kBatch) return *q;
        QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 (table_name, row_id, peer, peer_stamp, own_stamp) "
                                     "VALUES ")
                          .arg(QLatin1String(changestamps::kAgreementsTable));
        for (std::size_t i = 0; i < rows; ++i) {
            const std::size_t at = 3 + 3 * i;
            if (i > 0) sql += QLatin1String(", ");
            sql += QStringLiteral("(?1, ?%1, ?2, ?%2, ?%3)").arg(at).arg(at + 1).arg(at + 2);
        }
        q.emplace(m_db, sql + QLatin1Char(';'));
        return *q;
    }

    bool writeBatch()
    {
        SqlStatement &q = statementFor(m_batch.size());
        if (!q.isValid()) return false;
        q.reset();
        q.bind(1, m_table).bind(2, m_peer);
        int at = 3;
        for (const Agreed &agreed : m_batch) {
            const ForeignRow &row = m_rows->rows[agreed.row];
            q.bind(at, row.id).bind(at + 1, row.stamp).bind(at + 2, agreed.own);
            at += 3;
        }
        const bool done = q.step() == SQLITE_DONE;
        q.reset();
        if (!done) return false;
        for (const Agreed &agreed : m_batch)
            m_rows->rows[agreed.row].recorded = true;
        m_batch.clear();
        return true;
    }

    sqlite3 *m_db;
    QString m_peer, m_table;
    ForeignTable *m_rows = nullptr;
    std::vector<Agreed> m_batch;
    std::optional<SqlStatement> m_full, m_short;
};

// The largest change stamp of the vault the backup copied; 0 when the file
// names none.
qint64 backupMark(const BackupContent &root)
{
    return root.value(QLatin1String("change_mark")).toInteger();
}

// The backup's moment as the vault's stamps begin ("yyyy-MM-ddTHH:mm:ss",
// UTC); empty when the file names none.
QString backupMoment(const BackupContent &root)
{
    const QDateTime at = QDateTime::fromString(root.value(QLatin1String("exported_at")).toString(), Qt::ISODate);
    return at.isValid() ? at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

// The page cache of the connection a restore writes through, made larger
// for the restore's one transaction and put back as it was after it. A
// shop's restore writes hundreds of megabytes of pages in one transaction;
// with the connection's small cache, the index pages a row needs have often
// been spilled to the log and are read back from it. With sixty-four
// megabytes a shop's restore spends a tenth less time on its writing thread
// than with sixteen, and holds about 250 MB at its peak; twice as much again
// takes it past 300 MB.
constexpr int kRestoreCacheKiB = 64 * 1024;

class RestorePageCache {
public:
    explicit RestorePageCache(sqlite3 *db) : m_db(db)
    {
        SqlStatement q(m_db, "PRAGMA cache_size;");
        if (!q.isValid() || q.step() != SQLITE_ROW) return;
        m_before = q.integer(0);
        const QByteArray larger = "PRAGMA cache_size = -" + QByteArray::number(kRestoreCacheKiB) + ";";
        m_set = sqlite3_exec(m_db, larger.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~RestorePageCache()
    {
        if (!m_set) return;
        resize(m_before);
        sqlite3_db_release_memory(m_db);
    }
    RestorePageCache(const RestorePageCache &) = delete;
    RestorePageCache &operator=(const RestorePageCache &) = delete;

private:
    void resize(int size)
    {
        const QByteArray pragma = "PRAGMA cache_size = " + QByteArray::number(size) + ";";
        sqlite3_exec(m_db, pragma.constData(), nullptr, nullptr, nullptr);
    }

    sqlite3 *m_db;
    int m_before = 0;
    bool m_set = false;
};

// A shop's restore leaves hundreds of megabytes of pages in the write-ahead
// log, and its commit would fold them into the vault file there and then,
// seconds more with the window held. While one of these lives, the
// connection's commits leave the log as it is; once it goes, the connection
// folds it at its commits as before. The restore's pages are folded beside
// the till instead, by the vault's log folder (vault/LogFolder.h).
class LogLeftForTheFold {
public:
    explicit LogLeftForTheFold(sqlite3 *db) : m_db(db)
    {
        SqlStatement q(m_db, "PRAGMA wal_autocheckpoint;");
        if (!q.isValid() || q.step() != SQLITE_ROW) return;
        m_before = q.integer(0);
        m_set = m_before > 0 && sqlite3_wal_autocheckpoint(m_db, 0) == SQLITE_OK;
    }
    ~LogLeftForTheFold()
    {
        if (m_set) sqlite3_wal_autocheckpoint(m_db, m_before);
    }
    LogLeftForTheFold(const LogLeftForTheFold &) = delete;
    LogLeftForTheFold &operator=(const LogLeftForTheFold &) = delete;

private:
    sqlite3 *m_db;
    int m_before = 0;
    bool m_set = false;
};

class Restorer {
public:
    // `changed`: rows this vault changed after the backup, kept and told
    // of; `alike`: rows the backup holds as they are here, kept unsaid.
    Restorer(VaultDatabase &vault, WriteScope &scope, QString tenantId, RestoreOutcome &outcome,
             ChangedRows changed = {}, RestoreProgress *progress = nullptr, ChangedRows alike = {})
        : m_vault(vault), m_scope(scope), m_tenant(std::move(tenantId)), m_outcome(outcome),
          m_changed(std::move(changed)), m_alike(std::move(alike)), m_progress(progress)
    {
    }

    // The table now written, for the progress dialog.
    void entering(const TableForm &form)
    {
        if (m_progress) m_progress->table = form.label;
    }
    // One more row handed on; false (with the message) once the restore was asked to stop.
    bool stepped()
    {
        memoryWorkerTakes(MemoryWorker::Restore);
        if (!m_progress) return true;
        m_progress->done.fetch_add(1, std::memory_order_relaxed);
        if (!m_progress->stop.load(std::memory_order_relaxed)) return true;
        m_outcome.error = QLatin1String(kCancelled);
        return false;
    }

    // Reads each row of the table, hands it to `save` and counts it; false
    // (with the message) on the first row that cannot be read or written.
    // `adjust` runs on the threads that read the rows; `met`, on this one,
    // is told of every row the file holds, written or not.
    template <class T>
    bool rows(const BackupContent &content, const TableForm &form, const std::function<bool(T &, QString *)> &save,
              const std::function<bool(T &, const QJsonObject &)> &adjust = {},
              const std::function<void(const T &)> &met = {})
    {
        const std::function<void(Ready<T> &)> metReady = [&met](Ready<T> &ready) {
            if (met) met(ready.row);
        };
        return readyRows<Ready<T>>(
            content, form, [&](const QJsonObject &object) { return readyRecord<T>(object, form, adjust); },
            [&save](Ready<T> &ready, QString *why) { return save(ready.row, why); }, metReady);
    }

    // A row of the file as the restore reads it: its record, unless the
    // table's own rule leaves it out.
    struct ReadyRow : RowWork {
        bool taken = true;
    };
    template <class T> struct Ready : ReadyRow {
        T row;
    };
    template <class T>
    std::unique_ptr<Ready<T>> readyRecord(const QJsonObject &object, const TableForm &form,
                                          const std::function<bool(T &, const QJsonObject &)> &adjust) const
    {
        auto ready = std::make_unique<Ready<T>>();
        T &row = ready->row;
        row = T::fromJson(withRecordKeys(object, form));
        if constexpr (requires { row.tenant_id; }) row.tenant_id = m_tenant;
        ready->taken = !adjust || adjust(row, object);
        return ready;
    }

    // The same with each row made ready by `make` (on the threads that read
    // the rows, for a table read beside the writing) and handed to `save`.
    template <class R>
    bool readyRows(const BackupContent &content, const TableForm &form,
                   const std::function<std::unique_ptr<R>(const QJsonObject &)> &make,
                   const std::function<bool(R &, QString *)> &save, const std::function<void(R &)> &met = {})
    {
        if (content.shape(QLatin1String(form.key)).kind == BackupContent::Kind::Absent) return true;
        entering(form);
        const QSet<QString> others = heldByOthers(form);
        if (!m_outcome.error.isEmpty()) return false;
        const QSet<QString> changedHere = m_changed.value(QLatin1String(form.key));
        const QSet<QString> alike = m_alike.value(QLatin1String(form.key));
        QString unread;
        const auto prepare = [&make](const QJsonObject &object) -> std::unique_ptr<RowWork> { return make(object); };
        const bool whole = content.preparedRows(QLatin1String(form.key), [&](const QJsonObject &object, RowWork *made) {
            if (!stepped()) return false;
            R &ready = static_cast<R &>(*made);
            if (met) met(ready);
            if (!ready.taken) return true;
            const QString id = object.value(QLatin1String("id")).toString();
            if (!id.isEmpty() && others.contains(id)) {
                m_outcome.leftAlone.append(
                    QStringLiteral("%1 \"%2\"").arg(QLatin1String(form.label), rowName(object)));
                return true;
            }
            if (!id.isEmpty() && changedHere.contains(id)) {
                // Changed in the vault after the backup: the vault's row stands.
                ++m_kept;
                ++m_count;
                return true;
            }
            if (!id.isEmpty() && alike.contains(id)) {
                ++m_count; // the same on both sides: already restored
                return true;
            }
            QString why;
            if (!save(ready, &why)) {
                m_outcome.error = QStringLiteral("The %1 \"%2\" could not be restored%3")
                                      .arg(QLatin1String(form.label), rowName(object),
                                           why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why);
                return false;
            }
            ++m_count;
            return true;
        }, &unread, prepare);
        if (!whole && m_outcome.error.isEmpty()) m_outcome.error = unread;
        return whole;
    }

    // The ids other businesses hold in the form's table; a read that fails
    // fails the restore rather than let a row of theirs be overwritten.
    QSet<QString> heldByOthers(const TableForm &form)
    {
        bool ok = false;
        QSet<QString> ids = idsHeldByOthers(m_scope, form.table, m_tenant, &ok);
        if (!ok)
            m_outcome.error = QStringLiteral("The vault's %1 rows could not be read, so nothing was restored.")
                                  .arg(QLatin1String(form.label));
        return ids;
    }

    // The sealed Z reports, every figure as carried; one the vault already
    // holds as the backup does counts as restored (restoreZReports).
    bool zReports(const BackupContent &content)
    {
        if (content.shape(QLatin1String(kZReports.key)).kind == BackupContent::Kind::Absent) return true;
        entering(kZReports);
        const QSet<QString> others = heldByOthers(kZReports);
        if (!m_outcome.error.isEmpty()) return false;
        std::vector<ZReport> reports;
        QString unread;
        const bool whole = content.rows(QLatin1String(kZReports.key), [&](const QJsonObject &object) {
            if (!stepped()) return false;
            ZReport report = ZReport::fromJson(object);
            report.tenant_id = m_tenant;
            if (!report.id.isEmpty() && others.contains(report.id)) {
                m_outcome.leftAlone.append(
                    QStringLiteral("%1 \"%2\"").arg(QLatin1String(kZReports.label), zReportTitle(report)));
                return true;
            }
            reports.push_back(std::move(report));
            return true;
        }, &unread);
        if (!whole) {
            if (m_outcome.error.isEmpty()) m_outcome.error = unread;
            return false;
        }
        ZReportsRestored done;
        if (!restoreZReports(m_vault, reports, kQueueForCloud, &done, &m_outcome.error)) return false;
        m_count += done.written + done.alreadyHeld;
        return true;
    }

    // Fails the restore with the message; always false.
    bool fail(const QString &message)
    {
        m_outcome.error = message;
        return false;
    }
    int count() const { return m_count; }
    int kept() const { return m_kept; }
    RestoreProgress *progress() const { return m_progress; }
    // The products of the file, whether written, kept or left alone.
    QSet<QString> &products() { return m_products; }
    // For a backup of another vault: its id and the rows the restore agrees
    // on with it (readForeignKeeps()).
    void agreeWith(const QString &peer, ForeignRows *rows)
    {
        m_peer = peer;
        m_foreign = rows;
    }
    const QString &peer() const { return m_peer; }
    ForeignRows *foreignRows() const { return m_foreign; }
    VaultDatabase &vault() { return m_vault; }
    WriteScope &scope() { return m_scope; }
    const QString &tenant() const { return m_tenant; }

private:
    VaultDatabase &m_vault;
    WriteScope &m_scope;
    QString m_tenant;
    RestoreOutcome &m_outcome;
    ChangedRows m_changed;
    ChangedRows m_alike;
    RestoreProgress *m_progress = nullptr;
    int m_count = 0;
    int m_kept = 0;
    QSet<QString> m_products;
    QString m_peer;
    ForeignRows *m_foreign = nullptr;
};

// A stored list of the vault merged with the backup's copy, entry by entry:
// every entry of the vault stays as it is; an entry of the backup is added
// when the vault has none of its id (an entry without an id: none equal to
// it); a map takes the keys it lacks. `*kept` counts the backup's entries
// that differ from the vault's own of that id, which stand. The vault's text
// comes back unchanged when nothing is added.
QString mergedCollection(const QString &vaultText, const QString &backupText, int *kept)
{
    // An empty list takes the backup's text as it was stored.
    if (vaultText.trimmed().isEmpty()) return backupText;
    const QJsonDocument mine = QJsonDocument::fromJson(vaultText.toUtf8());
    if ((mine.isArray() && mine.array().isEmpty()) || (mine.isObject() && mine.object().isEmpty())) return backupText;
    const QJsonDocument theirs = QJsonDocument::fromJson(backupText.toUtf8());
    if (mine.isArray() && theirs.isArray()) {
        QJsonArray merged = mine.array();
        QHash<QString, QJsonValue> byId;
        for (const QJsonValue &entry : merged) {
            const QString id = entry.toObject().value(QLatin1String("id")).toString();
            if (!id.isEmpty()) byId.insert(id, entry);
        }
        bool added = false;
        for (const QJsonValue &entry : theirs.array()) {
            const QString id = entry.toObject().value(QLatin1String("id")).toString();
            if (!id.isEmpty()) {
                const auto held = byId.constFind(id);
                if (held == byId.constEnd()) {
                    merged.append(entry);
                    byId.insert(id, entry);
                    added = true;
                } else if (*held != entry) {
                    ++*kept;
                }
            } else if (!merged.contains(entry)) {
                merged.append(entry);
                added = true;
            }
        }
        return added ? QString::fromUtf8(QJsonDocument(merged).toJson(QJsonDocument::Compact)) : vaultText;
    }
    if (mine.isObject() && theirs.isObject()) {
        QJsonObject merged = mine.object();
        const QJsonObject backupMap = theirs.object();
        bool added = false;
        for (auto it = backupMap.begin(); it != backupMap.end(); ++it) {
            if (!merged.contains(it.key())) {
                merged.insert(it.key(), it.value());
                added = true;
            } else if (merged.value(it.key()) != it.value()) {
                ++*kept;
            }
        }
        return added ? QString::fromUtf8(QJsonDocument(merged).toJson(QJsonDocument::Compact)) : vaultText;
    }
    // Lists of different shapes cannot be merged: the vault's stands.
    if (vaultText != backupText) ++*kept;
    return vaultText;
}

// Whether the business a backup was written for keeps data of its own in this
// vault, under another id than the one signed in.
bool businessHeldHere(WriteScope &scope, const QString &tenant, bool *ok)
{
    // The one read of this vault that names the backup's business, not the signed-in one.
    const AnotherBusiness named(scope.core(), tenant);
    SqlStatement q(scope.connection(),
                   "SELECT 1 FROM documents WHERE tenant_id = ?1 UNION ALL SELECT 1 FROM inventory_items WHERE "
                   "tenant_id = ?1 UNION ALL SELECT 1 FROM customers WHERE tenant_id = ?1 UNION ALL SELECT 1 FROM "
                   "secure_kv WHERE length(k) > length(?1) AND substr(k, length(k) - length(?1) + 1) = ?1 LIMIT 1;");
    *ok = q.isValid();
    if (!*ok) return false;
    q.bind(1, tenant);
    const int step = q.step();
    *ok = step == SQLITE_ROW || step == SQLITE_DONE;
    return step == SQLITE_ROW;
}

template <class T>
std::function<bool(T &, QString *)> plainSave(bool (VaultDatabase::*save)(const T &, bool),
                                              VaultDatabase &vault)
{
    return [&vault, save](T &row, QString *) { return (vault.*save)(row, kQueueForCloud); };
}

template <class T>
std::function<bool(T &, QString *)> reasonSave(bool (VaultDatabase::*save)(const T &, bool, QString *),
                                               VaultDatabase &vault)
{
    return [&vault, save](T &row, QString *why) { return (vault.*save)(row, kQueueForCloud, why); };
}

bool restoreTables(Restorer &r, const BackupContent &root)
{
    VaultDatabase &v = r.vault();
    // Made ready on the threads that read the rows: it touches nothing but the row.
    const auto keepProduct = [](InventoryItem &item, const QJsonObject &) {
        item.variants.removeIf([](const ProductVariant &x) { return x.name.trimmed().isEmpty(); });
        item.bom.removeIf([](const BomComponent &x) { return x.component_item_id.trimmed().isEmpty(); });
        item.bin_location.clear(); // travels in its own collection
        return true;
    };
    const auto keepDocument = [](FinancialDocument &doc, const QJsonObject &object) {
        if (!object.contains(QLatin1String("local_uuid"))) doc.local_uuid = doc.id;
        doc.is_synced = false;
        return true;
    };
    const auto keepExpense = [](ExpenseBill &bill, const QJsonObject &object) {
        if (!object.value(QLatin1String("expense_account_name")).isString())
            bill.expense_account_name.clear();
        return true;
    };
    const auto keepRole = [](StaffRole &role, const QJsonObject &) {
        return !role.id.isEmpty() && !role.name.isEmpty();
    };
    const auto saveCampaign = [&v](PromotionCampaign &c, QString *why) {
        return v.savePromotionCampaign(c, why);
    };
    const auto saveFeedback = [&v](CustomerFeedback &f, QString *why) {
        return v.saveCustomerFeedback(f, why);
    };

    // Every product is written before the first document: each one's cost
    // is read once for all the lines that sell it. Each document goes in
    // as the file holds it, in the restore's scope, moving no stock: the
    // restored products already count what the invoices took. The running
    // totals' triggers are set aside meanwhile: each document's part is
    // summed from the values written (or read back where those cannot be
    // summed exactly), and the totals written once at the end, rather than
    // moved by each one or read again from every document.
    // Each document is made ready (its seals, digests, line costs and
    // outbox payload) on the threads that read the file, and only written
    // here.
    struct ReadyDocument : Restorer::ReadyRow {
        DocumentRestore::Ready document;
    };
    const auto restoreDocuments = [&] {
        if (root.shape(QLatin1String(kDocuments.key)).kind == BackupContent::Kind::Absent) return true;
        DocumentRestore documents(v);
        WriteScope &scope = r.scope();
        if (!documents.readCosts(r.tenant()))
            return r.fail(QStringLiteral("The products' costs could not be read, so nothing was restored."));
        QString reason;
        RunningTotalsAsWritten totals(scope.connection(), r.tenant());
        if (!totals.begin(&reason))
            return r.fail(QStringLiteral("The documents' totals could not be set aside, so nothing was restored."));
        // Written raw as they are read, their change stamps, agreements and
        // running totals made in the same pass.
        if (!documents.begin(scope, r.tenant(), totals, &reason))
            return r.fail(QStringLiteral("The documents could not be written, so nothing was restored."));
        const std::function<bool(FinancialDocument &, const QJsonObject &)> adjust = keepDocument;
        {
            AgreementsAsWritten agreements(scope, r.peer(), kDocuments.table, r.foreignRows());
            if (!r.readyRows<ReadyDocument>(
                    root, kDocuments,
                    [&](const QJsonObject &object) {
                        auto ready = std::make_unique<ReadyDocument>();
                        const auto record = r.readyRecord<FinancialDocument>(object, kDocuments, adjust);
                        ready->taken = record->taken;
                        if (ready->taken) ready->document = documents.prepare(record->row, kQueueForCloud);
                        return ready;
                    },
                    [&](ReadyDocument &ready, QString *why) {
                        qint64 stamp = 0;
                        if (!documents.write(ready.document, &stamp, why)) return false;
                        if (agreements.record(ready.document.row.id, stamp)) return true;
                        *why = QStringLiteral("what it merged could not be recorded.");
                        return false;
                    }))
                return false;
            if (!agreements.finish())
                return r.fail(QStringLiteral("What the documents merged could not be recorded, so nothing was "
                                             "restored."));
        }
        if (!documents.finish(&reason))
            return r.fail(QStringLiteral("The documents could not be written, so nothing was restored."));
        return totals.finish(&reason) ||
               r.fail(QStringLiteral("The documents' totals could not be made again, so nothing was restored."));
    };

    return r.rows<InventoryCategory>(root, kCategories,
                                     reasonSave(&VaultDatabase::saveInventoryCategory, v)) &&
           r.rows<InventoryItem>(root, kInventory, reasonSave(&VaultDatabase::saveInventoryItem, v),
                                 keepProduct, [&r](const InventoryItem &item) { r.products().insert(item.id); }) &&
           r.rows<Customer>(root, kCustomers, reasonSave(&VaultDatabase::saveCustomer, v)) &&
           r.rows<StaffRole>(root, kRoles, plainSave(&VaultDatabase::saveRole, v), keepRole) &&
           r.rows<Department>(root, kDepartments, plainSave(&VaultDatabase::saveDepartment, v)) &&
           r.rows<StaffPosition>(root, kPositions, plainSave(&VaultDatabase::saveStaffPosition, v)) &&
           r.rows<StaffMember>(root, kStaff, reasonSave(&VaultDatabase::saveStaffMember, v)) &&
           restoreDocuments() &&
           r.rows<LedgerAccount>(root, kLedger, plainSave(&VaultDatabase::saveLedgerAccount, v)) &&
           r.rows<Vendor>(root, kVendors, reasonSave(&VaultDatabase::saveVendor, v)) &&
           r.rows<ExpenseBill>(root, kExpenses, reasonSave(&VaultDatabase::saveExpenseBill, v),
                               keepExpense) &&
           r.rows<JournalEntry>(root, kJournals, reasonSave(&VaultDatabase::postJournalEntry, v)) &&
           r.rows<AttendanceRecord>(root, kAttendances, plainSave(&VaultDatabase::saveAttendance, v)) &&
           r.rows<StaffTask>(root, kTasks, plainSave(&VaultDatabase::saveStaffTask, v)) &&
           r.rows<LeaveRequest>(root, kLeave, plainSave(&VaultDatabase::saveLeaveRequest, v)) &&
           r.rows<PayrollPayment>(root, kPayroll, reasonSave(&VaultDatabase::savePayrollPayment, v)) &&
           r.zReports(root) &&
           r.rows<PromotionCampaign>(root, kCampaigns, saveCampaign) &&
           r.rows<CustomerFeedback>(root, kFeedback, saveFeedback);
}

} // namespace

namespace {

bool failWith(QString *error, const QString &message)
{
    if (error) *error = message;
    return false;
}

bool goesOn(const GoOn &goOn, const QString &stage)
{
    return !goOn || goOn(stage);
}

} // namespace

namespace {

const QString kTooLargeForABackup = QStringLiteral(
    "The business holds more than one backup file can carry (over 512 MB once unpacked); no backup was written.");

// How hard the backup is compressed: zlib's best, which the document's
// blocks, deflated on several threads at once, afford within the export's time.
constexpr int kDeflateLevel = 9;

// `"key":value` as the compact writer puts a member of an object.
QByteArray memberText(const QString &key, const QJsonValue &value)
{
    const QByteArray object = QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact);
    return object.mid(1, object.size() - 2);
}

// Each row's change stamp, table by table, and for a row written here from
// another vault's backup, by that vault, the stamp its copy had there and
// the one the write gave it here:
// {"<table>":[["<id>",<stamp>],["<id>",<stamp>,{"<vault>":[<there>,<here>]}],...],...}
// as the compact writer writes it (keys in order). A restore into another
// vault tells by them which rows this copy changed since the two agreed.
bool readRowVersions(sqlite3 *db, const QString &tenant, QByteArray *out)
{
    std::vector<const TableForm *> forms(std::begin(kAllTables), std::end(kAllTables));
    std::sort(forms.begin(), forms.end(),
              [](const TableForm *a, const TableForm *b) { return qstrcmp(a->key, b->key) < 0; });
    QByteArray &text = *out;
    text = "{";
    bool firstTable = true;
    for (const TableForm *form : forms) {
        struct Agreed {
            QString peer;
            qint64 there = 0, here = 0;
        };
        QHash<QString, std::vector<Agreed>> agreed;
        SqlStatement a(db, QStringLiteral("SELECT row_id, peer, peer_stamp, own_stamp FROM %1 WHERE table_name = ? "
                                          "ORDER BY peer;")
                               .arg(QLatin1String(changestamps::kAgreementsTable)));
        if (!a.isValid()) return false;
        a.bind(1, QString::fromLatin1(form->table));
        int step = SQLITE_ROW;
        while ((step = a.step()) == SQLITE_ROW)
            agreed[a.text(0)].push_back({a.text(1), a.int64(2), a.int64(3)});
        if (step != SQLITE_DONE) return false;
        SqlStatement q(db, QStringLiteral("SELECT id, change_stamp FROM %1 WHERE tenant_id = ?;")
                               .arg(QLatin1String(form->table)));
        if (!q.isValid()) return false;
        q.bind(1, tenant);
        if (!firstTable) text += ',';
        firstTable = false;
        rowtext::appendString(text, QLatin1String(form->key));
        text += ":[";
        bool firstRow = true;
        while ((step = q.step()) == SQLITE_ROW) {
            const QString id = q.text(0);
            if (!firstRow) text += ',';
            firstRow = false;
            text += '[';
            rowtext::appendString(text, id);
            text += ',';
            rowtext::appendInteger(text, q.int64(1));
            const auto with = agreed.constFind(id);
            if (with != agreed.constEnd()) {
                text += ",{";
                for (std::size_t i = 0; i < with->size(); ++i) {
                    if (i > 0) text += ',';
                    rowtext::appendString(text, (*with)[i].peer);
                    text += ":[";
                    rowtext::appendInteger(text, (*with)[i].there);
                    text += ',';
                    rowtext::appendInteger(text, (*with)[i].here);
                    text += ']';
                }
                text += '}';
            }
            text += ']';
        }
        if (step != SQLITE_DONE) return false;
        text += ']';
    }
    text += '}';
    return true;
}

// What an export reads of the vault before its read transaction begins.
struct ExportMoment {
    QString tenant, databasePath, currency, exportedAt;
};

const QString kUnreadable = QStringLiteral("The vault could not be read in full; no backup was written.");

// The tables and collections read in the transaction `reader` holds, made
// text and deflated into `out`.
bool readAndDeflate(VaultDatabase &vault, std::optional<ReadConnection> &reader, const ExportMoment &moment,
                    BackupSnapshot *out, QString *error, const GoOn &goOn)
{
    const QString &tenant = moment.tenant;
    // A list operation that cannot read returns a shorter list, not an
    // error: a step that failed anywhere in these reads fails the backup.
    const quint64 faultsBefore = failedSqlStepsOnThisThread();
    if (!goesOn(goOn, QStringLiteral("Reading the business..."))) return failWith(error, QLatin1String(kCancelled));
    BusinessRows rows;
    if (!vault.readBusinessRows(*reader, tenant, &rows)) return failWith(error, kUnreadable);
    // Of the same transaction: a row changed after this read has a larger stamp.
    qint64 mark = 0;
    if (!changestamps::readMark(reader->handle(), &mark)) return failWith(error, kUnreadable);

    QJsonObject root;
    root.insert(QStringLiteral("version"), QLatin1String(kFormatVersion));
    root.insert(QStringLiteral("app_version"), QLatin1String(kAppVersion));
    root.insert(QStringLiteral("exported_at"), moment.exportedAt);
    root.insert(QStringLiteral("change_mark"), mark);
    // Whose stamps the file's are: a restore into another vault reads them
    // against what the two last agreed, not against its own clock.
    QString vaultId;
    if (!changestamps::readVaultId(reader->handle(), &vaultId)) return failWith(error, kUnreadable);
    if (!vaultId.isEmpty()) root.insert(QLatin1String(kVaultIdKey), vaultId);
    root.insert(QStringLiteral("tenant_id"), tenant);
    root.insert(QStringLiteral("currency"), moment.currency);


    if (!goesOn(goOn, QStringLiteral("Reading the stored collections..."))) return failWith(error, QLatin1String(kCancelled));
    for (const char *prefix : kCollectionPrefixes) {
        QString text;
        if (!reader->tryReadSecureValue(QLatin1String(prefix) + tenant, &text))
            return failWith(error, QStringLiteral("The stored %1 could not be read; no backup was written.")
                                       .arg(QLatin1String(prefix).chopped(1)));
        root.insert(QLatin1String(prefix) + QStringLiteral("raw"), text);
    }
    // The business's seal key travels with its data, so that its staff cards
    // (and its other sealed tokens) still prove true on the machine the
    // backup is restored to.
    {
        QString key;
        if (!reader->tryReadSecureValue(QLatin1String(kBusinessSealKeyPrefix) + tenant, &key))
            return failWith(error, QStringLiteral("The business's seal key could not be read; no backup was written."));
        if (!key.isEmpty()) root.insert(QLatin1String(kBusinessSealKeyPrefix) + QStringLiteral("raw"), key);
    }

    // The root is written member by member in the order of its keys, as the
    // compact writer orders an object, each table a row at a time, and the
    // documents, most of a shop, as they are read: neither the rows as JSON
    // nor the text are ever held whole.
    DocumentDeflater deflater(kDeflateLevel);
    bool stopped = false;
    std::vector<std::pair<QString, std::function<bool()>>> members;
    for (const QString &key : root.keys())
        members.emplace_back(key, [&deflater, &root, key] { return deflater.write(memberText(key, root.value(key))); });
    const auto table = [&](const TableForm &form, auto &list) {
        members.emplace_back(QLatin1String(form.key), [&deflater, &form, &list] {
            QByteArray row;
            bool ok = deflater.write(memberText(QLatin1String(form.key), QJsonArray()).chopped(1));
            for (std::size_t i = 0; ok && i < list.size(); ++i)
            {
                row.resize(0);
                rowtext::appendRecord(row, list[i], form.dropped, form.renamed);
                ok = (i == 0 || deflater.write(",", 1)) && deflater.write(row);
            }
            list = {}; // written: its memory goes back before the next table
            return ok && deflater.write("]", 1);
        });
    };
    table(kCategories, rows.categories);
    table(kInventory, rows.inventory);
    table(kSerials, rows.serials);
    table(kCustomers, rows.customers);
    table(kRoles, rows.roles);
    table(kStaff, rows.staff);
    table(kLedger, rows.ledgerAccounts);
    table(kVendors, rows.vendors);
    table(kExpenses, rows.expenses);
    table(kJournals, rows.journals);
    table(kDepartments, rows.departments);
    table(kPositions, rows.positions);
    table(kAttendances, rows.attendances);
    table(kTasks, rows.tasks);
    table(kLeave, rows.leaveRequests);
    table(kPayroll, rows.payroll);
    table(kZReports, rows.zReports);
    table(kCampaigns, rows.campaigns);
    table(kFeedback, rows.feedback);
    QByteArray versions;
    if (!readRowVersions(reader->handle(), tenant, &versions)) return failWith(error, kUnreadable);
    members.emplace_back(QLatin1String(kRowVersionsKey), [&deflater, &versions] {
        const bool ok = deflater.write(memberText(QLatin1String(kRowVersionsKey), QJsonValue()).chopped(4)) &&
                        deflater.write(versions);
        versions = QByteArray();
        return ok;
    });
    members.emplace_back(QLatin1String(kDocuments.key), [&] {
        const QString stage = QStringLiteral("Reading the documents...");
        if (!goesOn(goOn, stage)) {
            stopped = true;
            return false;
        }
        bool ok = deflater.write(memberText(QLatin1String(kDocuments.key), QJsonArray()).chopped(1));
        // Read here as their columns' bytes, turned into text a batch at a
        // time on threads beside this one, and written in the order read.
        DocumentBatchShape shape;
        shape.threads = DocumentDeflater::defaultThreads();
        ok = ok && writeDocumentTexts(
                       vault, *reader, tenant, kDocuments.dropped, kDocuments.renamed, shape,
                       [&deflater](const QByteArray &text) { return deflater.write(text); },
                       [&](qsizetype count) {
                           stopped = count % 5000 == 0 && !goesOn(goOn, stage);
                           return !stopped;
                       });
        return ok && !stopped && deflater.write("]", 1);
    });
    std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    bool written = deflater.write("{", 1);
    for (std::size_t m = 0; written && m < members.size(); ++m)
        written = (m == 0 || deflater.write(",", 1)) && members[m].second();
    // Everything is read: the snapshot is let go of at once. The sales rung
    // up while it was held are all still in the write-ahead log, which no
    // checkpoint could pass meanwhile: the till's connection would fold them
    // into the vault file at its next commit, with the sale waiting. They are
    // folded here instead, on this thread; if the till's connection is at it
    // already, this is skipped.
    reader.reset();
    VaultCore::foldLogOf(moment.databasePath);
    if (stopped) return failWith(error, QLatin1String(kCancelled));
    root = QJsonObject();
    QByteArray compressed;
    written = written && deflater.write("}", 1) && deflater.finish(&compressed);
    if (!written)
        return failWith(error, deflater.tooLarge()
                                   ? kTooLargeForABackup
                                   : QStringLiteral("The backup could not be compressed; no backup was written."));
    // Every row came through the backup's own connection and transaction, so
    // the vault's connection (and its lock, which a sale holds) is not asked
    // again: a read that failed there is counted here.
    if (failedSqlStepsOnThisThread() != faultsBefore) return failWith(error, kUnreadable);
    out->compressed = std::move(compressed);
    out->vault = &vault;
    return true;
}

} // namespace

bool snapshotBackup(VaultDatabase &vault, BackupSnapshot *out, QString *error, const GoOn &goOn,
                    BackupAct act)
{
    if (!out) return failWith(error, QStringLiteral("Invalid output buffer."));
    if (!vault.isOpen()) return failWith(error, QStringLiteral("The vault is not open."));
    // Checked as the export runs, whoever asked for it; nothing is read before.
    if (act == BackupAct::Operator && !operatorHolds(vault, kExportRight, error)) return false;
    ExportMoment moment;
    moment.tenant = vault.currentTenantId();
    moment.databasePath = vault.databasePath();
    moment.currency = vault.loadTenantProfile().base_currency;
    moment.exportedAt = vault.clock().currentUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));

    // One read transaction on a connection of the backup's own: every table
    // and collection is of the moment it began, and the vault's connection
    // and lock stay free for the till meanwhile.
    std::optional<ReadConnection> reader(std::in_place, vault);
    // Read once from end to end: through the page cache rather than mapped,
    // so the file's pages do not count as the program's own memory.
    if (reader->isOpen()) execSql(reader->handle(), "PRAGMA mmap_size = 0;");
    if (!reader->begin()) return failWith(error, kUnreadable);
    // The rest takes the most time and every core it can: it runs on a thread
    // that gives way to the till, this one waiting for it.
    bool read = false;
    runGivingWayToTheTill([&] { read = readAndDeflate(vault, reader, moment, out, error, goOn); });
    return read;
}

bool sealBackup(const BackupSnapshot &snapshot, const QString &passphrase, QByteArray *out, QString *error,
                const GoOn &goOn)
{
    if (!out) return failWith(error, QStringLiteral("Invalid output buffer."));
    if (!snapshot.vault) return failWith(error, QStringLiteral("The vault is not open."));
    if (!goesOn(goOn, QStringLiteral("Writing the backup document..."))) return failWith(error, QLatin1String(kCancelled));
    if (!goesOn(goOn, QStringLiteral("Compressing and sealing the backup..."))) return failWith(error, QLatin1String(kCancelled));
    QByteArray sealed;
    runGivingWayToTheTill([&] { sealed = sealCompressed(snapshot.compressed, passphrase, *snapshot.vault); });
    if (sealed.isEmpty()) return failWith(error, QLatin1String(kSealFailed));
    *out = std::move(sealed);
    return true;
}

bool exportBackup(VaultDatabase &vault, const QString &passphrase, QByteArray *out, QString *error)
{
    if (!out) return failWith(error, QStringLiteral("Invalid output buffer."));
    BackupSnapshot snapshot;
    return snapshotBackup(vault, &snapshot, error) && sealBackup(snapshot, passphrase, out, error);
}

bool openBackup(const VaultCore &vault, const QByteArray &bytes, const QString &passphrase, QJsonObject *root,
                QString *error, const GoOn &goOn)
{
    if (!goesOn(goOn, QStringLiteral("Opening the sealed backup..."))) return failWith(error, QLatin1String(kCancelled));
    QByteArray json;
    if (!openDocument(bytes, passphrase, vault, &json, error)) return false;
    if (!goesOn(goOn, QStringLiteral("Reading the backup document..."))) return failWith(error, QLatin1String(kCancelled));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return failWith(error, QLatin1String(kNotABusinessDocument));
    if (!goesOn(goOn, QStringLiteral("Restoring the records..."))) return failWith(error, QLatin1String(kCancelled));
    if (root) *root = document.object();
    return true;
}

bool openBackup(const VaultCore &vault, const QByteArray &bytes, const QString &passphrase, OpenedBackup *opened,
                QString *error, const GoOn &goOn)
{
    if (!goesOn(goOn, QStringLiteral("Opening the sealed backup...")))
        return failWith(error, QLatin1String(kCancelled));
    OpenedBackup read;
    try {
        QByteArray plain;
        if (!openSealed(bytes, passphrase, vault, &plain, error)) return false;
        if (!goesOn(goOn, QStringLiteral("Reading the backup document...")))
            return failWith(error, QLatin1String(kCancelled));
        if (!read.read(std::move(plain), error)) return false;
    } catch (const std::bad_alloc &) {
        return failWith(error, QLatin1String(kRestoreOutOfMemory));
    }
    if (!goesOn(goOn, QStringLiteral("Restoring the records..."))) return failWith(error, QLatin1String(kCancelled));
    if (opened) *opened = std::move(read);
    return true;
}

RestoreOutcome importBackup(VaultDatabase &vault, const QByteArray &bytes, const QString &passphrase)
{
    OpenedBackup opened;
    RestoreOutcome outcome;
    // Refused before the backup is opened: no password is asked for a
    // restore that could not go in.
    if (!operatorHolds(vault, kRestoreRight, &outcome.error)) return outcome;
    if (!openBackup(vault, bytes, passphrase, &opened, &outcome.error)) return outcome;
    return applyBackup(vault, opened);
}

namespace {
RestoreOutcome applyContent(VaultDatabase &vault, const BackupContent &root);
}

RestoreOutcome applyBackup(VaultDatabase &vault, const QJsonObject &root)
{
    return applyContent(vault, ParsedContent(root));
}

RestoreOutcome applyBackup(VaultDatabase &vault, const OpenedBackup &opened)
{
    return applyContent(vault, StreamedContent(opened));
}

namespace {

// The rows each table of the backup carries, for the progress dialog.
qint64 rowsCarried(const BackupContent &root)
{
    qint64 rows = 0;
    for (const TableForm *form : kAllTables)
        rows += root.shape(QLatin1String(form->key)).rows;
    return rows;
}

// Marks the vault as restoring for as long as it lives.
class RestoreUnderWay {
public:
    explicit RestoreUnderWay(VaultCore &vault) : m_vault(vault) { m_vault.setRestoreUnderWay(true); }
    ~RestoreUnderWay() { m_vault.setRestoreUnderWay(false); }
    RestoreUnderWay(const RestoreUnderWay &) = delete;
    RestoreUnderWay &operator=(const RestoreUnderWay &) = delete;

private:
    VaultCore &m_vault;
};

// The restore itself, on a thread beside the vault's own: every row and
// collection through a writing connection of its own, in one transaction
// with the vault's write turn held throughout. The vault's own thread reads
// the vault as it was meanwhile and hears of the restore (its notices, the
// caches' actions) once it has committed.
RestoreOutcome restoreOnThisThread(VaultDatabase &vault, const BackupContent &root, RestoreProgress *progress)
{
    RestoreOutcome outcome;
    // Every restore passes here: checked as it runs, before the recovery
    // snapshot or any row.
    if (!operatorHolds(vault, kRestoreRight, &outcome.error)) return outcome;
    outcome.error = versionRefusal(root);
    if (!outcome.error.isEmpty()) return outcome;
    outcome.error = shapeRefusal(root);
    if (!outcome.error.isEmpty()) return outcome;
    if (progress) progress->total = rowsCarried(root);
    // The way back, should the restore go wrong in a way the transaction cannot undo.
    if (!vault.createRecoverySnapshotBesideTheTill()) {
        outcome.error = QStringLiteral("A recovery snapshot could not be taken, so nothing was restored.");
        return outcome;
    }
    const QString busy = QStringLiteral("The vault is busy; try the restore again.");
    WriteConnection writer(vault);
    if (!writer.isOpen()) {
        outcome.error = busy;
        return outcome;
    }
    // The turn is taken once a write of the vault's own thread waiting for it
    // has had it; from here the vault's own writes are refused at once
    // rather than wait for the restore's seconds.
    writer.takeTurn();
    const RestoreUnderWay underWay(vault);
    // The till's copy of the catalogue takes the restored products in place
    // after the commit, when there are fewer than it holds.
    std::optional<InventoryTable::CopyInPlace> inPlace;
    if (InventoryTable *products = InventoryTable::of(vault)) inPlace.emplace(*products, writer, vault.currentTenantId());
    std::optional<ReadConnection::OnThisThread> writingThere(std::in_place, writer);

    // Put back only once the scope has committed or rolled back.
    std::optional<RestorePageCache> cache;
    WriteScope scope(vault);
    if (!scope.began(&outcome.error, busy)) return outcome;
    cache.emplace(scope.connection());
    // The whole restore is the act of the operator who began it, checked
    // against the rights they held before its first row: the backup's own
    // roles and staff rows neither lower them halfway (a restore stays whole)
    // nor raise them for the rows that follow. Worked out once, too, rather
    // than again for each of a shop's hundreds of thousands of rows.
    const HeldOperatorRights rights(vault);
    const QString tenant = vault.currentTenantId();
    ChangedRows changed;
    // A backup of this very vault (or of a program that did not name its
    // vault) counts on this vault's own stamps; one of another vault is
    // merged by what the two copies last agreed.
    QString ownId;
    const QString peer = root.value(QLatin1String(kVaultIdKey)).toString();
    const bool foreign = changestamps::readVaultId(scope.connection(), &ownId) && !peer.isEmpty() && peer != ownId;
    ForeignRows foreignRows;
    ChangedRows alike;
    if (foreign ? !readForeignKeeps(scope, tenant, peer, ownId, root, &changed, &alike, &foreignRows)
                : !readChangedRows(scope, tenant, backupMoment(root), backupMark(root), &changed)) {
        outcome.error = QStringLiteral("The vault's rows could not be read, so nothing was restored.");
        return outcome;
    }
    // A backup of another business of this vault keeps out of this one's lists.
    const QString fileTenant = root.value(QLatin1String("tenant_id")).toString();
    bool readable = true;
    const bool othersLists = !fileTenant.isEmpty() && fileTenant != tenant &&
                             businessHeldHere(scope, fileTenant, &readable);
    if (!readable) {
        outcome.error = QStringLiteral("The vault's rows could not be read, so nothing was restored.");
        return outcome;
    }
    Restorer restorer(vault, scope, tenant, outcome, std::move(changed), progress, std::move(alike));
    if (foreign) restorer.agreeWith(peer, &foreignRows);
    if (!restoreTables(restorer, root)) return outcome;

    // Serial units with every field: a sold unit comes back sold, with its
    // sale and warranty, so a return or a warranty claim still finds it.
    const bool serials = root.shape(QLatin1String(kSerials.key)).kind != BackupContent::Kind::Absent;
    const QSet<QString> othersUnits = serials ? restorer.heldByOthers(kSerials) : QSet<QString>();
    if (!outcome.error.isEmpty()) return outcome;
    // A unit belongs to a product of the same file: the export writes both.
    const QSet<QString> &products = restorer.products();
    QString unread;
    restorer.entering(kSerials);
    const bool unitsRead = root.rows(QLatin1String(kSerials.key), [&](const QJsonObject &object) {
        if (!restorer.stepped()) return false;
        ProductSerial unit = ProductSerial::fromJson(object);
        if (unit.item_id.isEmpty() || unit.serial_number.trimmed().isEmpty()) return true;
        unit.tenant_id = restorer.tenant();
        if (!unit.id.isEmpty() && othersUnits.contains(unit.id)) {
            outcome.leftAlone.append(QStringLiteral("%1 \"%2\"").arg(QLatin1String(kSerials.label), unit.serial_number));
            return true;
        }
        if (!products.contains(unit.item_id)) {
            outcome.error = QStringLiteral("The serial unit \"%1\" is of a product the backup does not hold, so "
                                           "nothing was restored.")
                                .arg(unit.serial_number);
            return false;
        }
        QString why;
        if (!restoreSerialUnit(vault, unit, &why)) {
            outcome.error = QStringLiteral("The serial unit \"%1\" could not be restored: %2")
                                .arg(unit.serial_number, why);
            return false;
        }
        return true;
    }, &unread);
    if (!unitsRead) {
        if (outcome.error.isEmpty()) outcome.error = unread;
        return outcome;
    }

    int keptEntries = 0;
    if (othersLists)
        outcome.leftAlone.append(QStringLiteral("the stored lists of another business of this vault"));
    for (const char *prefix : othersLists ? std::vector<const char *>{}
                                          : std::vector<const char *>(std::begin(kCollectionPrefixes),
                                                                      std::end(kCollectionPrefixes))) {
        const QString text = root.value(QLatin1String(prefix) + QStringLiteral("raw")).toString();
        if (text.isEmpty()) continue; // a restore never clears a collection
        // Kept as it was stored, but no number the vault would refuse comes in with it.
        const QJsonDocument stored = QJsonDocument::fromJson(text.toUtf8());
        const QString refusal =
            jsonValueRefusal(stored.isArray() ? QJsonValue(stored.array()) : QJsonValue(stored.object()));
        if (!refusal.isEmpty()) {
            outcome.error = QStringLiteral("The stored %1 could not be restored: %2")
                                .arg(QLatin1String(prefix).chopped(1), refusal);
            return outcome;
        }
        // Merged entry by entry with what the vault holds now: nothing of it goes.
        StoredSetting held;
        const QString key = QLatin1String(prefix) + restorer.tenant();
        if (!vault.readStoredSetting(key, &held) || !held.readable) {
            outcome.error =
                QStringLiteral("The stored %1 could not be read, so nothing was restored.").arg(QLatin1String(prefix).chopped(1));
            return outcome;
        }
        const QString current = held.found ? vault.readSecureValue(key) : QString();
        const QString merged = mergedCollection(current, text, &keptEntries);
        if (held.found && merged == current) continue;
        if (!scope.writeSetting(key, merged)) {
            outcome.error =
                QStringLiteral("The stored %1 could not be restored.").arg(QLatin1String(prefix).chopped(1));
            return outcome;
        }
    }
    // A business that has its own seal key keeps it: replacing it would void
    // every card it has printed. One without a key takes the backup's.
    const QString sealKey = root.value(QLatin1String(kBusinessSealKeyPrefix) + QStringLiteral("raw")).toString();
    if (!sealKey.isEmpty() && !othersLists) {
        StoredSetting own;
        const QString keyName = QLatin1String(kBusinessSealKeyPrefix) + restorer.tenant();
        if (!vault.readStoredSetting(keyName, &own) || (!own.found && !scope.writeSetting(keyName, sealKey))) {
            outcome.error = QStringLiteral("The business's seal key could not be restored.");
            return outcome;
        }
    }
    if (!SyncApply::markResync(scope, restorer.tenant())) {
        outcome.error = QStringLiteral("The restore could not be marked for the cloud, so nothing was restored.");
        return outcome;
    }
    if (foreign && !recordAgreements(scope, restorer.tenant(), peer, foreignRows)) {
        outcome.error = QStringLiteral("The restore could not record what it merged, so nothing was restored.");
        return outcome;
    }
    // The numbers the restored rows carry were handed out where they were
    // made: their marks are raised, as the vault's own connection raises them
    // for each row it writes (the documents' as they were streamed in), and
    // the record of numbers takes them once the restore is in
    // (finishOnVaultThread).
    QString unmarked;
    for (const char *numbered : {"journal_entries", "expenses_bills", "z_reports"})
        if (!markNumbersOfRows(scope.connection(), restorer.tenant(), numbered, &unmarked)) {
            outcome.error =
                QStringLiteral("The restore could not mark the numbers it brought, so nothing was restored.");
            return outcome;
        }
    // The notices go out once the catalogue and the balances are being read
    // again beside the till (below), so the pages that refresh on them find
    // those readings under way rather than read all of it on their thread.
    const WriteScope::Notices notices = scope.takeNotices();
    // The restore's pages stay in the log; the vault's own thread has them
    // folded beside the till once the restore has ended.
    const LogLeftForTheFold fold(scope.connection());
    if (progress && progress->stop.load()) {
        outcome.error = QLatin1String(kCancelled);
        return outcome;
    }
    if (inPlace) inPlace->beforeCommit();
    if (!scope.commit(&outcome.error, QStringLiteral("The restore could not be saved; nothing was changed.")))
        return outcome;
    writingThere.reset();
    if (!inPlace || !inPlace->landed()) vault.readCatalogueAhead(restorer.tenant());
    vault.readBalancesAhead(restorer.tenant());
    WriteScope::Notices all = notices;
    all.dataChanged = all.permissionsChanged = true;
    all.summary = QStringLiteral("Backup restored");
    WriteScope::sendNoticesLater(vault, all);
    outcome.restored = restorer.count();
    outcome.kept = restorer.kept() + keptEntries;
    return outcome;
}

// The restore on the calling thread, memory running out included: thrown
// through the write scope, which rolled the restore back, it is a refusal.
RestoreOutcome restoreCatching(VaultDatabase &vault, const BackupContent &root, RestoreProgress *progress)
{
    try {
        return restoreOnThisThread(vault, root, progress);
    } catch (const std::bad_alloc &) {
        RestoreOutcome outcome;
        outcome.error = QLatin1String(kRestoreOutOfMemory);
        return outcome;
    }
}

// What follows a restore on the vault's own thread, once it has ended.
void finishOnVaultThread(VaultDatabase &vault, const RestoreOutcome &outcome)
{
    if (outcome.restored < 0) return;
    // The restore's commit has asked the vault's log folder for the fold of
    // its pages; asked again here, never waited for. The fold of a shop's
    // restore takes seconds, and this is the window's thread: waiting here
    // held the till that long after the restore had ended, with the fold
    // going ahead of any sale that came due meanwhile. The folder's own
    // fold stands back for a due sale.
    vaultLogFolder(vault).request();
    // Rows came from elsewhere: their numbers count as handed out, and
    // numbering keeps its guard over every number handed out before the
    // restore, should the program end uncleanly.
    holdIssuedNumbers(vault);
}

RestoreOutcome applyContent(VaultDatabase &vault, const BackupContent &root)
{
    RestoreOutcome outcome;
    std::thread writing([&] { outcome = restoreCatching(vault, root, nullptr); });
    writing.join();
    // The vault's notices of the restore, and its caches' actions, now.
    QCoreApplication::sendPostedEvents(&vault, QEvent::MetaCall);
    finishOnVaultThread(vault, outcome);
    return outcome;
}

} // namespace

bool restoreLater(VaultDatabase &vault, std::shared_ptr<const OpenedBackup> opened,
                  std::shared_ptr<RestoreProgress> progress, std::function<void(const RestoreOutcome &)> done)
{
    if (vault.restoreUnderWay()) return false;
    // The till is held from this moment, not from the restore's first row:
    // a sale begun while the snapshot is taken and the file read would be
    // paid and then refused when the restore takes the writer.
    vault.setRestoreUnderWay(true);
    QPointer<VaultDatabase> target(&vault);
    const bool started = vault.startWorkBesideTheTill([&vault, target, opened, progress, done = std::move(done)] {
        RestoreOutcome outcome = restoreCatching(vault, StreamedContent(*opened), progress.get());
        // A restore refused before its first row let go of nothing yet.
        vault.setRestoreUnderWay(false);
        // After the restore's own notices, which were posted before this.
        QMetaObject::invokeMethod(
            &vault,
            [target, outcome, done] {
                if (!target) return;
                finishOnVaultThread(*target, outcome);
                if (done) done(outcome);
            },
            Qt::QueuedConnection);
    });
    if (!started) vault.setRestoreUnderWay(false);
    return started;
}

QString keptSentence(const RestoreOutcome &outcome)
{
    if (outcome.kept <= 0) return QString();
    return QStringLiteral(" %1 changed in this vault after the backup %2 kept as %3.")
        .arg(outcome.kept == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(outcome.kept),
             outcome.kept == 1 ? QStringLiteral("was") : QStringLiteral("were"),
             outcome.kept == 1 ? QStringLiteral("it is") : QStringLiteral("they are"));
}

bool readBackupFile(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return failWith(error, QStringLiteral("Cannot open backup file: ") + path);
    // Looked at before a byte is read: no file is taken into memory whole
    // that no backup could be.
    if (file.size() > kMaxBackupBytes) return failWith(error, QLatin1String(kFileTooLarge));
    QByteArray read = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failWith(error, QStringLiteral("Cannot read backup file %1: %2").arg(path, file.errorString()));
    if (bytes) *bytes = std::move(read);
    return true;
}

RestoreOutcome restoreBackupFile(VaultDatabase &vault, const QString &path, const QString &passphrase)
{
    QByteArray bytes;
    RestoreOutcome outcome;
    if (!operatorHolds(vault, kRestoreRight, &outcome.error)) return outcome;
    if (!readBackupFile(path, &bytes, &outcome.error)) return outcome;
    return importBackup(vault, bytes, passphrase);
}

bool writeBackupBytes(const QString &path, const QByteArray &bytes, QString *error, const GoOn &goOn)
{
    if (!goesOn(goOn, QStringLiteral("Saving the backup file..."))) return failWith(error, QLatin1String(kCancelled));
    // A folder named for the backup that is not there yet is made; one that
    // cannot be made shows as the file that cannot be opened.
    const QFileInfo target(path);
    QDir().mkpath(target.absolutePath());
    // Written beside the target first: the earlier file is only replaced by
    // a complete new one.
    const QString partPath = path + QStringLiteral(".tmp");
    QFile part(partPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failWith(error, QStringLiteral("Cannot open destination file for writing: ") + path);
    bool whole = part.write(bytes) == bytes.size() && part.flush();
#ifdef Q_OS_UNIX
    // On the disk before it takes the old file's place, so a power cut
    // cannot leave an empty backup under the old name.
    whole = whole && ::fsync(part.handle()) == 0;
#endif
    part.close();
    whole = whole && part.error() == QFileDevice::NoError;
    if (!whole) {
        part.remove();
        return failWith(error, QStringLiteral("Disk write failed while saving encrypted backup: ") + path);
    }
    // The last moment a Cancel still leaves the old file as it was.
    if (!goesOn(goOn, QStringLiteral("Finishing the backup file..."))) {
        part.remove();
        return failWith(error, QLatin1String(kCancelled));
    }
    // Renamed over the old file in one step: at every moment the name holds
    // either the old backup or the new one.
    std::error_code renamed;
    std::filesystem::rename(std::filesystem::path(partPath.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), renamed);
    if (renamed) {
        QFile::remove(partPath);
        return failWith(error, QStringLiteral("Failed to finalize backup file: ") + path);
    }
    return true;
}

bool writeBackupFile(VaultDatabase &vault, const QString &path, const QString &passphrase, QString *error)
{
    QByteArray bytes;
    return exportBackup(vault, passphrase, &bytes, error) && writeBackupBytes(path, bytes, error);
}

} // namespace solvanta::backup
