// Pictures of the customers page and its dialogs in the light and the dark
// theme, saved next to the test program (screenshots/) to be looked at; each
// must follow the theme where the theme reaches it.
#include "CustomersPageFixture.h"

#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/industry/AcademyFeeEnrollment.h"
#include "uikit/Navigation.h"
#include "uikit/Theme.h"

#include <QDir>

using namespace solvanta;
using namespace solvanta::test;

// Takes one picture per row of a table of fourteen screens, each in light and dark. For each row
// the theme is applied, a fresh fixture is opened and seeded, and then either the page is grabbed
// or one of its dialogs is opened. Dialogs are not left waiting for a person: the fixture's dialog
// hook receives each one, grabs it and answers Rejected. Both paths leave their picture in the
// same local image, which is checked for brightness and saved. The theme belongs to the whole
// application, so the light one is put back at the end of a row.
class TestCustomersScreens : public QObject {
    Q_OBJECT

    static void seed(CustomersPageFixture &f)
    {
        // addCustomer hands back the record, which is then filled in and saved a second time.
        // Setting the extra fields without that save would leave them out of the vault.
        Customer farm = f.addCustomer(QStringLiteral("c1"), QStringLiteral("Green Valley Farm"),
                                      QStringLiteral("0711 222 333"), 12500);
        farm.tax_id = QStringLiteral("P051234567X");
        farm.price_tier = QStringLiteral("trade");
        farm.credit_limit = 50000;
        farm.loyalty_points = 320;
        farm.email = QStringLiteral("accounts@greenvalley.example");
        QVERIFY(f.vault()->saveCustomer(farm, false));
        Customer vip = f.addCustomer(QStringLiteral("c2"), QStringLiteral("Amina Yusuf"),
                                     QStringLiteral("0722 000 111"));
        vip.price_tier = QStringLiteral("vip");
        vip.loyalty_points = 45;
        QVERIFY(f.vault()->saveCustomer(vip, false));
        f.addCustomer(QStringLiteral("c3"), QStringLiteral("Otieno Hardware"),
                      QStringLiteral("0733 444 555"));
        f.invoice(QStringLiteral("c1"), QStringLiteral("Green Valley Farm"), 8600,
                  QStringLiteral("2026-01-05T10:00:00Z"));
        f.invoice(QStringLiteral("c3"), QStringLiteral("Otieno Hardware"), 2400,
                  QStringLiteral("2026-01-07T10:00:00Z"));
        // The wallet, the passes, the credit note and the enrolment each give one of the later
        // dialogs a row to show. Without them those pictures would be of empty lists.
        QVERIFY(f.vault()->topUpCustomerWallet(kTillTenant, QStringLiteral("c2"), QStringLiteral("M-Pesa"),
                                               QStringLiteral("School canteen"), nullptr, 3000));
        CustomerMembership pass;
        pass.customer_id = QStringLiteral("c2");
        pass.customer_name = QStringLiteral("Amina Yusuf");
        pass.plan_name = QStringLiteral("Gold Monthly Membership Pass");
        pass.fee_amount = 4500;
        QVERIFY(f.vault()->issueMembershipPass(kTillTenant, pass, QStringLiteral("Cash")));
        CustomerMembership pack;
        pack.customer_id = QStringLiteral("c3");
        pack.customer_name = QStringLiteral("Otieno Hardware");
        pack.plan_name = QStringLiteral("Car Wash Pack");
        pack.billing_cycle = QStringLiteral("10_visit_pack");
        pack.fee_amount = 2000;
        QVERIFY(f.vault()->issueMembershipPass(kTillTenant, pack, QStringLiteral("M-Pesa")));
        CustomerCreditNote note;
        note.customer_id = QStringLiteral("c1");
        note.total_credit_amount = 1500;
        note.unit_price = 1500;
        note.reason = QStringLiteral("Returned excess tiles");
        QVERIFY(f.vault()->issueCustomerCreditNote(kTillTenant, note));
        // On these figures 45000 less 5000 less 15000 leaves 25000 still to pay, so the enrolment
        // has something to collect when the "collect" row presses its button.
        AcademyFeeEnrollment e;
        e.student_name = QStringLiteral("Faith Njeri");
        e.trainee_code = QStringLiteral("ADM-2026-041");
        e.course_or_cohort_name = QStringLiteral("Class B Driving");
        e.gross_tuition_fee = 45000;
        e.bursary_scholarship_amount = 5000;
        e.amount_paid = 15000;
        QVERIFY(f.vault()->enrollAcademyTrainee(kTillTenant, e, QStringLiteral("M-Pesa")));
        CustomerFeedback fb;
        fb.id = QStringLiteral("f1");
        fb.tenant_id = kTillTenant;
        fb.customer_name = QStringLiteral("Green Valley Farm");
        fb.customer_phone = QStringLiteral("0711 222 333");
        fb.channel = QStringLiteral("in_store");
        fb.message = QStringLiteral("The cement delivery came a day late.");
        fb.created_at = QStringLiteral("2026-01-08T09:30:00Z");
        QVERIFY(f.vault()->saveCustomerFeedback(fb));
        // The same object is saved again under a new id, so whatever is not set here (tenant,
        // phone and channel) carries over from the first message. Only this second one has a
        // reply.
        fb.id = QStringLiteral("f2");
        fb.customer_name = QStringLiteral("Amina Yusuf");
        fb.message = QStringLiteral("Loved the new loyalty rewards!");
        fb.reply_text = QStringLiteral("Thank you Amina!");
        fb.created_at = QStringLiteral("2026-01-09T11:05:00Z");
        QVERIFY(f.vault()->saveCustomerFeedback(fb));
    }

private slots:
    // Every name here gives two rows, 28 in all. A new name also needs its own branch in
    // screens(): one that matches none falls into the last else and opens the academy dialog.
    void screens_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("dark");
        for (const char *name :
             {"page", "feedback", "editor", "payment", "loyalty", "statement", "deni", "logfeedback", "reply",
              "wallets", "memberships", "creditnotes", "academy", "collect"}) {
            QTest::addRow("%s light", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s dark", name) << QString::fromLatin1(name) << true;
        }
    }
    void screens()
    {
        QFETCH(QString, screen);
        QFETCH(bool, dark);
        applyTheme(qApp, dark);
        CustomersPageFixture f;
        QVERIFY(f.opened);
        seed(f);
        QVERIFY(f.openPage());

        QImage shot;
        // The hook has to be in place before any dialog is opened, because the open calls below
        // rely on it to take the picture. It writes to shot by reference.
        f.questions.dialogs = [&](QDialog *d) {
            // expandedTo takes the larger of each dimension, so a dialog of 400 x 300 with a hint
            // of 520 x 280 becomes 520 x 300. The events are then run so that the layout has
            // settled before the grab.
            d->resize(d->size().expandedTo(d->minimumSizeHint()).expandedTo(d->minimumSize()));
            QCoreApplication::processEvents();
            // "collect" goes through two dialogs. The fees list is not grabbed; its button is
            // clicked, and the dialog that opens comes back through this same hook under another
            // object name and is grabbed below. If none opens, shot stays null and the check after
            // the branches fails.
            if (screen == QLatin1String("collect") && d->objectName() == QLatin1String("AcademyFeesDialog")) {
                QTest::mouseClick(
                    CustomersPageFixture::registerButton(d, 0, 5, QStringLiteral("Collect Fee")),
                    Qt::LeftButton);
                return int(QDialog::Rejected);
            }
            shot = d->grab().toImage();
            return int(QDialog::Rejected);
        };
        // Read back from the vault after seeding, so the dialogs get the record with its later
        // changes.
        const Customer farm = f.stored(QStringLiteral("c1"));
        if (screen == QLatin1String("page") || screen == QLatin1String("feedback")) {
            if (screen == QLatin1String("feedback")) {
                auto *bar = f.page()->findChild<SegmentedBar *>(QStringLiteral("CustomerSegments"));
                bar->setCurrentIndex(2);
            }
            // Gives the page time to process its events and finish drawing after the segment
            // change.
            QTest::qWait(400);
            shot = f.page()->grab().toImage();
        } else if (screen == QLatin1String("editor")) {
            f.page()->openCustomerAccountDialog(&farm);
        } else if (screen == QLatin1String("payment")) {
            f.page()->openRecordDebtPaymentDialog(farm);
        } else if (screen == QLatin1String("loyalty")) {
            f.page()->openLoyaltyRulesDialog();
        } else if (screen == QLatin1String("statement")) {
            f.page()->openCustomerStatementDialog(farm);
        } else if (screen == QLatin1String("deni")) {
            f.page()->openBatchDebtRemindersDialog();
        } else if (screen == QLatin1String("logfeedback")) {
            f.page()->openLogFeedbackDialog();
        } else if (screen == QLatin1String("reply")) {
            // The entry is dereferenced directly, so the model must hold at least two messages;
            // seed() saves two.
            f.page()->openReplyFeedbackDialog(*f.page()->feedbackModel()->entryAt(1));
        } else if (screen == QLatin1String("wallets")) {
            f.page()->openCustomerWalletsDialog();
        } else if (screen == QLatin1String("memberships")) {
            f.page()->openMembershipsDialog();
        } else if (screen == QLatin1String("creditnotes")) {
            f.page()->openCustomerCreditNotesDialog();
        } else {
            f.page()->openAcademyFeeEnrollmentsDialog();
        }
        // Must come before the pixel is read, since a null image has no pixels.
        QVERIFY2(!shot.isNull(), "nothing was shown");
        // Probes the background 4 pixels in from the bottom left corner. A grey of 30 counts as
        // dark and 240 as light, and the answer must equal the theme asked for.
        QCOMPARE(qGray(shot.pixel(4, shot.height() - 4)) < 128, dark);
        const QString folder =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        QVERIFY(shot.save(QDir(folder).filePath(
            QStringLiteral("customers-%1-%2.png").arg(screen, dark ? "dark" : "light"))));
        // The page is closed before the theme changes back, so it is not restyled on its way out.
        f.closePage();
        applyTheme(qApp, false);
    }
};

// Supplies main() with an application object and runs screens() once per data row. The moc include
// below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestCustomersScreens)
#include "tst_customersscreens.moc"
