// What the workflow benchmarks share: a family's stored list of `size`
// records written at once, numbered as the desks number them, newest first.
#pragma once

#include "data/VaultDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace solvanta::bench {

template <class T>
bool storeWorkflowFamily(VaultDatabase &vault, const QString &tenant, const char *prefix, T sample,
                         QString T::*reference, const char *format, int size)
{
    QJsonArray list;
    for (int i = size; i >= 1; --i) {
        sample.id = VaultDatabase::newUuid();
        sample.tenant_id = tenant;
        sample.*reference = QString::fromLatin1(format).arg(i, 4, 10, QLatin1Char('0'));
        sample.created_at = QStringLiteral("2026-01-01T08:00:00.000Z");
        list.append(sample.toJson());
    }
    return vault.writeSecureValue(QString::fromLatin1(prefix) + tenant,
                                  QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

} // namespace solvanta::bench
