// What the LAN host keeps and changes: the queue, captures and their
// parsers, sensors, terminals and cluster commits, LAN mutations, the
// pairing identifiers and addresses, and the shop snapshot.
#include "FreshVault.h"
#include "../data/RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "services/lan/LanCaptures.h"
#include "services/lan/LanCluster.h"
#include "services/lan/LanDevices.h"
#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanPairing.h"
#include "services/lan/LanQueue.h"
#include "services/lan/LanSyncServer.h"
#include "vault/SqlHelpers.h"

#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Builds the JSON list form in which a queue used to be stored, keeping the order of the tickets.
// The migration tests write its output into a setting; an empty vector gives an empty array.
QJsonArray toJsonArray(const std::vector<ServiceQueueTicket> &tickets)
{
    QJsonArray array;
    for (const ServiceQueueTicket &t : tickets) array.append(t.toJson());
    return array;
}

// A vault of its own for one test, opened with a known business and a fixed clock. An opening
// failure is kept in error instead of being asserted here, because QVERIFY in a constructor could
// not stop the test; queueNumbering checks the member itself.
struct Shop {
    FreshVault<VaultDatabase> fresh;
    QString error;
    explicit Shop(const QString &tenant = QStringLiteral("acme"))
    {
        error = fresh.open();
        // The profile can be loaded and saved only in a vault that opened, so a failed opening
        // leaves the business unset.
        if (error.isEmpty()) use(tenant);
        // Local noon on a fixed day, so "today" and "this month" do not move.
        fresh->setFixedNow(QDateTime(QDate(2026, 3, 14), QTime(12, 0)).toUTC());
    }
    // Makes another business the current one in the same vault file. The separation tests rely on
    // this: rows written before the switch are still in the file and must not show up afterwards.
    void use(const QString &tenant)
    {
        // Loading first and replacing only the id and the name leaves the other profile fields as
        // they are. The name follows the id, and pairingLinks and snapshot both expect "Acme
        // Traders" for "acme".
        TenantProfile p = fresh->loadTenantProfile();
        p.id = tenant;
        p.name =
            tenant == QLatin1String("acme") ? QStringLiteral("Acme Traders") : QStringLiteral("Other Shop");
        fresh->saveTenantProfile(p);
    }
    VaultDatabase *vault() const { return fresh.get(); }
};

// Wraps a payload in the envelope that applyMutations takes: what kind of entity, which operation,
// and the data itself.
QJsonObject attendanceMutation(const QString &operation, const QJsonObject &payload)
{
    return QJsonObject{{QStringLiteral("entity_type"), QStringLiteral("attendance")},
                       {QStringLiteral("operation"), operation},
                       {QStringLiteral("payload"), payload}};
}

// Registers a terminal and then approves it. Both steps are needed, because registration alone
// leaves it "pending" and its commits are refused. A failing QVERIFY in here returns from this
// helper only, so the calling test is marked failed but runs on.
void approve(VaultDatabase *vault, const QString &id)
{
    registerLanTerminal(vault, id, QString(), QString(), QString(), QString(), QStringLiteral("127.0.0.1"));
    QVERIFY(setLanTerminalStatus(vault, id, QStringLiteral("approved")));
}

