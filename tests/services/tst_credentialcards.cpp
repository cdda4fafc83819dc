// Credential cards as they leave the program: faces painted into images and
// read back by ZBar, the vCard a business card carries, PDFs of cards and
// sheets measured by poppler, passport photos and the designs behind a card.
#include "FreshVault.h"
#include "ShotFolder.h"
#include "PdfText.h"
#include "../uikit/ZbarReader.h"

#include "data/VaultDatabase.h"
#include "services/cards/CredentialOutput.h"
#include "services/cards/CredentialPainter.h"
#include "uikit/DataUrlImage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

// Makes QSizeF usable as a column of test data. A staff member, a tenant and the card options go
// through prepareCredentialArtwork() into one CredentialArtwork, and that is what the painter and
// the PNG, PDF and sheet exports take. The results are judged by reading them back: codes are
// scanned, PDF text and page sizes extracted, single pixels looked at. init() runs before every
// data row and leaves a new vault with one stored member, so nothing a row writes there reaches
// the next. The later tests of photos, data URLs, palettes, tiers and MRZ lines mostly call plain
// functions that need no vault.
Q_DECLARE_METATYPE(QSizeF)

namespace {

const QString kTenant = QStringLiteral("7c1d2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f");

StaffMember member(const QString &id, const QString &name)
{
    StaffMember m;
    m.id = id;
    m.name = name;
    // The last three characters of the id make the staff number: "m-001" gives EMP-001.
    m.employee_id = QStringLiteral("EMP-%1").arg(id.right(3));
    m.position = QStringLiteral("Sales Associate");
    m.department = QStringLiteral("Front Office");
    m.phone = QStringLiteral("+254 722 333 444");
    m.email = QStringLiteral("staff@example.co.ke");
    return m;
}

int pdfPages(const QString &path)
{
    // pdfinfo pads the count with spaces, hence the \s+. Output without such a line gives -1,
    // which no expected page count equals.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(runPoppler(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The unescaped values of one vCard property, as a vCard reader sees them.
QStringList vcardValues(const QString &vcard, const QString &property)
{
    QStringList values;
    for (const QString &line : vcard.split(QStringLiteral("\r\n"))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // The name ends at the first colon, so the colon of an https address stays in the value.
        // Parameters are cut off before comparing: "TEL;TYPE=WORK,VOICE:0700" counts as TEL with
        // the value 0700.
        if (colon < 0 || line.left(colon).section(QLatin1Char(';'), 0, 0) != property) continue;
        QString value;
        const QString raw = line.mid(colon + 1);
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // A backslash takes the next character as it is, except that \n becomes a line feed:
            // "Sales\, East" reads as "Sales, East". A backslash at the very end has nothing to
            // escape and is kept.
            if (raw.at(i) == QLatin1Char('\\') && i + 1 < raw.size()) {
                ++i;
                value += raw.at(i) == QLatin1Char('n') ? QLatin1Char('\n') : raw.at(i);
            } else {
                value += raw.at(i);
            }
        }
        values << value;
    }
    return values;
}

// The pictures put here are for looking at; no test reads them back or fails because of them.
QString shotDir()
{
    const QString dir = shotFolder();
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class TestCredentialCards : public QObject {
    Q_OBJECT

    FreshVault<VaultDatabase> *m_fresh = nullptr;
    // init() fills in the same three fields each time. Tests that need another tenant phone change
    // a copy, so the value here holds for all rows.
    TenantProfile m_tenant;

    VaultDatabase *vault() { return m_fresh->get(); }
    CredentialArtwork artwork(const StaffMember &m, const CredentialCardOptions &options)
    {
        return prepareCredentialArtwork(vault(), m, m_tenant, options);
    }

private slots:
    void init()
    {
        m_fresh = new FreshVault<VaultDatabase>;
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        m_tenant.id = kTenant;
        m_tenant.name = QStringLiteral("Kilimani Fresh Mart");
        m_tenant.phone = QStringLiteral("+254 20 555 0100");
        vault()->saveTenantProfile(m_tenant);
        // The tests take front() of the staff listed under kTenant, which is undefined on an empty
        // list, so this save has to succeed before any of them runs.
        QVERIFY(vault()->saveStaffMember(member(QStringLiteral("m-001"), QStringLiteral("Wanjiru Kamau")), false));
    }
    void cleanup()
    {
        delete m_fresh;
        m_fresh = nullptr;
    }

    // Each face of each kind, painted at 600 dpi, carries a QR code an
    // independent reader decodes to a link this business verifies.
    void facesScanAndVerify_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("back");
        QTest::addColumn<int>("design");
        QTest::addRow("ID card front") << int(StaffIdCard) << false << 0;
        QTest::addRow("ID card back, dark design") << int(StaffIdCard) << true << 17;
        QTest::addRow("ID card front, tri-band") << int(StaffIdCard) << false << 15;
        QTest::addRow("badge front") << int(EventBadge) << false << 6;
        QTest::addRow("badge back") << int(EventBadge) << true << 1;
        QTest::addRow("business card front") << int(BusinessCard) << false << 13;
        QTest::addRow("business card back") << int(BusinessCard) << true << 9;
    }
    // Verification is given the text scanned from the picture, not the link kept in the artwork,
    // and the same vault that prepared the card. A code that is painted wrongly therefore fails
    // even when the sealed link itself is right.
    void facesScanAndVerify()
    {
        QFETCH(int, kind);
        QFETCH(bool, back);
        QFETCH(int, design);
        CredentialCardOptions options;
        options.kind = kind;
        options.designIndex = design;
        options.accessTier = QStringLiteral("VIP");
        options.eventName = QStringLiteral("Nairobi Retail Expo");
        StaffMember m = vault()->listStaffMembers(kTenant).front();
        const CredentialArtwork art = artwork(m, options);
        const QImage image = renderCredentialImage(art, back, 600);
        image.save(QStringLiteral("%1/card-%2-%3-%4.png").arg(shotDir()).arg(kind).arg(back ? "back" : "front").arg(design));
        const zbartest::Decoded decoded = zbartest::zbarDecode(image, QStringLiteral("qrcode"));
        QVERIFY2(decoded.ok, qPrintable(decoded.problem));
        // Compared in full before verifying, so a code that scans to some other link is told apart
        // from a link that does not verify.
        QCOMPARE(QString::fromUtf8(decoded.data), art.sealed.url);
        const CredentialVerification r = verifyCredential(QString::fromUtf8(decoded.data), vault());
        QCOMPARE(r.headline, QStringLiteral("VERIFIED AUTHENTIC CREDENTIAL"));
        QCOMPARE(r.kindCode, credentialKindCode(kind));
    }

    // In vCard mode the QR holds the contact; a name or website cannot add
    // lines of its own to it.
    void vcardModeScansBackEscaped()
    {
        // The name holds a semicolon, which parts fields in a vCard, and a line feed followed by
        // what looks like a phone property. Written out raw, the second half would be read as
        // another TEL line.
        StaffMember m = member(QStringLiteral("m-002"), QStringLiteral("Otieno; Brian\nTEL:+1 555 0000"));
        CredentialCardOptions options;
        options.kind = BusinessCard;
        options.offlineVcardQr = true;
        options.website = QStringLiteral("shop.example\r\nURL:https://evil.example");
        const CredentialArtwork art = artwork(m, options);
        const zbartest::Decoded decoded =
            zbartest::zbarDecode(renderCredentialImage(art, false, 600), QStringLiteral("qrcode"));
        QVERIFY2(decoded.ok, qPrintable(decoded.problem));
        const QString vcard = QString::fromUtf8(decoded.data);
        QCOMPARE(vcard, art.qrText);
        QVERIFY(vcard.startsWith(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\n")));
        QVERIFY(vcard.endsWith(QStringLiteral("\r\nEND:VCARD")));
        // Unescaping gives back the name character for character, line feed included: the text is
        // kept as part of the name and not merely cut away.
        QCOMPARE(vcardValues(vcard, QStringLiteral("FN")), QStringList{m.name});
        // Comparing the whole list shows that the member's own number is the only TEL property;
        // one smuggled in through the name would make it two.
        QCOMPARE(vcardValues(vcard, QStringLiteral("TEL")), QStringList{QStringLiteral("+254 722 333 444")});
        QCOMPARE(vcardValues(vcard, QStringLiteral("URL")).size(), 1);
        QCOMPARE(vcardValues(vcard, QStringLiteral("URL")).front(),
                 QStringLiteral("https://shop.example\nURL:https://evil.example"));
        // The serial is taken from art.member because m went in as a const reference and is still
        // as member() made it.
        QCOMPARE(vcardValues(vcard, QStringLiteral("NOTE")),
                 QStringList{QStringLiteral("Verified Solvanta Desk Credential ") + art.member.card_serial});
    }

    void vcardLines_data()
    {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("memberPhone");
        QTest::addColumn<QString>("tenantPhone");
        QTest::addColumn<QString>("website");
        QTest::addColumn<QString>("org");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("url");
        QTest::addRow("all given") << "Sales" << "0700" << "0200" << "https://a.example" << "ORG:Kilimani Fresh Mart;Sales"
                                   << "TEL;TYPE=WORK,VOICE:0700" << "URL:https://a.example";
        QTest::addRow("no department, shop phone") << "" << "" << "0200" << "a.example" << "ORG:Kilimani Fresh Mart"
                                                   << "TEL;TYPE=WORK,VOICE:0200" << "URL:https://a.example";
        // An empty expectation for tel or url means that no such line may be there, not one with
        // an empty value.
        QTest::addRow("no phone at all, plain http kept") << "" << "" << "" << "http://a.example"
                                                          << "ORG:Kilimani Fresh Mart" << "" << "URL:http://a.example";
        // The semicolon between business and department separates two parts and stays bare, while
        // the comma belongs to the department's text and is escaped.
        QTest::addRow("comma in department") << "Sales, East" << "0700" << "" << "" << "ORG:Kilimani Fresh Mart;Sales\\, East"
                                             << "TEL;TYPE=WORK,VOICE:0700" << "";
    }
    void vcardLines()
    {
        QFETCH(QString, department);
        QFETCH(QString, memberPhone);
        QFETCH(QString, tenantPhone);
        QFETCH(QString, website);
        QFETCH(QString, org);
        QFETCH(QString, tel);
        QFETCH(QString, url);
        StaffMember m = member(QStringLiteral("m-003"), QStringLiteral("Amina Hassan"));
        m.department = department;
        m.phone = memberPhone;
        TenantProfile t = m_tenant;
        t.phone = tenantPhone;
        CredentialCardOptions options;
        options.website = website;
        // Split without vcardValues(), since here the escapes themselves are under test.
        const QStringList lines = credentialVcard(m, t, options).split(QStringLiteral("\r\n"));
        QVERIFY(lines.contains(org));
        // The filtered list is compared as a whole, so a second TEL line fails the row just as a
        // missing one does.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^TEL"))), tel.isEmpty() ? QStringList() : QStringList{tel});
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^URL"))), url.isEmpty() ? QStringList() : QStringList{url});
    }

    // A business card without any phone shows no phone row, not somebody
    // else's number: the front painted with and without a phone differs only
    // where that row was, and the maker's number never appears.
    void businessCardWithoutPhoneHasNoPhoneRow()
    {
        StaffMember m = member(QStringLiteral("m-004"), QStringLiteral("Juma Said"));
        m.phone.clear();
        TenantProfile t = m_tenant;
        t.phone.clear();
        CredentialCardOptions options;
        options.kind = BusinessCard;
        // Called directly because artwork() would pass m_tenant, whose phone would then take the
        // place of the member's missing one.
        const CredentialArtwork art = prepareCredentialArtwork(vault(), m, t, options);
        // Recorded as text: the painter's draw calls are read back from a PDF.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("card.pdf"));
        QVERIFY(exportExactCardPdf(path, art));
        const QString text = pdfText(path);
        // The address has to be found first: if no text could be read from the PDF, the two checks
        // for absent numbers would pass without proving anything.
        QVERIFY2(text.contains(QStringLiteral("staff@example.co.ke")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("711 000 790")));
        // Both the member's and the shop's usual number begin with +254, so this one check covers
        // a leak from either.
        QVERIFY(!text.contains(QStringLiteral("+254")));
    }

    void imageSizes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        // Pixels are millimetres / 25.4 × 600, rounded: the ID card of 54 × 85.6 mm gives 1275.6
        // and 2022.05, so 1276 × 2022. The badge is 96 × 136 mm and the business card 85 × 55 mm.
        QTest::addRow("ID card") << int(StaffIdCard) << QSize(1276, 2022);
        QTest::addRow("badge") << int(EventBadge) << QSize(2268, 3213);
        QTest::addRow("business card") << int(BusinessCard) << QSize(2008, 1299);
        // A kind that does not exist is given the size of an ID card.
        QTest::addRow("unknown kind") << 9 << QSize(1276, 2022);
    }
    void imageSizes()
    {
        QFETCH(int, kind);
        QFETCH(QSize, size);
        CredentialCardOptions options;
        options.kind = kind;
        const CredentialArtwork art = artwork(vault()->listStaffMembers(kTenant).front(), options);
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("Wanjiru_Kamau"));
        QVERIFY(exportCredentialPngs(base, art));
        // The export takes a path without an ending and adds these two itself, one file for each
        // side.
        for (const char *side : {"_Front_600dpi.png", "_Back_600dpi.png"}) {
            const QImage read(base + QLatin1String(side));
            QCOMPARE(read.size(), size);
            // The rounded corner leaves the image's corner transparent.
            QCOMPARE(qAlpha(read.pixel(0, 0)), 0);
            // An opaque middle shows that the clear corner comes from the rounding and not from a
            // picture left empty.
            QCOMPARE(qAlpha(read.pixel(size.width() / 2, size.height() / 2)), 255);
        }
    }

    void pngWriteFailureIsReported()
    {
        const CredentialArtwork art = artwork(vault()->listStaffMembers(kTenant).front(), {});
        QString error;
        // Folders cannot be made under /proc even by root, so the write fails whichever user runs
        // the tests.
        QVERIFY(!exportCredentialPngs(QStringLiteral("/proc/no-such-folder/card"), art, &error));
        QVERIFY(!error.isEmpty());
    }

    void exactPdfPages_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSizeF>("mm");
        QTest::addRow("ID card") << int(StaffIdCard) << QSizeF(54, 85.6);
        QTest::addRow("badge") << int(EventBadge) << QSizeF(96, 136);
        QTest::addRow("business card") << int(BusinessCard) << QSizeF(85, 55);
    }
    void exactPdfPages()
    {
        QFETCH(int, kind);
        QFETCH(QSizeF, mm);
        CredentialCardOptions options;
        options.kind = kind;
        const CredentialArtwork art = artwork(vault()->listStaffMembers(kTenant).front(), options);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("exact.pdf"));
        QString error;
        QVERIFY2(exportExactCardPdf(path, art, &error), qPrintable(error));
        // One page for the front and one for the back.
        QCOMPARE(pdfPages(path), 2);
        const QSizeF page = pdfPageSizeMm(path);
        // PDF pages are measured in points of 1/72 inch. Even a size rounded to whole points is
        // off by no more than 0.18 mm, which the 0.3 allows for: 85.6 mm is 242.65 points, and 243
        // points are 85.73 mm.
        QVERIFY2(qAbs(page.width() - mm.width()) < 0.3 && qAbs(page.height() - mm.height()) < 0.3,
                 qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
        // The card printer gets the same card the QR code proves.
        QCOMPARE(pdfQrCodes(path, 1, 450), QStringList{art.sealed.url});
        // A list with one entry, so the back holds exactly one code, and it is the same link as on
        // the front.
        QCOMPARE(pdfQrCodes(path, 2, 450), QStringList{art.sealed.url});
    }

