// AES-256-GCM fields bound to their place, the keyed digests, the PIN hash
// text and the passphrase envelope.
#include "vault/FieldCrypto.h"

#include <QMessageAuthenticationCode>
#include <QSet>
#include <QTest>

#include <openssl/rand.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

using namespace solvanta;

namespace {

// The nonce (the first 12 bytes of the sealed blob) of a sealed field text.
QByteArray nonceOf(const QString &sealed)
{
    return QByteArray::fromBase64(sealed.mid(5).toLatin1()).left(12);
}

void loadRandomKey(VaultKeyBlock &block)
{
    QVERIFY(RAND_bytes(block.key.data(), int(block.key.size())) == 1);
    block.loaded = true;
}

} // namespace

// The key-derivation cost of these tests: the functions' behaviour, not their
// cost, is what is checked (the stored cost has its own check).
constexpr int kTestCost = 1000;

class TestFieldCrypto : public QObject {
    Q_OBJECT

private slots:
    void sameTextTwiceGivesTwoFieldTexts();
    void valueBoundToItsContext();
    void tamperedFieldReadsEmpty();
    void encryptionFailsClosedWithoutKey();
    void plainAndEmptyValuesReadAsThemselves();
    void bareprefixReadsEmpty();
    void storedUtf8ReadsAsTheStoredText_data();
    void storedUtf8ReadsAsTheStoredText();
    void sealedFieldBase64ReadsAsQtReadsIt_data();
    void sealedFieldBase64ReadsAsQtReadsIt();
    void sealedBlobSizes_data();
    void sealedBlobSizes();
    void storedFieldIsPlainPaddedBase64_data();
    void storedFieldIsPlainPaddedBase64();
    void pinHashVerifies();
    void storedPinHashesKeepTheirCost();
    void malformedPinHashNeverVerifies_data();
    void malformedPinHashNeverVerifies();
    void passphraseEnvelopeRoundTrip();
    void sha256HexIsLowerCase();
    void alternatingKeysEachOpenOnlyTheirOwn();
    void keyedDigestIsHmacSha256_data();
    void keyedDigestIsHmacSha256();
    void noncesNeverRepeat();
    void forkedChildNeverReusesTheParentsNonces();
};

void TestFieldCrypto::sameTextTwiceGivesTwoFieldTexts()
{
    VaultKeyBlock block;
    loadRandomKey(block);
    bool ok1 = false, ok2 = false;
    const QString a = encryptField(block, QStringLiteral("0722 000 111"), "cust:42", &ok1);
    const QString b = encryptField(block, QStringLiteral("0722 000 111"), "cust:42", &ok2);
    QVERIFY(ok1 && ok2);
    QVERIFY(a.startsWith(QLatin1String("ENC1:")));
    QVERIFY(a != b);
    QCOMPARE(QByteArray::fromBase64(a.mid(5).toLatin1()).size(), 12 + 12 + 16);
    QCOMPARE(decryptField(block, a, "cust:42"), QStringLiteral("0722 000 111"));
    QCOMPARE(decryptField(block, b, "cust:42"), QStringLiteral("0722 000 111"));
}

void TestFieldCrypto::valueBoundToItsContext()
{
    VaultKeyBlock block;
    loadRandomKey(block);
    const QString sealed = encryptField(block, QStringLiteral("Salary 85,000"), "staff:a");
    bool ok = true;
    QCOMPARE(decryptField(block, sealed, "staff:b", &ok), QString());
    QVERIFY(!ok);
    // Another installation's key cannot read it either.
    VaultKeyBlock other;
    loadRandomKey(other);
    QCOMPARE(decryptField(other, sealed, "staff:a", &ok), QString());
    QVERIFY(!ok);
}

void TestFieldCrypto::tamperedFieldReadsEmpty()
{
    VaultKeyBlock block;
    loadRandomKey(block);
    QByteArray blob =
        QByteArray::fromBase64(encryptField(block, QStringLiteral("KES 1,200"), "doc:1").mid(5).toLatin1());
    blob[14] = char(blob[14] ^ 0x01);
    bool ok = true;
    QCOMPARE(
        decryptField(block, QStringLiteral("ENC1:") + QString::fromLatin1(blob.toBase64()), "doc:1", &ok),
        QString());
    QVERIFY(!ok);
}

