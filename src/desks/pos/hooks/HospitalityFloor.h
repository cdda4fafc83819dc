// The hospitality floor: every table, lounge, bar counter and room with its
// running tab, in place of a desk's record table. A waiter sends the till's
// cart to a space, prints the kitchen and bar ticket, moves or merges a bill,
// and brings a bill (or part of it) back to the till. The floor only hands
// lines to the cart: the sale that is paid for them takes exactly those off
// the tab, so an abandoned cart loses nothing and a line sent meanwhile stays.
#pragma once

#include "desks/engine/DeskSpec.h"
#include "records/CartLine.h"
#include "records/TillHolds.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QIcon>

#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTableView;

namespace solvanta {

class DeskActionDelegate;
class FlowQuestions;
class TillCart;
class VaultDatabase;

// The occupancy map: the spaces passing the filter and the search, every
// cell worked out when the tabs are loaded.
class HospitalityFloorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SpaceColumn, StatusColumn, OrderColumn, BillColumn, ActionColumn, ColumnCount };
    // The row buttons, in their order on a row.
    enum Action { SendAction, KotAction, MergeAction, SplitAction, BillOutAction };

    explicit HospitalityFloorModel(QObject *parent = nullptr);
    // `filter`: "all", "occupied", "table", "room" or "bar"; `search` is
    // matched against the space, guest and waiter names in any letter case.
    void setTabs(std::vector<HospitalityTab> tabs, const QString &filter, const QString &search,
                 bool cartHasLines, const QString &currency);
    // The stored state of the tabs `changed` (by id) taken in: only their
    // rows are redrawn, and the Send buttons when the cart filled or emptied.
    void updateTabs(const std::vector<HospitalityTab> &changed, bool cartHasLines);
    const HospitalityTab &tab(int row) const { return m_rows[size_t(row)].tab; }
    // Every space loaded, whatever the filter shows.
    const std::vector<HospitalityTab> &allTabs() const { return m_all; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        HospitalityTab tab;
        QString cells[ActionColumn];
        QRgb colours[ActionColumn] = {};
        bool occupied = false;
        int pending = 0;
        quint32 actions = 0;
        QStringList captions;
        QStringList toolTips;
    };
    bool passes(const HospitalityTab &tab) const;
    void buildRows();
    Row makeRow(const HospitalityTab &tab) const;
    void setActions(Row &row) const;

    QString m_filter;
    QString m_needle;
    bool m_cartHasLines = false;
    QString m_currency;
    std::vector<HospitalityTab> m_all;
    std::vector<Row> m_rows;
    QIcon m_icons[3][2]; // table, room, bar × available, occupied
};

class HospitalityFloorDialog : public QDialog {
    Q_OBJECT
public:
    // `till` receives the bills and gives the cart; null: the floor only looks.
    HospitalityFloorDialog(QWidget *owner, VaultDatabase &vault, TillCart *till, FlowQuestions *questions);
    ~HospitalityFloorDialog() override;

    HospitalityFloorModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    DeskActionDelegate *actionDelegate() const { return m_delegate; }
    QLineEdit *searchField() const { return m_search; }
    QComboBox *spaceFilter() const { return m_filter; }
    QFrame *orderBar() const { return m_orderBar; }
    QLineEdit *guestField() const { return m_guest; }
    QLineEdit *waiterField() const { return m_waiter; }
    QComboBox *stationField() const { return m_station; }
    QLineEdit *notesField() const { return m_notes; }
    QLabel *figure(int i) const { return m_figures[i]; }
    const DeskScope &scope() const { return m_scope; }

    void makeViewOnly();
    bool isWritable() const { return m_writable; }

    // What the row buttons and the header button run (rows as shown).
    void runRowAction(int row, int action);
    bool sendCart(int row);
    bool printTicket(int row);
    bool mergeInto(int row);
    bool billOut(int row);
    bool split(int row);
    bool addSpace();
    // Reads the stored tabs again and redraws the figures and the map.
    void refresh();
    // After a change to the tabs `ids`: reads only those and redraws their
    // rows and the figures.
    void refreshTabs(const QStringList &ids);

private:
    void showFigures();
    void buildOrderBar(QLayout *root);
    void toast(const QString &title, const QString &message, bool warning);
    // The tab's lines as cart lines over the stored products.
    bool handToTill(const HospitalityTab &tab, const std::vector<CartLine> &lines, const QString &title,
                    const QString &message);
    // Asks before a tab's lines replace a cart that holds lines.
    bool mayReplaceCart(const QString &text);

    QWidget *m_owner = nullptr;
    VaultDatabase &m_vault;
    TillCart *m_till = nullptr;
    FlowQuestions *m_questions = nullptr;
    DeskScope m_scope;
    bool m_writable = true;
    HospitalityFloorModel *m_model = nullptr;
    DeskActionDelegate *m_delegate = nullptr;
    QTableView *m_table = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_filter = nullptr;
    QFrame *m_orderBar = nullptr;
    QLineEdit *m_guest = nullptr;
    QLineEdit *m_waiter = nullptr;
    QComboBox *m_station = nullptr;
    QLineEdit *m_notes = nullptr;
    QLabel *m_figures[3] = {};
};

// Opens the floor from `owner` (the till): refused with a toast when the
// business modules are locked for the operator; not opened, without a word,
// below Full Access on the checkout; view-only below Full Access on the
// modules. True when it ran.
bool openHospitalityFloor(QWidget *owner, VaultDatabase *vault, FlowQuestions *questions = nullptr);

} // namespace solvanta
