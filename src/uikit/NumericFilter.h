#pragma once

#include <QObject>

namespace solvanta {

// Installed once on the application: numeric fields hide their zero or select
// their number on focus, and get their zero back when left empty.
class SmartNumericInputFilter : public QObject {
    Q_OBJECT
public:
    explicit SmartNumericInputFilter(QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;
};

void installSmartNumericInputFilter(QObject *object);

} // namespace solvanta
