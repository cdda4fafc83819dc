// The least width at which a combo box shows each of its entries whole: the
// longest entry in the font the theme draws the box with, plus the padding,
// frame and arrow the style leaves around its text.
#pragma once

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>

#include <algorithm>

namespace solvanta {

inline int comboWidthForEntries(QComboBox *combo)
{
    combo->ensurePolished();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.subControls = QStyle::SC_All;
    // The room around the text, read off a box wider than any entry.
    constexpr int probe = 1000;
    option.rect = QRect(0, 0, probe, std::max(combo->height(), 30));
    const int field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    const QFontMetrics fm(combo->font());
    int widest = fm.horizontalAdvance(combo->currentText());
    for (int i = 0; i < combo->count(); ++i) {
        int entry = fm.horizontalAdvance(combo->itemText(i));
        if (!combo->itemIcon(i).isNull()) entry += combo->iconSize().width() + 4;
        widest = std::max(widest, entry);
    }
    return widest + (probe - field) + 2;
}

namespace detail {
// The new least width, and every box around the combo measured again with it:
// a layout keeps the sizes it last read from a card until told.
inline void applyEntriesWidth(QComboBox *combo)
{
    combo->setMinimumWidth(comboWidthForEntries(combo));
    for (QWidget *w = combo->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) w->updateGeometry();
}

// Fits the box again once a new theme or font has been applied to it.
class ComboEntriesFit : public QObject {
public:
    explicit ComboEntriesFit(QComboBox *combo) : QObject(combo), m_combo(combo) { combo->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            QTimer::singleShot(0, this, [this] { applyEntriesWidth(m_combo); });
        return false;
    }

private:
    QComboBox *m_combo;
};
} // namespace detail

// Makes the box at least as wide as its entries need, now and after each
// change of theme; call it again when the entries change.
inline void fitComboToEntries(QComboBox *combo)
{
    if (!combo->property("sd_fits_entries").toBool()) {
        combo->setProperty("sd_fits_entries", true);
        new detail::ComboEntriesFit(combo);
    }
    detail::applyEntriesWidth(combo);
    // Once more after the layouts took the new width in.
    QTimer::singleShot(0, combo, [combo] { detail::applyEntriesWidth(combo); });
}

} // namespace solvanta
