// Captures sent to the host by phones and gate cameras (a plate, an ID, a
// receipt, a barcode), with the fields read off their text. The business
// keeps its newest 30; a picture too big to store is scaled down and
// re-encoded as JPEG until it fits, never cut (a cut JPEG is a broken file).
#pragma once

#include "services/lan/LanRecords.h"

#include <vector>

namespace solvanta {

class VaultCore;

CaptureEventRecord buildCaptureEvent(VaultCore *vault, const QString &captureType, const QString &rawText,
                                     const QJsonObject &extraFields, const QString &imageBase64,
                                     const QString &sourceDevice);
bool appendCapture(VaultCore *vault, const CaptureEventRecord &capture);
std::vector<CaptureEventRecord> loadRecentCaptures(VaultCore *vault);

// The base64 picture as it is when it fits in maxChars, else a smaller JPEG
// of it that fits; empty when it is no picture that decodes.
QString fitCaptureImage(const QString &imageBase64, int maxChars);

QString extractNumberPlate(const QString &text);
QJsonObject parseIdDocument(const QString &text);
QJsonObject parseReceiptText(const QString &text);

} // namespace solvanta
