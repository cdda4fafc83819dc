// Column widths that keep a table's headings whole: the width a heading
// needs as the theme draws it, and columns that share the table's spare
// width without ever becoming narrower than their headings.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <vector>

class QFontMetrics;
class QHeaderView;
class QTableView;

namespace solvanta {

// The width `section` of `header` needs to show its heading whole: as the
// style draws it (the theme's capitals, heavy and spaced, in their padding)
// and in the header's own font with the style's margins, whichever is wider.
int headerCaptionWidth(const QHeaderView *header, int section);

// `heading` on two lines, broken at the space that leaves the longer line
// shortest; empty when it has no space to break at.
QString headingOnTwoLines(const QString &heading, const QFontMetrics &fm);

// The header as tall as its headings' lines ask while one of them is on two
// lines, and back to the height it was given once all are on one.
void fitHeaderToHeadings(QHeaderView *header);

// The headings a table model shows in place of its own (set through the
// model's setHeaderData; an invalid value gives the section its own back).
class ShownHeadings {
public:
    QVariant shown(int section, const QVariant &own) const;
    // Whether what `section` shows changed.
    bool set(int section, const QVariant &value);

private:
    std::vector<QString> m_shown; // by section; empty: its own
};

// Gives the table's spare width (what its other columns leave of the
// viewport) to `columns`, evenly, each at least as wide as its heading; when
// there is no spare width they keep their headings' widths and the table
// scrolls sideways. With `foldHeadings` (a model whose setHeaderData sets
// the heading it shows, an invalid value giving it its own back, as
// ShownHeadings keeps them), short of room for their headings on one line
// their headings go onto two, and short of room even then, each of
// `givingWay` (a column whose content another one already tells) is hidden
// until the table is wide enough again. It follows the table's size and the
// other columns' widths, and lives as long as the table.
class SpareWidthColumns : public QObject {
    Q_OBJECT
public:
    SpareWidthColumns(QTableView *table, QList<int> columns, bool foldHeadings = false, QList<int> givingWay = {});

    // Shares the spare width out again (after the other columns changed).
    void spread();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Puts the sharing columns' headings on two lines, and hides the columns
    // giving way, as the table's width asks.
    void fold();

    struct Heading {
        QString twoLines;  // empty: it cannot go onto two
        int oneLineNeed = 0;
        int twoLinesNeed = 0;
        bool measured = false;
        bool folded = false;
    };
    QTableView *m_table;
    QObject *m_viewport;
    QList<int> m_columns;
    QList<int> m_givingWay;
    bool m_foldHeadings = false;
    QHash<int, Heading> m_headings;
    QHash<int, int> m_hiddenWidths; // a column given way: the width it had
    bool m_spreading = false;
    bool m_folding = false;
};

// The columns of `table` set to stretch share its spare width but are never
// narrower than their captions (the table scrolls sideways instead), and the
// columns sized to their contents are as wide as their rows and captions
// need, no wider. Call it once the columns' resize modes are set.
void stretchColumnsKeepCaptions(QTableView *table);

// Columns of a set width that give way on a narrow screen: each listed
// column has the width it likes and the least it may take (never less than
// its heading needs); when the table is too narrow for all of them and for
// the column that stretches, the listed columns shrink in proportion towards
// their least, so the stretching column keeps room for its own text. The
// stretching column takes the rest of the width but never less than
// `stretchLeast`, its text giving way first (the header's property
// "sd_gives_way_column" names it); narrower than that, the table scrolls
// sideways. The widths follow each change of the table's width.
// A listed column may give way whole: hidden while the table is narrower than
// every column at its least, and shown again once it is wide enough (a column
// whose content another one already tells).
struct ColumnShare {
    int column = 0;
    int preferred = 0;
    int least = 0; // raised to what the heading needs
    bool givesWay = false;
};
void shareColumnWidths(QTableView *table, std::vector<ColumnShare> shares, int stretchColumn, int stretchLeast);

// Installed once on the application: no column of a table is drawn narrower
// than its heading. A stretching column the others leave less keeps its
// heading's width and the table scrolls sideways, and stretches again once the
// table is wide enough; a column of a set width is widened to its heading.
void installHeadingRoomGuard(QObject *application);

} // namespace solvanta
