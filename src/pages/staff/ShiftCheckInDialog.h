// The start-of-day check-in and the end-of-shift clock-out of whoever works
// the till. With no open shift it asks who is on shift (an owner may hand the
// till to a staff member, whose PIN is checked against the sign-in lockout),
// and the opening float; with an open shift it shows the shift's time and
// sales and closes it. In required mode it cannot be dismissed until someone
// clocks in or signs out.
#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace solvanta {

class VaultDatabase;

class ShiftCheckInDialog : public QDialog {
    Q_OBJECT
public:
    // `pushNow` sends the pending changes at once (empty when there is no sync).
    ShiftCheckInDialog(VaultDatabase *vault, std::function<void()> pushNow, bool required,
                       QWidget *parent = nullptr);

    bool signOutRequested() const { return m_signOutRequested; }
    QString yReportShiftId() const { return m_yReportShiftId; }
    bool shiftActive() const { return m_shiftActive; }

    // For the tests and the bench.
    QComboBox *operatorBox() const { return m_operatorBox; }
    QLineEdit *nameField() const { return m_nameField; }
    QLineEdit *pinField() const { return m_pinField; }
    QWidget *pinRow() const { return m_pinRow; }
    QDoubleSpinBox *floatBox() const { return m_floatBox; }
    QLabel *salesLabel() const { return m_salesLabel; }
    QLabel *timeOnShiftLabel() const { return m_timeLabel; }

    // "%1h %2m" of the whole minutes between a check-in stamp and now.
    static QString timeOnShift(const QString &checkIn, const QDateTime &now);

public slots:
    void reject() override;

private slots:
    void onClockInClicked();
    void onClockOutClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildCheckInFace(QLayout *layout);
    void buildClockOutFace(QLayout *layout, const QString &staffName, const QString &checkIn);
    bool guardRefuses() const;

    VaultDatabase *m_vault = nullptr;
    std::function<void()> m_pushNow;
    bool m_required = false;
    bool m_shiftActive = false;
    bool m_closeAllowed = false;
    bool m_signOutRequested = false;
    QString m_activeShiftId;
    QString m_yReportShiftId;
    QString m_currency;
    QComboBox *m_operatorBox = nullptr;
    QLineEdit *m_nameField = nullptr;
    QWidget *m_pinRow = nullptr;
    QLabel *m_pinLabel = nullptr;
    QLineEdit *m_pinField = nullptr;
    QDoubleSpinBox *m_floatBox = nullptr;
    QLabel *m_salesLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
};

} // namespace solvanta
