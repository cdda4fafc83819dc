/*
 * Appends a bracketed mark to a memo and parses it off again, so a record's kind, status and date
 * survive a trip through a file. Both writers run their new mark through the matching reader first
 * and return the memo unchanged if it fails. The readers change the memo and the output struct
 * only after every check has passed. Kind and status are checked for shape alone; whether they
 * suit the transaction is left to the caller, as readIifSale does.
 */
#include "services/interchange/DocumentMark.h"

#include "records/Accounting.h"
#include "records/Documents.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace solvanta {

namespace {

const QLatin1String kMarkStart("[Solvanta Desk: ");

bool isWord(const QString &text)
{
    if (text.isEmpty() || text.size() > 40) return false;
    for (const QChar c : text)
        if (!(c.isLower() && c.unicode() < 128) && c != u'_') return false;
    return true;
}

// The three parts of a mark at the end of `memo`, and where it starts;
// false when it ends in none.
bool markParts(const QString &memo, QString *kind, QString *status, QString *when, qsizetype *start)
{
    // The mark must open the memo or follow whitespace, and only whitespace may come after it.
    // With two marks in a row, the last one is taken and the earlier stays in the text.
    static const QRegularExpression tail(
        QStringLiteral("(?:^|\\s)\\[Solvanta Desk: ([a-z_]+), ([a-z_]+), ([0-9T:.+\\-Z]+)\\]\\s*$"));
    const QRegularExpressionMatch m = tail.match(memo);
    if (!m.hasMatch()) return false;
    *kind = m.captured(1);
    *status = m.captured(2);
    *when = m.captured(3);
    *start = m.capturedStart(0);
    // The pattern has already limited the letters, so this adds the 40-character limit. The
    // outputs are filled even when it fails.
    return isWord(*kind) && isWord(*status);
}

QString marked(const QString &memo, const QString &mark)
{
    return memo.isEmpty() ? mark : memo + QLatin1Char(' ') + mark;
}

} // namespace

QString withBillMark(const QString &memo, const ExpenseBill &bill)
{
    const QString mark = kMarkStart + bill.record_type + QStringLiteral(", ") + bill.status + QStringLiteral(", ") +
                         bill.due_date.trimmed() + QLatin1Char(']');
    BillMark check;
    QString probe = mark;
    return takeBillMark(&probe, &check) ? marked(memo, mark) : memo;
}

bool takeBillMark(QString *memo, BillMark *mark)
{
    QString kind, status, when;
    qsizetype start = 0;
    if (!markParts(*memo, &kind, &status, &when, &start)) return false;
    // Needs a bare day, so a document's mark, which carries a time, is refused here.
    if (!QDate::fromString(when, QStringLiteral("yyyy-MM-dd")).isValid()) return false;
    mark->recordType = kind;
    mark->status = status;
    mark->dueDate = when;
    *memo = memo->left(start).trimmed();
    return true;
}

QString withDocumentMark(const QString &memo, const FinancialDocument &doc)
{
    const QString mark = kMarkStart + doc.doc_type + QStringLiteral(", ") + doc.status + QStringLiteral(", ") +
                         doc.created_at.trimmed() + QLatin1Char(']');
    // A kind, status or moment that would not read back is not written.
    DocumentMark check;
    // Parsing empties the string it reads, hence the copy.
    QString probe = mark;
    return takeDocumentMark(&probe, &check) ? marked(memo, mark) : memo;
}

bool takeDocumentMark(QString *memo, DocumentMark *mark)
{
    QString type, status, at;
    qsizetype start = 0;
    if (!markParts(*memo, &type, &status, &at, &start)) return false;
    // A moment with its time: a day alone is a bill's.
    if (!at.contains(QLatin1Char('T'))) return false;
    QDateTime moment = QDateTime::fromString(at, Qt::ISODateWithMs);
    if (!moment.isValid()) moment = QDateTime::fromString(at, Qt::ISODate);
    if (!moment.isValid()) return false;
    mark->docType = type;
    mark->status = status;
    mark->createdAt = at;
    *memo = memo->left(start).trimmed();
    return true;
}

QString heldMemo(const char *memo, const QString &lineName)
{
    const QString name = lineName.trimmed();
    return name.isEmpty() ? QString::fromLatin1(memo) : QString::fromLatin1(memo) + QStringLiteral(": ") + name;
}

bool isHeldMemo(const QString &text, const char *memo, QString *lineName)
{
    const QLatin1String head(memo);
    if (lineName) lineName->clear();
    if (text == head) return true;
    if (!text.startsWith(head + QLatin1String(": "))) return false;
    // Skips the colon and space: the 23-character "Refundable deposit held" gives a name starting
    // at index 25.
    if (lineName) *lineName = text.mid(head.size() + 2).trimmed();
    return true;
}

} // namespace solvanta
