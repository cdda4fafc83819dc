/*
 * Reads and writes flat records from a table of key, kind and byte offset, without knowing the
 * record's type. readRecord passes in a default-constructed record, so a member that nothing
 * assigns keeps its default. The kind picks the C++ type used at the offset, so it must match the
 * real member; SOLVANTA_FLAT_FIELD takes both from the same member.
 */
#include "records/RecordFields.h"

namespace solvanta::detail {

namespace {

template <class M> M &memberAt(void *record, const FlatField &f)
{
    // Offsets count bytes, hence the step through char * before the cast.
    return *reinterpret_cast<M *>(static_cast<char *>(record) + f.offset);
}

template <class M> const M &memberAt(const void *record, const FlatField &f)
{
    return *reinterpret_cast<const M *>(static_cast<const char *>(record) + f.offset);
}

template <class M> void applyFloor(M &value, const FlatField &f)
{
    if (f.hasFloor && value < M(f.floor)) value = M(f.floor);
}

} // namespace

// Same rules as the field-table reader: a key replaces the default only when it
// holds exactly the member's JSON type; floors apply to whatever was read.
void readFlatFields(void *record, const FlatField *fields, std::size_t count, const QJsonObject &object)
{
    for (std::size_t i = 0; i < count; ++i) {
        const FlatField &f = fields[i];
        const QJsonValue v = object.value(f.jsonKey());
        switch (f.kind) {
        case FieldKind::Text: {
            QString &out = memberAt<QString>(record, f);
            if (v.isString())
                out = v.toString();
            else if (f.hasReadDefault)
                out = QString::fromUtf8(f.textReadDefault);
            break;
        }
        case FieldKind::Number: {
            double &out = memberAt<double>(record, f);
            if (v.isDouble())
                out = v.toDouble();
            else if (f.hasReadDefault)
                out = f.numberReadDefault;
            // Outside the branches, so defaults are raised too: with a floor of 1, a missing key
            // over a default of 0 gives 1.
            applyFloor(out, f);
            break;
        }
        case FieldKind::Integer: {
            int &out = memberAt<int>(record, f);
            // wholeInt32 writes only on success, so 2.5 leaves the default in place unless a read
            // default is set.
            if (!wholeInt32(v, &out) && f.hasReadDefault) out = int(f.numberReadDefault);
            applyFloor(out, f);
            break;
        }
        case FieldKind::Flag: {
            bool &out = memberAt<bool>(record, f);
            if (v.isBool()) out = v.toBool();
            break;
        }
        }
    }
}

void writeFlatFields(const void *record, const FlatField *fields, std::size_t count, QJsonObject &object)
{
    for (std::size_t i = 0; i < count; ++i) {
        const FlatField &f = fields[i];
        // Flat fields have no write rule, so empty text and zeros are written too.
        switch (f.kind) {
        case FieldKind::Text:
            object.insert(f.jsonKey(), memberAt<QString>(record, f));
            break;
        case FieldKind::Number:
            object.insert(f.jsonKey(), memberAt<double>(record, f));
            break;
        case FieldKind::Integer:
            object.insert(f.jsonKey(), qint64(memberAt<int>(record, f)));
            break;
        case FieldKind::Flag:
            object.insert(f.jsonKey(), memberAt<bool>(record, f));
            break;
        }
    }
}

} // namespace solvanta::detail
