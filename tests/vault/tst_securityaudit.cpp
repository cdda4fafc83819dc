// The security audit chain: events sealed into one hash chain per business,
// and any edit, deletion or moved summary detected.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "vault/AuditCheckStop.h"
#include "vault/BusinessScope.h"
#include "vault/ReadConnection.h"
#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

// Checks the vault's audit log by appending events, then listing or verifying them through the
// vault. Each test opens a FreshVault of its own, and tests that tamper with stored rows do so
// through SqliteProbe, on the vault's database path, so that the vault's sealing code is bypassed.
// verifySecurityAuditChain answers twice: its return value says whether the chain holds, and its
// count is the number of events on success and 0 on failure. Most tests start the count at -1, so
// a call that left it unwritten would be noticed.
class TestSecurityAudit : public QObject {
    Q_OBJECT

private slots:
    void chainStartsAtGenesisAndLinks();
    void businessesKeepIndependentChains();
    void inputsAreNormalised();
    void untouchedLogVerifies();
    void tamperingBreaksTheChain_data();
    void tamperingBreaksTheChain();
    void summaryWithSeparatorsVerifies();
    void longChainIsCheckedToItsLastEvent_data();
    void longChainIsCheckedToItsLastEvent();
    void checkReadsThroughTheThreadsReadConnection();
    void stoppedCheckVerifiesNothing();
    void limitOfZeroListsNewestEvent();
    void emptyTenantMeansCurrentBusiness();
};

void TestSecurityAudit::chainStartsAtGenesisAndLinks()
{
    FreshVault<VaultCore> fresh;
    // Opening reports success as an empty string; with any other text QCOMPARE fails and leaves
    // the test here.
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    QVERIFY(fresh->appendSecurityAuditEvent(QStringLiteral("t1"), QStringLiteral("drawer_open"),
                                            QStringLiteral("info"), QStringLiteral("No sale"),
                                            QStringLiteral("Amina")));
    QVERIFY(fresh->appendSecurityAuditEvent(QStringLiteral("t1"), QStringLiteral("cart_clear"),
                                            QStringLiteral("warning"), QStringLiteral("3 lines"),
                                            QStringLiteral("Amina")));
    // The list runs from newest to oldest, so index 0 is the cart_clear event and index 1 the
    // drawer_open event it follows.
    const auto events = fresh->listSecurityAuditEvents(QStringLiteral("t1"), 10);
    QCOMPARE(events.size(), size_t(2));
    const SecurityAuditEvent &second = events[0];
    const SecurityAuditEvent &first = events[1];
    // The first event has no predecessor, so it links to a fixed 64-character constant instead of
    // holding an empty hash.
    QCOMPARE(first.prev_hash, QLatin1String(kAuditGenesisHash));
    QCOMPARE(QString::fromLatin1(kAuditGenesisHash).size(), 64);
    QCOMPARE(second.prev_hash, first.chain_hash);
    // The hash is rebuilt from the listed fields, with created_at taken from the event because the
    // vault sets the time itself. It covers the plain summary and the business id. Actor comes
    // before summary here, while the append call takes summary before actor; all are strings, so
    // the compiler would not notice a swap.
    QCOMPARE(first.chain_hash,
             auditChainHash(first.prev_hash, QStringLiteral("t1"), QStringLiteral("drawer_open"),
                            QStringLiteral("info"), QStringLiteral("Amina"), QStringLiteral("No sale"),
                            first.created_at));
    QCOMPARE(second.summary, QStringLiteral("3 lines"));
    QCOMPARE(second.severity, QStringLiteral("warning"));

    // Listing returns plain text, so the stored form can be seen only by reading the column
    // directly.
    SqliteProbe probe(fresh->databasePath());
    QVERIFY(probe.value(QStringLiteral("SELECT summary_enc FROM security_audit_log LIMIT 1;"))
                .startsWith(QLatin1String("ENC1:")));
}

