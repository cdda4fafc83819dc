// The buttons over a desk's form that work on the whole register (a run of
// every due schedule, the month's invoices): each runs its desk's hook, then
// the table and the owning page are brought up to date and the outcome shown.
#include "data/VaultDatabase.h"
#include "desks/engine/DeskDialog.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/SharedWidgets.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

void DeskDialog::buildHeaderActions(QVBoxLayout *root)
{
    if (m_spec.headerActions.empty()) return;
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // The heading shares the row, the buttons at its right.
    if (m_headingLabel) {
        root->removeWidget(m_headingLabel);
        row->addWidget(m_headingLabel, 1);
    } else {
        row->addStretch(1);
    }
    for (size_t i = 0; i < m_spec.headerActions.size(); ++i) {
        const DeskHeaderAction &action = m_spec.headerActions[i];
        auto *button = new QPushButton(action.caption, this);
        button->setObjectName(action.objectName);
        button->setProperty("deskHeaderAction", action.name);
        button->setCursor(Qt::PointingHandCursor);
        if (action.glyph) button->setIcon(glyphIcon(action.glyph, QColor(action.glyphColour), action.glyphSize));
        setModuleActionRole(button, action.reads ? ModuleActionRole::Read : ModuleActionRole::Write);
        connect(button, &QPushButton::clicked, this, [this, i] { runHeaderAction(int(i)); });
        row->addWidget(button);
        m_headerButtons.push_back(button);
    }
    root->addLayout(row);
}

QPushButton *DeskDialog::headerButton(const QString &name) const
{
    for (QPushButton *button : m_headerButtons)
        if (button->property("deskHeaderAction").toString() == name) return button;
    return nullptr;
}

DeskReply DeskDialog::runHeaderAction(int action)
{
    if (action < 0 || action >= int(m_spec.headerActions.size())) return {};
    const DeskHeaderAction &header = m_spec.headerActions[size_t(action)];
    if (!header.reads && !isWritable()) {
        showToast(this, QStringLiteral("View-only access"), QString(), true);
        return {};
    }
    // The clock may have moved on since the desk opened (a desk left open overnight).
    m_scope.today = m_vault->today();
    const DeskReply reply = header.run ? header.run(*m_vault, m_scope) : DeskReply{};
    if (reply.ok) {
        reload();
        runRefreshes();
    }
    announce(reply);
    return reply;
}

} // namespace solvanta
