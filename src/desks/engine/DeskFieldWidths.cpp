#include "desks/engine/DeskFieldWidths.h"

#include <QAbstractSpinBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QToolButton>

#include <algorithm>

namespace solvanta {

namespace {

// A line edit keeps this much room either side of its text, inside its
// contents and text margins.
constexpr int kEditMargin = 2;
// A box wider than any field, to read off the room a style leaves around the text.
constexpr int kProbe = 1000;

// What the edit draws around its text: its frame and padding, its text
// margins, its own margins and the icons it shows beside the text.
int lineEditChrome(QLineEdit *edit)
{
    edit->ensurePolished();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = QRect(0, 0, kProbe, std::max(edit->height(), 30));
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    int icons = 0;
    for (const QToolButton *icon : edit->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        if (!icon->isHidden()) icons += icon->sizeHint().width() + 4;
    return kProbe - contents.width() + margins.left() + margins.right() + 2 * kEditMargin + icons;
}

} // namespace

int lineEditWidthFor(QLineEdit *edit, const QString &text)
{
    // A pixel of rounding in the text's advance either way.
    return QFontMetrics(edit->font()).horizontalAdvance(text) + lineEditChrome(edit) + 2;
}

int spinBoxWidthFor(QAbstractSpinBox *spin, const QString &text)
{
    spin->ensurePolished();
    auto *line = spin->findChild<QLineEdit *>();
    if (!line) return spin->sizeHint().width();
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.rect = QRect(0, 0, kProbe, std::max(spin->height(), 30));
    option.subControls =
        QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.buttonSymbols = spin->buttonSymbols();
    option.frame = spin->hasFrame();
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect field =
        spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, spin);
    const QMargins margins = line->textMargins();
    return QFontMetrics(line->font()).horizontalAdvance(text) + kProbe - field.width() + margins.left() +
           margins.right() + 2 * kEditMargin + 2;
}

} // namespace solvanta
