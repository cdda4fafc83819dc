// The industry record families: one flat record type per family, each kept by
// its desk as one JSON list per tenant in the encrypted settings store.
//
// Every family is declared once, as a table of its members in one of the
// group*.records files beside this header; the build turns each table into
// the record's struct with its defaults, its flat field table (reader, writer,
// floors), the rules of its collection, and the entry below that describes it
// at run time. Include "records/industry/<Type>.h" for one family,
// "records/industry/IndustryGroupNN.h" for a whole group.
#pragma once

#include "records/RecordFields.h"

#include <QJsonObject>
#include <QStringView>

#include <span>

namespace solvanta {

// Where a family's records are kept and how a new record is numbered.
template <class T> struct IndustryCollection {
    const char *prefix;          // collection key prefix; the tenant id follows it
    const char *label;           // plural, for messages
    const char *referenceFormat; // "WB-CGO-%1": %1 is the running number
    QString T::*reference;       // the member that holds the reference
    QString T::*currency;        // null for the families without a currency
    QString T::*createdAt;       // the creation stamp (a few families call it recorded_at)
};

template <class T> inline constexpr IndustryCollection<T> industryCollection{};

// What a family's declaration says of one member beyond its reading rule.
struct IndustryMember {
    const char *key = nullptr;
    FieldKind kind = FieldKind::Text;
    const char *text = nullptr; // text members: the new record's value (UTF-8)
    double value = 0;           // number, integer and flag (0 or 1) members: the new record's value
    // A sample shown to the user in place of an empty reference member. Sample
    // references are never stored: a new record leaves the member empty.
    const char *hint = nullptr;
    // A sign-off or clearance flag: it reads false unless stored as JSON true,
    // and a new record starts with it false.
    bool gate = false;
};

// One family at run time, for code that works on every family alike.
struct IndustryFamily {
    const char *name;
    const char *collection;
    const char *label;
    const char *referenceFormat;
    std::span<const FlatField> fields;
    std::span<const IndustryMember> members;
    QJsonObject (*newRecord)();                         // a default-constructed record, written
    QJsonObject (*readBack)(const QJsonObject &object); // the object read, then written again
};

// Every family, in declaration order.
std::span<const IndustryFamily> industryFamilies();
// The family of that record type name, or null.
const IndustryFamily *findIndustryFamily(QStringView name);

namespace detail {

template <class T> QJsonObject newIndustryRecord()
{
    return T{}.toJson();
}

template <class T> QJsonObject readBackIndustryRecord(const QJsonObject &object)
{
    return T::fromJson(object).toJson();
}

template <class T> constexpr IndustryFamily industryFamilyOf(std::span<const IndustryMember> members)
{
    constexpr const IndustryCollection<T> &c = industryCollection<T>;
    return IndustryFamily{recordName<T>,
                          c.prefix,
                          c.label,
                          c.referenceFormat,
                          std::span<const FlatField>(flatFields<T>),
                          members,
                          &newIndustryRecord<T>,
                          &readBackIndustryRecord<T>};
}

} // namespace detail

} // namespace solvanta
