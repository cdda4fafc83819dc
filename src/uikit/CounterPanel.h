// A figure tile for desks and pages: an eyebrow caption over a value in an
// accent colour, in a "SubtlePanel" frame.
#pragma once

#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace solvanta {

// The value label reads "0" and is handed back through valueOut, so the
// caller can write its count or amount into it.
QFrame *createCounterPanel(QWidget *parent, const QString &caption, QLabel **valueOut,
                           const QString &accentColor);

} // namespace solvanta
