// Keyboard-wedge scanners type a code as a fast run of key presses ended by
// Enter or Tab. The manager watches every key press of the application and
// turns such runs into barcodeScanned, so a scan reaches the till even when no
// field has the focus. Typing into fields is never intercepted: a number typed
// quickly into a price box and confirmed with Enter stays in that box.
#include "services/hardware/HardwareManager.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace solvanta {

namespace {

constexpr qint64 kBurstGapMs = 65;    // a longer pause starts a new burst
constexpr qint64 kEndGapMs = 84;      // Enter or Tab must follow within this
constexpr int kMinimumScanLength = 4; // characters, counted before trimming
constexpr qint64 kFirstKeyGapMs = 9999;

// A field the operator types into. Number, date and time boxes keep the focus
// themselves for the line edit inside them, and so does an editable combo box.
bool isTextField(const QWidget *widget)
{
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
        qobject_cast<const QPlainTextEdit *>(widget))
        return true;
    if (const auto *box = qobject_cast<const QAbstractSpinBox *>(widget)) return !box->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget)) return combo->isEditable();
    return false;
}

} // namespace

// The application hands one key press to several objects in turn: the window
// object, the focus widget, then its parents while it is ignored. Only the
// delivery to the widget that receives keys counts: the focus widget, or the
// window itself when nothing in it has the focus.
bool HardwareManager::isFirstDeliveryOfKeyPress(QObject *watched) const
{
    const QWidget *widget = qobject_cast<QWidget *>(watched);
    if (!widget) return false;
    if (const QWidget *focus = QApplication::focusWidget()) return widget == focus;
    return widget->isWindow();
}

bool HardwareManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress) return false;
    if (!isFirstDeliveryOfKeyPress(watched)) return false;
    if (loadConfig().scanner_mode == QLatin1String("disabled")) return false;
    if (isTextField(QApplication::focusWidget())) return false;

    const auto *key = static_cast<const QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;

    const qint64 now = m_keyClock ? m_keyClock() : m_keyClockBase.elapsed();
    const qint64 gap = m_lastKeyAt < 0 ? kFirstKeyGapMs : now - m_lastKeyAt;
    m_lastKeyAt = now;

    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab) {
        if (m_scanBuffer.size() >= kMinimumScanLength && gap <= kEndGapMs) {
            const QString code = m_scanBuffer.trimmed();
            m_scanBuffer.clear();
            emit barcodeScanned(code);
            return true;
        }
        m_scanBuffer.clear();
        return false;
    }

    const QString text = key->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        if (gap > kBurstGapMs) m_scanBuffer.clear();
        m_scanBuffer += text;
    }
    return false;
}

} // namespace solvanta
