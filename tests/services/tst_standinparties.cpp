// The stand-in's other parties (SMS, WhatsApp, Paystack, Daraja, fiscal
// middleware, the maker's web host, the release feed) and its refusal of
// malformed requests: a clear 4xx, and it keeps serving.
#include "StandinProcess.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QTcpSocket>
#include <QtTest>

using namespace solvanta::test;

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct RawAnswer {
    int status = 0;
    QByteArray bytes;
};

// One request written byte for byte, then read until the stand-in closes.
// `streamBytes` more body bytes follow the request, as fast as they go out.
RawAnswer exchangeRaw(int port, const QByteArray &request, qint64 streamBytes = 0)
{
    RawAnswer answer;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), quint16(port));
    if (!socket.waitForConnected(5000)) return answer;
    socket.write(request);
    socket.waitForBytesWritten(5000);
    const QByteArray chunk(1 << 20, 'x');
    for (qint64 sent = 0; sent < streamBytes && socket.state() == QAbstractSocket::ConnectedState;
         sent += chunk.size()) {
        if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(0)) break;
        socket.write(chunk);
        socket.waitForBytesWritten(5000);
    }
    QElapsedTimer clock;
    clock.start();
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 30000) {
        socket.waitForReadyRead(200);
        answer.bytes += socket.readAll();
    }
    answer.bytes += socket.readAll();
    if (answer.bytes.startsWith("HTTP/1.1 ")) answer.status = answer.bytes.mid(9, 3).toInt();
    return answer;
}

