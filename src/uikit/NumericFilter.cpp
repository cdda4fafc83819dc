#include "uikit/NumericFilter.h"

#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <cmath>

namespace solvanta {

namespace {

enum class FieldKind { None, DoubleSpin, IntSpin, ValidatedLine };

FieldKind kindOf(QObject *object)
{
    auto *edit = qobject_cast<QLineEdit *>(object);
    if (!edit || edit->isReadOnly())
        return FieldKind::None;
    if (qobject_cast<QDoubleSpinBox *>(edit->parent()))
        return FieldKind::DoubleSpin;
    if (qobject_cast<QSpinBox *>(edit->parent()))
        return FieldKind::IntSpin;
    const QValidator *validator = edit->validator();
    if (qobject_cast<const QDoubleValidator *>(validator) || qobject_cast<const QIntValidator *>(validator))
        return FieldKind::ValidatedLine;
    return FieldKind::None;
}

void selectNumberPart(QLineEdit *edit, const QString &prefix, const QString &suffix)
{
    const qsizetype length = edit->text().size() - prefix.size() - suffix.size();
    edit->setSelection(int(prefix.size()), int(qMax<qsizetype>(0, length)));
}

void showEmptyNumber(QLineEdit *edit, const QString &prefix, const QString &suffix)
{
    edit->setText(prefix + suffix);
    edit->setCursorPosition(int(prefix.size()));
}

void focusAction(QLineEdit *edit)
{
    switch (kindOf(edit)) {
    case FieldKind::DoubleSpin: {
        auto *spin = static_cast<QDoubleSpinBox *>(edit->parent());
        if (std::abs(spin->value()) < 1e-9)
            showEmptyNumber(edit, spin->prefix(), spin->suffix());
        else
            selectNumberPart(edit, spin->prefix(), spin->suffix());
        break;
    }
    case FieldKind::IntSpin: {
        auto *spin = static_cast<QSpinBox *>(edit->parent());
        if (spin->value() == 0)
            showEmptyNumber(edit, spin->prefix(), spin->suffix());
        else
            selectNumberPart(edit, spin->prefix(), spin->suffix());
        break;
    }
    case FieldKind::ValidatedLine: {
        const QString t = edit->text().trimmed();
        if (t == QLatin1String("0") || t == QLatin1String("0.0") || t == QLatin1String("0.00")) {
            edit->setProperty("sd_zero_restore", t);
            edit->clear();
        } else if (!t.isEmpty()) {
            edit->selectAll();
        }
        break;
    }
    case FieldKind::None:
        break;
    }
}

QString numberPart(const QString &text, const QString &prefix, const QString &suffix)
{
    QString rest = text;
    if (!prefix.isEmpty() && rest.startsWith(prefix))
        rest = rest.mid(prefix.size());
    if (!suffix.isEmpty() && rest.endsWith(suffix))
        rest.chop(suffix.size());
    return rest.trimmed();
}

void leaveAction(QLineEdit *edit)
{
    switch (kindOf(edit)) {
    case FieldKind::DoubleSpin: {
        auto *spin = static_cast<QDoubleSpinBox *>(edit->parent());
        if (numberPart(edit->text(), spin->prefix(), spin->suffix()).isEmpty()) {
            spin->setValue(0);
            edit->setText(spin->prefix() + QString::number(0.0, 'f', spin->decimals()) + spin->suffix());
        }
        break;
    }
    case FieldKind::IntSpin: {
        auto *spin = static_cast<QSpinBox *>(edit->parent());
        if (numberPart(edit->text(), spin->prefix(), spin->suffix()).isEmpty()) {
            spin->setValue(0);
            edit->setText(spin->specialValueText().isEmpty() ? spin->prefix() + QStringLiteral("0") + spin->suffix()
                                                              : spin->specialValueText());
        }
        break;
    }
    case FieldKind::ValidatedLine: {
        const QString zero = edit->property("sd_zero_restore").toString();
        if (edit->text().trimmed().isEmpty() && !zero.isEmpty())
            edit->setText(zero);
        break;
    }
    case FieldKind::None:
        break;
    }
}

void scheduleFocusAction(QLineEdit *edit)
{
    QPointer<QLineEdit> guarded(edit);
    QTimer::singleShot(0, edit, [guarded]() {
        if (guarded && guarded->hasFocus())
            focusAction(guarded);
    });
}

} // namespace

SmartNumericInputFilter::SmartNumericInputFilter(QObject *parent) : QObject(parent) {}

bool SmartNumericInputFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::MouseButtonRelease)
        return false;
    // A spin box takes the focus for its editor and hands the focus events to
    // it directly, past the application's filters; route them to the editor here.
    if ((type == QEvent::FocusIn || type == QEvent::FocusOut) &&
        (qobject_cast<QDoubleSpinBox *>(watched) || qobject_cast<QSpinBox *>(watched)))
        watched = watched->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    if (!watched || kindOf(watched) == FieldKind::None)
        return false;
    auto *edit = static_cast<QLineEdit *>(watched);
    if (type == QEvent::FocusIn) {
        edit->setProperty("sd_just_focused", true);
        scheduleFocusAction(edit);
    } else if (type == QEvent::MouseButtonRelease) {
        if (edit->property("sd_just_focused").toBool()) {
            edit->setProperty("sd_just_focused", false);
            scheduleFocusAction(edit);
        }
    } else {
        edit->setProperty("sd_just_focused", false);
        leaveAction(edit);
    }
    return false;
}

void installSmartNumericInputFilter(QObject *object)
{
    if (!object || object->property("sd_numeric_filter_installed").toBool())
        return;
    object->setProperty("sd_numeric_filter_installed", true);
    object->installEventFilter(new SmartNumericInputFilter(object));
}

} // namespace solvanta