void TestSecurityAudit::businessesKeepIndependentChains()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("shop-a")), QString());
    // This has to be a named object: a temporary would be destroyed at the end of the statement,
    // before the loop writes to shop-b.
    const AnotherBusiness shopB(*fresh, QStringLiteral("shop-b"));
    // The appends alternate, giving rows a0, b0, a1, b1, a2, b2, so every neighbour in the table
    // belongs to the other business. Linking an event to the previous row, instead of to the
    // previous event of its own business, would fail the checks below.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(fresh->appendSecurityAuditEvent(QStringLiteral("shop-a"), QStringLiteral("pos_return"),
                                                QString(), QStringLiteral("a%1").arg(i),
                                                QStringLiteral("x")));
        QVERIFY(fresh->appendSecurityAuditEvent(QStringLiteral("shop-b"), QStringLiteral("pos_return"),
                                                QString(), QStringLiteral("b%1").arg(i),
                                                QStringLiteral("y")));
    }
    int count = -1;
    QVERIFY(fresh->verifySecurityAuditChain(QStringLiteral("shop-a"), &count));
    QCOMPARE(count, 3);
    QVERIFY(fresh->verifySecurityAuditChain(QStringLiteral("shop-b"), &count));
    QCOMPARE(count, 3);
    // The limit of 10 exceeds the three events, so back() is the oldest, b0. It links to the
    // genesis hash even though a0 was written before it.
    QCOMPARE(fresh->listSecurityAuditEvents(QStringLiteral("shop-b"), 10).back().prev_hash,
             QLatin1String(kAuditGenesisHash));
}

void TestSecurityAudit::inputsAreNormalised()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    // A type that is blank after trimming is refused, and the list size of 1 checked below shows
    // that no row was left behind.
    QVERIFY(!fresh->appendSecurityAuditEvent(QStringLiteral("t1"), QStringLiteral("   "),
                                             QStringLiteral("info"), QStringLiteral("x")));
    // The next append names no actor, so the name saved here is what the event should carry,
    // without its outer spaces.
    UserProfile user;
    user.name = QStringLiteral("  Otieno  ");
    fresh->saveUserProfile(user);
    // Type and severity are trimmed and a blank severity becomes info, but the summary keeps its
    // spaces, since it is recorded text and not a code.
    QVERIFY(fresh->appendSecurityAuditEvent(QStringLiteral("t1"), QStringLiteral(" stock_writeoff "),
                                            QStringLiteral("  "), QStringLiteral(" 2 crates ")));
    const auto events = fresh->listSecurityAuditEvents(QStringLiteral("t1"), 5);
    QCOMPARE(events.size(), size_t(1));
    QCOMPARE(events[0].event_type, QStringLiteral("stock_writeoff"));
    QCOMPARE(events[0].severity, QStringLiteral("info"));
    QCOMPARE(events[0].actor_name, QStringLiteral("Otieno"));
    QCOMPARE(events[0].summary, QStringLiteral(" 2 crates "));
    // Verification works from the stored row, so this passes only if the event was sealed with the
    // normalised values, such as "Otieno" and not "  Otieno  ".
    QVERIFY(fresh->verifySecurityAuditChain(QStringLiteral("t1")));

    // With nobody signed in the actor is the generic business user.
    fresh->clearSession();
    const QString shop = QLatin1String(kDefaultTenantId);
    // Severity and summary are both null, and the event is still accepted: a blank type is
    // refused, a blank summary is not.
    QVERIFY(fresh->appendSecurityAuditEvent(shop, QStringLiteral("drawer_open"), QString(), QString()));
    QCOMPARE(fresh->listSecurityAuditEvents(shop, 1).front().actor_name, QStringLiteral("Business User"));
}

void TestSecurityAudit::untouchedLogVerifies()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    int count = -1;
    // An empty log counts as intact. A count of 0 therefore does not mean failure by itself; the
    // return value decides.
    QVERIFY(fresh->verifySecurityAuditChain(QStringLiteral("t1"), &count));
    QCOMPARE(count, 0);
    for (int i = 0; i < 5; ++i)
        QVERIFY(fresh->appendSecurityAuditEvent(QStringLiteral("t1"), QStringLiteral("drawer_open"),
                                                QStringLiteral("info"), QString::number(i),
                                                QStringLiteral("A")));
    QVERIFY(fresh->verifySecurityAuditChain(QStringLiteral("t1"), &count));
    QCOMPARE(count, 5);
}

