/*
 * Answers the table views' questions about campaigns, feedback and debts from vectors of records
 * held in memory, one record per row. Text goes out under the display role, while pills and
 * buttons go out as colours, glyphs and button descriptions under custom roles. Feedback passes
 * through one more step: a row number is looked up in a list of visible positions, which has to be
 * rebuilt whenever the entries or the query change. Debt rows are fixed at construction and carry
 * two parallel flag lists, ticked and sent, that decide together what a batch picks up.
 */
#include "pages/customers/CustomerInboxModels.h"

#include "pages/customers/CustomerDelegates.h"

#include <QColor>
#include <QFont>
#include <QLocale>

namespace solvanta {

namespace {

// Only the weight is set on the font; family and size stay unresolved, so Qt's standard delegate
// fills them in from the view's own font.
QVariant boldFont(QFont::Weight weight)
{
    QFont f;
    f.setWeight(weight);
    return f;
}

} // namespace

QString FeedbackModel::stampText(const QString &createdAt)
{
    // Sixteen characters reach as far as the minutes: "2026-03-01T14:05:09" is cut to
    // "2026-03-01T14:05" and then shown as "2026-03-01 14:05". No time zone is applied, and a
    // shorter text is kept whole.
    return createdAt.left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
}

void CampaignsModel::setCampaigns(std::vector<PromotionCampaign> campaigns)
{
    // The row count and every cell may change at once, so the swap happens inside a model reset.
    beginResetModel();
    m_campaigns = std::move(campaigns);
    endResetModel();
}

int CampaignsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a view is asking for children of a cell; a flat table has none.
    return parent.isValid() ? 0 : int(m_campaigns.size());
}

int CampaignsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CampaignsModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, so this guard has to come before the vector is read.
    if (index.row() < 0 || index.row() >= int(m_campaigns.size())) return {};
    const PromotionCampaign &c = m_campaigns[std::size_t(index.row())];
    // A single failed recipient is enough to turn the pill amber, even if the status text itself
    // reads as a success.
    const bool failed = c.failed_count != 0;
    switch (index.column()) {
    case DateColumn:
        if (role == Qt::DisplayRole) return FeedbackModel::stampText(c.created_at);
        break;
    case TitleColumn:
        if (role == Qt::DisplayRole) return c.title;
        if (role == Qt::FontRole) return boldFont(QFont::DemiBold);
        break;
    case ChannelColumn:
        if (role == Qt::DisplayRole) return c.channel.toUpper();
        break;
    case DeliveredColumn:
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1 / %2").arg(c.delivered_count).arg(c.total_recipients);
        break;
    case StatusColumn:
        if (role == Qt::DisplayRole) return c.status.toUpper();
        if (role == customer_roles::PillTextColorRole)
            return failed ? QStringLiteral("#D97706") : QStringLiteral("#059669");
        // The fill repeats the text colour with an alpha in front, in Qt's #AARRGGBB form: 26 is
        // 38 of 255, roughly 15 percent.
        if (role == customer_roles::PillFillRole)
            return failed ? QStringLiteral("#26D97706") : QStringLiteral("#24059669");
        if (role == customer_roles::PillGlyphRole) return 61528;
        break;
    default:
        break;
    }
    return {};
}

