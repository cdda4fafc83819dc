// What a paired device or another till may make the LAN host keep: texts
// within their fields, numbers finite and within the vault's bound, lists
// that stop growing, and a stock change or commit sent twice applied once.
// Each refusal is checked on loopback through the route a peer would use,
// and checked to have stored nothing.
#include "LanTestKit.h"

#include "records/Products.h"
#include "records/StaffActivity.h"
#include "records/ValueBounds.h"
#include "services/lan/LanCaptures.h"
#include "services/lan/LanCluster.h"
#include "services/lan/LanDevices.h"
#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanQueue.h"
#include "vault/SqlHelpers.h"
#include "vault/WriteScope.h"

#include <QJsonArray>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Plain ASCII, so the length in characters is also the length in UTF-8 bytes; the payload tests
// rely on that.
QString chars(int n)
{
    return QString(n, QLatin1Char('x'));
}

// One stock change for product i1 as a device sends it. Fields in `extra` land on the mutation
// itself, except "payload_op_id", a key known to this helper alone, which becomes "op_id" inside
// the payload.
QJsonObject stockChange(double delta, const QJsonObject &extra = {})
{
    QJsonObject payload{{QStringLiteral("item_id"), QStringLiteral("i1")}, {QStringLiteral("delta"), delta}};
    QJsonObject m{{QStringLiteral("entity_type"), QStringLiteral("inventory_adjustment")},
                  {QStringLiteral("payload"), payload}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (it.key() == QLatin1String("payload_op_id")) {
            payload.insert(QStringLiteral("op_id"), it.value());
            // `m` holds a copy of the payload made earlier, so the changed payload has to be put
            // in again or the id would be lost.
            m.insert(QStringLiteral("payload"), payload);
        } else {
            m.insert(it.key(), it.value());
        }
    }
    return m;
}

// A staff check-in. The caller gives the whole payload, so a row can break one field, such as
// "staff_name" or "opening_float".
QJsonObject checkIn(const QJsonObject &payload)
{
    return QJsonObject{{QStringLiteral("entity_type"), QStringLiteral("attendance")},
                       {QStringLiteral("operation"), QStringLiteral("check_in")},
                       {QStringLiteral("payload"), payload}};
}

// The body /api/lan/sync takes: a list of mutations under one key.
QJsonObject syncBody(const QJsonArray &mutations)
{
    return QJsonObject{{QStringLiteral("mutations"), mutations}};
}

// A host with one product (i1, 3 in stock), an opening float of 100 and an
// approved terminal till-2.
struct Shop : LanHost {
    // The stock of 3 and the float of 100 are the figures the tests count from: a change of 5
    // gives 8, and a refused one must leave both as they are.
    Shop()
    {
        InventoryItem item;
        item.id = QStringLiteral("i1");
        item.tenant_id = QStringLiteral("acme");
        item.name = QStringLiteral("Sugar");
        item.stock_qty = 3;
        vault()->saveInventoryItem(item, false);
        vault()->setOpeningFloat(100);
        // Registering and approving are two steps. The commits in these tests come from till-2, so
        // it is approved here before any of them runs.
        registerLanTerminal(vault(), QStringLiteral("till-2"), QString(), QString(), QString(), QString(),
                            QStringLiteral("127.0.0.1"));
        setLanTerminalStatus(vault(), QStringLiteral("till-2"), QStringLiteral("approved"));
    }
    // Reads the product afresh from the vault. If i1 is not listed the result is -1, which no test
    // expects, so a lost product shows up as a failure.
    double stock() const
    {
        for (const InventoryItem &item : vault()->listInventoryItems(QStringLiteral("acme"), false))
            if (item.id == QLatin1String("i1")) return item.stock_qty;
        return -1;
    }
    // Everything a route could have stored, in one line to compare.
    QString stored() const
    {
        // Taken before and after a request and compared as text. The commit number is part of it
        // so that an operation that changed no list but was still entered in the log is caught as
        // well.
        return QStringLiteral("queue %1, captures %2, sensors %3, terminals %4, shifts %5, commits %6, "
                              "stock %7, float %8")
            .arg(loadServiceQueue(vault()).size())
            .arg(loadRecentCaptures(vault()).size())
            .arg(loadIotSensors(vault()).size())
            .arg(loadLanTerminals(vault()).size())
            .arg(vault()->listAttendances(QStringLiteral("acme")).size())
            .arg(edgeClusterSeq(vault()))
            .arg(stock())
            .arg(vault()->openingFloat());
    }
};

