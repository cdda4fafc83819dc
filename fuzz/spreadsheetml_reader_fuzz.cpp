// Excel 2003 XML (SpreadsheetML) and HTML tables: any bytes, decoded as an
// import file is, read as such a workbook into a bundle.
#include "FuzzChecks.h"
#include "services/interchange/AccountingImportReaders.h"

using namespace solvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::readDecoded(data, size, [](const QString &text, AccountingImportBundle &bundle) {
        readSpreadsheetXmlOrHtml(text, QStringLiteral("sheet.xls"), QStringLiteral("KES"),
                                 QStringLiteral("1010"), bundle);
    });
    return 0;
}
