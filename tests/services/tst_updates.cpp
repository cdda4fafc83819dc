// The update check and the signed installer download: version rules, the
// checksum list, the Ed25519 signature, and the whole download against the
// stand-in's release feed (good, badly signed, unsigned, corrupted and
// redirected off this computer).
#include "FreshVault.h"
#include "ReleaseKeys.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "services/updates/InstallerDownload.h"
#include "services/updates/ReleaseSignature.h"
#include "services/updates/UpdateCheck.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

#include <openssl/evp.h>

#include <memory>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Makes a raw 64-byte Ed25519 signature over the exact bytes of the message. The seed must hold 32
// bytes, because that count is passed to OpenSSL whatever the array's size. Callers turn the
// result into base64 themselves, since that is the form the signature file has.
QByteArray sign(const QByteArray &message, const QByteArray &seed)
{
    // The deleters free the OpenSSL objects on return. The context is declared after the key, so
    // it is released first.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                     reinterpret_cast<const unsigned char *>(seed.constData()), 32),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    QByteArray signature(64, '\0');
    size_t length = 64;
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a
    // separate digest for this key type.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
    // Ed25519 signs in one call, with no piecewise update. The length goes in as the room in the
    // buffer and comes back as the bytes written, 64 for this algorithm.
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                   reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
    return signature;
}

