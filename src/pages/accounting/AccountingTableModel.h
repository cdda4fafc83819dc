// The tables of the accounting page: each row's cells are made once, when
// its records are read, with the text a search looks in and the keys its
// filters compare; a keystroke or a filter change only picks the rows that
// pass, from memory. Pills and row buttons are painted by the delegates.
#pragma once

#include "uikit/TableFit.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

namespace solvanta {

struct AccountingCell {
    QString text;
    QColor color;       // text colour; invalid: the view's
    bool bold = false;
    bool right = false; // aligned right
    // A pill: the text on a rounded fill.
    bool pill = false;
    QColor pillFill;
    int pillGlyph = 0;
};

struct AccountingRow {
    std::vector<AccountingCell> cells;
    QString search;  // the text a search looks in, as stored (matched ignoring case)
    // The search text case-folded, made when a search first looks in the
    // row (a list is mostly read without one) and kept with the row.
    QString folded;
    QString kind;    // the first filter's key
    QString status;  // the second filter's key
    QVariantList actions; // the row buttons, by action id
    int source = -1; // the record's place in the page's list
};

class AccountingTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        PillRole = Qt::UserRole + 1, // bool
        PillFillRole,
        PillGlyphRole,
        ActionsRole, // QVariantList of action ids
        SourceRole,  // int
    };

    explicit AccountingTableModel(const QStringList &headers, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A heading shown on two lines on a narrow screen; an invalid value: its own.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override;

    void setRows(std::vector<AccountingRow> rows);
    // Hands the rows back (the model is left empty), so a reload can keep
    // those whose records did not change instead of making them again.
    std::vector<AccountingRow> takeRows();
    // Rows made without cells take theirs from `maker` (the record's place
    // and the column) when shown, so a long list formats only what is seen.
    using CellMaker = std::function<AccountingCell(int source, int column)>;
    void setCellMaker(CellMaker maker) { m_maker = std::move(maker); }
    // Rows whose search text holds `search` (trimmed), ignoring case, and
    // whose keys equal the given ones (an empty key passes all).
    void setFilter(const QString &search, const QString &kind = {}, const QString &status = {});

    // The rows made without cells show what the maker gives now (the
    // records they show changed a figure in place).
    void remakeCells();

    int sourceAt(int row) const;
    int rowOfSource(int source) const;
    const AccountingRow *rowAt(int row) const;
    int totalRows() const { return int(m_rows.size()); }

private:
    void applyFilter();

    QStringList m_headers;
    ShownHeadings m_shownHeadings;
    std::vector<AccountingRow> m_rows;
    std::vector<int> m_shown;
    QString m_search, m_kind, m_status;
    CellMaker m_maker;
};

} // namespace solvanta
