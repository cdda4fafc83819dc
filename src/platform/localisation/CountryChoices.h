#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace solvanta {

// One row of the country selectors of registration, first launch and settings.
struct CountryChoice {
    QString name;     // as shown in the selector and passed to countryProfileFor
    QString code;     // ISO 3166-1 alpha-2
    QString currency; // ISO 4217 code preselected for the country
};

// The 50 selectable countries in display order; one list for the whole process.
const QVector<CountryChoice> &countryChoices();

// The 43 currency codes offered by the currency selectors, in display order.
QStringList supportedCurrencyCodes();

} // namespace solvanta
