/*
 * Answers each call from Qt's QPrinterInfo and stores nothing here.
 */
#include "services/hardware/PrintQueues.h"

#include <QPrinterInfo>

namespace solvanta {

QStringList printQueueNames()
{
    return QPrinterInfo::availablePrinterNames();
}

QString defaultPrintQueueName()
{
    return QPrinterInfo::defaultPrinterName();
}

PrintQueueInfo printQueueInfo(const QString &name)
{
    // A blank or unknown name returns these defaults: known false, both texts empty.
    PrintQueueInfo info;
    if (name.isEmpty()) return info;
    const QPrinterInfo printer = QPrinterInfo::printerInfo(name);
    if (printer.isNull()) return info;
    info.known = true;
    info.description = printer.description();
    info.makeAndModel = printer.makeAndModel();
    info.isDefault = printer.isDefault();
    return info;
}

QString printQueueLabel(const QString &name)
{
    const PrintQueueInfo info = printQueueInfo(name);
    // An unknown queue still yields its name and a blank, so words in the name alone can be
    // matched.
    QString label = name + QLatin1Char(' ');
    if (info.known) label += info.description + QLatin1Char(' ') + info.makeAndModel;
    return label;
}

} // namespace solvanta
