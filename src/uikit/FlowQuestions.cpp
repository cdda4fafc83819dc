/*
 * Answers a flow's questions with Qt's own message and input dialogs, each blocking until it is
 * closed. The input questions turn the dialog's ok flag into an optional, so callers can tell a
 * cancelled question from an accepted empty text or zero. Dialogs the flow built itself go to the
 * module host instead.
 */
#include "uikit/FlowQuestions.h"

#include "uikit/KeyboardReturn.h"
#include "uikit/ModuleHost.h"

#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>
#include <cmath>

namespace solvanta {

// Each question gives the keyboard back, as it closes, to what had it.
bool DialogQuestions::askYesNo(QWidget *parent, const QString &title, const QString &text)
{
    // A named local, so that it lives until the dialog has closed; an unnamed temporary would end
    // before the question is asked.
    const KeyboardReturn keyboard;
    return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString> DialogQuestions::askText(QWidget *parent, const QString &title, const QString &prompt,
                                                const QString &initial)
{
    const KeyboardReturn keyboard;
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> DialogQuestions::askChoice(QWidget *parent, const QString &title,
                                                  const QString &prompt, const QStringList &choices,
                                                  bool editable)
{
    const KeyboardReturn keyboard;
    bool ok = false;
    const QString text = QInputDialog::getItem(parent, title, prompt, choices, 0, editable, &ok);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<double> DialogQuestions::askNumber(QWidget *parent, const QString &title, const QString &prompt,
                                                 const NumberLimits &limits)
{
    const KeyboardReturn keyboard;
    bool ok = false;
    // The window flags are passed only because the step comes after them in the parameter list.
    const double value = QInputDialog::getDouble(parent, title, prompt, limits.value, limits.minimum, limits.maximum,
                                                 limits.decimals, &ok, Qt::WindowFlags(), limits.step);
    if (!ok) return std::nullopt;
    return value;
}

double NumberLimits::held(double typed) const
{
    const double scale = std::pow(10.0, std::max(decimals, 0));
    // Halves round away from zero: with one decimal, 2.25 becomes 22.5, then 23, then 2.3.
    const double rounded = std::round(typed * scale) / scale;
    // The range is applied last, so a limit wins over the decimals. A maximum below the minimum is
    // raised to it, because std::clamp is undefined for a reversed range.
    return std::clamp(rounded, minimum, std::max(minimum, maximum));
}

int DialogQuestions::runDialog(QDialog *dialog)
{
    return execModuleDialog(dialog);
}

FlowQuestions &dialogQuestions()
{
    // Built on the first call and kept until the program ends; it holds no state, so sharing it is
    // harmless.
    static DialogQuestions questions;
    return questions;
}

} // namespace solvanta