// One line in checksum-list form: 64 hex digits, two blanks, the file name and a newline. The
// signature covers all of it, the final newline included.
const char kManifest[] = "3f8a07c1a1b7f1e0f44d0a8c2e9d6b8a1c0e5f7d9b3a2c4e6f8a0b1c2d3e4f5a  "
                         "SolvantaDesk-1.8.0-Linux-x86_64.run\n";

} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, where there is one. init and cleanup run around every data row, not just once per
// test, so no row sees the HOME folder of another.
class TestUpdates : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Replacing the pointer deletes the folder of the previous row, at a point where cleanup
        // has already put the old HOME back.
        m_home.reset(new QTemporaryDir);
        m_oldHome = qgetenv("HOME");
        // Whatever the stand-in's installer does runs in a HOME of its own.
        qputenv("HOME", m_home->path().toLocal8Bit());
    }
    // Qt Test calls this after a failed row too, so a failure does not leave HOME pointing at the
    // temporary folder.
    void cleanup() { qputenv("HOME", m_oldHome); }

    // The order column is the exact result expected for a against b: 1, 0 or -1. Parts compare as
    // numbers, so 1.7.10 is above 1.7.9 although plain text order would put it below.
    void versions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::addRow("patch newer") << "1.7.10" << "1.7.9" << 1;
        QTest::addRow("leading v and blanks") << "  v2.0.0 " << "1.7.9" << 1;
        QTest::addRow("upper-case V") << "V1.7.9" << "1.7.9" << 0;
        // With the suffix gone both sides read 1.8.0, so a pre-release counts as equal to its
        // final release.
        QTest::addRow("pre-release suffix dropped") << "1.8.0-beta.2" << "1.8.0" << 0;
        QTest::addRow("build metadata dropped") << "1.8.0+exp.sha" << "1.8.0" << 0;
        QTest::addRow("older minor") << "1.6.99" << "1.7.0" << -1;
        QTest::addRow("missing parts read 0") << "2" << "1.99.99" << 1;
        // The middle part becomes 0, giving 1.0.5 against 1.0.4. The last part still decides.
        QTest::addRow("non-number part reads 0") << "1.x.5" << "1.0.4" << 1;
        // 99999999999 is above 2147483647, so the part reads 0 and both sides become 1.7.0.
        QTest::addRow("out of 32-bit range reads 0") << "1.7.99999999999" << "1.7.0" << 0;
    }
    void versions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(compareVersions(a, b), order);
        // Swapping the arguments must flip the sign, which also shows that the clean-up of odd
        // text works the same on either side.
        QCOMPARE(compareVersions(b, a), -order);
    }

    // The rows take 1.7.9 as the installed version in literal text, so they have to move along
    // when that version is raised.
    void updateAvailable_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("available");
        QTest::addRow("no check yet") << "" << false;
        QTest::addRow("the installed version") << "1.7.9" << false;
        QTest::addRow("older") << "1.7.2" << false;
        QTest::addRow("newer") << "1.8.0" << true;
    }
    void updateAvailable()
    {
        QFETCH(QString, latest);
        QFETCH(bool, available);
        UpdateStatus status;
        status.latestVersion = latest;
        QCOMPARE(isUpdateAvailable(status), available);
    }

    // One status goes through three stages: untouched, with a newer version, and with an installer
    // address of its own. The version carries a "v" in the folder part of the address but not in
    // the file name.
    void installerAddress()
    {
        UpdateStatus status;
        QString name;
        QCOMPARE(installerDownloadUrl(status, QStringLiteral("https://dl.example/releases/download"), &name),
                 QStringLiteral("https://dl.example/releases/download/v1.7.9/SolvantaDesk-1.7.9-Linux-x86_64.run"));
        QCOMPARE(name, QStringLiteral("SolvantaDesk-1.7.9-Linux-x86_64.run"));
        status.latestVersion = QStringLiteral("2.0.0");
        QCOMPARE(checksumManifestUrl(status, QStringLiteral("https://dl.example/d")),
                 QStringLiteral("https://dl.example/d/v2.0.0/SHA256SUMS.txt"));
        status.installerUrl = QStringLiteral("https://mirror.example/x/Setup%20Desk.run");
        // With installerUrl set, the name comes from the last part of that address with percent
        // codes decoded: Setup%20Desk.run becomes "Setup Desk.run".
        installerDownloadUrl(status, QStringLiteral("https://dl.example/d"), &name);
        QCOMPARE(name, QStringLiteral("Setup Desk.run"));
    }

    // An empty hash column means that no entry may be found. The first hash is written in capitals
    // and expected in small letters, so the lookup has to normalise what it returns.
    void checksumLookup_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("hash");
        const QByteArray h1 = QByteArray(64, 'A');
        const QByteArray h2 = QByteArray(64, 'b');
        QTest::addRow("text mode") << (h1 + "  Desk.run\n") << "Desk.run" << QString(64, QLatin1Char('a'));
        // The star before the name marks binary mode and is not part of the name. The carriage
        // return before the newline must not stick to the name either.
        QTest::addRow("binary mode") << (h2 + " *Desk.run\r\n") << "Desk.run" << QString(64, QLatin1Char('b'));
        // Folder, letter case and blanks around the requested name are all ignored, so
        // "out/DESK.RUN" answers for " desk.run ".
        QTest::addRow("folder path and case") << (h1 + "  out/DESK.RUN\n") << " desk.run " << QString(64, QLatin1Char('a'));
        QTest::addRow("first match wins") << (h1 + "  Desk.run\n\n" + h2 + "  Desk.run\n") << "Desk.run"
                                          << QString(64, QLatin1Char('a'));
        QTest::addRow("another file only") << (h1 + "  Other.run\n") << "Desk.run" << QString();
        // The whole file name has to match: "NotDesk.run" ends in "Desk.run" and still does not
        // count.
        QTest::addRow("name inside another name") << (h1 + "  NotDesk.run\n") << "Desk.run" << QString();
        QTest::addRow("line too short") << QByteArray("abc  Desk.run\n") << "Desk.run" << QString();
        QTest::addRow("empty file name") << (h1 + "  Desk.run\n") << "  " << QString();
    }
    void checksumLookup()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, file);
        QFETCH(QString, hash);
        QCOMPARE(checksumForFile(manifest, file), hash);
    }

    // The tamper number picks the case in the switch of signatureRules, so the two must be changed
    // together. 0 has no case of its own and leaves everything intact.
    void signatureRules_data()
    {
        QTest::addColumn<int>("tamper");
        QTest::addColumn<bool>("valid");
        QTest::addRow("untouched") << 0 << true;
        QTest::addRow("one byte of the list changed") << 1 << false;
        QTest::addRow("one bit of the signature flipped") << 2 << false;
        QTest::addRow("another key's signature") << 3 << false;
        QTest::addRow("signature file not base64") << 4 << false;
        QTest::addRow("signature of the wrong length") << 5 << false;
        QTest::addRow("no public key in the build") << 6 << false;
        QTest::addRow("empty list") << 7 << false;
    }
    // Builds a matching list, signature file and public key, then spoils one of them per row, so a
    // refusal can be traced to that single change.
    void signatureRules()
    {
        QFETCH(int, tamper);
        QFETCH(bool, valid);
        const KeyPair keys = makeKeyPair();
        QCOMPARE(keys.publicKey.size(), 32);
        QByteArray manifest(kManifest);
        QByteArray signature = sign(manifest, keys.seed);
        // The newline stays on in the untouched row, so verification has to accept a signature
        // file that ends in one.
        QByteArray file = signature.toBase64() + "\n";
        QByteArray publicKey = keys.publicKey;
        switch (tamper) {
        // The byte at index 10 is 'b' and becomes 'a'. The choice between two letters guarantees a
        // real change even if the list text is edited.
        case 1: manifest[10] = manifest[10] == 'a' ? 'b' : 'a'; break;
        case 2:
            signature[5] = char(signature[5] ^ 0x01);
            file = signature.toBase64();
            break;
        // A fresh key pair signs the same list, so this signature is well formed and fails only
        // because it does not belong to the public key.
        case 3: file = sign(manifest, makeKeyPair().seed).toBase64(); break;
        case 4: file = "!!! not a signature !!!"; break;
        // 63 bytes still make valid base64, so this row gets past decoding and tests the length.
        case 5: file = signature.left(63).toBase64(); break;
        case 6: publicKey.clear(); break;
        case 7: manifest.clear(); break;
        default: break;
        }
        QCOMPARE(verifyChecksumManifest(manifest, file, publicKey), valid);
    }

    // The bytes column is the size of the decoded key, and 0 means refused. A 31-byte key must
    // come back empty, not as 31 bytes.
    void publicKeySetting_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("bytes");
        QTest::addRow("32 bytes") << QByteArray(32, '\x11').toBase64() << 32;
        QTest::addRow("with blanks around") << (" " + QByteArray(32, '\x11').toBase64() + "\n") << 32;
        QTest::addRow("31 bytes") << QByteArray(31, '\x11').toBase64() << 0;
        QTest::addRow("not base64") << QByteArray("abc$%^") << 0;
        QTest::addRow("empty") << QByteArray() << 0;
    }
    void publicKeySetting()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, bytes);
        QCOMPARE(decodeReleasePublicKey(text).size(), bytes);
    }

    // The stand-in's feed offers this very version unless someone asks for
    // another: a desk built beside it shows no update.
    void standinFeedOffersNoNewerVersionByDefault()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        standin.seedVault(fresh.get());
        UpdateChecker checker(fresh.get());
        bool done = false, ok = false;
        // The callback writes to locals by reference, so the test must wait for it before they go
        // out of scope.
        checker.checkNow([&](bool success, const QString &) {
            done = true;
            ok = success;
        });
        // This wait runs the event loop, which is what lets the network answer arrive and the
        // callback fire.
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QVERIFY(ok);
        QCOMPARE(checker.status().latestVersion, QLatin1String(kInstalledVersion));
        QVERIFY(!isUpdateAvailable(checker.status()));
    }

    // The feed's answer moves the latest version forward only.
    void checkAgainstFeed()
    {
        // The three checks share one checker and build on each other: 1.9.0 is learned first, then
        // has to survive an older answer and a dropped connection. Their order matters.
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        standin.seedVault(fresh.get());
        QCOMPARE(standin.call("POST", QStringLiteral("/_standin/release"), {{"tag", "v1.9.0"}}).status, 200);

        UpdateChecker checker(fresh.get());
        // The spy is attached before the first check and read right after it, so it counts the
        // signals of that check alone.
        QSignalSpy changed(&checker, &UpdateChecker::statusChanged);
        bool done = false, ok = false;
        QString message;
        checker.checkNow([&](bool success, const QString &said) {
            done = true;
            ok = success;
            message = said;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QVERIFY(ok);
        QCOMPARE(message, QStringLiteral("Checked official GitHub Release CDN."));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(checker.status().latestVersion, QStringLiteral("1.9.0"));
        QCOMPARE(checker.status().releaseNotes, QStringLiteral("Solvanta Desk 1.9.0"));
        QVERIFY(isUpdateAvailable(checker.status()));

        // An older answer of a later check changes nothing.
        standin.call("POST", QStringLiteral("/_standin/release"), {{"tag", "v1.8.5"}});
        // Without this reset the wait below would end at once on the value left by the previous
        // check.
        done = false;
        message.clear();
        checker.checkNow([&](bool success, const QString &said) {
            done = true;
            ok = success;
            message = said;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QVERIFY(ok);
        // An older release is still a successful check with the usual message; only the stored
        // version stays put.
        QCOMPARE(message, QStringLiteral("Checked official GitHub Release CDN."));
        QCOMPARE(checker.status().latestVersion, QStringLiteral("1.9.0"));

        // A feed that does not answer: false, status kept.
        QVERIFY(standin.addFault(QStringLiteral("/gh-api/*"), QStringLiteral("drop")));
        done = false;
        QString error;
        checker.checkNow([&](bool success, const QString &why) {
            done = true;
            ok = success;
            error = why;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
        QCOMPARE(checker.status().latestVersion, QStringLiteral("1.9.0"));
    }

    // A feed address in plain http off this computer is never asked.
    void plainHttpFeedRefused()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        fresh->writeSecureValue(QStringLiteral("service_url:release_api"), QStringLiteral("http://192.0.2.7/api"));
        UpdateChecker checker(fresh.get());
        // ok starts as true, so the false expected below can only come from the callback.
        bool done = false, ok = true;
        QString error;
        checker.checkNow([&](bool success, const QString &why) {
            done = true;
            ok = success;
            error = why;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(!ok);
        QVERIFY2(error.contains(QLatin1String("http://")), qPrintable(error));
    }

    // signedFeed decides whether the feed gets a signing key, buildKey whether the download plan
    // gets the public key. The variant "ok" describes the feed's behaviour, not the outcome: two
    // rows use it and still expect failure. Messages are fragments, as the full text can go on
    // with details.
    void download_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("signedFeed");
        QTest::addColumn<bool>("buildKey");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addRow("signed and intact") << "ok" << true << true << true << "✓ SHA-256 Verified (";
        QTest::addRow("signed, redirected on this computer") << "redirect" << true << true << true
                                                             << "✓ SHA-256 Verified (";
        QTest::addRow("signature by another key") << "badsig" << true << true << false
                                                  << "Release Signature Check Failed!";
        QTest::addRow("unsigned release") << "ok" << false << true << false << "Could not fetch the release signature";
        QTest::addRow("build without a release key") << "ok" << true << false << false << "carries no release key";
        QTest::addRow("installer damaged in transit") << "corrupt" << true << true << false
                                                      << "SHA-256 Integrity Check Failed!";
        QTest::addRow("redirect to plain http elsewhere") << "insecure-redirect" << true << true << false
                                                          << "Download failed: Not sent: 192.0.2.10 is reached over plain http://";
    }
    void download()
    {
        QFETCH(QString, variant);
        QFETCH(bool, signedFeed);
        QFETCH(bool, buildKey);
        QFETCH(bool, ok);
        QFETCH(QString, message);

        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        standin.seedVault(fresh.get());
        const KeyPair keys = makeKeyPair();
        QJsonObject release{{"tag", "v1.8.0"}, {"variant", variant}};
        if (signedFeed) release.insert(QStringLiteral("signing_key"), QString::fromLatin1(keys.seed.toBase64()));
        QCOMPARE(standin.call("POST", QStringLiteral("/_standin/release"), release).status, 200);

        UpdateChecker checker(fresh.get());
        bool checked = false;
        checker.checkNow([&](bool, const QString &) { checked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(checked, 15000);
        // The addresses in the plan follow from this version, so a wrong one is caught here and
        // not as a puzzling download error.
        QCOMPARE(checker.status().latestVersion, QStringLiteral("1.8.0"));

        QTemporaryDir downloads;
        // An installer of an earlier download stays where it is when this one fails.
        const QString earlier = downloads.filePath(QStringLiteral("SolvantaDesk-1.8.0-Linux-x86_64.run"));
        {
            // The inner scope closes the file, which flushes its text to disk before the download
            // begins.
            QFile f(earlier);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier download\n");
        }
        InstallerDownloadPlan plan;
        // One call fills two fields: it returns the address and writes the matching file name
        // through the pointer.
        plan.installerUrl = QUrl(checker.installerDownloadUrl(&plan.assetFileName));
        plan.manifestUrl = QUrl(checker.checksumManifestUrl());
        plan.downloadsFolder = downloads.path();
        plan.publicKey = buildKey ? keys.publicKey : QByteArray();
        // The job uses the checker's network object. The checker is declared earlier, so it is
        // destroyed after the job.
        InstallerDownload job(checker.network(), plan);
        // Attached before start, so that a result reported early is not missed.
        QSignalSpy finished(&job, &InstallerDownload::finished);
        job.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        const auto result = finished.at(0).at(0).value<InstallerDownloadResult>();
        QVERIFY2(result.message.startsWith(message) || result.message.contains(message), qPrintable(result.message));
        QCOMPARE(result.ok, ok);
        // The partial file must be gone after success and failure alike.
        QVERIFY(!QFile::exists(job.partPath()));

        // The earlier file has the name of the new installer. Reading it back therefore shows
        // which happened: the old text survived, or the download took its place.
        QFile installed(earlier);
        QVERIFY(installed.open(QIODevice::ReadOnly));
        const QByteArray bytes = installed.readAll();
        installed.close();
        if (!ok) {
            QCOMPARE(bytes, QByteArray("earlier download\n"));
            QVERIFY(!QFile::exists(installerLogPath(earlier)));
            return;
        }
        QVERIFY(bytes.startsWith("#!/bin/sh"));
        QCOMPARE(result.filePath, earlier);
        qint64 pid = 0;
        QVERIFY(launchVerifiedInstaller(result.filePath, &pid));
        QVERIFY(pid > 0);
        // Read after the launch: the owner and others may execute the file, but others may not
        // write to it.
        const QFileDevice::Permissions mode = QFileInfo(result.filePath).permissions();
        QVERIFY(mode.testFlag(QFileDevice::ExeOwner) && mode.testFlag(QFileDevice::ExeOther) &&
                !mode.testFlag(QFileDevice::WriteOther));
        // The stand-in's installer ran, and says that it replaced nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!installerStillRunning(pid), 10000);
        // Read only once the process has ended, so its last line of output is complete.
        QCOMPARE(installerLastWords(result.filePath),
                 QStringLiteral("Solvanta Desk 1.8.0 is a stand-in release: it cannot replace the running "
                                "program. Nothing was installed."));
    }

private:
    // Owns the HOME folder of the current row and deletes it from disk when replaced or destroyed.
    std::unique_ptr<QTemporaryDir> m_home;
    // Kept as raw bytes, so the value goes back exactly as it was read, with no text conversion.
    QByteArray m_oldHome;
};

// Supplies a main with a core application: there is an event loop for the network and the waits,
// but no display is needed.
QTEST_GUILESS_MAIN(TestUpdates)
#include "tst_updates.moc"
