// The operation ids a business has applied from its terminals and phones
// (cluster commits, stock changes over the LAN), so that a request sent again
// after a lost reply applies once. Each id is one row of `lan_operation_ids`,
// found by its key, so a lookup costs the same with ten ids kept or a
// hundred thousand; ids older than 30 days are forgotten.
//
// Earlier the ids were one JSON list in the encrypted settings
// ("edge_cluster_op_ids_<tenant>"), read whole on every commit. The first
// lookup of a business moves that list into the table inside the caller's
// scope and deletes the setting with it.
#pragma once

#include <QDateTime>
#include <QString>

namespace solvanta {

class WriteScope;

inline constexpr int kLanOperationIdDays = 30;

// True when the business applied this id in the last 30 days; `seq` then
// receives the sequence number it was given (0 when it had none). False too
// when the table could not be read, which fails the scope.
bool lanOperationSeen(WriteScope &scope, const QString &tenantId, const QString &opId, qint64 *seq = nullptr);
// Files the id as applied now and forgets the business's ids older than 30
// days; false has failed the scope.
bool noteLanOperation(WriteScope &scope, const QString &tenantId, const QString &opId, qint64 seq);

} // namespace solvanta
