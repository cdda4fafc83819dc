#include "vault/BusinessKeys.h"

#include <algorithm>
#include <vector>

namespace solvanta {

namespace {

constexpr char kMonthlyBudgetsPrefix[] = "monthly_budgets_";

// Sorted, so a bound text is looked up without a copy of it being made;
// with the lengths the prefixes come in, so a cut of a key no prefix is as
// long as is not looked up at all.
struct BusinessPrefixes {
    std::vector<QString> sorted;
    std::vector<bool> hasLength; // by length
};

const BusinessPrefixes &businessPrefixes()
{
    static const BusinessPrefixes prefixes = [] {
        BusinessPrefixes all;
        for (const char *p : kBusinessListPrefixes)
            all.sorted.push_back(QLatin1String(p));
        for (const char *p : kBusinessSettingPrefixes)
            all.sorted.push_back(QLatin1String(p));
        std::sort(all.sorted.begin(), all.sorted.end());
        all.sorted.erase(std::unique(all.sorted.begin(), all.sorted.end()), all.sorted.end());
        for (const QString &p : all.sorted) {
            if (std::size_t(p.size()) >= all.hasLength.size()) all.hasLength.resize(std::size_t(p.size()) + 1);
            all.hasLength[std::size_t(p.size())] = true;
        }
        return all;
    }();
    return prefixes;
}

bool isBusinessPrefix(QStringView prefix)
{
    const std::vector<QString> &prefixes = businessPrefixes().sorted;
    const auto at = std::lower_bound(prefixes.begin(), prefixes.end(), prefix,
                                     [](const QString &p, QStringView v) { return QStringView(p) < v; });
    return at != prefixes.end() && QStringView(*at) == prefix;
}

// "_yyyy-MM" at the end of a month's budget key.
bool endsWithMonth(QStringView text)
{
    constexpr qsizetype kMonth = 8;
    if (text.size() <= kMonth) return false;
    const QStringView month = text.right(kMonth);
    for (qsizetype i = 0; i < kMonth; ++i) {
        const QChar c = month.at(i);
        const bool fits = i == 0 ? c == u'_' : i == 5 ? c == u'-' : c.isDigit();
        if (!fits) return false;
    }
    return true;
}

} // namespace

bool businessOfSettingKey(QStringView key, QStringView *business)
{
    // The longest prefix the key starts with: "monthly_budgets_default_" before "monthly_budgets_".
    const std::vector<bool> &hasLength = businessPrefixes().hasLength;
    // No prefix is longer than hasLength's last index.
    for (qsizetype i = std::min(key.size(), qsizetype(hasLength.size()) - 1) - 1; i > 0; --i) {
        const QChar c = key.at(i);
        if (c != u'_' && c != u':') continue;
        if (!hasLength[std::size_t(i + 1)]) continue;
        const QStringView prefix = key.left(i + 1);
        if (!isBusinessPrefix(prefix)) continue;
        QStringView rest = key.mid(i + 1);
        if (prefix == QLatin1String(kMonthlyBudgetsPrefix) && endsWithMonth(rest)) rest.chop(8);
        if (business) *business = rest;
        return true;
    }
    return false;
}

} // namespace solvanta
