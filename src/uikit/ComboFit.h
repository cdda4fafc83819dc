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
#include <array>
#include <utility>
#include <vector>

namespace solvanta {

// The widest of `count` entries in `fm`: `textAt(i)` gives an entry's text,
// `iconAt(i)` the room its icon takes beside it (0: none). A list of the
// business's own can hold thousands of names: each is first reckoned by the
// sum of its characters' advances (kept per character), which a shaped text
// of Latin-1 characters does not pass (kerning and ligatures only draw it
// in), and the entries are measured whole from the widest so reckoned down,
// until none left can be wider. Text outside Latin-1 (joining, shaping
// scripts) and entries with icons are always measured whole.
template <class TextAt, class IconAt>
int widestOf(const QFontMetrics &fm, int count, const TextAt &textAt, const IconAt &iconAt)
{
    std::array<int, 256> advance;
    advance.fill(-1);
    std::vector<std::pair<int, int>> reckoned; // sum of advances, entry
    reckoned.reserve(size_t(std::max(count, 0)));
    int widest = 0;
    const auto measure = [&](int i) {
        widest = std::max(widest, fm.horizontalAdvance(textAt(i)) + iconAt(i));
    };
    for (int i = 0; i < count; ++i) {
        const QString &text = textAt(i);
        int sum = 0;
        bool latin = iconAt(i) == 0;
        for (const QChar ch : text) {
            const ushort u = ch.unicode();
            if (u > 0xFF) {
                latin = false;
                break;
            }
            if (advance[u] < 0) advance[u] = fm.horizontalAdvance(ch);
            sum += advance[u];
        }
        if (latin)
            reckoned.emplace_back(sum, i);
        else
            measure(i);
    }
    std::sort(reckoned.begin(), reckoned.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // A list of names of one length (kerned a pixel in each) stops at its
    // reckoning after a few dozen measured.
    constexpr size_t kMeasuredAtMost = 48;
    for (size_t k = 0; k < reckoned.size() && reckoned[k].first > widest; ++k) {
        if (k == kMeasuredAtMost) {
            widest = reckoned[k].first;
            break;
        }
        measure(reckoned[k].second);
    }
    return widest;
}

// The widest of a box's entries in `fm`.
inline int widestEntry(const QFontMetrics &fm, const QComboBox *combo)
{
    return widestOf(
        fm, combo->count(), [combo](int i) { return combo->itemText(i); },
        [combo](int i) { return combo->itemIcon(i).isNull() ? 0 : combo->iconSize().width() + 4; });
}

// The least width at which the box shows `widest` px of text beside its arrow.
inline int comboWidthForTextWidth(QComboBox *combo, int widest)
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
    return widest + (probe - field) + 2;
}

inline int comboWidthForEntries(QComboBox *combo)
{
    const QFontMetrics fm(combo->font());
    return comboWidthForTextWidth(combo,
                                  std::max(fm.horizontalAdvance(combo->currentText()), widestEntry(fm, combo)));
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
