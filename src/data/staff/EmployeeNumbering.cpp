/*
 * Makes staff IDs from a configurable numbering scheme and keeps the settings, with the running
 * counter, as JSON text under one vault key. nextEmployeeNumber picks the first sequence to try
 * and gathers the company, country and branch. firstFreeEmployeeNumber then has
 * formatEmployeeNumber build candidates until one is not taken. Proposing an ID stores nothing, so
 * the counter moves only when commitEmployeeNumber is called with the ID that was assigned. The
 * counter is just a starting point: what keeps an ID unique is the comparison with the staff IDs
 * passed in.
 */
#include "data/staff/EmployeeNumbering.h"

#include "vault/VaultCore.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace solvanta {

namespace {

// Settings and counter share this one record, so every save of the settings writes the counter
// too.
const QString kConfigKey = QStringLiteral("emp_num_config");
const QString kManual = QStringLiteral("manual");
const QString kCustomPattern = QStringLiteral("custom_pattern");
const QString kSequenceToken = QStringLiteral("{SEQ}");

// Candidates tried before giving up on finding a free ID.
constexpr int kSearchLimit = 5000;

bool vaultUsable(VaultCore *vault)
{
    return vault && vault->isOpen();
}

// Expects upper-case input: a lower-case letter is refused like any other sign, so callers apply
// toUpper() first. Accented and non-Latin letters are refused too, which keeps the derived codes
// plain ASCII.
bool isAsciiCodeChar(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// A value of another type counts as absent. An empty string is a value of its own and is kept, so
// an empty separator survives loading and gives "EMP0001".
QString readString(const QJsonObject &object, const char *key, const QString &fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

// JSON numbers arrive as doubles, so 4.5 or 3000000000 yields the fallback instead of a cut-off
// number. The range is tested before the cast because casting a double that does not fit an int is
// undefined.
int readInt(const QJsonObject &object, const char *key, int fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble()) return fallback;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(number);
}

bool readBool(const QJsonObject &object, const char *key, bool fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}

// Brings the numbers into the range the rest of the code counts on, both on loading and on
// writing. The counter never stays below the start number: start 500 with counter 12 becomes
// counter 500, so raising the start number takes effect at once.
EmployeeNumberConfig clamped(EmployeeNumberConfig config)
{
    config.padding_digits = std::clamp(config.padding_digits, 2, 8);
    if (config.start_number <= 0) config.start_number = 1;
    if (config.next_sequence < config.start_number) config.next_sequence = config.start_number;
    return config;
}

// A blank pattern stands for the default one, which holds {SEQ}, so it passes validation. Its
// hyphen is fixed: the configured separator plays no part in patterns.
QString effectivePattern(const EmployeeNumberConfig &config)
{
    const QString pattern = config.custom_pattern.trimmed();
    return pattern.isEmpty() ? QStringLiteral("{PREFIX}-{SEQ}") : pattern;
}

// Ignores case just as the replacement in formatEmployeeNumber does, so "{seq}" counts as a
// sequence here and is filled in there. The two must stay alike.
bool patternHasSequence(const EmployeeNumberConfig &config)
{
    return effectivePattern(config).contains(kSequenceToken, Qt::CaseInsensitive);
}

// 2026 gives "26" and month 3 gives "03".
QString twoDigits(int value)
{
    return QString::number(value % 100).rightJustified(2, QLatin1Char('0'));
}

// Needs a vault that is not null and does not check the pattern; both are up to the caller. The
// stored text is clamped, whatever the caller's copy holds.
bool writeConfig(VaultCore *vault, const EmployeeNumberConfig &config, QString *error)
{
    const QString text =
        QString::fromUtf8(QJsonDocument(clamped(config).toJson()).toJson(QJsonDocument::Compact));
    if (!vault->writeSecureValue(kConfigKey, text)) {
        if (error) *error = QStringLiteral("The staff ID numbering settings could not be saved.");
        return false;
    }
    return true;
}

} // namespace

// Each key that is missing or of the wrong type keeps its default, so a partly filled record still
// loads. An empty object, which is also what unreadable JSON text ends up as, gives the defaults
// throughout.
EmployeeNumberConfig EmployeeNumberConfig::fromJson(const QJsonObject &object)
{
    EmployeeNumberConfig config;
    if (object.isEmpty()) return config;
    config.scheme = readString(object, "scheme", config.scheme);
    config.prefix = readString(object, "prefix", config.prefix);
    config.separator = readString(object, "separator", config.separator);
    config.padding_digits = readInt(object, "padding_digits", config.padding_digits);
    config.start_number = readInt(object, "start_number", config.start_number);
    // An absent counter starts at the start number.
    config.next_sequence = readInt(object, "next_sequence", std::max(config.start_number, 1));
    config.custom_pattern = readString(object, "custom_pattern", config.custom_pattern);
    config.allow_manual_override = readBool(object, "allow_manual_override", config.allow_manual_override);
    return clamped(config);
}

// Writes the values as they stand, without clamping. The key names must match those fromJson
// reads, or a setting falls back to its default on the next load.
QJsonObject EmployeeNumberConfig::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("scheme"), scheme);
    object.insert(QStringLiteral("prefix"), prefix);
    object.insert(QStringLiteral("separator"), separator);
    object.insert(QStringLiteral("padding_digits"), padding_digits);
    object.insert(QStringLiteral("start_number"), start_number);
    object.insert(QStringLiteral("next_sequence"), next_sequence);
    object.insert(QStringLiteral("custom_pattern"), custom_pattern);
    object.insert(QStringLiteral("allow_manual_override"), allow_manual_override);
    return object;
}

