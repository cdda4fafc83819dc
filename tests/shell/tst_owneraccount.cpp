// The owner account kept on the desk: the salted password form, the old
// unsalted form that must be replaced, forms that must never match, and the
// recovery code that is shown once and kept only as a salted hash.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "shell/auth/OwnerAccount.h"

#include <QRegularExpression>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

// Qt Test runs each private slot as a test, except match_data(), which it pairs with match() by
// name to supply the rows. Nothing is shared between tests: those that need a vault open their
// own.
class TestOwnerAccount : public QObject {
    Q_OBJECT
private slots:
    void saltedFormCarriesItsIterations();
    void match_data();
    void match();
    void sameAccountWrittenTwiceDiffers();
    void recoveryCodeShape();
    void recoveryCodeKeptOnlyAsHash();
};

void TestOwnerAccount::saltedFormCarriesItsIterations()
{
    const QString stored = hashOwnerSecret(QStringLiteral("Sunrise#2026"));
    // Base64 has no '$', so the split gives exactly four parts: scheme, iteration count, salt,
    // hash.
    const QStringList parts = stored.split(QLatin1Char('$'));
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts.at(0), QStringLiteral("pbkdf2-sha256"));
    QVERIFY(parts.at(1).toInt() >= 210000);
    QCOMPARE(QByteArray::fromBase64(parts.at(2).toLatin1()).size(), 16);
    // 32 bytes is the full SHA-256 output, so a shortened hash fails here.
    QCOMPARE(QByteArray::fromBase64(parts.at(3).toLatin1()).size(), 32);
    QVERIFY(!stored.contains(QStringLiteral("Sunrise")));
}

void TestOwnerAccount::match_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    const QString password = QStringLiteral(" Sunrise#2026 ");
    // The password has a blank at each end, so trimming anywhere in hashing or matching breaks a
    // row below.
    const QString salted = hashOwnerSecret(password);
    // 20000 is under the default count but still accepted: the right password matches and asks for
    // a rehash.
    const QString fewer = hashOwnerSecret(password, 20000);
    const QString oldForm = sha256Hex(password.toUtf8());
    const int no = int(OwnerSecretMatch::NoMatch);
    const int yes = int(OwnerSecretMatch::Match);
    const int rehash = int(OwnerSecretMatch::MatchNeedsRehash);
    QTest::addRow("salted, right") << salted << password << yes;
    QTest::addRow("salted, blanks matter") << salted << password.trimmed() << no;
    QTest::addRow("salted, wrong") << salted << QStringLiteral("sunrise#2026") << no;
    QTest::addRow("fewer iterations, right: rehash") << fewer << password << rehash;
    QTest::addRow("old unsalted, right: rehash") << oldForm << password << rehash;
    QTest::addRow("old unsalted, wrong") << oldForm << QStringLiteral("guess") << no;
    // The old hex form is compared case-sensitively, so the same digest in capitals is refused.
    QTest::addRow("old unsalted in capitals") << oldForm.toUpper() << password << no;
    QTest::addRow("nothing stored") << QString() << QString() << no;
    // An empty stored value matches nothing, not even an empty secret, but the digest of empty
    // input is a real stored form and does match.
    QTest::addRow("empty secret against old form of empty") << sha256Hex(QByteArray()) << QString() << rehash;
    QString bigCount = salted;
    // The count is edited in place with salt and hash kept. 2000000000 still fits a 32-bit int, so
    // the refusal has to come from a limit on the count, not from a failed parse. If the default
    // moves from 210000, this replace and the next find nothing, and both rows fail because the
    // untouched form matches.
    bigCount.replace(QStringLiteral("$210000$"), QStringLiteral("$2000000000$"));
    QTest::addRow("absurd iteration count") << bigCount << password << no;
    QString tinyCount = salted;
    tinyCount.replace(QStringLiteral("$210000$"), QStringLiteral("$1$"));
    QTest::addRow("one iteration") << tinyCount << password << no;
    QTest::addRow("other scheme") << QStringLiteral("PBKDF2:abc:def") << password << no;
    QTest::addRow("plain text stored") << password << password << no;
}

void TestOwnerAccount::match()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    // Both sides are compared as int, so a failing row prints the numbers.
    QCOMPARE(int(matchOwnerSecret(typed, stored)), expected);
}

void TestOwnerAccount::sameAccountWrittenTwiceDiffers()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(writeLocalOwnerAccount(fresh.get(), QStringLiteral(" Owner@Shop.example "),
                                   QStringLiteral("pass-one")));
    QCOMPARE(fresh->readSecureValue(QLatin1String(kLocalOwnerEmailKey)),
             QStringLiteral("owner@shop.example"));
    // Read before the second write, which puts its hash under the same key.
    const QString first = fresh->readSecureValue(QLatin1String(kLocalOwnerPassHashKey));
    QVERIFY(writeLocalOwnerAccount(fresh.get(), QStringLiteral("owner@shop.example"),
                                   QStringLiteral("pass-one")));
    const QString second = fresh->readSecureValue(QLatin1String(kLocalOwnerPassHashKey));
    QVERIFY(first != second); // a new salt every time
    QCOMPARE(matchOwnerSecret(QStringLiteral("pass-one"), second), OwnerSecretMatch::Match);
}

void TestOwnerAccount::recoveryCodeShape()
{
    // Five groups of five, from digits and capitals without I, L, O and U.
    const QRegularExpression shape(QStringLiteral("^([0-9A-HJKMNP-TV-Z]{5}-){4}[0-9A-HJKMNP-TV-Z]{5}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString code = makeRecoveryCode();
        QVERIFY2(shape.match(code).hasMatch(), qPrintable(code));
        seen.insert(code);
    }
    QCOMPARE(seen.size(), 50);
    // Blanks and hyphens go, inside the code as well as around it, and letters become capitals.
    QCOMPARE(normalizedRecoveryCode(QStringLiteral(" 7kq2m-ab cde ")), QStringLiteral("7KQ2MABCDE"));
}

void TestOwnerAccount::recoveryCodeKeptOnlyAsHash()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString email = QStringLiteral("owner@shop.example");
    QVERIFY(!hasRecoveryCode(fresh.get(), email));
    const QString code = makeRecoveryCode();
    // Stored under a mixed-case address and looked up in lower case, so the key must be built from
    // the lowercased address.
    QVERIFY(storeRecoveryCode(fresh.get(), QStringLiteral("Owner@Shop.example"), code));
    QVERIFY(hasRecoveryCode(fresh.get(), email));

    const QString stored = fresh->readSecureValue(QLatin1String(kOwnerRecoveryHashPrefix) + email);
    QVERIFY(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
    // Checked with and without hyphens, since finding neither form rules out the other.
    QVERIFY(!stored.contains(normalizedRecoveryCode(code)));
    QVERIFY(!stored.contains(code));

    QVERIFY(recoveryCodeMatches(fresh.get(), email, code));
    QVERIFY(recoveryCodeMatches(fresh.get(), email, code.toLower().remove(QLatin1Char('-'))));
    // 23 characters are four groups with their hyphens (4 x 5 + 3), so a code lacking its last
    // group must fail.
    QVERIFY(!recoveryCodeMatches(fresh.get(), email, code.left(23)));
    QVERIFY(!recoveryCodeMatches(fresh.get(), QStringLiteral("other@shop.example"), code));
    QVERIFY(!recoveryCodeMatches(fresh.get(), email, QString()));
}

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestOwnerAccount)
#include "tst_owneraccount.moc"
