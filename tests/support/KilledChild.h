// What the tests that kill a writing child share: a vault of stored
// products to begin from, its folder copied whole (to start each round from
// the same file), and the child run until it has said it began, then killed
// with SIGKILL after a while.
#pragma once

#include "data/VaultDatabase.h"
#include "records/Products.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace solvanta::test {

// `count` products of the vault's business, item-0 … named "Stored <i>",
// priced 10 with 12 in stock.
inline bool storeProducts(VaultDatabase &vault, int count)
{
    for (int i = 0; i < count; ++i) {
        InventoryItem item;
        item.id = QStringLiteral("item-%1").arg(i);
        item.tenant_id = vault.currentTenantId();
        item.name = QStringLiteral("Stored %1").arg(i);
        item.unit_price = 10;
        item.stock_qty = 12;
        if (!vault.saveInventoryItem(item, false)) return false;
    }
    return true;
}

inline bool copyFolder(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    if (!QDir().mkpath(to)) return false;
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target)) return false;
    }
    return true;
}

// Runs `program` until its first line, then lets it go on for `killAfterMs`
// (below 0: until it ends by itself) and kills it. What it printed goes in
// `said`; the time from its first line is returned, -1 when it never began.
inline qint64 runThenKill(const QString &program, const QStringList &arguments, int killAfterMs, QByteArray *said)
{
    QProcess writer;
    writer.start(program, arguments);
    if (!writer.waitForStarted(5000) || !writer.waitForReadyRead(60000)) return -1;
    QElapsedTimer writing;
    writing.start();
    if (killAfterMs < 0) {
        writer.waitForFinished(300000);
    } else if (!writer.waitForFinished(killAfterMs)) {
        writer.kill(); // SIGKILL
        writer.waitForFinished(5000);
    }
    *said = writer.readAllStandardOutput();
    return writing.elapsed();
}

} // namespace solvanta::test