void TestFieldCrypto::encryptionFailsClosedWithoutKey()
{
    VaultKeyBlock none;
    bool ok = true;
    QCOMPARE(encryptField(none, QStringLiteral("A123456789Z"), "kv:business_tax_pin", &ok), QString());
    QVERIFY(!ok);
    QVERIFY(encryptWithKeyBlock(none, "backup", "SDBKP01").isEmpty());
    QVERIFY(aesGcmEncrypt(QByteArray(31, 'k'), "x", {}).isEmpty());
    // Nothing to seal is not a failure.
    QCOMPARE(encryptField(none, QString(), "kv:x", &ok), QString());
    QVERIFY(ok);
}

void TestFieldCrypto::plainAndEmptyValuesReadAsThemselves()
{
    VaultKeyBlock none;
    bool ok = false;
    QCOMPARE(decryptField(none, QStringLiteral("legacy plain value"), "kv:x", &ok),
             QStringLiteral("legacy plain value"));
    QVERIFY(ok);
    QCOMPARE(decryptField(none, QString(), "kv:x", &ok), QString());
    QVERIFY(ok);
    // The prefix is case-sensitive: this is plain text.
    QCOMPARE(decryptField(none, QStringLiteral("enc1:abc"), "kv:x", &ok), QStringLiteral("enc1:abc"));
    QVERIFY(ok);
    // With the prefix but no key, it cannot be read.
    VaultKeyBlock block;
    loadRandomKey(block);
    const QString sealed = encryptField(block, QStringLiteral("secret"), "kv:x");
    QCOMPARE(decryptField(none, sealed, "kv:x", &ok), QString());
    QVERIFY(!ok);
}

void TestFieldCrypto::bareprefixReadsEmpty()
{
    VaultKeyBlock block;
    loadRandomKey(block);
    bool ok = true;
    QCOMPARE(decryptField(block, QStringLiteral("ENC1:"), "kv:x", &ok), QString());
    QVERIFY(!ok);
}

void TestFieldCrypto::storedUtf8ReadsAsTheStoredText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<QByteArray>("context");
    VaultKeyBlock block;
    loadRandomKey(block);
    // The test's key is made again in the test function from the same bytes.
    QByteArray key(reinterpret_cast<const char *>(block.key.data()), int(block.key.size()));
    QTest::addColumn<QByteArray>("key");
    const auto sealed = [&](const QString &text) { return encryptField(block, text, "cust:1:name"); };
    QTest::newRow("ascii") << sealed(QStringLiteral("Amani Traders")) << true << QByteArray("cust:1:name") << key;
    QTest::newRow("other scripts and a pair")
        << sealed(QStringLiteral("Ng\u2019ang\u2019a \u6771\u4eac ") + QChar(0xd83d) + QChar(0xde00)) << true
        << QByteArray("cust:1:name") << key;
    QTest::newRow("another context") << sealed(QStringLiteral("x")) << true << QByteArray("cust:2:name") << key;
    QTest::newRow("no key") << sealed(QStringLiteral("x")) << false << QByteArray("cust:1:name") << key;
    QTest::newRow("empty") << QString() << true << QByteArray("cust:1:name") << key;
    QTest::newRow("bare prefix") << QStringLiteral("ENC1:") << true << QByteArray("cust:1:name") << key;
    QTest::newRow("legacy plain, other scripts") << QStringLiteral("Caf\u00e9 \u0416") << true
                                                 << QByteArray("cust:1:name") << key;
    QTest::newRow("lower-case prefix is plain") << QStringLiteral("enc1:abc") << true << QByteArray("cust:1:name")
                                                << key;
    // Letters past Latin-1 in the sealed part are no base64: both readers pass over them.
    QString stray = sealed(QStringLiteral("secret"));
    stray.insert(9, QChar(0x0416));
    QTest::newRow("stray letter in the seal") << stray << true << QByteArray("cust:1:name") << key;
    QString cut = sealed(QStringLiteral("secret"));
    cut.chop(3);
    QTest::newRow("cut short") << cut << true << QByteArray("cust:1:name") << key;
}

// A column read in place as the file's UTF-8 opens as the same text, with
// the same answer, as its string does.
void TestFieldCrypto::storedUtf8ReadsAsTheStoredText()
{
    QFETCH(QString, stored);
    QFETCH(bool, withKey);
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, key);
    VaultKeyBlock block;
    if (withKey) {
        std::memcpy(block.key.data(), key.constData(), block.key.size());
        block.loaded = true;
    }
    bool okText = false, okUtf8 = true;
    const QString fromText = decryptField(block, stored, context, &okText);
    const QByteArray utf8 = stored.toUtf8();
    const QString fromUtf8 = decryptFieldUtf8(block, QByteArrayView(utf8), context, &okUtf8);
    QCOMPARE(fromUtf8, fromText);
    QCOMPARE(okUtf8, okText);
}

