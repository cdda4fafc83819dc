// The documents page's fixed tables: the eleven document kinds with their
// badge titles, filter entries and colours, the segments of the page's bar,
// the status texts and colours of a row, and the statement kinds.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace solvanta {

struct FinancialDocument;

// The badge title of a kind: the table's, else the key upper-cased with
// every "_" as a blank.
QString documentKindTitle(const QString &docType);
// The kind's type colour ("#4F46E5" for a key outside the table).
QString documentKindColor(const QString &docType);

struct DocumentKindEntry {
    const char *key;
    const char *title;
    const char *filterLabel;
    int segment;
    const char *color;
};
const std::vector<DocumentKindEntry> &documentKinds();

struct DocumentSegment {
    const char *label;
    int glyph;
    const char *accent;
    QStringList kinds; // empty: all
    const char *newLabel;
    const char *startKind; // the kind a new document of this segment starts with
};
const std::vector<DocumentSegment> &documentSegments();
inline constexpr int kStatementsSegment = 7;

// The status pill of a row.
struct StatusLook {
    QString label;
    QString text;
    QString background;
    int glyph = 0;
};
// `signedFiscally`: the metadata holds a non-empty "kra_control_code".
StatusLook documentStatusLook(const QString &docType, const QString &status, bool signedFiscally);
bool isSettled(const QString &docType, const QString &status);

// Statement kinds, in the order of the generator's list.
struct StatementKindEntry {
    const char *key;
    const char *label;
    const char *prefix;
    int reportKind;
};
const std::vector<StatementKindEntry> &statementKinds();
// The report catalogue kind of an archived statement: "statement_kind" of
// its metadata, else its number's prefix; the trial balance otherwise.
int statementReportKind(const FinancialDocument &doc);

} // namespace solvanta
