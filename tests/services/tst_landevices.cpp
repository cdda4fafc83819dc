// The shop-floor devices the LAN host keeps: which camera a plate read
// belongs to, the USB cameras found in a device folder, and the pictures of
// captures, which are stored whole or not at all.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "services/lan/LanCaptures.h"
#include "services/lan/LanDevices.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

EdgeCameraRecord camera(const QString &id, const QString &name, const QString &url)
{
    EdgeCameraRecord c;
    c.id = id;
    c.name = name;
    c.url = url;
    return c;
}

// A noisy photo-like picture, so its JPEG is large and does not shrink by itself.
QString noisyJpegBase64(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = qRgb(rng.bounded(256), (x * 255) / width, (y * 255) / height);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

class TestLanDevices : public QObject {
    Q_OBJECT

private slots:
    void plateSourceMatching_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("matches");
        const QString snap = QStringLiteral("http://192.168.1.25/ISAPI/Streaming/channels/1/picture");
        QTest::newRow("name, other case") << "Main Gate" << snap << "main gate" << "10.0.0.9" << true;
        QTest::newRow("url host is the peer") << "Gate" << snap << "ANPR Camera" << "192.168.1.25" << true;
        QTest::newRow("mapped v6 peer") << "Gate" << snap << "x" << "::ffff:192.168.1.25" << true;
        QTest::newRow("host only contains the peer") << "Gate" << snap << "x" << "192.168.1.2" << false;
        QTest::newRow("peer in the path, not the host")
            << "Gate" << "http://10.0.0.5/cam?via=192.168.1.7" << "x" << "192.168.1.7" << false;
        QTest::newRow("name is only a part") << "Main Gate East" << snap << "Main Gate" << "" << false;
        QTest::newRow("device path") << "USB" << "/dev/video0" << "x" << "127.0.0.1" << false;
    }
    void plateSourceMatching()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, source);
        QFETCH(QString, peer);
        QFETCH(bool, matches);
        QCOMPARE(cameraMatchesPlateSource(camera(QStringLiteral("c1"), name, url), source, peer), matches);
    }

    void plateLandsOnTheRightCamera()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        upsertCamera(fresh.get(), camera(QStringLiteral("near"), QStringLiteral("Side"), QStringLiteral("http://192.168.1.25/snap")));
        upsertCamera(fresh.get(), camera(QStringLiteral("exact"), QStringLiteral("Gate"), QStringLiteral("http://192.168.1.2/snap")));
        QVERIFY(notePlateOnCamera(fresh.get(), QStringLiteral("ANPR Camera (192.168.1.2)"), QStringLiteral("192.168.1.2"),
                                  QStringLiteral("KDK 482P")));
        for (const EdgeCameraRecord &c : loadCameras(fresh.get()))
            QCOMPARE(c.last_plate, c.id == QLatin1String("exact") ? QStringLiteral("KDK 482P") : QString());
        QVERIFY(!notePlateOnCamera(fresh.get(), QStringLiteral("Nobody"), QStringLiteral("10.9.9.9"), QStringLiteral("X")));
    }

    void camerasInADeviceFolder()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("dev")));
        for (const char *node : {"video0", "video1", "video2", "video3", "video4", "video6", "video8", "videoX", "audio0"}) {
            QFile f(root.filePath(QStringLiteral("dev/") + QLatin1String(node)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const std::vector<EdgeCameraRecord> found = discoverLocalCameras(nullptr, root.path());
        QStringList urls;
        for (const EdgeCameraRecord &c : found) urls << c.url;
        // Odd nodes are metadata twins; "videoX" reads as 0 and so counts; four at most, in name order.
        QCOMPARE(urls, (QStringList{"/dev/video0", "/dev/video2", "/dev/video4", "/dev/video6"}));
        QCOMPARE(found.front().role, QStringLiteral("pos_counter"));
        QCOMPARE(found.front().id, QStringLiteral("usb_video0"));
        QCOMPARE(found.at(1).role, QStringLiteral("anpr_gate"));
        QCOMPARE(found.front().protocol, QStringLiteral("usb_webcam"));

        QTemporaryDir empty;
        QVERIFY(discoverLocalCameras(nullptr, empty.path()).empty());
    }

    void bigPictureStaysAPicture()
    {
        const QString big = noisyJpegBase64(1600, 1200);
        QVERIFY(big.size() > 120000);
        const QString fitted = fitCaptureImage(big, 120000);
        QVERIFY(!fitted.isEmpty());
        QVERIFY(fitted.size() <= 120000);
        QImage back;
        QVERIFY(back.loadFromData(QByteArray::fromBase64(fitted.toLatin1()), "JPEG"));
        // Scaled, not cropped: the shape of the picture is kept.
        QVERIFY(back.width() < 1600);
        QCOMPARE(qRound(back.width() * 3.0 / back.height()), 4);

        const QString small = noisyJpegBase64(40, 30);
        QCOMPARE(fitCaptureImage(small, 120000), small);
        QVERIFY(fitCaptureImage(QString(130000, QLatin1Char('A')), 120000).isEmpty());
        QVERIFY(!fitCaptureImage(QStringLiteral("data:image/jpeg;base64,") + big, 120000).isEmpty());
    }

    void storedCapturesKeepWholePictures()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        CaptureEventRecord r = buildCaptureEvent(fresh.get(), QStringLiteral("plate"), QStringLiteral("KCA 123A"),
                                                 QJsonObject(), noisyJpegBase64(1600, 1200), QStringLiteral("Phone"));
        QVERIFY(appendCapture(fresh.get(), r));
        for (int i = 0; i < 30; ++i)
            QVERIFY(appendCapture(fresh.get(), buildCaptureEvent(fresh.get(), QStringLiteral("barcode"),
                                                                 QString::number(i), QJsonObject(), QString(),
                                                                 QStringLiteral("Scanner"))));
        std::vector<CaptureEventRecord> stored = loadRecentCaptures(fresh.get());
        QCOMPARE(int(stored.size()), 30);
        // The 31st push leaves the plate capture out; the newest is first.
        QCOMPARE(stored.front().raw_text, QStringLiteral("29"));
        QVERIFY(std::none_of(stored.begin(), stored.end(), [](const CaptureEventRecord &c) { return c.capture_type == QLatin1String("plate"); }));

        FreshVault<VaultDatabase> other;
        QVERIFY2(other.open().isEmpty(), qPrintable(other.lastError));
        QVERIFY(appendCapture(other.get(), r));
        const CaptureEventRecord kept = loadRecentCaptures(other.get()).front();
        QVERIFY(kept.image_base64.size() <= 120000);
        QImage back;
        QVERIFY(back.loadFromData(QByteArray::fromBase64(kept.image_base64.toLatin1())));
    }
};

QTEST_MAIN(TestLanDevices)
#include "tst_landevices.moc"