void TestFieldCrypto::sealedFieldBase64ReadsAsQtReadsIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("form"); // how the seal's base64 is written
    QTest::addColumn<bool>("opens");
    // A sealed blob is 28 bytes and the text: every padding of base64 comes
    // up over three lengths in a row.
    for (const QString &text : {QString(QStringLiteral("a")), QStringLiteral("ab"), QStringLiteral("abc"),
                                QStringLiteral("Ng\u2019ang\u2019a \u6771\u4eac, line items and more")}) {
        const QString name = QStringLiteral("%1 bytes").arg(text.toUtf8().size());
        QTest::addRow("%s, as sealed", qPrintable(name)) << text << QStringLiteral("as sealed") << true;
        QTest::addRow("%s, broken over lines", qPrintable(name)) << text << QStringLiteral("broken") << true;
        QTest::addRow("%s, unpadded", qPrintable(name)) << text << QStringLiteral("unpadded") << true;
        QTest::addRow("%s, url-safe letters", qPrintable(name)) << text << QStringLiteral("url-safe") << false;
        // Qt's reader passes over padding anywhere, as over blanks.
        QTest::addRow("%s, padding inside", qPrintable(name)) << text << QStringLiteral("padding inside") << true;
        QTest::addRow("%s, a quarter short", qPrintable(name)) << text << QStringLiteral("short") << false;
    }
}

// However a sealed field's base64 is written, each of its readers opens it
// as Qt's base64 reader reads it: a seal written as this program writes it
// opens to its text, one with blanks, padding inside or none at the end
// opens as well, and one whose bytes come out otherwise fails its tag.
void TestFieldCrypto::sealedFieldBase64ReadsAsQtReadsIt()
{
    QFETCH(QString, text);
    QFETCH(QString, form);
    QFETCH(bool, opens);
    VaultKeyBlock block;
    loadRandomKey(block);
    const QByteArray context("doc:1:line_items");
    const QString sealed = encryptField(block, text, context);
    QString base64 = sealed.mid(5);
    if (form == QLatin1String("broken")) {
        for (qsizetype at = 8; at < base64.size(); at += 9)
            base64.insert(at, QLatin1Char('\n'));
        base64 += QLatin1String("\r\n");
    } else if (form == QLatin1String("unpadded")) {
        while (base64.endsWith(QLatin1Char('=')))
            base64.chop(1);
    } else if (form == QLatin1String("url-safe")) {
        // Qt's reader passes over the letters of the other alphabet.
        if (!base64.contains(QLatin1Char('+')) && !base64.contains(QLatin1Char('/'))) base64[0] = QLatin1Char('/');
        base64.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'));
    } else if (form == QLatin1String("padding inside")) {
        base64.insert(4, QStringLiteral("=="));
    } else if (form == QLatin1String("short")) {
        base64.chop(4);
    }
    const QString stored = QStringLiteral("ENC1:") + base64;
    // What Qt's reader makes of it, opened.
    bool qtOk = false;
    const QByteArray byQt = decryptWithKeyBlock(block, QByteArray::fromBase64(base64.toLatin1()), context, &qtOk);
    QCOMPARE(qtOk, opens);
    const QString expected = opens ? text : QString();
    if (opens) QCOMPARE(QString::fromUtf8(byQt), text);

    bool ok = !opens;
    QCOMPARE(decryptField(block, stored, context, &ok), expected);
    QCOMPARE(ok, opens);
    ok = !opens;
    const QByteArray utf8 = stored.toUtf8();
    QCOMPARE(decryptFieldUtf8(block, QByteArrayView(utf8), context, &ok), expected);
    QCOMPARE(ok, opens);
    ok = !opens;
    QCOMPARE(decryptFieldBytes(block, utf8, context, &ok), expected.toUtf8());
    QCOMPARE(ok, opens);
}

void TestFieldCrypto::sealedBlobSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("opens");
    QTest::addRow("27 bytes") << 27 << false;
    QTest::addRow("28 bytes: empty plaintext") << 28 << true;
}

