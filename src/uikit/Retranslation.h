#pragma once

#include <QString>

class QWidget;

namespace solvanta {

// Sets the window's layout direction for the language and rewrites the
// captions of its widgets from their remembered English texts.
void applyUiLanguage(QWidget *root, const QString &languageCode);
void retranslateWidget(const QString &languageCode, QWidget *widget);
// The captions of `root` and every widget inside it, leaving its layout
// direction to follow its parent (a page built after the window took its language).
void retranslateWidgetTree(const QString &languageCode, QWidget *root);

} // namespace solvanta
