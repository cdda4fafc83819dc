// The campaigns sent and the feedback inbox of the customers page, each a
// model over the list the vault read; the feedback search filters over the
// lower-cased names, phones and messages kept here.
#pragma once

#include "records/CustomerMessages.h"
#include "records/Plans.h"

#include <QAbstractTableModel>

#include <vector>

namespace solvanta {

class CampaignsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DateColumn, TitleColumn, ChannelColumn, DeliveredColumn, StatusColumn, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    void setCampaigns(std::vector<PromotionCampaign> campaigns);
    int campaignCount() const { return int(m_campaigns.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<PromotionCampaign> m_campaigns;
};

class FeedbackModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ReceivedColumn,
        CustomerColumn,
        ChannelColumn,
        MessageColumn,
        StatusColumn,
        ActionColumn,
        ColumnCount
    };
    using QAbstractTableModel::QAbstractTableModel;

    void setFeedback(std::vector<CustomerFeedback> entries);
    void setSearch(const QString &search);
    // Whether the operator may answer (Full Access on campaigns).
    void setCanReply(bool canReply);
    const CustomerFeedback *entryAt(int row) const;
    int unrepliedCount() const;

    static bool isReplied(const CustomerFeedback &f) { return !f.reply_text.trimmed().isEmpty(); }
    // "2026-03-01 14:05" from a stored timestamp.
    static QString stampText(const QString &createdAt);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void applySearch();
    std::vector<CustomerFeedback> m_entries;
    std::vector<QString> m_search;
    std::vector<int> m_visible;
    QString m_query;
    bool m_canReply = false;
};

// The "Deni" list: every open credit invoice and active Lipa Pole Pole plan
// with what is still owed, as the vault listed them, each with its "Send"
// tick and its WhatsApp button. A row is reachable when it has a phone; only
// a reachable row can be ticked. A row whose reminder went out in this
// sitting is no longer tickable, so it is not sent twice.
class DebtRemindersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SendColumn, CustomerColumn, SourceColumn, AgingColumn, BalanceColumn, WhatsAppColumn, ColumnCount };
    explicit DebtRemindersModel(std::vector<DebtReminder> rows, QObject *parent = nullptr);

    const DebtReminder *reminderAt(int row) const;
    static bool reachable(const DebtReminder &d) { return !d.customer_phone.trimmed().isEmpty(); }
    // The ticked rows that can still be sent, in list order.
    std::vector<int> tickedRows() const;
    void markSent(int row);
    bool isSent(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<DebtReminder> m_rows;
    std::vector<char> m_ticked;
    std::vector<char> m_sent;
};

} // namespace solvanta
