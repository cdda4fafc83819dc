// Pieces of the till that the desks opened from it reuse: the counter panel
// above a desk's table, the school bus desk's trip-mode tariff rule, and the
// rules of a kitchen and bar order ticket (which lines it carries, its page
// height and the file name a ticket is suggested under).
#pragma once

#include "records/TillHolds.h"
#include "uikit/CounterPanel.h"
#include "uikit/SchoolBusTripMode.h" // the school bus rule, shared with the desk tables

#include <QString>

#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QWidget;

namespace solvanta {


// The lines an order ticket carries for `station` (empty: every station): the
// unsent ones, else all of them again as a reprint.
std::vector<KitchenOrderLine> orderTicketLines(const HospitalityTab &tab, const QString &station,
                                               bool *reprint);
// 80 mm wide; 14 mm a line plus 75, never below 115.
double orderTicketPageHeightMm(int lineCount);
// The space name with anything but A-Z, a-z, 0-9, "_" and "-" made "_".
QString orderTicketSafeName(const QString &spaceName);

} // namespace solvanta
