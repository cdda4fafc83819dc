// What another domain may ask of the attendance register: who works the till
// now and the open shift that is theirs. Attendance implements it.
//
// A till sale keeps the answer in its metadata under the keys below, so the
// shift and the seller of every sale can be read back later without asking
// who was signed in at the time.
#pragma once

#include <QString>

namespace solvanta {

inline constexpr char kSaleShiftIdKey[] = "shift_id";         // the attendance id; absent without a shift
inline constexpr char kSaleCashierIdKey[] = "cashier_id";     // the member (or the account) who sold
inline constexpr char kSaleCashierNameKey[] = "cashier_name"; // their name at the time

struct TillOperatorShift {
    QString memberId; // the active operator, the staff sign-in's member, else the account
    QString name;
    QString shiftId; // their open shift; empty when they have none
};

class ShiftPort {
public:
    virtual ~ShiftPort() = default;
    virtual TillOperatorShift currentOperatorShift() = 0;
};

} // namespace solvanta