QVariant CampaignsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The titles follow the order of the Column enum. A title too many does not compile; one too
    // few leaves a null entry and a blank heading.
    static const char *titles[ColumnCount] = {"Date", "Campaign Title", "Channel", "Delivered", "Status"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

// Replaces the entries and keeps the query already typed, so a reload does not lose the filter.
void FeedbackModel::setFeedback(std::vector<CustomerFeedback> entries)
{
    m_entries = std::move(entries);
    m_search.clear();
    m_search.reserve(m_entries.size());
    // One search text is built per entry, at the same position as the entry. The 0x1F between the
    // fields stops a query from matching across them: a name ending in "n" and a phone starting
    // with "1" are not found by "n1".
    for (const CustomerFeedback &f : m_entries)
        m_search.push_back(
            (f.customer_name + QChar(0x1F) + f.customer_phone + QChar(0x1F) + f.message).toLower());
    applySearch();
}

void FeedbackModel::setSearch(const QString &search)
{
    // The query is lower-cased like the search texts, so a plain contains() ignores case.
    const QString query = search.trimmed().toLower();
    // Going from "asha" to "Asha " gives the same query, and a needless reset would cost the view
    // its selection.
    if (query == m_query) return;
    m_query = query;
    applySearch();
}

void FeedbackModel::setCanReply(bool canReply)
{
    if (canReply == m_canReply) return;
    m_canReply = canReply;
    // With no visible rows the last row would be -1, which is no valid index to announce.
    if (!m_visible.empty())
        emit dataChanged(index(0, ActionColumn), index(int(m_visible.size()) - 1, ActionColumn));
}

void FeedbackModel::applySearch()
{
    // Collects positions in ascending order, so the filtered rows keep the order of the entries.
    // An empty query lets everything through.
    beginResetModel();
    m_visible.clear();
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (m_query.isEmpty() || m_search[std::size_t(i)].contains(m_query)) m_visible.push_back(i);
    endResetModel();
}

const CustomerFeedback *FeedbackModel::entryAt(int row) const
{
    // With m_visible holding {2, 5}, row 1 is entry 5. The pointer goes stale at the next
    // setFeedback(), and the same row may mean another entry after a search.
    if (row < 0 || row >= int(m_visible.size())) return nullptr;
    return &m_entries[std::size_t(m_visible[std::size_t(row)])];
}

int FeedbackModel::unrepliedCount() const
{
    // Counts over all entries, including those the search hides, so the figure does not move while
    // typing.
    int n = 0;
    for (const CustomerFeedback &f : m_entries)
        if (!isReplied(f)) ++n;
    return n;
}

int FeedbackModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int FeedbackModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FeedbackModel::data(const QModelIndex &index, int role) const
{
    const CustomerFeedback *f = entryAt(index.row());
    if (!f) return {};
    const bool replied = isReplied(*f);
    switch (index.column()) {
    case ReceivedColumn:
        if (role == Qt::DisplayRole) return stampText(f->created_at);
        break;
    case CustomerColumn:
        if (role == Qt::DisplayRole) {
            // Name and phone go into one arg() call, which fills both places in a single pass; a
            // "%2" inside a name is left as it is.
            if (!f->customer_name.isEmpty() && !f->customer_phone.isEmpty())
                return QStringLiteral("%1 (%2)").arg(f->customer_name, f->customer_phone);
            return f->customer_name.isEmpty() ? f->customer_phone : f->customer_name;
        }
        if (role == Qt::FontRole) return boldFont(QFont::DemiBold);
        break;
    case ChannelColumn:
        if (role == Qt::DisplayRole) return f->channel.toUpper();
        break;
    case MessageColumn:
        // The tooltip repeats the full text, because a long message may be cut off in its cell.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            QString text = f->message;
            if (replied) text += QStringLiteral("  |  Replied: \"%1\"").arg(f->reply_text.trimmed());
            return text;
        }
        break;
    case StatusColumn:
        if (role == Qt::DisplayRole)
            return replied ? QStringLiteral("REPLIED") : QStringLiteral("AWAITING REPLY");
        if (role == customer_roles::PillTextColorRole)
            return replied ? QStringLiteral("#059669") : QStringLiteral("#D97706");
        if (role == customer_roles::PillFillRole)
            return replied ? QStringLiteral("#24059669") : QStringLiteral("#26D97706");
        if (role == customer_roles::PillGlyphRole) return replied ? 61528 : 61463;
        break;
    case ActionColumn:
        // The last value follows m_canReply, which is why setCanReply() announces a change for
        // this column.
        if (role == customer_roles::ButtonsRole)
            return QVariantList{RowButton{QStringLiteral("reply"),
                                          replied ? QStringLiteral(" Follow Up") : QStringLiteral(" Reply"),
                                          61912, QStringLiteral("#4F46E5"), QString(), m_canReply}
                                    .toVariant()};
        break;
    default:
        break;
    }
    return {};
}