// Commits one operation as if it came from the loopback address. The arguments are terminal id,
// operation id and kind; the operation id is what decides whether a commit is a repeat.
QJsonObject commit(VaultDatabase *vault, const QString &terminal, const QString &op, const QString &kind,
                   const QJsonObject &payload = {})
{
    return commitClusterOperation(vault, terminal, op, kind, payload, QStringLiteral("127.0.0.1"));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the test of the same name. Each test that needs stored data makes its own
// Shop, so no test depends on what another one left behind.
class TestLanRegistries : public QObject {
    Q_OBJECT

private slots:
    // The letter is not simply the first one of the name. "Workshop & Service Bay" gets S like
    // "General Service", "Hotel Front Desk" gets R, and "Priority / Enquiries" gets A, which plain
    // "General" also gets in the tests below.
    void ticketLetters_data()
    {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("letter");
        QTest::addRow("general service") << "General Service"
                                         << "S";
        QTest::addRow("cashier") << "Cashier & Payments"
                                 << "C";
        QTest::addRow("bay") << "Workshop & Service Bay"
                             << "S";
        QTest::addRow("enquiries") << "Priority / Enquiries"
                                   << "A";
        QTest::addRow("pharmacy") << "Pharmacy & Lab"
                                  << "P";
        QTest::addRow("front desk") << "Hotel Front Desk"
                                    << "R";
        QTest::addRow("vip") << "VIP Lounge"
                             << "V";
    }
    void ticketLetters()
    {
        QFETCH(QString, department);
        QFETCH(QString, letter);
        QCOMPARE(queueTicketLetter(department), letter);
    }

    // Follows the number counters through a day change and through stored values of odd shape. A
    // counter belongs to one day, one letter and one business, as the key used further down shows:
    // 20260315, C, acme.
    void queueNumbering()
    {
        Shop shop;
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        // Starts as false, so the check after the call proves that issuing a ticket sets it.
        bool ok = false;
        QCOMPARE(issueQueueTicket(shop.vault(), QStringLiteral("General Service"), {}, &ok).ticket_number,
                 QStringLiteral("S-001"));
        QVERIFY(ok);
        // Departments that share a letter share the day's counter.
        QCOMPARE(issueQueueTicket(shop.vault(), QStringLiteral("Workshop & Service Bay"), {}).ticket_number,
                 QStringLiteral("S-002"));
        // A department of spaces only is stored as "General". Its letter A has a counter of its
        // own, so the ticket is A-001 although S has already reached 002.
        const ServiceQueueTicket blank = issueQueueTicket(shop.vault(), QStringLiteral("  "), {});
        QCOMPARE(blank.department, QStringLiteral("General"));
        QCOMPARE(blank.ticket_number, QStringLiteral("A-001"));
        // A new day starts again at one.
        shop.vault()->setFixedNow(QDateTime(QDate(2026, 3, 15), QTime(9, 0)).toUTC());
        QCOMPARE(issueQueueTicket(shop.vault(), QStringLiteral("Service"), {}).ticket_number,
                 QStringLiteral("S-001"));
        // A counter that is not a number starts again at one.
        const QString key = QStringLiteral("edge_queue_seq_20260315_C_acme");
        // The date in the key must be the day the clock was just moved to, or issuing would read a
        // different counter and the stored text would never be met.
        shop.vault()->writeSecureValue(key, QStringLiteral("x9"));
        QCOMPARE(issueQueueTicket(shop.vault(), QStringLiteral("Cash"), {}).ticket_number,
                 QStringLiteral("C-001"));
        // The counter holds the last number issued, so 999 leads to 1000. Three digits are the
        // least width, not the greatest: the ticket becomes C-1000 and is neither cut nor wrapped
        // round.
        shop.vault()->writeSecureValue(key, QStringLiteral("999"));
        QCOMPARE(issueQueueTicket(shop.vault(), QStringLiteral("Cash"), {}).ticket_number,
                 QStringLiteral("C-1000"));
    }

    // Calls tickets to a single counter with different department filters, then checks how the
    // screen data orders them. Issued in the order a, b, c, the tickets are called in the order b,
    // a.
    void queueCalls()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // With nobody waiting the call reports false, and the ticket output may be left out.
        QVERIFY(!callNextQueueTicket(v, QStringLiteral("Counter 2"), {}));
        const auto a = issueQueueTicket(v, QStringLiteral("Pharmacy"), {});
        const auto b = issueQueueTicket(v, QStringLiteral("General"), {});
        const auto c = issueQueueTicket(v, QStringLiteral("General"), {});
        ServiceQueueTicket called;
        // The filter ignores case: "general" finds the department "General" and skips a, which was
        // issued earlier but waits for Pharmacy.
        QVERIFY(callNextQueueTicket(v, QStringLiteral("Counter 2"), QStringLiteral("general"), &called));
        QCOMPARE(called.id, b.id);
        // "All" means no filter, so the oldest waiting ticket is taken, which is a. As it goes to
        // Counter 2 again, b moves on there from "calling" to "serving".
        QVERIFY(callNextQueueTicket(v, QStringLiteral("Counter 2"), QStringLiteral("All"), &called));
        QCOMPARE(called.id, a.id);
        // Nothing of another department waits: nothing changes, not even Counter 2's tickets.
        QVERIFY(!callNextQueueTicket(v, QStringLiteral("Counter 2"), QStringLiteral("Pharmacy")));
        const QJsonObject q = serviceQueueJson(v);
        // The serving count takes in both states, here b as "serving" and a as "calling".
        QCOMPARE(q.value(QStringLiteral("serving_count")).toInt(), 2);
        // The TV shows the serving ticket nearest the end of the queue.
        QCOMPARE(q.value(QStringLiteral("now_serving")).toObject().value(QStringLiteral("id")).toString(),
                 b.id);
        // Calling does not reorder the queue. Index 1 is still b, the second ticket issued, and
        // its status shows that the refused Pharmacy call did not touch it.
        QCOMPARE(loadServiceQueue(v).at(1).status, QStringLiteral("serving"));
        // Positions count the waiting tickets only and start at 1. The ticket c is third in the
        // queue but first among those still waiting.
        QCOMPARE(q.value(QStringLiteral("waiting"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("position"))
                     .toInt(),
                 1);
        QCOMPARE(q.value(QStringLiteral("waiting"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("id"))
                     .toString(),
                 c.id);
        // Completing b and clearing leaves a and c, so two tickets remain. An unknown id is
        // reported as false.
        QVERIFY(setQueueTicketStatus(v, b.id, QStringLiteral("completed"), {}));
        QVERIFY(!setQueueTicketStatus(v, QStringLiteral("nope"), QStringLiteral("completed"), {}));
        clearCompletedQueueTickets(v);
        QCOMPARE(loadServiceQueue(v).size(), size_t(2));
    }

    // A vault from before kept each business's queue as one list in its
    // settings. The first use moves every ticket, in order and whole, into
    // the queue's table and drops the setting; the queue then carries on.
    void queueMovesFromTheStoredList()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // Makes a ticket whose creation minute is the last digit of its number, so S-003 is
        // created at 09:03 and the times run in list order. Only a ticket with a service point
        // gets a call time, as one that still waits has not been called.
        const auto ticket = [](const QString &number, const QString &status, const QString &point,
                               const QString &name) {
            ServiceQueueTicket t;
            t.id = VaultCore::newUuid();
            t.ticket_number = number;
            t.department = QStringLiteral("General Service");
            t.customer_name = name;
            t.service_point = point;
            t.status = status;
            t.created_at = QStringLiteral("2026-03-14T09:0%1:00").arg(number.right(1));
            if (!point.isEmpty()) t.called_at = QStringLiteral("2026-03-14T10:00:00");
            return t;
        };
        // Holds one completed, one calling and two waiting tickets, so the move has to keep more
        // than those that wait. The apostrophe and the double quotes in one name must come through
        // both JSON and SQL unchanged.
        const std::vector<ServiceQueueTicket> acme = {
            ticket(QStringLiteral("S-001"), QStringLiteral("completed"), QStringLiteral("Counter 1"), {}),
            ticket(QStringLiteral("S-002"), QStringLiteral("calling"), QStringLiteral("Counter 2"),
                   QStringLiteral("Zawadi Njeri")),
            ticket(QStringLiteral("S-003"), QStringLiteral("waiting"), {}, QStringLiteral("O'Brien \"Kim\"")),
            ticket(QStringLiteral("S-004"), QStringLiteral("waiting"), {}, {})};
        const std::vector<ServiceQueueTicket> other = {
            ticket(QStringLiteral("A-001"), QStringLiteral("waiting"), {}, QStringLiteral("Other customer"))};
        QJsonArray acmeList = toJsonArray(acme);
        // An entry without an id sits between two good ones. The later comparison with acme shows
        // that it is dropped without stopping the move or shifting the order of the rest.
        acmeList.insert(1, QJsonObject{{QStringLiteral("ticket_number"), QStringLiteral("no id")}});
        QVERIFY(v->writeSecureValue(tenantEdgeKey(v, kEdgeQueueKey),
                                    QString::fromUtf8(QJsonDocument(acmeList).toJson(QJsonDocument::Compact))));
        // This key is spelled out because the key helper takes the vault and builds the key for
        // the current business, which is still acme.
        QVERIFY(v->writeSecureValue(QStringLiteral("edge_service_queue_other"),
                                    QString::fromUtf8(QJsonDocument(toJsonArray(other)).toJson())));

        // This load is the first use of the queue, so it makes the move as well as returning the
        // result.
        QCOMPARE(loadServiceQueue(v), acme);
        // A fallback that no real setting holds. Getting it back proves that the setting is gone,
        // which a setting that was merely emptied would not.
        const QString absent = QStringLiteral("(absent)");
        QCOMPARE(v->readSecureValue(QStringLiteral("edge_service_queue_acme"), absent), absent);
        // Every business's list moved at once, each to its own business.
        QCOMPARE(v->readSecureValue(QStringLiteral("edge_service_queue_other"), absent), absent);
        shop.use(QStringLiteral("other"));
        QCOMPARE(loadServiceQueue(v), other);
        shop.use(QStringLiteral("acme"));
        // The names are not stored in the clear.
        RawVaultFile raw(shop.fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
        // Reads the column as it is stored, past the decryption that loadServiceQueue does. The
        // query does not filter by business, so it finds three names: two of acme's and one of the
        // other shop's.
        const QStringList names =
            raw.rows(QStringLiteral("SELECT customer_name_enc FROM service_queue_tickets WHERE customer_name_enc <> '';"));
        QCOMPARE(names.size(), 3);
        for (const QString &name : names) QVERIFY2(name.startsWith(QLatin1String("ENC1:")), qPrintable(name));

        // The moved queue carries on: the next ticket comes last, a call
        // promotes Counter 2's ticket and calls the oldest waiting one.
        const ServiceQueueTicket next = issueQueueTicket(v, QStringLiteral("General Service"), {});
        ServiceQueueTicket called;
        // Counter 2 was still calling S-002 when the list was stored. The new call turns that
        // ticket to "serving" and takes S-003, the oldest one waiting, so the moved states take
        // part in the normal rules.
        QVERIFY(callNextQueueTicket(v, QStringLiteral("Counter 2"), {}, &called));
        QCOMPARE(called.id, acme[2].id);
        QCOMPARE(called.customer_name, acme[2].customer_name);
        const std::vector<ServiceQueueTicket> after = loadServiceQueue(v);
        QCOMPARE(after.size(), size_t(5));
        QCOMPARE(after[1].status, QStringLiteral("serving"));
        QCOMPARE(after[2].status, QStringLiteral("calling"));
        QCOMPARE(after.back().id, next.id);
        const QJsonObject q = serviceQueueJson(v);
        // S-004 and the newly issued ticket are left waiting; S-004 is older and comes first.
        QCOMPARE(q.value(QStringLiteral("waiting_count")).toInt(), 2);
        QCOMPARE(q.value(QStringLiteral("waiting")).toArray().first().toObject().value(QStringLiteral("id")).toString(),
                 acme[3].id);

        // A list stored again later (a copied setting) is taken over the same way.
        QVERIFY(v->writeSecureValue(tenantEdgeKey(v, kEdgeQueueKey),
                                    QString::fromUtf8(QJsonDocument(toJsonArray(other)).toJson())));
        // The late list is added behind the tickets already there instead of replacing them. Its
        // ticket has the same id as one moved earlier for the other business and must still be
        // found here, field for field.
        QCOMPARE(loadServiceQueue(v).back(), other.front());
        QCOMPARE(v->readSecureValue(QStringLiteral("edge_service_queue_acme"), absent), absent);
    }

    // The move is part of the operation that makes it: an operation that
    // fails leaves the stored list where it was, and the next one moves it.
    void queueMoveRollsBackWithItsOperation()
    {
        // Uses an operation that is bound to fail, a status change for an id that does not exist,
        // to check that the move and the operation share one transaction.
        Shop shop;
        VaultDatabase *v = shop.vault();
        ServiceQueueTicket t;
        t.id = VaultCore::newUuid();
        t.ticket_number = QStringLiteral("A-007");
        const QString key = tenantEdgeKey(v, kEdgeQueueKey);
        QVERIFY(v->writeSecureValue(key, QString::fromUtf8(QJsonDocument(toJsonArray({t})).toJson())));
        QVERIFY(!setQueueTicketStatus(v, QStringLiteral("no-such-ticket"), QStringLiteral("completed"), {}));
        // The list is still in the setting after the failure. Had the move been saved on its own,
        // the setting would be gone here and a failed operation would have left a change behind.
        QVERIFY(v->readSecureValue(key).contains(t.id));
        // Moved once only: one ticket, not one per attempt.
        QVERIFY(setQueueTicketStatus(v, t.id, QStringLiteral("completed"), {}));
        const std::vector<ServiceQueueTicket> queue = loadServiceQueue(v);
        QCOMPARE(queue.size(), std::size_t(1));
        QCOMPARE(queue.front().ticket_number, QStringLiteral("A-007"));
        QCOMPARE(queue.front().status, QStringLiteral("completed"));
        QVERIFY(v->readSecureValue(key).isEmpty());
    }

    // The queue's counts are kept as tickets come and go, by whoever changes
    // them: they always agree with the tickets themselves.
    void queueCountsFollowEveryChange()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // Recounts the tickets one by one and compares the result with both sources of counts, the
        // screen JSON and waitingQueueCount. "calling" and "serving" add up to one serving count.
        // It returns a bool so that a failure is reported at the step that caused it.
        const auto agree = [v]() {
            int waiting = 0, serving = 0;
            for (const ServiceQueueTicket &t : loadServiceQueue(v)) {
                waiting += t.status == QLatin1String("waiting");
                serving += t.status == QLatin1String("calling") || t.status == QLatin1String("serving");
            }
            const QJsonObject q = serviceQueueJson(v);
            return q.value(QStringLiteral("waiting_count")).toInt() == waiting &&
                   q.value(QStringLiteral("serving_count")).toInt() == serving && waitingQueueCount(v) == waiting;
        };
        // Holds for an empty queue too, where no ticket has yet given the counts a row to start
        // from.
        QVERIFY(agree());
        const auto a = issueQueueTicket(v, QStringLiteral("Pharmacy"), {});
        issueQueueTicket(v, QStringLiteral("General"), {});
        issueQueueTicket(v, QStringLiteral("General"), {});
        QCOMPARE(waitingQueueCount(v), 3);
        QVERIFY(agree());
        // After two calls at Counter 1 the first General ticket is "serving" and the second
        // "calling", which leaves only the Pharmacy ticket waiting. Completing that one brings the
        // waiting count to zero, and clearing must not lower it again.
        QVERIFY(callNextQueueTicket(v, QStringLiteral("Counter 1"), QStringLiteral("General")));
        QVERIFY(callNextQueueTicket(v, QStringLiteral("Counter 1"), QStringLiteral("General")));
        QVERIFY(agree());
        QVERIFY(setQueueTicketStatus(v, a.id, QStringLiteral("completed"), {}));
        QVERIFY(agree());
        clearCompletedQueueTickets(v);
        QVERIFY(agree());
        // Another connection's change is counted too.
        RawVaultFile raw(shop.fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
        // This goes past the queue functions, so counts kept only by those functions would now be
        // wrong. It changes the status and the department of both remaining tickets at once, and
        // the waiting count has to go from 0 to 2.
        QVERIFY(raw.exec(QStringLiteral("UPDATE service_queue_tickets SET status = 'waiting', department = 'Cash';")));
        QVERIFY(agree());
        QCOMPARE(waitingQueueCount(v), 2);
        QVERIFY(raw.exec(QStringLiteral("DELETE FROM service_queue_tickets;")));
        QVERIFY(agree());
        // Another business's tickets are its own.
        issueQueueTicket(v, QStringLiteral("General"), {});
        // The ticket just issued is acme's. The other shop shares the table but must count zero.
        shop.use(QStringLiteral("other"));
        QCOMPARE(waitingQueueCount(v), 0);
        QVERIFY(agree());
    }

    // A queue kept before its counts were gets them counted once, whole.
    void queueCountsOfAnEarlierQueue()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // Four issued and one called make three waiting and one serving, the figures expected once
        // the counts are rebuilt.
        for (int i = 0; i < 4; ++i) issueQueueTicket(v, QStringLiteral("General"), {});
        QVERIFY(callNextQueueTicket(v, QStringLiteral("Counter 1"), {}));
        RawVaultFile raw(shop.fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
        // Removing the triggers and the counts table puts the file into the shape of an earlier
        // vault while the tickets stay. The drops run through a second connection, so the open
        // vault gets no notice of them from its own calls.
        for (const char *drop : {"DROP TRIGGER sqt_count_insert;", "DROP TRIGGER sqt_count_delete;",
                                 "DROP TRIGGER sqt_count_update;", "DROP TABLE service_queue_counts;"})
            QVERIFY(raw.exec(QString::fromLatin1(drop)));
        const QJsonObject q = serviceQueueJson(v);
        QCOMPARE(q.value(QStringLiteral("waiting_count")).toInt(), 3);
        QCOMPARE(q.value(QStringLiteral("serving_count")).toInt(), 1);
        // One more ticket must raise the count from 3 to 4. This shows that later changes are
        // counted again after the rebuild and that the old tickets are not counted a second time.
        issueQueueTicket(v, QStringLiteral("General"), {});
        QCOMPARE(waitingQueueCount(v), 4);
    }

    // The waiting limit is a setting held in its range.
    void queueWaitingLimitSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("limit");
        QTest::addRow("unset") << "" << kQueueWaitingLimitDefault;
        QTest::addRow("not a number") << "many" << kQueueWaitingLimitDefault;
        // Surrounding spaces are ignored, so this reads as 25, a value between the lowest and the
        // highest limit.
        QTest::addRow("in range") << " 25 " << 25;
        // A number outside the range is moved to the nearest end. Only text that is no number
        // falls back to the default.
        QTest::addRow("below the range") << "3" << kQueueWaitingLimitMin;
        QTest::addRow("negative") << "-40" << kQueueWaitingLimitMin;
        // The value does not fit in a 32-bit int. It must still be seen as too large and give the
        // highest limit, not count as unreadable and give the default.
        QTest::addRow("above the range") << "99999999999" << kQueueWaitingLimitMax;
    }
    void queueWaitingLimitSetting()
    {
        QFETCH(QString, stored);
        QFETCH(int, limit);
        Shop shop;
        QVERIFY(shop.vault()->writeSecureValue(QLatin1String(kQueueWaitingLimitKey), stored));
        QCOMPARE(queueWaitingLimit(shop.vault()), limit);
        // Setting a limit of 1 succeeds and is raised to the lowest allowed value; it is not
        // refused.
        QVERIFY(setQueueWaitingLimit(shop.vault(), 1));
        QCOMPARE(queueWaitingLimit(shop.vault()), kQueueWaitingLimitMin);
    }

    // A department with its limit waiting issues no more tickets (nor
    // numbers); other departments do, and a call makes room again.
    void queueFullDepartmentIssuesNone()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // The lowest limit is the quickest to fill. The number P-011 further down depends on it
        // being 10, so a change of that constant has to be followed there.
        QVERIFY(setQueueWaitingLimit(v, kQueueWaitingLimitMin));
        for (int i = 1; i <= kQueueWaitingLimitMin; ++i) {
            bool ok = false;
            QCOMPARE(issueQueueTicket(v, QStringLiteral("Pharmacy"), {}, &ok).ticket_number,
                     QStringLiteral("P-%1").arg(i, 3, 10, QLatin1Char('0')));
            QVERIFY(ok);
        }
        // Starts as true, the opposite of what is expected, so the check proves that a refusal
        // writes it.
        bool ok = true;
        QString refusal;
        // The spaces round the name must not open a second department with room of its own. The
        // refusal names the department without them.
        const ServiceQueueTicket refused = issueQueueTicket(v, QStringLiteral(" Pharmacy "), QStringLiteral("Amani"), &ok, &refusal);
        QVERIFY(!ok);
        QVERIFY(refused.ticket_number.isEmpty());
        QCOMPARE(refusal, queueFullText(QStringLiteral("Pharmacy"), kQueueWaitingLimitMin));
        QCOMPARE(int(loadServiceQueue(v).size()), kQueueWaitingLimitMin);
        // Another department is not held by it.
        QCOMPARE(issueQueueTicket(v, QStringLiteral("General"), {}, &ok, &refusal).ticket_number, QStringLiteral("A-001"));
        QVERIFY(ok);
        QVERIFY(refusal.isEmpty());
        // One called: one more may wait, numbered on from the last issued.
        QVERIFY(callNextQueueTicket(v, QStringLiteral("Counter 1"), QStringLiteral("Pharmacy")));
        // With one ticket called, nine wait and one place is free. The number is P-011 and not
        // P-012 because the refused attempt used none. This ticket fills the department again, so
        // the next one is refused.
        QCOMPARE(issueQueueTicket(v, QStringLiteral("Pharmacy"), {}, &ok).ticket_number, QStringLiteral("P-011"));
        QVERIFY(ok);
        issueQueueTicket(v, QStringLiteral("Pharmacy"), {}, &ok);
        QVERIFY(!ok);
    }

    // A screen gets the oldest waiting and the newest called tickets it can
    // show, with the counts of the whole queue.
    void queueScreenListsAreBounded()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // Thirty more than a screen shows. Five more than a screenful are then called, which
        // leaves 25 waiting, and 20 new ones bring that to 45 whatever the size of a screen.
        const int issued = kQueueScreenRows + 30;
        std::vector<ServiceQueueTicket> tickets;
        // The tickets are kept in order of issue, so later checks can name them by index. All of
        // them wait in one department at first, so the default waiting limit must be at least this
        // number or some would be refused.
        for (int i = 0; i < issued; ++i) tickets.push_back(issueQueueTicket(v, QStringLiteral("General"), {}));
        // Each call goes to a different counter, so tickets 0 up to the screen size plus 4 are the
        // called ones and the first still waiting has the index of the screen size plus 5.
        for (int i = 0; i < kQueueScreenRows + 5; ++i)
            QVERIFY(callNextQueueTicket(v, QStringLiteral("Counter %1").arg(i), {}));
        for (int i = 0; i < 20; ++i) tickets.push_back(issueQueueTicket(v, QStringLiteral("General"), {}));
        const QJsonObject q = serviceQueueJson(v);
        QCOMPARE(q.value(QStringLiteral("serving_count")).toInt(), kQueueScreenRows + 5);
        QCOMPARE(q.value(QStringLiteral("waiting_count")).toInt(), issued + 20 - kQueueScreenRows - 5);
        const QJsonArray waiting = q.value(QStringLiteral("waiting")).toArray();
        // All 45 are listed, which holds only while a screen shows at least that many rows.
        QCOMPARE(waiting.size(), 45);
        for (int i = 0; i < waiting.size(); ++i) {
            QCOMPARE(waiting.at(i).toObject().value(QStringLiteral("position")).toInt(), i + 1);
            QCOMPARE(waiting.at(i).toObject().value(QStringLiteral("id")).toString(),
                     tickets.at(size_t(kQueueScreenRows + 5 + i)).id);
        }
        const QJsonArray serving = q.value(QStringLiteral("now_serving_list")).toArray();
        // Five more are called than fit. The five oldest, 0 to 4, are left out, so the list starts
        // at ticket 5 and runs in queue order up to the last one called.
        QCOMPARE(serving.size(), kQueueScreenRows);
        QCOMPARE(serving.first().toObject().value(QStringLiteral("id")).toString(), tickets.at(5).id);
        QCOMPARE(serving.last().toObject().value(QStringLiteral("id")).toString(),
                 tickets.at(size_t(kQueueScreenRows + 4)).id);
        QCOMPARE(q.value(QStringLiteral("now_serving")).toObject(), serving.last().toObject());
        // The desk's own TV: the oldest called ticket and a screenful waiting.
        const ServiceQueueScreen screen = serviceQueueScreen(v, 30);
        QVERIFY(screen.serving);
        QCOMPARE(screen.serving->id, tickets.front().id);
        QCOMPARE(screen.waitingCount, 45);
        QCOMPARE(int(screen.waiting.size()), 30);
        QCOMPARE(screen.waiting.front().id, tickets.at(size_t(kQueueScreenRows + 5)).id);
        QCOMPARE(screen.waiting.back().id, tickets.at(size_t(kQueueScreenRows + 34)).id);
        // More waiting than a screen shows: the screen keeps its rows.
        for (int i = 0; i < kQueueScreenRows; ++i) issueQueueTicket(v, QStringLiteral("Cash"), {});
        QCOMPARE(serviceQueueJson(v).value(QStringLiteral("waiting")).toArray().size(), kQueueScreenRows);
    }

    // A poller sees every change, its own writes and another connection's.
    void queuePollFollowsChanges()
    {
        // Polls after each kind of change in turn, so a result kept from an earlier poll would be
        // caught at once. The cases are the vault's own writes, a write by another connection and
        // a change of the current business.
        Shop shop;
        VaultDatabase *v = shop.vault();
        QVERIFY(pollServiceQueue(v).empty());
        const ServiceQueueTicket a = issueQueueTicket(v, QStringLiteral("General"), QStringLiteral("Amani"));
        QCOMPARE(pollServiceQueue(v).size(), size_t(1));
        QVERIFY(setQueueTicketStatus(v, a.id, QStringLiteral("completed"), {}));
        QCOMPARE(pollServiceQueue(v).front().status, QStringLiteral("completed"));
        RawVaultFile raw(shop.fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
        QVERIFY(raw.exec(QStringLiteral("UPDATE service_queue_tickets SET status = 'waiting';")));
        QCOMPARE(pollServiceQueue(v).front().status, QStringLiteral("waiting"));
        // The other connection changed the status only, so the name must still come back readable
        // after the reload.
        QCOMPARE(pollServiceQueue(v).front().customer_name, QStringLiteral("Amani"));
        // No ticket changes here, only the business does. A result remembered without its business
        // would wrongly return acme's ticket.
        shop.use(QStringLiteral("other"));
        QVERIFY(pollServiceQueue(v).empty());
    }

    void queueBelongsToItsBusiness()
    {
        // One ticket waits for acme. After the switch the other shop neither sees it nor can call
        // it, even with no department filter.
        Shop shop;
        issueQueueTicket(shop.vault(), QStringLiteral("General"), {});
        shop.use(QStringLiteral("other"));
        QVERIFY(loadServiceQueue(shop.vault()).empty());
        QVERIFY(!callNextQueueTicket(shop.vault(), {}, {}));
    }

    // Results are in capitals with the spacing of the matching plate form, whatever the input
    // looked like: "kba123c" becomes "KBA 123C", and "t-123abc" loses its dash. From a whole
    // sentence only the plate is taken, without the words or the gate number.
    void plates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plate");
        QTest::addRow("kenyan") << "kba123c"
                                << "KBA 123C";
        QTest::addRow("tanzanian") << "t 123 abc"
                                   << "T 123 ABC";
        QTest::addRow("tanzanian with dash") << "t-123abc"
                                             << "T 123 ABC";
        QTest::addRow("government") << "gk a123b"
                                    << "GK A123B";
        QTest::addRow("ugandan") << "uaa 123b"
                                 << "UAA 123B";
        QTest::addRow("inside a sentence") << "Car KDA 482P at gate 2"
                                           << "KDA 482P";
        QTest::addRow("no plate") << "hello there"
                                  << "";
    }
    void plates()
    {
        QFETCH(QString, text);
        QFETCH(QString, plate);
        QCOMPARE(extractNumberPlate(text), plate);
    }

    void receipts()
    {
        // Holds several amounts on purpose. The grand total must win over the earlier TOTAL of
        // 1,200 and the item line of 500, and its thousands comma is dropped: 1,500.50 gives
        // 1500.5. The vendor is the first line.
        const QJsonObject r = parseReceiptText(QStringLiteral(
            "Naivas Supermarket Westlands\nItems 500\nTOTAL: 1,200\nGRAND TOTAL 1,500.50\nRef SBK3XYZ12Q\n"
            "PIN P051234567X\n2026-03-14"));
        QCOMPARE(r.value(QStringLiteral("vendor")).toString(),
                 QStringLiteral("Naivas Supermarket Westlands"));
        QCOMPARE(r.value(QStringLiteral("total")).toDouble(), 1500.5);
        QCOMPARE(r.value(QStringLiteral("mpesa_ref")).toString(), QStringLiteral("SBK3XYZ12Q"));
        QCOMPARE(r.value(QStringLiteral("kra_pin")).toString(), QStringLiteral("P051234567X"));
        QCOMPARE(r.value(QStringLiteral("date")).toString(), QStringLiteral("2026-03-14"));
        // An amount beside CASH is not taken for a total. ABCDEFGHIJ is as long as the reference
        // above but has no digit, so it is not taken for one. Both keys are absent, not zero or
        // blank.
        const QJsonObject cash = parseReceiptText(QStringLiteral("Shop\nCASH 300\nABCDEFGHIJ"));
        QVERIFY(!cash.contains(QStringLiteral("total")));
        QVERIFY(!cash.contains(QStringLiteral("mpesa_ref")));
        // A first line of 101 characters is cut to 80 for the vendor.
        QCOMPARE(parseReceiptText(QString(101, QLatin1Char('v')))
                     .value(QStringLiteral("vendor"))
                     .toString()
                     .size(),
                 80);
    }

    void idDocuments()
    {
        // The first line gives the surname before the double filler and the given names after it,
        // and the result turns them round. In the second line the nine characters before the
        // filler are the document number, 900115 becomes 1990-01-15 and F becomes Female.
        const QJsonObject mrz = parseIdDocument(QStringLiteral(
            "P<KENWANJIKU<<GRACE<AKINYI<<<<<<<<<<\nAB1234567<KEN9001152F3001011<<<<<<<<<<<<<<02"));
        QCOMPARE(mrz.value(QStringLiteral("document_type")).toString(), QStringLiteral("Passport (MRZ)"));
        QCOMPARE(mrz.value(QStringLiteral("full_name")).toString(), QStringLiteral("GRACE AKINYI WANJIKU"));
        QCOMPARE(mrz.value(QStringLiteral("date_of_birth")).toString(), QStringLiteral("1990-01-15"));
        QCOMPARE(mrz.value(QStringLiteral("gender")).toString(), QStringLiteral("Female"));
        QCOMPARE(mrz.value(QStringLiteral("id_number")).toString(), QStringLiteral("AB1234567"));
        // JSON input may use other key names: "name" fills full_name and "passport" fills
        // id_number. No document type is given, so the result is "National ID".
        const QJsonObject json =
            parseIdDocument(QStringLiteral(R"({"name":"Ali Hassan","passport":"X1234"})"));
        QCOMPARE(json.value(QStringLiteral("full_name")).toString(), QStringLiteral("Ali Hassan"));
        QCOMPARE(json.value(QStringLiteral("id_number")).toString(), QStringLiteral("X1234"));
        QCOMPARE(json.value(QStringLiteral("document_type")).toString(), QStringLiteral("National ID"));
        // Printed text is read by its labels. The ten-digit phone number must not be mistaken for
        // the ID number. The date stays as written, under "dob", whereas the machine-readable form
        // above gives an ISO date under "date_of_birth".
        const QJsonObject free = parseIdDocument(QStringLiteral(
            "REPUBLIC OF KENYA\nNAME: Peter Kamau\nID NO: 23456789\nSex: M\nPhone 0712345678\n12.05.1988"));
        QCOMPARE(free.value(QStringLiteral("full_name")).toString(), QStringLiteral("Peter Kamau"));
        QCOMPARE(free.value(QStringLiteral("id_number")).toString(), QStringLiteral("23456789"));
        QCOMPARE(free.value(QStringLiteral("gender")).toString(), QStringLiteral("Male"));
        QCOMPARE(free.value(QStringLiteral("phone")).toString(), QStringLiteral("0712345678"));
        QCOMPARE(free.value(QStringLiteral("dob")).toString(), QStringLiteral("12.05.1988"));
    }

    void captures()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // The type is trimmed and put in lower case. As the text holds no plate, the whole text in
        // capitals stands in for one. Of the extra fields the blank one is dropped and the number
        // is kept.
        const CaptureEventRecord plate = buildCaptureEvent(
            v, QStringLiteral(" Plate "), QStringLiteral("no plate here"),
            QJsonObject{{QStringLiteral("blank"), QStringLiteral("  ")}, {QStringLiteral("total"), 12}}, {},
            {});
        QCOMPARE(plate.capture_type, QStringLiteral("plate"));
        QCOMPARE(plate.parsed_fields.value(QStringLiteral("plate")).toString(),
                 QStringLiteral("NO PLATE HERE"));
        QVERIFY(!plate.parsed_fields.contains(QStringLiteral("blank")));
        QCOMPARE(plate.parsed_fields.value(QStringLiteral("total")).toInt(), 12);
        QCOMPARE(plate.source_device, QStringLiteral("Phone Companion"));
        const CaptureEventRecord big =
            buildCaptureEvent(v, QStringLiteral("barcode"), QStringLiteral("123"), {},
                              QString(200000, QLatin1Char('A')), QStringLiteral("Till"));
        // Adds thirty small captures and then the big one. Appending the same record again makes a
        // new entry each time. With room for 30, newest first, the big one is at the front and one
        // of the small ones has dropped out.
        for (int i = 0; i < 31; ++i)
            QVERIFY(appendCapture(v, i == 30 ? big : plate));
        const auto stored = loadRecentCaptures(v);
        QCOMPARE(stored.size(), size_t(30));
        // Too big and no picture that decodes: left out, never cut to a broken file.
        QVERIFY(stored.front().image_base64.isEmpty());
        QCOMPARE(stored.front().capture_type, QStringLiteral("barcode"));
        shop.use(QStringLiteral("other"));
        QVERIFY(loadRecentCaptures(v).empty());
    }

    void sensors()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // The last argument says that the sender raised the alarm itself. The message is then the
        // general one, even though 31.46 is also above the maximum of 30 given here.
        IotSensorRecord s = ingestIotReading(v, QStringLiteral(" Probe-1 "), {}, {}, {}, 31.46, -999999, 30,
                                             QStringLiteral("10.0.0.9"), true);
        QCOMPARE(s.alert_message, QStringLiteral("Threshold Exceeded"));
        QCOMPARE(s.unit, QStringLiteral("°C"));
        // The lower-case id finds the same sensor, which keeps the spelling it was first given.
        // Bounds of 0 and 0 do not replace the stored ones, so the maximum of 30 still applies,
        // and 31.46 is shown rounded to 31.5.
        s = ingestIotReading(v, QStringLiteral("probe-1"), {}, {}, {}, 31.46, 0, 0,
                             QStringLiteral("10.0.0.9"), false);
        QCOMPARE(s.device_id, QStringLiteral("Probe-1"));
        QCOMPARE(s.alert_message, QStringLiteral("HIGH ALERT: 31.5 °C exceeds max 30.0 °C"));
        // A reading equal to the maximum is normal; only one above it raises the alert.
        s = ingestIotReading(v, QStringLiteral("probe-1"), {}, {}, {}, 30, 0, 0, {}, false);
        QCOMPARE(s.alert_message, QStringLiteral("Normal"));
        QCOMPARE(loadIotSensors(v).size(), size_t(1));
        // A reading without a device id gets a generated one. The unit °C was filled in for the
        // sensor without a type, but humidity with no unit given keeps none.
        const IotSensorRecord h =
            ingestIotReading(v, {}, {}, QStringLiteral("humidity"), {}, 40, -999999, 999999, {}, false);
        QVERIFY(h.device_id.startsWith(QLatin1String("IOT-")));
        QVERIFY(h.unit.isEmpty());
    }

    // --- terminals and commits

    void terminals()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // Without an id one is generated, and the default name is made from its first six
        // characters. A new terminal is pending and may not commit until somebody approves it.
        const LanTerminalRecord fresh =
            registerLanTerminal(v, {}, {}, {}, {}, {}, QStringLiteral("10.0.0.2"));
        QCOMPARE(fresh.status, QStringLiteral("pending"));
        QCOMPARE(fresh.terminal_name, QStringLiteral("Terminal ") + fresh.terminal_id.left(6));
        QVERIFY(!isLanTerminalAllowed(v, fresh.terminal_id));
        QVERIFY(setLanTerminalStatus(v, fresh.terminal_id, QStringLiteral("approved")));
        QVERIFY(isLanTerminalAllowed(v, fresh.terminal_id));
        // Registering a known id again updates the record. The address is replaced, here by
        // nothing, while the name and the approval stay, so a terminal that reconnects does not
        // have to be approved again.
        const LanTerminalRecord again = registerLanTerminal(v, fresh.terminal_id, {}, {}, {}, {}, {});
        QCOMPARE(again.terminal_name, fresh.terminal_name);
        QVERIFY(again.ip_address.isEmpty());
        QCOMPARE(again.status, QStringLiteral("approved"));
        QVERIFY(!setLanTerminalStatus(v, QStringLiteral("nobody"), QStringLiteral("approved")));
        QVERIFY(!isLanTerminalAllowed(v, QString()));
    }

    // The reply tells three cases apart: an id nobody registered, one that still waits for
    // approval, and one whose approval was withdrawn.
    void commitRefusals_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("error");
        QTest::addRow("empty id") << ""
                                  << "Terminal not registered";
        QTest::addRow("unknown id") << "ghost"
                                    << "Terminal not registered";
        // Registered and never approved: waiting, not revoked.
        QTest::addRow("pending") << "waiting"
                                 << "Terminal awaiting approval";
        QTest::addRow("revoked") << "gone"
                                 << "Terminal revoked";
    }
    void commitRefusals()
    {
        QFETCH(QString, terminal);
        QFETCH(QString, error);
        Shop shop;
        VaultDatabase *v = shop.vault();
        // Sets up both known terminals for each row, so the row's id alone decides the outcome.
        // "gone" is approved first and then revoked, while "ghost" is never registered.
        registerLanTerminal(v, QStringLiteral("waiting"), {}, {}, {}, {}, {});
        approve(v, QStringLiteral("gone"));
        QVERIFY(setLanTerminalStatus(v, QStringLiteral("gone"), QStringLiteral("revoked")));
        QString detail;
        const QJsonObject reply = commitClusterOperation(v, terminal, QStringLiteral("op"),
                                                         QStringLiteral("queue_issue"), {}, {}, &detail);
        // The fallback of true makes a reply without an "ok" field fail as well; the refusal has
        // to be stated.
        QCOMPARE(reply.value(QStringLiteral("ok")).toBool(true), false);
        QCOMPARE(reply.value(QStringLiteral("error")).toString(), error);
        QVERIFY(!detail.isEmpty());
        // The detail speaks of revoking exactly when the error does, so a terminal that only waits
        // is not told it was revoked.
        QCOMPARE(detail.contains(QLatin1String("revoked")), error == QLatin1String("Terminal revoked"));
        // A refused commit takes no sequence number and issues no ticket.
        QCOMPARE(edgeClusterSeq(v), 0);
        QVERIFY(loadServiceQueue(v).empty());
    }

    void commitsOnce()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // Only an approved terminal gets as far as the duplicate check.
        approve(v, QStringLiteral("till-2"));
        const QJsonObject first =
            commit(v, QStringLiteral("till-2"), QStringLiteral("op-1"), QStringLiteral("queue_issue"));
        QCOMPARE(first.value(QStringLiteral("applied")).toInt(), 1);
        QCOMPARE(first.value(QStringLiteral("cluster_seq")).toInteger(), 1);
        QCOMPARE(first.value(QStringLiteral("tenant_id")).toString(), QStringLiteral("acme"));
        // The operation id is compared without its surrounding spaces, so this is op-1 again. The
        // reply repeats the sequence number of the first commit, no second ticket is issued, and
        // the terminal's commit count stays at 1.
        const QJsonObject again =
            commit(v, QStringLiteral("till-2"), QStringLiteral(" op-1 "), QStringLiteral("queue_issue"));
        QVERIFY(again.value(QStringLiteral("duplicate_ignored")).toBool());
        QCOMPARE(again.value(QStringLiteral("cluster_seq")).toInteger(), 1);
        QCOMPARE(loadServiceQueue(v).size(), size_t(1));
        QCOMPARE(loadLanTerminals(v).front().commits_count, 1);
        // A call with nobody else waiting: accepted, numbered, applied 0.
        commit(v, QStringLiteral("till-2"), QStringLiteral("op-2"), QStringLiteral("queue_call"));
        // The commit before this one called the only waiting ticket. This one changes nothing but
        // still takes sequence number 3, so "applied" tells what happened to the data, not whether
        // the commit was accepted.
        const QJsonObject idle =
            commit(v, QStringLiteral("till-2"), QStringLiteral("op-3"), QStringLiteral("queue_call"));
        QCOMPARE(idle.value(QStringLiteral("applied")).toInt(), 0);
        QCOMPARE(edgeClusterSeq(v), 3);
        // An id of spaces is never a duplicate.
        const QJsonObject blank =
            commit(v, QStringLiteral("till-2"), QStringLiteral("   "), QStringLiteral("queue_issue"));
        // The fallback of true means that the reply must contain the field and must say false.
        QVERIFY(!blank.value(QStringLiteral("duplicate_ignored")).toBool(true));
        // The blank-id commit was number 4. Asking for events since 3 returns only what comes
        // after 3, so there is one.
        QCOMPARE(clusterEventsSince(v, 3).value(QStringLiteral("events")).toArray().size(), 1);
    }

    // A retry after the 250-entry log has moved on is still known for 30 days.
    void lateRetry()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        approve(v, QStringLiteral("till-2"));
        // Takes sequence number 1, the first entry that the loop below pushes out of the log.
        commit(v, QStringLiteral("till-2"), QStringLiteral("old-op"), QStringLiteral("queue_issue"));
        // The kind "nothing" matches no operation, yet each of these commits is numbered and
        // logged. They take the numbers from 2 on and fill the log exactly, so its oldest entry is
        // number 2.
        for (int i = 0; i < kClusterLogLimit; ++i)
            commit(v, QStringLiteral("till-2"), QStringLiteral("op-%1").arg(i), QStringLiteral("nothing"));
        const QJsonArray log = clusterEventsSince(v, 0).value(QStringLiteral("events")).toArray();
        QCOMPARE(log.size(), kClusterLogLimit);
        QCOMPARE(log.first().toObject().value(QStringLiteral("seq")).toInteger(), 2);
        // The log no longer holds old-op, so the answer has to come from a separate record of
        // known operation ids.
        QVERIFY(commit(v, QStringLiteral("till-2"), QStringLiteral("old-op"), QStringLiteral("queue_issue"))
                    .value(QStringLiteral("duplicate_ignored"))
                    .toBool());
        // From 14 March to 20 April is 37 days, past the 30 for which an id is remembered. The
        // same id is then accepted as new work, so a terminal must not retry an operation that
        // late.
        shop.vault()->setFixedNow(QDateTime(QDate(2026, 4, 20), QTime(12, 0)).toUTC());
        QVERIFY(!commit(v, QStringLiteral("till-2"), QStringLiteral("old-op"), QStringLiteral("queue_issue"))
                     .value(QStringLiteral("duplicate_ignored"))
                     .toBool(true));
    }

    void terminalOfAnotherBusiness()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // The approval is given for acme. It does not carry over to the other shop, although both
        // are in one vault: the commit is refused, nothing is issued and that shop's sequence
        // stays at 0.
        approve(v, QStringLiteral("till-acme"));
        shop.use(QStringLiteral("other"));
        const QJsonObject reply =
            commit(v, QStringLiteral("till-acme"), QStringLiteral("x"), QStringLiteral("queue_issue"));
        QCOMPARE(reply.value(QStringLiteral("ok")).toBool(true), false);
        QVERIFY(loadServiceQueue(v).empty());
        QCOMPARE(edgeClusterSeq(v), 0);
    }

    void commitAppliesAttendance()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        approve(v, QStringLiteral("till-2"));
        // For this kind the payload is the shift itself, without the envelope that
        // attendanceMutation builds. The record is stored under the current business, which the
        // payload does not name.
        const QJsonObject reply =
            commit(v, QStringLiteral("till-2"), QStringLiteral("a1"), QStringLiteral("attendance"),
                   QJsonObject{{QStringLiteral("id"), QStringLiteral("shift-1")},
                               {QStringLiteral("staff_name"), QStringLiteral("Wanjiru")}});
        QCOMPARE(reply.value(QStringLiteral("applied")).toInt(), 1);
        QCOMPARE(v->listAttendances(QStringLiteral("acme")).size(), size_t(1));
    }

    // --- mutations

    void checkInWithFloat()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // The payload claims the status "absent", but a check-in stores "present". The opening
        // float in the same payload becomes the till's float, so one mutation changes two things.
        const int applied = LanSyncServer::applyMutations(
            v,
            QJsonArray{attendanceMutation(
                QStringLiteral("check_in"),
                QJsonObject{{QStringLiteral("staff_name"), QStringLiteral("Otieno")},
                            {QStringLiteral("opening_float"), 2500.0},
                            {QStringLiteral("status"), QStringLiteral("absent")},
                            {QStringLiteral("check_in"), QStringLiteral("2026-03-14 08:30:00")}})},
            QStringLiteral("10.0.0.7"));
        QCOMPARE(applied, 1);
        QCOMPARE(v->openingFloat(), 2500.0);
        const auto shifts = v->listAttendances(QStringLiteral("acme"));
        QCOMPARE(shifts.size(), size_t(1));
        QCOMPARE(shifts.front().status, QStringLiteral("present"));
        // The time was sent without a zone, so it is read as local time and stored in UTC. The
        // comparison that follows is between moments, not texts, and therefore holds in whatever
        // time zone the test runs.
        QVERIFY(shifts.front().check_in.endsWith(QLatin1Char('Z')));
        QCOMPARE(QDateTime::fromString(shifts.front().check_in, Qt::ISODateWithMs),
                 QDateTime(QDate(2026, 3, 14), QTime(8, 30)));
        // Looks through the latest 20 audit events for one that names the sending address, so a
        // change made from the LAN can be traced to where it came from.
        bool audited = false;
        for (const auto &e : v->listSecurityAuditEvents(QStringLiteral("acme"), 20))
            audited = audited || (e.event_type == QLatin1String("lan_attendance") &&
                                  e.actor_name.contains(QLatin1String("10.0.0.7")));
        QVERIFY(audited);
    }

    // A check-in that cannot be saved leaves the float as it was.
    void checkInRollsBackItsFloat()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        v->setOpeningFloat(100);
        // The float is valid and only the time cannot be read. The whole mutation must count as
        // not applied, and the float must stay at 100, not become 900.
        const QJsonArray bad{
            attendanceMutation(QStringLiteral("check_in"),
                               QJsonObject{{QStringLiteral("opening_float"), 900.0},
                                           {QStringLiteral("check_in"), QStringLiteral("yesterday-ish")}})};
        QCOMPARE(LanSyncServer::applyMutations(v, bad), 0);
        QCOMPARE(v->openingFloat(), 100.0);
        // The same with a save that fails in the database.
        QVERIFY(sqlite3_exec_ok(v, "CREATE TEMP TRIGGER refuse BEFORE INSERT ON attendances BEGIN SELECT "
                                   "RAISE(ABORT, 'full'); END;"));
        // No check-in time is sent this time, so nothing but the trigger can stop the save. Any
        // change to the float made before the failed insert has to be undone with it.
        const QJsonArray refused{attendanceMutation(QStringLiteral("check_in"),
                                                    QJsonObject{{QStringLiteral("opening_float"), 900.0}})};
        QCOMPARE(LanSyncServer::applyMutations(v, refused), 0);
        QCOMPARE(v->openingFloat(), 100.0);
        QVERIFY(v->listAttendances(QStringLiteral("acme")).empty());
    }

    void attendanceOfAnotherBusiness()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        shop.use(QStringLiteral("other"));
        // A shift that belongs to the other shop and is still open. Its id is the one acme will
        // try to use.
        AttendanceRecord theirs;
        theirs.id = QStringLiteral("shift-x");
        theirs.tenant_id = QStringLiteral("other");
        theirs.staff_name = QStringLiteral("Theirs");
        theirs.check_in = v->nowIso();
        QVERIFY(v->saveAttendance(theirs, false));
        shop.use(QStringLiteral("acme"));
        // Each operation names the foreign id and would alter the shift if it got through. All
        // must report 0 applied, the upsert as well, which must not take over an id that is
        // already in use.
        for (const QString &op :
             {QStringLiteral("upsert"), QStringLiteral("check_in"), QStringLiteral("check_out")})
            QCOMPARE(
                LanSyncServer::applyMutations(
                    v,
                    QJsonArray{attendanceMutation(
                        op, QJsonObject{{QStringLiteral("id"), QStringLiteral("shift-x")},
                                        {QStringLiteral("check_out"), QStringLiteral("2026-03-14T18:00:00Z")},
                                        {QStringLiteral("status"), QStringLiteral("absent")}})}),
                0);
        shop.use(QStringLiteral("other"));
        const auto rows = v->listAttendances(QStringLiteral("other"));
        QCOMPARE(rows.size(), size_t(1));
        QVERIFY(rows.front().check_out.isEmpty());
        QCOMPARE(rows.front().status, QStringLiteral("present"));
    }

    void checkOutAndStock()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // Checks the shift in under a known id, because the check-out has to find it by that id.
        LanSyncServer::applyMutations(
            v, QJsonArray{attendanceMutation(QStringLiteral("check_in"),
                                             QJsonObject{{QStringLiteral("id"), QStringLiteral("s1")}})});
        QCOMPARE(
            LanSyncServer::applyMutations(
                v, QJsonArray{attendanceMutation(QStringLiteral("check_out"),
                                                 QJsonObject{{QStringLiteral("id"), QStringLiteral("s1")}})}),
            1);
        // No check-out time was sent, so the vault's own time is used. Exact equality works only
        // because the clock is fixed.
        QCOMPARE(v->listAttendances(QStringLiteral("acme")).front().check_out, v->nowIso());
        InventoryItem item;
        item.id = QStringLiteral("i1");
        item.tenant_id = QStringLiteral("acme");
        item.name = QStringLiteral("Sugar");
        item.stock_qty = 3;
        QVERIFY(v->saveInventoryItem(item, false));
        // A batch of three where one can be applied: an unknown item is passed over, and so is a
        // mutation with neither operation nor payload. Neither undoes the adjustment that came
        // before it.
        const QJsonArray moves{
            QJsonObject{
                {QStringLiteral("entity_type"), QStringLiteral("inventory_adjustment")},
                {QStringLiteral("payload"), QJsonObject{{QStringLiteral("item_id"), QStringLiteral("i1")},
                                                        {QStringLiteral("delta"), -5}}}},
            QJsonObject{
                {QStringLiteral("entity_type"), QStringLiteral("inventory_adjustment")},
                {QStringLiteral("payload"), QJsonObject{{QStringLiteral("item_id"), QStringLiteral("nope")},
                                                        {QStringLiteral("delta"), 1}}}},
            QJsonObject{{QStringLiteral("entity_type"), QStringLiteral("Attendance")}}};
        // The result counts only the mutations that took effect. Taking 5 from a stock of 3 gives
        // 0 and not -2: the stock stops at zero and the adjustment still counts.
        QCOMPARE(LanSyncServer::applyMutations(v, moves), 1);
        QCOMPARE(
            v->searchInventoryItems(QStringLiteral("acme"), QStringLiteral("Sugar"), false).front().stock_qty,
            0.0);
    }

    // --- pairing

    void addressRanking_data()
    {
        // Most rows list their interfaces in an order other than the expected one, so returning
        // the input unchanged would fail. The private range that starts at 172.16 ends at 172.31,
        // which is why 172.32 ranks below 172.20.
        QTest::addColumn<QStringList>("interfaces"); // name=address[,down][,lo]
        QTest::addColumn<QStringList>("ranked");
        QTest::addRow("physical before docker") << QStringList{"docker0=172.17.0.1", "eth0=192.168.1.20"}
                                                << QStringList{"192.168.1.20", "172.17.0.1"};
        QTest::addRow("192.168 before 10")
            << QStringList{"eth0=10.0.0.5", "wlan0=192.168.0.9"} << QStringList{"192.168.0.9", "10.0.0.5"};
        QTest::addRow("172.32 gets no bonus")
            << QStringList{"eth0=172.32.0.4", "eth1=172.20.0.4"} << QStringList{"172.20.0.4", "172.32.0.4"};
        QTest::addRow("loopback, link-local and down left out")
            << QStringList{"lo=127.0.0.1,lo", "eth0=169.254.3.3", "eth1=192.168.5.5,down", "wg0=10.8.0.2"}
            << QStringList{"10.8.0.2"};
        QTest::addRow("duplicates once")
            << QStringList{"eth0=10.1.1.1", "eth0:1=10.1.1.1"} << QStringList{"10.1.1.1"};
    }
    void addressRanking()
    {
        QFETCH(QStringList, interfaces);
        QFETCH(QStringList, ranked);
        std::vector<LanInterfaceAddress> list;
        for (const QString &spec : interfaces) {
            LanInterfaceAddress a;
            const QStringList parts = spec.split(QLatin1Char(','));
            a.systemName = parts.first().section(QLatin1Char('='), 0, 0);
            a.address = parts.first().section(QLatin1Char('='), 1);
            a.up = !parts.contains(QStringLiteral("down"));
            a.loopback = parts.contains(QStringLiteral("lo"));
            list.push_back(a);
        }
        QCOMPARE(rankLanAddresses(list), ranked);
    }

    void pairingLinks()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // The stored address ends in "/api/". The monitor link further down replaces that part,
        // giving ".../solvanta/monitor".
        v->writeSecureValue(QStringLiteral("api_base_url"),
                            QStringLiteral("https://cloud.example/solvanta/api/"));
        const QString token = v->monitorPairingToken();
        QCOMPARE(token.size(), 48);
        // The order matters: page links use the first address, and the second one appears in the
        // monitor link as "lan2".
        const QStringList addresses{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5"),
                                    QStringLiteral("10.0.0.6")};
        const QUrl companion(companionPageUrl(v, 8945, addresses));
        QCOMPARE(companion.toString(QUrl::RemoveQuery), QStringLiteral("http://192.168.1.20:8945/companion"));
        // The link holds a key derived from the token for one purpose, not the token itself.
        // lanKeyScopeForToken works the other way round and finds from the token and a key which
        // purpose the key serves.
        QCOMPARE(QUrlQuery(companion).queryItemValue(QStringLiteral("key")),
                 lanScopedKey(token, LanKeyScope::Capture));
        QCOMPARE(lanKeyScopeForToken(token, lanScopedKey(token, LanKeyScope::Capture)), LanKeyScope::Capture);
        // The page name is trimmed and put in lower case for the path. With no addresses given,
        // the link falls back to 127.0.0.1.
        const QUrl display(displayPageUrl(v, QStringLiteral(" Kiosk "), 8950, {}));
        QCOMPARE(display.toString(QUrl::RemoveQuery), QStringLiteral("http://127.0.0.1:8950/display/kiosk"));
        QCOMPARE(lanKeyScopeForToken(token, QUrlQuery(display).queryItemValue(QStringLiteral("key"))),
                 LanKeyScope::Display);
        // The token rides after '#', never in what a browser sends.
        const QUrl monitor(remoteMonitorUrl(v, 8945, addresses));
        QCOMPARE(monitor.toString(QUrl::RemoveQuery | QUrl::RemoveFragment),
                 QStringLiteral("https://cloud.example/solvanta/monitor"));
        const QUrlQuery q(monitor);
        QVERIFY(!q.hasQueryItem(QStringLiteral("key")));
        QVERIFY(!monitor.toString(QUrl::RemoveFragment).contains(token));
        QCOMPARE(monitor.fragment(), QStringLiteral("key=") + token);
        // The query carries an id derived from the token, so the two sides can be matched without
        // the token itself being sent.
        QCOMPARE(q.queryItemValue(QStringLiteral("pair")), lanPairId(token));
        // The value is a whole address inside another one and is percent-encoded there, so it has
        // to be fully decoded before it is compared.
        QCOMPARE(q.queryItemValue(QStringLiteral("lan2"), QUrl::FullyDecoded),
                 QStringLiteral("http://10.0.0.5:8945"));
        QCOMPARE(q.queryItemValue(QStringLiteral("shop"), QUrl::FullyDecoded),
                 QStringLiteral("Acme Traders"));
        QCOMPARE(lanPairId(token).size(), 24);
        QCOMPARE(lanAuthHash(token).size(), 64);
        // Both values come from the same token, and the pairing id is visible in the link's query.
        // It must therefore not be just the first 24 characters of the auth hash.
        QVERIFY(lanAuthHash(token).left(24) != lanPairId(token));
        QCOMPARE(lanPairId(QStringLiteral(" ") + token + QStringLiteral(" ")), lanPairId(token));
        // Without a vault the result is an empty link, not a crash.
        QVERIFY(companionPageUrl(nullptr, 8945, addresses).isEmpty());
    }

    // --- snapshot

    void snapshotClosedVault()
    {
        // This vault was never opened. The comparison takes the whole object, so the reply may
        // hold nothing besides the refusal and its reason.
        VaultDatabase closed;
        const QJsonObject s = LanSyncServer::buildSnapshot(&closed, 8945, {});
        QCOMPARE(s, (QJsonObject{{QStringLiteral("ok"), false},
                                 {QStringLiteral("error"), QStringLiteral("Vault closed")}}));
    }

    void snapshot()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        StaffMember m;
        m.id = QStringLiteral("m1");
        m.tenant_id = QStringLiteral("acme");
        m.name = QStringLiteral("Otieno");
        QVERIFY(v->saveStaffMember(m, false));
        // Saves a shift whose staff name is its id, so that the shifts belong to different people.
        // A QVERIFY that fails in here leaves only the lambda.
        auto shift = [&](const QString &id, const QString &checkIn, const QString &checkOut) {
            AttendanceRecord r;
            r.id = id;
            r.tenant_id = QStringLiteral("acme");
            r.staff_name = id;
            r.check_in = checkIn;
            r.check_out = checkOut;
            QVERIFY(v->saveAttendance(r, false));
        };
        shift(QStringLiteral("open-today"), QStringLiteral("2026-03-14T07:00:00.000Z"), QString());
        shift(QStringLiteral("spaces-out"), QStringLiteral("2026-03-14 08:00:00"), QStringLiteral("   "));
        // Began the day before and was never closed. It is still among the three of
        // today_attendances, so that list is not limited to shifts that started today.
        shift(QStringLiteral("yesterday-open"), QStringLiteral("2026-03-13T07:00:00.000Z"), QString());
        const QJsonObject s = LanSyncServer::buildSnapshot(v, 8950, {QStringLiteral("127.0.0.1")});
        // The key counts here and below fix the shape of the snapshot. Adding or removing a field
        // means changing these numbers, and whatever reads the snapshot should be looked at too.
        QCOMPARE(s.keys().size(), 27);
        QCOMPARE(s.value(QStringLiteral("company_name")).toString(), QStringLiteral("Acme Traders"));
        QCOMPARE(s.value(QStringLiteral("lan_endpoints")).toArray(),
                 (QJsonArray{QStringLiteral("http://127.0.0.1:8950")}));
        // With no Z report yet the object is still there and says so, so a reader can test has_z
        // without first checking that the object exists.
        QCOMPARE(s.value(QStringLiteral("last_z_report")).toObject(),
                 (QJsonObject{{QStringLiteral("has_z"), false}}));
        QCOMPARE(s.value(QStringLiteral("active_shifts")).toArray().size(), 2);
        QCOMPARE(s.value(QStringLiteral("today_attendances")).toArray().size(), 3);
        const QJsonObject kpis = s.value(QStringLiteral("kpis")).toObject();
        QCOMPARE(kpis.keys().size(), 12);
        // The test saves a single staff member and the total is 2, so this figure is not simply
        // the number of staff records saved here.
        QCOMPARE(kpis.value(QStringLiteral("total_staff_count")).toInt(), 2);
        QCOMPARE(kpis.value(QStringLiteral("z_closures_count")).toInt(), 0);
        QCOMPARE(s.value(QStringLiteral("x_report")).toObject().keys().size(), 16);
        // The link that leaves with the snapshot carries the capture key, never the token.
        const QString token = v->monitorPairingToken();
        QVERIFY(!QJsonDocument(s).toJson().contains(token.toUtf8()));
        QCOMPARE(
            lanKeyScopeForToken(token, QUrlQuery(QUrl(s.value(QStringLiteral("companion_url")).toString()))
                                           .queryItemValue(QStringLiteral("key"))),
            LanKeyScope::Capture);
        // Kept while nothing changes; a change shows at once.
        QCOMPARE(LanSyncServer::buildSnapshot(v, 8950, {QStringLiteral("127.0.0.1")})
                     .value(QStringLiteral("active_shifts")),
                 s.value(QStringLiteral("active_shifts")));
        shift(QStringLiteral("later"), QStringLiteral("2026-03-14T09:00:00.000Z"), QString());
        QCOMPARE(LanSyncServer::buildSnapshot(v, 8950, {QStringLiteral("127.0.0.1")})
                     .value(QStringLiteral("active_shifts"))
                     .toArray()
                     .size(),
                 3);
    }

    // The newest 18 documents with their first 12 lines; the month's settled
    // documents counted over all of them.
    void snapshotSales()
    {
        Shop shop;
        VaultDatabase *v = shop.vault();
        // Makes 20 documents, two more than the snapshot lists. Even numbers are sent invoices and
        // odd ones are draft receipts, ten of each.
        for (int i = 0; i < 20; ++i) {
            FinancialDocument d;
            d.id = QStringLiteral("doc-%1").arg(i, 2, 10, QLatin1Char('0'));
            d.tenant_id = QStringLiteral("acme");
            d.doc_type = i % 2 ? QStringLiteral("receipt") : QStringLiteral("invoice");
            d.status = i % 2 ? QStringLiteral("draft") : QStringLiteral("sent");
            d.doc_number = QStringLiteral("N-%1").arg(i);
            // With no currency on the document, the snapshot is expected to fall back to KES.
            d.currency.clear();
            // Each document is a minute younger than the one before, so number 19 is the newest
            // and must come first. Numbers 0 and 1 are the ones that fall outside the 18.
            d.created_at =
                QDateTime(QDate(2026, 3, 1), QTime(8, 0)).addSecs(i * 60).toUTC().toString(Qt::ISODateWithMs);
            // Only the newest document has more lines than the limit of 12, and it is the one
            // whose lines are checked.
            const int lines = i == 19 ? 15 : 1;
            for (int l = 0; l < lines; ++l) {
                DocumentLineItem line;
                line.name = QStringLiteral("Line %1").arg(l);
                line.qty = 2;
                line.unit_price = 50;
                line.discount_percent = 10;
                line.tax_rate = 16;
                d.line_items.append(line);
            }
            QString error;
            QVERIFY2(v->saveDocument(d, false, &error), qPrintable(error));
        }
        const QJsonObject s = LanSyncServer::buildSnapshot(v, 8945, {});
        const QJsonArray sales = s.value(QStringLiteral("recent_sales")).toArray();
        QCOMPARE(sales.size(), 18);
        const QJsonObject newest = sales.first().toObject();
        QCOMPARE(newest.value(QStringLiteral("doc_number")).toString(), QStringLiteral("N-19"));
        QCOMPARE(newest.value(QStringLiteral("customer_name")).toString(),
                 QStringLiteral("Walk-in Customer"));
        QCOMPARE(newest.value(QStringLiteral("currency")).toString(), QStringLiteral("KES"));
        const QJsonArray lines = newest.value(QStringLiteral("line_items")).toArray();
        QCOMPARE(lines.size(), 12);
        // Two at 50 make 100, less 10 percent is 90, plus 16 percent tax is 104.4. The tax is
        // worked out on the discounted amount.
        QCOMPARE(lines.first().toObject().value(QStringLiteral("total")).toDouble(), 104.4);
        // Ten receipts this month; the invoices are not settled.
        QCOMPARE(s.value(QStringLiteral("kpis")).toObject().value(QStringLiteral("month_doc_count")).toInt(),
                 10);
    }

private:
    // Runs one statement on the vault's own connection. A temporary trigger exists only for the
    // connection that creates it, so one made through RawVaultFile would not affect the vault's
    // saves. Being outside the slots section, this is not run as a test.
    static bool sqlite3_exec_ok(VaultDatabase *v, const char *sql)
    {
        // Held while the shared connection is in use. The statement is declared after the lock and
        // so is destroyed before the lock is released.
        QMutexLocker lock(&v->mutex());
        SqlStatement q(v->connection(), sql);
        return q.exec();
    }
};

// Runs the tests with a core application and no GUI, so no display is needed. The moc file has to
// be included after the class because a Q_OBJECT class in a .cpp file has no header from which its
// generated code could be built.
QTEST_GUILESS_MAIN(TestLanRegistries)
#include "tst_lanregistries.moc"
