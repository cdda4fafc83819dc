// Pieces the documents page's industry desks call: the supplier picker and
// bid rows of the supplier RFQ desk with its bid matrix PDF, and the rent
// roll's monthly total label. Each works on plain inputs and the widgets it
// is handed.
#pragma once

#include "records/Parties.h"
#include "records/PurchasingModules.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QWidget;

namespace solvanta {

// An editable combo box of the suppliers (name as text, id as data), with
// the preferred entry selected when the list has it, else the fallback text
// typed in with no entry selected.
QComboBox *makeSupplierCombo(QWidget *parent, const std::vector<Vendor> &suppliers, const QString &fallback,
                             int preferredIndex);

// Appends the bid of one row: nothing when the supplier text is blank or the
// unit cost is 0 or less; a typed supplier gets an empty vendor id.
void collectRfqBidRow(QList<SupplierRfqBid> &bids, const QComboBox *supplier, const QDoubleSpinBox *unitCost,
                      const QSpinBox *deliveryDays);

// The first of the lowest quotes above 0.0005, or -1 when no bid has one.
int recommendedRfqBid(const QList<SupplierRfqBid> &bids);

// The bid evaluation matrix as the rich text its PDF prints.
QString rfqBidMatrixHtml(const SupplierRfq &rfq, const QString &businessName, const QLocale &locale);
// Writes it as an A4 PDF ("Inter" 10 pt); false with the reason.
bool writeRfqBidMatrixPdf(const QString &path, const SupplierRfq &rfq, const QString &businessName,
                          const QLocale &locale, QString *error = nullptr);

// "Total Monthly Invoice: KES 55,000": the rent plus the service charge.
void updateMonthlyInvoiceTotal(const QDoubleSpinBox *rent, const QDoubleSpinBox *serviceCharge, QLabel *label,
                               const QString &currency, const QLocale &locale);

} // namespace solvanta
