// A writing connection of its own to the vault file, for one large write on a
// worker thread (a pulled page) while the till goes on reading through the
// vault's connection. It has the vault's connection settings and business
// scope, but none of the bookkeeping of the vault's own connection.
//
// While a ReadConnection::OnThisThread holds it, every WriteScope of the vault
// opened on that thread begins its transaction here (the outermost one BEGIN
// IMMEDIATE), the table owners read and write here, and what the scope asks
// for after its commit (notices, cache actions) is sent on the vault's own
// thread once the commit is done.
//
// The vault's write turn: every outermost WriteScope and close() take it, and
// the worker takes it before it begins; so the worker never waits for the
// vault's lock while a thread holding that lock waits for the file's writer
// lock. Inside its transaction the worker writes only through its own
// connection.
#pragma once

#include "vault/ReadConnection.h"

#include <mutex>

namespace solvanta {

class VaultCore;

// The one write turn of `core`'s file in this process.
std::timed_mutex &vaultWriteTurn(const VaultCore &core);

class WriteConnection : public ReadConnection {
public:
    // Opens the vault's file for writing; isOpen() tells whether it did.
    explicit WriteConnection(VaultCore &core);
    ~WriteConnection();
    WriteConnection(const WriteConnection &) = delete;
    WriteConnection &operator=(const WriteConnection &) = delete;

    // Takes the vault's write turn (waiting for a write of the vault's own
    // connection to end) until releaseTurn() or the end of this connection.
    void takeTurn();
    void releaseTurn();
    bool holdsTurn() const { return m_turn; }

    // The innermost scope open on this connection.
    class WriteScope *&openScope() { return m_openScope; }

private:
    VaultCore &m_vault;
    bool m_turn = false;
    class WriteScope *m_openScope = nullptr;
};

} // namespace solvanta