void TestSecurityAudit::tamperingBreaksTheChain_data()
{
    QTest::addColumn<QString>("tamper");
    // Each row is one SQL statement run on a log of three events. The ids can be written out
    // because a new database with a single business numbers them 1 to 3.
    QTest::addRow("severity edited") << "UPDATE security_audit_log SET severity = 'warning' WHERE id = 2;";
    // Event 3 still holds the hash of event 2 as its predecessor, but the event now before it is
    // event 1.
    QTest::addRow("middle row deleted") << "DELETE FROM security_audit_log WHERE id = 2;";
    QTest::addRow("actor edited")
        << "UPDATE security_audit_log SET actor_name = 'Someone else' WHERE id = 3;";
    // The copied value is one the vault itself produced, for "cheque 0", whereas event 2 was
    // sealed with "cheque 1".
    QTest::addRow("summary moved")
        << "UPDATE security_audit_log SET summary_enc = "
           "(SELECT summary_enc FROM security_audit_log WHERE id = 1) WHERE id = 2;";
    // Event 2 becomes the oldest, yet its prev_hash is the hash of the deleted event and not the
    // genesis hash.
    QTest::addRow("first row deleted") << "DELETE FROM security_audit_log WHERE id = 1;";
    // The bytes are the letter A, which is the true actor name, and FF, which cannot occur in
    // UTF-8. SQLite's cast stores them unchecked. A reader that dropped the bad byte would get "A"
    // back and find the hash matching.
    QTest::addRow("actor made invalid UTF-8")
        << "UPDATE security_audit_log SET actor_name = CAST(X'41FF' AS TEXT) WHERE id = 2;";
}

void TestSecurityAudit::tamperingBreaksTheChain()
{
    QFETCH(QString, tamper);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    for (int i = 0; i < 3; ++i)
        QVERIFY(fresh->appendSecurityAuditEvent(QStringLiteral("t1"), QStringLiteral("cheque_bounced"),
                                                QStringLiteral("info"), QStringLiteral("cheque %1").arg(i),
                                                QStringLiteral("A")));
    SqliteProbe probe(fresh->databasePath());
    QVERIFY(probe.exec(tamper));
    int count = -1;
    QVERIFY(!fresh->verifySecurityAuditChain(QStringLiteral("t1"), &count));
    // The count is 0 and not the number of events that passed before the break: with the actor of
    // event 3 edited, events 1 and 2 are still sound.
    QCOMPARE(count, 0);
}

void TestSecurityAudit::summaryWithSeparatorsVerifies()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    // The bars and %n markers must reach the hash and the store as plain characters. If these
    // texts went through chained arg() calls, a later argument would be put in place of a marker.
    QVERIFY(fresh->appendSecurityAuditEvent(QStringLiteral("t1"), QStringLiteral("pos_return"),
                                            QStringLiteral("info"), QStringLiteral("a|b %1 %2 100%"),
                                            QStringLiteral("x|%1")));
    QCOMPARE(fresh->listSecurityAuditEvents(QStringLiteral("t1"), 1).front().summary,
             QStringLiteral("a|b %1 %2 100%"));
    int count = 0;
    QVERIFY(fresh->verifySecurityAuditChain(QStringLiteral("t1"), &count));
    QCOMPARE(count, 1);
}

