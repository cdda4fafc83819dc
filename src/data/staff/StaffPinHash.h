// Staff PIN hashes. New hashes are scrypt (OpenSSL 3) over the build's pepper and the PIN, with a
// random salt per hash and the cost stored in the hash itself:
//     "s2$" + log2(N) + "$" + r + "$" + p + "$" + 32 hex digits of salt + "$" + 64 hex digits
// Hashes of older builds ("s1$" iterated SHA-256) and PINs once kept as plain text still verify;
// the sign-in replaces them on the member's next success.
#pragma once

#include <QString>

namespace solvanta {

// scrypt cost: N = 2^log2N, block size r, parallelism p.
struct StaffPinHashCost {
    int log2N = 14;
    int r = 8;
    int p = 1;
    bool operator==(const StaffPinHashCost &) const = default;
};

// About 50 ms and 16 MB per hash on the desktops the till runs on.
inline constexpr StaffPinHashCost kDefaultStaffPinHashCost{14, 8, 1};

// The cost new hashes are made with, for the whole process. Tests choose a cheaper one so that
// hundreds of hashes stay fast. A cost that verification would refuse (N above 2^20, more than
// 64 MB, r above 32, p above 16, anything below 1) is not taken: false and nothing changes.
bool setStaffPinHashCost(const StaffPinHashCost &cost);
StaffPinHashCost staffPinHashCost();

// The hash of the trimmed PIN at the current cost; empty for a blank PIN or when the system
// could not give random bytes for the salt.
QString makeStaffPinHash(const QString &pin);

// Whether the trimmed PIN matches a stored hash (any form above). A blank PIN or stored value,
// a malformed hash and a hash whose cost is out of bounds never verify.
bool checkStaffPin(const QString &pin, const QString &stored);

// True unless the stored value is a hash of the current form at the current cost: plain PINs,
// "s1$" hashes and scrypt hashes of another cost are due for replacement.
bool staffPinHashIsOutdated(const QString &stored);

// Spends the work of one verification at the current cost against a hash that matches nothing,
// so that an entry without a current hash to check costs what one with a hash costs.
void verifyAgainstDummyStaffPinHash(const QString &pin);

// How many scrypt evaluations this process has run, for tests that check an unknown identifier
// pays the same work as a known one.
quint64 staffPinHashEvaluations();

} // namespace solvanta
