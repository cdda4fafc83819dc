// What the owner-account dialogs are built from alike: the frame of the
// code dialogs, their badge-led header, and the banner that answers a step.
#pragma once

#include <QString>

class QDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace solvanta {

// Titles the dialog, makes it modal and at least 500 px wide, and returns
// the column its content goes in.
QVBoxLayout *createCodeDialogLayout(QDialog *dialog, const QString &windowTitle);

// The icon badge beside a bold title, with one line in the badge's colour
// under it (plain text: it shows what the owner typed). An empty
// `titleColor` leaves the title in the theme's text colour.
void addCodeDialogHeader(QVBoxLayout *layout, QWidget *parent, int codePoint, const QString &accent,
                         const QString &title, const QString &titleColor, const QString &subtitle);

// Shows `text` in the banner with the given style sheet. A longer message
// makes the dialog taller rather than squeezing its fields.
void showDialogBanner(QLabel *banner, const QString &text, const char *styleSheet);

} // namespace solvanta
