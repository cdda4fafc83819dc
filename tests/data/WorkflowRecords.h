// A record of a workflow row's family that passes its input check and its
// gate, every measured value exactly at its bound (bounds are inclusive).
#pragma once

#include "data/VaultDatabase.h"
#include "data/workflows/WorkflowEntries.h"
#include "records/Products.h"
#include "records/industry/IndustryFamily.h"

#include <QJsonObject>

namespace solvanta::test {

inline QJsonObject validRecord(const WorkflowEntry &entry)
{
    const IndustryFamily *family = findIndustryFamily(QString::fromLatin1(entry.record));
    QJsonObject record = family ? family->newRecord() : QJsonObject();
    if (entry.party) record.insert(QLatin1String(entry.party), QStringLiteral("Acme Test Client"));
    for (const WorkflowGateCondition &c : entry.gate) {
        const QLatin1String key(c.key);
        if (qstrcmp(c.kind, "flag") == 0)
            record.insert(key, true);
        else if (qstrcmp(c.kind, "text") == 0)
            record.insert(key, QStringLiteral("CERT-001"));
        else
            record.insert(key, c.bound);
    }
    return record;
}

// The stocked goods a row sells, put on the business's shelf and named in
// its record: a car deal's vehicle (a deal with no trade-in, paid in one
// method). Rows that sell nothing from stock are left as they are.
inline void stockWhatItSells(VaultDatabase &vault, const QString &tenant, const WorkflowEntry &entry,
                             QJsonObject &record)
{
    if (qstrcmp(entry.operation, "recordCarDealershipSalesDeal") != 0) return;
    InventoryItem vehicle;
    vehicle.id = QStringLiteral("stock-vehicle-") + tenant;
    vehicle.tenant_id = tenant;
    vehicle.name = QStringLiteral("Showroom Vehicle");
    vehicle.stock_qty = 1;
    vehicle.cost_price = 1000000;
    vehicle.unit_price = 1500000;
    vehicle.track_inventory = true;
    vault.saveInventoryItem(vehicle, false);
    record.insert(QStringLiteral("vehicle_item_id"), vehicle.id);
    record.insert(QStringLiteral("trade_in_allowance_credit"), 0);
}

} // namespace solvanta::test
