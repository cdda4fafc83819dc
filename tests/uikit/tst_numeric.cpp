/*
 * Drives numeric fields through real focus changes, key presses and mouse clicks to check an
 * application-wide focus filter: a zero is cleared on entry, another number is selected, and a
 * field left empty gets its text back. The filter is installed once on qApp and serves every test,
 * while the window is rebuilt for each test. That window holds a spare line edit, so a test can
 * move focus away from the field under test. The filter acts after the focus event, so events must
 * be processed before the text is compared.
 */
#include "uikit/NumericFilter.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

using namespace solvanta;

namespace {

// lineEdit() is protected in QAbstractSpinBox, so the inner editor is found as a child by type.
// The spin box keeps ownership of it.
QLineEdit *editorOf(QAbstractSpinBox *spin) { return spin->findChild<QLineEdit *>(); }

} // namespace

class TestNumeric : public QObject {
    Q_OBJECT
private:
    // Parent of the widgets the tests create; deleting it frees them too.
    QWidget *m_window = nullptr;
    QLineEdit *m_other = nullptr;

    void focus(QWidget *w)
    {
        w->setFocus(Qt::TabFocusReason);
        // Focus arrives asynchronously, so this polls; a widget that hands its focus to a proxy
        // also counts as focused.
        QTRY_VERIFY(w->hasFocus() || (w->focusProxy() && w->focusProxy()->hasFocus()));
        QCoreApplication::processEvents(); // the zero-delay focus action
    }

private slots:
    void initTestCase()
    {
        installSmartNumericInputFilter(qApp);
        // Repeated on purpose: installation has to be idempotent, so the count below must still be
        // one.
        installSmartNumericInputFilter(qApp);
        QCOMPARE(qApp->findChildren<SmartNumericInputFilter *>().size(), 1);
        QVERIFY(qApp->property("sd_numeric_filter_installed").toBool());
    }

    void init()
    {
        m_window = new QWidget;
        new QVBoxLayout(m_window);
        m_other = new QLineEdit(m_window);
        m_window->layout()->addWidget(m_other);
        m_window->show();
        // hasFocus() stays false in an inactive window, so no focus test can work before
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    void cleanup() { delete m_window; }

    void doubleSpinZeroWithPrefix()
    {
        auto *spin = new QDoubleSpinBox(m_window);
        m_window->layout()->addWidget(spin);
        spin->setPrefix(QStringLiteral("KES "));
        spin->setDecimals(2);
        spin->setMaximum(1e6);
        focus(spin);
        QLineEdit *edit = editorOf(spin);
        QCOMPARE(edit->text(), QStringLiteral("KES "));
        // "KES 0.00" shrinks to its prefix and the cursor sits after those 4 characters, so typing
        // 25 gives "KES 25".
        QCOMPARE(edit->cursorPosition(), 4);
        QTest::keyClicks(edit, QStringLiteral("25"));
        QCOMPARE(edit->text(), QStringLiteral("KES 25"));
        focus(m_other);
        QCOMPARE(spin->value(), 25.0);

        spin->setValue(0);
        focus(spin);
        QCOMPARE(edit->text(), QStringLiteral("KES "));
        focus(m_other); // left without typing: the zero comes back
        QCOMPARE(edit->text(), QStringLiteral("KES 0.00"));
        // Blanking the display must not change the stored value.
        QCOMPARE(spin->value(), 0.0);
    }

    void spinBoxSelectsNumberAfterClick()
    {
        auto *spin = new QSpinBox(m_window);
        m_window->layout()->addWidget(spin);
        spin->setValue(12);
        spin->setSuffix(QStringLiteral(" pcs"));
        QLineEdit *edit = editorOf(spin);
        // The press gives the focus, the release follows: the selection made on
        // focus survives the release.
        spin->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(spin->hasFocus());
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(3, edit->height() / 2));
        // The suffix is left out of the selection, so typing replaces 12 and keeps " pcs".
        QTRY_COMPARE(edit->selectedText(), QStringLiteral("12"));
        QVERIFY(!edit->property("sd_just_focused").toBool());
        // A second click places the cursor normally.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(3, edit->height() / 2));
        QCoreApplication::processEvents();
        QVERIFY(edit->selectedText().isEmpty());
    }