// A commit from till-2 for the HTTP route. The operation id is given by the caller, because a
// repeated id would be answered as a duplicate.
QJsonObject commitBody(const QString &op, const QString &entity, const QJsonObject &payload)
{
    return QJsonObject{{QStringLiteral("terminal_id"), QStringLiteral("till-2")},
                       {QStringLiteral("op_id"), op},
                       {QStringLiteral("entity_type"), entity},
                       {QStringLiteral("payload"), payload}};
}

} // namespace

// Makes the enum usable as a QVariant, which the `scope` column of refusedInput_data() needs. It
// has to stand outside any namespace.
Q_DECLARE_METATYPE(solvanta::LanKeyScope)

class TestLanBounds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<LanKeyScope>(); }

    // Input a route cannot keep is refused with its status and the
    // {"ok": false, "error"} reply, and nothing of it is stored.
    void refusedInput_data()
    {
        // Each row is one POST: the path, the body, the scope of the key it is sent with and the
        // status expected. A text, list or payload that is too long gives 413, a number beyond the
        // bound 400.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<LanKeyScope>("scope");
        QTest::addColumn<int>("status");

        // The loop runs up to and including the limit, so this holds one field more than allowed.
        // Each value is a single letter, so only the number of fields can be the reason for the
        // refusal.
        QJsonObject manyFields;
        for (int i = 0; i <= kMaxCaptureFields; ++i)
            manyFields.insert(QStringLiteral("f%1").arg(i), QStringLiteral("v"));

        // 1 << 20 is 1,048,576 characters, far past the field. The rows after it mostly go one
        // character over, the smallest excess that must be refused.
        QTest::newRow("kiosk ticket, a megabyte of name")
            << QByteArray("/api/lan/queue/ticket") << QJsonObject({{"customer_name", chars(1 << 20)}})
            << LanKeyScope::Display << 413;
        QTest::newRow("kiosk ticket, long department")
            << QByteArray("/api/lan/queue/ticket") << QJsonObject({{"department", chars(kLabelChars + 1)}})
            << LanKeyScope::Display << 413;
        QTest::newRow("counter call, long service point")
            << QByteArray("/api/lan/queue/call") << QJsonObject({{"service_point", chars(kLabelChars + 1)}})
            << LanKeyScope::Owner << 413;
        // The raw text is acceptable, so the refusal must come from the source device. Other rows
        // likewise pair one bad field with good ones.
        QTest::newRow("capture, long source device")
            << QByteArray("/api/lan/capture") << QJsonObject({{"raw_text", "KBA 123C"}, {"source_device", chars(kNameChars + 1)}})
            << LanKeyScope::Capture << 413;
        QTest::newRow("capture, long field")
            << QByteArray("/api/lan/capture")
            << QJsonObject({{"raw_text", "KBA 123C"}, {"fields", QJsonObject({{"note", chars(kCaptureFieldChars + 1)}})}})
            << LanKeyScope::Capture << 413;
        QTest::newRow("capture, too many fields")
            << QByteArray("/api/lan/capture") << QJsonObject({{"raw_text", "KBA 123C"}, {"fields", manyFields}})
            << LanKeyScope::Capture << 413;
        // 1e300 is a finite double that JSON carries without loss, so a check for infinity alone
        // would let it through.
        QTest::newRow("capture, numeric field beyond the bound")
            << QByteArray("/api/lan/capture") << QJsonObject({{"raw_text", "KBA 123C"}, {"fields", QJsonObject({{"total", 1e300}})}})
            << LanKeyScope::Capture << 400;
        QTest::newRow("capture, long text")
            << QByteArray("/api/lan/capture") << QJsonObject({{"raw_text", chars(kCaptureTextChars + 1)}})
            << LanKeyScope::Capture << 413;
        QTest::newRow("sensor, long name")
            << QByteArray("/api/lan/iot/reading") << QJsonObject({{"device_id", "probe-1"}, {"name", chars(kNameChars + 1)}})
            << LanKeyScope::Device << 413;
        QTest::newRow("sensor, long device id")
            << QByteArray("/api/lan/iot/reading") << QJsonObject({{"device_id", chars(kIdChars + 1)}}) << LanKeyScope::Device
            << 413;
        QTest::newRow("sensor, reading beyond the bound")
            << QByteArray("/api/lan/iot/reading") << QJsonObject({{"device_id", "probe-1"}, {"value", 1e308}})
            << LanKeyScope::Device << 400;
        // A negative number, so the bound must hold on both sides of zero.
        QTest::newRow("sensor, threshold beyond the bound")
            << QByteArray("/api/lan/iot/reading") << QJsonObject({{"device_id", "probe-1"}, {"min_threshold", -1e300}})
            << LanKeyScope::Device << 400;
        QTest::newRow("plate camera, long name")
            << QByteArray("/api/lan/iot/anpr") << QJsonObject({{"plate", "KBA 123C"}, {"camera_name", chars(kNameChars + 1)}})
            << LanKeyScope::Device << 413;
        // till-9 is not registered yet, so accepting it would raise the terminal count in
        // stored().
        QTest::newRow("terminal, long name")
            << QByteArray("/api/lan/cluster/register")
            << QJsonObject({{"terminal_id", "till-9"}, {"terminal_name", chars(kNameChars + 1)}}) << LanKeyScope::Owner << 413;
        // The bad check-in stands before a good stock change. The route refuses the body as a
        // whole, so the stock must still be 3 and not 4.
        QTest::newRow("sync, long staff name")
            << QByteArray("/api/lan/sync")
            << syncBody({checkIn(QJsonObject({{"staff_name", chars(kNameChars + 1)}})), stockChange(1)})
            << LanKeyScope::Owner << 413;
        // The other order: the good change comes first, and it must not remain applied when the
        // second one is refused.
        QTest::newRow("sync, stock change of 1e308")
            << QByteArray("/api/lan/sync") << syncBody({stockChange(1), stockChange(1e308)}) << LanKeyScope::Owner
            << 400;
        // The float must still be 100 and no shift may have been opened, though the check-in is
        // otherwise plain.
        QTest::newRow("sync, opening float of 1e308")
            << QByteArray("/api/lan/sync") << syncBody({checkIn(QJsonObject({{"opening_float", 1e308}}))})
            << LanKeyScope::Owner << 400;
        // The note alone is as long as the whole payload may be. The {"note":""} around it adds 11
        // bytes and takes it over.
        QTest::newRow("commit, payload too large")
            << QByteArray("/api/lan/cluster/commit")
            << commitBody(QStringLiteral("c1"), QStringLiteral("queue_call"),
                          QJsonObject({{"note", chars(kClusterPayloadBytes)}}))
            << LanKeyScope::Owner << 413;
        QTest::newRow("commit, long customer name")
            << QByteArray("/api/lan/cluster/commit")
            << commitBody(QStringLiteral("c2"), QStringLiteral("queue_issue"),
                          QJsonObject({{"customer_name", chars(kNameChars + 1)}}))
            << LanKeyScope::Owner << 413;
        // The same bound as in the sync rows, reached by the other route: a commit must not be a
        // way round it.
        QTest::newRow("commit, stock change beyond the bound")
            << QByteArray("/api/lan/cluster/commit")
            << commitBody(QStringLiteral("c3"), QStringLiteral("inventory_adjustment"),
                          QJsonObject({{"item_id", "i1"}, {"delta", 1e300}}))
            << LanKeyScope::Owner << 400;
    }

    void refusedInput()
    {
        QFETCH(QByteArray, path);
        QFETCH(QJsonObject, body);
        QFETCH(LanKeyScope, scope);
        QFETCH(int, status);
        Shop shop;
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        // Taken after the Shop is set up, so its own product, float and terminal are part of both
        // sides of the comparison.
        const QString before = shop.stored();
        // A refused ticket or capture must not be announced inside the program either, so both
        // signals are watched from before the call.
        QSignalSpy queue(shop.server.get(), &LanSyncServer::queueUpdated);
        QSignalSpy captures(shop.server.get(), &LanSyncServer::captureReceived);
        const RawReply reply = shop.call("POST", path, body, scope);
        QCOMPARE(reply.status, status);
        // Compared as a QJsonValue and not through toBool(): a reply without "ok" would read as
        // false there, while here it is undefined and fails.
        QCOMPARE(reply.json().value(QStringLiteral("ok")), QJsonValue(false));
        QVERIFY(!reply.json().value(QStringLiteral("error")).toString().isEmpty());
        // The reply names the field; it never echoes what was sent.
        QVERIFY(reply.body.size() < 200);
        QCOMPARE(shop.stored(), before);
        QCOMPARE(queue.count(), 0);
        QCOMPARE(captures.count(), 0);
    }

    // Texts as long as their field keeps are stored whole.
    void textsAtTheirBoundAreKept()
    {
        Shop shop;
        // The counterpart to refusedInput(): exactly at the limit, where those rows go one past
        // it. Together they pin the bound from both sides.
        const QString name = chars(kNameChars);
        const RawReply ticket = shop.call(
            "POST", "/api/lan/queue/ticket",
            QJsonObject{{QStringLiteral("customer_name"), name}, {QStringLiteral("department"), chars(kLabelChars)}},
            LanKeyScope::Display);
        QCOMPARE(ticket.status, 200);
        // The queue was empty, so the front entry is this ticket. Comparing the whole text shows
        // that it was not cut short.
        QCOMPARE(loadServiceQueue(shop.vault()).front().customer_name, name);
        QJsonObject fields;
        // Runs to just below the limit, so the capture has exactly as many fields as allowed, each
        // at its full length.
        for (int i = 0; i < kMaxCaptureFields; ++i)
            fields.insert(QStringLiteral("f%1").arg(i), chars(kCaptureFieldChars));
        const RawReply capture =
            shop.call("POST", "/api/lan/capture",
                      QJsonObject{{QStringLiteral("raw_text"), QStringLiteral("KBA 123C")},
                                  {QStringLiteral("fields"), fields},
                                  {QStringLiteral("source_device"), name}},
                      LanKeyScope::Capture);
        QCOMPARE(capture.status, 200);
        const auto stored = loadRecentCaptures(shop.vault());
        QCOMPARE(stored.front().source_device, name);
        QCOMPARE(stored.front().parsed_fields.value(QStringLiteral("f0")).toString(), chars(kCaptureFieldChars));
    }

    // A stock change carrying an operation id applies once however often it
    // is sent; one without keeps the old behaviour.
    void stockChangeAppliesOnce_data()
    {
        // `idPlace` is passed to stockChange() as its extra fields, and `afterTwo` is the stock
        // after sending the same body twice. From 3, a change of 5 applied once gives 8 and
        // applied twice gives 13.
        QTest::addColumn<QJsonObject>("idPlace");
        QTest::addColumn<double>("afterTwo");
        QTest::newRow("id on the element") << QJsonObject{{QStringLiteral("op_id"), QStringLiteral("op-7")}} << 8.0;
        QTest::newRow("id in the payload")
            << QJsonObject{{QStringLiteral("payload_op_id"), QStringLiteral("op-7")}} << 8.0;
        QTest::newRow("no id") << QJsonObject() << 13.0;
    }

    void stockChangeAppliesOnce()
    {
        QFETCH(QJsonObject, idPlace);
        QFETCH(double, afterTwo);
        Shop shop;
        // Built once and sent twice unchanged, as a device would do that never got the first
        // answer.
        const QJsonObject body = syncBody({stockChange(5, idPlace)});
        const QJsonObject first = shop.call("POST", "/api/lan/sync", body).json();
        QCOMPARE(first.value(QStringLiteral("applied_mutations")).toInt(), 1);
        QCOMPARE(shop.stock(), 8.0);
        const QJsonObject second = shop.call("POST", "/api/lan/sync", body).json();
        QCOMPARE(shop.stock(), afterTwo);
        // An expected stock of 8 means the second sending had no effect, so it must be counted
        // under "duplicate_mutations" and not under "applied_mutations".
        const bool once = afterTwo == 8.0;
        QCOMPARE(second.value(QStringLiteral("applied_mutations")).toInt(), once ? 0 : 1);
        QCOMPARE(second.value(QStringLiteral("duplicate_mutations")).toInt(), once ? 1 : 0);
    }

    // A stock change refused by the vault (no such product) leaves its id
    // unfiled, so the same id applies once the product exists.
    void refusedChangeKeepsItsIdFree()
    {
        Shop shop;
        // stockChange() writes i1, so the payload is taken out, pointed at i2 and put back;
        // toObject() returns a copy, and changing that alone would not reach `m`.
        QJsonObject m = stockChange(2, QJsonObject{{QStringLiteral("op_id"), QStringLiteral("op-9")}});
        QJsonObject payload = m.value(QStringLiteral("payload")).toObject();
        payload.insert(QStringLiteral("item_id"), QStringLiteral("i2"));
        m.insert(QStringLiteral("payload"), payload);
        // i2 does not exist yet. Had the id been filed here all the same, the change could not be
        // applied below.
        QCOMPARE(LanSyncServer::applyMutations(shop.vault(), {m}), 0);
        InventoryItem item;
        item.id = QStringLiteral("i2");
        item.tenant_id = QStringLiteral("acme");
        item.name = QStringLiteral("Salt");
        QVERIFY(shop.vault()->saveInventoryItem(item, false));
        QCOMPARE(LanSyncServer::applyMutations(shop.vault(), {m}), 1);
        // Now the id is filed, so a third sending of the same change does nothing.
        QCOMPARE(LanSyncServer::applyMutations(shop.vault(), {m}), 0);
    }

    // The relay's list applies what it can and names what it refused.
    void relayListReportsRefusals()
    {
        Shop shop;
        // Receives what was refused and why, while the return value counts only what was applied.
        LanMutationOutcome outcome;
        // Unlike the sync route, which refuses a whole body for one bad entry, this call judges
        // each mutation by itself: the change of 1e308 is refused, the change of 2 applied, the
        // long staff name refused.
        const int applied = LanSyncServer::applyMutations(
            shop.vault(), {stockChange(1e308), stockChange(2), checkIn({{QStringLiteral("staff_name"), chars(kNameChars + 1)}})},
            QStringLiteral("cloud relay"), &outcome);
        QCOMPARE(applied, 1);
        // 3 + 2: the good change counts although it stands between two refused ones.
        QCOMPARE(shop.stock(), 5.0);
        QCOMPARE(outcome.refused.size(), 2);
        // The refusals keep the order of the list, so the stock change comes first and the staff
        // name second.
        QVERIFY(outcome.refused.at(0).contains(QLatin1String("stock change"), Qt::CaseInsensitive));
        QVERIFY(outcome.refused.at(1).contains(QLatin1String("staff name"), Qt::CaseInsensitive));
        QVERIFY(shop.vault()->listAttendances(QStringLiteral("acme")).empty());
    }

    // Operation ids an earlier build kept in its list still count, and the
    // list leaves the settings once moved.
    void storedOperationIdsAreTakenOver()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // The setting's name ends in the tenant id, here the acme that Shop uses.
        const QString key = QStringLiteral("edge_cluster_op_ids_acme");
        // The entry is stamped with the vault's present time, so it lies within the 30 days an id
        // is remembered and is not dropped for its age.
        QVERIFY(v->writeSecureValue(
            key, QStringLiteral("[{\"op_id\":\"old-1\",\"seq\":4,\"at\":\"%1\"}]").arg(v->nowIso())));
        // queue_issue would add a ticket if it ran, so the empty queue checked at the end proves
        // that the old id stopped it.
        const QJsonObject again =
            commitClusterOperation(v, QStringLiteral("till-2"), QStringLiteral("old-1"),
                                   QStringLiteral("queue_issue"), QJsonObject(), QString());
        QCOMPARE(again.value(QStringLiteral("duplicate_ignored")).toBool(), true);
        // The answer carries the sequence number filed with the old id and not a new one, so a
        // terminal that asks again learns where its operation stands.
        QCOMPARE(again.value(QStringLiteral("cluster_seq")).toInteger(), 4);
        QVERIFY(v->readSecureValue(key).isEmpty());
        QVERIFY(loadServiceQueue(v).empty());
    }

    // A kiosk asking a full department for a ticket is told why it got none;
    // the reply carries the whole queue's count without reading it.
    void fullQueueRefusesTheKiosk()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // The lowest limit that can be set, so the department fills after few requests.
        QVERIFY(setQueueWaitingLimit(v, kQueueWaitingLimitMin));
        const QJsonObject body{{QStringLiteral("department"), QStringLiteral("Pharmacy")}};
        for (int i = 1; i <= kQueueWaitingLimitMin; ++i) {
            // Each ticket raises the waiting count by one, so the reply to ticket i must say i.
            const QJsonObject r = shop.call("POST", "/api/lan/queue/ticket", body, LanKeyScope::Display).json();
            QCOMPARE(r.value(QStringLiteral("ok")).toBool(), true);
            QCOMPARE(r.value(QStringLiteral("waiting_count")).toInt(), i);
        }
        const RawReply full = shop.call("POST", "/api/lan/queue/ticket", body, LanKeyScope::Display);
        // A full department is an answer and not bad input, so the status is 200 and "ok" tells
        // the kiosk that it got no ticket.
        QCOMPARE(full.status, 200);
        // toBool(true) makes a missing "ok" count as true, so the check fails unless the reply
        // really says false.
        QCOMPARE(full.json().value(QStringLiteral("ok")).toBool(true), false);
        QCOMPARE(full.json().value(QStringLiteral("error")).toString(),
                 queueFullText(QStringLiteral("Pharmacy"), kQueueWaitingLimitMin));
        QCOMPARE(int(loadServiceQueue(v).size()), kQueueWaitingLimitMin);
        // A terminal's ticket for that department is not applied either.
        const QJsonObject committed = commitClusterOperation(v, QStringLiteral("till-2"), QStringLiteral("op-q"),
                                                             QStringLiteral("queue_issue"), body, QString());
        QCOMPARE(committed.value(QStringLiteral("applied")).toInt(), 0);
        QCOMPARE(int(loadServiceQueue(v).size()), kQueueWaitingLimitMin);
    }

    // A phone and a terminal make their operation ids each on its own: the
    // same id from the other one is another operation, applied and answered
    // as such, in either order.
    void phonesAndTerminalsKeepTheirOwnIds_data()
    {
        // Both orders are run because an id filed by the first could otherwise block the second in
        // one direction only.
        QTest::addColumn<bool>("phoneFirst");
        QTest::newRow("phone, then terminal") << true;
        QTest::newRow("terminal, then phone") << false;
    }
    void phonesAndTerminalsKeepTheirOwnIds()
    {
        QFETCH(bool, phoneFirst);
        Shop shop;
        VaultDatabase *v = shop.vault();
        // The two operations share the id op-1 but leave different traces: the phone's adds 5 to
        // the stock, the terminal's adds a ticket.
        const QJsonObject phone = syncBody({stockChange(5, QJsonObject{{QStringLiteral("op_id"), QStringLiteral("op-1")}})});
        // Each call of these lambdas sends the same operation again, so the first call applies it
        // and a later one is a repeat.
        const auto fromPhone = [&] { return shop.call("POST", "/api/lan/sync", phone).json(); };
        const auto fromTerminal = [&] {
            return commitClusterOperation(v, QStringLiteral("till-2"), QStringLiteral("op-1"),
                                          QStringLiteral("queue_issue"), QJsonObject(), QString());
        };
        QJsonObject terminal;
        if (phoneFirst) {
            QCOMPARE(fromPhone().value(QStringLiteral("applied_mutations")).toInt(), 1);
            terminal = fromTerminal();
        } else {
            terminal = fromTerminal();
            QCOMPARE(fromPhone().value(QStringLiteral("applied_mutations")).toInt(), 1);
        }
        QCOMPARE(terminal.value(QStringLiteral("ok")).toBool(), true);
        QCOMPARE(terminal.value(QStringLiteral("duplicate_ignored")).toBool(), false);
        // 1 in both orders, so the phone's change takes no number from the terminals' sequence
        // even when it comes first.
        QCOMPARE(terminal.value(QStringLiteral("cluster_seq")).toInteger(), 1);
        QCOMPARE(int(loadServiceQueue(v).size()), 1);
        QCOMPARE(shop.stock(), 8.0);
        // Each still knows its own again.
        QCOMPARE(fromPhone().value(QStringLiteral("duplicate_mutations")).toInt(), 1);
        QCOMPARE(shop.stock(), 8.0);
        // The repeat is answered with its first number, 1, and adds no second ticket. The phone's
        // repeat above likewise left the stock at 8.
        const QJsonObject again = fromTerminal();
        QCOMPARE(again.value(QStringLiteral("duplicate_ignored")).toBool(), true);
        QCOMPARE(again.value(QStringLiteral("cluster_seq")).toInteger(), 1);
        QCOMPARE(int(loadServiceQueue(v).size()), 1);
    }

    // A phone's id an earlier build filed among the terminals' (no sequence
    // number) moves to the phones' table when the vault opens: it still
    // counts for the phone and no longer for a terminal.
    void phoneIdsFiledAmongTerminalsMoveOut()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        {
            // In a block of its own, so that the write scope has ended before ensureSchema() works
            // on the same vault.
            WriteScope scope(*v);
            QVERIFY(scope.began());
            // Written by SQL to bring about the old state directly. The 0 in `seq` is what marks
            // the row as a phone's, since a terminal's operation has a number from 1 on.
            SqlStatement q(scope.connection(),
                           "INSERT INTO lan_operation_ids(tenant_id, op_id, seq, seen_at) VALUES('acme', 'op-old', 0, ?);");
            q.bind(1, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
            QVERIFY(q.exec());
            QVERIFY(scope.commit());
        }
        // Runs the step that opening the vault would run, without closing it, so the row is moved
        // here.
        QVERIFY(v->ensureSchema());
        const QJsonObject terminal = commitClusterOperation(v, QStringLiteral("till-2"), QStringLiteral("op-old"),
                                                            QStringLiteral("queue_issue"), QJsonObject(), QString());
        // For a terminal the id is free again, so its operation runs and issues a ticket.
        QCOMPARE(terminal.value(QStringLiteral("duplicate_ignored")).toBool(), false);
        QCOMPARE(int(loadServiceQueue(v).size()), 1);
        const QJsonObject phone = shop.call("POST", "/api/lan/sync",
                                            syncBody({stockChange(5, QJsonObject{{QStringLiteral("op_id"), QStringLiteral("op-old")}})}))
                                      .json();
        QCOMPARE(phone.value(QStringLiteral("duplicate_mutations")).toInt(), 1);
        // Still 3 and not 8: the moved id was recognised as the phone's own, and the change was
        // not applied again.
        QCOMPARE(shop.stock(), 3.0);
    }

    // An operation id is remembered for 30 days, then forgotten.
    void operationIdsAgeOut()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        const QDateTime start = QDateTime::currentDateTimeUtc();
        // Ages are counted by the vault's clock, so moving it stands for the days that pass.
        v->setFixedNow(start);
        const auto commit = [&]() {
            return commitClusterOperation(v, QStringLiteral("till-2"), QStringLiteral("op-a"),
                                          QStringLiteral("queue_issue"), QJsonObject(), QString());
        };
        QCOMPARE(commit().value(QStringLiteral("duplicate_ignored")).toBool(), false);
        // Day 29 is within the 30 days, so the same commit is still a repeat.
        v->setFixedNow(start.addDays(29));
        QCOMPARE(commit().value(QStringLiteral("duplicate_ignored")).toBool(), true);
        // The repeat on day 29 does not renew the id: its age counts from the first commit, so on
        // day 31 it is forgotten although it was seen two days before.
        v->setFixedNow(start.addDays(31));
        const QJsonObject late = commit();
        QCOMPARE(late.value(QStringLiteral("duplicate_ignored")).toBool(), false);
        // 2 and not 3: the ignored repeat used up no sequence number.
        QCOMPARE(late.value(QStringLiteral("cluster_seq")).toInteger(), 2);
        v->setFixedNow(QDateTime());
    }

    // The log's payloads stay within their budget: the oldest give theirs
    // up, every entry stays pullable, the newest keep theirs.
    void commitLogKeepsItsPayloadBudget()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // 100 bytes below the limit for one payload, which leaves room for the JSON around the
        // note, so each commit is accepted by itself.
        const QString note = chars(kClusterPayloadBytes - 100);
        // The whole notes that fit the budget, plus four, so the budget is surely exceeded. Were
        // the budget 1000 and a note 300, this would make 3 + 4 = 7 commits with 2100 bytes of
        // notes, and the oldest would have to give theirs up.
        const int commits = kClusterLogPayloadBudget / (kClusterPayloadBytes - 100) + 4;
        for (int i = 1; i <= commits; ++i) {
            const QJsonObject r = commitClusterOperation(
                v, QStringLiteral("till-2"), QStringLiteral("op-%1").arg(i), QStringLiteral("queue_call"),
                QJsonObject{{QStringLiteral("note"), note}}, QString());
            QCOMPARE(r.value(QStringLiteral("ok")).toBool(), true);
        }
        // Asking from 0 returns the log from its first entry.
        const QJsonArray events = clusterEventsSince(v, 0).value(QStringLiteral("events")).toArray();
        QCOMPARE(events.size(), commits);
        // The sequence must run from 1 without a gap, so a terminal that catches up can tell that
        // it missed nothing even where a payload is gone.
        for (int i = 0; i < commits; ++i)
            QCOMPARE(events.at(i).toObject().value(QStringLiteral("seq")).toInteger(), i + 1);
        const QJsonObject first = events.first().toObject();
        // The flag lets a reader tell a payload that was given up from one that was empty when it
        // was committed.
        QCOMPARE(first.value(QStringLiteral("payload_dropped")).toBool(), true);
        QVERIFY(first.value(QStringLiteral("payload")).toObject().isEmpty());
        QCOMPARE(events.last().toObject().value(QStringLiteral("payload")).toObject().value(QStringLiteral("note")),
                 QJsonValue(note));
        // Adds up the payloads as compact JSON. One that was dropped still counts here as the two
        // bytes of {}, so the sum is slightly on the strict side.
        qsizetype kept = 0;
        for (const QJsonValue &e : events)
            kept += QJsonDocument(e.toObject().value(QStringLiteral("payload")).toObject()).toJson(QJsonDocument::Compact).size();
        QVERIFY(kept <= kClusterLogPayloadBudget);
    }

    // Past the sensor bound a new device is refused; the known ones report on.
    void sensorListIsBounded()
    {
        Shop shop;
        // Fills the list by calling the function directly, which spares one HTTP request for each
        // sensor. The ids probe-0, probe-1 and so on are all different, so each makes an entry.
        for (int i = 0; i < kMaxIotSensors; ++i)
            ingestIotReading(shop.vault(), QStringLiteral("probe-%1").arg(i), QString(), QString(), QString(), 4,
                             -999999, 999999, QStringLiteral("127.0.0.1"), false);
        QCOMPARE(int(loadIotSensors(shop.vault()).size()), kMaxIotSensors);
        const RawReply refused = shop.call("POST", "/api/lan/iot/reading",
                                           QJsonObject{{QStringLiteral("device_id"), QStringLiteral("probe-new")}},
                                           LanKeyScope::Device);
        // 409 and not 400 or 413: the reading itself is in order, but the list has no room for
        // another device.
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.json().value(QStringLiteral("ok")), QJsonValue(false));
        QCOMPARE(int(loadIotSensors(shop.vault()).size()), kMaxIotSensors);
        // Sent in capitals on purpose: ids are matched without regard to case, so this is the
        // known probe-3 and needs no new place.
        const RawReply known = shop.call(
            "POST", "/api/lan/iot/reading",
            QJsonObject{{QStringLiteral("device_id"), QStringLiteral("PROBE-3")}, {QStringLiteral("value"), 9.5}},
            LanKeyScope::Device);
        QCOMPARE(known.status, 200);
        // Entry 3 is probe-3, as the sensors stand in the order they were first heard, so the new
        // value shows that the existing entry was updated.
        QCOMPARE(loadIotSensors(shop.vault()).at(3).value, 9.5);
    }
};

// Sockets and signals need a running QCoreApplication, which this main sets up without a display.
QTEST_GUILESS_MAIN(TestLanBounds)
#include "tst_lanbounds.moc"
