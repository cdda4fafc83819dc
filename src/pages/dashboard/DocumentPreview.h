// The modal preview of one sales or purchase document as it will print, with
// Save PDF and Print; shared by the overview, the breakdowns and the documents.
#pragma once

class QWidget;

namespace solvanta {

struct FinancialDocument;
class VaultDatabase;

// Builds the preview as a child of parent and runs it; nothing without a vault.
void openDocumentPreviewDialog(QWidget *parent, VaultDatabase *vault, const FinancialDocument &document);

} // namespace solvanta
