// The school bus desk's trip-mode rule, shared by the till and the desk
// tables: choosing a trip mode prices the term and the amount paid with it.
#pragma once

class QComboBox;
class QDoubleSpinBox;

namespace solvanta {

// The school bus desk: "one_way" trips cost 11000 a term, others 18000; both
// amount fields take the tariff, over whatever was typed there.
void applySchoolBusTripMode(const QComboBox *tripMode, QDoubleSpinBox *termTariff,
                            QDoubleSpinBox *amountPaid);

} // namespace solvanta
