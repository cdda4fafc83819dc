// Column widths that keep a table's headings whole: the width a heading
// needs as the theme draws it, and columns that share the table's spare
// width without ever becoming narrower than their headings.
#pragma once

#include <QList>
#include <QObject>

class QHeaderView;
class QTableView;

namespace solvanta {

// The width `section` of `header` needs to show its heading whole: as the
// style draws it (the theme's capitals, heavy and spaced, in their padding)
// and in the header's own font with the style's margins, whichever is wider.
int headerCaptionWidth(const QHeaderView *header, int section);

// Gives the table's spare width (what its other columns leave of the
// viewport) to `columns`, evenly, each at least as wide as its heading; when
// there is no spare width they keep their headings' widths and the table
// scrolls sideways. It follows the table's size and the other columns'
// widths, and lives as long as the table.
class SpareWidthColumns : public QObject {
    Q_OBJECT
public:
    SpareWidthColumns(QTableView *table, QList<int> columns);

    // Shares the spare width out again (after the other columns changed).
    void spread();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableView *m_table;
    QObject *m_viewport;
    QList<int> m_columns;
    bool m_spreading = false;
};

} // namespace solvanta
