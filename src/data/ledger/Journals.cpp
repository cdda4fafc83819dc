#include "data/ledger/Journals.h"

#include "data/store/SequenceNumbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <sqlite3.h>

#include <cmath>

namespace solvanta {

Journals::Journals(const DataContext &ctx) : m_core(ctx.core) {}

namespace {

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

QJsonArray linesToJson(const QList<JournalLine> &lines)
{
    QJsonArray array;
    for (const JournalLine &l : lines) {
        // QJsonObject keeps its keys sorted, which is the stored order
        // (account_code, account_name, credit, debit, memo).
        QJsonObject o;
        o.insert(QStringLiteral("account_code"), l.account_code);
        o.insert(QStringLiteral("account_name"), l.account_name);
        o.insert(QStringLiteral("credit"), l.credit);
        o.insert(QStringLiteral("debit"), l.debit);
        o.insert(QStringLiteral("memo"), l.memo);
        array.append(o);
    }
    return array;
}

bool isConstraintFailure(int rc)
{
    return (rc & 0xff) == SQLITE_CONSTRAINT;
}

} // namespace

QString Journals::nextLedgerReference(const QString &tenantId, const QString &prefix)
{
    const QString month = m_core.today().toString(QStringLiteral("yyyyMM"));
    const QString upper = prefix.toUpper();
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.connection()) return upper + QLatin1Char('-') + month + QStringLiteral("-0001");
    if (prefix == QLatin1String("JRN")) {
        // A failed lookup counts as no number used yet; the unique index still
        // refuses a number that would repeat.
        const qint64 highest =
            highestSequence(m_core.connection(), "journal_entries", "entry_number", tenantId, prefix);
        return QStringLiteral("JRN-") + padSequence(highest + 1);
    }
    const QString stem = upper + QLatin1Char('-') + month;
    const qint64 highest =
        highestSequence(m_core.connection(), "expenses_bills", "ref_number", tenantId, stem);
    return stem + QLatin1Char('-') + padSequence(highest + 1);
}

bool Journals::prepareJournalEntry(JournalEntry &e, QString *error)
{
    double debit = 0.0;
    double credit = 0.0;
    for (const JournalLine &l : e.lines) {
        debit += l.debit;
        credit += l.credit;
    }
    e.total_debit = debit;
    e.total_credit = credit;
    // Checked before anything is looked up or written; the small epsilon keeps
    // a gap of exactly the tolerance (100 against 99.98) on the accepted side.
    if (e.lines.size() < 2) {
        if (error) *error = QStringLiteral("A journal entry needs at least two lines.");
        return false;
    }
    if (std::abs(debit - credit) > kJournalBalanceTolerance + 1e-9) {
        if (error)
            *error =
                QStringLiteral("Debits and credits do not balance: debits %1, credits %2 (difference %3).")
                    .arg(money(debit), money(credit), money(std::abs(debit - credit)));
        return false;
    }
    if (debit <= 0.0) {
        if (error) *error = QStringLiteral("A journal entry needs a debit total above 0.");
        return false;
    }
    if (e.tenant_id.isEmpty()) e.tenant_id = m_core.currentTenantId();
    if (e.id.isEmpty()) e.id = VaultCore::newUuid();
    if (e.entry_number.isEmpty()) e.entry_number = nextLedgerReference(e.tenant_id, QStringLiteral("JRN"));
    if (e.entry_date.isEmpty()) e.entry_date = m_core.todayIso();
    if (e.created_at.isEmpty()) e.created_at = m_core.nowIso();
    return true;
}

