// A list of a business's own names (its products, customers or suppliers)
// for the combos of every desk: one list per vault and business, kept with
// the vault, so a desk opening builds no entry and measures no name of its
// own. The list follows what it lists in place, row by row, so a combo keeps
// the entry picked in it, and it keeps the width of its widest name per font
// until the names change. What the list is read from is its kind's own
// (DeskProductNames, DeskPartyNames).
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QString>

#include <vector>

class QComboBox;
class QFont;
class QTimer;

namespace solvanta {

class VaultDatabase;

class DeskNameList : public QAbstractListModel {
    Q_OBJECT
public:
    // Shows the list in `combo` (its entries: the names, each with its id as
    // Qt::UserRole), and follows what it lists while the combo lives.
    void showIn(QComboBox *combo);

    // The width of the widest name in `font`, reckoned once per font until
    // the names change.
    int widest(const QFont &font);

    // Takes in what the list lists as it stands now.
    virtual void follow() = 0;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    DeskNameList(VaultDatabase *vault, const QString &tenantId);

    // The list of `vault`'s of type L for which `mine(list)` holds, made
    // by `make` when there is none yet; brought up to date first.
    template <class L, class Mine, class Make> static L *keptBy(QObject *vault, Mine mine, Make make);

    // Told of every change the vault makes, before the list is followed.
    virtual void vaultChanged() {}

    struct Entry {
        QString name;
        QString id;
    };
    // The entries of `next` in place of these: the ones in both (same id and
    // name, in the same order) stay, the others go and come as rows of
    // their own; a list whose kept entries changed order is laid out anew.
    void takeIn(std::vector<Entry> next);

    QPointer<VaultDatabase> m_vault;
    QString m_tenant;

private:
    std::vector<Entry> m_entries;
    QHash<QString, int> m_widest; // by font
    int m_shownIn = 0;            // combos showing the list
    QTimer *m_followLater = nullptr;
};

template <class L, class Mine, class Make> L *DeskNameList::keptBy(QObject *vault, Mine mine, Make make)
{
    L *list = nullptr;
    for (L *kept : vault->findChildren<L *>(QString(), Qt::FindDirectChildrenOnly))
        if (mine(*kept)) list = kept;
    if (!list) list = make();
    list->follow();
    return list;
}

} // namespace solvanta
