// The overview page's figures: the sales of its days and of the month from
// the sales kept per quarter of an hour, the open invoices from the
// documents' running totals and the eight newest sales, rather than from
// every document of the business.
#include "data/analytics/BusinessFigures.h"

#include "data/analytics/TakingsReads.h"
#include "data/tables/TableReads.h"

#include <QDateTime>
#include <QLocale>
#include <QMutexLocker>

#include <algorithm>

namespace solvanta {

namespace {

// The UTC stamp text of a local day's first instant.
QString utcStartText(const QDate &localDay)
{
    return QDateTime(localDay, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs);
}

// "Mon" … "Sun" in English, whatever the interface language.
QString shortWeekday(const QDate &day)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(day, QStringLiteral("ddd"));
}

// The local calendar day of a stored timestamp: a trailing "Z" or offset is
// honoured, a time without one counts as local. Invalid when it does not parse.
//
// Stored stamps are nearly always UTC text with a "Z"; those are placed among
// the UTC starts of the window's local days by comparing text, which orders
// them exactly as their instants, so only other forms are parsed.
class LocalDays {
public:
    LocalDays(const QDate &first, const QDate &last) : m_first(first)
    {
        for (QDate d = first; d <= last.addDays(1); d = d.addDays(1))
            m_starts.push_back(QDateTime(d, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs));
    }

    QDate dayOf(const QString &stamp) const
    {
        if (isPlainUtc(stamp) && !m_starts.empty() && stamp >= m_starts.front() && stamp < m_starts.back()) {
            const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), stamp);
            return m_first.addDays(qint64(after - m_starts.begin()) - 1);
        }
        const QDateTime at = QDateTime::fromString(stamp, Qt::ISODateWithMs);
        return at.isValid() ? at.toLocalTime().date() : QDate();
    }

private:
    // A valid "yyyy-MM-ddTHH:mm:ssZ" or "yyyy-MM-ddTHH:mm:ss.zzzZ".
    static bool isPlainUtc(const QString &s)
    {
        if (s.size() != 20 && s.size() != 24) return false;
        if (!s.endsWith(QLatin1Char('Z')) || s.at(10) != QLatin1Char('T')) return false;
        if (s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-') || s.at(13) != QLatin1Char(':') ||
            s.at(16) != QLatin1Char(':') || (s.size() == 24 && s.at(19) != QLatin1Char('.')))
            return false;
        const auto number = [&s](int from, int digits) {
            int n = 0;
            for (int i = from; i < from + digits; ++i) {
                const char16_t c = s.at(i).unicode();
                if (c < u'0' || c > u'9') return -1;
                n = n * 10 + (c - u'0');
            }
            return n;
        };
        if (s.size() == 24 && number(20, 3) < 0) return false;
        const int year = number(0, 4), hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
        return year >= 0 && QDate::isValid(year, number(5, 2), number(8, 2)) && hour >= 0 && hour < 24 &&
               minute >= 0 && minute < 60 && second >= 0 && second < 60;
    }

    QDate m_first;
    std::vector<QString> m_starts; // UTC text of each local day's first instant
};

} // namespace

DashboardSnapshot BusinessFigures::dashboardSnapshot(const QString &tenantId)
{
    return snapshot(tenantId, true);
}

DashboardSnapshot BusinessFigures::dashboardLists(const QString &tenantId)
{
    return snapshot(tenantId, false);
}

DashboardSnapshot BusinessFigures::snapshot(const QString &tenantId, bool monthFigures)
{
    DashboardSnapshot s;
    const QDate today = m_core.clock().today();
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate windowStart = monthFigures ? std::min(monthStart, today.addDays(-6)) : today.addDays(-6);

    s.revenue_last_7_days.reserve(7);
    for (int k = -6; k <= 0; ++k)
        s.revenue_last_7_days.push_back({shortWeekday(today.addDays(k)), 0.0});
    if (tenantId.isEmpty()) return s;

    s.low_stock_items = m_catalogue.listLowStockItems(tenantId);
    s.low_stock_count = int(s.low_stock_items.size());
    if (monthFigures) s.pending_sync_count = m_core.pendingOutboxCount(tenantId);

    // The sales of each day of the chart, and of the month, as the books
    // post them, from the sales kept per quarter of an hour between the days'
    // UTC starts; the few documents stamped in another form are dated exactly
    // one by one.
    const auto plain = [&](const QDate &first, const QDate &end) {
        return plainStampTakings(m_tables.reads, tenantId, utcStartText(first),
                                 end.isValid() ? utcStartText(end) : QString())
            .total;
    };
    for (int k = -6; k <= 0; ++k)
        s.revenue_last_7_days[std::size_t(k + 6)].revenue = plain(today.addDays(k), today.addDays(k + 1));
    if (monthFigures) {
        s.today_revenue = s.revenue_last_7_days.back().revenue;
        s.month_revenue = plain(monthStart, QDate());
    }
    // Two days before the window's first local midnight covers any offset a
    // stamp may carry; each row is then dated exactly.
    const QString from = QDateTime(windowStart.addDays(-2), QTime(0, 0)).toUTC().toString(Qt::ISODate);
    const LocalDays days(windowStart, today);
    for (const OtherStampTaking &row : otherStampTakings(m_tables.reads, tenantId, from)) {
        const QDate day = days.dayOf(row.created_at);
        if (!day.isValid()) continue;
        if (monthFigures && day == today) s.today_revenue += row.grand_total;
        if (monthFigures && day >= monthStart) s.month_revenue += row.grand_total;
        const qint64 back = day.daysTo(today);
        if (back >= 0 && back <= 6) s.revenue_last_7_days[std::size_t(6 - back)].revenue += row.grand_total;
    }
    if (monthFigures) {
        // Invoices raised this month, whatever became of them.
        ReadQuery q(m_tables.reads, "SELECT created_at FROM documents WHERE tenant_id = ?1 AND doc_type = "
                                    "'invoice' AND created_at >= ?2;");
        q.bind(1, tenantId);
        q.bind(2, from);
        while (q.next()) {
            const QDate day = days.dayOf(q.text(0));
            if (day.isValid() && day >= monthStart) ++s.month_invoice_count;
        }
    }

    // Credit sales still open (sent, draft, partly paid and unpaid invoices):
    // what they still owe, from the documents' running totals.
    if (monthFigures) {
        QMutexLocker lock(&m_core.mutex());
        if (m_core.isOpen()) {
            ReadQuery q(m_tables.reads, "SELECT TOTAL(owed_part) FROM document_totals WHERE tenant_id = ? "
                           "AND doc_type = 'invoice' AND status IN ('sent', 'draft', 'partial', "
                           "'unpaid');");
            q.bind(1, tenantId);
            if (q.next()) s.outstanding_amount = q.real(0) / 1000.0;
        }
    }

    // The newest sales and what was returned of them: no quotation, order,
    // goods received or delivery note, voucher or statement.
    DocumentQuery newest;
    newest.docTypes = {QStringLiteral("receipt"), QStringLiteral("invoice"), QStringLiteral("debit_note"),
                       QStringLiteral("credit_note")};
    newest.limit = 8;
    s.recent_documents = m_documentPayments.listDocuments(tenantId, newest);
    return s;
}

} // namespace solvanta
