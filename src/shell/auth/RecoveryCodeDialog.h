// Shows an owner's new recovery code, once. The desk keeps only its salted
// hash; the code is what resets the owner's password on this desk when the
// cloud cannot be reached.
#pragma once

#include <QDialog>

namespace solvanta {

class RecoveryCodeDialog : public QDialog {
    Q_OBJECT
public:
    RecoveryCodeDialog(const QString &code, const QString &email, QWidget *parent = nullptr);
};

} // namespace solvanta
