// The sync engine against the local stand-in: the states a cycle ends in,
// the push with its confirmations, the pull with its reading and merge rules,
// the flush and the handshake, the exchange rates, and two desks of one
// business seeing each other's edits.
#include "ApiCalls.h"
#include "BooksCheck.h"
#include "FaultVfs.h"
#include "FreshVault.h"
#include "HostileServer.h"
#include "SqliteProbe.h"
#include "StandinOwners.h"
#include "StandinProcess.h"
#include "data/VaultDatabase.h"
#include "data/sync/SyncApply.h"
#include "data/sync/SyncRowReading.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/StaffRecords.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"
#include "services/backup/VaultBackup.h"
#include "services/cloud/ApiClient.h"
#include "services/cloud/SyncEngine.h"
#include "vault/BusinessScope.h"
#include "vault/WriteConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Prefix of every API route used here. path() puts it before a route, pullInPieces() looks for it
// in the raw request line and landedFrom() appends it to another server's root. The checks on
// request order cut it off again by its length, so "/solvanta/api/sync/push" is compared as
// "/sync/push".
constexpr char kCloud[] = "/solvanta/api";

QString path(const char *route)
{
    return QLatin1String(kCloud) + QLatin1String(route);
}

// Compact output has no blanks, which aPageArrivingInPiecesLandsAsWhole() needs: it finds its cut
// points by searching the bytes for text such as "unit_price": and counts a fixed number of bytes
// on from there.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

using Owner = StandinOwner;

// One desk: its vault, its cloud client and its sync engine.
struct Desk {
    // The order of these three members matters. The client is built on the vault, the engine on
    // both, and members are destroyed last to first, so the engine goes before the client and the
    // client before the vault. Code that replaces them by hand, as reopen() does further down, has
    // to keep that order.
    FreshVault<VaultDatabase> vault;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SyncEngine> engine;

    VaultDatabase *db() const { return vault.get(); }
    QString tenant() const { return vault->currentTenantId(); }
    // Counts for the business signed in at the moment of the call. Once a test signs out or signs
    // in another business, this no longer speaks of the first one; such tests count the rows in
    // the file with SqliteProbe instead.
    int pending() const { return vault->pendingOutboxCount(vault->currentTenantId()); }
    // A product of this business, saved as the inventory page saves it.
    bool save(InventoryItem item, bool enqueue) const
    {
        // Only an empty tenant is filled in. A test that stores a product for another business
        // sets tenant_id beforehand, and that value is kept. The item is taken by value, so the
        // caller's copy stays as it was. With enqueue false the product exists on this desk only
        // and no push carries it.
        if (item.tenant_id.isEmpty()) item.tenant_id = tenant();
        QString error;
        const bool saved = vault->saveInventoryItem(item, enqueue, &error);
        // Callers check only the returned bool, so the reason for a refusal is printed here or it
        // would be lost.
        if (!saved) qWarning().noquote() << "product not saved:" << error;
        return saved;
    }
};

struct StateSeen {
    int state;
    QString message;
};

} // namespace

class TestSyncEngine : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    int m_owners = 0;

    Owner signUp()
    {
        return signUpStandinOwner(m_standin, QStringLiteral("sync.owner%1@shop.example").arg(++m_owners));
    }
    // Signs in again to an account that exists. Tests use the token for a second desk of the same
    // business, or to look into the cloud as another desk would.
    QString login(const Owner &owner) { return loginStandinOwner(m_standin, owner); }

    // A desk signed in to the owner's business with `token`.
    std::unique_ptr<Desk> desk(const Owner &owner, const QString &token)
    {
        auto d = std::make_unique<Desk>();
        // open() returns an error text, so empty means success. A null desk is the only sign of
        // failure the caller gets, which is why the tests verify the pointer before using it.
        if (!d->vault.open().isEmpty()) return nullptr;
        m_standin.seedVault(d->db());
        signInToStandinBusiness(d->db(), owner, token);
        // Client and engine are made last, when the vault is open, seeded and signed in, so that
        // they find the session of this owner from the start.
        d->api = std::make_unique<ApiClient>(d->db());
        d->engine = std::make_unique<SyncEngine>(d->db(), d->api.get());
        return d;
    }

    std::unique_ptr<Desk> signedInDesk(Owner *ownerOut = nullptr)
    {
        // Each call signs up a new business. A test that needs a second desk of the same business
        // takes the owner through ownerOut and passes it to desk() with a token from login();
        // calling this method twice would give two unrelated businesses.
        const Owner owner = signUp();
        if (ownerOut) *ownerOut = owner;
        if (owner.token.isEmpty()) return nullptr;
        return desk(owner, owner.token);
    }

    static bool settle(SyncEngine &engine, int timeoutMs = 30000)
    {
        // qWaitFor keeps the event loop turning, so replies and timers get through while this
        // waits. It returns true at once when the engine is idle and false when the time is up.
        // Idle doesn't mean successful: a cycle that ended Paused or Offline settles too, so tests
        // check state() as well.
        return QTest::qWaitFor([&engine] { return !engine.isBusy(); }, timeoutMs);
    }
    static bool cycle(Desk &d)
    {
        // The wait begins right after the call, so a cycle that starts must already count as busy
        // when synchronizeNow() returns; otherwise settle() would report the end before anything
        // was sent. Where no cycle starts, as with a demo token, this returns true straight away.
        d.engine->synchronizeNow();
        return settle(*d.engine);
    }

    // What a pull answered by `server` lands in a fresh desk: its state, each
    // product as written and the cursor. The server answers the pull; any
    // other call is refused.
    struct Landed {
        // Ready stands for "never got that far": landedFrom() returns this default when the desk
        // can't be made or the engine doesn't settle. The tests expect Synced or Paused, so such
        // an early return fails their comparison.
        SyncEngine::State state = SyncEngine::Ready;
        QStringList products;
        int journals = 0;
        QString cursor;
    };
    Landed landedFrom(const HostileServer &server)
    {
        Landed landed;
        auto d = signedInDesk();
        if (!d) return landed;
        d->db()->writeSecureValue(QStringLiteral("api_base_url"), server.root() + QLatin1String(kCloud));
        // Starts with the push and not with a full cycle. The server refuses everything but the
        // pull, and a cycle whose handshake is refused ends Offline before it pulls. Nothing is
        // pending on this fresh desk, so the chain goes on to the pull; refused exchange rates
        // don't spoil the Synced state.
        d->engine->pushPendingChangesNow();
        if (!settle(*d->engine)) return landed;
        landed.state = d->engine->state();
        // Each product becomes one line of text, so two landings can be compared as lists and a
        // mismatch shows in the test output. Numbers are written with 17 significant digits,
        // enough to tell any two different doubles apart; with fewer, a price that lost its last
        // bits would still compare equal.
        for (const InventoryItem &item : d->db()->listInventoryItems(d->tenant(), false))
            landed.products << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                   .arg(item.id, item.name, item.sku, item.barcode)
                                   .arg(item.unit_price, 0, 'g', 17)
                                   .arg(item.cost_price, 0, 'g', 17)
                                   .arg(item.stock_qty, 0, 'g', 17);
        // The order in which the vault lists products isn't part of what is compared.
        landed.products.sort();
        landed.journals = int(d->db()->listJournalEntries(d->tenant()).size());
        landed.cursor = d->engine->lastSyncAt();
        return landed;
    }
    // A server whose pull answer is `head` and then `pieces` of the body,
    // each a while after the one before; it closes after the last.
    static HostileServer::Answer pullInPieces(const QByteArray &head, const QList<QByteArray> &pieces)
    {
        // Head and pieces are captured by value because the server calls this long after the
        // function has returned, once for each request it receives.
        return [head, pieces](QTcpSocket *socket, const QByteArray &request, HostileServer &) {
            // Matches method and route at the start of the request only, so a pull with a query
            // string behind the route is answered too.
            if (!request.startsWith("GET " + QByteArray(kCloud) + "/sync/pull")) {
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            socket->write(head);
            // The captured list is constant and may serve several requests, so each request works
            // through a copy of its own. The shared pointer lets the timer's slot take pieces off
            // that copy after this lambda has ended.
            auto left = std::make_shared<QList<QByteArray>>(pieces);
            // The timer is a child of the socket and the socket is also the context of the
            // connection, so a client that hangs up takes both along and no tick writes to a
            // socket that is gone.
            auto *timer = new QTimer(socket);
            timer->setInterval(15);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, left, timer] {
                // Closing takes a tick of its own after the last piece. When the pieces end before
                // the declared length or before the closing chunk, this close is what breaks the
                // answer off.
                if (left->isEmpty()) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(left->takeFirst());
                // Hands the bytes over now, so that the pieces leave one by one and don't gather
                // in the socket's buffer until control returns to the event loop.
                socket->flush();
            });
            timer->start();
        };
    }

    // `count` balanced journal entries as the cloud sends them.
    static QJsonArray journalRows(int count)
    {
        // 75 on each side keeps the entry balanced, and there are two lines because an entry with
        // a single line is refused, as the readingRules rows show.
        const QJsonArray lines{QJsonObject{{QStringLiteral("account_code"), QStringLiteral("1000")},
                                           {QStringLiteral("debit"), 75}},
                               QJsonObject{{QStringLiteral("account_code"), QStringLiteral("4000")},
                                           {QStringLiteral("credit"), 75}}};
        QJsonArray journals;
        // Ids and numbers both count up, j0 with JRN-7000, j1 with JRN-7001. The numbers must
        // differ: of two entries with the same number only the first is stored, and the tests
        // expect as many journals as rows sent.
        for (int i = 0; i < count; ++i)
            journals.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("j%1").arg(i)},
                                        {QStringLiteral("entry_number"), QStringLiteral("JRN-%1").arg(7000 + i)},
                                        {QStringLiteral("lines_json"), lines}});
        return journals;
    }

    static Vendor vendor(const QString &id, const QString &name)
    {
        // Only id and name are set. The tests find these suppliers again under the business of the
        // vault they were saved in.
        Vendor v;
        v.id = id;
        v.name = name;
        return v;
    }

    static InventoryItem product(const QString &id, const QString &name, double price)
    {
        // The tenant stays empty: Desk::save() fills it in, while tests that save straight into a
        // vault set it themselves. Tax rate and cost price keep their defaults. The sku is the id
        // in capitals, so "p1" gives "P1" and products with different ids get different skus.
        InventoryItem item;
        item.id = id;
        item.name = name;
        item.sku = id.toUpper();
        item.unit_price = price;
        item.stock_qty = 12;
        return item;
    }

    static bool findItem(Desk &d, const QString &id, InventoryItem *out)
    {
        // The false asks for inactive products too; the rows of readingRules that pull an inactive
        // product would not find it otherwise. The out pointer may be null when a test only wants
        // to know whether the product is there.
        for (const InventoryItem &item : d.db()->listInventoryItems(d.tenant(), false))
            if (item.id == id) {
                if (out) *out = item;
                return true;
            }
        return false;
    }

    // Queues an outbox row of its own, as a writer would.
    static bool queue(Desk &d, const QString &type, const QString &id, const QString &uuid,
                      const QString &operation, const QJsonObject &payload)
    {
        // Writes the outbox row alone, with no supplier or document behind it, so a test can pick
        // the uuid, the operation word and the payload freely. The row counts only once commit()
        // succeeds; the early returns leave the scope without it.
        WriteScope scope(*d.db());
        if (!scope.began()) return false;
        if (!scope.enqueueOutbox(d.tenant(), type, id, uuid, operation, payload)) return false;
        return scope.commit();
    }

    // What another desk of the business pulls from the cloud.
    QJsonObject pullAs(const QString &token)
    {
        // Asks the cloud directly, with no engine or vault in between. No cursor goes along, so
        // the answer covers the whole business and not just recent changes.
        return m_standin
            .call("GET", path("/sync/pull"), QJsonObject(), {{"Authorization", "Bearer " + token.toUtf8()}})
            .json;
    }
    static QStringList ids(const QJsonObject &pull, const char *key)
    {
        QStringList out;
        // A key that is missing from the answer reads as an empty array and gives an empty list.
        // The result is sorted as text, so "v10" comes before "v2"; expected lists have to be
        // written in that order.
        for (const QJsonValue &row : pull.value(QLatin1String(key)).toArray())
            out << row.toObject().value(QStringLiteral("id")).toString();
        out.sort();
        return out;
    }

    // A pull that answers with exactly these arrays once.
    bool answerPull(const QJsonObject &arrays,
                    const QString &serverTime = QStringLiteral("2030-01-01T00:00:00.000Z"))
    {
        QJsonObject reply = arrays;
        if (!serverTime.isEmpty()) reply.insert(QStringLiteral("server_time"), serverTime);
        return m_standin.addReply(path("/sync/pull"), 200, compact(reply), QStringLiteral("application/json"),
                                  1);
    }