QByteArray post(const QByteArray &path, const QByteArray &body, const QByteArray &extraHeaders = QByteArray())
{
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

QByteArray get(const QByteArray &target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

class TestStandinParties : public QObject {
    Q_OBJECT

    StandinProcess m_standin;

    StandinProcess::Answer call(const QByteArray &method, const QString &path, const QJsonObject &body = {},
                                const Headers &headers = {})
    {
        return m_standin.call(method, path, body, headers);
    }

private slots:
    void initTestCase() { QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError)); }

    // ---- malformed requests ----

    void malformedRequestsGetClearRefusals_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<qint64>("streamBytes");
        QTest::addColumn<int>("status");
        const QByteArray login = "/solvanta/api/auth/login";
        QTest::addRow("not HTTP at all") << QByteArray("GARBAGE\r\n\r\n") << qint64(0) << 400;
        QTest::addRow("unknown method")
            << QByteArray("BREW /pot HTTP/1.1\r\nHost: x\r\n\r\n") << qint64(0) << 400;
        QTest::addRow("broken JSON") << post(login, R"({"email":)") << qint64(0) << 400;
        QTest::addRow("JSON array for an object") << post(login, "[1,2]") << qint64(0) << 400;
        QTest::addRow("JSON nested past any depth")
            << post(login, QByteArray(100000, '[')) << qint64(0) << 400;
        QTest::addRow("bytes that are not UTF-8") << post(login, "\xff\xfe{\"a\":1}") << qint64(0) << 400;
        QTest::addRow("empty body") << post(login, "") << qint64(0) << 400;
        QTest::addRow("unknown route") << get("/solvanta/api/nowhere") << qint64(0) << 404;
        QTest::addRow("unknown prefix") << get("/elsewhere/x") << qint64(0) << 404;
        QTest::addRow("route with the wrong method") << get(login) << qint64(0) << 405;
        QTest::addRow("NUL in the path") << get("/solvanta/api/%00x") << qint64(0) << 404;
        QTest::addRow("long path within the limit") << get("/" + QByteArray(8000, 'a')) << qint64(0) << 404;
        QTest::addRow("address too long") << get("/" + QByteArray(9000, 'a')) << qint64(0) << 414;
        QTest::addRow("header line too long")
            << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(10000, 'a') + "\r\n\r\n")
            << qint64(0) << 431;
        QTest::addRow("head larger than 16 KiB")
            << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n" +
                          QByteArray(3000, 'a').append(": b\r\n").repeated(8) + "\r\n")
            << qint64(0) << 431;
        QTest::addRow("more than 100 header fields")
            << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n" + QByteArray("X-A: b\r\n").repeated(120) + "\r\n")
            << qint64(0) << 431;
        QTest::addRow("Content-Length and chunked at once")
            << QByteArray("POST /solvanta/api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n{}")
            << qint64(0) << 400;
        QTest::addRow("two different lengths")
            << QByteArray("POST /solvanta/api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n"
                          "Content-Length: 3\r\n\r\n{}")
            << qint64(0) << 400;
        QTest::addRow("broken chunked body")
            << QByteArray("POST /solvanta/api/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
                          "chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n")
            << qint64(0) << 400;
        QTest::addRow("body far over a JSON route's limit")
            << QByteArray("POST /solvanta/api/auth/login HTTP/1.1\r\nHost: "
                          "x\r\nContent-Length: 314572800\r\n\r\n")
            << qint64(314572800) << 413;
        QTest::addRow("body far over the upload's limit")
            << QByteArray("POST /api/solvanta-desk/cloud-backup/upload HTTP/1.1\r\nHost: "
                          "x\r\nContent-Length: 2147483648\r\n\r\n")
            << qint64(2147483648) << 413;
    }
    void malformedRequestsGetClearRefusals()
    {
        QFETCH(QByteArray, request);
        QFETCH(qint64, streamBytes);
        QFETCH(int, status);
        const RawAnswer answer = exchangeRaw(m_standin.port(), request, streamBytes);
        QCOMPARE(answer.status, status);
        // Every refusal says why, in JSON.
        const QByteArray body = answer.bytes.mid(answer.bytes.indexOf("\r\n\r\n") + 4);
        QVERIFY2(
            !QJsonDocument::fromJson(body).object().value(QStringLiteral("message")).toString().isEmpty(),
            body.left(200).constData());
        // And it keeps serving.
        QVERIFY(m_standin.isRunning());
        QCOMPARE(call("GET", QStringLiteral("/_standin/health")).status, 200);
    }

    // ---- SMS, e-mail, WhatsApp ----

    void mspaceSmsReachesTheMailbox()
    {
        const Headers key{{"apikey", "mspace-standin-key"}};
        const int before =
            call("POST", QStringLiteral("/mspace/smsapi/v2/balance"),
                 QJsonObject{{QStringLiteral("username"), QStringLiteral("standin-shop")}}, key)
                .json.value(QStringLiteral("balance"))
                .toInt();
        const auto sent =
            call("POST", QStringLiteral("/mspace/smsapi/v2/sendtext"),
                 QJsonObject{{QStringLiteral("username"), QStringLiteral("standin-shop")},
                             {QStringLiteral("senderId"), QStringLiteral("SHOP")},
                             {QStringLiteral("recipient"), QStringLiteral("254733000111")},
                             {QStringLiteral("message"), QStringLiteral("Your order is ready")}},
                 key);
        QCOMPARE(sent.status, 200);
        QVERIFY(!sent.json.value(QStringLiteral("message"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("messageId"))
                     .toString()
                     .isEmpty());
        const QJsonArray mail = m_standin.mailbox(QStringLiteral("254733000111"));
        QCOMPARE(mail.last().toObject().value(QStringLiteral("channel")).toString(), QStringLiteral("sms"));
        QVERIFY(mail.last()
                    .toObject()
                    .value(QStringLiteral("body"))
                    .toString()
                    .contains(QStringLiteral("Your order is ready")));
        QVERIFY(m_standin.log().contains(
            QStringLiteral("[stand-in mailbox — not delivered] SMS to 254733000111")));
        QCOMPARE(call("POST", QStringLiteral("/mspace/smsapi/v2/balance"),
                      QJsonObject{{QStringLiteral("username"), QStringLiteral("standin-shop")}}, key)
                     .json.value(QStringLiteral("balance"))
                     .toInt(),
                 before - 1);
        const auto refused = call("POST", QStringLiteral("/mspace/smsapi/v2/sendtext"),
                                  QJsonObject{{QStringLiteral("username"), QStringLiteral("standin-shop")}},
                                  {{"apikey", "wrong"}});
        QCOMPARE(refused.status, 401);
        QCOMPARE(refused.json.value(QStringLiteral("error")).toString(),
                 QStringLiteral("Invalid username or API key."));
    }

    void whatsappMessageReachesTheMailbox()
    {
        const QJsonObject message{
            {QStringLiteral("messaging_product"), QStringLiteral("whatsapp")},
            {QStringLiteral("recipient_type"), QStringLiteral("individual")},
            {QStringLiteral("to"), QStringLiteral("254744000222")},
            {QStringLiteral("type"), QStringLiteral("text")},
            {QStringLiteral("text"), QJsonObject{{QStringLiteral("preview_url"), false},
                                                 {QStringLiteral("body"), QStringLiteral("Receipt RCP-9")}}}};
        const auto sent = call("POST", QStringLiteral("/whatsapp/v19.0/100200300400500/messages"), message,
                               {{"Authorization", "Bearer whatsapp-standin-token"}});
        QCOMPARE(sent.status, 200);
        QVERIFY(sent.json.value(QStringLiteral("messages"))
                    .toArray()
                    .first()
                    .toObject()
                    .value(QStringLiteral("id"))
                    .toString()
                    .startsWith(QLatin1String("wamid.")));
        QCOMPARE(m_standin.mailbox(QStringLiteral("254744000222"))
                     .last()
                     .toObject()
                     .value(QStringLiteral("channel"))
                     .toString(),
                 QStringLiteral("whatsapp"));
        const auto refused = call("POST", QStringLiteral("/whatsapp/v19.0/100200300400500/messages"), message,
                                  {{"Authorization", "Bearer nope"}});
        QCOMPARE(refused.status, 401);
        QCOMPARE(refused.json.value(QStringLiteral("error"))
                     .toObject()
                     .value(QStringLiteral("message"))
                     .toString(),
                 QStringLiteral("Invalid OAuth access token."));
    }

    // ---- payment gateways ----

    void paystackChargeVerifyAndDuplicate()
    {
        const Headers secret{{"Authorization", "Bearer sk_test_standin0000000000000000000000000"}};
        QCOMPARE(call("GET", QStringLiteral("/paystack/transaction?perPage=1"), {}, secret)
                     .json.value(QStringLiteral("status"))
                     .toBool(),
                 true);
        QCOMPARE(call("GET", QStringLiteral("/paystack/transaction?perPage=1"), {},
                      {{"Authorization", "Bearer sk_test_wrong"}})
                     .status,
                 401);
        const QJsonObject charge{{QStringLiteral("amount"), 25000},
                                 {QStringLiteral("email"), QStringLiteral("buyer@shop.example")},
                                 {QStringLiteral("currency"), QStringLiteral("KES")},
                                 {QStringLiteral("reference"), QStringLiteral("SD-MP-0001")},
                                 {QStringLiteral("mobile_money"),
                                  QJsonObject{{QStringLiteral("phone"), QStringLiteral("+254712340001")},
                                              {QStringLiteral("provider"), QStringLiteral("mpesa")}}}};
        auto answer = call("POST", QStringLiteral("/paystack/charge"), charge, secret);
        QCOMPARE(answer.status, 200);
        QCOMPARE(
            answer.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("status")).toString(),
            QStringLiteral("pay_offline"));
        answer = call("POST", QStringLiteral("/paystack/charge"), charge, secret);
        QCOMPARE(answer.status, 400);
        QCOMPARE(answer.json.value(QStringLiteral("message")).toString(),
                 QStringLiteral("Duplicate Transaction Reference"));
        const QString verify = QStringLiteral("/paystack/transaction/verify/SD-MP-0001");
        QCOMPARE(call("GET", verify, {}, secret)
                     .json.value(QStringLiteral("data"))
                     .toObject()
                     .value(QStringLiteral("status"))
                     .toString(),
                 QStringLiteral("ongoing"));
        const QJsonObject paid =
            call("GET", verify, {}, secret).json.value(QStringLiteral("data")).toObject();
        QCOMPARE(paid.value(QStringLiteral("status")).toString(), QStringLiteral("success"));
        QCOMPARE(paid.value(QStringLiteral("receipt_number")).toString().size(), 10);
    }

    void darajaTokenPushAndQuery()
    {
        const QByteArray basic =
            "Basic " + QByteArray("daraja-standin-consumer-key:daraja-standin-consumer-secret").toBase64();
        QCOMPARE(call("GET",
                      QStringLiteral("/daraja-sandbox/oauth/v1/generate?grant_type=client_credentials"), {},
                      {{"Authorization", "Basic " + QByteArray("key:wrong").toBase64()}})
                     .json.value(QStringLiteral("errorMessage"))
                     .toString(),
                 QStringLiteral("Invalid Authentication passed"));
        const QByteArray token =
            call("GET", QStringLiteral("/daraja-sandbox/oauth/v1/generate?grant_type=client_credentials"), {},
                 {{"Authorization", basic}})
                .json.value(QStringLiteral("access_token"))
                .toString()
                .toUtf8();
        QVERIFY(!token.isEmpty());
        const Headers bearer{{"Authorization", "Bearer " + token}};
        const QString timestamp = QStringLiteral("20260301120000");
        const auto password = [&](const QString &passkey) {
            return QString::fromLatin1((QStringLiteral("174379") + passkey + timestamp).toUtf8().toBase64());
        };
        QJsonObject push{
            {QStringLiteral("BusinessShortCode"), QStringLiteral("174379")},
            {QStringLiteral("Password"), password(QStringLiteral("standin-passkey-0d9f6c1e"))},
            {QStringLiteral("Timestamp"), timestamp},
            {QStringLiteral("TransactionType"), QStringLiteral("CustomerPayBillOnline")},
            {QStringLiteral("Amount"), 120},
            {QStringLiteral("PartyA"), QStringLiteral("254712349999")},
            {QStringLiteral("PartyB"), QStringLiteral("174379")},
            {QStringLiteral("PhoneNumber"), QStringLiteral("254712349999")},
            {QStringLiteral("CallBackURL"), QStringLiteral("https://shop.example/webhooks/mpesa")},
            {QStringLiteral("AccountReference"), QStringLiteral("RCP-1")},
            {QStringLiteral("TransactionDesc"), QStringLiteral("Sale")}};
        auto answer =
            call("POST", QStringLiteral("/daraja-sandbox/mpesa/stkpush/v1/processrequest"), push, bearer);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.json.value(QStringLiteral("ResponseCode")).toString(), QStringLiteral("0"));
        const QString checkout = answer.json.value(QStringLiteral("CheckoutRequestID")).toString();
        QVERIFY(checkout.startsWith(QLatin1String("ws_CO_")));

        const QJsonObject query{{QStringLiteral("BusinessShortCode"), QStringLiteral("174379")},
                                {QStringLiteral("Password"), push.value(QStringLiteral("Password"))},
                                {QStringLiteral("Timestamp"), timestamp},
                                {QStringLiteral("CheckoutRequestID"), checkout}};
        answer = call("POST", QStringLiteral("/daraja-sandbox/mpesa/stkpushquery/v1/query"), query, bearer);
        QCOMPARE(answer.status, 500);
        QCOMPARE(answer.json.value(QStringLiteral("errorCode")).toString(), QStringLiteral("500.001.1001"));
        answer = call("POST", QStringLiteral("/daraja-sandbox/mpesa/stkpushquery/v1/query"), query, bearer);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.json.value(QStringLiteral("ResultCode")).toString(), QStringLiteral("0"));
        QVERIFY(m_standin.log().contains(
            QStringLiteral("Daraja would POST the result of %1 (paid) to https://shop.example/webhooks/mpesa")
                .arg(checkout)));

        push.insert(QStringLiteral("Password"), password(QStringLiteral("wrong-passkey")));
        answer =
            call("POST", QStringLiteral("/daraja-sandbox/mpesa/stkpush/v1/processrequest"), push, bearer);
        QCOMPARE(answer.status, 400);
        QCOMPARE(answer.json.value(QStringLiteral("errorMessage")).toString(),
                 QStringLiteral("Bad Request - Invalid Password"));
        // A sandbox token is no good in production.
        QCOMPARE(call("POST", QStringLiteral("/daraja/mpesa/stkpush/v1/processrequest"), push, bearer).status,
                 401);
    }

    // ---- fiscal middleware ----

    void fiscalSignatureIsChecked_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("signedWith"); // empty: no signature header
        QTest::addColumn<int>("status");
        QTest::addRow("signed with the middleware's key") << "cmc-key-1"
                                                          << "cmc-key-1" << 200;
        QTest::addRow("signed with another key") << "cmc-key-1"
                                                 << "cmc-key-2" << 401;
        QTest::addRow("key held, no signature") << "cmc-key-1"
                                                << "" << 401;
        QTest::addRow("no key: nothing to check") << ""
                                                  << "" << 200;
    }
    void fiscalSignatureIsChecked()
    {
        QFETCH(QString, key);
        QFETCH(QString, signedWith);
        QFETCH(int, status);
        const QJsonObject body{
            {QStringLiteral("fiscalRegime"), QStringLiteral("kra_vscu")},
            {QStringLiteral("invoiceNumber"), QStringLiteral("INV-%1").arg(QTest::currentDataTag())},
            {QStringLiteral("grandTotal"), 116.0}};
        const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
        // The middleware holds the key (as a device is given its CMC key);
        // the request carries only the signature.
        QCOMPARE(call("POST", QStringLiteral("/_standin/fiscal"), QJsonObject{{QStringLiteral("signing_key"), key}})
                     .status,
                 200);
        Headers headers{{"X-KRA-PIN", "P051234567X"}};
        if (!signedWith.isEmpty())
            headers.append({"X-KRA-SIGNATURE", QMessageAuthenticationCode::hash(bytes, signedWith.toUtf8(),
                                                                                QCryptographicHash::Sha256)
                                                   .toHex()});
        const auto answer =
            call("POST", QStringLiteral("/fiscal-mw/etims-api/saveTrnsSalesOsdc"), body, headers);
        QCOMPARE(answer.status, status);
        if (status == 200)
            QVERIFY(
                answer.json.value(QStringLiteral("intrlData")).toString().startsWith(QLatin1String("KRA-")));
        else
            QCOMPARE(answer.json.value(QStringLiteral("resultMsg")).toString(),
                     QStringLiteral("The signature does not match the invoice."));
        QCOMPARE(call("POST", QStringLiteral("/_standin/fiscal"), QJsonObject{{QStringLiteral("signing_key"), QString()}})
                     .status,
                 200);
    }

    void fiscalSameInvoiceSameCodeAndModes()
    {
        const QJsonObject body{{QStringLiteral("fiscalRegime"), QStringLiteral("tra_vfd")},
                               {QStringLiteral("invoiceNumber"), QStringLiteral("INV-77")}};
        const auto first = call("POST", QStringLiteral("/fiscal-mw/tra/receipts"), body);
        const auto again = call("POST", QStringLiteral("/fiscal-mw/tra/receipts"), body);
        QCOMPARE(first.status, 200);
        const QJsonObject data = first.json.value(QStringLiteral("data")).toObject();
        QVERIFY(data.value(QStringLiteral("control_code")).toString().startsWith(QLatin1String("TRA-")));
        QCOMPARE(again.json.value(QStringLiteral("data")).toObject(), data);

        QCOMPARE(call("POST", QStringLiteral("/_standin/fiscal"),
                      QJsonObject{{QStringLiteral("mode"), QStringLiteral("error")}})
                     .status,
                 200);
        QCOMPARE(call("POST", QStringLiteral("/fiscal-mw/tra/receipts"), body).status, 500);
        call("POST", QStringLiteral("/_standin/fiscal"),
             QJsonObject{{QStringLiteral("mode"), QStringLiteral("down")}});
        QCOMPARE(call("POST", QStringLiteral("/fiscal-mw/tra/receipts"), body).status, 0);
        call("POST", QStringLiteral("/_standin/fiscal"),
             QJsonObject{{QStringLiteral("mode"), QStringLiteral("ok")}});
        QCOMPARE(call("POST", QStringLiteral("/fiscal-mw/tra/receipts"), body).status, 200);
    }

    // ---- the maker's web host ----

    void relayMailsTheCodeOnlyWhenAsked()
    {
        const QString path = QStringLiteral("/api/solvanta-desk/register-send-otp");
        call("POST", path,
             QJsonObject{{QStringLiteral("email"), QStringLiteral("quiet@shop.example")},
                         {QStringLiteral("verification_code"), QStringLiteral("123123")},
                         {QStringLiteral("send_emails"), false}});
        QVERIFY(m_standin.mailbox(QStringLiteral("quiet@shop.example")).isEmpty());
        QCOMPARE(call("POST", path,
                      QJsonObject{{QStringLiteral("email"), QStringLiteral("loud@shop.example")},
                                  {QStringLiteral("verification_code"), QStringLiteral("456456")},
                                  {QStringLiteral("send_emails"), true}})
                     .status,
                 200);
        QVERIFY(m_standin.mailbox(QStringLiteral("loud@shop.example"))
                    .last()
                    .toObject()
                    .value(QStringLiteral("body"))
                    .toString()
                    .contains(QStringLiteral("456456")));
    }

    void cloudBackupsNeedTheVaultProof()
    {
        const QByteArray backup = QByteArray("SDBKP01") + QByteArray(4096, '\x5a');
        const QJsonObject upload{{QStringLiteral("email"), QStringLiteral("vault@shop.example")},
                                 {QStringLiteral("machine_id"), QStringLiteral("machine-1")},
                                 {QStringLiteral("vault_proof"), QStringLiteral("proof-1")},
                                 {QStringLiteral("business_name"), QStringLiteral("Flow Traders")},
                                 {QStringLiteral("filename"), QStringLiteral("backup.bkp")},
                                 {QStringLiteral("trigger"), QStringLiteral("manual")},
                                 {QStringLiteral("backup_base64"), QString::fromLatin1(backup.toBase64())}};
        auto answer = call("POST", QStringLiteral("/api/solvanta-desk/cloud-backup/upload"), upload);
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.json.value(QStringLiteral("success")).toBool());
        const QString id = answer.json.value(QStringLiteral("id")).toString();

        const auto status = [&](const QString &machine, const QString &proof) {
            return call("POST", QStringLiteral("/api/solvanta-desk/cloud-backup/status"),
                        QJsonObject{{QStringLiteral("email"), QStringLiteral("vault@shop.example")},
                                    {QStringLiteral("machine_id"), machine},
                                    {QStringLiteral("vault_proof"), proof}})
                .json;
        };
        QJsonObject seen = status(QStringLiteral("machine-2"), QStringLiteral("guess"));
        QVERIFY(seen.value(QStringLiteral("requires_vault_proof")).toBool());
        QCOMPARE(seen.value(QStringLiteral("backups")).toArray().size(), 0);
        seen = status(QStringLiteral("machine-2"), QStringLiteral("proof-1"));
        QCOMPARE(seen.value(QStringLiteral("backups")).toArray().size(), 1);
        QCOMPARE(seen.value(QStringLiteral("max_mb")).toInt(), 500);
        QCOMPARE(seen.value(QStringLiteral("backups"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("size_kb"))
                     .toInt(),
                 4);

        const QString download = QStringLiteral("/api/solvanta-desk/cloud-backup/download/") + id;
        answer = call("POST", download,
                      QJsonObject{{QStringLiteral("email"), QStringLiteral("vault@shop.example")},
                                  {QStringLiteral("vault_proof"), QStringLiteral("proof-1")},
                                  {QStringLiteral("as_json"), true}});
        QCOMPARE(
            QByteArray::fromBase64(answer.json.value(QStringLiteral("backup_base64")).toString().toLatin1()),
            backup);
        QCOMPARE(call("POST", download,
                      QJsonObject{{QStringLiteral("email"), QStringLiteral("vault@shop.example")},
                                  {QStringLiteral("vault_proof"), QStringLiteral("guess")}})
                     .status,
                 403);

        QJsonObject broken = upload;
        broken.insert(QStringLiteral("backup_base64"), QStringLiteral("not base64 at all!"));
        QCOMPARE(call("POST", QStringLiteral("/api/solvanta-desk/cloud-backup/upload"), broken).status, 422);
    }

    // ---- release feed ----

    void releaseFeedManifestAndVariants()
    {
        QCOMPARE(call("POST", QStringLiteral("/_standin/release"),
                      QJsonObject{{QStringLiteral("tag"), QStringLiteral("v1.9.2")},
                                  {QStringLiteral("variant"), QStringLiteral("ok")}})
                     .status,
                 200);
        QCOMPARE(call("GET", QStringLiteral("/gh-api/releases/latest"))
                     .json.value(QStringLiteral("tag_name"))
                     .toString(),
                 QStringLiteral("v1.9.2"));
        const QByteArray sums = call("GET", QStringLiteral("/gh/v1.9.2/SHA256SUMS.txt")).body;
        const QByteArray installer =
            call("GET", QStringLiteral("/gh/v1.9.2/SolvantaDesk-1.9.2-Linux-x86_64.run")).body;
        QVERIFY(installer.startsWith("#!/bin/sh\n"));
        QCOMPARE(sums, sha256Hex(installer) + "  SolvantaDesk-1.9.2-Linux-x86_64.run\n");
        QCOMPARE(call("GET", QStringLiteral("/gh/v1.0.0/SHA256SUMS.txt")).status, 404);

        call("POST", QStringLiteral("/_standin/release"),
             QJsonObject{{QStringLiteral("variant"), QStringLiteral("corrupt")}});
        QVERIFY(
            sha256Hex(call("GET", QStringLiteral("/gh/v1.9.2/SolvantaDesk-1.9.2-Linux-x86_64.run")).body) !=
            sha256Hex(installer));
        call("POST", QStringLiteral("/_standin/release"),
             QJsonObject{{QStringLiteral("variant"), QStringLiteral("redirect")}});
        const RawAnswer redirect =
            exchangeRaw(m_standin.port(), get("/gh/v1.9.2/SolvantaDesk-1.9.2-Linux-x86_64.run"));
        QCOMPARE(redirect.status, 302);
        QVERIFY(redirect.bytes.contains("Location: /gh/_files/v1.9.2/SolvantaDesk-1.9.2-Linux-x86_64.run"));
        QCOMPARE(call("GET", QStringLiteral("/gh/_files/v1.9.2/SolvantaDesk-1.9.2-Linux-x86_64.run")).body,
                 installer);
        QCOMPARE(call("POST", QStringLiteral("/_standin/release"),
                      QJsonObject{{QStringLiteral("tag"), QStringLiteral("../x")}})
                     .status,
                 422);
        call("POST", QStringLiteral("/_standin/release"),
             QJsonObject{{QStringLiteral("variant"), QStringLiteral("ok")}});
    }

    void cleanupTestCase()
    {
        QVERIFY(m_standin.isRunning());
        m_standin.stop();
        QVERIFY(m_standin.log().contains(QStringLiteral("Solvanta stand-in stopped.")));
    }
};

QTEST_GUILESS_MAIN(TestStandinParties)
#include "tst_standinparties.moc"
