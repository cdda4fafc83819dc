/*
 * Builds and stores the workshop's job cards and the delivery dispatches, and turns both into PDF
 * pages. The create functions complete the record the form filled, save it through the vault and
 * answer with a DeskReply whose title and message tell the user what happened. The export
 * functions build an HTML string first and pass it to one shared routine that asks for a path,
 * prints, checks the file and opens it. A dispatch runs in two steps: creation obtains a recipient
 * code from the store and shows it, and delivery sends the code typed by the rider back to the
 * store to settle the dispatch. The only state held here is the replaceable document opener.
 */
#include "desks/pos/hooks/ServiceHooks.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "desks/engine/DeskBinding.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskProductPicker.h"
#include "records/Documents.h"
#include "records/ProductSale.h"
#include "records/StaffRecords.h"
#include "services/printing/DocumentImages.h"
#include "uikit/FlowQuestions.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Leaves ok at DeskReply's own default, so that default has to mean "not done" for a refusal to be
// recognised.
DeskReply refused(const QString &title, const QString &message)
{
    DeskReply reply;
    reply.title = title;
    reply.message = message;
    return reply;
}

DeskReply done(const QString &title, const QString &message)
{
    DeskReply reply;
    reply.ok = true;
    reply.title = title;
    reply.message = message;
    return reply;
}

// For text placed between tags. Apply it once, to the raw value: a second pass would turn "&amp;"
// into "&amp;amp;" and print the entity.
QString esc(const QString &text) { return text.toHtmlEscaped(); }

// The locale is fixed to English so that a page reads the same whatever the desktop's language is:
// 1234.5 gives "1,234.50".
QString money(double amount)
{
    return QLocale(QLocale::English, QLocale::AnyScript, QLocale::AnyTerritory).toString(amount, 'f', 2);
}

// Holds the replacement opener in a function-local static, created at the first call. It is
// returned by reference because the setter assigns through it and openServiceDocument reads the
// same object; a returned copy would lose the assignment.
std::function<void(const QString &)> &documentOpener()
{
    static std::function<void(const QString &)> opener;
    return opener;
}

// Asks for the file, writes the page and opens it; "PDF saved" only when
// the file is there.
DeskReply savePage(const DeskScope &scope, const QString &caption, const QString &proposed, const QString &html,
                   const QPageSize &page, qreal marginMm, const QString &savedTitle)
{
    // An empty path means that no file was chosen. That is reported as cancelled, without title or
    // message, and not as a refusal, because nothing went wrong.
    const QString path = chooseSaveFile(scope.dialog, caption, proposed, QStringLiteral("PDF Documents (*.pdf)"));
    if (path.isEmpty()) {
        DeskReply reply;
        reply.cancelled = true;
        return reply;
    }
    // Base font handed to the printer routine; a font-family or font-size set in the page's own
    // HTML applies on top of it.
    QFont font(QStringLiteral("Inter"));
    font.setPointSizeF(10);
    QString error;
    // The file is looked for only after printing has reported success. If printing succeeds but no
    // file is found, error may still be empty, which is why there is a general message to fall
    // back on.
    if (!printHtmlToPdf(path, html, QPrinter::ScreenResolution, page, marginMm, &font, &error) ||
        !QFileInfo::exists(path))
        return refused(QStringLiteral("PDF Not Saved"),
                       error.isEmpty() ? QStringLiteral("The PDF could not be written to this location.") : error);
    // Reached only once the file exists, so the viewer is not sent to a missing path. The reply's
    // message is the path, which tells the user where the page went.
    openServiceDocument(path);
    return done(savedTitle, path);
}

} // namespace

// Lets the hooks find an input by name, so that reordering a desk's inputs does not break them;
// renaming one does. An undeclared desk also gives -1, and if two inputs share a name the first
// one wins.
int deskInputIndex(const QString &desk, const QString &input)
{
    if (const DeskSpec *spec = declaredDesk(desk))
        for (size_t i = 0; i < spec->inputs.size(); ++i)
            if (spec->inputs[i].name == input) return int(i);
    return -1;
}

