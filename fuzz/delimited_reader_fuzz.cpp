// The CSV and TSV reader: any bytes, named as a .csv, .tsv or .txt file by
// the first byte, decoded and read into a bundle; and the splitter alone
// over the decoded text with each separator, whose rows never hold a cell
// past a spreadsheet's length.
#include "FuzzChecks.h"
#include "services/interchange/AccountingImportReaders.h"

using namespace solvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    static const char *const names[] = {"list.csv", "list.tsv", "books.txt"};
    const QString name = QString::fromLatin1(names[data[0] % 3]);
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    AccountingImportBundle bundle;
    parseAccountingImportBytes(bytes, name, QStringLiteral("KES"), QStringLiteral("1010"), bundle);
    fuzz::checkBundle(bundle);

    QString problem;
    const QString text = decodeImportText(bytes, &problem);
    if (!problem.isEmpty()) return 0;
    for (const QChar separator : {QLatin1Char(','), QLatin1Char('\t'), QLatin1Char(';')}) {
        DelimitedSplit split;
        const ImportTable rows = splitDelimitedText(text, separator, &split);
        for (const QStringList &row : rows)
            for (const QString &cell : row)
                if (cell.size() > kImportCellCharacters + 1) std::abort();
    }
    return 0;
}
