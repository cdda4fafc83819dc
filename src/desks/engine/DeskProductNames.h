// The names of a business's active products, one list for every product
// combo of every desk, over the catalogue's shared copy: a desk opening
// builds no entry and measures no name of its own. The list follows the copy
// (an import, a pull, a restore, an edit) in place, row by row, so a combo
// keeps the entry picked in it, and it keeps the width of its widest name
// per font alongside until the names change.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QComboBox;
class QFont;
class QTimer;

namespace solvanta {

struct CatalogueSnapshot;
class VaultDatabase;

class DeskProductNames : public QAbstractListModel {
    Q_OBJECT
public:
    // The list of `tenantId`'s products for `vault`, made on first use and
    // kept with the vault; brought up to its copy of the catalogue first.
    static DeskProductNames *of(VaultDatabase *vault, const QString &tenantId);

    // Shows the list in `combo` (its entries: the names, each with its id as
    // Qt::UserRole), and follows the catalogue while the combo lives.
    void showIn(QComboBox *combo);

    // The width of the widest name in `font`, reckoned once per font until
    // the names change.
    int widest(const QFont &font);

    // Takes in the catalogue's copy as it stands now.
    void follow();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    DeskProductNames(VaultDatabase *vault, const QString &tenantId);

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
    std::shared_ptr<const CatalogueSnapshot> m_copy; // the copy the entries were taken from
    std::vector<Entry> m_entries;
    QHash<QString, int> m_widest; // by font
    int m_shownIn = 0;            // combos showing the list
    QTimer *m_followLater = nullptr;
};

} // namespace solvanta