// The first text of each entry is the id stored in the config and compared literally in
// formatEmployeeNumber; an id without a branch there is formatted as prefix and sequence. The
// samples are fixed text and do not follow the configured prefix, separator or padding.
QVector<EmployeeNumberScheme> employeeNumberSchemes()
{
    return {
        {QStringLiteral("prefix_seq"), QStringLiteral("Prefix + Sequence"),
         QStringLiteral("EMP-0001, EMP-0002")},
        {QStringLiteral("company_seq"), QStringLiteral("Company Initials + Sequence"),
         QStringLiteral("SPE-0001, SPE-0002")},
        {QStringLiteral("year_seq"), QStringLiteral("Join Year + Sequence"), QStringLiteral("EMP-2026-0001")},
        {QStringLiteral("year_month_seq"), QStringLiteral("Year & Month + Sequence"),
         QStringLiteral("EMP-202611-0001")},
        {QStringLiteral("dept_seq"), QStringLiteral("Department Code + Sequence"),
         QStringLiteral("SAL-0001, FIN-0002")},
        {QStringLiteral("role_seq"), QStringLiteral("Role Code + Sequence"),
         QStringLiteral("MGR-0001, CSH-0002")},
        {QStringLiteral("country_dept_year_seq"), QStringLiteral("Country + Dept + Year + Sequence"),
         QStringLiteral("KE-SAL-26-0001")},
        {QStringLiteral("numeric_payroll"), QStringLiteral("Numeric Payroll Number"),
         QStringLiteral("10001, 10002")},
        {QStringLiteral("prefix_random"), QStringLiteral("Prefix + Unique 5-Digit Code"),
         QStringLiteral("EMP-84920")},
        {QStringLiteral("custom_pattern"), QStringLiteral("Custom Pattern Template"),
         QStringLiteral("{COMP}/{DEPT}/{YY}/{SEQ}")},
        {QStringLiteral("manual"), QStringLiteral("Manual Entry Only (Type Each ID)"),
         QStringLiteral("Entered manually per staff")},
    };
}

// Gives exactly `width` characters, unless nothing usable is left: with width 3, "Sales" gives
// "SAL" and "R&D" gives "RDX". The fallback is returned as it is, neither padded nor cut.
QString cleanCodeSegment(const QString &text, int width, const QString &fallback)
{
    QString code;
    for (const QChar c : text.toUpper()) {
        if (isAsciiCodeChar(c)) code.append(c);
    }
    if (code.isEmpty()) return fallback;
    if (code.size() < width) return code.leftJustified(width, QLatin1Char('X'));
    return code.left(width);
}

