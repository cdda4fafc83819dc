// The record of numbers already handed out. Receipts and invoices are printed
// the moment they commit, so a number must never come back, not even after
// the vault was restored from an older snapshot. A temporary trigger reports
// every document number the connection writes, and numbering starts above
// the record in "solvanta_vault.numbers".
//
// Numbers are reserved in blocks: when a commit writes a number above the
// recorded top, the commit hook records the top of a new block (the number
// plus kNumberBlock - 1) and flushes it before the commit completes; the
// numbers inside the block then commit without touching the record. A record
// that cannot be written fails the commit. A clean close lowers the record to
// the highest number actually committed, so numbering goes on without a gap.
//
// Every commit also raises, inside its own transaction, the series' mark in
// the table "issued_number_marks", so the database itself holds the highest
// number it committed. After an unclean end (a kill, a power cut) the next
// open starts above that mark instead of above the reserved top: no gap. The
// record keeps a floor beside the tops: the numbers known handed out whatever
// the database says. It rises to the tops when the database can no longer be
// trusted to hold every number it committed (recovered from a snapshot, a
// backup restored), so after such a vault an unclean end keeps the gap rather
// than give a printed number again.
//
// The file holds two slots written in turn, each a header line
// "SDNM1 <generation> <length> <sha256 of the payload>" and a JSON payload
// {tenant: {series: top}, "#floor": {tenant: {series: floor}}} (a record
// without the floor counts its tops as the floor). A write goes to the older
// slot and is flushed once (no rename, no folder flush), so a sale pays one
// flush for it; a write torn by a crash leaves the other slot, which still
// holds every number whose commit completed.
#include "vault/IssuedNumbers.h"
#include "vault/BusinessScope.h"
#include "vault/VaultCore.h"
#include "vault/VaultBackground.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace solvanta {

void IssuedNumberHook::note(VaultCore *vault, const QString &tenantId, const QString &series, qint64 sequence)
{
    // The trigger raised the mark with the row: only the record is left.
    notePending(*vault, tenantId, series, sequence);
}

namespace {

constexpr qint64 kSlotBytes = 64 * 1024;
// Numbers reserved by one flushed write of the record.
constexpr qint64 kNumberBlock = 50;
constexpr char kSlotMagic[] = "SDNM1";
// The payload's key of the floors; no tenant id starts with '#'.
constexpr char kFloorKey[] = "#floor";

// A series' mark raised to a number, never lowered: the one statement of
// the numbers noted by hand and of a writer's marks raised at once.
constexpr const char *kRaiseMark =
    "INSERT INTO issued_number_marks (tenant_id, series, top) VALUES (?, ?, ?) "
    "ON CONFLICT (tenant_id, series) DO UPDATE SET top = max(top, excluded.top);";

constexpr const char *kMarksTable =
    "CREATE TABLE IF NOT EXISTS main.issued_number_marks (tenant_id TEXT NOT NULL, series TEXT NOT NULL, "
    "top INTEGER NOT NULL, PRIMARY KEY (tenant_id, series)) WITHOUT ROWID;";

// The payload of a slot, or nothing when the slot is empty or torn.
bool readSlot(const QByteArray &slot, qint64 *generation, QByteArray *payload)
{
    const qsizetype lineEnd = slot.indexOf('\n');
    if (lineEnd < 0) return false;
    const QList<QByteArray> header = slot.left(lineEnd).split(' ');
    if (header.size() != 4 || header[0] != kSlotMagic) return false;
    bool okGeneration = false, okLength = false;
    *generation = header[1].toLongLong(&okGeneration);
    const qint64 length = header[2].toLongLong(&okLength);
    if (!okGeneration || !okLength || length < 0 || lineEnd + 1 + length > slot.size()) return false;
    *payload = slot.mid(lineEnd + 1, length);
    return sha256Hex(*payload).toLatin1() == header[3];
}

QString numberKey(const QString &tenantId, const QString &series)
{
    return tenantId + QChar(0x1f) + series;
}

// {tenant: {series: sequence}} into "tenant\x1fseries" -> sequence.
void readNumbers(const QJsonObject &tenants, QHash<QString, qint64> *into)
{
    for (auto t = tenants.begin(); t != tenants.end(); ++t) {
        if (t.key() == QLatin1String(kFloorKey)) continue;
        const QJsonObject series = t.value().toObject();
        for (auto s = series.begin(); s != series.end(); ++s) {
            // Numbers beyond what a JSON number holds exactly are written as text.
            const QJsonValue v = s.value();
            const qint64 sequence = v.isString() ? v.toString().toLongLong() : qint64(v.toDouble());
            if (sequence > 0 && sequence < kNumberSequenceLimit) into->insert(numberKey(t.key(), s.key()), sequence);
        }
    }
}

QJsonObject writeNumbers(const QHash<QString, qint64> &numbers)
{
    QJsonObject tenants;
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        const qsizetype split = it.key().indexOf(QChar(0x1f));
        const QString tenant = it.key().left(split);
        QJsonObject series = tenants.value(tenant).toObject();
        constexpr qint64 kExactInDouble = qint64(1) << 53;
        series.insert(it.key().mid(split + 1), it.value() < kExactInDouble ? QJsonValue(double(it.value()))
                                                                           : QJsonValue(QString::number(it.value())));
        tenants.insert(tenant, series);
    }
    return tenants;
}