    void spinBoxSpecialValueOnLeave()
    {
        auto *spin = new QSpinBox(m_window);
        m_window->layout()->addWidget(spin);
        spin->setSpecialValueText(QStringLiteral("Any"));
        // Zero is the default minimum, and a spin box shows its special text at the minimum.
        // Leaving must therefore bring back "Any" and not "0".
        spin->setValue(0);
        focus(spin);
        QLineEdit *edit = editorOf(spin);
        QCOMPARE(edit->text(), QString());
        focus(m_other);
        QCOMPARE(edit->text(), QStringLiteral("Any"));
    }

    void validatedLineEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("onFocus");
        QTest::addColumn<bool>("allSelected");
        QTest::addColumn<QString>("afterLeave");
        QTest::addRow("0.0 cleared and restored") << "0.0" << "" << false << "0.0";
        // The spaces are not restored, but the number of decimals is, as the next row shows.
        QTest::addRow("spaced 0 restored plain") << " 0 " << "" << false << "0";
        QTest::addRow("0.00") << "0.00" << "" << false << "0.00";
        // Three decimals no longer count as a blank zero, so the text is selected like any other
        // number.
        QTest::addRow("0.000 is a number") << "0.000" << "0.000" << true << "0.000";
        QTest::addRow("number selected") << "125" << "125" << true << "125";
        QTest::addRow("empty stays empty") << "" << "" << false << "";
    }
    void validatedLineEdit()
    {
        QFETCH(QString, text);
        QFETCH(QString, onFocus);
        QFETCH(bool, allSelected);
        QFETCH(QString, afterLeave);
        auto *edit = new QLineEdit(m_window);
        m_window->layout()->addWidget(edit);
        // The validator marks a line edit as numeric; a field without one is left alone.
        edit->setValidator(new QDoubleValidator(edit));
        edit->setText(text);
        focus(edit);
        QCOMPARE(edit->text(), onFocus);
        // An empty selection equals an empty text, so hasSelectedText() is needed to make the
        // cleared rows yield false.
        QCOMPARE(edit->hasSelectedText() && edit->selectedText() == edit->text(), allSelected);
        focus(m_other);
        QCOMPARE(edit->text(), afterLeave);
    }

    void typedValueKept()
    {
        auto *edit = new QLineEdit(m_window);
        m_window->layout()->addWidget(edit);
        edit->setValidator(new QDoubleValidator(edit));
        edit->setText(QStringLiteral("0.0"));
        focus(edit);
        QTest::keyClicks(edit, QStringLiteral("7"));
        focus(m_other);
        // The old "0.0" comes back only into an empty field, so the typed 7 stays.
        QCOMPARE(edit->text(), QStringLiteral("7"));
    }

    // Both fields hold a zero that would otherwise be cleared: one is exempt because it is
    // read-only despite its validator, the other because it has no validator.
    void readOnlyAndPlainFieldsUntouched()
    {
        auto *readOnly = new QLineEdit(QStringLiteral("0"), m_window);
        readOnly->setValidator(new QDoubleValidator(readOnly));
        readOnly->setReadOnly(true);
        auto *plain = new QLineEdit(QStringLiteral("0"), m_window);
        m_window->layout()->addWidget(readOnly);
        m_window->layout()->addWidget(plain);
        focus(readOnly);
        QCOMPARE(readOnly->text(), QStringLiteral("0"));
        QVERIFY(!readOnly->hasSelectedText());
        focus(plain);
        QCOMPARE(plain->text(), QStringLiteral("0"));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it.
QTEST_MAIN(TestNumeric)
#include "tst_numeric.moc"
