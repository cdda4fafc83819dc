// The print system's queues as this program sees them: names in the system's
// order, the default queue and the words that describe a queue.
#pragma once

#include <QString>
#include <QStringList>

namespace solvanta {

struct PrintQueueInfo {
    bool known = false; // the print system has a queue of this name
    QString description;
    QString makeAndModel;
    bool isDefault = false;
};

QStringList printQueueNames();
QString defaultPrintQueueName();
PrintQueueInfo printQueueInfo(const QString &name);
// The queue name, a blank, then (when the system describes the queue) its
// description, a blank and its make and model: the text printer words are
// looked for in.
QString printQueueLabel(const QString &name);

} // namespace solvanta
