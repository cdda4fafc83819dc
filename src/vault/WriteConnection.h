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

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace solvanta {

class VaultCore;

// The one write turn of a vault's file in this process. The vault's own
// connection (the window's thread: a sale, a setting) goes first: a worker
// that writes in short transactions lets a write waiting on the vault's own
// connection in between two of them, however quickly it comes back for the
// turn. lock(), try_lock_for() and unlock() make it a timed lockable, so
// std::unique_lock takes it; lock() and try_lock_for() wait first in line.
class WriteTurn {
public:
    void lock();
    template <class Rep, class Period> bool try_lock_for(const std::chrono::duration<Rep, Period> &wait)
    {
        const Waiting waiting(*this);
        const bool taken = m_turn.try_lock_for(wait);
        if (taken) m_vaultHolds.store(true);
        return taken;
    }
    // Takes the turn only when it is free at once (a look, not a wait in line).
    bool try_lock() { return m_turn.try_lock(); }
    void unlock();
    // A worker's: waits while a write of the vault's own connection waits
    // for the turn or a sale is due (SaleDue below), then for the turn itself.
    void lockBehindTheVault();
    // Whether a write of the vault's own connection waits for the turn now.
    bool vaultWaiting() const { return m_waiting.load() > 0; }
    // Whether a write of the vault's own connection waits for the turn or
    // holds it (a sale between its first statement and its commit's flush).
    bool vaultWriting() const { return m_waiting.load() > 0 || m_vaultHolds.load(); }
    // Waits until no write of the vault's own connection waits for the turn
    // or holds it, for `most` at the longest; what the vault does meanwhile
    // goes on.
    void waitWhileVaultWrites(std::chrono::milliseconds most);

    // A sale the cashier is tendering: from the moment its payment opens
    // until it is stored (or given up), a worker ends its transaction at its
    // next batch and takes the turn again only afterwards, and no fold of
    // the log begins; so by the time the cashier has taken the money, the
    // file's writer lock and its flush are free for the sale. A mark a fault
    // left set ends by itself after `longest`, so no worker is held for ever.
    class SaleDue {
    public:
        explicit SaleDue(WriteTurn &turn, std::chrono::milliseconds longest = kLongestSaleDue);
        ~SaleDue();
        SaleDue(const SaleDue &) = delete;
        SaleDue &operator=(const SaleDue &) = delete;

    private:
        WriteTurn &m_turn;
    };
    // Longer than a cashier takes over a payment, an M-Pesa prompt included.
    static constexpr std::chrono::milliseconds kLongestSaleDue{3 * 60 * 1000};
    // While the vault's own thread waits for a worker or a fold (it joins a
    // worker's thread, waits for the fold, closes), no sale it marked can be
    // stored: the marks are set aside meanwhile, so that wait never waits
    // for them to run out.
    class VaultWaits {
    public:
        explicit VaultWaits(WriteTurn &turn);
        ~VaultWaits();
        VaultWaits(const VaultWaits &) = delete;
        VaultWaits &operator=(const VaultWaits &) = delete;

    private:
        WriteTurn &m_turn;
    };
    // Whether a sale is due now (a mark set, not past its longest, and not
    // set aside).
    bool saleDue() const;
    // Waits while a sale is due, or until `givesUp` says so (looked at
    // again whenever wake() is called).
    void waitWhileSaleDue(const std::function<bool()> &givesUp);
    // Has the waits above look again at what they wait for.
    void wake();
    // Called on the marking thread each time a mark makes a sale due: the
    // log folder stops a fold that is writing, so the sale's flush does not
    // queue behind the fold's. One at a time; empty to stop.
    void whenSaleComesDue(std::function<void()> call);
    // Whether a worker holds the turn now, and how many times workers have
    // taken it since the process began.
    bool workerHolds() const { return m_workerHolds.load(); }
    int workerTurnsTaken() const { return m_workerTurns.load(); }

private:
    struct Waiting {
        explicit Waiting(WriteTurn &turn);
        ~Waiting();
        WriteTurn &turn;
    };
    std::timed_mutex m_turn;
    std::atomic<int> m_waiting{0};
    std::atomic<bool> m_vaultHolds{false}; // taken by lock() or try_lock_for()
    std::atomic<bool> m_workerHolds{false}; // taken by lockBehindTheVault()
    std::atomic<int> m_workerTurns{0};
    std::atomic<int> m_salesDue{0};           // marks set, under m_gate
    std::atomic<int> m_vaultWaits{0};
    std::atomic<std::int64_t> m_dueUntilMs{0}; // steady clock; under m_gate
    std::mutex m_gate;
    std::condition_variable m_noneWaiting;
    std::function<void()> m_saleComesDue; // under m_gate
};

// The one write turn of `core`'s file in this process.
WriteTurn &vaultWriteTurn(const VaultCore &core);

class WriteConnection : public ReadConnection {
public:
    // Whether the triggers run on the connection. Off, the writer does their
    // work itself (vault/TriggerlessWrites.h); the open fails when a table
    // it writes has a trigger whose work it does not do.
    enum class Triggers { Run, Off };
    // Opens the vault's file for writing; isOpen() tells whether it did.
    explicit WriteConnection(VaultCore &core, Triggers triggers = Triggers::Run);
    ~WriteConnection();
    WriteConnection(const WriteConnection &) = delete;
    WriteConnection &operator=(const WriteConnection &) = delete;

    // Takes the vault's write turn (after every write of the vault's own
    // connection waiting for it meanwhile, and the end of the one open)
    // until releaseTurn() or the end of this connection.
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
