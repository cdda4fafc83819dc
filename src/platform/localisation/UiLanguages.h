#pragma once

#include <QString>
#include <QVector>

namespace solvanta {

// One interface language offered by the language selectors.
struct UiLanguage {
    QString code;        // ISO 639-1, lower case
    QString nativeName;  // the name in its own language and script
    QString englishName; // English name, mostly with the region served
    bool rightToLeft = false;
};

// The 26 interface languages in display order; the first entry (English) is the fallback.
QVector<UiLanguage> supportedLanguages();

// Matches a stored or typed designation (code, native name or English name, any letter
// case, surrounding blanks ignored) to one entry; anything unknown gives English.
UiLanguage normalizeLanguageCode(const QString &text);

} // namespace solvanta
