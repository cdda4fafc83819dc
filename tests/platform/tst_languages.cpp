/*
 * Pins the list of interface languages and the way typed or stored text is turned into one of
 * them. The list tests fix the order, the distinct names and the writing direction; the normalize
 * test then passes codes and names through normalizeLanguageCode and checks the entry it returns.
 * Text that matches no code or full name ends up as English.
 */
#include "platform/localisation/UiLanguages.h"

#include <QSet>
#include <QtTest>

using namespace solvanta;

class TestLanguages : public QObject {
    Q_OBJECT

private slots:
    void listOrderAndTexts();
    void namesAreDistinct();
    void onlyArabicIsRightToLeft();
    void normalize_data();
    void normalize();
};

void TestLanguages::listOrderAndTexts()
{
    const QVector<UiLanguage> languages = supportedLanguages();
    QStringList codes;
    for (const UiLanguage &language : languages)
        codes << language.code;
    // The order is part of the check, and the positions used below depend on it: 1 is "sw", 12 is
    // "ig" and 15 is "zh".
    QCOMPARE(codes,
             QStringList({"en", "sw", "fr", "ar", "es", "pt", "am", "lg", "rw", "so", "ha", "yo", "ig",
                          "zu", "af", "zh", "hi", "de", "it", "nl", "ru", "tr", "id", "ms", "ja", "ko"}));
    QCOMPARE(languages.first().englishName, QStringLiteral("English (International)"));
    QCOMPARE(languages.at(1).englishName, QStringLiteral("Swahili (Kenya, Tanzania, EAC)"));
    QCOMPARE(languages.at(15).nativeName, QStringLiteral("中文 (简体)"));
    // The Igbo name keeps its combining grave (U+0300) and acute (U+0301) accents.
    const QString igbo = languages.at(12).nativeName;
    // QString compares code units without normalizing, so text that looks the same but is composed
    // differently fails. In these literals a \x escape takes in every hex digit that follows, so a
    // letter from a to f directly after one would need a split literal.
    QCOMPARE(igbo,
             QString::fromUtf8("\xC3\x81s\xE1\xBB\xA5\xCC\x80s\xE1\xBB\xA5\xCC\x81 \xC3\x8Cgb\xC3\xB2"));
    QVERIFY(igbo.contains(QChar(0x0300)));
    QVERIFY(igbo.contains(QChar(0x0301)));
}

void TestLanguages::namesAreDistinct()
{
    QSet<QString> codes, natives, englishNames;
    for (const UiLanguage &language : supportedLanguages()) {
        codes.insert(language.code);
        natives.insert(language.nativeName);
        englishNames.insert(language.englishName);
    }
    // Codes, native names and English names are all accepted as input by normalizeLanguageCode, so
    // a duplicate in one of these sets would make a match ambiguous.
    QCOMPARE(codes.size(), 26);
    QCOMPARE(natives.size(), 26);
    QCOMPARE(englishNames.size(), 26);
}

void TestLanguages::onlyArabicIsRightToLeft()
{
    // The comparison works both ways: it fails if Arabic lacks the flag and also if another
    // language carries it.
    for (const UiLanguage &language : supportedLanguages())
        QCOMPARE(language.rightToLeft, language.code == QLatin1String("ar"));
}

void TestLanguages::normalize_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("code");
    QTest::addRow("code") << "en"
                          << "en";
    QTest::addRow("code upper case") << "EN"
                                     << "en";
    QTest::addRow("code padded") << " en "
                                 << "en";
    QTest::addRow("french code upper case") << "FR"
                                            << "fr";
    QTest::addRow("native name") << "Français"
                                 << "fr";
    QTest::addRow("native name upper case") << "FRANÇAIS"
                                            << "fr";
    QTest::addRow("native name lower case") << "kiswahili"
                                            << "sw";
    // "Italian" is the whole English name in the list, so it matches without any region text.
    QTest::addRow("english name bare") << "Italian"
                                       << "it";
    QTest::addRow("english name lower case") << "italian"
                                             << "it";
    QTest::addRow("english name dutch") << "Dutch"
                                        << "nl";
    // A part of a name is not enough. The listed English name is longer than the bare word, so
    // "French" falls back to English, as "Swahili" does below.
    QTest::addRow("bare word of a regional name") << "French"
                                                  << "en";
    QTest::addRow("bare swahili") << "Swahili"
                                  << "en";
    QTest::addRow("full english name") << "swahili (kenya, tanzania, eac)"
                                       << "sw";
    // Region tags are not cut down to their language part: "fr-FR" is neither a code nor a name in
    // the list and gives English, not French.
    QTest::addRow("tagged fr-FR") << "fr-FR"
                                  << "en";
    QTest::addRow("tagged en-GB") << "en-GB"
                                  << "en";
    QTest::addRow("tagged pt_BR") << "pt_BR"
                                  << "en";
    QTest::addRow("tagged zh-CN") << "zh-CN"
                                  << "en";
    QTest::addRow("empty") << ""
                           << "en";
    QTest::addRow("blank") << "   "
                           << "en";
    QTest::addRow("arabic code") << "ar"
                                 << "ar";
    QTest::addRow("arabic native") << "العربية"
                                   << "ar";
    QTest::addRow("chinese native as written") << "中文 (简体)"
                                               << "zh";
    // Only outer blanks are ignored. The blank before the bracket belongs to the native name, and
    // without it the text is unknown.
    QTest::addRow("chinese native without blank") << "中文(简体)"
                                                  << "en";
    QTest::addRow("unknown") << "klingon"
                             << "en";
}

void TestLanguages::normalize()
{
    QFETCH(QString, input);
    QFETCH(QString, code);
    const UiLanguage language = normalizeLanguageCode(input);
    QCOMPARE(language.code, code);
    // The flag is checked along with the code, so the result has to be a consistent list entry,
    // including the English one used as the fallback.
    QCOMPARE(language.rightToLeft, code == QLatin1String("ar"));
}

QTEST_GUILESS_MAIN(TestLanguages)
#include "tst_languages.moc"
