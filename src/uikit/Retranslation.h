#pragma once

#include <QString>

class QWidget;

namespace solvanta {

// Sets the window's layout direction for the language and rewrites the
// captions of its widgets from their remembered English texts.
void applyUiLanguage(QWidget *root, const QString &languageCode);
void retranslateWidget(const QString &languageCode, QWidget *widget);

} // namespace solvanta
