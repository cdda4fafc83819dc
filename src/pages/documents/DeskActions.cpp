#include "pages/documents/DeskActions.h"

#include "data/desks/AccountsDeskFigures.h"
#include "services/printing/DocumentPdf.h"
#include "uikit/PdfExport.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace solvanta {

QComboBox *makeSupplierCombo(QWidget *parent, const std::vector<Vendor> &suppliers, const QString &fallback,
                             int preferredIndex)
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const Vendor &v : suppliers)
        combo->addItem(v.name, v.id);
    if (preferredIndex >= 0 && preferredIndex < combo->count()) {
        combo->setCurrentIndex(preferredIndex);
    } else {
        combo->setCurrentIndex(-1);
        combo->setEditText(fallback);
    }
    return combo;
}

void collectRfqBidRow(QList<SupplierRfqBid> &bids, const QComboBox *supplier, const QDoubleSpinBox *unitCost,
                      const QSpinBox *deliveryDays)
{
    const QString name = supplier->currentText().trimmed();
    if (name.isEmpty() || !(unitCost->value() > 0)) return;
    SupplierRfqBid bid;
    // A typed name that is not the selected entry's is a supplier not on file.
    const bool picked = supplier->currentIndex() >= 0 && supplier->itemText(supplier->currentIndex()).trimmed() == name;
    bid.vendor_id = picked ? supplier->currentData().toString() : QString();
    bid.vendor_name = name;
    bid.quoted_unit_cost = unitCost->value();
    bid.delivery_days = deliveryDays->value();
    bids.append(bid);
}

int recommendedRfqBid(const QList<SupplierRfqBid> &bids)
{
    SupplierRfq rfq;
    rfq.bids = bids;
    return rfqBestBid(rfq);
}

QString rfqBidMatrixHtml(const SupplierRfq &rfq, const QString &businessName, const QLocale &locale)
{
    const int recommended = recommendedRfqBid(rfq.bids);
    const QString currency = rfq.currency.toHtmlEscaped();
    QString rows;
    for (int i = 0; i < rfq.bids.size(); ++i) {
        const SupplierRfqBid &bid = rfq.bids.at(i);
        const bool best = i == recommended;
        rows += QStringLiteral("<tr%1><td>%2</td><td align='right'>%3 %4</td><td align='center'>%5 days</td>"
                               "<td align='right'><b>%3 %6</b></td><td>%7</td></tr>")
                    .arg(best ? QStringLiteral(" style='background:#ECFDF5;'") : QString(),
                         bid.vendor_name.toHtmlEscaped(), currency, locale.toString(bid.quoted_unit_cost, 'f', 2))
                    .arg(bid.delivery_days)
                    .arg(locale.toString(bid.quoted_unit_cost * rfq.requested_qty, 'f', 2),
                         best ? QStringLiteral("<b>RECOMMENDED LOWEST BID</b>") : QStringLiteral("Compared"));
    }
    return QStringLiteral("<html><body style='font-family:sans-serif; padding:22px;'><h2>%1 — SUPPLIER RFQ BID "
                          "EVALUATION MATRIX (%2)</h2><p>Item: <b>%3</b> · Requested Quantity: <b>%4 %5</b> · "
                          "Status: <b>%6</b></p><table width='100%' border='1' cellspacing='0' cellpadding='7' "
                          "style='border-collapse:collapse; border-color:#CBD5E1;'><tr style='background:#F1F5F9;'>"
                          "<th>Supplier</th><th>Unit Quote</th><th>Lead Time</th><th>Total Bid Cost</th>"
                          "<th>Evaluation</th></tr>%7</table></body></html>")
        .arg(businessName.toHtmlEscaped(), rfq.rfq_number.toHtmlEscaped(), rfq.item_name.toHtmlEscaped(),
             locale.toString(rfq.requested_qty, 'f', 1), rfq.unit.toHtmlEscaped(), rfq.status.toUpper().toHtmlEscaped(),
             rows);
}

bool writeRfqBidMatrixPdf(const QString &path, const SupplierRfq &rfq, const QString &businessName,
                          const QLocale &locale, QString *error)
{
    const QFont font = documentDefaultFont(10);
    return printHtmlToPdf(path, rfqBidMatrixHtml(rfq, businessName, locale), QPrinter::HighResolution, 12.0, &font,
                          error);
}

void updateMonthlyInvoiceTotal(const QDoubleSpinBox *rent, const QDoubleSpinBox *serviceCharge, QLabel *label,
                               const QString &currency, const QLocale &locale)
{
    label->setText(QStringLiteral("Total Monthly Invoice: %1 %2")
                       .arg(currency, locale.toString(rent->value() + serviceCharge->value(), 'f', 0)));
}

} // namespace solvanta