// The replacement opener, when set, takes the call completely and the desktop is not involved.
void openServiceDocument(const QString &path)
{
    if (documentOpener()) {
        documentOpener()(path);
        return;
    }
    // fromLocalFile turns the path into a proper file URL, including paths with spaces or
    // characters such as "#" that a plain URL string would misread. The result is not looked at:
    // the page counts as saved whether or not a viewer starts.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The opener stays in place for the rest of the process until it is set again. Passing an empty
// function brings the desktop's viewer back, because openServiceDocument tests it before calling.
void setServiceDocumentOpenerForTests(std::function<void(const QString &)> opener)
{
    documentOpener() = std::move(opener);
}

// Reads everything from the vault at each call, so an export shows the business details as they
// are stored at that moment. The values are returned raw; the HTML builders do the escaping.
ServiceDocumentBusiness serviceDocumentBusiness(VaultDatabase &vault)
{
    const TenantProfile profile = vault.loadTenantProfile();
    ServiceDocumentBusiness business;
    business.name = profile.name;
    QStringList contact;
    // Matches when a text has at least one character that is not white space. With a phone, an
    // e-mail of only spaces and an address, the line becomes phone and address with a single
    // separator between them. The parts that pass are joined as stored, not trimmed.
    static const QRegularExpression visible(QStringLiteral("\\S+"));
    for (const QString &part :
         {profile.phone, profile.email, vault.readSecureValue(QStringLiteral("business_address"), QString())})
        if (visible.match(part).hasMatch()) contact << part;
    business.contactLine = contact.join(QStringLiteral("  ·  "));
    business.taxPin = vault.readSecureValue(QStringLiteral("business_tax_pin"), QString());
    business.logoDataUri = businessLogoDataUri(profile);
    return business;
}

// Works on its arguments alone, without touching the vault or asking the user. Optional pieces
// (logo, tax line, QR code) are built first as either finished markup or an empty string, so the
// big templates below need no conditions.
QString jobCardHtml(const ServiceJobCard &card, const ServiceDocumentBusiness &business)
{
    // Must end with a semicolon: further styles are appended straight after it, as in
    // "%1color:..." and "%3border-top:...".
    const QString cell = QStringLiteral("padding:8px 10px;border:1px solid #CBD5E1;");
    QString parts;
    for (const DocumentLineItem &line : card.parts_used) {
        const double total = jobCardPartTotal(line);
        // All values go in through one arg call, which fills the markers in a single pass. A part
        // named "Seal %3" therefore prints as it is; with chained arg calls its "%3" would be
        // replaced by the quantity. The other multi-value templates here rely on the same thing.
        parts += QStringLiteral("<tr><td style='%1'>%2</td><td align='right' style='%1'>%3</td>"
                                "<td align='right' style='%1'>%4 %5</td></tr>")
                     .arg(cell, esc(line.name), QString::number(line.qty, 'f', 1), esc(card.currency), money(total));
    }
    // Keeps the table from having a gap between its heading and the labour row when the card is
    // labour only. The cell spans all three columns.
    if (parts.isEmpty())
        parts = QStringLiteral("<tr><td colspan='3' style='%1color:#64748B;font-style:italic;'>No spare parts "
                               "attached yet.</td></tr>")
                    .arg(cell);
    const QString logo = business.logoDataUri.isEmpty()
                             ? QString()
                             : QStringLiteral("<td width='66' valign='middle' style='padding-right:12px;'><img "
                                              "src='%1' width='56' height='56' /></td>")
                                   .arg(business.logoDataUri);
    const QString taxLine = business.taxPin.trimmed().isEmpty()
                                ? QString()
                                : QStringLiteral("<div class='sub'>Tax PIN: <b>%1</b></div>").arg(esc(business.taxPin));
    // When no QR image comes back, the middle cell of the signature table stays but is empty, so
    // the 38/24/38 per cent columns keep their places.
    const QString qrUri = qrImageDataUri(jobCardQrPayload(card));
    const QString qr = qrUri.isEmpty()
                           ? QString()
                           : QStringLiteral("<img src='%1' width='78' height='78' style='border:1px solid "
                                            "#CBD5E1;padding:3px;' /><div style='font-size:7.5pt;color:#64748B;"
                                            "margin-top:2px;'>Scan to Verify Job Card</div>")
                                 .arg(qrUri);
    const QString grid = QStringLiteral("width='100%' cellspacing='0' cellpadding='9' style='border-collapse:"
                                        "collapse;border:1px solid #CBD5E1;background:#F8FAFC;'");
    QString html;
    html += QStringLiteral(
        "<html><head><style>"
        "body{font-family:'Segoe UI','Ubuntu',sans-serif;font-size:9.5pt;color:#0F172A;margin:0;padding:0;}"
        ".brand{font-size:16pt;font-weight:800;color:#1E3A8A;}"
        ".sub{font-size:8.5pt;color:#475569;margin-top:2px;}"
        ".doc-title{font-size:12.5pt;font-weight:800;color:#2563EB;letter-spacing:0.4px;}"
        ".doc-num{font-size:11pt;font-weight:800;color:#0F172A;margin-top:2px;}"
        ".doc-meta{font-size:8.5pt;color:#475569;margin-top:2px;}"
        ".sec-title{font-size:10pt;font-weight:800;color:#1E3A8A;text-transform:uppercase;letter-spacing:0.4px;"
        "margin:16px 0 6px 0;}"
        ".lbl{font-weight:700;color:#475569;}"
        "</style></head><body>");
    // The status is put in upper case before it is escaped; the other order would also change the
    // entity names, turning "&amp;" into "&AMP;". The date is the first ten characters of
    // created_at, which is the day alone when the text starts as yyyy-MM-dd. logo and taxLine are
    // markup already and must not be escaped again.
    html += QStringLiteral("<table width='100%' cellspacing='0' style='border-bottom:2.5px solid #1E3A8A;"
                           "padding-bottom:12px;margin-bottom:16px;'><tr>%1"
                           "<td width='54%' valign='middle'><div class='brand'>%2</div><div class='sub'>%3</div>%4</td>"
                           "<td width='46%' align='right' valign='middle'><div class='doc-title'>SERVICE / REPAIR "
                           "JOB CARD</div><div class='doc-num'>#%5</div><div class='doc-meta'>Status: <b>%6</b> "
                           "&middot; Date: <b>%7</b></div></td></tr></table>")
                .arg(logo, esc(business.name), esc(business.contactLine), taxLine, esc(card.job_number),
                     card.status.toUpper().toHtmlEscaped(), esc(card.created_at.left(10)));
    // Empty fields get a fallback text so that no label stands without a value. The fallback for
    // the fault is written as HTML with its own "&amp;", so only the stored text goes through esc.
    html += QStringLiteral("<div class='sec-title'>Client &amp; Asset Intake Details</div><table %1>"
                           "<tr><td width='50%'><span class='lbl'>Customer:</span> %2 (%3)</td>"
                           "<td width='50%'><span class='lbl'>Assigned Technician:</span> %4</td></tr>"
                           "<tr><td><span class='lbl'>Vehicle / Device / Asset:</span> %5</td>"
                           "<td><span class='lbl'>Reg Plate / IMEI / Serial:</span> <b>%6</b></td></tr>"
                           "<tr><td colspan='2' style='background:#FFFFFF;'><span class='lbl'>Reported Fault / "
                           "Work Requested:</span> %7</td></tr></table>")
                .arg(grid, esc(card.customer_name),
                     card.customer_phone.isEmpty() ? QStringLiteral("N/A") : esc(card.customer_phone),
                     card.technician_name.isEmpty() ? QStringLiteral("Workshop Team") : esc(card.technician_name),
                     esc(card.asset_description),
                     card.serial_or_plate.isEmpty() ? QStringLiteral("—") : esc(card.serial_or_plate),
                     card.reported_fault.isEmpty() ? QStringLiteral("Standard inspection &amp; service")
                                                   : esc(card.reported_fault));
    const QString head = QStringLiteral("padding:9px 10px;color:#1E3A8A;font-size:9pt;border-bottom:2px solid #2563EB;");
    // The labour row is printed even when the charge is zero. The grand total comes from
    // jobCardTotal and is not added up from the rows above, so a new kind of charge has to be
    // counted there as well as given a row here.
    html += QStringLiteral("<div class='sec-title'>Spare Parts &amp; Workshop Charges</div>"
                           "<table width='100%' cellspacing='0' style='border-collapse:collapse;border:1px solid "
                           "#CBD5E1;'><tr style='background:#EFF6FF;'>"
                           "<th width='60%' align='left' style='%1'>ITEM / SERVICE DESCRIPTION</th>"
                           "<th width='14%' align='right' style='%1'>QTY</th>"
                           "<th width='26%' align='right' style='%1'>AMOUNT</th></tr>%2"
                           "<tr><td style='%3'><b>Service / Workshop Labour</b></td><td align='right' style='%3'>1.0"
                           "</td><td align='right' style='%3'>%4 %5</td></tr>"
                           "<tr style='background:#EFF6FF;'><td colspan='2' align='right' style='%3border-top:2px "
                           "solid #1E3A8A;font-size:10.5pt;font-weight:800;color:#1E3A8A;'>GRAND TOTAL</td>"
                           "<td align='right' style='%3border-top:2px solid #1E3A8A;font-size:11pt;font-weight:800;"
                           "color:#059669;'>%4 %6</td></tr></table>")
                .arg(head, parts, cell, esc(card.currency), money(card.labour_charge), money(jobCardTotal(card)));
    const QString rule = QStringLiteral("border-top:1px solid #475569;font-size:8.5pt;color:#334155;padding-top:6px;");
    html += QStringLiteral("<table width='100%' cellspacing='0' style='margin-top:34px;'><tr>"
                           "<td width='38%' valign='bottom' style='%1'><b>Customer Signature &amp; Date</b><br/>"
                           "<span style='color:#64748B;'>Authorizing repair &amp; parts estimate</span></td>"
                           "<td width='24%' align='center' valign='bottom'>%2</td>"
                           "<td width='38%' align='right' valign='bottom' style='%1'><b>Workshop Stamp &amp; "
                           "Signature</b><br/><span style='color:#64748B;'>%3</span></td></tr></table>")
                .arg(rule, qr, esc(business.name));
    html += QStringLiteral("</body></html>");
    return html;
}

// Builds the rider's page from the dispatch as passed in, without reading the vault.
QString gatePassHtml(const DeliveryDispatch &d, const QString &businessName)
{
    // The currency marker %8 appears twice, for the fee and for the amount to collect. %10 is read
    // as the tenth value, not as %1 followed by a zero, because all ten values are passed in the
    // same call; keep their order in step with the numbers.
    return QStringLiteral("<html><body style='font-family:sans-serif; padding:14px;'><h2>%1 — DELIVERY DISPATCH "
                          "&amp; GATE PASS</h2><p><b>Dispatch #:</b> %2</p><p><b>Recipient:</b> %3 (%4)<br/>"
                          "<b>Destination:</b> %5</p><p><b>Assigned Rider:</b> %6 &nbsp;|&nbsp; <b>Vehicle:</b> "
                          "%7</p><p><b>Delivery Fee:</b> %8 %9 &nbsp;|&nbsp; <b>COD to Collect:</b> <b>%8 %10</b>"
                          "</p><p><i>The recipient gives the rider the delivery code at hand-over.</i></p><hr/><p "
                          "style='margin-top:28px;'>Customer Signature: ___________________________ &nbsp; "
                          "Date/Time: _____________</p></body></html>")
        .arg(esc(businessName), esc(d.dispatch_number), esc(d.customer_name), esc(d.customer_phone),
             esc(d.delivery_address), esc(d.rider_name), esc(d.vehicle_or_plate), esc(d.currency),
             money(d.delivery_fee), money(d.cod_amount));
}

// Completes the card in place, so the caller's object carries these changes even when the reply is
// a refusal. Nothing is stored before the single save near the end, which is what lets the earlier
// refusals say that nothing was saved.
DeskReply createJobCard(VaultDatabase &vault, const DeskScope &scope, ServiceJobCard &card, const DeskForm &form)
{
    const QString title = QStringLiteral("Job Card Blocked");
    // These fields are overwritten whatever the card came with: a new card starts as received and
    // without a deposit. The promised day is two calendar days after the desk's today, with month
    // ends handled by QDate: the 30th of a 31-day month gives the 1st of the next.
    card.status = QStringLiteral("received");
    card.currency = scope.currency;
    card.deposit_paid = 0;
    card.promised_date = scope.today.addDays(2).toString(QStringLiteral("yyyy-MM-dd"));
    const int partAt = deskInputIndex(QStringLiteral("service_job_cards"), QStringLiteral("part"));
    const QString partId = form.text(partAt);
    if (partId.isEmpty()) {
        // A part typed but not found must not turn into labour only unnoticed.
        auto *desk = qobject_cast<DeskDialog *>(scope.dialog);
        // The form's value is empty both when no part was typed and when the typed text matched
        // nothing, so the widget's own text has to tell the two apart. If the dialog is not a
        // DeskDialog or has no such picker, the card goes on as labour only.
        auto *picker = desk ? qobject_cast<DeskProductPicker *>(desk->input(QStringLiteral("part"))) : nullptr;
        if (picker && !picker->text().trimmed().isEmpty())
            return refused(title, QStringLiteral("Enter a spare part from the suggestions, or clear it for labour "
                                                 "only; nothing was saved."));
    } else {
        InventoryItem p;
        // The item is read again from the store by its id, so name, unit and price come from the
        // current record and not from what the form displayed. An id that is no longer found is
        // refused.
        if (!vault.inventoryItemById(scope.tenantId, partId, &p))
            return refused(title, QStringLiteral("Enter a spare part from the catalogue; nothing was saved."));
        // Replaces whatever lines the card held with a single one: one unit at the item's unit
        // price.
        card.parts_used = {productSaleLine(p, p.name, p.unit, 1, p.unit_price)};
    }
    QString error;
    // The third argument is true only when a part is attached, so a labour-only card asks for no
    // stock movement.
    if (!vault.saveServiceJobCard(scope.tenantId, card, !card.parts_used.isEmpty(), &error))
        return refused(title, error.isEmpty() ? QStringLiteral("Nothing was saved.") : error);
    return done(QStringLiteral("Job Card Created — ") + card.job_number, card.asset_description);
}

// The change is made on a copy, so a failed save leaves the caller's card with its old status.
DeskReply setJobCardStatus(VaultDatabase &vault, const DeskScope &scope, const ServiceJobCard &card,
                           const QString &status)
{
    ServiceJobCard changed = card;
    changed.status = status;
    QString error;
    // Passes false for stock even if the card lists parts: they were accounted for when the card
    // was created, and a status change must not take them again.
    if (!vault.saveServiceJobCard(scope.tenantId, changed, false, &error))
        return refused(QStringLiteral("Status Not Saved"), error.isEmpty() ? QStringLiteral("Nothing was saved.") : error);
    // The drop-down itself shows the new status: no toast over it.
    DeskReply saved;
    saved.ok = true;
    return saved;
}

// The HTML is built before savePage asks for a file, so cancelling the chooser merely drops the
// finished page. Nothing is written to the vault. The proposed file name starts with the job
// number.
DeskReply exportJobCard(VaultDatabase &vault, const DeskScope &scope, const ServiceJobCard &card, const DeskForm &)
{
    return savePage(scope, QStringLiteral("Save Job Card PDF"), card.job_number + QStringLiteral("_JobCard.pdf"),
                    jobCardHtml(card, serviceDocumentBusiness(vault)), QPageSize(QPageSize::A4), 14,
                    QStringLiteral("PDF saved"));
}

// Fills in rider, status and currency on the caller's dispatch, saves it, then shows the recipient
// code. The order matters because the code exists only once the save has returned it.
DeskReply createDispatch(VaultDatabase &vault, const DeskScope &scope, DeliveryDispatch &d, const DeskForm &form)
{
    const QString title = QStringLiteral("Dispatch Blocked");
    if (d.customer_name.isEmpty() || d.delivery_address.isEmpty())
        return refused(title, QStringLiteral("Enter recipient name and delivery destination."));
    // A picked staff member gives an id and a label; a typed name gives a label alone.
    const int riderAt = deskInputIndex(QStringLiteral("delivery_dispatch"), QStringLiteral("rider"));
    const QString riderId = form.text(riderAt);
    const QString riderName = form.label(riderAt);
    // The list's first item only asks for a rider; a typed name is taken as it is.
    if (!(riderId.isEmpty() && riderName.startsWith(QStringLiteral("Assign")))) d.rider_name = riderName;
    // The phone is copied only for a rider picked from the staff list. A typed name has no id to
    // look up, so the dispatch keeps the rider_phone it came with.
    if (!riderId.isEmpty())
        for (const StaffMember &member : vault.listStaffMembers(scope.tenantId))
            if (member.id == riderId) d.rider_phone = member.phone;
    // Decided after the rider's name is settled: without a name the dispatch waits as pending,
    // with one it counts as dispatched at once.
    d.status = d.rider_name.isEmpty() ? QStringLiteral("pending") : QStringLiteral("dispatched");
    d.currency = scope.currency;
    QString code;
    QString error;
    if (!vault.saveDeliveryDispatch(scope.tenantId, d, &code, &error))
        return refused(title, error.isEmpty() ? QStringLiteral("Nothing was saved.") : error);
    // Skipped when there is nothing to run a dialog with or the store returned no code. The
    // dispatch is already saved here, so how the dialog is closed does not affect the reply.
    if (scope.questions && !code.isEmpty()) {
        // The store keeps only the code's hash: this is the one time anyone sees it.
        QDialog show(scope.dialog);
        show.setObjectName(QStringLiteral("RecipientCodeDialog"));
        show.setWindowTitle(QStringLiteral("Recipient Code — ") + d.dispatch_number);
        auto *layout = new QVBoxLayout(&show);
        layout->setContentsMargins(22, 18, 22, 18);
        layout->setSpacing(10);
        auto *prompt = new QLabel(QStringLiteral("Give this code to %1 only (by phone or SMS). The rider asks for "
                                                 "it at hand-over; it is not shown again and is not on the gate "
                                                 "pass.")
                                      .arg(d.customer_name.toHtmlEscaped()),
                                  &show);
        prompt->setWordWrap(true);
        layout->addWidget(prompt);
        auto *digits = new QLabel(code, &show);
        digits->setObjectName(QStringLiteral("RecipientCode"));
        digits->setAlignment(Qt::AlignCenter);
        // Lets the user copy the code into a message instead of retyping it.
        digits->setTextInteractionFlags(Qt::TextSelectableByMouse);
        digits->setStyleSheet(QStringLiteral("font-size: 30px; font-weight: 800; letter-spacing: 6px;"));
        layout->addWidget(digits);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *ok = new QPushButton(QStringLiteral("OK"), &show);
        ok->setObjectName(QStringLiteral("PrimaryBtn"));
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &show, &QDialog::accept);
        row->addWidget(ok);
        layout->addLayout(row);
        // The dialog lives on the stack and owns its widgets, so this call has to return only
        // after the dialog is closed.
        scope.questions->runDialog(&show);
    }
    return done(QStringLiteral("Dispatch Created — ") + d.dispatch_number,
                d.rider_name.isEmpty() ? QStringLiteral("Awaiting a rider") : QStringLiteral("Rider: ") + d.rider_name);
}

