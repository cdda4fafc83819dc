/*
 * Ties rules between a form's inputs to those inputs' change signals, and joins two forms' values
 * and labels index for index.
 */
#include "desks/engine/DeskFollows.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

namespace solvanta {

// Connecting runs no rule: values already in the inputs take effect only at the next change.
void connectDeskFollows(QObject *context, const std::vector<DeskInputFollow> &follows,
                        const std::vector<QWidget *> &inputs)
{
    for (const DeskInputFollow &follow : follows) {
        if (follow.source < 0 || follow.source >= int(inputs.size()) || !follow.apply) continue;
        QWidget *source = inputs[size_t(follow.source)];
        // Runs after this call has returned, so it keeps its own copies of the rule and the
        // pointer list; the widgets must still exist then.
        const auto apply = [apply = follow.apply, inputs] { apply(inputs); };
        if (auto *combo = qobject_cast<QComboBox *>(source))
            QObject::connect(combo, &QComboBox::currentIndexChanged, context, apply);
        else if (auto *edit = qobject_cast<QLineEdit *>(source))
            QObject::connect(edit, &QLineEdit::textChanged, context, apply);
        else if (auto *spin = qobject_cast<QSpinBox *>(source))
            QObject::connect(spin, &QSpinBox::valueChanged, context, apply);
        else if (auto *number = qobject_cast<QDoubleSpinBox *>(source))
            QObject::connect(number, &QDoubleSpinBox::valueChanged, context, apply);
        else if (auto *date = qobject_cast<QDateEdit *>(source))
            QObject::connect(date, &QDateEdit::dateChanged, context, apply);
    }
}

void appendDeskForm(DeskForm &answers, const DeskForm &form)
{
    // Labels run beside the values; a form read without them gets blanks.
    answers.labels.resize(answers.values.size());
    // The labels are resized before this grows the values: two unlabelled answers get two blanks,
    // so the form's first label lands at index 2, beside its value.
    answers.values.insert(answers.values.end(), form.values.begin(), form.values.end());
    answers.labels.insert(answers.labels.end(), form.labels.begin(), form.labels.end());
}

} // namespace solvanta
