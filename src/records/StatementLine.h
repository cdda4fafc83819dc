#pragma once

// One line of an account statement, shared by the customer statement
// (debit = charged, credit = paid or credited) and the supplier statement
// (debit = billed, credit = paid).

#include "RecordFields.h"

namespace solvanta {

struct StatementLine {
    SOLVANTA_RECORD(StatementLine)

    QString date;
    QString reference; // document or bill number, or "BAL-B/F"
    QString description;
    double debit = 0;
    double credit = 0;
    double balance = 0; // running balance after the line, shown never below 0
    QString kind;       // "OPENING", or a status in capitals
};

SOLVANTA_RECORD_FIELDS(StatementLine,
    field("date", &StatementLine::date),
    field("reference", &StatementLine::reference),
    field("description", &StatementLine::description),
    field("debit", &StatementLine::debit),
    field("credit", &StatementLine::credit),
    field("balance", &StatementLine::balance),
    field("kind", &StatementLine::kind))

} // namespace solvanta
