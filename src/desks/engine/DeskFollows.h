// Inputs of a desk's form that set others when they change, and the desk's
// own form handed to a row action after its answers.
#pragma once

#include "desks/engine/DeskSpec.h"

#include <vector>

class QObject;
class QWidget;

namespace solvanta {

// Runs each rule whenever its input changes; `context` ends the connections.
void connectDeskFollows(QObject *context, const std::vector<DeskInputFollow> &follows,
                        const std::vector<QWidget *> &inputs);

// The form's values and labels put after the answers, index for index.
void appendDeskForm(DeskForm &answers, const DeskForm &form);

} // namespace solvanta
