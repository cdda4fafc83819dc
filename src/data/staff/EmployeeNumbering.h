#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QRandomGenerator;

namespace solvanta {

class VaultCore;

// How staff IDs are generated; kept as compact JSON under "emp_num_config".
struct EmployeeNumberConfig {
    QString scheme = QStringLiteral("prefix_seq");
    QString prefix = QStringLiteral("EMP");
    QString separator = QStringLiteral("-");
    int padding_digits = 4;
    int start_number = 1;
    int next_sequence = 1;
    QString custom_pattern = QStringLiteral("{PREFIX}-{DEPT}-{YYYY}-{SEQ}");
    bool allow_manual_override = true;

    // Missing or ill-typed keys take their defaults; then the clamps apply (padding 2..8,
    // start at least 1, next sequence at least the start).
    static EmployeeNumberConfig fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

struct EmployeeNumberScheme {
    QString id;
    QString title;
    QString example;
};

// Where a staff ID is made: the business, its country and the signed-in user's branch.
struct EmployeeNumberContext {
    QString company = QStringLiteral("Solvanta Desk");
    QString country = QStringLiteral("KE");
    QString branch = QStringLiteral("HQ");
};

// The eleven numbering schemes in display order.
QVector<EmployeeNumberScheme> employeeNumberSchemes();

QString cleanCodeSegment(const QString &text, int width, const QString &fallback);
QString companyInitials(const QString &name, int maxLength, const QString &fallback);

// False, with the reason, for a configuration that could hand two people the same ID: a
// custom pattern without "{SEQ}" while the custom-pattern scheme is chosen.
bool validateEmployeeNumberConfig(const EmployeeNumberConfig &config, QString *error = nullptr);

// The ID for one sequence number; a null string for the "manual" scheme. An invalid join
// date uses `today` (the vault clock's). `random` (default: the global generator) serves "prefix_random".
QString formatEmployeeNumber(const EmployeeNumberConfig &config, int sequence, const QString &company,
                             const QString &country, const QString &branch, const QString &department,
                             const QString &role, const QDate &joinDate, const QDate &today,
                             QRandomGenerator *random = nullptr);

// The first ID from `firstSequence` on that nobody in `staffEmployeeIds` holds (compared
// trimmed and without regard to letter case). A null string for "manual". When no free ID
// can be made the result is a null string and *error says why.
QString firstFreeEmployeeNumber(const EmployeeNumberConfig &config, int firstSequence,
                                const EmployeeNumberContext &context, const QStringList &staffEmployeeIds,
                                const QString &department, const QString &role, const QDate &joinDate,
                                QString *error, const QDate &today, QRandomGenerator *random = nullptr);

EmployeeNumberConfig loadEmployeeNumberConfig(VaultCore *vault);

// Stores the configuration with the clamps applied. Refuses (false, with the reason) a
// configuration that fails validateEmployeeNumberConfig, or when no vault is open.
bool saveEmployeeNumberConfig(VaultCore *vault, const EmployeeNumberConfig &config, QString *error = nullptr);

// The next staff ID that no team member of the current business holds. `staffEmployeeIds`
// holds the staff ID of every team member of the current business (blank for members
// without one). Stores nothing, so it also serves previews. A null string for "manual";
// a null string and *error when no free ID can be made.
QString nextEmployeeNumber(VaultCore *vault, const QStringList &staffEmployeeIds, const QString &department,
                           const QString &role, const QDate &joinDate,
                           const EmployeeNumberConfig *configOverride, QString *error, const QDate &today);

// Advances the stored counter after a new team member was saved with `assignedId`;
// `staffCount` is the number of team members of the current business, the new one included.
void commitEmployeeNumber(VaultCore *vault, const QString &assignedId, int staffCount);

} // namespace solvanta