// solvanta_number_issued(tenant, series, sequence), called by the trigger.
void numberIssued(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc == 3) {
        auto *vault = static_cast<VaultCore *>(sqlite3_user_data(context));
        const auto text = [&](int i) {
            const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(argv[i]));
            return bytes ? QString::fromUtf8(bytes, sqlite3_value_bytes(argv[i])) : QString();
        };
        IssuedNumberHook::note(vault, text(0), text(1), sqlite3_value_int64(argv[2]));
    }
    sqlite3_result_null(context);
}

// What a trigger runs for a written number: it tells the connection (for the
// record) and raises the series' mark in the same transaction as the row.
QString issuedBody(const QString &series, const QString &sequence)
{
    return QStringLiteral("BEGIN SELECT solvanta_number_issued(NEW.tenant_id, %1, %2); "
                          "INSERT INTO issued_number_marks (tenant_id, series, top) "
                          "SELECT NEW.tenant_id, %1, %2 WHERE %2 > 0 AND %2 < %3 AND %1 <> '' "
                          "ON CONFLICT (tenant_id, series) DO UPDATE SET top = max(top, excluded.top); END;")
        .arg(series, sequence, QString::number(kNumberSequenceLimit));
}

// A numbered table, the column of its numbers, and whether its series is the
// number's text before the first '-' (the documents, as the numbering index
// reads it) or the table and the number's text before its trailing digits.
struct NumberedTable {
    const char *table;
    const char *column;
    bool byFirstDash;
};
constexpr NumberedTable kNumberedTables[] = {
    {"documents", "doc_number", true},
    {"journal_entries", "entry_number", false},
    {"expenses_bills", "ref_number", false},
    {"z_reports", "z_number", false},
};

// The series and sequence of a row's number, read from `row` ("NEW." in a
// trigger, nothing in a query over the table).
QString sequenceOf(const NumberedTable &t, const QString &row)
{
    return QStringLiteral("CAST(substr(%1%2, length(rtrim(%1%2, '0123456789')) + 1) AS INTEGER)")
        .arg(row, QString::fromLatin1(t.column));
}

QString seriesOf(const NumberedTable &t, const QString &row)
{
    if (t.byFirstDash)
        return QStringLiteral("substr(%1%2, 1, instr(%1%2, '-') - 1)").arg(row, QString::fromLatin1(t.column));
    return QStringLiteral("('%1:' || rtrim(rtrim(%2%3, '0123456789'), '-'))")
        .arg(QString::fromLatin1(t.table), row, QString::fromLatin1(t.column));
}