void TestFieldCrypto::sealedBlobSizes()
{
    QFETCH(int, size);
    QFETCH(bool, opens);
    const QByteArray key(32, '\x07');
    QByteArray sealed = aesGcmEncrypt(key, QByteArray(), "aad");
    QCOMPARE(sealed.size(), 28);
    sealed.truncate(size);
    bool ok = !opens;
    const QByteArray plain = aesGcmDecrypt(key, sealed, "aad", &ok);
    QCOMPARE(ok, opens);
    QVERIFY(plain.isEmpty());
}

void TestFieldCrypto::storedFieldIsPlainPaddedBase64_data()
{
    QTest::addColumn<QByteArray>("text");
    // The blob is 28 bytes and the text: each padding of base64, a field
    // long enough to span many lines of a line-breaking encoder, and one
    // long enough that this thread's buffers are let go after it.
    QTest::addRow("no padding") << QByteArray("ab");
    QTest::addRow("two padding characters") << QByteArray("abc");
    QTest::addRow("one padding character") << QByteArray("abcd");
    QTest::addRow("one character of two bytes") << QByteArray("\xc3\xa9");
    QTest::addRow("a line item list") << QByteArray(3001, 'x');
    QTest::addRow("longer than the buffers kept") << QByteArray(70000, 'y');
}

// Both ways of sealing store the prefix and the blob's base64 in the
// alphabet Qt's strict reader accepts, padded, with no line breaks: what
// Qt's own writer makes of the same blob. Each opens to its text, and a
// short field sealed right after a long one is whole.
void TestFieldCrypto::storedFieldIsPlainPaddedBase64()
{
    QFETCH(QByteArray, text);
    VaultKeyBlock block;
    loadRandomKey(block);
    const QByteArray context("doc:plain-base64");
    bool ok = false;
    const QString asText = encryptField(block, QString::fromUtf8(text), context, &ok);
    QVERIFY(ok);
    const QByteArray asBytes = encryptFieldBytes(block, text, context, &ok);
    QVERIFY(ok);
    for (const QByteArray &stored : {asText.toLatin1(), asBytes}) {
        QVERIFY(stored.startsWith("ENC1:"));
        const QByteArray base64 = stored.mid(5);
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(decoded);
        QCOMPARE(decoded.decoded.size(), text.size() + 28);
        QCOMPARE(decoded.decoded.toBase64(), base64);
        QCOMPARE(base64.size() % 4, 0);
        QVERIFY(!base64.contains('\n'));
        QCOMPARE(qstrlen(stored.constData()), std::size_t(stored.size()));
    }
    QCOMPARE(decryptField(block, asText, context, &ok), QString::fromUtf8(text));
    QVERIFY(ok);
    QCOMPARE(decryptFieldBytes(block, asBytes, context, &ok), text);
    QVERIFY(ok);
    const QString shortAfter = encryptField(block, QStringLiteral("z"), context, &ok);
    QVERIFY(ok);
    QCOMPARE(shortAfter.size(), 5 + 40);
    QCOMPARE(decryptField(block, shortAfter, context, &ok), QStringLiteral("z"));
    QVERIFY(ok);
}

void TestFieldCrypto::pinHashVerifies()
{
    const QString a = hashPin(QStringLiteral("4821"), kTestCost);
    const QString b = hashPin(QStringLiteral("4821"), kTestCost);
    QCOMPARE(a.size(), 76);
    QVERIFY(a.startsWith(QLatin1String("PBKDF2:")));
    QVERIFY(a != b);
    QVERIFY(verifyPin(QStringLiteral("4821"), a, kTestCost));
    QVERIFY(verifyPin(QStringLiteral("4821"), b, kTestCost));
    QVERIFY(!verifyPin(QStringLiteral("4822"), a, kTestCost));
    QVERIFY(!verifyPin(QStringLiteral("04821"), a, kTestCost));
    // The cost is part of the check: a hash of another cost does not verify.
    QVERIFY(!verifyPin(QStringLiteral("4821"), a, kTestCost + 1));
}

// A PIN hash as the program stores it (PBKDF2-HMAC-SHA256, 210000 rounds, made
// independently of this code) verifies at the program's own cost: one
// derivation at full cost.
void TestFieldCrypto::storedPinHashesKeepTheirCost()
{
    QCOMPARE(kPbkdf2Iterations, 210000);
    const QString stored =
        QStringLiteral("PBKDF2:U29sdmFudGFEZXNrU2FsdA==:ODiA1Yj1F9McjW8tJezCfmLmofBU7L6PcSDxHAe9Eh4=");
    QVERIFY(verifyPin(QStringLiteral("4821"), stored));
}

