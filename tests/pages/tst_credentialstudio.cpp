// The card studio and the card verifier driven as a manager and a guard
// would: rights of the built-in roles, reissue and revoke, the design kept by
// id, a save that fails, exports that must store the card first, and the
// verifier's green, amber and red results.
#include "StaffPageFixture.h"
#include "ScreenFitCheck.h"
#include "ShotFolder.h"
#include "../services/PdfText.h"

#include "pages/staff/CredentialStudioDialog.h"
#include "pages/staff/CredentialVerifierDialog.h"
#include "services/cards/CredentialSeal.h"
#include "uikit/LabelPrintDialog.h"
#include "uikit/Navigation.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Builds a member in memory only; nothing reaches the vault until the caller saves it. The
// employee number is made from the last four characters of the id, so "m-0001" gives "EMP-0001".
// The id must therefore end in four digits to give a number of that form.
StaffMember cardHolder(const QString &id, const QString &name)
{
    StaffMember m = teamMember(id, name);
    m.employee_id = QStringLiteral("EMP-") + id.right(4);
    m.position = QStringLiteral("Branch Manager");
    m.department = QStringLiteral("Operations");
    m.phone = QStringLiteral("+254 733 100 200");
    m.email = QStringLiteral("%1@duka.example").arg(id);
    return m;
}

// Reads the list from the vault again on each call, so a test compares what was really stored and
// not the copy a dialog holds. An unknown id gives a default member, and exportStoresTheCardFirst
// relies on its empty id to show that nothing was stored yet.
StaffMember storedMember(VaultDatabase *vault, const QString &id)
{
    for (const StaffMember &m : vault->listStaffMembers(kTillTenant))
        if (m.id == id) return m;
    return {};
}

} // namespace

// Each test opens a dialog on the fixture's vault, works it with clicks and keys, and then checks
// up to three places: the dialog's widgets, the member as stored in the vault, and the toast.
// Checking the vault as well as the screen catches a change that is only shown or only saved.
class TestCredentialStudio : public QObject {
    Q_OBJECT

    std::unique_ptr<StaffPageFixture> f;

    // Gives back null when the window never appears, so callers check the pointer before using it.
    // The studio works on the fixture's vault and question answers, so it must be gone before the
    // fixture is; held as a local of the test, it is destroyed before cleanup runs.
    std::unique_ptr<CredentialStudioDialog> openStudio(const StaffMember &member, int kind = StaffIdCard)
    {
        auto studio = std::make_unique<CredentialStudioDialog>(f->vault(), member, kind);
        studio->setQuestions(&f->questions);
        studio->show();
        if (!QTest::qWaitForWindowExposed(studio.get())) return nullptr;
        return studio;
    }