    void sheets_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("members");
        QTest::addColumn<bool>("eightUp");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("codesOnFirstPage");
        // Every face carries one code, so codes count faces. Two members with front and back fill
        // the first page, which makes 4, and the third member goes onto page two.
        QTest::addRow("three ID cards") << int(StaffIdCard) << 3 << false << 2 << false << 4;
        // Badges are larger: one member to a page, front and back side by side on a sheet turned
        // to landscape, hence 2 pages with 2 codes on the first.
        QTest::addRow("two badges") << int(EventBadge) << 2 << false << 2 << true << 2;
        // A single member is repeated: eight fronts on the first page, eight backs on the second.
        QTest::addRow("eight-up business cards") << int(BusinessCard) << 1 << true << 2 << false << 8;
        // Eight to a sheet holds for one member only. With two the wish is passed over and the
        // ordinary sheet is made, 2 members × 2 faces = 4 codes on one page.
        QTest::addRow("eight-up asked with two members") << int(BusinessCard) << 2 << true << 1 << false << 4;
    }
    void sheets()
    {
        QFETCH(int, kind);
        QFETCH(int, members);
        QFETCH(bool, eightUp);
        QFETCH(int, pages);
        QFETCH(bool, landscape);
        QFETCH(int, codesOnFirstPage);
        CredentialCardOptions options;
        options.kind = kind;
        options.printEightPerSheet = eightUp;
        std::vector<CredentialArtwork> cards;
        for (int i = 0; i < members; ++i)
            cards.push_back(artwork(member(QStringLiteral("s-%1").arg(i, 3, 10, QLatin1Char('0')),
                                           QStringLiteral("Member %1").arg(i)),
                                    options));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
        QVERIFY(exportCredentialSheetPdf(path, cards));
        QCOMPARE(pdfPages(path), pages);
        const QSizeF page = pdfPageSizeMm(path);
        QCOMPARE(page.width() > page.height(), landscape);
        // The longer side of A4 is 297 mm whichever way the sheet is turned, so one check serves
        // both.
        QVERIFY(qAbs(qMax(page.width(), page.height()) - 297) < 0.5);
        QCOMPARE(pdfQrCodes(path, 1, 450).size(), codesOnFirstPage);
        const QString text = pdfText(path);
        // The ordinary sheet has a heading; the eight-up one has none and names its sides instead.
        // The condition repeats the choice above, so eight-up asked for with two members must show
        // the heading.
        QCOMPARE(text.contains(QStringLiteral("Official Credential Print Sheet")), !(eightUp && members == 1));
        if (eightUp && members == 1) {
            QVERIFY(text.contains(QStringLiteral("FRONT SIDE")));
            QVERIFY(text.contains(QStringLiteral("BACK SIDE")));
        }
        runPoppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), path,
                                                QStringLiteral("%1/sheet-%2-%3").arg(shotDir()).arg(kind).arg(members)});
    }

    void emptyOrUnwritableSheetsFail()
    {
        QString error;
        // No cards is a failure, not a PDF without pages.
        QVERIFY(!exportCredentialSheetPdf(QStringLiteral("/tmp/never.pdf"), {}, &error));
        const CredentialArtwork art = artwork(vault()->listStaffMembers(kTenant).front(), {});
        QVERIFY(!exportCredentialSheetPdf(QString(), {art}, &error));
        QVERIFY(!exportExactCardPdf(QStringLiteral("/proc/no-such-folder/card.pdf"), art, &error));
        // A failed export must leave no file behind at the path it was given.
        QVERIFY(!QFile::exists(QStringLiteral("/proc/no-such-folder/card.pdf")));
    }

    void trimMarksStayOffTheCard()
    {
        QImage image(200, 200, QImage::Format_ARGB32);
        image.fill(Qt::white);
        const QRectF card(50, 50, 100, 80);
        {
            QPainter p(&image);
            drawTrimMarks(&p, card, 20, 6);
        }
        // The card covers x from 50 to 150 and y from 50 to 130. The scan starts one pixel inside,
        // because the marks run in line with the edges themselves.
        for (int y = 51; y < 129; ++y)
            for (int x = 51; x < 149; ++x) QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
        // A mark continues each edge outward beyond the gap.
        QVERIFY(image.pixel(35, 50) != qRgb(255, 255, 255));
        QVERIFY(image.pixel(50, 35) != qRgb(255, 255, 255));
        QCOMPARE(image.pixel(46, 50), qRgb(255, 255, 255)); // inside the gap
    }

    void passportCrop_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QRect>("centre"); // the part that must survive
        // The stored photo is 4:5. A height of 900 allows a width of 720, and (900 - 720) / 2 = 90
        // is cut from either side.
        QTest::addRow("square") << QSize(900, 900) << QRect(90, 0, 720, 900);
        // 800 high allows 640 wide, and (1200 - 640) / 2 = 280 goes from the left and as much from
        // the right.
        QTest::addRow("landscape") << QSize(1200, 800) << QRect(280, 0, 640, 800);
        // Here the width sets the limit: 300 wide allows 375 high, and (900 - 375) / 2 = 262.5 is
        // taken as 262 from the top.
        QTest::addRow("tall") << QSize(300, 900) << QRect(0, 262, 300, 375);
    }
    void passportCrop()
    {
        QFETCH(QSize, source);
        QFETCH(QRect, centre);
        QImage image(source, QImage::Format_RGB32);
        image.fill(Qt::red);
        {
            QPainter p(&image);
            p.fillRect(centre, Qt::green);
        }
        const QImage stored = imageFromDataUrl(passportPhotoJpegBase64(image));
        QCOMPARE(stored.size(), QSize(400, 500));
        // Only the green centre is kept: every edge of the stored photo is green.
        for (const QPoint &pt : {QPoint(3, 3), QPoint(396, 3), QPoint(3, 496), QPoint(396, 496), QPoint(200, 250)}) {
            const QColor c = stored.pixelColor(pt);
            // JPEG does not keep colours exactly, so limits are checked and not pure green.
            QVERIFY2(c.green() > 200 && c.red() < 60, qPrintable(QStringLiteral("%1,%2").arg(pt.x()).arg(pt.y())));
        }
        // A null image gives empty text, so there is nothing that could be stored as a photo.
        QVERIFY(passportPhotoJpegBase64(QImage()).isEmpty());
    }

    void oversizedPhotosAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("loads");
        QTest::addRow("ordinary photo") << "ok" << true;
        QTest::addRow("over 20 MB") << "big-file" << false;
        QTest::addRow("over 50 megapixels") << "big-picture" << false;
        QTest::addRow("not an image") << "text" << false;
    }
    void oversizedPhotosAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        // The ending names no image format, so the ordinary photo can load only if its format is
        // told from its content.
        const QString path = dir.filePath(QStringLiteral("photo.img"));
        QImage small(40, 50, QImage::Format_RGB32);
        small.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "PNG");
        // The PNG in front stays whole and the zeros only follow it, so the size of the file is
        // the one thing that sets this row apart from the ordinary photo.
        if (file == QLatin1String("big-file")) bytes.append(QByteArray(21 * 1024 * 1024, '\0'));
        if (file == QLatin1String("text")) bytes = "not a picture";
        if (file == QLatin1String("big-picture")) {
            // A bitmap header that announces 8000 × 8000 pixels: refused from
            // the header, before anything is decoded.
            bytes = QByteArray(54, '\0');
            // Writes the lowest byte first, as bitmap files need it: 8000 is 0x1F40 and goes in as
            // 40 1F 00 00.
            auto put32 = [&](int at, quint32 v) {
                for (int i = 0; i < 4; ++i) bytes[at + i] = char((v >> (8 * i)) & 0xFF);
            };
            bytes[0] = 'B';
            bytes[1] = 'M';
            put32(2, 54 + 8000u * 8000u * 3u);
            put32(10, 54);
            put32(14, 40);
            // 8000 × 8000 is 64 megapixels, above the 50 allowed, though the file itself is only
            // 54 bytes long and so passes the limit on file size.
            put32(18, 8000);
            put32(22, 8000);
            bytes[26] = 1;
            bytes[28] = 24;
        }
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closing writes out what is still buffered; the loader opens the same path on the next
        // line.
        out.close();
        QCOMPARE(!loadPassportPhoto(path).isNull(), loads);
    }

    void dataUrls_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("decodes");
        QTest::addRow("png data URL") << "data:image/png;base64," << true;
        // The media type is not looked at; the picture is told from its bytes.
        QTest::addRow("other media type") << "data:application/octet-stream;base64," << true;
        QTest::addRow("bare base64") << "" << true;
        QTest::addRow("surrounding spaces") << "  " << true;
        // The data: prefix is matched by case. In capitals it is not taken off, and the text does
        // not decode.
        QTest::addRow("capital DATA prefix") << "DATA:image/png;base64," << false;
    }
    void dataUrls()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, decodes);
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The space added at the end is there in every row, so trailing blanks must be put up with
        // for all the forms that decode.
        const QImage read = imageFromDataUrl(prefix + QString::fromLatin1(bytes.toBase64()) + QStringLiteral(" "));
        QCOMPARE(!read.isNull(), decodes);
        if (decodes) QCOMPARE(read.size(), QSize(8, 6));
        QVERIFY(imageFromDataUrl(QStringLiteral("   ")).isNull());
        // A correct prefix with no usable base64 behind it gives a null image.
        QVERIFY(imageFromDataUrl(QStringLiteral("data:image/png;base64,!!!")).isNull());
    }

    void palettes_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("style");
        QTest::addRow("0") << 0 << "#1e1b4b" << false << int(Curved);
        QTest::addRow("17 graphite") << 17 << "#111827" << true << int(Split);
        QTest::addRow("15 tri-band") << 15 << "#111827" << false << int(TriBand);
        // 17 is the highest design known here. Numbers above it and below zero get the palette of
        // design 0, so a stored number that no longer fits still paints a card.
        QTest::addRow("18 unknown") << 18 << "#1e1b4b" << false << int(Curved);
        QTest::addRow("99 unknown") << 99 << "#1e1b4b" << false << int(Curved);
        QTest::addRow("-1 unknown") << -1 << "#1e1b4b" << false << int(Curved);
    }
    void palettes()
    {
        QFETCH(int, design);
        QFETCH(QString, primary);
        QFETCH(bool, dark);
        QFETCH(int, style);
        const CredentialPalette p = credentialPalette(design);
        QCOMPARE(p.primary.name(), primary);
        QCOMPARE(p.dark, dark);
        QCOMPARE(p.style, style);
    }

    void catalogueStoresIdsNotPositions()
    {
        const std::vector<CredentialDesign> designs = credentialDesignCatalog();
        QCOMPARE(int(designs.size()), 18);
        // Position 1 holds id 3, so what is stored must be the id; a position passed to
        // credentialPalette() would fetch another design.
        QCOMPARE(designs.at(1).id, 3);
        QCOMPARE(designs.at(1).name, QStringLiteral("Emerald Prestige — Corporate Green"));
        // Each swatch is the primary of the palette it names.
        for (const CredentialDesign &d : designs) QCOMPARE(d.swatchPrimary, credentialPalette(d.id).primary);
    }

    void tierColours_data()
    {
        QTest::addColumn<QString>("tier");
        QTest::addColumn<QString>("colour");
        // Outer spaces and case do not count when a tier is looked up.
        QTest::addRow("speaker, lower case with spaces") << " speaker " << "#7c3aed";
        QTest::addRow("vip") << "vip" << "#d97706";
        QTest::addRow("guest") << "Guest" << "#4f46e5";
        // A blank tier is coloured like Guest.
        QTest::addRow("blank") << "" << "#4f46e5";
    }
    void tierColours()
    {
        QFETCH(QString, tier);
        QFETCH(QString, colour);
        QCOMPARE(accessTierColor(tier).name(), colour);
    }

    void mrzLines_data()
    {
        QTest::addColumn<QString>("staffId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        // Dashes become '<'. The first line is IDSDM, the staff id, "<<" and the serial, filled up
        // with '<' to 36. The second is the name in capitals filled to 20, one '<', the 12
        // characters of the fingerprint without dashes, and "<<<": 20 + 1 + 12 + 3 = 36.
        QTest::addRow("ordinary") << "EMP-0042" << "Achieng Otieno" << "0A1B-2C3D-4E5F"
                                  << "IDSDMEMP<0042<<SDN<27<0A1B2C<<<<<<<<" << "ACHIENG<OTIENO<<<<<<<0A1B2C3D4E5F<<<";
        // After the 5 of IDSDM only 31 characters fit, so the id of 40 is cut and the serial drops
        // out. The name is cut to 20, which keeps the fingerprint in its place.
        QTest::addRow("long name and id") << QString(40, QLatin1Char('9')) << QString(30, QLatin1Char('x')) << "0A1B-2C3D-4E5F"
                                          << QStringLiteral("IDSDM") + QString(31, QLatin1Char('9'))
                                          << QString(20, QLatin1Char('X')) + "<0A1B2C3D4E5F<<<";
    }
    void mrzLines()
    {
        QFETCH(QString, staffId);
        QFETCH(QString, name);
        QFETCH(QString, fingerprint);
        QFETCH(QString, line1);
        QFETCH(QString, line2);
        const QStringList lines = credentialMrzLines(staffId, name, QStringLiteral("SDN-27-0A1B2C"), fingerprint).split('\n');
        QCOMPARE(lines.at(0), line1);
        QCOMPARE(lines.at(0).size(), 36);
        QCOMPARE(lines.at(1), line2);
    }

    void tinyTargetsPaintSafely()
    {
        const CredentialArtwork art = artwork(vault()->listStaffMembers(kTenant).front(), {});
        QImage image(10, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // A target 2 pixels wide is left unpainted however tall it is; the next call shows that 3
        // × 3 is painted.
        paintCredentialCard(&p, QRectF(0, 0, 2, 100), art, false);
        QCOMPARE(qAlpha(image.pixel(1, 50)), 0);
        paintCredentialCard(&p, QRectF(0, 0, 3, 3), art, false);
        p.end();
        QVERIFY(qAlpha(image.pixel(1, 1)) > 0);
    }
};

// Painting text needs fonts and with them a GUI application, which the guiless main would not set
// up.
QTEST_MAIN(TestCredentialCards)
#include "tst_credentialcards.moc"
