#include "desks/engine/DeskHeaderActions.h"

#include "desks/engine/DeskDialog.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/SharedWidgets.h"

#include <QColor>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

void addDeskHeaderActions(DeskDialog *dialog, QVBoxLayout *root)
{
    const DeskSpec &spec = dialog->spec();
    if (spec.headerActions.empty()) return;
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (const DeskHeaderAction &action : spec.headerActions) {
        auto *button = new QPushButton(action.caption, dialog);
        button->setObjectName(QStringLiteral("DeskHeaderAction"));
        if (action.glyph) button->setIcon(glyphIcon(action.glyph, QColor(action.colour), 13));
        // A read of what is stored: offered to view-only operators as well.
        setModuleActionRole(button, ModuleActionRole::Read);
        const auto run = action.run;
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, run] {
            if (!run || !dialog->vault()) return;
            const DeskReply reply = run(*dialog->vault(), dialog->scope());
            if (reply.cancelled || reply.title.isEmpty()) return;
            showToast(dialog, reply.title, reply.message, !reply.ok || reply.warning);
        });
        row->addWidget(button);
    }
    root->addLayout(row);
}

} // namespace solvanta
