// Which rows of one table this connection has written since a reader last
// looked: temporary triggers put the id of every inserted, updated or deleted
// row into a temporary log of the reader's own, in the transaction of the
// write (a write that rolls back leaves no id behind). A cache of decrypted
// rows then reads again only those rows instead of comparing every stored one.
//
// The log is of this connection only: another connection's commit, or a
// reopened vault, is told by the table's change stamp, and the cache reads
// the table whole then (and restarts the log).
#pragma once

#include "vault/TableAccess.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace solvanta {

class ChangedRows : public TableAccess {
public:
    // `table` and `log` are this program's own names (never outside input);
    // `log` names the reader's temporary table.
    ChangedRows(VaultCore &core, const char *table, const char *log);

    // Starts the log afresh, empty; call with the vault lock held, outside a
    // transaction, just before (or after) reading the table whole. False
    // when it could not be set up (the reader then keeps reading whole).
    bool restart();
    // The ids written since restart() or the last take(), each once, in the
    // order first written, and empties the log; nothing when the log is not running on this connection (never
    // started, or a new connection). Call with the lock held, outside a
    // transaction.
    std::optional<QStringList> take();
    // Ends the log: its triggers and its table go, so later writes pay
    // nothing for it. Call with the lock held, outside a transaction.
    void stop();

private:
    const char *m_table;
    const char *m_log;
};

} // namespace solvanta
