// The hand-offs a till sale settles: a booking checked out becomes
// "completed" (the deposit it took drawn into the sale), a returned outwork
// order "billed", and the tab lines it carries come off their table or room
// (released once nothing is left).
#pragma once

#include "data/ports/CartHandoffPort.h"
#include "data/store/DataContext.h"

namespace solvanta {

class CollectionStore;
class ModuleStore;

// The kinds of work a cart line can carry from a desk.
inline constexpr char kHandoffAppointment[] = "appointment";
inline constexpr char kHandoffOutwork[] = "outwork";
// A running tab's line (the id is the tab's; the sale takes the line off it).
inline constexpr char kHandoffTab[] = "tab";

class CartHandoffs : public CartHandoffPort {
public:
    CartHandoffs(const DataContext &ctx, ModuleStore &modules);
    bool settleCartHandoffs(WriteScope &scope, const QString &tenantId, const std::vector<CartLine> &cart,
                            QString *error) override;

private:
    CollectionStore &m_store;
    VaultCore &m_core;
    ModuleStore &m_modules;
};

} // namespace solvanta
