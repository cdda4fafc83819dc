#pragma once

#include <QObject>
#include <QString>

namespace solvanta {

// Rewrites too-dark text colours of widgets' own style sheets and rich texts
// while the dark theme is on, and restores the widgets' own texts in light.
class DarkModeContrastFilter : public QObject {
    Q_OBJECT
public:
    explicit DarkModeContrastFilter(QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;
};

QString darkReadableColor(const QString &color);
QString adaptCssColorsForDark(const QString &text);
void adaptWidgetForTheme(QObject *object, bool dark);
void adaptWidgetTree(QObject *root, bool dark);

} // namespace solvanta
