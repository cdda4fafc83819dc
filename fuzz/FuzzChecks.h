// What every reader's fuzz target checks of what the reader gave: a file is
// read to records or refused, and no stored text holds a NUL or another
// control character, half of a UTF-16 pair, or is longer than a spreadsheet
// cell.
#pragma once

#include "records/AccountingImport.h"
#include "services/interchange/AccountingImportReaders.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace solvanta::fuzz {

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline void noNul(const QString &text)
{
    if (forbiddenControlAt(text) >= 0 || loneSurrogateAt(text) >= 0 || text.size() > kImportCellCharacters)
        std::abort();
}

// Any bytes decoded as an import file is, then read by `read` (text, bundle)
// into a bundle whose records are checked; bytes that are no text stop there.
template <typename Read> void readDecoded(const uint8_t *data, size_t size, Read &&read);

// The names and codes of everything the bundle holds.
inline void checkBundle(const AccountingImportBundle &b)
{
    for (const LedgerAccount &a : b.accounts) {
        noNul(a.name);
        noNul(a.code);
    }
    for (const Customer &c : b.customers)
        noNul(c.name);
    for (const Vendor &v : b.vendors)
        noNul(v.name);
    for (std::size_t i = 0; i < b.items.size(); ++i) {
        const InventoryItem item = b.items[i];
        noNul(item.name);
        noNul(item.sku);
        noNul(item.barcode);
    }
    for (std::size_t i = 0; i < b.documents.size(); ++i)
        noNul(b.documents[i].customer_name);
    for (const QString &e : b.errors)
        if (e.isEmpty()) std::abort();
}

template <typename Read> void readDecoded(const uint8_t *data, size_t size, Read &&read)
{
    QString problem;
    const QString text = decodeImportText(bytesOf(data, size), &problem);
    if (!problem.isEmpty()) return;
    AccountingImportBundle bundle;
    read(text, bundle);
    checkBundle(bundle);
}

} // namespace solvanta::fuzz
