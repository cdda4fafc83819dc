#include "uikit/FlowQuestions.h"

#include "uikit/ModuleHost.h"

#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace solvanta {

bool DialogQuestions::askYesNo(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString> DialogQuestions::askText(QWidget *parent, const QString &title, const QString &prompt,
                                                const QString &initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> DialogQuestions::askChoice(QWidget *parent, const QString &title,
                                                  const QString &prompt, const QStringList &choices,
                                                  bool editable)
{
    bool ok = false;
    const QString text = QInputDialog::getItem(parent, title, prompt, choices, 0, editable, &ok);
    if (!ok) return std::nullopt;
    return text;
}

int DialogQuestions::runDialog(QDialog *dialog)
{
    return execModuleDialog(dialog);
}

FlowQuestions &dialogQuestions()
{
    static DialogQuestions questions;
    return questions;
}

} // namespace solvanta
