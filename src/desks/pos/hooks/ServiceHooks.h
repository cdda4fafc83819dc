// The service desks' code of their own: the workshop's job card intake (a
// spare part from stock), its status and its printed A4 job card with a QR
// code; the delivery dispatch whose recipient code is shown once at creation
// and proves delivery, and the rider's gate pass. They call data operations
// only; the pages are written with printHtmlToPdf and opened in the
// desktop's viewer.
#pragma once

#include "data/desks/ServiceJobFigures.h"
#include "desks/engine/DeskSpec.h"
#include "records/Plans.h"
#include "records/SalesModules.h"

#include <functional>

namespace solvanta {

DeskReply createJobCard(VaultDatabase &vault, const DeskScope &scope, ServiceJobCard &card, const DeskForm &form);
// The status picked in the card's row, saved as it is (no stock moves).
DeskReply setJobCardStatus(VaultDatabase &vault, const DeskScope &scope, const ServiceJobCard &card,
                           const QString &status);
DeskReply exportJobCard(VaultDatabase &vault, const DeskScope &scope, const ServiceJobCard &card,
                        const DeskForm &answers);

DeskReply createDispatch(VaultDatabase &vault, const DeskScope &scope, DeliveryDispatch &dispatch,
                         const DeskForm &form);
DeskReply deliverDispatch(VaultDatabase &vault, const DeskScope &scope, const DeliveryDispatch &dispatch,
                          const DeskForm &answers);
DeskReply exportGatePass(VaultDatabase &vault, const DeskScope &scope, const DeliveryDispatch &dispatch,
                         const DeskForm &answers);

// Where a declared desk's form holds an input, by the input's name; -1 when it has none.
int deskInputIndex(const QString &desk, const QString &input);

// What the printed pages carry of the business.
struct ServiceDocumentBusiness {
    QString name;
    QString contactLine; // phone, e-mail and address that are not blank, joined by "  ·  "
    QString taxPin;
    QString logoDataUri;
};
ServiceDocumentBusiness serviceDocumentBusiness(VaultDatabase &vault);

// The A4 job card and the A5 gate pass as HTML, every stored text escaped.
// The gate pass carries no recipient code: the rider must get it from the
// recipient.
QString jobCardHtml(const ServiceJobCard &card, const ServiceDocumentBusiness &business);
QString gatePassHtml(const DeliveryDispatch &dispatch, const QString &businessName);

// Opens a written page with the desktop's viewer; tests put their own opener in its place.
void openServiceDocument(const QString &path);
void setServiceDocumentOpenerForTests(std::function<void(const QString &)> opener);

} // namespace solvanta