// Any run of signs outside A-Z and 0-9 ends a word, so "Joe's Bar" splits into JOE, S and BAR and
// gives "JSB". A single word gives its first letters instead of one initial: with a limit of 3,
// "Solvanta" gives "SOL".
QString companyInitials(const QString &name, int maxLength, const QString &fallback)
{
    QStringList parts;
    QString current;
    for (const QChar c : name.toUpper()) {
        if (isAsciiCodeChar(c)) {
            current.append(c);
        } else if (!current.isEmpty()) {
            parts.append(current);
            current.clear();
        }
    }
    // The last word has no separator after it to close it.
    if (!current.isEmpty()) parts.append(current);

    if (parts.isEmpty()) return fallback;
    if (parts.size() == 1) return parts.first().left(maxLength);

    static const QSet<QString> skipped = {QStringLiteral("AND"), QStringLiteral("THE"), QStringLiteral("OF")};
    QString initials;
    for (const QString &part : parts) {
        if (initials.size() >= maxLength) break;
        if (!skipped.contains(part)) initials.append(part.front());
    }
    // A name made only of skipped words, such as "The And", would leave no initials; its first
    // word is used, giving "THE".
    return initials.isEmpty() ? parts.first().left(maxLength) : initials;
}

// Only the custom pattern can lack a sequence, so the other schemes pass unchecked.
bool validateEmployeeNumberConfig(const EmployeeNumberConfig &config, QString *error)
{
    if (config.scheme == kCustomPattern && !patternHasSequence(config)) {
        if (error)
            *error = QStringLiteral("The staff ID pattern needs the {SEQ} placeholder, otherwise every new "
                                    "team member would get the same ID.");
        return false;
    }
    return true;
}

