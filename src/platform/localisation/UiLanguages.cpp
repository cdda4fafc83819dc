/*
 * Holds the table of interface languages and resolves a piece of text to one of its entries. The
 * lookup builds the table afresh through supportedLanguages() on each call and scans it from the
 * top, so the two functions share no stored state. Because the fallback is simply the first row,
 * the order of the table affects the result of a lookup as well as the display.
 */
#include "platform/localisation/UiLanguages.h"

namespace solvanta {

// Each row is filled by position: code, native name, English name, right-to-left flag. The first
// three are all strings, so swapping two of them still compiles. Only Arabic sets the flag.
QVector<UiLanguage> supportedLanguages()
{
    // Texts are UTF-8; the Igbo native name carries combining accents that must stay.
    return {
        {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("English (International)"), false},
        {QStringLiteral("sw"), QStringLiteral("Kiswahili"), QStringLiteral("Swahili (Kenya, Tanzania, EAC)"),
         false},
        {QStringLiteral("fr"), QStringLiteral("Français"), QStringLiteral("French (Francophone Africa & EU)"),
         false},
        {QStringLiteral("ar"), QStringLiteral("العربية"), QStringLiteral("Arabic (MENA & North/East Africa)"),
         true},
        {QStringLiteral("es"), QStringLiteral("Español"), QStringLiteral("Spanish (Latin America & Spain)"),
         false},
        {QStringLiteral("pt"), QStringLiteral("Português"),
         QStringLiteral("Portuguese (Angola, Moz, Brazil)"), false},
        {QStringLiteral("am"), QStringLiteral("አማርኛ"), QStringLiteral("Amharic (Ethiopia)"), false},
        {QStringLiteral("lg"), QStringLiteral("Oluganda"), QStringLiteral("Luganda (Uganda)"), false},
        {QStringLiteral("rw"), QStringLiteral("Ikinyarwanda"), QStringLiteral("Kinyarwanda (Rwanda)"), false},
        {QStringLiteral("so"), QStringLiteral("Af-Soomaali"),
         QStringLiteral("Somali (Somalia & Horn of Africa)"), false},
        {QStringLiteral("ha"), QStringLiteral("Hausa"), QStringLiteral("Hausa (West Africa)"), false},
        {QStringLiteral("yo"), QStringLiteral("Yorùbá"), QStringLiteral("Yoruba (Nigeria & West Africa)"),
         false},
        {QStringLiteral("ig"), QStringLiteral("Ásụ̀sụ́ Ìgbò"), QStringLiteral("Igbo (Nigeria)"), false},
        {QStringLiteral("zu"), QStringLiteral("isiZulu"), QStringLiteral("Zulu (Southern Africa)"), false},
        {QStringLiteral("af"), QStringLiteral("Afrikaans"),
         QStringLiteral("Afrikaans (South Africa & Namibia)"), false},
        {QStringLiteral("zh"), QStringLiteral("中文 (简体)"), QStringLiteral("Chinese (Simplified)"), false},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी"), QStringLiteral("Hindi (India)"), false},
        {QStringLiteral("de"), QStringLiteral("Deutsch"), QStringLiteral("German (DACH & Europe)"), false},
        {QStringLiteral("it"), QStringLiteral("Italiano"), QStringLiteral("Italian"), false},
        {QStringLiteral("nl"), QStringLiteral("Nederlands"), QStringLiteral("Dutch"), false},
        {QStringLiteral("ru"), QStringLiteral("Русский"), QStringLiteral("Russian"), false},
        {QStringLiteral("tr"), QStringLiteral("Türkçe"), QStringLiteral("Turkish"), false},
        {QStringLiteral("id"), QStringLiteral("Bahasa Indonesia"), QStringLiteral("Indonesian"), false},
        {QStringLiteral("ms"), QStringLiteral("Bahasa Melayu"),
         QStringLiteral("Malay (Malaysia & Singapore)"), false},
        {QStringLiteral("ja"), QStringLiteral("日本語"), QStringLiteral("Japanese"), false},
        {QStringLiteral("ko"), QStringLiteral("한국어"), QStringLiteral("Korean"), false},
    };
}

// The English name has to be given in full, region included: " SW " and "kiswahili" both find
// Swahili, but plain "Swahili" differs from "Swahili (Kenya, Tanzania, EAC)" and gives English.
// Empty or blank text equals no field and ends there too.
UiLanguage normalizeLanguageCode(const QString &text)
{
    // Exact match only: a region-tagged code such as "fr-FR" is not reduced to its base
    // language and falls back to English like any other unknown text.
    const QString wanted = text.trimmed().toLower();
    const QVector<UiLanguage> languages = supportedLanguages();
    for (const UiLanguage &language : languages) {
        // Both sides are lowered because the names are stored with capitals. The comparison does
        // not unify Unicode forms, so a name typed without its accents, or with them composed
        // differently, does not match.
        if (wanted == language.code.toLower() || wanted == language.nativeName.toLower() ||
            wanted == language.englishName.toLower())
            return language;
    }
    // Relies on the table having at least one row; first() must not be called on an empty vector.
    return languages.first();
}

} // namespace solvanta
