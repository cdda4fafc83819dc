#include "desks/inventory/hooks/OperationsHooks.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"

#include <QDesktopServices>
#include <QFont>
#include <QLocale>
#include <QUrl>

#include <algorithm>

namespace solvanta {

namespace {

DeskReply reply(bool ok, const QString &title, const QString &message)
{
    DeskReply r;
    r.ok = ok;
    r.title = title;
    r.message = message;
    return r;
}

DeskReply refusal(const QString &title, const QString &error, const QString &fallback)
{
    return reply(false, title, error.isEmpty() ? fallback : error);
}

QString money2(const DeskScope &scope, const QString &currency, double amount)
{
    return currency + QLatin1Char(' ') + scope.locale.toString(amount, 'f', 2);
}

std::function<void(const QString &)> &haccpViewer()
{
    static std::function<void(const QString &)> viewer;
    return viewer;
}

} // namespace

DeskReply onCheckOutRentalClicked(VaultDatabase &vault, const DeskScope &scope, EquipmentRental &rental,
                                  const DeskForm &form)
{
    const QString blocked = QStringLiteral("Rental Checkout Blocked");
    // The store would hire out "nothing" with no stock taken: a hire is of a stocked product.
    if (!rental.customer_name.isEmpty() && form.text(RentalEquipment).isEmpty())
        return reply(false, blocked, QStringLiteral("Enter the equipment to hire out: pick a stocked product."));
    rental.currency = scope.currency;
    FinancialDocument receipt;
    QString error;
    if (!vault.checkOutEquipmentRental(scope.tenantId, rental, form.text(RentalTender), &receipt, &error))
        return refusal(blocked, error, QStringLiteral("The rental could not be checked out."));
    return reply(true, QStringLiteral("Rental Checked Out — ") + rental.rental_number,
                 QStringLiteral("Receipt ") + receipt.doc_number + QStringLiteral(" · Due ") + rental.due_return_date);
}

DeskReply onQuarantineLotClicked(VaultDatabase &vault, const DeskScope &scope, SupplierQcLot &lot,
                                 const DeskForm &form)
{
    const QString blocked = QStringLiteral("Quarantine Blocked");
    if (form.text(QcProduct).isEmpty())
        return reply(false, blocked, QStringLiteral("Enter the delivered product: pick it from the catalogue."));
    lot.currency = scope.currency;
    QString error;
    // The store says why it refused; the desk shows it rather than nothing.
    if (!vault.quarantineSupplierQcLot(scope.tenantId, lot, &error))
        return refusal(blocked, error, QStringLiteral("The lot could not be placed in quarantine."));
    return reply(true, QStringLiteral("Placed in Quarantine — ") + lot.qc_number,
                 lot.item_name + QStringLiteral(" (Not added to sellable stock until QC pass)"));
}

DeskReply onReceiveLandedCostClicked(VaultDatabase &vault, const DeskScope &scope, LandedCostShipment &shipment,
                                     const DeskForm &form)
{
    shipment.supplier_name = form.text(LandedSupplier);
    shipment.allocation_basis = form.text(LandedBasis);
    shipment.freight_cost = form.number(LandedFreight);
    shipment.customs_duty_cost = form.number(LandedDuty);
    shipment.clearing_and_insurance_cost = form.number(LandedClearing);
    shipment.currency = scope.currency;
    shipment.lines.clear();
    const auto line = [&](int product, int qty, int fob, int weight, bool optional) {
        if (form.text(product).isEmpty()) return;
        // An optional second line half filled in is left out, not refused.
        if (optional && (form.number(qty) <= 0 || form.number(fob) <= 0)) return;
        LandedCostLine l;
        l.item_id = form.text(product);
        l.item_name = form.label(product);
        l.qty_received = form.number(qty);
        l.fob_unit_cost = form.number(fob);
        l.weight_kg_per_unit = form.number(weight);
        shipment.lines.append(l);
    };
    if (form.text(LandedProduct1).isEmpty())
        return reply(false, QStringLiteral("Landed-Cost Blocked"),
                     QStringLiteral("Enter the product of line 1: add at least one imported product line to "
                                    "apportion landed costs."));
    line(LandedProduct1, LandedQty1, LandedFob1, LandedWeight1, false);
    line(LandedProduct2, LandedQty2, LandedFob2, LandedWeight2, true);
    QString error;
    if (!vault.receiveLandedCostShipment(scope.tenantId, shipment, &error))
        return refusal(QStringLiteral("Landed-Cost Blocked"), error,
                       QStringLiteral("The shipment could not be received."));
    return reply(true, QStringLiteral("Landed-Cost Received — ") + shipment.shipment_number,
                 QStringLiteral("Total Landed Value: ") +
                     money2(scope, shipment.currency, landedValueTotal(shipment)));
}

DeskReply onSaveKitClicked(VaultDatabase &vault, const DeskScope &scope, ProductKitBundle &kit, const DeskForm &form)
{
    if (form.text(KitName).isEmpty() || form.text(KitProduct1).isEmpty())
        return reply(false, QStringLiteral("Missing Kit Details — Save Blocked"),
                     QStringLiteral("Enter kit name and select at least one component SKU."));
    kit.kit_name = form.text(KitName);
    kit.bundle_price = form.number(KitPrice);
    kit.currency = scope.currency;
    kit.components.clear();
    for (const auto &[product, qty] : {std::pair{KitProduct1, KitQty1}, std::pair{KitProduct2, KitQty2}}) {
        if (form.text(product).isEmpty()) continue;
        ProductKitComponent c;
        c.item_id = form.text(product);
        c.item_name = form.label(product);
        c.qty_per_kit = form.number(qty);
        kit.components.append(c);
    }
    QString error;
    // The store says why it refused; the desk shows it rather than nothing.
    if (!vault.saveProductKitBundle(scope.tenantId, kit, &error))
        return refusal(QStringLiteral("Kit Save Blocked"), error, QStringLiteral("The kit could not be saved."));
    return reply(true, QStringLiteral("Kit Bundle Saved — ") + kit.kit_code, kit.kit_name);
}

DeskReply onInspectReleaseClicked(VaultDatabase &vault, const DeskScope &scope, const SupplierQcLot &lot,
                                  const DeskForm &answers)
{
    const QString blocked = QStringLiteral("Inspection Blocked");
    const double passed = answers.number(0);
    const double rejected = std::max(0.0, lot.received_lot_qty - passed);
    const QString reason = answers.text(1);
    if (rejected > 0.01 && reason.isEmpty())
        return reply(false, blocked, QStringLiteral("Enter the defect reason for the rejected units; nothing was saved."));
    SupplierQcLot inspected;
    QString error;
    if (!vault.inspectSupplierQcLot(scope.tenantId, lot.id, passed, rejected, rejected > 0.01 ? reason : QString(),
                                    &inspected, &error))
        return refusal(blocked, error, QStringLiteral("The lot could not be inspected."));
    return reply(true, QStringLiteral("QC Completed — ") + inspected.qc_number,
                 QStringLiteral("Released +%1 %2 to stock%3")
                     .arg(QString::number(inspected.passed_qty, 'f', 1), inspected.unit,
                          inspected.debit_note_number.isEmpty()
                              ? QString()
                              : QStringLiteral(" · Issued ") + inspected.debit_note_number));
}

DeskReply onCompleteTradeInClicked(VaultDatabase &vault, const DeskScope &scope, CustomerTradeIn &tradeIn,
                                   const DeskForm &)
{
    // "Grade B (Good)" is stored as its grade alone.
    tradeIn.condition_grade = tradeIn.condition_grade.section(QStringLiteral(" ("), 0, 0);
    tradeIn.currency = scope.currency;
    FinancialDocument receipt;
    QString error;
    if (!vault.completeCustomerTradeIn(scope.tenantId, tradeIn, QStringLiteral("New Upgrade Device"), &receipt,
                                       &error))
        return refusal(QStringLiteral("Trade-In Blocked"), error,
                       QStringLiteral("The trade-in could not be completed."));
    return reply(true, QStringLiteral("Trade-In Completed — ") + tradeIn.trade_in_number,
                 QStringLiteral("Intook to catalog stock") +
                     (tradeIn.receipt_doc_number.isEmpty()
                          ? QString()
                          : QStringLiteral(" · Top-Up Receipt ") + tradeIn.receipt_doc_number));
}

DeskReply onDisbursePledgeClicked(VaultDatabase &vault, const DeskScope &scope, CollateralPledgeTicket &ticket,
                                  const DeskForm &form)
{
    ticket.appraised_market_value = ticket.principal_disbursed * 1.45;
    ticket.currency = scope.currency;
    JournalEntry journal;
    QString error;
    if (!vault.issueCollateralPledge(scope.tenantId, ticket, form.text(PledgeTender), &journal, &error))
        return refusal(QStringLiteral("Pledge Blocked"), error, QStringLiteral("The pledge could not be issued."));
    return reply(true, QStringLiteral("Pledge Issued — ") + ticket.ticket_number,
                 QStringLiteral("Booked GL 1350 (") + journal.entry_number + QLatin1Char(')'));
}

DeskReply onLogFreshBakeClicked(VaultDatabase &vault, const DeskScope &scope, BakeryKitchenYieldBatch &batch,
                                const DeskForm &)
{
    batch.unit_production_cost = batch.regular_selling_price * 0.45;
    batch.currency = scope.currency;
    QString error;
    if (!vault.logBakeryKitchenYieldBatch(scope.tenantId, batch, &error))
        return refusal(QStringLiteral("Bake Batch Blocked"), error, QStringLiteral("The bake could not be logged."));
    return reply(true, QStringLiteral("Fresh Bake Stocked — ") + batch.batch_number,
                 QStringLiteral("Yield: %1%").arg(QString::number(bakeryYieldPercent(batch), 'f', 1)));
}

DeskReply logColdChainReading(VaultDatabase &vault, const DeskScope &scope, ColdChainTempLog &log, const DeskForm &)
{
    QString error;
    if (!vault.recordColdChainTempLog(scope.tenantId, log, &error))
        return refusal(QStringLiteral("Cold-Chain Error"), error, QStringLiteral("The reading could not be logged."));
    // The vault has put the band in order; the toast reads the stored reading.
    DeskReply r = reply(true, QStringLiteral("Cold-Chain Reading Logged — ") + log.log_number,
                        QStringLiteral("%1 (%2°C)").arg(coldChainStatusText(log),
                                                       QString::number(log.recorded_temp_c, 'f', 1)));
    r.warning = coldChainExcursion(log);
    return r;
}

QString haccpRegisterHtml(const std::vector<ColdChainTempLog> &logs, const QString &businessName, int rowsPerPage)
{
    rowsPerPage = std::max(rowsPerPage, 1);
    const QString head = QStringLiteral(
        "<table width='100%' border='1' cellspacing='0' cellpadding='3' style='border-collapse:collapse;'>"
        "<tr style='background:#F1F5F9;'><th>Log #</th><th>Cold Unit</th><th>Recorded</th><th>Inspector</th>"
        "<th>Allowed Band</th><th>Reading</th><th>HACCP Status</th><th>Corrective Action</th></tr>");
    QString html;
    // About 250 characters a reading: reserved once, never regrown.
    html.reserve(int(logs.size()) * 260 + 1024);
    html += QStringLiteral("<html><body style='font-family:sans-serif; font-size:7pt;'><h2>%1 — HACCP Cold-Chain "
                           "Temperature Compliance Register</h2><p>%2 readings</p>")
                .arg(businessName.toHtmlEscaped(), QString::number(logs.size()));
    if (logs.empty()) html += head + QStringLiteral("</table>");
    for (size_t i = 0; i < logs.size(); ++i) {
        const bool first = i % size_t(rowsPerPage) == 0;
        if (first && i > 0) html += QStringLiteral("</table><div style='page-break-before:always;'></div>");
        if (first) html += head;
        const ColdChainTempLog &l = logs[i];
        const bool excursion = coldChainExcursion(l);
        // Only the inspector and the corrective action wrap: a unit, a number
        // or a status split over two lines reads as two entries.
        html += QStringLiteral("<tr><td style='white-space:nowrap;'>%1</td><td style='white-space:nowrap;'>%2</td>"
                               "<td style='white-space:nowrap;'>%3</td><td>%4</td>"
                               "<td style='white-space:nowrap;'>%5°C to %6°C</td><td style='white-space:nowrap;'>%7°C</td>"
                               "<td style='white-space:nowrap; color:%8;'><b>%9</b></td><td>%10</td></tr>")
                    .arg(l.log_number.toHtmlEscaped(), l.unit_name.toHtmlEscaped(),
                         coldChainStampText(l).toHtmlEscaped(), l.inspector_name.toHtmlEscaped(),
                         QString::number(l.min_allowed_temp_c, 'f', 1), QString::number(l.max_allowed_temp_c, 'f', 1),
                         QString::number(l.recorded_temp_c, 'f', 1),
                         excursion ? QStringLiteral("#DC2626") : QStringLiteral("#059669"),
                         coldChainStatusText(l), l.corrective_action.toHtmlEscaped());
    }
    if (!logs.empty()) html += QStringLiteral("</table>");
    html += QStringLiteral("</body></html>");
    return html;
}

DeskReply exportHaccpColdChainPdf(VaultDatabase &vault, const DeskScope &scope)
{
    const QString path = chooseSaveFile(
        scope.dialog, QStringLiteral("Export HACCP Cold-Chain Compliance Log PDF"),
        QStringLiteral("HACCP_Cold_Chain_Log_%1.pdf").arg(vault.today().toString(Qt::ISODate)),
        QStringLiteral("PDF Document (*.pdf)"));
    if (path.isEmpty()) {
        DeskReply cancelled;
        cancelled.cancelled = true;
        return cancelled;
    }
    const QString html = haccpRegisterHtml(vault.loadColdChainTempLogs(scope.tenantId), vault.loadTenantProfile().name);
    QFont font(QStringLiteral("Inter"));
    font.setPointSizeF(7);
    QString error;
    if (!printHtmlToPdf(path, html, QPrinter::ScreenResolution, 10, &font, &error))
        return refusal(QStringLiteral("Export Failed"), error, QStringLiteral("The PDF could not be written."));
    if (haccpViewer())
        haccpViewer()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return reply(true, QStringLiteral("HACCP Register Exported"), path);
}

void setHaccpViewerForTests(std::function<void(const QString &)> viewer) { haccpViewer() = std::move(viewer); }

} // namespace solvanta
