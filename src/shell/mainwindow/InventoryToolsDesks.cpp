#include "shell/mainwindow/InventoryToolsDesks.h"

#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskSpec.h"

#include <QPointer>

namespace solvanta {

std::vector<InventoryToolsEntry> inventoryToolsDesks(InventoryPage *page, VaultDatabase *vault)
{
    std::vector<InventoryToolsEntry> entries;
    if (!page) return entries;
    QPointer<InventoryPage> owner(page);
    for (const DeskSpec *spec : declaredDesks()) {
        if (spec->pageKey != QLatin1String("inventory")) continue;
        InventoryToolsEntry entry;
        // A single "&" in a menu text marks a shortcut letter; the titles mean the sign.
        QString text = spec->menuText.isEmpty() ? spec->title + QStringLiteral("...") : spec->menuText;
        entry.text = text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        entry.glyph = spec->menuGlyph ? spec->menuGlyph : (spec->buttonGlyph ? spec->buttonGlyph : 0xF0AD);
        entry.colour = spec->menuColour.isEmpty() ? spec->accent : spec->menuColour;
        entry.family = spec->menuFamily;
        entry.familyOrder = spec->menuFamilyOrder;
        entry.open = [owner, vault, spec] {
            if (owner) openDesk(owner, vault, *spec);
        };
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace solvanta
