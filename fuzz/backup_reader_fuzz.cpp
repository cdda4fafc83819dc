// The backup reader: the first byte chooses whether the rest is a backup's
// JSON document (compressed here into the container's length and zlib
// stream, as an export does) or that length and stream themselves. A
// document read is walked as a restore walks it: the documents streamed on
// the threads beside, another table kept, a plain member; every row is a
// record, and a refusal always says why.
#include "services/backup/BackupReading.h"

#include <QJsonObject>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>

#include <zlib.h>

using namespace solvanta::backup;

namespace {

QByteArray container(const QByteArray &json)
{
    uLongf room = compressBound(uLong(json.size()));
    QByteArray out(qsizetype(4 + room), '\0');
    qToBigEndian<quint32>(quint32(json.size()), out.data());
    if (compress2(reinterpret_cast<Bytef *>(out.data() + 4), &room,
                  reinterpret_cast<const Bytef *>(json.constData()), uLong(json.size()), 1) != Z_OK)
        std::abort();
    out.resize(qsizetype(4 + room));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    OpenedBackup opened;
    QString error;
    if (!opened.read(data[0] % 2 == 0 ? container(rest) : rest, &error)) {
        if (error.isEmpty()) std::abort();
        return 0;
    }
    for (const char *key : {"documents", "customers", "inventory_items"}) {
        error.clear();
        const bool whole = opened.rows(
            QString::fromLatin1(key), [](const QJsonObject &, RowWork *) { return true; }, &error,
            [](const QJsonObject &row) -> std::unique_ptr<RowWork> {
                (void)row.value(QLatin1String("id"));
                return nullptr;
            });
        if (!whole && error.isEmpty()) std::abort();
    }
    (void)opened.value(QStringLiteral("version"));
    return 0;
}
