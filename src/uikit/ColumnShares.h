// Columns of a table that give way on a narrow screen: each listed column has
// the width it likes and the least it may take (never less than its heading
// needs); when the table is too narrow for all of them and for the column that
// stretches, the listed columns shrink in proportion towards their least, so
// the stretching column keeps room for its own text. The widths follow each
// change of the table's width.
#pragma once

#include <vector>

class QTableView;

namespace solvanta {

struct ColumnShare {
    int column = 0;
    int preferred = 0;
    int least = 0; // raised to what the heading needs
};

void shareColumnWidths(QTableView *table, std::vector<ColumnShare> shares, int stretchColumn, int stretchLeast);

// The width a column's heading needs in its header, with the header's margins.
int headingWidth(const QTableView *table, int column);

} // namespace solvanta

class QObject;

namespace solvanta {

// Installed once on the application: no column of a table is drawn narrower
// than its heading. A stretching column the others leave less keeps its
// heading's width and the table scrolls sideways, and stretches again once the
// table is wide enough; a column of a set width is widened to its heading.
void installHeadingRoomGuard(QObject *application);

} // namespace solvanta