QVariant FeedbackModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char *titles[ColumnCount] = {"Received", "Customer", "Channel", "Customer Message & Reply",
                                              "Status",   "Action"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

DebtRemindersModel::DebtRemindersModel(std::vector<DebtReminder> rows, QObject *parent)
    : QAbstractTableModel(parent), m_rows(std::move(rows))
{
    // m_rows was filled in the initialiser list, so its size can be used here. The three vectors
    // keep this common length for the model's whole life and share one row index.
    m_ticked.resize(m_rows.size());
    m_sent.assign(m_rows.size(), 0);
    // Each row with a phone starts ticked, so a batch covers them unless the operator unticks
    // some.
    for (std::size_t i = 0; i < m_rows.size(); ++i) m_ticked[i] = reachable(m_rows[i]) ? 1 : 0;
}

const DebtReminder *DebtRemindersModel::reminderAt(int row) const
{
    // The pointer stays good as long as the model, since m_rows is not changed after construction.
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[std::size_t(row)] : nullptr;
}

std::vector<int> DebtRemindersModel::tickedRows() const
{
    std::vector<int> rows;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_ticked[i] && !m_sent[i] && reachable(m_rows[i])) rows.push_back(int(i));
    return rows;
}

void DebtRemindersModel::markSent(int row)
{
    if (row < 0 || row >= int(m_rows.size())) return;
    m_sent[std::size_t(row)] = 1;
    // The tick goes as well, so the box no longer shows a row that tickedRows() would pass over.
    m_ticked[std::size_t(row)] = 0;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

bool DebtRemindersModel::isSent(int row) const
{
    return row >= 0 && row < int(m_rows.size()) && m_sent[std::size_t(row)];
}

int DebtRemindersModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DebtRemindersModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Qt::ItemFlags DebtRemindersModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() != SendColumn || index.row() < 0 || index.row() >= int(m_rows.size())) return f;
    const std::size_t at = std::size_t(index.row());
    f |= Qt::ItemIsUserCheckable;
    // The box stays checkable but loses its enabled flag: it is still drawn, yet setData() refuses
    // to change it.
    if (!reachable(m_rows[at]) || m_sent[at]) f &= ~Qt::ItemIsEnabled;
    return f;
}

bool DebtRemindersModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Asking flags() keeps the rule in one place: a row without a phone, or one already sent, is
    // refused here too.
    if (role != Qt::CheckStateRole || index.column() != SendColumn || !(flags(index) & Qt::ItemIsEnabled))
        return false;
    m_ticked[std::size_t(index.row())] = value.toInt() == Qt::Checked ? 1 : 0;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant DebtRemindersModel::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.row() >= int(m_rows.size())) return {};
    const std::size_t at = std::size_t(index.row());
    const DebtReminder &d = m_rows[at];
    if (index.column() == SendColumn) {
        if (role == Qt::CheckStateRole) return m_ticked[at] ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ToolTipRole && m_sent[at]) return QStringLiteral("Reminder sent");
        // Other roles stay empty, so no text appears beside the check box.
        return {};
    }
    if (index.column() == WhatsAppColumn) {
        if (role == customer_roles::ButtonsRole)
            return QVariantList{RowButton{QStringLiteral("whatsapp"), QStringLiteral("  WhatsApp"), 0xF086,
                                          QStringLiteral("#059669"), QString(), reachable(d)}
                                    .toVariant()};
        return {};
    }
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case CustomerColumn:
            return d.customer_name + (reachable(d) ? QStringLiteral(" · ") + d.customer_phone
                                                   : QStringLiteral(" (No Phone)"));
        case SourceColumn:
            // Any kind other than "lipa_pole_pole" is labelled as a credit invoice.
            return (d.kind == QLatin1String("lipa_pole_pole") ? QStringLiteral("LIPA POLE POLE · ")
                                                              : QStringLiteral("DENI INVOICE · ")) +
                   d.reference;
        case AgingColumn:
            return d.due_date.isEmpty() ? QStringLiteral("Due Now") : d.due_date;
        case BalanceColumn: {
            // A fixed English locale keeps the separators the same on every machine: 12500 is
            // shown as "12,500.00". It is built once, as this runs for each painted cell.
            static const QLocale english(QLocale::English);
            return d.currency + QLatin1Char(' ') + english.toString(d.balance, 'f', 2);
        }
        default:
            break;
        }
    }
    if (index.column() == BalanceColumn) {
        if (role == Qt::ForegroundRole) return QColor("#DC2626");
        if (role == Qt::FontRole) return boldFont(QFont::Bold);
    }
    return {};
}

QVariant DebtRemindersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char *titles[ColumnCount] = {"Send",        "Customer & Phone", "Source / Ref",
                                              "Aging",       "Balance Due",      "1-Click WhatsApp"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

} // namespace solvanta
