#include "services/interchange/DocumentMark.h"

#include "records/Documents.h"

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

} // namespace

QString withDocumentMark(const QString &memo, const FinancialDocument &doc)
{
    const QString mark = kMarkStart + doc.doc_type + QStringLiteral(", ") + doc.status + QStringLiteral(", ") +
                         doc.created_at.trimmed() + QLatin1Char(']');
    // A kind, status or moment that would not read back is not written.
    DocumentMark check;
    QString probe = mark;
    if (!takeDocumentMark(&probe, &check)) return memo;
    return memo.isEmpty() ? mark : memo + QLatin1Char(' ') + mark;
}

bool takeDocumentMark(QString *memo, DocumentMark *mark)
{
    static const QRegularExpression tail(
        QStringLiteral("(?:^|\\s)\\[Solvanta Desk: ([a-z_]+), ([a-z_]+), ([0-9T:.+\\-Z]+)\\]\\s*$"));
    const QRegularExpressionMatch m = tail.match(*memo);
    if (!m.hasMatch()) return false;
    const QString type = m.captured(1), status = m.captured(2), at = m.captured(3);
    if (!isWord(type) || !isWord(status)) return false;
    QDateTime moment = QDateTime::fromString(at, Qt::ISODateWithMs);
    if (!moment.isValid()) moment = QDateTime::fromString(at, Qt::ISODate);
    if (!moment.isValid()) return false;
    mark->docType = type;
    mark->status = status;
    mark->createdAt = at;
    *memo = memo->left(m.capturedStart(0)).trimmed();
    return true;
}

} // namespace solvanta
