// The value rule (ValueBounds.h) over a whole record: every number of the
// record and of its lists of sub-records is finite and within the bound, and
// a number whose key says what it is keeps to that (keyedRange): a rate or a
// percentage from 0 to 100, a price 0 or more. Any other sign a number may
// take is the table's or the operation's to say.
#pragma once

#include "records/RecordFields.h"
#include "records/ValueBounds.h"

namespace solvanta {

// The range a number's key gives it wherever it is kept: "tax_rate" and keys
// ending in "_percent" or "_pct" are percentages; "price" and keys ending in
// "_price" are 0 or more; any other key either sign.
ValueRange keyedRange(const char *key);

// The same over stored JSON whose records are not read here (a collection
// restored as it was kept): every number in it, at any depth, is finite and
// within the bound. Empty when all pass; otherwise the refusal, naming the
// key that holds the number.
QString jsonValueRefusal(const QJsonValue &value, const QString &key = QString());

namespace detail {
QString flatValueRefusal(const void *record, const FlatField *fields, std::size_t count);
} // namespace detail

// Empty when every number of `record` passes; otherwise the first refusal,
// naming its field.
template <class T> QString recordValueRefusal(const T &record)
{
    static_assert(isRecord<T>, "no field table declared for this type");
    if constexpr (isFlatRecord<T>) {
        return detail::flatValueRefusal(&record, flatFields<T>.data(), flatFields<T>.size());
    } else {
        QString refusal;
        std::apply(
            [&](const auto &...f) {
                (
                    [&] {
                        if (!refusal.isEmpty()) return;
                        using M = typename std::decay_t<decltype(f)>::Member;
                        const M &value = record.*(f.member);
                        if constexpr (std::is_same_v<M, double>) {
                            const ValueRange range = keyedRange(f.key);
                            if (!valueUsable(value, range)) refusal = valueRefusal(fieldLabel(f.key), value, range);
                        } else if constexpr (detail::RecordListTraits<M>::value) {
                            for (const auto &element : value) {
                                refusal = recordValueRefusal(element);
                                if (!refusal.isEmpty()) return;
                            }
                        }
                    }(),
                    ...);
            },
            recordFields<T>);
        return refusal;
    }
}

} // namespace solvanta
