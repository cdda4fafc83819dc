#pragma once

#include <QString>
#include <QVector>

namespace solvanta {

// What the system needs to know about a business's country: currency, dialling prefix,
// tax authority and tax number, VAT, fiscal regime, payment channels and payroll rules.
struct CountryProfile {
    QString code;         // ISO 3166-1 alpha-2, upper case
    QString name;         // English display name, as the country selectors spell it
    QString currencyCode; // ISO 4217
    QString currencyLabel;
    QString dialCode;
    QString taxAuthority;
    QString taxIdLabel;
    QString taxIdExample;
    double vatRate = 0.0; // percent: 16.0 means 16 %
    QString fiscalModeId; // key of a fiscal regime
    QString paymentChannels;
    QString defaultLanguage; // an interface language code
    QString statutorySummary;
};

// The 36 built-in profiles in table order (the order decides the lookup).
QVector<CountryProfile> countryProfiles();

// The profile for a country name or code typed or picked by the user. Exact code or name
// first, then a name contained in the query or containing it; any other country gets a
// generic profile named after the query, under the ISO code of the selectors' country list
// when the query names one of its countries, else under the query's first two letters.
// An empty query gives the first profile (Kenya).
CountryProfile countryProfileFor(const QString &nameOrCode);

} // namespace solvanta
