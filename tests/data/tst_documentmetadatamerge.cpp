// The merge of keys into a stored document's metadata (a stamp that arrives
// after the save): it adds to what is stored at that moment, keeps the rest,
// refuses a document that is not there, and is allowed to whoever may sell
// or edit documents.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/access/Permissions.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

// Every test starts from the one receipt init() saves into a recreated vault, calls the merge, and
// then judges it by reading the document back through stored(). Looking at m_doc instead would
// prove nothing, since merges never touch that copy.
class TestDocumentMetadataMerge : public QObject {
    Q_OBJECT
    FreshVault<VaultDatabase> m_fresh;
    FinancialDocument m_doc;

    // Gives an empty object both when the document cannot be found and when its metadata does not
    // parse, so a missing key here does not by itself prove that the document still exists.
    QJsonObject stored()
    {
        FinancialDocument d;
        if (!m_fresh->findDocument(m_fresh->currentTenantId(), m_doc.id, &d)) return {};
        return QJsonDocument::fromJson(d.metadata.toUtf8()).object();
    }

private slots:
    void init()
    {
        // QtTest runs init() before each test function and before each data row, so a key stamped
        // by one row of rights() cannot be mistaken for the work of the next.
        m_fresh.recreate();
        QVERIFY2(m_fresh.open().isEmpty(), qPrintable(m_fresh.lastError));
        m_doc = FinancialDocument();
        m_doc.id = QStringLiteral("doc-merge");
        m_doc.local_uuid = QStringLiteral("local-merge");
        m_doc.tenant_id = m_fresh->currentTenantId();
        m_doc.doc_type = QStringLiteral("receipt");
        m_doc.doc_number = QStringLiteral("RCP-202605-0001");
        m_doc.metadata = QStringLiteral(R"j({"customer_id":"c-1","cash_tendered":500})j");
        QVERIFY(m_fresh->saveDocument(m_doc, false));
    }

    void addsToWhatIsStored()
    {
        // Changed since the caller read it.
        QVERIFY(m_fresh->updateDocumentMetadata(
            m_doc.id, QStringLiteral(R"j({"customer_id":"c-1","cash_tendered":500,"payment_reference":"QWE"})j")));
        // Attached after the update above, so the single signal counted below belongs to the merge
        // alone.
        QSignalSpy changed(m_fresh.get(), &VaultDatabase::dataChanged);
        QString error;
        // Names the document by its local_uuid, while rights() uses the id; both have to find it.
        // One key is new and one is already stored: cash_tendered goes from 500 to 600, so the
        // incoming value wins.
        QVERIFY2(m_fresh->mergeDocumentMetadata(m_doc.local_uuid,
                                                {{"kra_control_code", "KRA-1"}, {"cash_tendered", 600}}, &error),
                 qPrintable(error));
        QCOMPARE(changed.count(), 1);
        const QJsonObject meta = stored();
        QCOMPARE(meta.value("payment_reference").toString(), QStringLiteral("QWE"));
        QCOMPARE(meta.value("customer_id").toString(), QStringLiteral("c-1"));
        QCOMPARE(meta.value("kra_control_code").toString(), QStringLiteral("KRA-1"));
        QCOMPARE(meta.value("cash_tendered").toDouble(), 600.0);
    }

    void unknownDocumentIsRefused()
    {
        QString error;
        QVERIFY(!m_fresh->mergeDocumentMetadata(QStringLiteral("nowhere"), {{"a", 1}}, &error));
        QCOMPARE(error, QStringLiteral("The document is no longer in this vault."));
        // An empty id has to be refused as well, not matched to some document.
        QVERIFY(!m_fresh->mergeDocumentMetadata(QString(), {{"a", 1}}, &error));
    }

    void rights_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("allowed");
        QTest::addRow("cashier") << "pos.checkout" << 2 << true;
        QTest::addRow("documents clerk") << "documents.invoices" << 2 << true;
        QTest::addRow("view only") << "documents.invoices" << 1 << false;
        QTest::addRow("stock keeper") << "inventory.catalog" << 2 << false;
    }
    void rights()
    {
        QFETCH(QString, key);
        QFETCH(int, level);
        QFETCH(bool, allowed);
        // The right alone, under its menu.
        PermissionMap map = uniformPermissionMap(0);
        // The menu is the part before the dot: "documents.invoices" opens "documents" at 2. In the
        // "view only" row the menu is therefore at 2 and the key itself at 1, and the merge must
        // still be refused.
        map.insert(key.section(QLatin1Char('.'), 0, 0), 2);
        map.insert(key, level);
        m_fresh->actAs(map);
        QString error;
        QCOMPARE(m_fresh->mergeDocumentMetadata(m_doc.id, {{"kra_control_code", "KRA-2"}}, &error), allowed);
        // The operator comes back before the read, so that the check does not run under the row's
        // narrow rights.
        m_fresh->actAsSignedInOperator();
        // A refused merge must also leave the stored metadata without the key, not merely return
        // false.
        QCOMPARE(stored().contains("kra_control_code"), allowed);
        if (!allowed) QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDocumentMetadataMerge)
#include "tst_documentmetadatamerge.moc"