    // QVERIFY leaves only the function it stands in, so a picture that cannot be saved marks the
    // test as failed but the caller runs on. Events are processed and a short wait added so that
    // pending layout and painting are done before the grab.
    void shoot(QWidget *w, const QString &name)
    {
        QDir().mkpath(shotFolder());
        QCoreApplication::processEvents();
        QTest::qWait(30);
        QVERIFY(w->grab().save(shotFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private slots:
    // Qt Test runs this before each test function and again before each of its data rows, so no
    // row sees what another one stored. A failed check here skips the test itself. The order of
    // the two members matters: the staff picker and the page's rows are later addressed as 0 for
    // Achieng and 1 for Baraka.
    void init()
    {
        f = std::make_unique<StaffPageFixture>();
        QVERIFY(f->opened);
        TenantProfile t;
        t.id = kTillTenant;
        t.name = QStringLiteral("Duka Bora Traders");
        t.phone = QStringLiteral("+254 20 444 0000");
        f->vault()->saveTenantProfile(t);
        QVERIFY(f->save(cardHolder(QStringLiteral("m-0001"), QStringLiteral("Achieng Otieno"))));
        QVERIFY(f->save(cardHolder(QStringLiteral("m-0002"), QStringLiteral("Baraka Mwangi"))));
        setSaveFileChooserForTests({});
        setOpenFileChooserForTests({});
        setPrintDialogRunnerForTests({});
    }
    // Every entry of every list of the studio's narrow settings column shows
    // whole once chosen, the card themes' long names among them, on each kind
    // of card.
    void everyChoiceShowsWhole_data()
    {
        // The column is declared as int, so the enumerators are cast when streamed into a row; Qt
        // Test insists that the type of a value matches its column.
        QTest::addColumn<int>("kind");
        QTest::addRow("staff card") << int(StaffIdCard);
        QTest::addRow("event badge") << int(EventBadge);
        QTest::addRow("business card") << int(BusinessCard);
    }
    // Goes through the lists at the dialog's minimum size, where the settings column has least
    // room. Faults are gathered and reported together at the end, so one run names every caption
    // that does not fit instead of stopping at the first.
    void everyChoiceShowsWhole()
    {
        QFETCH(int, kind);
        applyTheme(qApp, false); // the fonts the program draws with
        auto studio = openStudio(storedMember(f->vault(), QStringLiteral("m-0001")), kind);
        QVERIFY(studio);
        studio->resize(studio->minimumSize());
        QTest::qWait(40);
        QVERIFY(studio->designPicker()->isVisible());
        QStringList faults;
        for (QComboBox *combo : studio->findChildren<QComboBox *>()) {
            // Lists that belong to another kind of card are hidden and have no useful size to
            // measure. They get their turn in the data row whose kind shows them.
            if (!combo->isVisible()) continue;
            // Without this, each step through the design picker would act as a user's choice and
            // write that theme to the vault. The blocker lasts for one list and is released before
            // the next.
            const QSignalBlocker quiet(combo);
            for (int i = 0; i < combo->count(); ++i) {
                combo->setCurrentIndex(i);
                QString why;
                // The caption is measured for the entry now chosen, which is why the loop must
                // select each one first. A reason left empty counts as a fit.
                captionFault(combo, &why);
                if (!why.isEmpty()) faults << combo->itemText(i) + QStringLiteral(": ") + why;
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Runs after every row, failed ones too. The chooser functions set by tests capture local
    // variables by reference, so they must not outlive the test that set them. The theme goes back
    // to light because the dark row of screenshots changes it for the whole application.
    void cleanup()
    {
        setSaveFileChooserForTests({});
        setOpenFileChooserForTests({});
        setPrintDialogRunnerForTests({});
        f.reset();
        applyTheme(qApp, false);
    }

    // Full Access makes, changes and exports cards; View Only previews and
    // verifies and is refused at each export, whatever the buttons show.
    void rightsOfRoles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("full");
        QTest::addRow("owner") << "owner" << true;
        QTest::addRow("manager") << "manager" << true;
        QTest::addRow("hr admin") << "hr_admin" << true;
        QTest::addRow("view only") << "view" << false;
    }
    // The owner row changes nothing and runs as the operator the fixture starts with. Manager and
    // HR admin are built-in roles given to a saved member who is then made the active operator,
    // and the view row makes a role of its own.
    void rightsOfRoles()
    {
        QFETCH(QString, role);
        QFETCH(bool, full);
        if (role == QLatin1String("view")) {
            // Starts from full access and lowers staff.cards alone, so a refusal further down can
            // only come from that one permission.
            PermissionMap map = fullAccessPermissionMap();
            setPermissionLevel(map, QStringLiteral("staff.cards"), ViewOnly, false);
            QVERIFY(!f->becomeMemberOf(QStringLiteral("Card Viewer"), map).isEmpty());
        } else if (role != QLatin1String("owner")) {
            const StaffRole *r = f->role(role);
            QVERIFY2(r, qPrintable(role));
            StaffMember op = teamMember(QStringLiteral("op-1"), QStringLiteral("Operator"));
            op.role_id = r->id;
            op.role_name = r->name;
            QVERIFY(f->save(op));
            f->vault()->setActiveOperatorStaffId(op.id);
        }
        // Checks that the set-up gave the level the row expects before the studio is opened;
        // otherwise a wrong role would show up later as a puzzling button state.
        QCOMPARE(permissionLevel(f->vault()->currentPermissions(), QStringLiteral("staff.cards")),
                 full ? int(FullAccess) : int(ViewOnly));
        auto studio = openStudio(storedMember(f->vault(), QStringLiteral("m-0001")));
        QVERIFY(studio);
        QCOMPARE(studio->photoButton()->isEnabled(), full);
        QCOMPARE(studio->reissueButton()->isEnabled(), full);
        QCOMPARE(studio->revokeButton()->isEnabled(), full);
        // The preview still shows a sealed card at every level.
        QVERIFY(studio->verifyLink().startsWith(QStringLiteral("https://")));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("card.pdf"));
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        // Buttons are found by their exact caption, leading spaces included, so a changed caption
        // breaks the lookup.
        QTest::mouseClick(studio->button(QStringLiteral("  Save Card Printer PDF")), Qt::LeftButton);
        // The folder is new for this row, so a file at this path can only come from the click. For
        // View Only the chooser would still hand out a path, and the file must be missing all the
        // same.
        QCOMPARE(QFile::exists(path), full);
        // The toast is a list with the title first and the detail second. Using value(0) gives an
        // empty text when no toast came up, so the comparison fails cleanly instead of reading
        // past the end.
        QCOMPARE(toastOf(studio.get()).value(0), full ? QStringLiteral("Saved Exact Card PDF") : QStringLiteral("View-only access"));
        bool printed = false;
        // The comma expression notes that the runner was reached and then returns false. For View
        // Only the flag must stay false, which shows that the refusal comes before the print
        // dialog.
        setPrintDialogRunnerForTests([&](QPrinter *, QWidget *) { return printed = true, false; });
        QTest::mouseClick(studio->button(QStringLiteral("  Print Now (A4 1:1 Scale)")), Qt::LeftButton);
        QCOMPARE(printed, full);
        // The design picker works and is kept at every level.
        studio->designPicker()->setCurrentIndex(2);
        // The stored text is the design's id and not its row: the third row, index 2, carries id
        // 5.
        QCOMPARE(f->vault()->readSecureValue(QStringLiteral("card_studio_default_theme")), QStringLiteral("5"));
    }

    void reissue_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addRow("answered yes") << true;
        QTest::addRow("answered no") << false;
    }
    // Starts at version 3 so that the question must name both numbers, v3 for the old card and v4
    // for the new one. Both answers then scan the link taken before the click: after no it still
    // verifies, after yes it reads as superseded.
    void reissue()
    {
        QFETCH(bool, yes);
        StaffMember m = storedMember(f->vault(), QStringLiteral("m-0001"));
        m.card_version = 3;
        QVERIFY(f->save(m));
        // Read back after the save so that the serial compared later is the one the vault holds.
        m = storedMember(f->vault(), QStringLiteral("m-0001"));
        const QString oldSerial = m.card_serial;
        auto studio = openStudio(m);
        QVERIFY(studio);
        // Must be taken before the click, because afterwards the studio's link is that of the new
        // card.
        const QString oldLink = studio->verifyLink();
        // The answer has to be in place before the click, since the question is asked and answered
        // while the click is handled.
        f->questions.yesNo = {yes};
        QTest::mouseClick(studio->reissueButton(), Qt::LeftButton);
        QCOMPARE(f->questions.asked.value(0), QStringLiteral("Reissue Replacement Card"));
        QCOMPARE(f->questions.lastText,
                 QStringLiteral("Issue a new card version (v4) for Achieng Otieno?\n\nAny previously printed card (v3, "
                                "%1) will immediately be marked SUPERSEDED if scanned.")
                     .arg(oldSerial));
        const StaffMember stored = storedMember(f->vault(), m.id);
        const CredentialVerification old = verifyCredential(oldLink, f->vault());
        if (!yes) {
            QCOMPARE(stored.card_version, 3);
            QCOMPARE(stored.card_serial, oldSerial);
            QCOMPARE(old.verdict, int(Verified));
            return;
        }
        QCOMPARE(stored.card_version, 4);
        QVERIFY(stored.card_serial != oldSerial);
        QVERIFY(!stored.card_revoked);
        QCOMPARE(studio->serialLabel()->text(), QStringLiteral("Serial: %1  •  Version v4").arg(stored.card_serial));
        QCOMPARE(toastOf(studio.get()), (QStringList{QStringLiteral("New card version issued"),
                                                     QStringLiteral("Now on v4 (%1). Old cards invalidated.")
                                                         .arg(stored.card_serial)}));
        QCOMPARE(old.headline, QStringLiteral("SUPERSEDED / REPLACED OLD CARD"));
        QCOMPARE(verifyCredential(studio->verifyLink(), f->vault()).verdict, int(Verified));
        // Picking the member again shows the reissued card.
        studio->staffPicker()->setCurrentIndex(1);
        studio->staffPicker()->setCurrentIndex(0);
        QCOMPARE(studio->currentMember().card_version, 4);
    }

    // One button does both jobs: its caption tells what the next click will do, so it reads
    // Restore while the card is revoked. Each click is checked in the vault as well, since the
    // caption alone would not prove a save.
    void revokeAndRestore()
    {
        auto studio = openStudio(storedMember(f->vault(), QStringLiteral("m-0001")));
        QVERIFY(studio);
        QTest::mouseClick(studio->revokeButton(), Qt::LeftButton);
        QVERIFY(storedMember(f->vault(), QStringLiteral("m-0001")).card_revoked);
        QCOMPARE(studio->revokeButton()->text(), QStringLiteral(" Restore Card"));
        QVERIFY(studio->statusCaption()->text().startsWith(QStringLiteral("WARNING:")));
        QCOMPARE(verifyCredential(studio->verifyLink(), f->vault()).verdict, int(Revoked));
        shoot(studio.get(), QStringLiteral("studio-revoked-light"));
        QTest::mouseClick(studio->revokeButton(), Qt::LeftButton);
        QVERIFY(!storedMember(f->vault(), QStringLiteral("m-0001")).card_revoked);
        QCOMPARE(studio->revokeButton()->text(), QStringLiteral(" Revoke Card"));
        QCOMPARE(toastOf(studio.get()).value(0), QStringLiteral("Card restored"));
    }

    // A save that fails leaves the shown member as it was and says so.
    void failedSaveChangesNothing()
    {
        StaffMember m = storedMember(f->vault(), QStringLiteral("m-0001"));
        // Set on the copy handed to the studio and never saved itself. The stored record stays
        // good, while each save the studio tries with this copy is refused.
        m.login_password = QStringLiteral("12"); // a PIN the staff writer refuses
        auto studio = openStudio(m);
        QVERIFY(studio);
        QTest::mouseClick(studio->revokeButton(), Qt::LeftButton);
        QVERIFY(!studio->currentMember().card_revoked);
        QCOMPARE(studio->revokeButton()->text(), QStringLiteral(" Revoke Card"));
        QCOMPARE(toastOf(studio.get()).value(0), QStringLiteral("Could not save the card"));
        QVERIFY(!storedMember(f->vault(), m.id).card_revoked);
        // Answered yes so that the reissue gets past its question and as far as the save. Version
        // and serial must then still be the old ones, although a new pair was asked for.
        f->questions.yesNo = {true};
        QTest::mouseClick(studio->reissueButton(), Qt::LeftButton);
        QCOMPARE(studio->currentMember().card_version, m.card_version);
        QCOMPARE(studio->currentMember().card_serial, m.card_serial);
        QCOMPARE(toastOf(studio.get()).value(0), QStringLiteral("Could not save the card"));
    }

    // The first three rows hold texts that name no design, and each falls back to row 0. The
    // others show that ids and rows are separate: id 5 sits at row 2, while id 17 happens to sit
    // at row 17.
    void designStoredById_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("row");
        QTest::addRow("nothing stored") << "" << 0;
        QTest::addRow("not a number") << "abc" << 0;
        QTest::addRow("no such design") << "42" << 0;
        QTest::addRow("oceanic sapphire") << "5" << 2;
        QTest::addRow("graphite") << "17" << 17;
    }
    void designStoredById()
    {
        QFETCH(QString, stored);
        QFETCH(int, row);
        // Written before the studio opens, because the studio picks its first design from the
        // stored value while it is being set up.
        f->vault()->writeSecureValue(QStringLiteral("card_studio_default_theme"), stored);
        auto studio = openStudio(storedMember(f->vault(), QStringLiteral("m-0001")));
        QVERIFY(studio);
        QCOMPARE(studio->designPicker()->currentIndex(), row);
        // The options carry the id kept as the entry's data, not the row, despite the field's
        // name.
        QCOMPARE(studio->options().designIndex, studio->designPicker()->currentData().toInt());
        // No data row starts at row 1, so this is a real change each time; a combo box sends no
        // change signal when the index stays the same. Row 1 carries id 3, which must reach both
        // the options and the vault at once.
        studio->designPicker()->setCurrentIndex(1);
        QCOMPARE(studio->options().designIndex, 3);
        QCOMPARE(f->vault()->readSecureValue(QStringLiteral("card_studio_default_theme")), QStringLiteral("3"));
    }

    void kindsShowTheirGroups_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("event");
        QTest::addColumn<bool>("business");
        QTest::addRow("ID card") << 0 << false << false;
        QTest::addRow("badge") << 1 << true << false;
        QTest::addRow("business card") << 2 << false << true;
    }
    void kindsShowTheirGroups()
    {
        QFETCH(int, kind);
        QFETCH(bool, event);
        QFETCH(bool, business);
        auto studio = openStudio(storedMember(f->vault(), QStringLiteral("m-0001")));
        QVERIFY(studio);
        // The bar is one widget with several segments, so the click is aimed at the middle of the
        // wanted segment's box. The segments stand in the order of the kind numbers, which lets
        // the kind serve as the segment's index.
        QTest::mouseClick(studio->kindBar(), Qt::LeftButton, {}, studio->kindBar()->segmentBox(kind).center().toPoint());
        QCOMPARE(studio->options().kind, kind);
        QCOMPARE(studio->eventGroup()->isVisible(), event);
        QCOMPARE(studio->businessGroup()->isVisible(), business);
        if (event) {
            // Cleared first so that the typed name is not added to a text already in the line. The
            // three spaces typed at its end must not reach the options.
            studio->eventNameEdit()->clear();
            QTest::keyClicks(studio->eventNameEdit(), QStringLiteral("Mombasa Trade Fair   "));
            QCOMPARE(studio->options().eventName, QStringLiteral("Mombasa Trade Fair"));
        }
        if (business) {
            // Entry 1 puts the contact details themselves into the code, which the preview's text
            // proves. Going back to entry 0 checks that the choice can be undone.
            studio->qrActionPicker()->setCurrentIndex(1);
            QVERIFY(studio->options().offlineVcardQr);
            QVERIFY(studio->preview()->card().qrText.startsWith(QStringLiteral("BEGIN:VCARD")));
            studio->qrActionPicker()->setCurrentIndex(0);
            QVERIFY(!studio->options().offlineVcardQr);
        }
    }

    // A card whose serial was drawn in memory is stored before it leaves the
    // studio, so the printed card is the one the verifier knows.
    void exportStoresTheCardFirst()
    {
        StaffMember fresh = cardHolder(QStringLiteral("m-0003"), QStringLiteral("Chebet Kiprono"));
        auto studio = openStudio(fresh);
        QVERIFY(studio);
        // Noted before the export, to show later that the save kept this serial and did not draw
        // another one.
        const QString shownSerial = studio->currentMember().card_serial;
        // Opening the studio must not store anything; without this check the member found after
        // the export might have been there before it.
        QVERIFY(storedMember(f->vault(), fresh.id).id.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
        QString proposed;
        // Keeps the proposed file name for checking, but returns its own path. The proposal has
        // the member's spaces turned into underscores, followed by the card kind and the sheet's
        // ending.
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
            proposed = name;
            return path;
        });
        QTest::mouseClick(studio->button(QStringLiteral("  Save A4 Sheet PDF (With Cut Marks)")), Qt::LeftButton);
        QCOMPARE(proposed, QStringLiteral("Chebet_Kiprono_JobID_A4_Sheet.pdf"));
        QCOMPARE(toastOf(studio.get()), (QStringList{QStringLiteral("Saved A4 Print Sheet PDF"), QStringLiteral("sheet.pdf")}));
        const StaffMember stored = storedMember(f->vault(), fresh.id);
        QCOMPARE(stored.card_serial, shownSerial);
        // Reads the codes from the finished PDF instead of asking the studio for its link, so the
        // whole way from stored card to printed code is covered.
        const QStringList codes = pdfQrCodes(path, 1, 450);
        QCOMPARE(codes.size(), 2);
        QCOMPARE(verifyCredential(codes.front(), f->vault()).headline, QStringLiteral("VERIFIED AUTHENTIC CREDENTIAL"));
    }

