/*
 * Checks how HardwareManager, installed as an event filter on the whole application, tells a
 * barcode scanner's fast key burst from a person typing. Each test sets the focus, sends keys
 * through type() and counts the barcodeScanned signals. Time comes from m_now, which type() moves
 * forward before each key, so the gaps are exact and do not depend on the machine. The KeyRecorder
 * widgets show which keys still got through the filter, and the real input fields show that fast
 * typing into them is left alone.
 */
#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "services/hardware/HardwareManager.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// A focusable widget that keeps the keys it receives (a till button or table).
class KeyRecorder : public QWidget {
public:
    // The strong focus policy lets Tab and Shift+Tab stop at the recorder, which a plain QWidget
    // does not allow by default.
    explicit KeyRecorder(bool acceptsKeys, QWidget *parent = nullptr)
        : QWidget(parent), m_accepts(acceptsKeys)
    {
        setFocusPolicy(Qt::StrongFocus);
    }
    QList<int> keys;
    QString text;

protected:
    // The key is recorded before it is accepted or ignored, so an ignored press shows up both here
    // and in the parent. A recorder that accepts ends the climb.
    void keyPressEvent(QKeyEvent *event) override
    {
        keys << event->key();
        text += event->text();
        if (m_accepts)
            event->accept();
        else
            event->ignore(); // goes on to the parent
    }

private:
    bool m_accepts;
};

} // namespace

// Qt Test calls init() and cleanup() around every test and every data row, so each starts with a
// new vault, manager and window.
class TestScanner : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_vault;
    std::unique_ptr<HardwareManager> m_hw;
    std::unique_ptr<QWidget> m_window;
    // The plain pointers below belong to the window through its layouts. They dangle once
    // cleanup() has deleted it, until init() sets them again.
    KeyRecorder *m_parentRecorder = nullptr;
    KeyRecorder *m_button = nullptr;
    KeyRecorder *m_passive = nullptr;
    QLineEdit *m_search = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QDoubleSpinBox *m_price = nullptr;
    QComboBox *m_code = nullptr;
    // Milliseconds on the made-up key clock. It is not set back between rows and only moves
    // forward.
    qint64 m_now = 100000;

    // Types the keys with the gap before each key and endGap before the
    // last one. "\n" is Return, "\t" Tab, "\b" Shift+Tab, "^" Ctrl+C.
    void type(QWidget *target, const QString &keys, int gap, int endGap)
    {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // The clock moves before the key is sent, so the gap is the time since the key before.
            // With "12345\n", 60 and 84, the digits come 60 ms apart and Return 84 ms after the 5.
            // A string of one key uses endGap alone.
            m_now += i + 1 == keys.size() ? endGap : gap;
            const QChar c = keys.at(i);
            if (c == QLatin1Char('\n'))
                QTest::keyClick(target, Qt::Key_Return);
            else if (c == QLatin1Char('\t'))
                QTest::keyClick(target, Qt::Key_Tab);
            else if (c == QLatin1Char('\b'))
                QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
            else if (c == QLatin1Char('^'))
                QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
            else
                QTest::keyClick(target, c.toLatin1());
        }
    }

