#pragma once

#include <QStyleOptionViewItem>

class QModelIndex;
class QPainter;

namespace solvanta {

// What a hand-drawn cell also leaves out of the view's own drawing, beside its text.
enum CellLeaveOut : unsigned {
    LeaveOutIcon = 1u,
    LeaveOutCheckBox = 2u,
};

// Draws a table cell's background, selection and focus as the view draws
// them, but not its text (nor what `leaveOut` names): what the delegate
// paints over it stands in their place.
void paintCellWithoutText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                          unsigned leaveOut = 0);

} // namespace solvanta
