// A record of a workflow row's family that passes its input check and its
// gate, every measured value exactly at its bound (bounds are inclusive).
#pragma once

#include "data/workflows/WorkflowEntries.h"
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

} // namespace solvanta::test
