// The supplier RFQ desk's bid matrix: the recommended bid and the PDF the
// desk prints of it. Each works on plain values.
#pragma once

#include "records/PurchasingModules.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace solvanta {

// The first of the lowest quotes above 0.0005, or -1 when no bid has one.
int recommendedRfqBid(const QList<SupplierRfqBid> &bids);

// The bid evaluation matrix as the rich text its PDF prints.
QString rfqBidMatrixHtml(const SupplierRfq &rfq, const QString &businessName, const QLocale &locale);
// Writes it as an A4 PDF ("Inter" 10 pt); false with the reason.
bool writeRfqBidMatrixPdf(const QString &path, const SupplierRfq &rfq, const QString &businessName,
                          const QLocale &locale, QString *error = nullptr);

} // namespace solvanta