void TestFieldCrypto::malformedPinHashNeverVerifies_data()
{
    QTest::addColumn<QString>("stored");
    const QString good = hashPin(QStringLiteral("1234"), kTestCost);
    const QStringList parts = good.split(QLatin1Char(':'));
    QTest::addRow("four parts") << good + QStringLiteral(":extra");
    QTest::addRow("15-byte salt") << QStringLiteral("PBKDF2:") +
                                         QString::fromLatin1(QByteArray(15, 's').toBase64()) +
                                         QLatin1Char(':') + parts.at(2);
    QTest::addRow("lower-case prefix")
        << QStringLiteral("pbkdf2:") + parts.at(1) + QLatin1Char(':') + parts.at(2);
    QTest::addRow("plain pin") << QStringLiteral("1234");
    QTest::addRow("empty") << QString();
}

void TestFieldCrypto::malformedPinHashNeverVerifies()
{
    QFETCH(QString, stored);
    QVERIFY(!verifyPin(QStringLiteral("1234"), stored, kTestCost));
}

void TestFieldCrypto::passphraseEnvelopeRoundTrip()
{
    const QByteArray payload("{\"documents\":[]}");
    const QByteArray envelope =
        encryptWithPassphrase(payload, QStringLiteral("duka la mama"), "SDBKP01", kTestCost);
    QCOMPARE(envelope.size(), 16 + payload.size() + 28);
    bool ok = false;
    QCOMPARE(decryptWithPassphrase(envelope, QStringLiteral("duka la mama"), "SDBKP01", &ok, kTestCost), payload);
    QVERIFY(ok);
    QVERIFY(decryptWithPassphrase(envelope, QStringLiteral("wrong"), "SDBKP01", &ok, kTestCost).isEmpty());
    QVERIFY(!ok);
    QVERIFY(decryptWithPassphrase(envelope.left(43), QStringLiteral("duka la mama"), "SDBKP01", &ok, kTestCost)
                .isEmpty());
    QVERIFY(!ok);
}

void TestFieldCrypto::sha256HexIsLowerCase()
{
    QCOMPARE(sha256Hex("abc"),
             QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

// The sealer kept per thread follows the key it is handed: two vaults used
// in turn, and a key loaded again after a wipe, never mix their values.
void TestFieldCrypto::alternatingKeysEachOpenOnlyTheirOwn()
{
    VaultKeyBlock a, b;
    loadRandomKey(a);
    loadRandomKey(b);
    const QByteArray ctx("doc:1");
    QStringList sealedByA, sealedByB;
    for (int i = 0; i < 3; ++i) {
        sealedByA << encryptField(a, QStringLiteral("alpha %1").arg(i), ctx);
        sealedByB << encryptField(b, QStringLiteral("beta %1").arg(i), ctx);
    }
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        QCOMPARE(decryptField(a, sealedByA[i], ctx, &ok), QStringLiteral("alpha %1").arg(i));
        QVERIFY(ok);
        QCOMPARE(decryptField(b, sealedByA[i], ctx, &ok), QString());
        QVERIFY(!ok);
        QCOMPARE(decryptField(b, sealedByB[i], ctx, &ok), QStringLiteral("beta %1").arg(i));
        QVERIFY(ok);
    }
    // The same block given another key after a wipe seals and opens with the new one.
    a.wipe();
    bool ok = true;
    QCOMPARE(decryptField(a, sealedByA[0], ctx, &ok), QString());
    QVERIFY(!ok);
    loadRandomKey(a);
    const QString again = encryptField(a, QStringLiteral("gamma"), ctx);
    QCOMPARE(decryptField(a, again, ctx), QStringLiteral("gamma"));
    QCOMPARE(decryptField(a, sealedByA[0], ctx, &ok), QString());
    QVERIFY(!ok);
}

void TestFieldCrypto::keyedDigestIsHmacSha256_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addRow("nothing") << QByteArray();
    QTest::addRow("a phone key") << QByteArray("account_phone\0" "254712345678", 26);
    QTest::addRow("unicode") << QStringLiteral("name\u00e9 \u4e2d\U0001F600").toUtf8();
    QTest::addRow("longer than a block") << QByteArray(200, 'x');
    QTest::addRow("ten kilobytes") << QByteArray(10240, '\x7f');
}

