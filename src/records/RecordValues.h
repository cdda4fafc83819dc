// The value rule (ValueBounds.h) over a whole record: every number of the
// record and of its lists of sub-records is finite and within the bound. What
// sign a number may take is the table's or the operation's to say; this walk
// knows only what every number must be.
#pragma once

#include "records/RecordFields.h"
#include "records/ValueBounds.h"

namespace solvanta {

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
                            if (!valueUsable(value)) refusal = valueRefusal(fieldLabel(f.key), value);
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
