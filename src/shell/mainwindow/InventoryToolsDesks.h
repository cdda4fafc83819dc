// The inventory page's industry desks as entries of its Tools menu: every
// declared desk the page owns, each submenu's desks at the places their
// tables give them, each opened through the desks' rights check, as the hub
// and the shortcuts open it.
#pragma once

#include "pages/inventory/InventoryPage.h"

#include <vector>

namespace solvanta {

class VaultDatabase;

std::vector<InventoryToolsEntry> inventoryToolsDesks(InventoryPage *page, VaultDatabase *vault);

} // namespace solvanta