// A chain of thousands of events, long enough to be checked in parts side by
// side: an edit anywhere in it, at the joins between the parts or in the very
// last event, still breaks it, and the other businesses' events never count.
void TestSecurityAudit::longChainIsCheckedToItsLastEvent_data()
{
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<bool>("intact");
    // A null statement means that no SQL is run, which makes this the control row.
    QTest::addRow("untouched") << QString() << true;
    // Both businesses share one id sequence. By this point five t2 rows lie in between, so id 4500
    // is loop step 4494 and would now carry the summary of step 4492.
    QTest::addRow("summary moved late in the chain")
        << "UPDATE security_audit_log SET summary_enc = (SELECT summary_enc FROM security_audit_log WHERE id = "
           "4498) WHERE id = 4500;"
        << false;
    // No later event refers to the last one, so a changed time shows only in that event's own
    // hash.
    QTest::addRow("time edited in the last event")
        << "UPDATE security_audit_log SET created_at = '2020-01-01T00:00:00.000Z' WHERE id = "
           "(SELECT MAX(id) FROM security_audit_log WHERE tenant_id = 't1');"
        << false;
    // The ids lie around 1250, 2500 and 3750, the quarter points of 5000 events, and none of them
    // belongs to t2.
    QTest::addRow("event deleted at a join")
        << "DELETE FROM security_audit_log WHERE id IN (1250, 1251, 1252, 2500, 2501, 2502, 3750, 3751);" << false;
    // OFFSET counts from zero, so 2047 picks the 2048th event of t1. Choosing by position is
    // necessary because t2 rows shift the ids: this event has id 2051.
    QTest::addRow("actor edited in the event before a join")
        << "UPDATE security_audit_log SET actor_name = 'X' WHERE id = (SELECT id FROM security_audit_log WHERE "
           "tenant_id = 't1' ORDER BY id LIMIT 1 OFFSET 2047);"
        << false;
    QTest::addRow("summary moved in the event after a join")
        << "UPDATE security_audit_log SET summary_enc = (SELECT summary_enc FROM security_audit_log WHERE id = 7) "
           "WHERE id = (SELECT id FROM security_audit_log WHERE tenant_id = 't1' ORDER BY id LIMIT 1 OFFSET 2048);"
        << false;
    // The event after the deleted one names it as predecessor, while the chain up to 4096 events
    // ends with another hash.
    QTest::addRow("event deleted right after a join")
        << "DELETE FROM security_audit_log WHERE id = (SELECT id FROM security_audit_log WHERE tenant_id = 't1' "
           "ORDER BY id LIMIT 1 OFFSET 4096);"
        << false;
    // Only the last letter differs, and both forms take the same number of characters and of UTF-8
    // bytes, so comparing lengths would not reveal the edit.
    QTest::addRow("actor edited with the same length")
        << "UPDATE security_audit_log SET actor_name = 'Wanjirų' WHERE id = 3333;" << false;
}

void TestSecurityAudit::longChainIsCheckedToItsLastEvent()
{
    QFETCH(QString, tamper);
    QFETCH(bool, intact);
    constexpr int kEvents = 5000;
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    const AnotherBusiness otherShop(*fresh, QStringLiteral("t2"));
    {
        // All events share one transaction, so each must link to a predecessor that is not yet
        // committed. The block ends the scope before the probe writes to the same file.
        WriteScope scope(*fresh);
        QVERIFY(scope.began());
        for (int i = 0; i < kEvents; ++i) {
            // Type and severity vary with the step, and the text has non-ASCII letters, so its
            // length in characters differs from its length in bytes. Step 12 gives pos_return,
            // info and "Refund of KSh 12 — Jöhn's order | 1".
            QVERIFY(scope.appendAudit(QStringLiteral("t1"), i % 3 ? QStringLiteral("drawer_open") : QStringLiteral("pos_return"),
                                      i % 7 ? QStringLiteral("info") : QStringLiteral("warning"),
                                      QStringLiteral("Refund of KSh %1 — Jöhn's order | %2").arg(i).arg(i % 11),
                                      QStringLiteral("Wanjirũ")));
            // Steps 0, 1000, 2000, 3000 and 4000 add one event each, which gives the kEvents /
            // 1000 = 5 expected for t2.
            if (i % 1000 == 0)
                QVERIFY(scope.appendAudit(QStringLiteral("t2"), QStringLiteral("cart_clear"), QString(),
                                          QStringLiteral("other shop %1").arg(i), QStringLiteral("B")));
        }
        QVERIFY(scope.commit());
    }
    if (!tamper.isEmpty()) {
        SqliteProbe probe(fresh->databasePath());
        QVERIFY(probe.exec(tamper));
    }
    int count = -1;
    QCOMPARE(fresh->verifySecurityAuditChain(QStringLiteral("t1"), &count), intact);
    QCOMPARE(count, intact ? kEvents : 0);
    // The other business verifies in every row, including those where the chain of t1 is broken.
    QVERIFY(fresh->verifySecurityAuditChain(QStringLiteral("t2"), &count));
    QCOMPARE(count, kEvents / 1000);
}