// Builds one ID and does not look at whether it is taken. Empty inputs are replaced by fixed
// codes, so no part of the ID goes missing. The manual scheme gives an empty string.
QString formatEmployeeNumber(const EmployeeNumberConfig &config, int sequence, const QString &company,
                             const QString &country, const QString &branch, const QString &department,
                             const QString &role, const QDate &joinDate, const QDate &today,
                             QRandomGenerator *random)
{
    if (config.scheme == kManual) return QString();

    const QDate date = joinDate.isValid() ? joinDate : today;
    QString prefix = config.prefix.trimmed().toUpper();
    if (prefix.isEmpty()) prefix = QStringLiteral("EMP");
    const QString companyCode = companyInitials(company, 3, QStringLiteral("SD"));
    QString countryCode = country.trimmed().toUpper().left(3);
    if (countryCode.isEmpty()) countryCode = QStringLiteral("KE");
    // A branch without usable characters takes the country's code, so countryCode has to be
    // complete before this line.
    const QString branchCode = cleanCodeSegment(branch, 3, countryCode);
    const QString deptCode = cleanCodeSegment(department, 3, QStringLiteral("GEN"));
    const QString roleCode = cleanCodeSegment(role, 3, QStringLiteral("STF"));
    const QString yyyy = QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    const QString yy = twoDigits(date.year());
    const QString mm = twoDigits(date.month());
    const int number = std::max(sequence, 1);
    // Clamped again because a config handed in directly may not have passed through fromJson. The
    // width is a minimum: with padding 4, 7 becomes "0007" and 12345 stays whole.
    const QString seq =
        QString::number(number).rightJustified(std::clamp(config.padding_digits, 2, 8), QLatin1Char('0'));
    const QString &sep = config.separator;
    const QString &scheme = config.scheme;

    if (scheme == QLatin1String("company_seq")) return companyCode + sep + seq;
    if (scheme == QLatin1String("year_seq")) return prefix + sep + yyyy + sep + seq;
    if (scheme == QLatin1String("year_month_seq")) return prefix + sep + yyyy + mm + sep + seq;
    if (scheme == QLatin1String("dept_seq")) return deptCode + sep + seq;
    if (scheme == QLatin1String("role_seq")) return roleCode + sep + seq;
    if (scheme == QLatin1String("country_dept_year_seq"))
        return countryCode + sep + deptCode + sep + yy + sep + seq;
    if (scheme == QLatin1String("numeric_payroll")) {
        // Small counters become five-digit payroll numbers (1 -> 10001).
        const bool small = number <= 999 && config.start_number <= 999;
        // Payroll numbers carry no prefix, separator or padding. With a start number of 20000 the
        // counter is used as it is and gives "20000".
        return QString::number(small ? number + 10000 : number);
    }
    if (scheme == QLatin1String("prefix_random")) {
        QRandomGenerator *generator = random ? random : QRandomGenerator::global();
        // The upper bound is exclusive, so the code always has five digits. The sequence is not
        // used here; each further attempt of the search draws a new code.
        return prefix + sep + QString::number(generator->bounded(10000, 100000));
    }
    if (scheme == kCustomPattern) {
        // For "Acme Trade", Sales, 2026 and sequence 7 with padding 4, "{COMP}/{DEPT}/{YY}/{SEQ}"
        // becomes "AT/SAL/26/0007". The braces belong to each token, so {YY} never matches inside
        // {YYYY}. An unknown placeholder stays in the ID as typed.
        QString result = effectivePattern(config);
        const std::pair<const char *, const QString *> tokens[] = {{"{PREFIX}", &prefix},
                                                                   {"{COMP}", &companyCode},
                                                                   {"{COUNTRY}", &countryCode},
                                                                   {"{BRANCH}", &branchCode},
                                                                   {"{DEPT}", &deptCode},
                                                                   {"{ROLE}", &roleCode},
                                                                   {"{YYYY}", &yyyy},
                                                                   {"{YY}", &yy},
                                                                   {"{MM}", &mm},
                                                                   {"{SEQ}", &seq}};
        for (const auto &[token, value] : tokens)
            result.replace(QLatin1String(token), *value, Qt::CaseInsensitive);
        return result;
    }
    return prefix + sep + seq; // "prefix_seq" and any scheme this version does not know
}

// An empty result has two meanings: under the manual scheme `error` is left untouched, while a
// failed search fills it in. Callers have to look at the error to tell them apart.
QString firstFreeEmployeeNumber(const EmployeeNumberConfig &config, int firstSequence,
                                const EmployeeNumberContext &context, const QStringList &staffEmployeeIds,
                                const QString &department, const QString &role, const QDate &joinDate,
                                QString *error, const QDate &today, QRandomGenerator *random)
{
    if (config.scheme == kManual) return QString();

    // IDs are compared trimmed and in upper case, so a stored " emp-0002" blocks "EMP-0002". Blank
    // IDs are left out because they take up no number.
    QSet<QString> taken;
    for (const QString &id : staffEmployeeIds) {
        const QString normalized = id.trimmed().toUpper();
        if (!normalized.isEmpty()) taken.insert(normalized);
    }

    // A pattern without a sequence makes the same ID every time: one look is enough.
    const bool sequenced = config.scheme != kCustomPattern || patternHasSequence(config);
    const int attempts = sequenced ? kSearchLimit : 1;
    for (int i = 0; i < attempts; ++i) {
        // Tested by subtraction before the sum below is formed, since adding past the largest int
        // would be undefined.
        if (firstSequence > std::numeric_limits<int>::max() - i) break;
        const QString candidate =
            formatEmployeeNumber(config, firstSequence + i, context.company, context.country, context.branch,
                                 department, role, joinDate, today, random);
        if (!taken.contains(candidate.trimmed().toUpper())) return candidate;
    }

    // Never hand out an ID somebody already holds: staff sign in with it.
    if (error) {
        *error = sequenced
                     ? QStringLiteral("No free staff ID could be made: the next %1 IDs of this numbering "
                                      "scheme are already taken. Choose another scheme or type the ID.")
                           .arg(kSearchLimit)
                     : QStringLiteral("No free staff ID could be made: the staff ID pattern has no {SEQ} "
                                      "placeholder and its only ID is already taken.");
    }
    return QString();
}

