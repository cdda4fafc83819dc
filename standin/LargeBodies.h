// Backups travel as one JSON object with the file in base64: hundreds of MB
// that must never sit in memory whole. The upload is read from the file the
// body was received into, its base64 member decoded straight into another
// file; the download is written out piece by piece from the stored file.
#pragma once

#include "Http.h"

#include <QFile>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace standin {

struct ScannedUpload {
    bool ok = false;
    QString error;          // why not, fit for a 400 or 422 answer
    bool badBase64 = false; // the large member is missing, empty or not base64
    QJsonObject fields;     // every other member (texts, numbers, true/false/null)
    qint64 decodedBytes = 0;
};

// Reads the JSON object in `bodyFile`. The member `largeKey` (a string of
// base64) is decoded into `decodedFile`; every other member must be small
// (64 KiB) and flat. The body file is read in pieces, never whole.
ScannedUpload scanUpload(const QString &bodyFile, const QString &largeKey, const QString &decodedFile);

// A JSON object answer whose one member `largeKey` is the base64 of a file,
// the other members `fields`; the file is read as the answer goes out.
std::shared_ptr<BodySource> base64FileAnswer(const QJsonObject &fields, const QString &largeKey,
                                             const QString &path);

} // namespace standin
