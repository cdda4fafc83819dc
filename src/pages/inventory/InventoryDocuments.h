// The printable stock documents of the inventory operations: the write-off
// certificate, the bin-sorted picking slip, the branch transfer note and the
// cold-chain compliance log. Each is HTML from a fixed template with every
// inserted text escaped, printed to an A4 PDF through printHtmlToPdf; a
// failed write is reported and nothing is opened.
#pragma once

#include "records/BusinessFigures.h"
#include "records/CatalogueRecords.h"
#include "records/StockModules.h"
#include "records/industry/IndustryGroup01.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace solvanta {

class VaultDatabase;

// Money as the documents print it: English grouping, two decimals.
QString stockMoney(double amount);

QString writeOffCertificateHtml(const StockWastageEntry &entry, const QString &businessName);
QString pickingSlipHtml(const std::vector<PickListLine> &sortedLines, const QString &businessName,
                        const QDateTime &generatedAt);
QString transferNoteHtml(const StockTransfer &transfer, const QString &businessName, const QString &currency);

// Prints the HTML with the documents' default font (Inter, 10 pt) at screen
// resolution on A4 with the given margins.
bool printStockDocument(const QString &path, const QString &html, qreal marginMm, QString *error);

// Opens an exported file with the desktop's viewer; tests put their own
// opener in its place.
void openExportedFile(const QString &path);
void setExportedFileOpenerForTests(std::function<void(const QString &)> opener);

// The business name the documents carry, with its fallback.
QString documentBusinessName(VaultDatabase *vault, const QString &fallback);

} // namespace solvanta
