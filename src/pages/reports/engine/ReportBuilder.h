// Turns a report request into a finished report document: the company
// header, the period, the signatures, the kind's own content from the data
// layer's figures, and the closing steps (chart, certification, seal, QR,
// page count). Reads only; nothing of a report is stored.
#pragma once

#include "pages/reports/engine/ReportDocument.h"

namespace solvanta {

class VaultDatabase;

ReportDocument buildReportDocument(VaultDatabase *vault, const ReportRequest &request);

// The report code and title of a catalogue kind.
QString reportCodeForKind(int kind);

} // namespace solvanta
