// Excel 2003 XML (SpreadsheetML) and HTML tables: any bytes, decoded as an
// import file is, read as such a workbook into a bundle.
#include "FuzzChecks.h"
#include "services/interchange/AccountingImportReaders.h"

using namespace solvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString problem;
    const QString text = decodeImportText(fuzz::bytesOf(data, size), &problem);
    if (!problem.isEmpty()) return 0;
    AccountingImportBundle bundle;
    readSpreadsheetXmlOrHtml(text, QStringLiteral("sheet.xls"), QStringLiteral("KES"), QStringLiteral("1010"),
                             bundle);
    fuzz::checkBundle(bundle);
    return 0;
}
