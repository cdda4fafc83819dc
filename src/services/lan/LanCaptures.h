// Captures sent to the host by phones and gate cameras (a plate, an ID, a
// receipt, a barcode), with the fields read off their text. The business
// keeps its newest 30, pictures cut to 120000 characters.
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

QString extractNumberPlate(const QString &text);
QJsonObject parseIdDocument(const QString &text);
QJsonObject parseReceiptText(const QString &text);

} // namespace solvanta