// The keyed digest is HMAC-SHA256 under the vault key, as Qt's own code
// makes it (the digests kept in a vault were made so), with two keys used
// in turn and a key wiped and loaded again.
void TestFieldCrypto::keyedDigestIsHmacSha256()
{
    QFETCH(QByteArray, message);
    VaultKeyBlock a, b;
    loadRandomKey(a);
    loadRandomKey(b);
    const auto expected = [&message](const VaultKeyBlock &block) {
        const QByteArray key(reinterpret_cast<const char *>(block.key.data()), int(block.key.size()));
        return QString::fromLatin1(
            QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toHex());
    };
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(keyedDigestHex(a, message), expected(a));
        QCOMPARE(keyedDigestHex(b, message), expected(b));
    }
    QVERIFY(keyedDigestHex(a, message) != keyedDigestHex(b, message));
    // Sealing with the other key in between leaves the digests as they are.
    QVERIFY(!encryptField(b, QStringLiteral("x"), "doc:1").isEmpty());
    QCOMPARE(keyedDigestHex(a, message), expected(a));
    a.wipe();
    QCOMPARE(keyedDigestHex(a, message), QString());
    loadRandomKey(a);
    QCOMPARE(keyedDigestHex(a, message), expected(a));
}

void TestFieldCrypto::noncesNeverRepeat()
{
    // Many batches of nonces on this thread and on two others, under one key:
    // every sealed value has a nonce of its own and opens to its text.
    VaultKeyBlock block;
    loadRandomKey(block);
    const QByteArray ctx("doc:7");
    constexpr int kPerThread = 1000;
    std::vector<QStringList> sealed(3);
    const auto seal = [&](QStringList *out, int thread) {
        for (int i = 0; i < kPerThread; ++i)
            *out << encryptField(block, QStringLiteral("line %1/%2").arg(thread).arg(i), ctx);
    };
    std::thread first(seal, &sealed[1], 1), second(seal, &sealed[2], 2);
    seal(&sealed[0], 0);
    first.join();
    second.join();
    QSet<QByteArray> nonces;
    for (int t = 0; t < 3; ++t) {
        QCOMPARE(sealed[std::size_t(t)].size(), kPerThread);
        for (int i = 0; i < kPerThread; ++i) {
            const QString &text = sealed[std::size_t(t)][i];
            QVERIFY2(!nonces.contains(nonceOf(text)), "a nonce was used twice");
            nonces.insert(nonceOf(text));
            QCOMPARE(decryptField(block, text, ctx), QStringLiteral("line %1/%2").arg(t).arg(i));
        }
    }
}

void TestFieldCrypto::forkedChildNeverReusesTheParentsNonces()
{
    // The parent has drawn a batch and used one nonce of it; a child forked
    // now must not seal with the rest of that batch, nor may the parent after.
    VaultKeyBlock block;
    loadRandomKey(block);
    const QByteArray ctx("cust:9");
    QVERIFY(!encryptField(block, QStringLiteral("before"), ctx).isEmpty());
    int pipeFds[2];
    QCOMPARE(pipe(pipeFds), 0);
    constexpr int kEach = 8;
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        close(pipeFds[0]);
        for (int i = 0; i < kEach; ++i) {
            const QByteArray nonce = nonceOf(encryptField(block, QStringLiteral("child"), ctx));
            if (nonce.size() != 12 || write(pipeFds[1], nonce.constData(), 12) != 12) _exit(1);
        }
        _exit(0);
    }
    close(pipeFds[1]);
    QSet<QByteArray> parentNonces;
    for (int i = 0; i < kEach; ++i) parentNonces.insert(nonceOf(encryptField(block, QStringLiteral("parent"), ctx)));
    QByteArray fromChild;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) fromChild.append(buffer, int(n));
    close(pipeFds[0]);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(fromChild.size(), kEach * 12);
    QCOMPARE(parentNonces.size(), kEach);
    for (int i = 0; i < kEach; ++i)
        QVERIFY2(!parentNonces.contains(fromChild.mid(i * 12, 12)), "parent and child sealed with one nonce");
}

QTEST_GUILESS_MAIN(TestFieldCrypto)
#include "tst_fieldcrypto.moc"
