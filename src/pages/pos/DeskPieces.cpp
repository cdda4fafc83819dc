/*
 * Sets the given amount fields to the trip mode's tariff, 11000 for "one_way" and 18000 for
 * anything else, no selection included; null fields are skipped.
 */
#include "pages/pos/DeskPieces.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace solvanta {

void applySchoolBusTripMode(const QComboBox *tripMode, QDoubleSpinBox *termTariff, QDoubleSpinBox *amountPaid)
{
    if (!tripMode) return;
    const double tariff = tripMode->currentData().toString() == QLatin1String("one_way") ? 11000.0 : 18000.0;
    for (QDoubleSpinBox *field : {termTariff, amountPaid})
        if (field) field->setValue(tariff);
}

} // namespace solvanta
