// The record lists of the industry desks: one collection per family and
// tenant, under the family's prefix followed by the tenant id (see
// records/industry/IndustryFamily.h for the families themselves).
//
// Every family has a loader named after its collection
// (loadCargoParcelWaybills for "cargo_parcel_waybills_"). A loader takes the
// tenant id (empty: the current tenant) and returns the records in stored
// order, newest first. It never fails and never writes: nothing stored, a
// blank text, text that cannot be decrypted or parsed, or a document that is
// not a list all read as an empty list, and elements that are not objects are
// passed over.
#pragma once

#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "records/industry/IndustryFamily.h"
#include "records/industry/IndustryFamilyList.h"

#include <vector>

namespace solvanta {

#define SOLVANTA_DECLARE_INDUSTRY_RECORD(T, load) struct T;
SOLVANTA_INDUSTRY_FAMILIES(SOLVANTA_DECLARE_INDUSTRY_RECORD)
#undef SOLVANTA_DECLARE_INDUSTRY_RECORD

// The rules of a family's collection for the store's generic operations
// (saveCollectionRecord and the rest): prefix, numbering, currency, creation stamp.
template <class T> constexpr CollectionRules<T> industryCollectionRules()
{
    constexpr const IndustryCollection<T> &c = industryCollection<T>;
    return CollectionRules<T>{.prefix = c.prefix,
                             .label = c.label,
                             .reference = c.reference,
                             .referenceFormat = c.referenceFormat,
                             .currency = c.currency,
                             .createdAt = c.createdAt};
}

class IndustryCollections {
public:
    explicit IndustryCollections(const DataContext &ctx);
#define SOLVANTA_DECLARE_INDUSTRY_LOADER(T, load) std::vector<T> load(const QString &tenantId = QString());
    SOLVANTA_INDUSTRY_FAMILIES(SOLVANTA_DECLARE_INDUSTRY_LOADER)
#undef SOLVANTA_DECLARE_INDUSTRY_LOADER

    // The chama passbook's two group figures, from the tenant's welfare ledger
    // walked oldest first: the pool's cash (contributions and repayments in,
    // advances out; never below 0) and the members' outstanding advances (each
    // member's advances with their fees, less repayments, never below 0 per
    // member). Members are told apart by their trimmed, lower-cased names.
    // Either pointer may be null.
    void chamaWelfareTotals(const QString &tenantId, double *poolCash, double *outstandingAdvances);

protected:
    template <class T> std::vector<T> loadIndustryRecords(const QString &tenantId);

private:
    // The objects of a stored list in order; other elements are passed over.
    QList<QJsonObject> storedObjects(const char *prefix, const QString &tenantId, const char *label);

private:
    CollectionStore &m_store;
};

// Each record starts from its defaults and then reads its object, as the
// record's own reader does; the list is built at its final size at once, so a
// loader compiles to little more than two calls.
template <class T> std::vector<T> IndustryCollections::loadIndustryRecords(const QString &tenantId)
{
    constexpr CollectionRules<T> rules = industryCollectionRules<T>();
    const QList<QJsonObject> objects = storedObjects(rules.prefix, tenantId, rules.label);
    std::vector<T> records(std::size_t(objects.size()));
    for (std::size_t i = 0; i < records.size(); ++i)
        detail::readFlatFields(&records[i], flatFields<T>.data(), flatFields<T>.size(),
                               objects[qsizetype(i)]);
    return records;
}

// The loaders of the families that an X-list names, in one .cpp per few groups
// (data/industry/IndustryLoaders*.cpp).
#define SOLVANTA_DEFINE_INDUSTRY_LOADER(T, load)                                                             \
    std::vector<T> IndustryCollections::load(const QString &tenantId)                                        \
    {                                                                                                        \
        return loadIndustryRecords<T>(tenantId);                                                             \
    }

} // namespace solvanta