    void pngExport_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addRow("folder written") << true;
        QTest::addRow("folder not writable") << false;
    }
    void pngExport()
    {
        QFETCH(bool, writable);
        auto studio = openStudio(storedMember(f->vault(), QStringLiteral("m-0001")), BusinessCard);
        QVERIFY(studio);
        QTemporaryDir dir;
        // On Linux no folder can be made under /proc, not even by root, so the export fails
        // whoever runs the test. A temporary folder made read-only would not stop root.
        const QString folder = writable ? dir.path() : QStringLiteral("/proc/no-such-folder");
        studio->setFolderChooser([&](QWidget *, const QString &) { return folder; });
        QTest::mouseClick(studio->button(QStringLiteral("  Export High-Res PNGs")), Qt::LeftButton);
        QCOMPARE(toastOf(studio.get()).value(0),
                 writable ? QStringLiteral("Exported 600 DPI PNGs") : QStringLiteral("Could not export the PNGs"));
        // At 600 dots per inch a card of 85 by 55 mm comes to 85 / 25.4 × 600 = 2008 by 55 / 25.4
        // × 600 = 1299 pixels, both rounded. A missing file gives a null image with no size, which
        // fails here too.
        if (writable) QCOMPARE(QImage(dir.filePath(QStringLiteral("Achieng_Otieno_Front_600dpi.png"))).size(), QSize(2008, 1299));
    }

    void photoUpload_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("taken");
        QTest::addRow("a photo") << "photo" << true;
        QTest::addRow("not an image") << "text" << false;
        QTest::addRow("over 20 MB") << "huge" << false;
    }
    // All three files are called face.png, so a refusal has to come from what is in the file or
    // from its length, not from its name.
    void photoUpload()
    {
        QFETCH(QString, file);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("face.png"));
        QImage face(600, 800, QImage::Format_RGB32);
        face.fill(QColor(QStringLiteral("#C08457")));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG");
        if (file == QLatin1String("text")) bytes = "plain text";
        // The zeros follow a complete PNG whose own data is left intact, so its length is what
        // sets this file apart from the good photo. The added 21 × 1024 × 1024 bytes are over 20
        // MB whether a megabyte is counted as 1000 or 1024 squared.
        if (file == QLatin1String("huge")) bytes.append(QByteArray(21 * 1024 * 1024, '\0'));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closing writes out what is still buffered, so the studio finds the whole file when it
        // reads the path.
        out.close();
        setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        auto studio = openStudio(storedMember(f->vault(), QStringLiteral("m-0001")));
        QVERIFY(studio);
        QTest::mouseClick(studio->photoButton(), Qt::LeftButton);
        const StaffMember stored = storedMember(f->vault(), QStringLiteral("m-0001"));
        QCOMPARE(!stored.photo_b64.isEmpty(), taken);
        QCOMPARE(toastOf(studio.get()).value(0),
                 taken ? QStringLiteral("Passport photo updated") : QStringLiteral("Could not load image"));
        QCOMPARE(studio->photoButton()->text(),
                 taken ? QStringLiteral("  Change Passport Photo...") : QStringLiteral("  Upload Passport Photo..."));
    }

    void previewFaces()
    {
        auto studio = openStudio(storedMember(f->vault(), QStringLiteral("m-0001")));
        QVERIFY(studio);
        CardPreviewCanvas *canvas = studio->preview();
        // The places of the faces depend on the canvas size, so it is fixed before they are read.
        // The events processed next let the resize arrive first.
        canvas->setFixedSize(600, 500);
        QCoreApplication::processEvents();
        const QRectF front = canvas->faceRect(false);
        QCOMPARE(front.x(), 28.0);
        // The height follows from the width at a card ratio of 85.6 to 54: 260 × 85.6 / 54 =
        // 412.15. The expected figures are rounded to two decimals, hence the tolerance of 0.01.
        QVERIFY(qAbs(front.width() - 260) < 0.01 && qAbs(front.height() - 412.15) < 0.01);
        QVERIFY(qAbs(front.y() - 32.93) < 0.01);
        // The face choice doubles as the segment's index. With the back alone shown, the front's
        // box must be empty, not merely moved; the argument of faceRect is true for the back.
        QTest::mouseClick(studio->faceBar(), Qt::LeftButton, {}, studio->faceBar()->segmentBox(BackOnly).center().toPoint());
        QVERIFY(canvas->faceRect(false).isEmpty());
        QVERIFY(!canvas->faceRect(true).isEmpty());
    }

    // The input column holds a short word that the test turns into the real text, and blank stays
    // as it is. An empty last column means that the fields must show nothing. The genuine row
    // expects the brackets and ampersand of the name in escaped form, so a name cannot act as
    // markup in the result.
    void verifierVerdicts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("fieldsContain");
        QTest::addRow("genuine") << "link" << "VERIFIED AUTHENTIC CREDENTIAL" << "#10B981" << "Achieng &lt;b&gt;Otieno&lt;/b&gt; &amp; Co";
        QTest::addRow("superseded") << "old" << "SUPERSEDED / REPLACED OLD CARD" << "#F59E0B" << "(v1)";
        QTest::addRow("tampered") << "tampered" << "TAMPERED / FORGED CREDENTIAL DETECTED" << "#EF4444" << "";
        QTest::addRow("serial in lower case") << "serial" << "VERIFIED ACTIVE TEAM MEMBER" << "#10B981"
                                              << "<code>Local Match</code>";
        QTest::addRow("blank") << "" << "Empty Credential Input" << "#EF4444" << "";
    }
    void verifierVerdicts()
    {
        QFETCH(QString, input);
        QFETCH(QString, headline);
        QFETCH(QString, colour);
        QFETCH(QString, fieldsContain);
        StaffMember m = storedMember(f->vault(), QStringLiteral("m-0001"));
        m.name = QStringLiteral("Achieng <b>Otieno</b> & Co");
        QVERIFY(f->save(m));
        m = storedMember(f->vault(), m.id);
        // Made after the name is saved, so the link is sealed over the member as the vault now has
        // it.
        const QString link = credentialVerifyUrl(f->vault(), m, f->vault()->loadTenantProfile(), {});
        QString text = input;
        if (input == QLatin1String("link")) text = link;
        if (input == QLatin1String("old")) {
            // The link is kept from version 1, and then the stored member moves on to version 2
            // with another serial. The scanned card is now behind the vault, and the result names
            // the version that was scanned, v1.
            text = link;
            m.card_version = 2;
            m.card_serial = QStringLiteral("SDN-26-ABCDEF");
            QVERIFY(f->save(m));
        }
        // Swaps the last three characters and keeps the length, so the link still looks complete
        // but no longer matches its seal.
        if (input == QLatin1String("tampered")) text = link.left(link.size() - 3) + QStringLiteral("AAA");
        // A bare serial is looked up in the vault, so its result has a headline of its own and is
        // marked as a local match. Typed in lower case, it must still be found.
        if (input == QLatin1String("serial")) text = m.card_serial.toLower();
        CredentialVerifierDialog dialog(f->vault());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.headline()->text(), QStringLiteral("Ready to Scan Credential"));
        // A scanner that works as a keyboard types wherever the focus is, so the line must have it
        // without a click.
        QVERIFY(dialog.input()->hasFocus());
        // A scanner types into the focused line and ends with Return.
        QTest::keyClicks(dialog.input(), text);
        QTest::keyClick(dialog.input(), Qt::Key_Return);
        QCOMPARE(dialog.headline()->text(), headline);
        QVERIFY(dialog.resultCard()->styleSheet().contains(colour));
        if (fieldsContain.isEmpty())
            QVERIFY(dialog.fields()->text().isEmpty());
        else
            QVERIFY2(dialog.fields()->text().contains(fieldsContain), qPrintable(dialog.fields()->text()));
    }

    void verifierSample()
    {
        CredentialVerifierDialog dialog(f->vault());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The expected headline is the one a genuine sealed link gets, not the one for a bare
        // serial, so the sample goes through the full check. It shows Achieng, the first member
        // that init saved.
        QTest::mouseClick(dialog.sampleButton(), Qt::LeftButton);
        QCOMPARE(dialog.headline()->text(), QStringLiteral("VERIFIED AUTHENTIC CREDENTIAL"));
        QVERIFY(dialog.fields()->text().contains(QStringLiteral("Achieng Otieno")));
    }

    // The staff page opens both, and only for those who may see cards.
    void staffPageButtons()
    {
        QVERIFY(f->openPage());
        QVERIFY(f->page()->verifyQrButton()->isVisible());
        f->page()->segmentBar()->setCurrentIndex(StaffPage::Cards);
        QTest::qWait(50);
        QString opened;
        // Notes which dialog came up modally, and closes it.
        const auto catchStudio = [&] {
            opened.clear();
            QTimer::singleShot(200, [&] {
                if (auto *studio = qobject_cast<CredentialStudioDialog *>(QApplication::activeModalWidget())) {
                    // Puts the member and the card kind into one text, so "Baraka Mwangi 2" shows
                    // that the right person was opened on the business card.
                    opened = QStringLiteral("%1 %2").arg(studio->currentMember().name).arg(studio->options().kind);
                    studio->reject();
                }
            });
        };
        const auto catchVerifier = [&] {
            opened.clear();
            QTimer::singleShot(200, [&] {
                if (auto *verifier = qobject_cast<CredentialVerifierDialog *>(QApplication::activeModalWidget())) {
                    opened = verifier->windowTitle();
                    verifier->reject();
                }
            });
        };
        catchStudio();
        // The last number picks the button within the row: the third one, index 2, opens kind 2.
        // The row at index 1 is Baraka's.
        f->pressRowButton(StaffPage::Cards, 1, 5, 2);
        QCOMPARE(opened, QStringLiteral("Baraka Mwangi 2"));
        catchVerifier();
        QTest::mouseClick(f->page()->verifyQrButton(), Qt::LeftButton);
        QCOMPARE(opened, QStringLiteral("Verify Staff ID, Expo Pass or Business Card"));
        QPushButton *scanned = nullptr;
        // This button is searched for by its caption among the page's children, and the pointer
        // stays null if there is none, so it is checked before use.
        for (QPushButton *b : f->page()->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("  Verify Scanned Card")) scanned = b;
        QVERIFY(scanned && scanned->isVisible());
        QCOMPARE(scanned->objectName(), QStringLiteral("AccentBtn"));
        catchVerifier();
        QTest::mouseClick(scanned, Qt::LeftButton);
        QCOMPARE(opened, QStringLiteral("Verify Staff ID, Expo Pass or Business Card"));

        // The directory row's first button is the card studio on that
        // member's job ID; " Edit" stays behind it.
        f->page()->segmentBar()->setCurrentIndex(StaffPage::Directory);
        QTest::qWait(50);
        catchStudio();
        f->pressRowButton(StaffPage::Directory, 1, 6, 0);
        QCOMPARE(opened, QStringLiteral("Baraka Mwangi 0"));

        const StaffRole *cashier = f->role(QStringLiteral("cashier"));
        QVERIFY(cashier);
        StaffMember op = teamMember(QStringLiteral("op-2"), QStringLiteral("Till Operator"));
        op.role_id = cashier->id;
        op.role_name = cashier->name;
        QVERIFY(f->save(op));
        f->vault()->setActiveOperatorStaffId(op.id);
        // The page is already open when the operator changes, so the new rights are applied to it
        // by hand before the button is checked.
        f->page()->applyPermissions();
        QVERIFY(!f->page()->verifyQrButton()->isVisible());
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    // Makes pictures for people to look at and compares none of them; a row fails only when a
    // window does not open, a save is refused or a picture cannot be written. Each theme gives six
    // studio pictures and three of the verifier.
    void screenshots()
    {
        QFETCH(bool, dark);
        applyTheme(qApp, dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const struct {
            // The second number is a row in the design picker, not the design's id.
            int kind, designRow;
            const char *name;
        } studios[] = {{StaffIdCard, 0, "id-indigo"}, {StaffIdCard, 17, "id-graphite"}, {EventBadge, 6, "badge-purple"},
                       {EventBadge, 15, "badge-midnight"}, {BusinessCard, 12, "business-forest"}, {BusinessCard, 16, "business-obsidian"}};
        for (const auto &s : studios) {
            auto studio = openStudio(storedMember(f->vault(), QStringLiteral("m-0001")), s.kind);
            QVERIFY(studio);
            studio->designPicker()->setCurrentIndex(s.designRow);
            shoot(studio.get(), QStringLiteral("studio-%1-%2").arg(QLatin1String(s.name), theme));
        }
        StaffMember m = storedMember(f->vault(), QStringLiteral("m-0001"));
        const QString link = credentialVerifyUrl(f->vault(), m, f->vault()->loadTenantProfile(), {});
        // The red link has its last two characters changed. The middle text is replaced in the
        // loop, because its link can only be made once the expired member has been saved.
        const QStringList inputs = {link, QStringLiteral("expired"), link.left(link.size() - 2) + QStringLiteral("xx")};
        const QStringList names = {QStringLiteral("green"), QStringLiteral("amber"), QStringLiteral("red")};
        for (int i = 0; i < 3; ++i) {
            QString text = inputs[i];
            if (i == 1) {
                // Changes a copy so that m keeps its own expiry date. The copy is saved before its
                // link is made, so the link and the vault agree and the past date alone turns the
                // result amber.
                StaffMember old = m;
                old.card_expiry_date = QStringLiteral("2025-01-31");
                QVERIFY(f->save(old));
                text = credentialVerifyUrl(f->vault(), old, f->vault()->loadTenantProfile(), {});
            }
            CredentialVerifierDialog dialog(f->vault());
            dialog.resize(760, 520);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // Sets the text and presses the button, the other way to start a check besides the
            // Return key used in verifierVerdicts.
            dialog.input()->setText(text);
            QTest::mouseClick(dialog.verifyButton(), Qt::LeftButton);
            shoot(&dialog, QStringLiteral("verifier-%1-%2").arg(names[i], theme));
            // Puts the unexpired member back, so the red picture shows the effect of the changed
            // link alone.
            if (i == 1) QVERIFY(f->save(m));
        }
    }
};

// Supplies the main function with a QApplication, which the widgets and the qApp passed to
// applyTheme need. The moc include after it has to stay, because a class with Q_OBJECT defined in
// a source file gets its generated code that way.
QTEST_MAIN(TestCredentialStudio)
#include "tst_credentialstudio.moc"
