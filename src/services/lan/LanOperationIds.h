// The operation ids a business has applied from its terminals and phones
// (cluster commits, stock changes over the LAN), so that a request sent again
// after a lost reply applies once. Each id is one row, found by its key, so a
// lookup costs the same with ten ids kept or a hundred thousand; ids older
// than 30 days are forgotten.
//
// Terminals and phones make their ids each on their own, so the two live
// apart: a terminal's commits in `lan_operation_ids`, a phone's changes in
// `lan_phone_operation_ids`. A terminal's commit is never taken for a phone's
// change that happened to carry the same id, nor the other way round. (A
// phone's id is filed without a sequence number, a terminal's always with
// one: the vault moves phone rows an earlier build filed in the terminals'
// table by that.)
//
// Earlier the ids were one JSON list in the encrypted settings
// ("edge_cluster_op_ids_<tenant>"), read whole on every commit. The first
// lookup of a business moves that list into the tables inside the caller's
// scope and deletes the setting with it.
#pragma once

#include <QDateTime>
#include <QString>

namespace solvanta {

class WriteScope;

inline constexpr int kLanOperationIdDays = 30;

// Who sent the operation.
enum class LanOperationSource { Terminal, Phone };

// True when the business applied this id from `source` in the last 30 days;
// `seq` then receives the sequence number it was given (0 when it had none).
// False too when the table could not be read, which fails the scope.
bool lanOperationSeen(WriteScope &scope, LanOperationSource source, const QString &tenantId, const QString &opId,
                      qint64 *seq = nullptr);
// Files the id from `source` as applied now and forgets that source's ids of
// the business older than 30 days; false has failed the scope.
bool noteLanOperation(WriteScope &scope, LanOperationSource source, const QString &tenantId, const QString &opId,
                      qint64 seq);

} // namespace solvanta
