#pragma once

#include <QString>

namespace solvanta {

// One of the three legal documents shown by the About overlay (sections 1 to 3).
struct LegalDocument {
    QString reference;
    QString title;
    QString metaLine;
    QString accentColor;
    QString pdfFileName;
    QString bodyHtml;
};

// The document of an About section 1 (terms), 2 (privacy) or 3 (disclaimer);
// null for any other section.
const LegalDocument *legalDocumentForSection(int section);

// The full legal page: banner, body and signature box in the given theme.
QString legalPageHtml(const LegalDocument &document, bool dark);

} // namespace solvanta
