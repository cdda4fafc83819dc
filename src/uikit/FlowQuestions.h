// The questions a flow asks the person in front of it (a confirmation, a line
// of text, a choice from a list, a picker or form dialog the flow built) go
// through this one small interface. The program answers with the real
// dialogs; tests hand a page their own answers, or drive the dialog the flow
// built with key and mouse events before it would have been shown.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

namespace solvanta {

// The limits of a number asked for: where it starts, its range, its
// decimals and its step.
struct NumberLimits {
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    int decimals = 2;
    double step = 1;

    // A typed figure as the number box takes it: to its decimals, within its range.
    double held(double typed) const;
};

class FlowQuestions {
public:
    virtual ~FlowQuestions() = default;

    // A Yes / No question with No as the default; true only for Yes.
    virtual bool askYesNo(QWidget *parent, const QString &title, const QString &text) = 0;
    // A line of text, prefilled with `initial`; nothing when cancelled.
    virtual std::optional<QString> askText(QWidget *parent, const QString &title, const QString &prompt,
                                           const QString &initial) = 0;
    // One of `choices` (the first one current); when `editable`, any text
    // typed over it. Nothing when cancelled.
    virtual std::optional<QString> askChoice(QWidget *parent, const QString &title, const QString &prompt,
                                             const QStringList &choices, bool editable) = 0;
    // A number within `limits`, starting at their value; nothing when cancelled.
    virtual std::optional<double> askNumber(QWidget *parent, const QString &title, const QString &prompt,
                                            const NumberLimits &limits) = 0;
    // Runs a dialog the flow built (embedded in the module page when the host
    // is armed, else modally) and returns its result code.
    virtual int runDialog(QDialog *dialog) = 0;
};

// The real dialogs.
class DialogQuestions : public FlowQuestions {
public:
    bool askYesNo(QWidget *parent, const QString &title, const QString &text) override;
    std::optional<QString> askText(QWidget *parent, const QString &title, const QString &prompt,
                                   const QString &initial) override;
    std::optional<QString> askChoice(QWidget *parent, const QString &title, const QString &prompt,
                                     const QStringList &choices, bool editable) override;
    std::optional<double> askNumber(QWidget *parent, const QString &title, const QString &prompt,
                                    const NumberLimits &limits) override;
    int runDialog(QDialog *dialog) override;
};

// The answers the program gives: one shared DialogQuestions.
FlowQuestions &dialogQuestions();

} // namespace solvanta
