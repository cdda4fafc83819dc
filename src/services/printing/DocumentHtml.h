// The one look of every sales and purchase document as HTML for Qt's
// rich-text engine: a narrow thermal layout for 58 mm and 80 mm rolls and an
// A4 letterhead layout. Pure: reads its arguments, touches no vault or widget.
#pragma once

#include "records/Documents.h"
#include "vault/SessionProfiles.h"

#include <QLocale>
#include <QString>

namespace solvanta {

// footerText: the receipt footer setting (blank gives the default thanks);
// thermal: ask for the thermal layout (so do the papers "58mm" and "80mm");
// poweredBy: end with the maker's credit line; paperWidth: "58mm" selects the
// small print sizes.
// businessAddress: the business's address, after its phone and e-mail in the
// header (left out when empty).
QString renderDocumentHtml(const FinancialDocument &doc, const TenantProfile &profile,
                           const QString &footerText, bool thermal, bool poweredBy,
                           const QString &paperWidth, const QString &businessAddress = QString());

// The document's currency, a space and the amount with two decimals.
QString documentMoneyText(const FinancialDocument &doc, const QLocale &locale, double amount);

// The notes block and, for orders, vouchers, delivery and goods-received
// notes, the two signature lines of the A4 layout.
QString documentSignatureBlocks(const FinancialDocument &doc);

// The document's title and the A4 label of its party, by kind.
QString documentTitle(const QString &docType);
QString documentPartyLabel(const QString &docType);

} // namespace solvanta
