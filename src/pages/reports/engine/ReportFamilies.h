// The report families that fill a document after the frame: each sets its
// texts, tiles, sections and, where it has its own, notes and signatures.
#pragma once

#include "pages/reports/engine/ReportDocument.h"

#include <QDate>

namespace solvanta {

class VaultDatabase;

struct ReportContext {
    VaultDatabase &vault;
    QString tenantId;
    QDate periodStart;
    QDate periodEnd;
    QDate today;
};

ReportColumn reportColumn(const QString &header, double weight, int alignment, bool monospace);
ReportRow reportRow(const QStringList &cells, int style = ReportRowStyle::Data, int indent = 0);

void buildRegisterReading(ReportDocument &doc, const ReportContext &ctx, const ReportRequest &request);
void buildPayablesAging(ReportDocument &doc, const ReportContext &ctx);
void buildReceivablesAging(ReportDocument &doc, const ReportContext &ctx);
void buildBalanceSheet(ReportDocument &doc, const ReportContext &ctx);
void buildTrialBalance(ReportDocument &doc, const ReportContext &ctx);
void buildShiftHandover(ReportDocument &doc, const ReportContext &ctx, const ReportRequest &request);
void buildSalesJournal(ReportDocument &doc, const ReportContext &ctx);
void buildProfitAndLoss(ReportDocument &doc, const ReportContext &ctx);
void buildStockValuation(ReportDocument &doc, const ReportContext &ctx);
void buildStaffRegister(ReportDocument &doc, const ReportContext &ctx);

} // namespace solvanta