// The document triggers reuse the series and sequence expressions of the
// numbering index: the text before the first '-' and the trailing digits.
// The other numbered tables' series is the table and the number's text
// before its trailing digits ("journal_entries:JRN",
// "expenses_bills:BILL-202612", "z_reports:Z"), as each numbers from the
// highest of that stem.
QString watchTableScript(const NumberedTable &t)
{
    const QString row = QStringLiteral("NEW.");
    const QString body = issuedBody(seriesOf(t, row), sequenceOf(t, row));
    if (t.byFirstDash)
        return QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS solvanta_issued_on_insert AFTER INSERT ON "
                              "main.%1 ")
                   .arg(QString::fromLatin1(t.table)) +
               body +
               QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS solvanta_issued_on_update AFTER UPDATE OF %1 "
                              "ON main.%2 ")
                   .arg(QString::fromLatin1(t.column), QString::fromLatin1(t.table)) +
               body;
    QString script;
    for (const char *when : {"INSERT", "UPDATE OF"}) {
        const bool update = QByteArray(when) != "INSERT";
        script += QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS solvanta_issued_%1_%2 AFTER %3 %4 ON main.%1 ")
                      .arg(QString::fromLatin1(t.table), update ? QStringLiteral("update") : QStringLiteral("insert"),
                           QString::fromLatin1(when), update ? QString::fromLatin1(t.column) : QString()) +
                  body;
    }
    return script;
}

} // namespace

QString VaultCore::numberSeriesKey(const char *table, const QString &stem)
{
    return QString::fromLatin1(table) + QLatin1Char(':') + stem;
}

QString VaultCore::numbersFilePath() const
{
    return QDir(m_dataFolder).filePath(QLatin1String(kVaultNumbersFileName));
}

bool VaultCore::loadIssuedNumbers()
{
    m_issuedNumbers.clear();
    m_reservedNumbers.clear();
    QHash<QString, qint64> &floors = Background::of(*this).numberFloors;
    floors.clear();
    m_issuedGeneration = 0;
    QFile file(numbersFilePath());
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray newest;
    for (int slot = 0; slot < 2; ++slot) {
        file.seek(slot * kSlotBytes);
        qint64 generation = 0;
        QByteArray payload;
        if (readSlot(file.read(kSlotBytes), &generation, &payload) && generation > m_issuedGeneration) {
            m_issuedGeneration = generation;
            newest = payload;
        }
    }
    const QJsonObject tenants = QJsonDocument::fromJson(newest).object();
    readNumbers(tenants, &m_issuedNumbers);
    // Whatever was reserved may have been handed out before the last stop;
    // how much of it was is settled once the database is open.
    m_reservedNumbers = m_issuedNumbers;
    if (tenants.contains(QLatin1String(kFloorKey)))
        readNumbers(tenants.value(QLatin1String(kFloorKey)).toObject(), &floors);
    else
        floors = m_issuedNumbers;
    return true;
}

bool VaultCore::writeIssuedNumbers(const QHash<QString, qint64> &numbers)
{
    QJsonObject tenants = writeNumbers(numbers);
    // The floor: what is known handed out, never above the tops.
    const QHash<QString, qint64> &known = Background::of(*this).numberFloors;
    QHash<QString, qint64> floors;
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        floors.insert(it.key(), std::min(it.value(), std::max(known.value(it.key(), 0),
                                                              m_issuedNumbers.value(it.key(), 0))));
    tenants.insert(QLatin1String(kFloorKey), writeNumbers(floors));
    const QByteArray payload = QJsonDocument(tenants).toJson(QJsonDocument::Compact);
    const qint64 generation = m_issuedGeneration + 1;
    const QByteArray slot = QByteArray(kSlotMagic) + ' ' + QByteArray::number(generation) + ' ' +
                            QByteArray::number(payload.size()) + ' ' + sha256Hex(payload).toLatin1() + '\n' +
                            payload;
    if (slot.size() > kSlotBytes) return false;

    const QByteArray path = QFile::encodeName(numbersFilePath());
    bool created = false;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        created = true;
    else if (errno == EEXIST)
        fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const off_t offset = off_t((generation % 2) * kSlotBytes);
    bool written = ::pwrite(fd, slot.constData(), size_t(slot.size()), offset) == slot.size();
    written = written && ::fdatasync(fd) == 0;
    ::close(fd);
    if (!written || (created && !vaultfiles::syncFolder(m_dataFolder))) return false;
    m_issuedGeneration = generation;
    return true;
}

