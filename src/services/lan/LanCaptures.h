// Captures sent to the host by phones and gate cameras (a plate, an ID, a
// receipt, a barcode), with the fields read off their text. The business
// keeps its newest 30; a picture too big to store is scaled down and
// re-encoded as JPEG until it fits, never cut (a cut JPEG is a broken file).
#pragma once

#include "services/lan/LanRecords.h"

#include <vector>

namespace solvanta {

class VaultCore;
class LanInputCheck;

// What a capture sent over the LAN may carry: its text (the readers look at
// no more), and the ready-made fields a device adds.
inline constexpr int kCaptureTextChars = 8192;
inline constexpr int kMaxCaptureFields = 32;
inline constexpr int kCaptureFieldChars = 512;

// The first refusal of a device's ready-made fields: too many, a key longer
// than a label, or a text value longer than a field keeps.
void checkCaptureFields(const QJsonObject &fields, LanInputCheck &check);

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