// Works by the dispatch's id and leaves the passed object unchanged; the delivered state is in the
// store, so a caller that shows it has to read the dispatch again.
DeskReply deliverDispatch(VaultDatabase &vault, const DeskScope &scope, const DeliveryDispatch &d,
                          const DeskForm &answers)
{
    const QString title = QStringLiteral("Delivery Blocked");
    // The answers are read by position: the code first, then the tender. A question added before
    // them would shift both.
    const QString code = answers.text(0);
    // With only one answer there was no tender question, and "Cash" is used.
    const QString tender = answers.values.size() > 1 ? answers.text(1) : QStringLiteral("Cash");
    // recipient_otp is tested only for being present; the comparison itself is left to the store.
    // A dispatch without a code skips this check. Checking before settling allows a refusal that
    // names the dispatch.
    if (!d.recipient_otp.isEmpty() && !vault.checkDeliveryRecipientCode(scope.tenantId, d.id, code))
        return refused(title, QStringLiteral("The recipient's code does not match %1; nothing was stored.")
                                  .arg(d.dispatch_number));
    FinancialDocument document;
    QString error;
    // The code is passed along again with the settlement, and document is filled through the
    // pointer.
    if (!vault.settleDeliveryDispatch(scope.tenantId, d.id, code, tender, QString(), &document, &error))
        return refused(title, error.isEmpty() ? QStringLiteral("Nothing was saved.") : error);
    // An empty document number after a successful settlement means there is no receipt to name, so
    // the message just says that the delivery is completed.
    return done(d.dispatch_number + QStringLiteral(" Delivered"),
                document.doc_number.isEmpty() ? QStringLiteral("Delivery completed.")
                                              : QStringLiteral("Receipt ") + document.doc_number +
                                                    QStringLiteral(" posted."));
}

// Needs only the business name, so it reads the profile directly and leaves out the contact line,
// tax PIN and logo that the job card gathers. The page is A5 with 10 mm margins, against A4 and 14
// mm for the job card.
DeskReply exportGatePass(VaultDatabase &vault, const DeskScope &scope, const DeliveryDispatch &d, const DeskForm &)
{
    return savePage(scope, QStringLiteral("Export Delivery Gate Pass PDF"),
                    d.dispatch_number + QStringLiteral("_GatePass.pdf"),
                    gatePassHtml(d, vault.loadTenantProfile().name), QPageSize(QPageSize::A5), 10,
                    QStringLiteral("Gate Pass PDF Saved"));
}

} // namespace solvanta