// Never fails: a null vault, no stored text or text that is not a JSON object all give the
// defaults.
EmployeeNumberConfig loadEmployeeNumberConfig(VaultCore *vault)
{
    if (!vault) return EmployeeNumberConfig();
    const QString stored = vault->readSecureValue(kConfigKey, QString());
    if (stored.isEmpty()) return EmployeeNumberConfig();
    return EmployeeNumberConfig::fromJson(QJsonDocument::fromJson(stored.toUtf8()).object());
}

// The pattern is checked first, so its error is reported even when no workspace is open. The whole
// record is replaced, so the config passed in should carry the current next_sequence.
bool saveEmployeeNumberConfig(VaultCore *vault, const EmployeeNumberConfig &config, QString *error)
{
    if (!validateEmployeeNumberConfig(config, error)) return false;
    if (!vaultUsable(vault)) {
        if (error)
            *error = QStringLiteral("No workspace is open; the staff ID numbering settings were not saved.");
        return false;
    }
    return writeConfig(vault, config, error);
}

// Only proposes an ID: asked again before a commit with the same staff list, a sequential scheme
// gives the same answer. `configOverride` lets settings be tried without saving them. Without an
// open vault the company, country and branch are not filled in and the staff count is not used.
QString nextEmployeeNumber(VaultCore *vault, const QStringList &staffEmployeeIds, const QString &department,
                           const QString &role, const QDate &joinDate,
                           const EmployeeNumberConfig *configOverride, QString *error, const QDate &today)
{
    const EmployeeNumberConfig config = configOverride ? *configOverride : loadEmployeeNumberConfig(vault);
    if (config.scheme == kManual) return QString();

    EmployeeNumberContext context;
    int first = std::max({config.start_number, config.next_sequence, 1});
    if (vaultUsable(vault)) {
        const TenantProfile tenant = vault->loadTenantProfile();
        context.company = tenant.name;
        context.country = tenant.country_code;
        context.branch = vault->loadUserProfile().branch_name;
        // The staff count keeps numbering ahead of members added before a counter existed.
        const qint64 byCount = qint64(config.start_number) + staffEmployeeIds.size();
        // With start 1, counter 5 and 12 staff IDs, the count gives 13 and the search begins
        // there. The sum is formed in 64 bits and then capped, so a huge start number cannot wrap
        // round to a negative one.
        first = int(std::min<qint64>(std::max<qint64>(byCount, first), std::numeric_limits<int>::max()));
    }
    return firstFreeEmployeeNumber(config, first, context, staffEmployeeIds, department, role, joinDate,
                                   error, today);
}

// Meant to follow a successful assignment. The ID is only tested for being blank and its number is
// not read, so a typed ID moves the counter as well. A failed write goes unreported; the next
// proposal then starts from the old counter and the search steps over the IDs already taken.
void commitEmployeeNumber(VaultCore *vault, const QString &assignedId, int staffCount)
{
    if (!vault || assignedId.trimmed().isEmpty()) return;
    EmployeeNumberConfig config = loadEmployeeNumberConfig(vault);
    const qint64 byCount = qint64(config.start_number) + std::max(staffCount, 0);
    const qint64 byCounter = qint64(config.next_sequence) + 1;
    // The larger of the two wins, so the counter moves forward by at least one until it reaches
    // the int limit: start 1, counter 5 and 12 staff give 13, while counter 40 gives 41.
    config.next_sequence =
        int(std::min<qint64>(std::max(byCount, byCounter), std::numeric_limits<int>::max()));
    // Only the counter moves here; the pattern was checked when it was saved.
    writeConfig(vault, config, nullptr);
}

} // namespace solvanta
