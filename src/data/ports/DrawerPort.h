// What another domain may ask of the till drawer: a movement of cash in or out,
// written with its audit row in the caller's own write scope. CashDrawer
// implements it.
#pragma once

#include <QString>

namespace solvanta {

struct CashDrawerMovement;

class WriteScope;

class DrawerPort {
public:
    virtual ~DrawerPort() = default;

    // The movement's register row and audit row, in the caller's scope. The
    // amount has been checked by the caller.
    virtual bool writeDrawerMovement(WriteScope &scope, const QString &tenantId, CashDrawerMovement &movement,
                                     QString *error) = 0;
    // Fills the defaults of a movement an operation takes out of or puts into
    // the drawer.
    static CashDrawerMovement drawerMovement(const QString &type, double amount, const QString &currency,
                                             const QString &reason);
};

} // namespace solvanta