private slots:
    // A QVERIFY that fails in here makes Qt Test skip the test itself, so no test runs on a
    // half-built window.
    void init()
    {
        m_vault = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_vault->open().isEmpty(), qPrintable(m_vault->lastError));
        m_hw = std::make_unique<HardwareManager>(m_vault->get());
        // Without this clock the gaps would be real time, and a row such as 84 against 85 ms could
        // not be told apart reliably.
        m_hw->setKeyClock([this]() { return m_now; });
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_parentRecorder = new KeyRecorder(true);
        // A layout on m_parentRecorder makes the button and the passive recorder its children, so
        // a key they ignore goes on to it.
        auto *inner = new QVBoxLayout(m_parentRecorder);
        m_button = new KeyRecorder(true);
        m_passive = new KeyRecorder(false);
        inner->addWidget(m_button);
        inner->addWidget(m_passive);
        m_search = new QLineEdit;
        m_notes = new QPlainTextEdit;
        layout->addWidget(m_parentRecorder);
        layout->addWidget(m_search);
        layout->addWidget(m_notes);
        m_price = new QDoubleSpinBox;
        // The default maximum of 99.99 would refuse a 13-digit code. 6161234567890 fits below
        // 1e13.
        m_price->setRange(0, 1e13);
        m_price->setDecimals(0);
        m_code = new QComboBox;
        m_code->setEditable(true);
        layout->addWidget(m_price);
        layout->addWidget(m_code);
        m_window->show();
        m_window->activateWindow();
        // Keyboard focus takes effect only in an active window. Without the wait, focusWidget()
        // could still be null when a test asks for it.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // On qApp the filter sees an event before its receiver does. Coming last, it sees nothing
        // of the window being built and shown.
        qApp->installEventFilter(m_hw.get());
    }
    // Takes things down in the reverse order of init(). The manager holds a pointer from the
    // vault, so it goes first, and Qt drops its event filter as it is destroyed.
    void cleanup()
    {
        m_window.reset();
        m_hw.reset();
        m_vault.reset();
    }

    // The rows come in pairs around the limits: four characters scan and three do not, digits 60
    // ms apart scan and 70 do not.
    void bursts_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("endGap");
        QTest::addColumn<QString>("code"); // empty: nothing recognised
        QTest::addRow("EAN-13 then Enter") << "6161234567890\n" << 10 << 10 << "6161234567890";
        QTest::addRow("Tab ends a scan") << "6161234567890\t" << 10 << 10 << "6161234567890";
        QTest::addRow("four characters") << "1234\n" << 10 << 10 << "1234";
        QTest::addRow("three characters are too few") << "123\n" << 10 << 10 << "";
        QTest::addRow("human typing") << "12345\n" << 150 << 150 << "";
        // Return follows after only 10 ms, so it is the gap between the digits that rules this one
        // out.
        QTest::addRow("keys 70 ms apart") << "12345\n" << 70 << 10 << "";
        // The ending key has a wider limit than the digits: 84 ms still ends a scan, while the
        // next row's 85 does not.
        QTest::addRow("Enter 84 ms after the last key") << "12345\n" << 60 << 84 << "12345";
        QTest::addRow("Enter 85 ms after the last key") << "12345\n" << 60 << 85 << "";
        // The blanks at both ends are cut off the code, the hyphen inside it stays.
        QTest::addRow("blanks around the code") << "  ABC-123 \n" << 10 << 10 << "ABC-123";
        // The shortcut adds nothing to the code and does not break the burst, so the digits on
        // both sides of it join up.
        QTest::addRow("Ctrl+C inside a burst") << "123^4567\n" << 10 << 10 << "1234567";
    }
    void bursts()
    {
        QFETCH(QString, keys);
        QFETCH(int, gap);
        QFETCH(int, endGap);
        QFETCH(QString, code);
        m_button->setFocus();
        QSignalSpy scanned(m_hw.get(), &HardwareManager::barcodeScanned);
        type(m_button, keys, gap, endGap);
        QCOMPARE(scanned.count(), code.isEmpty() ? 0 : 1);
        if (!code.isEmpty()) QCOMPARE(scanned.first().at(0).toString(), code);
        // The characters always reach the focused widget; the ending key only
        // when no scan was recognised.
        const bool terminatorReached =
            m_button->keys.contains(Qt::Key_Return) || m_button->keys.contains(Qt::Key_Tab);
        // Holds both ways: the ending key of a recognised scan is swallowed, so that it cannot
        // press the focused button, and without a scan it must arrive.
        QCOMPARE(terminatorReached, code.isEmpty());
        // For the row that starts with blanks, the two blanks must reach the widget as well,
        // although the code is reported without them.
        QVERIFY(
            m_button->text.contains(keys.at(0) == QLatin1Char(' ') ? QStringLiteral("  ABC") : keys.left(3)));
        QVERIFY(!m_parentRecorder->keys.contains(Qt::Key_Return));
    }

    // Shift+Tab moves the focus and is no end of a scan; the burst goes on.
    void shiftTabKeepsTheBuffer()
    {
        m_button->setFocus();
        QSignalSpy scanned(m_hw.get(), &HardwareManager::barcodeScanned);
        type(m_button, QStringLiteral("6161234567890\b"), 10, 10);
        QCOMPARE(scanned.count(), 0);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus != m_button);
        // Return goes to the widget that now has the focus and still completes the 13 digits typed
        // into the button: the buffer belongs to the manager, not to a widget.
        type(focus, QStringLiteral("\n"), 10, 10);
        QCOMPARE(scanned.count(), 1);
        QCOMPARE(scanned.first().at(0).toString(), QStringLiteral("6161234567890"));
    }

    // Had the "123" stayed, the 4 would make it "1234", which is long enough to scan, and the
    // second Enter would send a signal.
    void enterClearsAShortBuffer()
    {
        m_button->setFocus();
        QSignalSpy scanned(m_hw.get(), &HardwareManager::barcodeScanned);
        type(m_button, QStringLiteral("123\n"), 10, 10);
        type(m_button, QStringLiteral("4\n"), 10, 10); // the old "123" is gone
        QCOMPARE(scanned.count(), 0);
    }

    // A key press the focused widget ignores travels on to its parent; it is
    // still one key press.
    void eachKeyPressCountsOnce()
    {
        m_passive->setFocus();
        QSignalSpy scanned(m_hw.get(), &HardwareManager::barcodeScanned);
        // The application filter is called again for each widget a press travels to, here the
        // passive recorder and then its parent. Counting both calls would double every digit of
        // the code.
        type(m_passive, QStringLiteral("4006381333931\n"), 5, 5);
        QCOMPARE(scanned.count(), 1);
        QCOMPARE(scanned.first().at(0).toString(), QStringLiteral("4006381333931"));
        QCOMPARE(m_parentRecorder->text, QStringLiteral("4006381333931")); // it did travel on
        QVERIFY(!m_parentRecorder->keys.contains(Qt::Key_Return));
    }

    // The number is an index into targets[] in the test, so the two must keep the same order.
    void typingIntoFieldsIsNeverCaptured_data()
    {
        QTest::addColumn<int>("field");
        QTest::addRow("search field") << 0;
        QTest::addRow("notes") << 1;
        QTest::addRow("number box") << 2;
        QTest::addRow("editable combo box") << 3;
    }
    void typingIntoFieldsIsNeverCaptured()
    {
        QFETCH(int, field);
        QWidget *targets[] = {m_search, m_notes, m_price, m_code};
        QWidget *target = targets[field];
        target->setFocus();
        QVERIFY(target->hasFocus());
        QSignalSpy scanned(m_hw.get(), &HardwareManager::barcodeScanned);
        // Made for the search field only and null for the others, so just case 0 may read it.
        std::unique_ptr<QSignalSpy> returned;
        if (field == 0) returned = std::make_unique<QSignalSpy>(m_search, &QLineEdit::returnPressed);
        // A number typed as fast as a scanner types it, then Enter.
        type(QApplication::focusWidget(), QStringLiteral("6161234567890\n"), 10, 10);
        QCOMPARE(scanned.count(), 0);
        QVERIFY(!m_parentRecorder->keys.contains(Qt::Key_Return));
        switch (field) {
        case 0:
            QCOMPARE(m_search->text(), QStringLiteral("6161234567890"));
            QCOMPARE(returned->count(), 1);
            break;
        // The Enter arrives as well and becomes a line break in the text.
        case 1: QCOMPARE(m_notes->toPlainText(), QStringLiteral("6161234567890\n")); break;
        case 2: QCOMPARE(m_price->value(), 6161234567890.0); break;
        default: QCOMPARE(m_code->currentText(), QStringLiteral("6161234567890"));
        }
        // Neither the burst nor its Enter may move the focus away from the field.
        QCOMPARE(QApplication::focusWidget(), target);
    }

    // A read-only number box takes no typing: a scan with the focus on it is
    // a scan, as on a button.
    void readOnlyNumberBoxStillScans()
    {
        m_price->setReadOnly(true);
        m_price->setFocus();
        QSignalSpy scanned(m_hw.get(), &HardwareManager::barcodeScanned);
        // The same box and keys as the "number box" row above, where nothing is scanned: being
        // read-only is the only difference.
        type(m_price, QStringLiteral("6161234567890\n"), 10, 10);
        QCOMPARE(scanned.count(), 1);
    }

    void disabledScannerCapturesNothing()
    {
        PosHardwareConfig c;
        c.scanner_mode = QStringLiteral("disabled");
        // The filter is already installed, so the saved mode has to take hold on the running
        // manager.
        m_hw->saveConfig(c);
        m_button->setFocus();
        QSignalSpy scanned(m_hw.get(), &HardwareManager::barcodeScanned);
        type(m_button, QStringLiteral("6161234567890\n"), 10, 10);
        QCOMPARE(scanned.count(), 0);
        // With no scan to end, Return must reach the button as a normal key.
        QVERIFY(m_button->keys.contains(Qt::Key_Return));
    }

    // Calls the filter directly, where false means the event goes on to its receiver. Even the
    // release of Return passes, as it is a press that ends a scan.
    void otherEventsPass()
    {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QVERIFY(!m_hw->eventFilter(m_button, &release));
        QEvent paint(QEvent::Paint);
        QVERIFY(!m_hw->eventFilter(m_button, &paint));
    }
};

// Widgets need a QApplication, and it has to exist before any of them is made. qExec returns the
// number of failed tests, so the exit code is 0 only when all pass.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestScanner test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scanner.moc"