bool Journals::writeJournalRow(WriteScope &scope, const JournalEntry &e, bool enqueue, QString *error)
{
    const QJsonArray lines = linesToJson(e.lines);
    const QString context = QStringLiteral("jrn:") + e.id;
    const QString linesText = QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact));
    bool memoOk = true;
    bool linesOk = true;
    const QString memoEnc = m_core.encryptField(e.memo, context, &memoOk);
    const QString linesEnc = m_core.encryptField(linesText, context, &linesOk);
    if (!memoOk || !linesOk) {
        if (error) *error = QStringLiteral("The journal entry could not be encrypted.");
        return false;
    }
    SqlStatement stmt(
        scope.connection(),
        "INSERT INTO journal_entries (id, tenant_id, entry_number, entry_date, memo_enc, source, "
        "lines_enc, total_debit, total_credit, is_reconciled, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET entry_number = excluded.entry_number, "
        "entry_date = excluded.entry_date, memo_enc = excluded.memo_enc, source = excluded.source, "
        "lines_enc = excluded.lines_enc, total_debit = excluded.total_debit, "
        "total_credit = excluded.total_credit, is_reconciled = excluded.is_reconciled;");
    stmt.bind(1, e.id).bind(2, e.tenant_id).bind(3, e.entry_number).bind(4, e.entry_date).bind(5, memoEnc);
    stmt.bind(6, e.source).bind(7, linesEnc).bind(8, e.total_debit).bind(9, e.total_credit);
    stmt.bind(10, e.is_reconciled).bind(11, e.created_at);
    const int rc = stmt.step();
    if (rc != SQLITE_DONE) {
        if (error)
            *error = isConstraintFailure(rc)
                         ? QStringLiteral("Journal number %1 is already used.").arg(e.entry_number)
                         : QStringLiteral("The journal entry could not be saved.");
        return false;
    }
    if (enqueue) {
        QJsonObject payload;
        payload.insert(QStringLiteral("id"), e.id);
        payload.insert(QStringLiteral("entry_number"), e.entry_number);
        payload.insert(QStringLiteral("entry_date"), e.entry_date);
        payload.insert(QStringLiteral("total_debit"), e.total_debit);
        payload.insert(QStringLiteral("total_credit"), e.total_credit);
        payload.insert(QStringLiteral("lines"), lines);
        if (!scope.enqueueOutbox(e.tenant_id, QStringLiteral("journal_entry"), e.id, e.id,
                                 QStringLiteral("upsert"), payload)) {
            if (error) *error = QStringLiteral("The journal entry could not be queued for sync.");
            return false;
        }
    }
    return true;
}

bool Journals::postJournalEntry(const JournalEntry &entry, bool enqueue, QString *error)
{
    JournalEntry e = entry;
    if (!prepareJournalEntry(e, error)) return false;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The journal entry could not be saved."))) return false;
    if (!writeJournalRow(scope, e, enqueue, error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Posted journal ") + e.entry_number);
    return scope.commit(error, QStringLiteral("The journal entry could not be saved."));
}

std::vector<JournalEntry> Journals::listJournalEntries(const QString &tenantId)
{
    std::vector<JournalEntry> out;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.connection()) return out;
    SqlStatement q(
        m_core.connection(),
        "SELECT id, tenant_id, entry_number, entry_date, memo_enc, source, lines_enc, total_debit, "
        "total_credit, is_reconciled, created_at FROM journal_entries WHERE tenant_id = ? "
        "ORDER BY entry_date DESC, created_at DESC;");
    q.bind(1, tenantId);
    while (q.next()) {
        JournalEntry e;
        e.id = q.text(0);
        e.tenant_id = q.text(1);
        e.entry_number = q.text(2);
        e.entry_date = q.text(3);
        const QString context = QStringLiteral("jrn:") + e.id;
        e.memo = m_core.decryptField(q.text(4), context);
        e.source = q.text(5);
        const QJsonDocument doc = QJsonDocument::fromJson(m_core.decryptField(q.text(6), context).toUtf8());
        if (doc.isArray()) {
            const QJsonArray array = doc.array();
            for (const QJsonValue &v : array)
                e.lines.append(JournalLine::fromJson(v.toObject()));
        }
        e.total_debit = q.real(7);
        e.total_credit = q.real(8);
        e.is_reconciled = q.integer(9) != 0;
        e.created_at = q.text(10);
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace solvanta
