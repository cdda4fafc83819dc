// The tenders the till offers, as the settings page stores them under
// "pos_payment_methods" (eight switches and the manual M-Pesa hint). Read
// here until the payments gateway, which owns the record and knows whether
// the M-Pesa STK provider is verified, is part of the program: without it
// STK prompts are never offered.
#pragma once

#include <QString>

namespace solvanta {

class VaultCore;

struct TenderSwitches {
    bool cash = true;
    bool mpesa_stk = false;
    bool mpesa_manual = true;
    bool card = true;
    bool bank_transfer = true;
    bool credit = true;
    bool wallet = true;
    bool split_tender = true;
    QString mpesa_manual_hint;

    // Missing or ill-typed keys keep their defaults; a record with every
    // switch off reads with cash on.
    static TenderSwitches fromJsonText(const QString &text);
};

TenderSwitches loadTenderSwitches(VaultCore *vault);

} // namespace solvanta
