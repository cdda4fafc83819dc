// A built business report as plain values: everything its pages show,
// already formatted as text. Once built it is rendered, copied and exported
// without going back to the vault.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace solvanta {

// The report catalogue, by index. Any other value builds the payables report.
enum ReportKind : int {
    kReportRegisterX = 0,
    kReportShiftY = 1,
    kReportZ = 2,
    kReportSalesJournal = 3,
    kReportProfitLoss = 4,
    kReportStockValuation = 5,
    kReportStaffRegister = 6,
    kReportReceivablesAging = 7,
    kReportBalanceSheet = 8,
    kReportTrialBalance = 9,
    kReportPayablesAging = 10,
};

struct ReportRequest {
    int kind = 0;
    QDate periodStart; // null: today minus 30 days
    QDate periodEnd;   // null: today
    QString shiftId;
    QString cashierName;
    QString zReportId;
    double countedCash = -1;
    QString closedBy;
    QString closureNotes;
};

struct ReportKpiTile {
    QString label;
    QString value;
    QString caption;
    bool positive = false;
    bool alert = false; // wins over positive
};

struct ReportChartSegment {
    QString label;
    double value = 0;
    QString valueText;
    QString color; // "#RRGGBB"
    // The share its legend shows, as the report's own table shows it for
    // the same line; empty: its part of the segments' sum.
    QString shareText;
};

// Cell alignment: Qt flags, left / right / centre, each vertically centred.
inline constexpr int kAlignLeft = 129;
inline constexpr int kAlignRight = 130;
inline constexpr int kAlignCentre = 132;

struct ReportColumn {
    QString header;
    double widthWeight = 1.0;
    int alignment = kAlignLeft;
    bool monospace = false;
};

enum ReportRowStyle : int { Data = 0, Group = 1, Subtotal = 2, GrandTotal = 3 };

struct ReportRow {
    QStringList cells;
    int style = ReportRowStyle::Data;
    int indent = 0;
};

struct ReportSection {
    QString number;
    QString title;
    QString note;
    std::vector<ReportColumn> columns;
    std::vector<ReportRow> rows;
};

struct ReportDocument {
    int kind = 0;
    QString companyName;
    QString logoData;
    QString companyAddressLine;
    QString companyTaxId;
    QString taxAuthorityLabel;
    QString companyContactLine;
    QString jurisdictionLine;
    QString currency = QStringLiteral("KES");
    QString themeStyle = QStringLiteral("navy_gold");
    QString reportCode;
    QString headline;
    QString title;
    QString description;
    QString periodText;
    QString generatedAt;
    QString preparedBy;
    QString sealDigest;
    QString qrPayload;
    std::vector<ReportKpiTile> kpiTiles;
    std::vector<ReportChartSegment> chartSegments;
    QString chartTitle;
    // What the bar's widths are shares of (a P&L's net revenue), as the
    // legend's shares are; 0: the segments' own sum, the bar filled.
    double chartBase = 0;
    std::vector<ReportSection> sections;
    QStringList notes;
    QString preparerLabel;
    QString preparerName;
    QString reviewerLabel;
    QString reviewerName;
    int pageCount = 1;
};

} // namespace solvanta
