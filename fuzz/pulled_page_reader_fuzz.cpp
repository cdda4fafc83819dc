// A page of the cloud's pull read as its bytes (ShapedJsonObject): any bytes.
// What it accepts, it must read exactly as QJsonDocument reads the same
// bytes: every member, and every element of every array, as the whole
// parse gives it. A page read otherwise would be written otherwise.
#include "records/ShapedJsonObject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

using namespace solvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::shared_ptr<const ShapedJsonObject> page = ShapedJsonObject::read(bytes);
    if (!page) return 0;
    QJsonParseError error;
    const QJsonDocument whole = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !whole.isObject()) std::abort();
    const QJsonObject object = whole.object();
    QJsonObject scalars;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isArray()) {
            if (page->hasArray(it.key())) std::abort();
            scalars.insert(it.key(), it.value());
            continue;
        }
        const QJsonArray rows = it.value().toArray();
        if (!page->hasArray(it.key()) || page->count(it.key()) != rows.size()) std::abort();
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (page->objectAt(it.key(), i) != rows.at(i).toObject()) std::abort();
    }
    if (page->scalars() != scalars || page->parsed() != object) std::abort();
    return 0;
}