private slots:
    void initTestCase()
    {
        // Installed before any vault opens, so every connection passes through it.
        FaultVfs::install();
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
    }

    void cleanup()
    {
        // Runs after every test and every data row, also after one that failed halfway. Without it
        // a hanging route or an armed disk error would carry over into the next test.
        m_standin.clearFaults();
        FaultVfs::install().disarm();
    }

    // ---- states ----

    void cycleEndsInItsState_data()
    {
        // The setup text picks a branch in the test, and an empty one means an undisturbed cycle.
        // The states are the complete list of emissions in order, so a missing Syncing is checked
        // as strictly as the final state. The last message is only a beginning, since what follows
        // "Synced " varies.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<QString>("lastMessage");
        QTest::addRow("demo token") << QStringLiteral("demo") << QList<int>{SyncEngine::Offline}
                                    << QStringLiteral("Working offline");
        QTest::addRow("no session") << QStringLiteral("signed out") << QList<int>{SyncEngine::Offline}
                                    << QStringLiteral("Working offline");
        // Without a business there is nothing to synchronise for: the cycle reports Ready and
        // never passes through Syncing.
        QTest::addRow("no tenant id")
            << QStringLiteral("no tenant") << QList<int>{SyncEngine::Ready} << QStringLiteral("Ready");
        // Which step fails decides the final state: a refused handshake leaves the desk Offline, a
        // failed pull leaves it Paused.
        QTest::addRow("handshake refused")
            << QStringLiteral("handshake 500") << QList<int>{SyncEngine::Syncing, SyncEngine::Offline}
            << QStringLiteral("Working offline");
        QTest::addRow("pull failed") << QStringLiteral("pull 500")
                                     << QList<int>{SyncEngine::Syncing, SyncEngine::Paused}
                                     << QStringLiteral("Sync paused");
        QTest::addRow("hung pull") << QStringLiteral("pull hangs")
                                   << QList<int>{SyncEngine::Syncing, SyncEngine::Paused}
                                   << QStringLiteral("Sync paused");
        QTest::addRow("synced") << QString() << QList<int>{SyncEngine::Syncing, SyncEngine::Synced}
                                << QStringLiteral("Synced ");
    }
    void cycleEndsInItsState()
    {
        QFETCH(QString, setup);
        QFETCH(QList<int>, states);
        QFETCH(QString, lastMessage);
        auto d = signedInDesk();
        QVERIFY(d);
        // The demo session is set after the sign-in and replaces a working token, so the row shows
        // that the token alone keeps the cycle away from the cloud.
        if (setup == QLatin1String("demo")) d->db()->setAuthToken(QStringLiteral("offline-demo-session-42"));
        if (setup == QLatin1String("signed out")) d->db()->setAuthToken(QString());
        // Saving an empty profile wipes the id of the business while the session token stays.
        if (setup == QLatin1String("no tenant")) d->db()->saveTenantProfile(TenantProfile());
        if (setup == QLatin1String("handshake 500"))
            QVERIFY(m_standin.addReply(path("/sync/handshake"), 500, "{\"message\":\"down\"}"));
        if (setup == QLatin1String("pull 500"))
            QVERIFY(m_standin.addReply(path("/sync/pull"), 500, "{\"message\":\"down\"}"));
        if (setup == QLatin1String("pull hangs")) {
            // With 800 ms a request that never gets an answer fails long before the 30 seconds
            // settle() allows, so the cycle ends by itself and the test sees its state.
            d->api->setTransferTimeout(800);
            QVERIFY(m_standin.addFault(path("/sync/pull"), QStringLiteral("hang")));
        }
        // One row to send in every case. Whether it is still pending at the end tells if the cycle
        // got as far as its push.
        QVERIFY(d->db()->saveVendor(vendor(QStringLiteral("v1"), QStringLiteral("Mombasa Supplies")), true));
        // Created after the setup, so the list holds only what this cycle emits.
        QSignalSpy spy(d->engine.get(), &SyncEngine::syncStateChanged);
        QVERIFY(cycle(*d));
        QList<int> seen;
        for (const QList<QVariant> &args : spy)
            seen << args.at(0).toInt();
        QCOMPARE(seen, states);
        QVERIFY2(spy.last().at(1).toString().startsWith(lastMessage),
                 qPrintable(spy.last().at(1).toString()));
        QCOMPARE(d->engine->stateMessage(), spy.last().at(1).toString());
        // Each emission carries the business's pending rows at that moment.
        const bool pushed = setup.isEmpty() || setup.startsWith(QLatin1String("pull"));
        // The push comes before the pull, so a pull that fails or hangs still leaves 0 pending.
        // With the demo token, no session, no business or a refused handshake the chain stops
        // before the push and the 1 row remains.
        QCOMPARE(spy.last().at(2).toInt(), pushed ? 0 : 1);
        QCOMPARE(d->pending(), pushed ? 0 : 1);
        // A failed pull keeps the cursor for the next try.
        QCOMPARE(d->engine->lastSyncAt().isEmpty(), !setup.isEmpty());
    }

    void demoSessionPushesNothing()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        QVERIFY(d->db()->saveVendor(vendor(QStringLiteral("v1"), QStringLiteral("Kisumu Fresh")), true));
        d->db()->setAuthToken(QStringLiteral("offline-demo-session-7"));
        QSignalSpy spy(d->engine.get(), &SyncEngine::syncStateChanged);
        d->engine->pushPendingChangesNow();
        QVERIFY(!d->engine->isBusy());
        // Gives work that was merely queued the time to show itself. The push must not even
        // announce Offline here, in contrast to a full cycle with a demo token, which does.
        QTest::qWait(200);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(d->pending(), 1);
    }

    void stopDuringCycleStillEnds()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        // Holds the first handshake for 400 ms, so stop() certainly arrives while the cycle is
        // still out.
        QVERIFY(m_standin.addFault(path("/sync/handshake"), QStringLiteral("delay"), 400, 1));
        QSignalSpy spy(d->engine.get(), &SyncEngine::syncStateChanged);
        d->engine->start();
        QVERIFY(d->engine->isRunning());
        // stop() ends the engine's running at once, as the next check shows, but not the requests
        // already on their way; the cycle goes on to Synced.
        d->engine->stop();
        QVERIFY(!d->engine->isRunning());
        QVERIFY(settle(*d->engine));
        QCOMPARE(spy.last().at(0).toInt(), int(SyncEngine::Synced));
        // No further cycle starts by itself.
        QTest::qWait(300);
        // The two are Syncing and Synced of the first cycle. A further cycle would have added at
        // least a third.
        QCOMPARE(spy.count(), 2);
    }

    void pushAskedDuringCycleJoinsIt()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        // Holding the pull for 400 ms leaves time to save the late supplier after the cycle's own
        // push step has passed, so only the extra push can take it up.
        QVERIFY(m_standin.addFault(path("/sync/pull"), QStringLiteral("delay"), 400, 1));
        QSignalSpy spy(d->engine.get(), &SyncEngine::syncStateChanged);
        d->engine->synchronizeNow();
        QTRY_VERIFY(d->engine->isBusy());
        // A sale lands while the cycle's pull is out.
        QVERIFY(d->db()->saveVendor(vendor(QStringLiteral("v9"), QStringLiteral("Late Sale Co")), true));
        d->engine->pushPendingChangesNow();
        d->engine->synchronizeNow(); // no second cycle while the first one's requests are out
        // Both conditions are needed. Pending reaches 0 as soon as the extra push is confirmed,
        // while the chain may still have steps to go.
        QVERIFY(QTest::qWaitFor([&] { return d->pending() == 0 && !d->engine->isBusy(); }, 20000));
        int syncing = 0;
        for (const QList<QVariant> &args : spy)
            syncing += args.at(0).toInt() == SyncEngine::Syncing;
        // Each cycle announces Syncing once at its start, so a count of 1 shows that neither the
        // push nor the second synchronizeNow() opened a cycle of its own.
        QCOMPARE(syncing, 1);
        QCOMPARE(spy.last().at(0).toInt(), int(SyncEngine::Synced));
    }

    // A reply that comes back after its session has ended (the clock-out
    // pushed at sign-out) is still applied, but nothing more of its chain
    // goes out: not without a token, nor under the next session's. The next
    // session's start, made while the reply was out, runs its cycle as the
    // chain ends.
    void chainEndsWithItsSession_data()
    {
        // The flags give the four ways to go on after signing out. Only the last row, a new
        // business and a started engine, has a session and a reason to run a next cycle.
        QTest::addColumn<bool>("anotherSignsIn");
        QTest::addColumn<bool>("started");
        QTest::addRow("signed out") << false << false;
        QTest::addRow("signed out, the engine started again") << false << true;
        QTest::addRow("another business signed in, not started yet") << true << false;
        QTest::addRow("another business signed in and started") << true << true;
    }
    void chainEndsWithItsSession()
    {
        QFETCH(bool, anotherSignsIn);
        QFETCH(bool, started);
        Owner first;
        auto d = signedInDesk(&first);
        QVERIFY(d);
        const QString firstTenant = d->tenant();
        QVERIFY(d->db()->saveVendor(vendor(QStringLiteral("v1"), QStringLiteral("Last Shift Supplies")), true));
        // The push stays unanswered until clearFaults() further down, which fixes the moment of
        // the sign-out: request sent, reply outstanding.
        QVERIFY(m_standin.addFault(path("/sync/push"), QStringLiteral("hang")));
        m_standin.clearRequests();
        // Counts the requests to a route that carried the given token. An empty token counts those
        // that carried no bearer token at all, which is how a step sent after the sign-out would
        // look.
        const auto sent = [this](const char *route, const QString &token) {
            int count = 0;
            for (const QJsonValue &r : m_standin.requests()) {
                const QJsonObject request = r.toObject();
                if (request.value(QStringLiteral("path")).toString() != path(route)) continue;
                const QString headers = request.value(QStringLiteral("headers")).toVariant().toStringList().join('\n');
                count += token.isEmpty() ? !headers.contains(QStringLiteral("Bearer "))
                                         : headers.contains(QStringLiteral("Bearer ") + token);
            }
            return count;
        };
        d->engine->start();
        // Waits until the cloud has really received the push. Signing out any earlier would test a
        // chain that had not yet sent anything.
        QTRY_COMPARE_WITH_TIMEOUT(sent("/sync/push", first.token), 1, 20000);

        // Signed out while the push is held by the cloud.
        d->engine->stop();
        d->db()->clearSession();
        Owner second;
        if (anotherSignsIn) {
            second = signUp();
            QVERIFY(!second.token.isEmpty());
            // The second business signs in to the same vault, so rows of both are in one file and
            // a late reply could be filed under the wrong one.
            signInToStandinBusiness(d->db(), second, second.token, QStringLiteral("Second Shop"));
        }
        // Asked for while the first session's reply is still out, so the start can't run its cycle
        // at once; it has to be remembered until the old chain has ended.
        if (started) d->engine->start();
        QSignalSpy spy(d->engine.get(), &SyncEngine::syncStateChanged);
        // Releases the held push. From here on its reply comes in, after the session it belongs to
        // is gone.
        m_standin.clearFaults();
        QVERIFY(settle(*d->engine));

        // Read from the file: the vault answers for the business signed in now.
        SqliteProbe probe(d->db()->databasePath());
        // Zero pending rows for the first business shows that the late reply was applied although
        // nobody of that business is signed in any more.
        QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE tenant_id = ? AND status = 'pending';"),
                             {firstTenant}),
                 0);
        // The push was sent once, before the sign-out. The zeros below say that neither the pull
        // nor the rates followed it, under the old token or without one.
        QCOMPARE(sent("/sync/push", first.token), 1);
        QCOMPARE(sent("/sync/pull", first.token), 0);
        QCOMPARE(sent("/sync/fx-rates", first.token), 0);
        QCOMPARE(sent("/sync/pull", QString()), 0);
        QCOMPARE(sent("/sync/handshake", QString()), 0);
        // A next cycle needs both flags. An engine that is started with nobody signed in ends
        // Offline, and so does a new session whose engine was not started.
        const bool nextCycle = anotherSignsIn && started;
        if (anotherSignsIn) QCOMPARE(sent("/sync/pull", second.token), nextCycle ? 1 : 0);
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toInt(), int(nextCycle ? SyncEngine::Synced : SyncEngine::Offline));
        // Nothing of the first business was filed under the second.
        if (anotherSignsIn) QVERIFY(d->db()->listVendors(second.tenantId).empty());
    }

    // A push asked for while a chain is out, by a session that then ends
    // (the clock-out pushed at sign-out), goes after the step under way under
    // that session's token, and nothing else of the chain goes out after it.
    void pushAskedBeforeTheSessionEndsStillGoes_data()
    {
        // Names the step whose answer is held back while the extra push is asked for. The rule has
        // to hold wherever the chain happens to be.
        QTest::addColumn<QString>("heldRoute");
        QTest::addRow("during the pull") << QStringLiteral("/sync/pull");
        QTest::addRow("during the push") << QStringLiteral("/sync/push");
        QTest::addRow("during the rates") << QStringLiteral("/sync/fx-rates");
    }
    void pushAskedBeforeTheSessionEndsStillGoes()
    {
        QFETCH(QString, heldRoute);
        Owner owner;
        auto d = signedInDesk(&owner);
        QVERIFY(d);
        const QString tenant = d->tenant();
        // Something for the chain's own push to send, so every step runs.
        QVERIFY(d->db()->saveVendor(vendor(QStringLiteral("v1"), QStringLiteral("Morning Supplies")), true));
        // A delay of 600 ms and not a hang: the step finishes by itself, and the engine then has
        // to choose what to send next.
        QVERIFY(m_standin.addFault(path(heldRoute.toUtf8().constData()), QStringLiteral("delay"), 600, 1));
        m_standin.clearRequests();
        d->engine->start();
        // The request must have reached the cloud before the session ends; only then is the named
        // step the one under way.
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QJsonValue &r : m_standin.requests())
                    if (r.toObject().value(QStringLiteral("path")).toString() == path(heldRoute.toUtf8().constData()))
                        return true;
                return false;
            },
            20000));
        // The clock-out, pushed as the session ends.
        QVERIFY(d->db()->saveVendor(vendor(QStringLiteral("v2"), QStringLiteral("Clock-out Row")), true));
        // The order of the next three calls is the point of the test. The push is asked for while
        // the session is still valid, and only then is the engine stopped and the session cleared,
        // so the push has to go out with a token the vault no longer holds.
        d->engine->pushPendingChangesNow();
        d->engine->stop();
        d->db()->clearSession();
        QVERIFY(settle(*d->engine));

        SqliteProbe probe(d->db()->databasePath());
        QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE tenant_id = ? AND status = 'pending';"),
                             {tenant}),
                 0);
        QCOMPARE(d->engine->state(), SyncEngine::Offline);
        // The cloud has both rows, and every request went with the session's token.
        QCOMPARE(ids(pullAs(login(owner)), "vendors"), (QStringList{QStringLiteral("v1"), QStringLiteral("v2")}));
        QStringList order;
        for (const QJsonValue &r : m_standin.requests()) {
            const QJsonObject request = r.toObject();
            const QString route = request.value(QStringLiteral("path")).toString();
            if (!route.startsWith(QLatin1String(kCloud) + QLatin1String("/sync/"))) continue;
            const QString headers = request.value(QStringLiteral("headers")).toVariant().toStringList().join('\n');
            // Keeps what the engine sent under the ended session. The look into the cloud just
            // above was made with a token from a new login and does not belong in this list.
            if (!headers.contains(QStringLiteral("Bearer ") + owner.token)) continue;
            order << route.mid(int(qstrlen(kCloud)));
        }
        // The push asked for goes last, right after the step that was out.
        QVERIFY2(!order.isEmpty() && order.last() == QLatin1String("/sync/push"), qPrintable(order.join(' ')));
        QVERIFY(order.size() >= 2);
        // With the pull held, the list has to end in pull, push; with the push held, in push,
        // push. Anything between the two would be a step of the chain that should have been
        // dropped.
        QCOMPARE(order.at(order.size() - 2), heldRoute);
    }

    // A cycle sends a bounded number of batches and then pulls, whatever is
    // still pending; what its push had no room for goes up in the chain right
    // after it, and that chain pulls too.
    void everyCyclePulls()
    {
        Owner owner;
        auto d = signedInDesk(&owner);
        QVERIFY(d);
        // Another desk of the business has sent up a price.
        auto other = desk(owner, login(owner));
        // The price from the other desk is what the first cycle's pull has to bring, in spite of
        // the rows still waiting to go up.
        QVERIFY(other);
        QVERIFY(other->save(product(QStringLiteral("p-price"), QStringLiteral("Cement 50kg"), 780), true));
        QVERIFY(cycle(*other));
        // Thirty more than one cycle may send. They are left over when the first cycle turns to
        // its pull, and they fit into one further batch, which is why the expected list has a
        // single push after the first pull.
        const int rows = SyncEngine::kPushBatchSize * SyncEngine::kPushBatchesPerCycle + 30;
        for (int i = 0; i < rows; ++i)
            QVERIFY(d->db()->saveVendor(vendor(QStringLiteral("v%1").arg(i, 4, 10, QLatin1Char('0')),
                                               QStringLiteral("Supplier %1").arg(i)),
                                        true));
        m_standin.clearRequests();
        d->engine->synchronizeNow();
        // Waiting for the engine alone could end between the first cycle and the chain after it,
        // so the wait also asks for an empty outbox.
        QVERIFY(QTest::qWaitFor([&] { return d->pending() == 0 && !d->engine->isBusy(); }, 60000));
        QCOMPARE(d->engine->state(), SyncEngine::Synced);
        QStringList order;
        for (const QJsonValue &r : m_standin.requests()) {
            const QString route = r.toObject().value(QStringLiteral("path")).toString();
            // Handshakes and rates are left out; only the order of pushes and pulls is compared.
            if (route == path("/sync/push") || route == path("/sync/pull")) order << route.mid(int(qstrlen(kCloud)));
        }
        QStringList expected;
        // With n batches per cycle the list reads n pushes, a pull, then one push and another
        // pull. A cycle that kept pushing until the outbox was empty would show n + 1 pushes
        // before its first pull.
        for (int i = 0; i < SyncEngine::kPushBatchesPerCycle; ++i)
            expected << QStringLiteral("/sync/push");
        expected << QStringLiteral("/sync/pull") << QStringLiteral("/sync/push") << QStringLiteral("/sync/pull");
        QCOMPARE(order, expected);
        InventoryItem pulled;
        QVERIFY(findItem(*d, QStringLiteral("p-price"), &pulled));
        QCOMPARE(pulled.unit_price, 780.0);
        QCOMPARE(ids(pullAs(login(owner)), "vendors").size(), rows);
    }

    // ---- push ----

    void pushDrainsEveryBatch()
    {
        Owner owner;
        auto d = signedInDesk(&owner);
        QVERIFY(d);
        // The numbers are padded to three digits, v000 to v119, so the text order of the ids is
        // also the order in which they were saved.
        for (int i = 0; i < 120; ++i)
            QVERIFY(d->db()->saveVendor(vendor(QStringLiteral("v%1").arg(i, 3, 10, QLatin1Char('0')),
                                               QStringLiteral("Supplier %1").arg(i)),
                                        true));
        QCOMPARE(d->pending(), 120);
        // All 120 have to leave after a single synchronizeNow(); the next checks find 0 pending
        // and every one of them in the cloud.
        QVERIFY(cycle(*d));
        QCOMPARE(d->engine->state(), SyncEngine::Synced);
        QCOMPARE(d->pending(), 0);
        // Another desk of the business finds all of them in the cloud.
        const QJsonObject other = pullAs(login(owner));
        QCOMPARE(ids(other, "vendors").size(), 120);
    }

    void operationIsNormalised_data()
    {
        // The second column says whether the supplier is in the cloud after the push. "  Delete "
        // has to be trimmed and put in small letters first: sent as it stands, the cloud would
        // take it for an update and serve the supplier.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("served");
        QTest::addRow("upsert as update") << QStringLiteral("upsert") << true;
        QTest::addRow("capital Create") << QStringLiteral("Create") << true;
        QTest::addRow("spaced Delete") << QStringLiteral("  Delete ") << false;
        QTest::addRow("unknown word") << QStringLiteral("merge") << true;
    }
    void operationIsNormalised()
    {
        QFETCH(QString, operation);
        QFETCH(bool, served);
        Owner owner;
        auto d = signedInDesk(&owner);
        QVERIFY(d);
        QVERIFY(queue(*d, QStringLiteral("vendor"), QStringLiteral("v-op"), QStringLiteral("v-op"), operation,
                      QJsonObject{{QStringLiteral("name"), QStringLiteral("Op Supplies")}}));
        QVERIFY(cycle(*d));
        // Every word is confirmed, the unknown one too, so an odd operation never blocks the
        // outbox.
        QCOMPARE(d->pending(), 0);
        // The cloud deletes only on "delete"; every other word is an update.
        QCOMPARE(ids(pullAs(login(owner)), "vendors").contains(QStringLiteral("v-op")), served);
    }

    void syncedCountMarksOldest_data()
    {
        // Ten rows are pending, and the second column says how many of them the reply confirms. A
        // count counts only as a JSON number and is capped at what was sent: 99 marks 10, the text
        // "5" marks none. A named result needs the exact word "synced" and a uuid out of the
        // batch.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("marked");
        QTest::addRow("synced 3") << QByteArray("{\"synced\":3}") << 3;
        QTest::addRow("synced beyond the batch") << QByteArray("{\"synced\":99}") << 10;
        QTest::addRow("synced missing") << QByteArray("{}") << 0;
        QTest::addRow("synced as text") << QByteArray("{\"synced\":\"5\"}") << 0;
        QTest::addRow("status in capitals")
            << QByteArray("{\"results\":[{\"status\":\"Synced\",\"local_uuid\":\"u0\"}]}") << 0;
        QTest::addRow("result outside the batch")
            << QByteArray("{\"results\":[{\"status\":\"synced\",\"local_uuid\":\"elsewhere\"}]}") << 0;
    }
    void syncedCountMarksOldest()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, marked);
        auto d = signedInDesk();
        QVERIFY(d);
        // Row i has entity id vi and uuid ui, queued in that order, so the first entry left in the
        // outbox shows how many were marked and that they were marked from the oldest on.
        for (int i = 0; i < 10; ++i)
            QVERIFY(queue(*d, QStringLiteral("vendor"), QStringLiteral("v%1").arg(i),
                          QStringLiteral("u%1").arg(i), QStringLiteral("upsert"),
                          QJsonObject{{QStringLiteral("name"), QStringLiteral("S%1").arg(i)}}));
        QVERIFY(m_standin.addReply(path("/sync/push"), 200, reply, QStringLiteral("application/json"), 1));
        // The push does not drain on: the reply is answered once, the rest waits for the next cycle.
        QVERIFY(m_standin.addReply(path("/sync/push"), 500, "{}"));
        QVERIFY(cycle(*d));
        // A reply of 3 takes v0, v1 and v2. That leaves 7 pending, with v3 in front, which is the
        // id compared below.
        QCOMPARE(d->pending(), 10 - marked);
        const std::vector<SyncOutboxEntry> left = d->db()->listOutbox(d->tenant(), true);
        QVERIFY(!left.empty() || marked == 10);
        // The oldest went first; what is left is the newest.
        if (!left.empty()) QCOMPARE(left.front().entity_id, QStringLiteral("v%1").arg(marked));
    }

    void oneConfirmationMarksEveryRowOfItsKey()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        // Both rows have the same type, id and uuid, the older with a total of 100 and the newer
        // with 150. The cloud names uuid-1 only once, and that one result has to clear both: 2
        // pending rows become 0.
        QVERIFY(queue(*d, QStringLiteral("document"), QStringLiteral("d1"), QStringLiteral("uuid-1"),
                      QStringLiteral("upsert"), QJsonObject{{QStringLiteral("grand_total"), 100}}));
        QVERIFY(queue(*d, QStringLiteral("document"), QStringLiteral("d1"), QStringLiteral("uuid-1"),
                      QStringLiteral("upsert"), QJsonObject{{QStringLiteral("grand_total"), 150}}));
        QVERIFY(m_standin.addReply(path("/sync/push"), 200,
                                   "{\"results\":[{\"status\":\"synced\",\"local_uuid\":\"uuid-1\"}]}",
                                   QStringLiteral("application/json"), 1));
        QVERIFY(cycle(*d));
        // The older payload never follows the newer one up.
        QCOMPARE(d->pending(), 0);
    }

    void metadataMergeKeepsTheDesksStamps()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        FinancialDocument doc;
        doc.id = QStringLiteral("doc-1");
        doc.tenant_id = d->tenant();
        doc.doc_number = QStringLiteral("INV-0001");
        doc.status = QStringLiteral("paid");
        doc.grand_total = 1160;
        // The reply names the document by this uuid; it is the link between the confirmation and
        // the stored row.
        doc.local_uuid = QStringLiteral("local-doc-1");
        doc.metadata = QStringLiteral("{\"fiscal_control_code\":\"KRA-REAL-1\",\"amount_paid\":1160}");
        QString error;
        QVERIFY2(d->db()->saveDocument(doc, true, &error), qPrintable(error));
        // The reply carries two keys the document already has, with different values, and one it
        // lacks. The merge may only add: the control code and the paid amount of 1160 stay, and
        // cloud_ref comes in.
        QVERIFY(m_standin.addReply(
            path("/sync/push"), 200,
            "{\"results\":[{\"status\":\"synced\",\"local_uuid\":\"local-doc-1\",\"metadata\":"
            "{\"fiscal_control_code\":\"FORGED\",\"amount_paid\":0,\"cloud_ref\":\"C-77\"}}]}",
            QStringLiteral("application/json"), 1));
        QVERIFY(cycle(*d));
        FinancialDocument stored;
        QVERIFY(d->db()->findDocument(d->tenant(), QStringLiteral("doc-1"), &stored));
        const QJsonObject meta = QJsonDocument::fromJson(stored.metadata.toUtf8()).object();
        QCOMPARE(meta.value(QStringLiteral("fiscal_control_code")).toString(), QStringLiteral("KRA-REAL-1"));
        QCOMPARE(meta.value(QStringLiteral("amount_paid")).toDouble(), 1160.0);
        QCOMPARE(meta.value(QStringLiteral("cloud_ref")).toString(), QStringLiteral("C-77"));
        QVERIFY(stored.is_synced);
    }

    void failedPushStillPulls()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        QVERIFY(d->db()->saveVendor(vendor(QStringLiteral("v1"), QStringLiteral("Nakuru Mills")), true));
        // Turns the hanging push into a failed one after 800 ms, well within the time settle()
        // waits.
        d->api->setTransferTimeout(800);
        QVERIFY(m_standin.addFault(path("/sync/push"), QStringLiteral("hang")));
        QVERIFY(cycle(*d));
        // Synced speaks of the pull here. The unsent supplier stays in the outbox for a later
        // cycle, and the cursor is stored all the same.
        QCOMPARE(d->engine->state(), SyncEngine::Synced);
        QCOMPARE(d->pending(), 1);
        QVERIFY(!d->engine->lastSyncAt().isEmpty());
    }

    // ---- pull ----

    void firstPullTakesAllThenOnlyWhatChanged()
    {
        Owner owner;
        auto a = signedInDesk(&owner);
        QVERIFY(a);
        QVERIFY(a->save(product(QStringLiteral("p1"), QStringLiteral("Maize Flour 2kg"), 180), true));
        QVERIFY(a->save(product(QStringLiteral("p2"), QStringLiteral("Cooking Oil 1L"), 320), true));
        QVERIFY(cycle(*a));

        auto b = desk(owner, login(owner));
        QVERIFY(b);
        // An empty cursor makes the first pull ask for everything, so this desk gets both products
        // although they were sent before it existed.
        QVERIFY(b->engine->lastSyncAt().isEmpty());
        QVERIFY(cycle(*b));
        QCOMPARE(b->engine->state(), SyncEngine::Synced);
        InventoryItem item;
        QVERIFY(findItem(*b, QStringLiteral("p1"), &item));
        QCOMPARE(item.unit_price, 180.0);
        QVERIFY(findItem(*b, QStringLiteral("p2"), nullptr));
        // Kept for the comparison after the second pull.
        const QString cursor = b->engine->lastSyncAt();
        QVERIFY(!cursor.isEmpty());
        // Pulled rows never go back up.
        QCOMPARE(b->pending(), 0);

        // The next pull brings only the edit made since.
        QVERIFY(a->save(product(QStringLiteral("p1"), QStringLiteral("Maize Flour 2kg"), 195), true));
        QVERIFY(cycle(*a));
        // Watches the second pull only; the notices of the first one are already past.
        QSignalSpy changes(b->db(), &VaultDatabase::dataChanged);
        QVERIFY(cycle(*b));
        QVERIFY(findItem(*b, QStringLiteral("p1"), &item));
        QCOMPARE(item.unit_price, 195.0);
        // Cursors are timestamps of one fixed form, year first, so comparing them as text puts
        // them in order of time.
        QVERIFY(b->engine->lastSyncAt() > cursor);
        // One notice for the whole pull (and one for the rates).
        QVERIFY2(changes.count() <= 2, qPrintable(QString::number(changes.count())));
    }

    void readingRules_data()
    {
        // Each row is one record as the cloud sends it. "array" is its key in the pull reply and
        // "field" is what gets checked: either a key of the stored record's JSON or one of the
        // test's own names, "present", "variant names", "lines", "pos level" and "tenant is the
        // cycle's". The expected value is always given as text.
        QTest::addColumn<QString>("array");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // The wholesale price is taken from inside meta when the row has none of its own, and a
        // number written as text is read as a number.
        QTest::addRow("wholesale from meta text")
            << "inventory_items"
            << QByteArray("{\"id\":\"i1\",\"name\":\"Rice\",\"meta\":{\"wholesale_price\":\"85.5\"}}")
            << "wholesale_price"
            << "85.5";
        QTest::addRow("no wholesale anywhere")
            << "inventory_items" << QByteArray("{\"id\":\"i1\",\"name\":\"Rice\"}") << "wholesale_price"
            << "0";
        QTest::addRow("image url as image")
            << "inventory_items"
            << QByteArray("{\"id\":\"i1\",\"name\":\"Rice\",\"image_url\":\"https://img/r.png\"}")
            << "image_data"
            << "https://img/r.png";
        QTest::addRow("inactive by false")
            << "inventory_items" << QByteArray("{\"id\":\"i1\",\"name\":\"Rice\",\"is_active\":false}")
            << "is_active"
            << "false";
        QTest::addRow("inactive by 0")
            << "inventory_items" << QByteArray("{\"id\":\"i1\",\"name\":\"Rice\",\"is_active\":0}")
            << "is_active"
            << "false";
        QTest::addRow("active by 1") << "inventory_items"
                                     << QByteArray("{\"id\":\"i1\",\"name\":\"Rice\",\"is_active\":1}")
                                     << "is_active"
                                     << "true";
        QTest::addRow("active when absent")
            << "inventory_items" << QByteArray("{\"id\":\"i1\",\"name\":\"Rice\"}") << "is_active"
            << "true";
        QTest::addRow("tax rate missing on a new product")
            << "inventory_items" << QByteArray("{\"id\":\"i1\",\"name\":\"Rice\"}") << "tax_rate"
            << "0";
        QTest::addRow("price as text")
            << "inventory_items"
            << QByteArray("{\"id\":\"i1\",\"name\":\"Rice\",\"unit_price\":\" 120.25 \"}") << "unit_price"
            << "120.25";
        QTest::addRow("price not a number")
            << "inventory_items" << QByteArray("{\"id\":\"i1\",\"name\":\"Rice\",\"unit_price\":\"cheap\"}")
            << "unit_price"
            << "0";
        // An object is not a list of variants, so the list inside meta is used. Of its two entries
        // the second has only blanks for a name and is dropped, which leaves "Red".
        QTest::addRow("variants object falls back to meta")
            << "inventory_items"
            << QByteArray("{\"id\":\"i1\",\"name\":\"Shirt\",\"variants\":{\"x\":1},\"meta\":{\"variants\":[{"
                          "\"id\":\"a\",\"name\":\"Red\"},{\"id\":\"b\",\"name\":\"  \"}]}}")
            << "variant names"
            << "Red";
        QTest::addRow("numeric id as text")
            << "inventory_items" << QByteArray("{\"id\":4021,\"name\":\"Sugar\"}") << "id"
            << "4021";
        QTest::addRow("ledger inactive by 0")
            << "ledger_accounts"
            << QByteArray("{\"id\":\"la1\",\"code\":\"6100\",\"name\":\"Fuel\",\"is_active\":0}")
            << "is_active"
            << "false";
        QTest::addRow("ledger defaults on a new account")
            << "ledger_accounts" << QByteArray("{\"id\":\"la1\",\"code\":\"6100\",\"name\":\"Fuel\"}")
            << "account_type"
            << "Expense";
        QTest::addRow("ledger without code skipped")
            << "ledger_accounts" << QByteArray("{\"id\":\"la1\",\"name\":\"Fuel\"}") << "present"
            << "false";
        // The lines may come as an array or, as here, as text that holds one. The text is parsed
        // and gives the same two lines.
        QTest::addRow("journal lines as text")
            << "journal_entries"
            << QByteArray(
                   "{\"id\":\"j1\",\"entry_number\":\"JRN-9001\",\"lines_json\":\"[{\\\"account_code\\\":"
                   "\\\"1000\\\",\\\"debit\\\":50},{\\\"account_code\\\":\\\"4000\\\",\\\"credit\\\":50}]\"}")
            << "lines"
            << "2";
        QTest::addRow("journal with one line skipped")
            << "journal_entries"
            << QByteArray("{\"id\":\"j1\",\"entry_number\":\"JRN-9002\",\"lines_json\":[{\"account_code\":"
                          "\"1000\",\"debit\":50}]}")
            << "present"
            << "false";
        QTest::addRow("journal lines unreadable")
            << "journal_entries"
            << QByteArray("{\"id\":\"j1\",\"entry_number\":\"JRN-9003\",\"lines_json\":\"not json\"}")
            << "present"
            << "false";
        QTest::addRow("role without tenant")
            << "roles" << QByteArray("{\"id\":\"r-pulled\",\"name\":\"Night Guard\"}")
            << "tenant is the cycle's"
            << "true";
        // A pulled row can't make a role a built-in one: the claim is ignored and the flag stays
        // false.
        QTest::addRow("role claiming to be built in")
            << "roles"
            << QByteArray("{\"id\":\"r-pulled\",\"name\":\"Boss\",\"slug\":\"owner\",\"is_system\":true}")
            << "is_system"
            << "false";
        // Permissions in a form that can't be read grant nothing, so the level for "pos" is 0 even
        // though the word appears in them.
        QTest::addRow("role with unreadable permissions")
            << "roles"
            << QByteArray("{\"id\":\"r-pulled\",\"name\":\"Clerk\",\"permissions_json\":[\"pos\"]}")
            << "pos level"
            << "0";
        QTest::addRow("role without name skipped")
            << "roles" << QByteArray("{\"id\":\"r-pulled\"}") << "present"
            << "false";
        QTest::addRow("supplier without name skipped")
            << "vendors" << QByteArray("{\"id\":\"v-pulled\"}") << "present"
            << "false";
        // The tenant named in a row has no say. The row is filed under the business the cycle runs
        // for, or a reply could put records into another business of the same vault.
        QTest::addRow("row of another tenant stays here")
            << "vendors"
            << QByteArray("{\"id\":\"v-pulled\",\"tenant_id\":\"someone-else\",\"name\":\"Moved\"}")
            << "tenant is the cycle's"
            << "true";
    }
    void readingRules()
    {
        QFETCH(QString, array);
        QFETCH(QByteArray, row);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        auto d = signedInDesk();
        QVERIFY(d);
        const QJsonObject rowObject = QJsonDocument::fromJson(row).object();
        // Catches a typing mistake in the table above: text that is not valid JSON parses to an
        // empty object and would otherwise look like a refused row.
        QVERIFY(!rowObject.isEmpty());
        QVERIFY(answerPull(QJsonObject{{array, QJsonArray{rowObject}}}));
        QVERIFY(cycle(*d));
        QCOMPARE(d->engine->state(), SyncEngine::Synced);
        // An id may be a number in the row, as 4021 is, while stored ids are text. Reading it in
        // this way gives the text to search for.
        const QString id = jsonIdText(rowObject.value(QStringLiteral("id")));

        // The branches below read the record back through the vault and turn it into JSON, adding
        // the test's own names as extra keys. That lets a single comparison at the end serve all
        // kinds of records.
        QJsonObject stored;
        bool present = false;
        QString tenant;
        if (array == QLatin1String("inventory_items")) {
            InventoryItem item;
            present = findItem(*d, id, &item);
            stored = item.toJson();
            QStringList names;
            for (const ProductVariant &v : std::as_const(item.variants))
                names << v.name;
            stored.insert(QStringLiteral("variant names"), names.join(QLatin1Char(',')));
            tenant = item.tenant_id;
        } else if (array == QLatin1String("ledger_accounts")) {
            for (const LedgerAccount &a : d->db()->listLedgerAccounts(d->tenant(), false))
                if (a.id == id) {
                    present = true;
                    stored = a.toJson();
                    tenant = a.tenant_id;
                }
        } else if (array == QLatin1String("journal_entries")) {
            for (const JournalEntry &e : d->db()->listJournalEntries(d->tenant()))
                if (e.id == id) {
                    present = true;
                    stored = e.toJson();
                    stored.insert(QStringLiteral("lines"), QString::number(e.lines.size()));
                }
        } else if (array == QLatin1String("roles")) {
            for (const StaffRole &r : d->db()->listRoles(d->tenant()))
                if (r.id == id) {
                    present = true;
                    stored = r.toJson();
                    tenant = r.tenant_id;
                    stored.insert(
                        QStringLiteral("pos level"),
                        QString::number(permissionLevel(storedRolePermissions(r), QStringLiteral("pos"))));
                }
        } else if (array == QLatin1String("vendors")) {
            for (const Vendor &v : d->db()->listVendors(d->tenant()))
                if (v.id == id) {
                    present = true;
                    stored = v.toJson();
                    tenant = v.tenant_id;
                }
        }
        if (field == QLatin1String("present")) {
            QCOMPARE(present ? QStringLiteral("true") : QStringLiteral("false"), expected);
            // A refused row does not hold up the cursor.
            QCOMPARE(d->engine->lastSyncAt(), QStringLiteral("2030-01-01T00:00:00.000Z"));
            return;
        }
        // Told apart from a wrong value: an absent record would otherwise fail below as an empty
        // text.
        QVERIFY2(present, "the pulled row was not stored");
        if (field == QLatin1String("tenant is the cycle's")) {
            QCOMPARE(tenant, d->tenant());
            return;
        }
        // Going through QVariant gives each kind of value its plain text, false as "false", 0 as
        // "0" and 85.5 as "85.5", to match the expected column.
        QCOMPARE(stored.value(field).toVariant().toString(), expected);
    }

    void absentKeysKeepStoredValues()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        InventoryItem item = product(QStringLiteral("p1"), QStringLiteral("Soap Bar"), 60);
        item.tax_rate = 16;
        item.cost_price = 41;
        // Saved without an outbox row. Nothing unsent then stands in the way of the merge, and the
        // cloud's row is laid over the stored product.
        QVERIFY(d->save(item, false));
        LedgerAccount bank;
        bank.id = QStringLiteral("la-bank");
        bank.tenant_id = d->tenant();
        bank.code = QStringLiteral("1010");
        bank.name = QStringLiteral("Bank");
        bank.account_type = QStringLiteral("Asset");
        bank.sub_type = QStringLiteral("Bank");
        bank.currency = QStringLiteral("USD");
        // Balance, currency and types are missing from the pulled row, so each of them shows
        // whether a missing key was taken for an empty value.
        bank.reconciled_balance = 5400;
        QVERIFY(d->db()->saveLedgerAccount(bank, false));
        // The restock a till pushed carries five keys; the cloud serves just those.
        QVERIFY(answerPull(
            QJsonObject{{QStringLiteral("inventory_items"),
                         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("p1")},
                                                {QStringLiteral("stock_qty"), 40}}}},
                        {QStringLiteral("ledger_accounts"),
                         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("la-bank")},
                                                {QStringLiteral("code"), QStringLiteral("1010")},
                                                {QStringLiteral("name"), QStringLiteral("Main Bank")}}}}}));
        QVERIFY(cycle(*d));
        InventoryItem stored;
        QVERIFY(findItem(*d, QStringLiteral("p1"), &stored));
        // The stock of 12 becomes 40 because the row carries it. Tax rate 16, cost 41 and the name
        // are not in the row and stay; a new product without a tax rate would have got 0.
        QCOMPARE(stored.stock_qty, 40.0);
        QCOMPARE(stored.tax_rate, 16.0);
        QCOMPARE(stored.cost_price, 41.0);
        QCOMPARE(stored.name, QStringLiteral("Soap Bar"));
        for (const LedgerAccount &a : d->db()->listLedgerAccounts(d->tenant(), false)) {
            if (a.id != QLatin1String("la-bank")) continue;
            QCOMPARE(a.name, QStringLiteral("Main Bank"));
            QCOMPARE(a.reconciled_balance, 5400.0);
            QCOMPARE(a.currency, QStringLiteral("USD"));
            QCOMPARE(a.account_type, QStringLiteral("Asset"));
        }
    }

    void unsentLocalEditWins()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        // Edited here and not yet sent (the push fails this cycle).
        QVERIFY(d->save(product(QStringLiteral("p1"), QStringLiteral("Tea Leaves"), 250), true));
        // The 503 keeps the edit in the outbox while the cycle goes on to its pull, so the pulled
        // price meets an edit that is still unsent.
        QVERIFY(m_standin.addReply(path("/sync/push"), 503, "{\"message\":\"busy\"}",
                                   QStringLiteral("application/json"), 1));
        QVERIFY(answerPull(
            QJsonObject{{QStringLiteral("inventory_items"),
                         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("p1")},
                                                {QStringLiteral("name"), QStringLiteral("Tea Leaves")},
                                                {QStringLiteral("unit_price"), 199}},
                                    QJsonObject{{QStringLiteral("id"), QStringLiteral("p2")},
                                                {QStringLiteral("name"), QStringLiteral("Coffee")},
                                                {QStringLiteral("unit_price"), 480}}}}}));
        QVERIFY(cycle(*d));
        InventoryItem item;
        QVERIFY(findItem(*d, QStringLiteral("p1"), &item));
        // The local 250 stays and the cloud's 199 is passed over. The protection covers that one
        // product: p2 from the same reply has no local edit and lands at 480.
        QCOMPARE(item.unit_price, 250.0);
        QVERIFY(findItem(*d, QStringLiteral("p2"), &item));
        QCOMPARE(item.unit_price, 480.0);
        // The edit still waits, and a later push can take it to the cloud.
        QCOMPARE(d->pending(), 1);
    }

    // A catalogue large enough to be read aside, with its books, lands
    // through the cycle like a small one: whole, with its cursor, the local
    // edit kept; and it is written on the worker's own connection while this
    // thread goes on turning.
    void largeCatalogueLandsThroughTheCycle()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        QVERIFY(d->save(product(QStringLiteral("p1"), QStringLiteral("Tea Leaves"), 250), true));
        QVERIFY(m_standin.addReply(path("/sync/push"), 503, "{\"message\":\"busy\"}",
                                   QStringLiteral("application/json"), 1));
        QJsonArray items;
        // The 200 extra put the catalogue clearly over the limit from which products are read
        // aside. The ids start at p0, so the list also contains p1, the product with the unsent
        // local edit.
        for (int i = 0; i < SyncApply::kProductsReadAside + 200; ++i)
            items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("p%1").arg(i)},
                                     {QStringLiteral("name"), QStringLiteral("Item %1").arg(i)},
                                     {QStringLiteral("unit_price"), 199}});
        const QJsonArray journals = journalRows(400);
        QVERIFY(answerPull(
            QJsonObject{{QStringLiteral("inventory_items"), items}, {QStringLiteral("journal_entries"), journals}}));
        int turnsWhileWritten = 0;
        QTimer tick;
        // An interval of 0 fires on every turn of the event loop, so the lock is tried as often as
        // this thread gets to run.
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] {
            WriteTurn &turn = vaultWriteTurn(*d->db());
            // A failed attempt means that another thread holds the write turn. When the attempt
            // succeeds the turn is given back at once, since keeping it would hold up the very
            // write the test waits for.
            if (turn.try_lock())
                turn.unlock();
            else
                ++turnsWhileWritten; // the worker's transaction is open
        });
        tick.start();
        QVERIFY(cycle(*d));
        tick.stop();
        QCOMPARE(d->engine->state(), SyncEngine::Synced);
        // One hit proves both halves: a transaction was open and this thread was still handling
        // events. Had the write run on this thread, no tick could have come in between.
        QVERIFY(turnsWhileWritten > 0);
        // Exactly as many as were sent, because the local p1 and the pulled p1 are the same
        // product.
        QCOMPARE(int(d->db()->listInventoryItems(d->tenant(), false).size()), items.size());
        QCOMPARE(int(d->db()->listJournalEntries(d->tenant()).size()), journals.size());
        InventoryItem item;
        QVERIFY(findItem(*d, QStringLiteral("p1"), &item));
        QCOMPARE(item.unit_price, 250.0);
        QVERIFY(findItem(*d, QStringLiteral("p2"), &item));
        QCOMPARE(item.unit_price, 199.0);
        QCOMPARE(d->engine->lastSyncAt(), QStringLiteral("2030-01-01T00:00:00.000Z"));
    }

    void idOfAnotherBusinessIsSkipped()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        InventoryItem theirs = product(QStringLiteral("shared-id"), QStringLiteral("Other Shop's Item"), 10);
        theirs.tenant_id = QStringLiteral("another-business");
        {
            // Written as that business (a vault holds the businesses signed in to it).
            const AnotherBusiness other(*d->db(), theirs.tenant_id);
            QVERIFY(d->save(theirs, false));
        }
        QVERIFY(answerPull(
            QJsonObject{{QStringLiteral("inventory_items"),
                         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("shared-id")},
                                                {QStringLiteral("name"), QStringLiteral("Planted")},
                                                {QStringLiteral("unit_price"), 1}}}}}));
        QVERIFY(cycle(*d));
        QCOMPARE(d->engine->state(), SyncEngine::Synced);
        // The desk's own business doesn't get the row, and the lines below read as the other
        // business to see that its product was neither renamed nor doubled. A clash of ids changes
        // nothing on either side, and the cycle still ends Synced.
        QVERIFY(!findItem(*d, QStringLiteral("shared-id"), nullptr));
        const AnotherBusiness reading(*d->db(), QStringLiteral("another-business"));
        const std::vector<InventoryItem> other =
            d->db()->listInventoryItems(QStringLiteral("another-business"), false);
        QCOMPARE(int(other.size()), 1);
        QCOMPARE(other.front().name, QStringLiteral("Other Shop's Item"));
    }

    void duplicateNumberIsSkippedTheRestApplied()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        const QJsonArray lines{QJsonObject{{QStringLiteral("account_code"), QStringLiteral("1000")},
                                           {QStringLiteral("debit"), 75}},
                               QJsonObject{{QStringLiteral("account_code"), QStringLiteral("4000")},
                                           {QStringLiteral("credit"), 75}}};
        // j1 and j2 are sound entries apart from sharing the number JRN-7000. The supplier is
        // there to show that the refusal of j2 ends neither the journals' step nor the rest of the
        // pull.
        QVERIFY(answerPull(
            QJsonObject{{QStringLiteral("journal_entries"),
                         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("j1")},
                                                {QStringLiteral("entry_number"), QStringLiteral("JRN-7000")},
                                                {QStringLiteral("lines_json"), lines}},
                                    QJsonObject{{QStringLiteral("id"), QStringLiteral("j2")},
                                                {QStringLiteral("entry_number"), QStringLiteral("JRN-7000")},
                                                {QStringLiteral("lines_json"), lines}}}},
                        {QStringLiteral("vendors"),
                         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("v1")},
                                                {QStringLiteral("name"), QStringLiteral("After")}}}}}));
        QVERIFY(cycle(*d));
        QCOMPARE(d->engine->state(), SyncEngine::Synced);
        QStringList journals;
        for (const JournalEntry &e : d->db()->listJournalEntries(d->tenant()))
            journals << e.id;
        // The first entry with the number is the one that stays. The cursor moves on as well, so a
        // clash in one row can't hold up later pulls.
        QCOMPARE(journals, QStringList{QStringLiteral("j1")});
        QCOMPARE(int(d->db()->listVendors(d->tenant()).size()), 1);
        QCOMPARE(d->engine->lastSyncAt(), QStringLiteral("2030-01-01T00:00:00.000Z"));
    }

    void unusablePullReplyPauses_data()
    {
        // All four replies come with status 200, so only their content can give them away. The
        // last two even hold a product in good order; it must not land, since the reply names no
        // usable server time to store as the cursor.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("contentType");
        QTest::addRow("an HTML page")
            << QByteArray("<html><body>Hotel Wi-Fi login</body></html>") << QStringLiteral("text/html");
        QTest::addRow("a JSON array")
            << QByteArray("[{\"id\":\"p1\"}]") << QStringLiteral("application/json");
        QTest::addRow("no server time")
            << QByteArray("{\"inventory_items\":[{\"id\":\"p1\",\"name\":\"Ghost\"}]}")
            << QStringLiteral("application/json");
        QTest::addRow("server time not text")
            << QByteArray("{\"server_time\":5,\"inventory_items\":[{\"id\":\"p1\",\"name\":\"Ghost\"}]}")
            << QStringLiteral("application/json");
    }
    void unusablePullReplyPauses()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, contentType);
        auto d = signedInDesk();
        QVERIFY(d);
        // Set up directly and not through answerPull(), which can only send an object as
        // application/json.
        QVERIFY(m_standin.addReply(path("/sync/pull"), 200, body, contentType, 1));
        QVERIFY(cycle(*d));
        QCOMPARE(d->engine->state(), SyncEngine::Paused);
        QCOMPARE(d->engine->stateMessage(), QStringLiteral("Sync paused"));
        QVERIFY(!findItem(*d, QStringLiteral("p1"), nullptr));
        // The empty cursor means that the next pull asks for everything again, so nothing is
        // missed through the unusable reply.
        QVERIFY(d->engine->lastSyncAt().isEmpty());
    }

    void storageFailureRollsBackTheWholePull()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        // A known earlier cursor, so the test can tell "left alone" from "moved on" and from
        // "wiped".
        QVERIFY(d->db()->writeSecureValue(QStringLiteral("last_sync_at:") + d->tenant(),
                                          QStringLiteral("2029-06-01T00:00:00.000Z")));
        QJsonArray items;
        for (int i = 0; i < 30; ++i)
            items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("p%1").arg(i)},
                                     {QStringLiteral("name"), QStringLiteral("Item %1").arg(i)}});
        const QJsonObject reply{{QStringLiteral("inventory_items"), items},
                                {QStringLiteral("server_time"), QStringLiteral("2030-01-01T00:00:00.000Z")}};
        FaultVfs &vfs = FaultVfs::install();
        // Armed only now, after the desk is set up and its cursor written, so the fault hits a
        // write of the pull itself. The reply is applied by a direct call, with no engine or
        // server taking part.
        vfs.arm(FaultVfs::Write, 1, SQLITE_IOERR_WRITE);
        QString error;
        QVERIFY(!d->db()->applyPulledChanges(d->tenant(), reply, QStringLiteral("2030-01-01T00:00:00.000Z"),
                                             nullptr, &error));
        // Makes sure the call failed because of the injected disk error and not for some other
        // reason.
        QVERIFY(vfs.fired());
        vfs.disarm();
        QVERIFY(!error.isEmpty());
        // None of the 30 products may stay and the old cursor must still stand. Rows without their
        // cursor, or a cursor without its rows, would leave the desk out of step with the cloud.
        QVERIFY(d->db()->listInventoryItems(d->tenant(), false).empty());
        QCOMPARE(d->db()->readSecureValue(QStringLiteral("last_sync_at:") + d->tenant()),
                 QStringLiteral("2029-06-01T00:00:00.000Z"));
        // The same reply applies whole once the disk is sound again.
        QVERIFY(d->db()->applyPulledChanges(d->tenant(), reply, QStringLiteral("2030-01-01T00:00:00.000Z")));
        QCOMPARE(int(d->db()->listInventoryItems(d->tenant(), false).size()), 30);
    }

    // ---- handshake and flush ----

    void flushWaitsForUnsentWork_data()
    {
        QTest::addColumn<bool>("pushFails");
        QTest::addRow("nothing pending") << false;
        QTest::addRow("rows still pending") << true;
    }
    void flushWaitsForUnsentWork()
    {
        QFETCH(bool, pushFails);
        Owner owner;
        auto d = signedInDesk(&owner);
        QVERIFY(d);
        // In the cloud already, so the pull after a flush brings it back.
        QVERIFY(d->save(product(QStringLiteral("p-cloud"), QStringLiteral("Salt 1kg"), 45), true));
        QVERIFY(cycle(*d));
        // Only here: a product never sent and a document (never pulled).
        QVERIFY(d->save(product(QStringLiteral("p-local"), QStringLiteral("Local Only"), 9), false));
        FinancialDocument doc;
        doc.id = QStringLiteral("doc-keep");
        doc.tenant_id = d->tenant();
        doc.doc_number = QStringLiteral("INV-0100");
        doc.grand_total = 90;
        QVERIFY(d->db()->saveDocument(doc, false));
        // The supplier is the work that waits to go up. A flush that ran before it was sent would
        // lose it, since the cloud has no copy yet.
        QVERIFY(d->db()->saveVendor(vendor(QStringLiteral("v-new"), QStringLiteral("Unsent Vendor")), true));
        QCOMPARE(m_standin
                     .call("POST", QStringLiteral("/_standin/tenants/%1/handshake").arg(owner.tenantId),
                           QJsonObject{{QStringLiteral("flush_local"), true}})
                     .status,
                 200);
        // Stays in force until clearFaults() below, so the first cycle can't empty the outbox.
        if (pushFails) QVERIFY(m_standin.addReply(path("/sync/push"), 503, "{}"));
        QVERIFY(cycle(*d));
        QCOMPARE(d->engine->state(), SyncEngine::Synced);
        FinancialDocument kept;
        QVERIFY(d->db()->findDocument(d->tenant(), QStringLiteral("doc-keep"), &kept));
        QVERIFY(findItem(*d, QStringLiteral("p-cloud"), nullptr));
        if (pushFails) {
            // Nothing is cleared while work waits to go up.
            QVERIFY(findItem(*d, QStringLiteral("p-local"), nullptr));
            QCOMPARE(d->pending(), 1);
            // A later cycle, with the outbox empty, does the flush.
            m_standin.clearFaults();
            QVERIFY(cycle(*d));
        }
        // This product was never queued, so the cloud can't give it back; its absence is the proof
        // that the flush took place.
        QVERIFY(!findItem(*d, QStringLiteral("p-local"), nullptr));
        QVERIFY(findItem(*d, QStringLiteral("p-cloud"), nullptr));
        QCOMPARE(d->pending(), 0);
        QVERIFY(d->db()->findDocument(d->tenant(), QStringLiteral("doc-keep"), &kept));
        // The unsent supplier reached the cloud before the flush and came back.
        bool vendorBack = false;
        for (const Vendor &v : d->db()->listVendors(d->tenant()))
            vendorBack = vendorBack || v.id == QLatin1String("v-new");
        QVERIFY(vendorBack);
    }

    void flushFlagMustBeJsonTrue()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        QVERIFY(d->save(product(QStringLiteral("p-local"), QStringLiteral("Local Only"), 9), false));
        // The flag comes as the text "true". If that were enough, the product below, which exists
        // only here, would be gone.
        QVERIFY(m_standin.addReply(path("/sync/handshake"), 200, "{\"flush_local\":\"true\"}",
                                   QStringLiteral("application/json"), 1));
        QVERIFY(cycle(*d));
        QVERIFY(findItem(*d, QStringLiteral("p-local"), nullptr));
    }

    // A flush the cloud asks for right after a restore waits until the
    // restored business has gone up: it runs (the pull after it asks for
    // everything again), and what the restore wrote comes back with the pull.
    void aRestoreIsKeptThroughTheNextFlush()
    {
        Owner owner;
        auto d = signedInDesk(&owner);
        QVERIFY(d);
        const QString cursorKey = QLatin1String(kSyncCursorKeyPrefix) + d->tenant();
        // Without a stored cursor a pull would ask for everything anyway. With one, a pull that
        // carries no last_synced_at shows that the flush dropped it.
        QVERIFY(d->db()->writeSecureValue(cursorKey, QStringLiteral("2026-01-01T00:00:00.000Z")));
        // A backup made on another computer of the shop: rows the cloud has never seen.
        FreshVault<VaultDatabase> other;
        QVERIFY2(other.open().isEmpty(), qPrintable(other.lastError));
        InventoryItem item = product(QStringLiteral("p-restored"), QStringLiteral("Sugar 2kg"), 210);
        item.tenant_id = other->currentTenantId();
        // Saved without being queued and straight into the vault, so the tenant had to be set by
        // hand above; Desk::save() has no part in it.
        QVERIFY(other->saveInventoryItem(item, false));
        QVERIFY(other->saveVendor(vendor(QStringLiteral("v-restored"), QStringLiteral("Restored Vendor")), false));
        QByteArray bytes;
        QString error;
        QVERIFY2(backup::exportBackup(*other, QStringLiteral("pw"), &bytes, &error), qPrintable(error));
        const backup::RestoreOutcome outcome = backup::importBackup(*d->db(), bytes, QStringLiteral("pw"));
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        // Nothing queued by the restore itself: the business is marked to go up whole.
        QCOMPARE(d->pending(), 0);
        // The mark takes the place of queued rows. The next cycle has to read it, or the flush
        // would see an empty outbox and clear rows the cloud doesn't have.
        QVERIFY(d->db()->resyncPending(d->tenant()));

        QCOMPARE(m_standin
                     .call("POST", QStringLiteral("/_standin/tenants/%1/handshake").arg(owner.tenantId),
                           QJsonObject{{QStringLiteral("flush_local"), true}})
                     .status,
                 200);
        // Only the requests of the next cycle are to be counted below.
        m_standin.clearRequests();
        QVERIFY(cycle(*d));
        QCOMPARE(d->engine->state(), SyncEngine::Synced);
        // The flush ran, after the push: its pull asked for everything.
        QStringList pulls;
        for (const QJsonValue &request : m_standin.requests())
            if (request.toObject().value(QStringLiteral("path")).toString().endsWith(QLatin1String("/sync/pull")))
                pulls << request.toObject().value(QStringLiteral("target")).toString();
        QCOMPARE(pulls.size(), 1);
        QVERIFY2(!pulls.front().contains(QLatin1String("last_synced_at")), qPrintable(pulls.front()));
        // What the restore wrote went up first and came back with the pull.
        QCOMPARE(d->pending(), 0);
        // The mark is gone once everything has been sent, so a later cycle doesn't send the
        // business again.
        QVERIFY(!d->db()->resyncPending(d->tenant()));
        InventoryItem back;
        QVERIFY(findItem(*d, QStringLiteral("p-restored"), &back));
        QCOMPARE(back.name, QStringLiteral("Sugar 2kg"));
        bool vendorBack = false;
        for (const Vendor &v : d->db()->listVendors(d->tenant()))
            vendorBack = vendorBack || v.id == QLatin1String("v-restored");
        QVERIFY(vendorBack);
    }

    // A restored business goes up to the cloud in pages of the push's size,
    // every row once and as it stands, behind what was queued before; the
    // pull waits meanwhile, and nothing is left to send after.
    void restoredBusinessGoesUpInPages()
    {
        Owner owner;
        auto d = signedInDesk(&owner);
        QVERIFY(d);
        FreshVault<VaultDatabase> other;
        QVERIFY2(other.open().isEmpty(), qPrintable(other.lastError));
        const QString theirs = other->currentTenantId();
        // 130 products and 70 documents make 200 restored rows. Two kinds are used so that the
        // paging has to pass from one kind to the next.
        for (int i = 0; i < 130; ++i) {
            InventoryItem item = product(QStringLiteral("p-%1").arg(i), QStringLiteral("Item %1").arg(i), 10 + i);
            item.tenant_id = theirs;
            QVERIFY(other->saveInventoryItem(item, false));
        }
        for (int i = 0; i < 70; ++i) {
            FinancialDocument doc;
            doc.id = QStringLiteral("doc-%1").arg(i);
            doc.tenant_id = theirs;
            doc.doc_type = QStringLiteral("invoice");
            doc.doc_number = QStringLiteral("INV-%1").arg(1000 + i);
            doc.customer_name = QStringLiteral("Walk-in");
            doc.currency = QStringLiteral("KES");
            doc.grand_total = 100 + i;
            QVERIFY(other->saveDocument(doc, false));
        }
        QByteArray bytes;
        QString error;
        QVERIFY2(backup::exportBackup(*other, QStringLiteral("pw"), &bytes, &error), qPrintable(error));
        // A sale of this desk waiting to be sent goes up first.
        QVERIFY(d->save(product(QStringLiteral("p-mine"), QStringLiteral("Mine"), 5), true));
        const backup::RestoreOutcome outcome = backup::importBackup(*d->db(), bytes, QStringLiteral("pw"));
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        // The one pending row is p-mine. The 200 restored rows show only as the mark checked next.
        QCOMPARE(d->pending(), 1);
        QVERIFY(d->db()->resyncPending(d->tenant()));

        m_standin.clearRequests();
        QVERIFY(cycle(*d));
        QCOMPARE(d->engine->state(), SyncEngine::Synced);
        QVERIFY(!d->db()->resyncPending(d->tenant()));
        QCOMPARE(d->pending(), 0);
        // Every row the outbox held for the cloud, sent or not, as the file keeps them.
        SqliteProbe file(d->db()->databasePath());
        // Sent rows stay in the table, so after the cycle it still tells what went up. Keys look
        // like "inventory_item:p-7"; a count of 2 would mean that a row was sent twice, 0 that the
        // paging left it out.
        QHash<QString, int> sent; // entity type + id -> outbox rows
        for (const QString &key :
             file.column(QStringLiteral("SELECT entity_type || ':' || entity_id FROM sync_outbox WHERE tenant_id = ?;"),
                         {d->tenant()}))
            ++sent[key];
        const QStringList order = file.column(
            QStringLiteral("SELECT entity_id FROM sync_outbox WHERE tenant_id = ? ORDER BY id LIMIT 1;"), {d->tenant()});
        // Rows get rising ids as they are queued, so the smallest id belongs to what was queued
        // first: the desk's own product, ahead of all restored ones.
        QCOMPARE(order, QStringList{QStringLiteral("p-mine")});
        for (int i = 0; i < 130; ++i)
            QCOMPARE(sent.value(QStringLiteral("inventory_item:p-%1").arg(i)), 1);
        for (int i = 0; i < 70; ++i)
            QCOMPARE(sent.value(QStringLiteral("document:doc-%1").arg(i)), 1);
        // Pages of the push's size: more pushes than one.
        int pushes = 0;
        for (const QJsonValue &request : m_standin.requests())
            if (request.toObject().value(QStringLiteral("path")).toString().endsWith(QLatin1String("/sync/push"))) ++pushes;
        // A lower bound, counted over the 200 restored rows alone. The desk's own product and
        // pages that aren't full can only add pushes.
        QVERIFY2(pushes >= 200 / SyncEngine::kPushBatchSize, qPrintable(QString::number(pushes)));
    }

    void handshakeCannotChangeTheBusiness_data()
    {
        QTest::addColumn<bool>("sameTenant");
        QTest::addRow("names another business") << false;
        QTest::addRow("describes this business") << true;
    }
    void handshakeCannotChangeTheBusiness()
    {
        QFETCH(bool, sameTenant);
        auto d = signedInDesk();
        QVERIFY(d);
        const QString tenant = d->tenant();
        // Taken before the cycle, since the handshake will claim the owner role and every
        // permission for this user.
        const UserProfile userBefore = d->db()->loadUserProfile();
        // The reply tries several things at once: a foreign id, a new name, demo flags and wider
        // permissions. The same content is sent with the right id in the other row, which
        // separates what the id decides from what is refused in any case.
        const QJsonObject handshake{
            {QStringLiteral("tenant"),
             QJsonObject{
                 {QStringLiteral("id"), sameTenant ? tenant : QStringLiteral("tenant-of-someone-else")},
                 {QStringLiteral("name"), QStringLiteral("Renamed Traders")},
                 {QStringLiteral("is_demo"), true},
                 {QStringLiteral("demo_epoch_timestamp"), QStringLiteral("1700000000")}}},
            {QStringLiteral("user"),
             QJsonObject{{QStringLiteral("role"), QStringLiteral("owner")},
                         {QStringLiteral("permissions"), QJsonArray{QStringLiteral("*")}}}}};
        QVERIFY(m_standin.addReply(path("/sync/handshake"), 200,
                                   compact(QJsonObject{{QStringLiteral("handshake"), handshake}}),
                                   QStringLiteral("application/json"), 1));
        QVERIFY(cycle(*d));
        const TenantProfile after = d->db()->loadTenantProfile();
        QCOMPARE(after.id, tenant);
        // The name is accepted only from a handshake that speaks of this business. With a foreign
        // id it stays what it was, and the demo flags and the permissions are refused in both
        // cases.
        QCOMPARE(after.name, sameTenant ? QStringLiteral("Renamed Traders") : QStringLiteral("Sync Traders"));
        QVERIFY(!after.is_demo);
        QVERIFY(after.demo_epoch_timestamp.isEmpty());
        QCOMPARE(d->db()->loadUserProfile().permissions, userBefore.permissions);
        QCOMPARE(d->db()->currentTenantId(), tenant);
    }

    // ---- exchange rates ----

    void ratesMustBeRates()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        // Of seven entries two can be used: USD, whose rate is a number written as text, and TZS.
        // The others lack a rate or a currency, are negative, hold a word, or aren't objects. Each
        // is skipped by itself, so a bad entry doesn't cost the good ones.
        QVERIFY(m_standin.addReply(path("/sync/fx-rates"), 200,
                                   "{\"rates\":[{\"target_currency\":\"USD\",\"rate\":\"0.0077\"},{\"target_"
                                   "currency\":\"EUR\"},{\"rate\":2},"
                                   "{\"target_currency\":\"GBP\",\"rate\":-1},{\"target_currency\":\"UGX\","
                                   "\"rate\":\"lots\"},\"junk\","
                                   "{\"target_currency\":\"TZS\",\"rate\":20.4}]}",
                                   QStringLiteral("application/json"), 1));
        QVERIFY(cycle(*d));
        QCOMPARE(d->engine->state(), SyncEngine::Synced);
        QMap<QString, double> rates;
        for (const FxRate &rate : d->db()->listFxRates(QStringLiteral("KES"))) {
            rates.insert(rate.target_currency, rate.rate);
            QVERIFY2(!rate.cached_at.contains(QLatin1Char('.')), "cached in whole seconds");
        }
        // A QMap hands out its keys in sorted order, so the expected list is alphabetical.
        QCOMPARE(rates.keys(), (QStringList{QStringLiteral("TZS"), QStringLiteral("USD")}));
        QCOMPARE(rates.value(QStringLiteral("USD")), 0.0077);
    }

    void cloudRatesAreCachedForTheBaseCurrency()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        QVERIFY(cycle(*d));
        bool usd = false;
        for (const FxRate &rate : d->db()->listFxRates(QStringLiteral("KES")))
            if (rate.target_currency == QLatin1String("USD")) {
                usd = true;
                QVERIFY(qAbs(rate.rate - 1.0 / 129.5) < 1e-9);
            }
        QVERIFY(usd);
    }

    void failedRatesStillEndSynced()
    {
        auto d = signedInDesk();
        QVERIFY(d);
        // The rates come after the pull, whose result already stands, so their failure doesn't
        // turn the state to Paused.
        QVERIFY(m_standin.addReply(path("/sync/fx-rates"), 500, "{}"));
        QVERIFY(cycle(*d));
        QCOMPARE(d->engine->state(), SyncEngine::Synced);
        QVERIFY(d->db()->listFxRates(QStringLiteral("KES")).empty());
    }

    // ---- two desks ----

    // Two desks of one business hold the same stored customers, owing
    // opening debts no journal carries yet (as a copy of an older shop
    // holds them). Each desk carries the debts into its books when it opens,
    // and the pull brings the other desk's journals too: each debt is in
    // 1100 once on both, whichever desk's journal came first.
    void openingDebtsCarriedOverOnTwoDesksAreBookedOnce_data()
    {
        // The flag decides what the second desk does first: carry over its own debts, or pull the
        // first desk's journals for the same debts.
        QTest::addColumn<bool>("otherArrivesFirst");
        QTest::newRow("both carry them over") << false;
        QTest::newRow("the other desk's journals arrive first") << true;
    }
    void openingDebtsCarriedOverOnTwoDesksAreBookedOnce()
    {
        QFETCH(bool, otherArrivesFirst);
        Owner owner;
        auto a = signedInDesk(&owner);
        QVERIFY(a);
        auto b = desk(owner, login(owner));
        QVERIFY(b);
        for (Desk *d : {a.get(), b.get()}) {
            for (const auto &[id, name, debt] : {std::tuple{"c-wanjiru", "Wanjiru", 1000.0},
                                                  std::tuple{"c-baraka", "Baraka", 250.0}}) {
                Customer c;
                c.id = QLatin1String(id);
                c.tenant_id = d->tenant();
                c.name = QLatin1String(name);
                // Not queued, so the customers themselves don't travel; what passes between the
                // desks is the journals.
                QVERIFY(d->db()->saveCustomer(c, false));
                // As an older build left them: the debt on the row, in no journal.
                SqliteProbe raw(d->db()->databasePath());
                QVERIFY(raw.exec(QStringLiteral("UPDATE customers SET opening_debt = %1 WHERE id = '%2';")
                                     .arg(debt)
                                     .arg(c.id)));
            }
            QVERIFY(d->db()->listJournalEntries(d->tenant()).empty());
        }
        // Closes and reopens the vault, since opening it is what carries the debts into the books.
        // Engine and client hold pointers to the old vault, so they are released before it and
        // built anew on the new one.
        const auto reopen = [this](Desk &d) {
            const QString tenant = d.tenant();
            d.engine.reset();
            d.api.reset();
            d.vault.recreate();
            QVERIFY2(d.vault.open().isEmpty(), qPrintable(d.vault.lastError));
            // The reopened vault must still hold the same signed-in business, or the rest of the
            // test would look at other books.
            QCOMPARE(d.tenant(), tenant);
            d.api = std::make_unique<ApiClient>(d.db());
            d.engine = std::make_unique<SyncEngine>(d.db(), d.api.get());
        };
        reopen(*a);
        QVERIFY(cycle(*a));
        // In the first branch the journals of a are already in b's books when b opens again, and b
        // must not book them a second time. In the other, b has booked its own when those of a
        // come in.
        if (otherArrivesFirst) {
            QVERIFY(cycle(*b));
            reopen(*b);
        } else {
            reopen(*b);
            QVERIFY(cycle(*b));
        }
        // One more round on each desk lets a receive what b sent and b whatever followed, so both
        // are compared in their final state.
        QVERIFY(cycle(*a));
        QVERIFY(cycle(*b));
        for (Desk *d : {a.get(), b.get()}) {
            QCOMPARE(d->engine->state(), SyncEngine::Synced);
            const BooksSnapshot books = BooksSnapshot::take(*d->db(), d->tenant());
            // 1000 and 250 make 1250. Debts booked twice would give 2500 here and in 3000, the
            // other side of the entries.
            QCOMPARE(books.balance(QStringLiteral("1100")), 1250.0);
            QCOMPARE(books.balance(QStringLiteral("3000")), 1250.0);
            int carried = 0;
            for (const JournalEntry &e : d->db()->listJournalEntries(d->tenant()))
                carried += e.source == QLatin1String("opening_debt");
            // One journal for each of the two customers; four would mean that each desk kept its
            // own next to the other's.
            QCOMPARE(carried, 2);
        }
    }

    // A large answer that comes in pieces, with pauses, cut inside a row,
    // inside a UTF-8 character and inside a number, lands exactly what the
    // same answer sent at once lands; one that breaks off midway lands
    // nothing and keeps the cursor.
    void aPageArrivingInPiecesLandsAsWhole_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("breaksOff");
        QTest::newRow("of declared length") << false << false;
        QTest::newRow("in chunks") << true << false;
        QTest::newRow("of declared length, broken off") << false << true;
        QTest::newRow("in chunks, broken off") << true << true;
    }
    void aPageArrivingInPiecesLandsAsWhole()
    {
        QFETCH(bool, chunked);
        QFETCH(bool, breaksOff);
        // Large enough to be taken as its bytes rather than parsed whole.
        QJsonArray items;
        // The names contain characters of two and three bytes in UTF-8, and the prices have
        // fractions a double holds exactly, such as 1234.25 and 987.125. A byte lost or doubled at
        // a cut would therefore show in the comparison.
        for (int i = 0; i < 8000; ++i)
            items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("p%1").arg(i)},
                                     {QStringLiteral("name"), QStringLiteral("Café crème n°%1 — grand ☕").arg(i)},
                                     {QStringLiteral("sku"), QStringLiteral("SKU-%1").arg(i)},
                                     {QStringLiteral("barcode"), QStringLiteral("40%1").arg(100000 + i)},
                                     {QStringLiteral("unit_price"), 1234.25 + i},
                                     {QStringLiteral("cost_price"), 987.125 + i},
                                     {QStringLiteral("stock_qty"), 31 + i % 17}});
        const QJsonArray journals = journalRows(30);
        const QByteArray body = compact(QJsonObject{{QStringLiteral("inventory_items"), items},
                                                    {QStringLiteral("journal_entries"), journals},
                                                    {QStringLiteral("server_time"),
                                                     QStringLiteral("2030-01-01T00:00:00.000Z")}});
        // A smaller body would be taken the other way, and the cuts would then prove nothing about
        // the reading of large answers.
        QVERIFY(body.size() > ApiClient::kParseOnWorkerBytes);
        // Holds no blank line yet. Each server adds its own way of telling the length, and with it
        // the end of the headers.
        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";

        // The same answer at once.
        HostileServer atOnce(pullInPieces(ok + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n",
                                          {body}));
        QVERIFY(atOnce.listening);
        const Landed whole = landedFrom(atOnce);
        // The undivided answer is checked against known values first; after that it serves as the
        // measure for the divided one.
        QCOMPARE(whole.state, SyncEngine::Synced);
        QCOMPARE(whole.products.size(), items.size());
        QCOMPARE(whole.journals, journals.size());
        QCOMPARE(whole.cursor, QStringLiteral("2030-01-01T00:00:00.000Z"));

        // Cut inside the 2,000th row's name, inside the UTF-8 of a later
        // one's "é", and inside the digits of a price after that.
        const qsizetype inRow = body.indexOf("\"name\":\"Caf", body.indexOf("\"p1999\"")) + 4;
        // These offsets rely on compact JSON with its keys in sorted order, so a row's name and
        // price come after its id. One byte on from the match splits the two bytes of "é".
        // "unit_price": takes 13 bytes, so 15 lands two digits into the price: 5234.25 of p4000 is
        // cut into 52 and 34.25.
        const qsizetype inCharacter = body.indexOf("\xc3\xa9", body.indexOf("\"p3000\"")) + 1;
        const qsizetype inNumber = body.indexOf("\"unit_price\":", body.indexOf("\"p4000\"")) + 15;
        // A search that finds nothing gives -1, and this check would then fail rather than let the
        // body be cut at some meaningless place.
        QVERIFY(inRow > 4 && inCharacter > inRow && inNumber > inCharacter);
        // Seven marks give six pieces. The last cut, 40 bytes before the end, falls just after the
        // opening quote of the server_time key, so the cursor arrives in a piece of its own.
        const qsizetype cuts[] = {0, inRow / 2, inRow, inCharacter, inNumber, body.size() - 40, body.size()};
        QList<QByteArray> pieces;
        for (std::size_t i = 1; i < std::size(cuts); ++i) {
            const QByteArray piece = body.mid(cuts[i - 1], cuts[i] - cuts[i - 1]);
            // A chunk is its size in hexadecimal, the bytes, and a line end after each. The chunk
            // borders thus lie exactly on the cuts.
            pieces << (chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece);
        }
        // Broken off: the last pieces (and the chunks' end) never come.
        if (breaksOff)
            pieces = pieces.mid(0, 4);
        else if (chunked)
            pieces << "0\r\n\r\n";
        // The declared length is that of the whole body even when the pieces stop early, so the
        // close that follows leaves the answer visibly short.
        HostileServer inPieces(pullInPieces(
            ok + (chunked ? QByteArray("Transfer-Encoding: chunked\r\n\r\n")
                          : "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"),
            pieces));
        QVERIFY(inPieces.listening);
        const Landed landed = landedFrom(inPieces);
        if (breaksOff) {
            // The four pieces that did arrive hold some thousands of complete products. None of
            // them may be stored, because the answer never reached its end or its server time.
            QCOMPARE(landed.state, SyncEngine::Paused);
            QCOMPARE(landed.products, QStringList());
            QCOMPARE(landed.journals, 0);
            QCOMPARE(landed.cursor, QString());
            return;
        }
        QCOMPARE(landed.state, SyncEngine::Synced);
        // Compared row by row with the undivided landing, so a product damaged at a cut fails here
        // even though the count would be right.
        QCOMPARE(landed.products, whole.products);
        QCOMPARE(landed.journals, whole.journals);
        QCOMPARE(landed.cursor, whole.cursor);
    }

    void twoDesksSeeEachOthersProductEdits()
    {
        Owner owner;
        auto a = signedInDesk(&owner);
        QVERIFY(a);
        auto b = desk(owner, login(owner));
        QVERIFY(b);
        QVERIFY(a->save(product(QStringLiteral("p-shared"), QStringLiteral("Milk 500ml"), 65), true));
        QVERIFY(cycle(*a));
        QVERIFY(cycle(*b));
        InventoryItem seen;
        QVERIFY(findItem(*b, QStringLiteral("p-shared"), &seen));
        QCOMPARE(seen.unit_price, 65.0);
        // The edit is made on the copy this desk pulled, so the whole record is saved again with
        // only its price changed.
        seen.unit_price = 70;
        QVERIFY(b->save(seen, true));
        // The second desk sends its edit without a full cycle, as a desk does right after a save;
        // the first desk learns of it in its next pull.
        b->engine->pushPendingChangesNow();
        QVERIFY(settle(*b->engine));
        QCOMPARE(b->pending(), 0);
        QVERIFY(cycle(*a));
        QVERIFY(findItem(*a, QStringLiteral("p-shared"), &seen));
        // The first desk's own save was confirmed long before, so no unsent edit guards its 65 and
        // the newer 70 replaces it.
        QCOMPARE(seen.unit_price, 70.0);
        // What a desk pulled does not go back up from it.
        QCOMPARE(a->pending(), 0);
    }
};

// Supplies main() with an application object, whose event loop carries the network replies and
// timers. The moc file is included after it because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestSyncEngine)
#include "tst_syncengine.moc"