bool VaultCore::watchIssuedNumbers()
{
    if (sqlite3_create_function_v2(m_db, "solvanta_number_issued", 3, SQLITE_UTF8 | SQLITE_DIRECTONLY, this,
                                   &numberIssued, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_exec(m_db, kMarksTable, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    QString script;
    for (const NumberedTable &t : kNumberedTables)
        script += watchTableScript(t);
    return sqlite3_exec(m_db, script.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool IssuedNumberHook::notePending(VaultCore &vault, const QString &tenantId, const QString &series,
                                   qint64 sequence)
{
    if (sequence <= 0 || sequence >= kNumberSequenceLimit || series.isEmpty()) return false;
    const QString key = numberKey(tenantId, series);
    if (sequence > vault.m_pendingNumbers.value(key, 0)) vault.m_pendingNumbers.insert(key, sequence);
    return true;
}

void VaultCore::noteIssuedNumber(const QString &tenantId, const QString &series, qint64 sequence)
{
    if (!IssuedNumberHook::notePending(*this, tenantId, series, sequence)) return;
    QHash<QString, qint64> &unmarked = Background::of(*this).unmarkedNumbers;
    const QString key = numberKey(tenantId, series);
    if (sequence > unmarked.value(key, 0)) unmarked.insert(key, sequence);
}

qint64 VaultCore::issuedNumberMark(const QString &tenantId, const QString &series) const
{
    QMutexLocker lock(&m_mutex);
    return m_issuedNumbers.value(numberKey(tenantId, series), 0);
}

int VaultCore::onCommit(void *self)
{
    auto *vault = static_cast<VaultCore *>(self);
    // Nothing is committed to a file opened with its check on the worker
    // before that check has passed; a commit that comes first waits for it.
    Background *bg = vault->m_background.get();
    if (bg && bg->openCheck.load() != int(Background::OpenCheck::Settled) && vault->m_db &&
        sqlite3_txn_state(vault->m_db, "main") == SQLITE_TXN_WRITE &&
        bg->waitForOpenCheck() != Background::OpenCheck::Settled) {
        vault->m_pendingNumbers.clear();
        Background::of(*vault).unmarkedNumbers.clear();
        return 1;
    }
    if (!vault->m_pendingNumbers.isEmpty()) {
        QHash<QString, qint64> reserved = vault->m_reservedNumbers;
        bool beyondReserve = false;
        for (auto it = vault->m_pendingNumbers.cbegin(); it != vault->m_pendingNumbers.cend(); ++it) {
            if (it.value() > reserved.value(it.key(), 0)) {
                reserved.insert(it.key(), std::min(it.value() + kNumberBlock - 1, kNumberSequenceLimit - 1));
                beyondReserve = true;
            }
        }
        if (beyondReserve) {
            // Not recorded, not committed: the commit turns into a rollback.
            if (!vault->writeIssuedNumbers(reserved)) {
                vault->m_pendingNumbers.clear();
                Background::of(*vault).unmarkedNumbers.clear();
                return 1;
            }
            vault->m_reservedNumbers = reserved;
        }
        for (auto it = vault->m_pendingNumbers.cbegin(); it != vault->m_pendingNumbers.cend(); ++it)
            if (it.value() > vault->m_issuedNumbers.value(it.key(), 0))
                vault->m_issuedNumbers.insert(it.key(), it.value());
        vault->m_pendingNumbers.clear();
        Background::of(*vault).unmarkedNumbers.clear();
    }
    vault->noteCommitForIdle();
    return 0;
}

void VaultCore::settleIssuedNumbers()
{
    QHash<QString, qint64> &floors = Background::of(*this).numberFloors;
    if (m_reservedNumbers == m_issuedNumbers && floors == m_issuedNumbers) return;
    // A failed write only leaves the reserve on record: a gap at the next start.
    floors = m_issuedNumbers;
    if (writeIssuedNumbers(m_issuedNumbers)) m_reservedNumbers = m_issuedNumbers;
}

bool IssuedNumberHook::recordPendingMarks(VaultCore &vault)
{
    // A number a trigger noted raised its mark with its row; only those noted
    // by hand (the registers kept in settings) are written here.
    const QHash<QString, qint64> &unmarked = VaultCore::Background::of(vault).unmarkedNumbers;
    if (unmarked.isEmpty()) return true;
    SqlStatement &upsert = vault.preparedStatement(QString::fromLatin1(kRaiseMark));
    for (auto it = unmarked.cbegin(); it != unmarked.cend(); ++it) {
        const qsizetype split = it.key().indexOf(QChar(0x1f));
        const QString tenant = it.key().left(split);
        // The marks table keeps no row check of its own (its other rows are
        // copied from checked rows): the business of a register's number is
        // judged here as the check would judge the row.
        if (!businessscope::rowMayBeWritten(vault, tenant.toUtf8())) return false;
        upsert.reset();
        upsert.bind(1, tenant).bind(2, it.key().mid(split + 1)).bind(3, it.value());
        if (!upsert.exec()) return false;
    }
    return true;
}

void IssuedNumberHook::noteDatabaseMissing(VaultCore &vault, bool missing)
{
    VaultCore::Background::of(vault).databaseWasMissing = missing;
}

void IssuedNumberHook::followCommittedNumbers(VaultCore &vault)
{
    VaultCore::Background &bg = VaultCore::Background::of(vault);
    if (vault.m_recovery.recovered || bg.databaseWasMissing) {
        // An older copy of the file, or none: it may lack numbers already printed.
        for (auto it = vault.m_reservedNumbers.cbegin(); it != vault.m_reservedNumbers.cend(); ++it)
            if (it.value() > vault.m_issuedNumbers.value(it.key(), 0))
                vault.m_issuedNumbers.insert(it.key(), it.value());
        hold(vault);
        return;
    }
    // After a clean close the tops are the floors; otherwise the database says
    // how far into each reserved block the numbers went.
    SqlStatement mark(vault.m_db, "SELECT top FROM issued_number_marks WHERE tenant_id = ? AND series = ?;");
    if (!mark.isValid()) return;
    for (auto it = vault.m_reservedNumbers.cbegin(); it != vault.m_reservedNumbers.cend(); ++it) {
        const qint64 floor = bg.numberFloors.value(it.key(), 0);
        if (it.value() <= floor) continue;
        const qsizetype split = it.key().indexOf(QChar(0x1f));
        mark.reset();
        mark.bind(1, it.key().left(split)).bind(2, it.key().mid(split + 1));
        qint64 committed = 0;
        const int rc = mark.step();
        if (rc == SQLITE_ROW)
            committed = mark.int64(0);
        else if (rc != SQLITE_DONE)
            continue; // unreadable: the reserved top stands
        vault.m_issuedNumbers.insert(it.key(), std::clamp(committed, floor, it.value()));
    }
}

void IssuedNumberHook::adoptMarks(VaultCore &vault)
{
    QMutexLocker lock(&vault.m_mutex);
    if (!vault.m_db) return;
    // Each number the database marks was committed, so it counts as handed
    // out; it is reserved as well, so the record never holds a top below
    // what it has handed out. A mark that cannot be read leaves the record
    // as it was.
    SqlStatement marks(vault.m_db, "SELECT tenant_id, series, top FROM issued_number_marks;");
    while (marks.step() == SQLITE_ROW) {
        const qint64 top = marks.int64(2);
        if (top <= 0 || top >= kNumberSequenceLimit) continue;
        const QString key = numberKey(marks.text(0), marks.text(1));
        if (top > vault.m_issuedNumbers.value(key, 0)) vault.m_issuedNumbers.insert(key, top);
        if (top > vault.m_reservedNumbers.value(key, 0)) vault.m_reservedNumbers.insert(key, top);
    }
}

void IssuedNumberHook::hold(VaultCore &vault)
{
    QMutexLocker lock(&vault.m_mutex);
    if (!vault.m_db) return;
    QHash<QString, qint64> &floors = VaultCore::Background::of(vault).numberFloors;
    bool raised = false;
    const auto raise = [&](const QHash<QString, qint64> &numbers) {
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
            if (it.value() > floors.value(it.key(), 0)) {
                floors.insert(it.key(), it.value());
                raised = true;
            }
    };
    raise(vault.m_reservedNumbers);
    raise(vault.m_issuedNumbers);
    // A failed write leaves the older floor on record; the next block's write
    // carries the raised one.
    if (raised) vault.writeIssuedNumbers(vault.m_reservedNumbers);
}

void holdIssuedNumbers(VaultCore &vault)
{
    IssuedNumberHook::adoptMarks(vault);
    IssuedNumberHook::hold(vault);
}

bool markNumbersOfRows(sqlite3 *db, const QString &tenantId, const char *table, QString *error)
{
    const auto t = std::find_if(std::begin(kNumberedTables), std::end(kNumberedTables),
                                [table](const NumberedTable &n) { return qstrcmp(n.table, table) == 0; });
    if (t == std::end(kNumberedTables) || t->byFirstDash) {
        if (error) *error = QStringLiteral("%1 is not a numbered table of its own.").arg(QLatin1String(table));
        return false;
    }
    // The series and sequence expressions are the triggers' own.
    const QString row;
    SqlStatement mark(db, QStringLiteral("INSERT INTO issued_number_marks (tenant_id, series, top) "
                                         "SELECT tenant_id, series, max(sequence) FROM (SELECT tenant_id, "
                                         "%1 AS series, %2 AS sequence FROM main.%3 WHERE tenant_id = ?) "
                                         "WHERE sequence > 0 AND sequence < %4 AND series <> '' GROUP BY series "
                                         "ON CONFLICT (tenant_id, series) DO UPDATE SET top = max(top, excluded.top);")
                              .arg(seriesOf(*t, row), sequenceOf(*t, row), QString::fromLatin1(t->table),
                                   QString::number(kNumberSequenceLimit)));
    mark.bind(1, tenantId);
    if (mark.exec()) return true;
    if (error) *error = mark.errorText();
    return false;
}

bool raiseNumberMarks(sqlite3 *db, const QString &tenantId, const QHash<QByteArray, qint64> &tops, QString *error)
{
    if (tops.isEmpty()) return true;
    SqlStatement raise(db, kRaiseMark);
    for (auto it = tops.cbegin(); it != tops.cend(); ++it) {
        raise.reset();
        raise.bind(1, tenantId).bindUtf8(2, it.key()).bind(3, it.value());
        if (!raise.exec()) {
            if (error) *error = raise.errorText();
            return false;
        }
    }
    return true;
}

bool documentNumberMark(QByteArrayView number, QByteArrayView *series, qint64 *sequence)
{
    // substr(n, 1, instr(n, '-') - 1): nothing without a '-'. The number is
    // UTF-8, where a '-' byte is only ever the character.
    const qsizetype dash = number.indexOf('-');
    *series = dash < 0 ? QByteArrayView() : number.first(dash);
    // CAST(the trailing digits AS INTEGER): none is 0, and a run too long
    // for 64 bits is the largest integer, as SQLite casts it.
    qsizetype digits = number.size();
    while (digits > 0 && number[digits - 1] >= '0' && number[digits - 1] <= '9')
        --digits;
    qint64 value = 0;
    for (qsizetype i = digits; i < number.size(); ++i) {
        const int digit = number[i] - '0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            value = std::numeric_limits<qint64>::max();
            break;
        }
        value = value * 10 + digit;
    }
    *sequence = value;
    return value > 0 && value < kNumberSequenceLimit && !series->isEmpty();
}

void VaultCore::onRollback(void *self)
{
    auto *vault = static_cast<VaultCore *>(self);
    vault->m_pendingNumbers.clear();
    Background::of(*vault).unmarkedNumbers.clear();
    vault->m_cachedSettings.clear();
}

} // namespace solvanta
