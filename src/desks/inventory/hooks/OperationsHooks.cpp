/*
 * Turns what was entered on the inventory operations desks into vault calls, and each outcome into
 * a DeskReply. A hook completes the record it is given from the form and the scope, stops with a
 * blocked reply when a required entry is absent, then makes one vault call under the scope's
 * tenant. Success messages are built after that call, because they quote numbers and figures read
 * back from the records. The cold-chain register takes another path: stored readings are loaded,
 * drawn to a temporary PDF, moved to the chosen path and opened. The only state kept between calls
 * is the replaceable viewer function.
 */
#include "desks/inventory/hooks/OperationsHooks.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "services/printing/DocumentPdf.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SaveFileChooser.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QUrl>

#include <algorithm>

namespace solvanta {

namespace {

// Sets only these three fields; a caller that needs the warning or cancelled flag sets it on the
// result.
DeskReply reply(bool ok, const QString &title, const QString &message)
{
    DeskReply r;
    r.ok = ok;
    r.title = title;
    r.message = message;
    return r;
}

// The fallback is shown only when the vault failed without leaving an error text, so a refusal
// does not reach the desk with an empty message.
DeskReply refusal(const QString &title, const QString &error, const QString &fallback)
{
    return reply(false, title, error.isEmpty() ? fallback : error);
}

// The scope's locale decides separators: with an English locale, "USD" and 1234.5 give "USD
// 1,234.50".
QString money2(const DeskScope &scope, const QString &currency, double amount)
{
    return currency + QLatin1Char(' ') + scope.locale.toString(amount, 'f', 2);
}

// Returns a reference so that the setter at the end can assign through it. The function starts
// empty, and exportHaccpColdChainPdf takes empty to mean the desktop's own viewer.
std::function<void(const QString &)> &haccpViewer()
{
    static std::function<void(const QString &)> viewer;
    return viewer;
}

} // namespace

// Only the currency is filled in here; the tender goes to the vault as its own argument. The
// equipment check applies once a customer is named, so a form without a customer goes on to the
// vault, whose error is then the one shown.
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

// Fills in the currency and the supplier's name only; product and quantity must already be in the
// lot. The QC number in the reply is read after the vault call.
DeskReply onQuarantineLotClicked(VaultDatabase &vault, const DeskScope &scope, SupplierQcLot &lot,
                                 const DeskForm &form)
{
    const QString blocked = QStringLiteral("Quarantine Blocked");
    if (form.text(QcProduct).isEmpty())
        return reply(false, blocked, QStringLiteral("Enter the delivered product: pick it from the catalogue."));
    lot.currency = scope.currency;
    // The list gives the supplier's id; the name stands as shown, typed or picked.
    lot.supplier_name = form.label(QcSupplier);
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
    // Without this, a shipment passed in with lines would have the form's lines added behind them
    // and be apportioned over both.
    shipment.lines.clear();
    // Appends one product line from five input positions. A line without a product is dropped
    // silently. For an optional line, quantity 10 with a unit cost of 0 is dropped as well, while
    // the same figures on the required line are appended and left to the vault. A weight of 0 does
    // not drop either line.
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

// Rebuilds the kit's name, price and components from the form. Component 1 is required even when
// component 2 is filled in, because only its product is tested up front.
DeskReply onSaveKitClicked(VaultDatabase &vault, const DeskScope &scope, ProductKitBundle &kit, const DeskForm &form)
{
    if (form.text(KitName).isEmpty() || form.text(KitProduct1).isEmpty())
        return reply(false, QStringLiteral("Missing Kit Details — Save Blocked"),
                     QStringLiteral("Enter kit name and select at least one component SKU."));
    kit.kit_name = form.text(KitName);
    kit.bundle_price = form.number(KitPrice);
    kit.currency = scope.currency;
    // Components are replaced, not merged, so saving an edited kit does not keep a component that
    // was taken off the form.
    kit.components.clear();
    // Each pair holds the input positions of a product and its quantity. Another component needs
    // its two inputs in KitInput and a pair here.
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

// Splits a lot into passed and rejected units and asks for a reason only when some are rejected.
// The stored lot comes back in a separate record, as the row's own lot is read-only here.
DeskReply onInspectReleaseClicked(VaultDatabase &vault, const DeskScope &scope, const SupplierQcLot &lot,
                                  const DeskForm &answers)
{
    const QString blocked = QStringLiteral("Inspection Blocked");
    const double passed = answers.number(0);
    // A lot of 100 with 92.5 passed gives 7.5 rejected. Passing more than was received gives 0
    // rather than a negative count; the passed figure itself goes to the vault as typed.
    const double rejected = std::max(0.0, lot.received_lot_qty - passed);
    QString reason;
    // The 0.01 margin keeps a rounding remainder from raising the question: 10 received and 9.995
    // passed leaves 0.005, and no reason is asked. The same margin is used below, so the reason is
    // asked, required and sent in the same cases.
    if (rejected > 0.01) {
        // Rejected units go back on a debit note that names why.
        FlowQuestions &questions = scope.questions ? *scope.questions : dialogQuestions();
        const std::optional<QString> typed = questions.askText(
            scope.dialog, QStringLiteral("QC Rejection Reason"),
            QStringLiteral("%1 %2 rejected — enter defect reason for Supplier Debit Note (PRN):")
                .arg(QString::number(rejected, 'f', 1), lot.unit),
            QStringLiteral("Damaged packaging / failed QC tolerance"));
        // No value means the question was dismissed, which ends the hook as cancelled before the
        // vault is called. An empty answer is different: it is blocked with a message further
        // down.
        if (!typed) {
            DeskReply cancelled;
            cancelled.cancelled = true;
            return cancelled;
        }
        reason = typed->trimmed();
    }
    if (rejected > 0.01 && reason.isEmpty())
        return reply(false, blocked, QStringLiteral("Enter the defect reason for the rejected units; nothing was saved."));
    SupplierQcLot inspected;
    QString error;
    if (!vault.inspectSupplierQcLot(scope.tenantId, lot.id, passed, rejected, rejected > 0.01 ? reason : QString(),
                                    &inspected, &error))
        return refusal(blocked, error, QStringLiteral("The lot could not be inspected."));
    // Quantities come from the inspected record, not from the typed answer. The debit note part is
    // added only when the record carries a note number.
    return reply(true, QStringLiteral("QC Completed — ") + inspected.qc_number,
                 QStringLiteral("Released +%1 %2 to stock%3")
                     .arg(QString::number(inspected.passed_qty, 'f', 1), inspected.unit,
                          inspected.debit_note_number.isEmpty()
                              ? QString()
                              : QStringLiteral(" · Issued ") + inspected.debit_note_number));
}

// Handles an upgrade, where a product is sold against the device taken in, and a straight
// buy-back, where nothing is sold. The new gross amount tells them apart: above 0.005 a sold item
// is required.
DeskReply onCompleteTradeInClicked(VaultDatabase &vault, const DeskScope &scope, CustomerTradeIn &tradeIn,
                                   const DeskForm &)
{
    // "Grade B (Good)" is stored as its grade alone.
    tradeIn.condition_grade = tradeIn.condition_grade.section(QStringLiteral(" ("), 0, 0);
    tradeIn.currency = scope.currency;
    // A purchase sells a product from stock; only a buy-back sells nothing.
    if (tradeIn.new_purchase_gross_amount > 0.005 && tradeIn.sold_item_id.trimmed().isEmpty())
        return reply(false, QStringLiteral("Trade-In Blocked"),
                     QStringLiteral("Enter the device sold, chosen from the catalogue, or set the new gross to 0 "
                                    "for a straight buy-back; nothing was saved."));
    FinancialDocument receipt;
    QString error;
    if (!vault.completeCustomerTradeIn(scope.tenantId, tradeIn, QStringLiteral("New Upgrade Device"), &receipt,
                                       &error))
        return refusal(QStringLiteral("Trade-In Blocked"), error,
                       QStringLiteral("The trade-in could not be completed."));
    // The message grows with what was issued: no receipt number adds nothing, a receipt with a
    // top-up above 0.005 is called a top-up receipt, and any other is a plain receipt. A payout
    // number adds the amount paid, the method and the document.
    return reply(true, QStringLiteral("Trade-In Completed — ") + tradeIn.trade_in_number,
                 QStringLiteral("Intook to catalog stock") +
                     (tradeIn.receipt_doc_number.isEmpty() ? QString()
                      : tradeInTopUp(tradeIn) > 0.005
                          ? QStringLiteral(" · Top-Up Receipt ") + tradeIn.receipt_doc_number
                          : QStringLiteral(" · Receipt ") + tradeIn.receipt_doc_number) +
                     (tradeIn.payout_doc_number.isEmpty()
                          ? QString()
                          : QStringLiteral(" · Paid Out %1 %2 by %3 (%4)")
                                .arg(tradeIn.currency,
                                     QLocale(QLocale::English).toString(tradeIn.paid_out_amount, 'f', 2),
                                     tradeIn.payment_method, tradeIn.payout_doc_number)));
}

// The journal entry is filled by the vault call and supplies the entry number in the reply. The
// account number in that message is fixed text, not read from the journal.
DeskReply onDisbursePledgeClicked(VaultDatabase &vault, const DeskScope &scope, CollateralPledgeTicket &ticket,
                                  const DeskForm &form)
{
    ticket.currency = scope.currency;
    JournalEntry journal;
    QString error;
    if (!vault.issueCollateralPledge(scope.tenantId, ticket, form.text(PledgeTender), &journal, &error))
        return refusal(QStringLiteral("Pledge Blocked"), error, QStringLiteral("The pledge could not be issued."));
    return reply(true, QStringLiteral("Pledge Issued — ") + ticket.ticket_number,
                 QStringLiteral("Booked GL 1350 (") + journal.entry_number + QLatin1Char(')'));
}

// The materials go to the vault beside the batch, not inside it. The yield is worked out after the
// call, from the batch as it then stands.
DeskReply onLogFreshBakeClicked(VaultDatabase &vault, const DeskScope &scope, BakeryKitchenYieldBatch &batch,
                                const DeskForm &form)
{
    batch.currency = scope.currency;
    QString error;
    if (!vault.logBakeryKitchenYieldBatch(scope.tenantId, batch, &error, form.materials(BakeMaterials)))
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
    // A reading outside its band is still a logged reading: the reply stays ok and carries the
    // warning flag as well.
    r.warning = coldChainExcursion(log);
    return r;
}

namespace {

// One column of the printed register. The shares must add up to 1 for the table to end at the
// page's right edge: 0.15 + 0.34 + 0.17 + 0.13 + 0.21 = 1.00.
struct RegisterColumn {
    const char *header;
    double share; // of the page's width
};

// What an inspector reads off each reading: the log, the cold unit, its
// allowed band, the reading and whether it was within the band.
constexpr RegisterColumn kRegisterColumns[] = {
    {"Log #", 0.15}, {"Cold Unit", 0.34}, {"Band", 0.17}, {"Reading", 0.13}, {"Status", 0.21}};
// Sizes the bold flags and the column edges. The drawing loops also index registerCells by it, so
// a new column needs a cell there at the same position.
constexpr int kRegisterColumnCount = int(sizeof(kRegisterColumns) / sizeof(kRegisterColumns[0]));
// The log number and the reading stand out, as on the desk.
constexpr bool kRegisterBold[kRegisterColumnCount] = {true, false, false, true, false};

// One decimal with a point whatever the locale, so -1.46 prints as "-1.5".
QString celsius(double degrees) { return QString::number(degrees, 'f', 1); }

// The cells follow the order of kRegisterColumns. A band from 2 to 8 reads "2.0..8.0°C".
QStringList registerCells(const ColdChainTempLog &l)
{
    return {l.log_number, l.unit_name,
            QStringLiteral("%1..%2°C").arg(celsius(l.min_allowed_temp_c), celsius(l.max_allowed_temp_c)),
            celsius(l.recorded_temp_c) + QStringLiteral("°C"), coldChainStatusText(l)};
}

} // namespace

// Draws into a temporary file beside the target and moves it into place only once the PDF is
// finished. Every failure returns false with the same message, and `error` may be null. An empty
// list still gives a file with the heading and the column titles.
bool writeHaccpRegisterPdf(const QString &path, const std::vector<ColdChainTempLog> &logs,
                           const QString &businessName, QString *error)
{
    const QString unwritable = QStringLiteral("The PDF could not be written to the chosen folder.");
    const QFileInfo target(path);
    // Created in the target's own folder, so the final rename stays on one file system and a
    // folder that cannot be written to is found before any drawing.
    QTemporaryFile part(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (path.trimmed().isEmpty() || !part.open()) {
        if (error) *error = unwritable;
        return false;
    }
    const QString partPath = part.fileName();
    // Only the reserved name is needed from here on, as the printer opens the file itself. The
    // object must outlive the drawing: on an early return its destructor removes the partial file.
    part.close();
    // An A4 page at screen resolution with the printer's own margins. The
    // register is drawn row by row rather than laid out as one rich-text
    // table: a register of thousands of readings is written in seconds.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(partPath);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) *error = unwritable;
        return false;
    }
    // Only the size of the page rectangle is used, because the painter's origin already lies at
    // the top left of the printable area. Keeping the rectangle's offset would count the margins
    // twice.
    const QRectF paper(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    const double padding = 18; // the page's own padding inside the margins
    const QRectF page = paper.adjusted(padding, padding, -padding, -padding);
    // The documents' face: its plain forms, so "COLD-LOG-0001" and "-1.5°C"
    // read back from the file as printed.
    QFont body = documentDefaultFont(10);
    QFont bold = body;
    bold.setBold(true);
    QFont title = bold;
    title.setPointSizeF(12);
    const double pad = 6;
    // Holds the edges of the columns, one more than there are columns. With a left edge of 18 and
    // a width of 500 they are 18, 93, 263, 348, 413 and 518.
    double columnX[kRegisterColumnCount + 1];
    columnX[0] = page.left();
    for (int c = 0; c < kRegisterColumnCount; ++c)
        columnX[c + 1] = columnX[c] + page.width() * kRegisterColumns[c].share;
    const QColor ink("#0F172A");
    const QColor rule("#94A3B8");
    // Measured against the printer, so the height is in the same units as the page rectangle.
    const double lineHeight = QFontMetricsF(body, &printer).height();
    double y = page.top();

    // Outlines one row of cells. It leaves the pen in the rule colour, so text drawn afterwards
    // has to set the ink again.
    const auto cellRects = [&](double top, double height) {
        painter.setPen(rule);
        for (int c = 0; c < kRegisterColumnCount; ++c)
            painter.drawRect(QRectF(columnX[c], top, columnX[c + 1] - columnX[c], height));
    };
    // Draws the column titles at `y` and moves `y` below them. The fill comes first, or it would
    // cover the titles.
    const auto header = [&] {
        const double height = lineHeight + 2 * pad;
        painter.fillRect(QRectF(page.left(), y, page.width(), height), QColor("#F1F5F9"));
        painter.setPen(ink);
        painter.setFont(bold);
        for (int c = 0; c < kRegisterColumnCount; ++c)
            painter.drawText(QRectF(columnX[c] + pad, y + pad, columnX[c + 1] - columnX[c] - 2 * pad, lineHeight),
                             Qt::AlignCenter, QString::fromLatin1(kRegisterColumns[c].header));
        cellRects(y, height);
        y += height;
    };
    painter.setFont(title);
    painter.setPen(ink);
    const QString heading = businessName + QStringLiteral(" — HACCP COLD-CHAIN TEMPERATURE COMPLIANCE REGISTER");
    // Measured with the font and wrapping used to draw it, so a long business name that wraps
    // pushes the table down instead of running into it.
    const QRectF headingRect = painter.boundingRect(page, Qt::TextWordWrap, heading);
    painter.drawText(page, Qt::TextWordWrap, heading);
    y += headingRect.height() + 12;
    header();
    for (const ColdChainTempLog &log : logs) {
        const QStringList cells = registerCells(log);
        // A row is as tall as its longest wrapped text.
        double height = lineHeight;
        for (int c = 0; c < kRegisterColumnCount; ++c) {
            // The font is set before measuring, since bold text is wider and may wrap onto more
            // lines than the body face.
            painter.setFont(kRegisterBold[c] ? bold : body);
            // The width is the cell's inner width and the height is practically unlimited, so the
            // measured text is not held to the page.
            const QRectF room(0, 0, columnX[c + 1] - columnX[c] - 2 * pad, 1e6);
            height = std::max(height, painter.boundingRect(room, Qt::TextWordWrap, cells[c]).height());
        }
        height += 2 * pad;
        // Decided before anything of the row is drawn, so a row that does not fit moves to the
        // next page whole, under repeated column titles.
        if (y + height > page.bottom()) {
            printer.newPage();
            y = page.top();
            header();
        }
        painter.setPen(ink);
        for (int c = 0; c < kRegisterColumnCount; ++c) {
            painter.setFont(kRegisterBold[c] ? bold : body);
            painter.drawText(QRectF(columnX[c] + pad, y + pad, columnX[c + 1] - columnX[c] - 2 * pad, height - 2 * pad),
                             Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, cells[c]);
        }
        cellRects(y, height);
        y += height;
    }
    // The order matters. Ending the painter completes the PDF, and only then does its size mean
    // anything. The old file is removed after both checks pass, because QFile::rename does not
    // overwrite an existing file; a failed drawing therefore leaves the old register untouched.
    if (!painter.end() || QFileInfo(partPath).size() == 0 || (QFileInfo::exists(path) && !QFile::remove(path)) ||
        !QFile::rename(partPath, path)) {
        if (error) *error = unwritable;
        return false;
    }
    // The file now lives under its final name, so the temporary object has nothing left to clean
    // up.
    part.setAutoRemove(false);
    return true;
}

// Dismissing the file chooser gives a cancelled reply before any reading is loaded. On success the
// title is empty and the message is the path written.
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
    QString error;
    if (!writeHaccpRegisterPdf(path, vault.loadColdChainTempLogs(scope.tenantId), vault.loadTenantProfile().name,
                               &error))
        return refusal(QStringLiteral("Export Failed"), error, QStringLiteral("The PDF could not be written."));
    if (haccpViewer())
        haccpViewer()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    // The register opens in the viewer; that is all the cashier needs to see.
    return reply(true, QString(), path);
}

// Passing an empty function brings back opening through the desktop.
void setHaccpViewerForTests(std::function<void(const QString &)> viewer) { haccpViewer() = std::move(viewer); }

} // namespace solvanta
