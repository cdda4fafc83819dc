// What an import can still take of memory, and how it says it cannot.
#pragma once

#include <QString>

#include <cstddef>

namespace solvanta {

// The memory this process can still take, in bytes; -1 when it cannot be
// told. What the computer has available, and under an address-space limit
// the limit less what the process holds in memory (its resident set): room
// only reserved (a thread's stack it has not touched, a file mapped but not
// read) is not counted as taken.
qint64 memoryLeft();

// "Writing these 1,000 products needs about 2 MB of memory, and this
// computer has 1 MB free; nothing was imported."
QString outOfMemoryRefusal(std::size_t products, qint64 needed, qint64 left);

// The same for a file, named: what it needs (when known) and what is free.
QString fileOutOfMemoryRefusal(const QString &fileName, qint64 products, qint64 needed, qint64 left);

// The same for any import, counting its own kind of rows: "Importing the
// 1,000,000 records of books.xlsx needs about 600 MB of memory, and this
// computer has 400 MB free; nothing was imported." `source` names the file
// or files; empty stands for "the file".
QString importOutOfMemoryRefusal(qint64 count, const QString &rows, const QString &source, qint64 needed,
                                 qint64 left);

} // namespace solvanta
