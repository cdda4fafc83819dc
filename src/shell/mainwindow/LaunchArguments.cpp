/*
 * Turns one command-line argument or deep link into a LaunchRequest, and shortens raw arguments
 * for the log. The accepted forms are tried in turn; input that matches none of them leaves the
 * kind at None and the path empty, so a caller can decide by the kind alone.
 */
#include "shell/mainwindow/LaunchArguments.h"

#include <QFileInfo>

namespace solvanta {

namespace {

// The link's own scheme and name, then nothing, a path, a query or a fragment.
bool isLink(const QString &a, const QLatin1String &prefix)
{
    if (!a.startsWith(prefix)) return false;
    if (a.size() == prefix.size()) return true;
    const QChar next = a.at(prefix.size());
    return next == QLatin1Char('/') || next == QLatin1Char('?') || next == QLatin1Char('#');
}

} // namespace

LaunchRequest parseLaunchArgument(const QString &argument)
{
    LaunchRequest request;
    const QString a = argument.trimmed();
    if (a.isEmpty()) return request;
    if (a == QLatin1String("--pos") || isLink(a, QLatin1String("solvanta://pos"))) {
        request.kind = LaunchRequest::Pos;
    } else if (a == QLatin1String("--new-invoice") || isLink(a, QLatin1String("solvanta://invoice"))) {
        request.kind = LaunchRequest::NewInvoice;
    } else if (a == QLatin1String("--sync") || isLink(a, QLatin1String("solvanta://sync"))) {
        request.kind = LaunchRequest::Sync;
    } else if (a.endsWith(QLatin1String(".bkp"), Qt::CaseInsensitive) && !a.startsWith(QLatin1Char('-')) &&
               !a.contains(QLatin1String("://")) && !a.contains(QChar(0))) {
        const QFileInfo info(a);
        // canonicalFilePath() returns an empty string for a path that does not exist, so existence
        // is settled before the kind is set.
        if (info.exists() && info.isFile()) {
            request.kind = LaunchRequest::RestoreBackup;
            request.backupPath = info.canonicalFilePath();
        }
    }
    return request;
}

QString launchArgumentForLog(const QString &argument)
{
    QString shown = argument.left(120);
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = QLatin1Char('?');
    }
    if (argument.size() > 120) shown += QStringLiteral("…");
    return shown;
}

} // namespace solvanta
