// Every language of the language list shows its own name: each character
// has a glyph in the fonts this machine has (an empty box is glyph 0), and
// laying the names out makes Qt complain about no missing script support.
// The fonts are Debian's (./desk installs them).
#include "platform/localisation/UiLanguages.h"
#include "uikit/Glyphs.h"

#include <QApplication>
#include <QGlyphRun>
#include <QTextLayout>
#include <QtTest>

using namespace solvanta;

namespace {

QStringList g_warnings;

void collectWarnings(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_warnings << message;
}

} // namespace

class TestLanguageFonts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { registerBundledFonts(); }

    void nativeNamesHaveGlyphs_data()
    {
        QTest::addColumn<QString>("name");
        for (const UiLanguage &language : supportedLanguages())
            QTest::addRow("%s", qPrintable(language.code)) << language.nativeName;
    }
    void nativeNamesHaveGlyphs()
    {
        QFETCH(QString, name);
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        QTextLayout layout(name, QApplication::font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList empty;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            for (quint32 glyph : run.glyphIndexes())
                if (glyph == 0) empty << run.rawFont().familyName();
        }
        qInstallMessageHandler(previous);
        QVERIFY2(empty.isEmpty(), qPrintable(name + QStringLiteral(" shows empty boxes in ") + empty.join(", ")));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestLanguageFonts)
#include "tst_languagefonts.moc"
