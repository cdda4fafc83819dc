// The hand-offs a till sale settles: a booking checked out becomes
// "completed", a returned outwork order "billed".
#pragma once

#include "data/ports/CartHandoffPort.h"
#include "data/store/DataContext.h"

namespace solvanta {

class CollectionStore;

// The kinds of work a cart line can carry from a desk.
inline constexpr char kHandoffAppointment[] = "appointment";
inline constexpr char kHandoffOutwork[] = "outwork";

class CartHandoffs : public CartHandoffPort {
public:
    explicit CartHandoffs(const DataContext &ctx);
    bool settleCartHandoffs(WriteScope &scope, const QString &tenantId, const std::vector<CartLine> &cart,
                            QString *error) override;

private:
    CollectionStore &m_store;
};

} // namespace solvanta