// A thread reading through a read connection checks the chain as that
// connection's transaction sees it, not through the vault's own connection.
void TestSecurityAudit::checkReadsThroughTheThreadsReadConnection()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    for (int i = 0; i < 3; ++i)
        QVERIFY(fresh->appendSecurityAuditEvent(QStringLiteral("t1"), QStringLiteral("drawer_open"),
                                                QStringLiteral("info"), QStringLiteral("float %1").arg(i),
                                                QStringLiteral("A")));
    ReadConnection reader(*fresh.get());
    // The reader must begin before the probe's update, because its transaction is meant to go on
    // showing the events as they were sealed.
    QVERIFY(reader.begin());
    SqliteProbe probe(fresh->databasePath());
    QVERIFY(probe.exec(QStringLiteral("UPDATE security_audit_log SET actor_name = 'B' WHERE id = 2;")));
    int count = -1;
    // This thread has no read connection bound to it, so the check goes through the vault's own
    // connection and sees the edit.
    QVERIFY(!fresh->verifySecurityAuditChain(QStringLiteral("t1"), &count));
    QCOMPARE(count, 0);

    bool intact = false;
    int readerCount = -1;
    // The binding lasts as long as readingThere does, on this thread alone. Results leave through
    // captured variables and are checked after join(), since QVERIFY inside the lambda would
    // return from the lambda and not from the test.
    std::thread([&] {
        ReadConnection::OnThisThread readingThere(reader);
        intact = fresh->verifySecurityAuditChain(QStringLiteral("t1"), &readerCount);
    }).join();
    QVERIFY(intact);
    QCOMPARE(readerCount, 3);
}

void TestSecurityAudit::stoppedCheckVerifiesNothing()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    QVERIFY(fresh->appendSecurityAuditEvent(QStringLiteral("t1"), QStringLiteral("drawer_open"), {},
                                            QStringLiteral("x"), {}));
    std::atomic_bool stop{true};
    int count = -1;
    {
        // The flag is already set when the check starts. A stopped check gives false and 0, just
        // like a broken chain, so whoever sets the flag has to tell the two apart. The same log
        // verifies once this block has ended, so the stop is what caused the failure.
        AuditCheckStop stopping(stop);
        QVERIFY(!fresh->verifySecurityAuditChain(QStringLiteral("t1"), &count));
        QCOMPARE(count, 0);
    }
    QVERIFY(fresh->verifySecurityAuditChain(QStringLiteral("t1"), &count));
    QCOMPARE(count, 1);
}

void TestSecurityAudit::limitOfZeroListsNewestEvent()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    QVERIFY(fresh->appendSecurityAuditEvent(QStringLiteral("t1"), QStringLiteral("a"), {},
                                            QStringLiteral("old"), {}));
    QVERIFY(fresh->appendSecurityAuditEvent(QStringLiteral("t1"), QStringLiteral("b"), {},
                                            QStringLiteral("new"), {}));
    // A limit of 0 yields one event: neither an empty list nor the whole log.
    const auto events = fresh->listSecurityAuditEvents(QStringLiteral("t1"), 0);
    QCOMPARE(events.size(), size_t(1));
    QCOMPARE(events.front().summary, QStringLiteral("new"));
}

void TestSecurityAudit::emptyTenantMeansCurrentBusiness()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    // No business was named on opening, so the empty id resolves to the default one, as the
    // listing below confirms.
    QVERIFY(fresh->appendSecurityAuditEvent(QString(), QStringLiteral("drawer_open"), {}, QStringLiteral("x"),
                                            {}));
    QCOMPARE(fresh->listSecurityAuditEvents(QStringLiteral("local-default-tenant"), 5).size(), size_t(1));
    QVERIFY(fresh->verifySecurityAuditChain(QString()));
    // On a closed vault the calls return false or an empty list. Here a false from the check means
    // that nothing could be read, not that a chain is broken.
    fresh->close();
    QVERIFY(
        !fresh->appendSecurityAuditEvent(QStringLiteral("t1"), QStringLiteral("drawer_open"), {}, {}, {}));
    QVERIFY(!fresh->verifySecurityAuditChain(QStringLiteral("t1")));
    QVERIFY(fresh->listSecurityAuditEvents(QStringLiteral("t1"), 5).empty());
}

// The test class is declared in a .cpp file, so its moc output has to be included below for the
// Q_OBJECT code to be built.
QTEST_GUILESS_MAIN(TestSecurityAudit)
#include "tst_securityaudit.moc"
