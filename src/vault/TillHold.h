// A long write beside the till holds the vault's write turn for seconds (a
// restore, a catalogue or books import). Meanwhile the vault's own
// connection begins no write: its scopes fail at once with the hold's text
// rather than wait for the turn, and the till says so before a sale begins.
#pragma once

#include <QString>

namespace solvanta {

class VaultCore;

// Holds `core`'s till for as long as it lives, with this title and text.
class TillHold {
public:
    TillHold(const VaultCore &core, const QString &title, const QString &text);
    ~TillHold();
    TillHold(const TillHold &) = delete;
    TillHold &operator=(const TillHold &) = delete;

private:
    const VaultCore &m_core;
};

struct TillHeld {
    QString title; // empty: the till is not held
    QString text;
};
// What holds `core`'s till now: a restore, or a hold above.
TillHeld tillHeldBy(const VaultCore &core);

// What a catalogue import holding the till says.
inline constexpr char kImportHoldsTillTitle[] = "Product Import Under Way";
inline constexpr char kImportHoldsTill[] = "Products are being imported — sales resume when it ends.";
// And an import into the books.
inline constexpr char kBooksImportHoldsTillTitle[] = "Books Import Under Way";
inline constexpr char kBooksImportHoldsTill[] = "The books are being imported — sales resume when it ends.";

} // namespace solvanta
