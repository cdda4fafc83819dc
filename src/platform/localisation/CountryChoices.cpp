/*
 * Supplies the fixed data behind the country and currency selectors. The two lists are kept by
 * hand and must agree: the 50 countries use 43 different currencies, and each of those codes also
 * appears in the currency list. The country list is shared by reference, while the currency list
 * is built anew on each call.
 */
#include "platform/localisation/CountryChoices.h"

namespace solvanta {

// The names double as lookup keys. countryProfileFor compares them with its own table and, for a
// country without a profile, takes the ISO code from here, so a name must be spelled the same in
// both places. Accents count: "Cote d'Ivoire" is written without one in both.
const QVector<CountryChoice> &countryChoices()
{
    // Each row is name, country code, currency, all strings, so a swapped pair still compiles. A
    // currency may repeat: EUR serves six rows, XOF two and USD two. Built once, on the first
    // call.
    static const QVector<CountryChoice> choices = {
        {QStringLiteral("Kenya"), QStringLiteral("KE"), QStringLiteral("KES")},
        {QStringLiteral("Uganda"), QStringLiteral("UG"), QStringLiteral("UGX")},
        {QStringLiteral("Tanzania"), QStringLiteral("TZ"), QStringLiteral("TZS")},
        {QStringLiteral("Rwanda"), QStringLiteral("RW"), QStringLiteral("RWF")},
        {QStringLiteral("Burundi"), QStringLiteral("BI"), QStringLiteral("BIF")},
        {QStringLiteral("South Sudan"), QStringLiteral("SS"), QStringLiteral("SSP")},
        {QStringLiteral("Ethiopia"), QStringLiteral("ET"), QStringLiteral("ETB")},
        {QStringLiteral("Somalia"), QStringLiteral("SO"), QStringLiteral("SOS")},
        {QStringLiteral("DR Congo"), QStringLiteral("CD"), QStringLiteral("CDF")},
        {QStringLiteral("Nigeria"), QStringLiteral("NG"), QStringLiteral("NGN")},
        {QStringLiteral("Ghana"), QStringLiteral("GH"), QStringLiteral("GHS")},
        {QStringLiteral("South Africa"), QStringLiteral("ZA"), QStringLiteral("ZAR")},
        {QStringLiteral("Zambia"), QStringLiteral("ZM"), QStringLiteral("ZMW")},
        {QStringLiteral("Zimbabwe"), QStringLiteral("ZW"), QStringLiteral("USD")},
        {QStringLiteral("Malawi"), QStringLiteral("MW"), QStringLiteral("MWK")},
        {QStringLiteral("Botswana"), QStringLiteral("BW"), QStringLiteral("BWP")},
        {QStringLiteral("Namibia"), QStringLiteral("NA"), QStringLiteral("NAD")},
        {QStringLiteral("Mozambique"), QStringLiteral("MZ"), QStringLiteral("MZN")},
        {QStringLiteral("Angola"), QStringLiteral("AO"), QStringLiteral("AOA")},
        {QStringLiteral("Cote d'Ivoire"), QStringLiteral("CI"), QStringLiteral("XOF")},
        {QStringLiteral("Senegal"), QStringLiteral("SN"), QStringLiteral("XOF")},
        {QStringLiteral("Cameroon"), QStringLiteral("CM"), QStringLiteral("XAF")},
        {QStringLiteral("Egypt"), QStringLiteral("EG"), QStringLiteral("EGP")},
        {QStringLiteral("Morocco"), QStringLiteral("MA"), QStringLiteral("MAD")},
        {QStringLiteral("Tunisia"), QStringLiteral("TN"), QStringLiteral("TND")},
        {QStringLiteral("Algeria"), QStringLiteral("DZ"), QStringLiteral("DZD")},
        {QStringLiteral("United States"), QStringLiteral("US"), QStringLiteral("USD")},
        {QStringLiteral("United Kingdom"), QStringLiteral("GB"), QStringLiteral("GBP")},
        {QStringLiteral("Canada"), QStringLiteral("CA"), QStringLiteral("CAD")},
        {QStringLiteral("Germany"), QStringLiteral("DE"), QStringLiteral("EUR")},
        {QStringLiteral("France"), QStringLiteral("FR"), QStringLiteral("EUR")},
        {QStringLiteral("Italy"), QStringLiteral("IT"), QStringLiteral("EUR")},
        {QStringLiteral("Spain"), QStringLiteral("ES"), QStringLiteral("EUR")},
        {QStringLiteral("Portugal"), QStringLiteral("PT"), QStringLiteral("EUR")},
        {QStringLiteral("Netherlands"), QStringLiteral("NL"), QStringLiteral("EUR")},
        {QStringLiteral("Switzerland"), QStringLiteral("CH"), QStringLiteral("CHF")},
        {QStringLiteral("Turkey"), QStringLiteral("TR"), QStringLiteral("TRY")},
        {QStringLiteral("United Arab Emirates"), QStringLiteral("AE"), QStringLiteral("AED")},
        {QStringLiteral("Saudi Arabia"), QStringLiteral("SA"), QStringLiteral("SAR")},
        {QStringLiteral("Qatar"), QStringLiteral("QA"), QStringLiteral("QAR")},
        {QStringLiteral("India"), QStringLiteral("IN"), QStringLiteral("INR")},
        {QStringLiteral("China"), QStringLiteral("CN"), QStringLiteral("CNY")},
        {QStringLiteral("Japan"), QStringLiteral("JP"), QStringLiteral("JPY")},
        {QStringLiteral("South Korea"), QStringLiteral("KR"), QStringLiteral("KRW")},
        {QStringLiteral("Singapore"), QStringLiteral("SG"), QStringLiteral("SGD")},
        {QStringLiteral("Malaysia"), QStringLiteral("MY"), QStringLiteral("MYR")},
        {QStringLiteral("Indonesia"), QStringLiteral("ID"), QStringLiteral("IDR")},
        {QStringLiteral("Australia"), QStringLiteral("AU"), QStringLiteral("AUD")},
        {QStringLiteral("Brazil"), QStringLiteral("BR"), QStringLiteral("BRL")},
        {QStringLiteral("Mexico"), QStringLiteral("MX"), QStringLiteral("MXN")},
    };
    return choices;
}

// When a country with a new currency is added above, its code has to be added here too, or the
// selector would be asked to preselect an entry it does not offer.
QStringList supportedCurrencyCodes()
{
    // The order is set by hand, with KES, USD, EUR and GBP first, and differs from the order of
    // the countries. Each code is listed once, although several countries may share it.
    return {"KES", "USD", "EUR", "GBP", "UGX", "TZS", "RWF", "BIF", "SSP", "ETB", "SOS",
            "CDF", "NGN", "GHS", "ZAR", "ZMW", "MWK", "BWP", "NAD", "MZN", "AOA", "XOF",
            "XAF", "EGP", "MAD", "TND", "DZD", "AED", "SAR", "QAR", "INR", "CNY", "JPY",
            "KRW", "SGD", "MYR", "IDR", "CAD", "AUD", "CHF", "TRY", "BRL", "MXN"};
}

} // namespace solvanta
