// The core records, checked in groups: each group's checks are compiled in a
// file of their own, so the test builds in small pieces that run in parallel.
#pragma once

#include "RecordTestKit.h"

#include "records/Documents.h"

// Keys a writer adds beyond its field table (figures for other readers).
template <class T> QStringList solvanta::testkit::extraWrittenKeys()
{
    if constexpr (std::is_same_v<T, DocumentLineItem>)
        return {
            QStringLiteral("description"), QStringLiteral("quantity"),   QStringLiteral("discount_amount"),
            QStringLiteral("tax_name"),    QStringLiteral("tax_amount"), QStringLiteral("subtotal"),
            QStringLiteral("total")};
    else
        return {};
}

namespace solvanta::corerecords {

// Document lines, documents and dimensional cut orders.
QList<testkit::RecordChecks> documentChecks();
// Products, their variants and recipe components.
QList<testkit::RecordChecks> productChecks();
// Customers, suppliers, expense bills and journal entries.
QList<testkit::RecordChecks> partyAndBookChecks();
// Layaway plans and payments, service job cards and recurring schedules.
QList<testkit::RecordChecks> planChecks();

} // namespace solvanta::corerecords
