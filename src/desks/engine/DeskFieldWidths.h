// The width a field of a desk needs for what it draws, in the font, padding
// and frame the theme draws it with: a line edit for a text (its placeholder
// where that is all that names it), a number box for its prefix, number and
// suffix, a list for its longest entry.
#pragma once

#include <QString>

class QAbstractSpinBox;
class QLineEdit;

namespace solvanta {

// The least width at which the edit shows `text` whole on its line.
int lineEditWidthFor(QLineEdit *edit, const QString &text);

// The least width at which the box shows `text` (its prefix, a number and
// its suffix) whole.
int spinBoxWidthFor(QAbstractSpinBox *spin, const QString &text);

} // namespace solvanta
