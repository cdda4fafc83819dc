// The raw ESC/POS byte stream of a receipt for a thermal printer: reset,
// optional drawer pulse, header, items, totals, fiscal stamp, verification QR,
// footer, feed and optional cut. Plain text in fixed columns (32 characters on
// 58 mm paper, 48 otherwise), UTF-8, no code-page command.
#pragma once

#include "records/Documents.h"
#include "vault/SessionProfiles.h"

#include <QByteArray>
#include <QString>

namespace solvanta {

QByteArray buildEscPosReceipt(const FinancialDocument &doc, const TenantProfile &profile,
                              const QString &footerText, bool is58mm, bool showPoweredBy, bool autoCut,
                              bool kickDrawer, const QString &businessAddress = QString());

// One line of two cells, without the line feed: the left cell shortened (with
// ".") to leave room for the right one, which is never cut.
QString escPosTwoColumnLine(const QString &left, const QString &right, int width);

// The QR commands for the text; empty when the text is empty or its UTF-8
// form is longer than 700 bytes.
QByteArray escPosQrBlock(const QString &text);

// The text without C0 control characters and DEL. Every text that comes from
// a record passes through this before it enters the stream, so no name can
// carry a printer command (a cut, a drawer kick, a code-page switch).
QString escPosPrintableText(const QString &text);

} // namespace solvanta
