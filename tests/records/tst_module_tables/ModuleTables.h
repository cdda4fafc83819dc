// The business-module records, checked in groups: each group's checks are
// compiled in a file of their own, so the test builds in small pieces that
// run in parallel instead of one heavy translation unit.
#pragma once

#include "RecordTestKit.h"

// Module records write nothing beyond their field tables.
template <class T> QStringList solvanta::testkit::extraWrittenKeys()
{
    return {};
}

namespace solvanta::moduletables {

// Cash drawer movements, petty cash, bank deposits and post-dated cheques.
QList<testkit::RecordChecks> cashMovementChecks();
// Staff advances and claims, the statutory payroll breakdown and fixed assets.
QList<testkit::RecordChecks> staffMoneyAndAssetChecks();
// Remittances, shift counts, foreign bills, deferred revenue, insurance claims and loans.
QList<testkit::RecordChecks> financeChecks();
// Requests for quotation and their bids, landed costs and kit components.
QList<testkit::RecordChecks> sourcingChecks();
// Kit bundles, supplier QC lots, production batches, outgrower deliveries and fleet logs.
QList<testkit::RecordChecks> productionChecks();
// Vouchers, dispatches, containers, appointments, wallets, memberships and outwork.
QList<testkit::RecordChecks> salesChecks();
// Rentals, credit notes, trade-ins, referrals, service and project contracts and sub-meters.
QList<testkit::RecordChecks> salesSideChecks();
// Wastage, purchase returns, warehouse locations and consignment loadouts.
QList<testkit::RecordChecks> stockChecks();

} // namespace solvanta::moduletables
