#include "shell/mainwindow/InventoryToolsDesks.h"

#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskSpec.h"

#include <QPointer>

#include <algorithm>
#include <climits>
#include <utility>

namespace solvanta {

std::vector<InventoryToolsEntry> inventoryToolsDesks(InventoryPage *page, VaultDatabase *vault)
{
    std::vector<InventoryToolsEntry> entries;
    if (!page) return entries;
    QPointer<InventoryPage> owner(page);
    // Each submenu lists its desks at their declared places, the rest in table order after them.
    std::vector<const DeskSpec *> desks;
    for (const DeskSpec *spec : declaredDesks())
        if (spec->pageKey == QLatin1String("inventory")) desks.push_back(spec);
    std::stable_sort(desks.begin(), desks.end(), [](const DeskSpec *a, const DeskSpec *b) {
        const auto place = [](const DeskSpec *s) { return s->menuOrder > 0 ? s->menuOrder : INT_MAX; };
        return std::pair(a->menuFamilyOrder, place(a)) < std::pair(b->menuFamilyOrder, place(b));
    });
    for (const DeskSpec *spec : desks) {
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
