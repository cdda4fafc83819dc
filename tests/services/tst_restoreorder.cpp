// A file lists its documents newest first and the restore writes them oldest
// first: every document still comes back once, with its own date, whatever
// order the file holds them in and whether or not a row names its date.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/VaultBackup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <map>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

QJsonObject documentRow(const QString &number, const QString &createdAt)
{
    QJsonObject row{{QStringLiteral("id"), QStringLiteral("doc-") + number},
                    {QStringLiteral("doc_type"), QStringLiteral("quote")},
                    {QStringLiteral("doc_number"), number},
                    {QStringLiteral("status"), QStringLiteral("draft")}};
    if (!createdAt.isEmpty()) row.insert(QStringLiteral("created_at"), createdAt);
    return row;
}

} // namespace

class TestRestoreOrder : public QObject {
    Q_OBJECT

private slots:
    void everyDocumentComesBackWithItsDate_data()
    {
        QTest::addColumn<QStringList>("numbers"); // in the file's order
        QTest::addRow("newest first") << QStringList{"Q-3", "Q-2", "Q-1", "Q-0"};
        QTest::addRow("oldest first") << QStringList{"Q-0", "Q-1", "Q-2", "Q-3"};
        QTest::addRow("mixed") << QStringList{"Q-2", "Q-0", "Q-3", "Q-1"};
    }
    void everyDocumentComesBackWithItsDate()
    {
        QFETCH(QStringList, numbers);
        // Q-0 names no date; the others one a month apart, two on one day.
        const std::map<QString, QString> created{{"Q-0", ""},
                                                 {"Q-1", "2026-01-05T09:00:00Z"},
                                                 {"Q-2", "2026-02-05T09:00:00Z"},
                                                 {"Q-3", "2026-02-05T09:00:00Z"}};
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QJsonArray documents;
        for (const QString &number : numbers)
            documents.append(documentRow(number, created.at(number)));
        const QJsonObject root{{QStringLiteral("documents"), documents}};
        const backup::RestoreOutcome outcome = backup::importBackup(
            *fresh,
            backup::sealDocument(QJsonDocument(root).toJson(QJsonDocument::Compact), QString(), *fresh),
            QString());
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(outcome.restored, 4);

        std::map<QString, QString> back;
        for (const FinancialDocument &doc : fresh->listDocuments(fresh->currentTenantId(), QString()))
            back[doc.doc_number] = doc.created_at;
        QCOMPARE(back.size(), std::size_t(4));
        for (const QString number : {"Q-1", "Q-2", "Q-3"})
            QCOMPARE(back.at(number), created.at(number));
        QVERIFY(!back.at(QStringLiteral("Q-0")).isEmpty()); // dated when it went in
    }
};

QTEST_GUILESS_MAIN(TestRestoreOrder)
#include "tst_restoreorder.moc"
