// The first-launch wizard: its starting values, the live reactions of its
// pages, the review, and exactly what finishing or skipping writes. Also who
// the main window offers it to.
#include "FreshVault.h"
#include "ShellTestKit.h"

#include "platform/business/BusinessTypes.h"
#include "platform/localisation/CountryProfiles.h"
#include "records/Parties.h"
#include "services/hardware/HardwareManager.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"
#include "shell/wizards/FirstLaunchWizardDialog.h"
#include "uikit/Theme.h"
#include "vault/BusinessScope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// skip() walks this list to show that skipping leaves the settings unwritten. terms_accepted_v1
// and first_launch_wizard_completed are not in it, because a skip with the terms accepted does
// write those two.
const char *const kFinishKeys[] = {"app_language",
                                   "business_country",
                                   "business_country_code",
                                   "business_branch",
                                   "business_address",
                                   "business_tax_authority",
                                   "business_tax_id_label",
                                   "business_tax_pin",
                                   "business_tax_rate",
                                   "business_logo_base64",
                                   "business_industry",
                                   "receipt_footer",
                                   "dark_mode"};
// The fallback handed to every read through Workspace::value(). It tells a key that was never
// written from one stored empty: after finishing, a cleared branch reads as "", while after a skip
// the same key reads as "<unset>".
const QString kUnset = QStringLiteral("<unset>");

// A new vault for one test, with a business seeded into it. Seeding is left out when the vault
// does not open; the reason stays in `error`, which each test verifies before it touches the
// vault.
struct Workspace {
    Workspace()
    {
        error = fresh.open();
        if (error.isEmpty()) seedBusiness(fresh.get());
    }
    QString value(const char *key) { return fresh->readSecureValue(QLatin1String(key), kUnset); }
    FreshVault<VaultDatabase> fresh;
    QString error;
};

void selectCountry(FirstLaunchWizardDialog &wizard, const QString &name)
{
    // findText() needs the exact entry. A name that is not in the list gives -1, which leaves the
    // box with no country selected.
    wizard.countryCombo()->setCurrentIndex(wizard.countryCombo()->findText(name));
}

void goToReview(FirstLaunchWizardDialog &wizard)
{
    // Steps count from 0 and the review is step 3. The loop relies on Next being enabled on the
    // earlier pages and moving on with each click.
    while (wizard.currentStep() < 3)
        QTest::mouseClick(wizard.nextButton(), Qt::LeftButton);
}

// Shows the window and runs its start-up checks; a wizard they open is
// finished as the owner would, under `name`. Whether one was opened.
bool finishStartupWizard(MainWindow &window, const QString &name)
{
    window.show();
    bool seen = false;
    // Queued before the checks run, because a modal wizard holds runStartupChecks() until it
    // closes. The timer then fires inside the wizard's own event loop, where it can be filled in.
    QTimer::singleShot(0, [&]() {
        auto *wizard = qobject_cast<FirstLaunchWizardDialog *>(QApplication::activeModalWidget());
        // With no wizard open the cast gives null, and the lambda ends before it touches `seen` or
        // `name`, which it holds by reference.
        if (!wizard) return;
        seen = true;
        // The last click on Next is the launch, and that button stays disabled until the terms are
        // ticked.
        wizard->termsBox()->setChecked(true);
        wizard->businessNameEdit()->setText(name);
        goToReview(*wizard);
        QTest::mouseClick(wizard->nextButton(), Qt::LeftButton);
    });
    window.runStartupChecks();
    return seen;
}

} // namespace

// Holds no state of its own: each test builds its own vault and wizard or window, so tests share
// only application-wide things such as the theme.
class TestFirstLaunchWizard : public QObject {
    Q_OBJECT

private slots:
    // The theme belongs to the application, so it is set once to light here, and a test that
    // switches it has to switch it back.
    void initTestCase() { applyTheme(qobject_cast<QApplication *>(qApp), false); }

    // The stored name is tried before the profile's code: "Sudan" selects South Sudan although the
    // code says KE, and case does not matter. Only "Atlantis", which matches no country, falls
    // back to the code, so GH gives Ghana.
    void storedCountry_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("countryCode");
        QTest::addColumn<QString>("selected");
        QTest::addRow("a name inside a longer name") << "Sudan" << "KE" << "South Sudan";
        QTest::addRow("lower case") << "korea" << "KE" << "South Korea";
        QTest::addRow("no name, the profile's code") << "Atlantis" << "GH" << "Ghana";
    }
    void storedCountry()
    {
        QFETCH(QString, stored);
        QFETCH(QString, countryCode);
        QFETCH(QString, selected);
        Workspace w;
        QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
        w.fresh->writeSecureValue(QStringLiteral("business_country"), stored);
        // Loaded, changed in one field and saved again, so the rest of the seeded profile stays as
        // it was.
        TenantProfile business = w.fresh->loadTenantProfile();
        business.country_code = countryCode;
        w.fresh->saveTenantProfile(business);
        // Built only after the country and code are stored, since the test is about what a new
        // wizard starts with.
        FirstLaunchWizardDialog wizard(w.fresh.get());
        QCOMPARE(wizard.countryCombo()->currentText(), selected);
    }

    // An empty `phone` or `taxLabel` cell does not mean an empty field. It tells the test to work
    // out the expected text from the country's profile; only filled cells are compared literally.
    void countryReactions_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("typedPhone");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("taxLabel");
        QTest::addRow("Kenya, empty phone") << "Kenya" << "" << "+254 " << "KES" << "KRA PIN:";
        QTest::addRow("Uganda keeps a typed phone") << "Uganda" << "0700 111222" << "0700 111222" << "UGX" << "";
        QTest::addRow("Italy has the generic profile") << "Italy" << "" << "" << "USD" << "";
    }
    void countryReactions()
    {
        QFETCH(QString, country);
        QFETCH(QString, typedPhone);
        QFETCH(QString, phone);
        QFETCH(QString, currency);
        QFETCH(QString, taxLabel);
        Workspace w;
        QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
        FirstLaunchWizardDialog wizard(w.fresh.get());
        // Starting from another country makes the second selection a real change for every row.
        // Choosing the entry that is already current would set off no reaction.
        selectCountry(wizard, QStringLiteral("Tanzania"));
        // Has to come between the two selections. It replaces whatever the first one put in the
        // phone field, so the second meets either an empty field, to be given the dial code, or a
        // typed number, to be left alone.
        wizard.phoneEdit()->setText(typedPhone);
        selectCountry(wizard, country);
        const CountryProfile profile = countryProfileFor(country);
        QCOMPARE(wizard.currencyCombo()->currentText(), currency);
        // An untouched phone becomes the dial code and one space, ready for the number: "+254 "
        // for Kenya.
        QCOMPARE(wizard.phoneEdit()->text(), phone.isEmpty() ? profile.dialCode + QLatin1Char(' ') : phone);
        QCOMPARE(wizard.taxIdLabel()->text(), taxLabel.isEmpty() ? profile.taxIdLabel + QLatin1Char(':') : taxLabel);
        QCOMPARE(wizard.taxRateSpin()->value(), profile.vatRate);
        QCOMPARE(wizard.taxIdEdit()->placeholderText(), QStringLiteral("e.g. ") + profile.taxIdExample);
        // The summary gives the VAT as a rate and names the taxpayer number
        // apart: never "KRA PIN: 16.0%".
        auto *summary = wizard.findChild<QLabel *>(QStringLiteral("WizardCountrySummary"));
        QVERIFY(summary);
        // One decimal, as in the summary: a rate of 16 is looked for as "(VAT 16.0%)".
        const QString rate = QString::number(profile.vatRate, 'f', 1) + QLatin1Char('%');
        QVERIFY2(summary->text().contains(QStringLiteral("(VAT ") + rate + QLatin1Char(')')),
                 qPrintable(summary->text()));
        // The summary is rich text, so the label has to be escaped before it is looked for; a
        // plain '&' or '<' in it would not match.
        QVERIFY2(
            summary->text().contains(QStringLiteral("Taxpayer ID: ") + profile.taxIdLabel.toHtmlEscaped()),
            qPrintable(summary->text()));
        QVERIFY(!summary->text().contains(profile.taxIdLabel.toHtmlEscaped() + QStringLiteral(": ") + rate));
    }

    // A business type's card ticks and unticks its box wherever it is
    // clicked: its description, its margin, or the box itself (once).
    void moduleCardClicks_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addRow("description") << "description";
        QTest::addRow("card margin") << "margin";
        QTest::addRow("the box itself") << "box";
    }
    // Each row clicks twice at one spot and expects the box to change both times, which shows that
    // the card and the box never both act on one click.
    void moduleCardClicks()
    {
        QFETCH(QString, where);
        Workspace w;
        QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
        FirstLaunchWizardDialog wizard(w.fresh.get());
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        // The business types are on step 2, so the test stops one page short of the review.
        while (wizard.currentStep() < 2)
            QTest::mouseClick(wizard.nextButton(), Qt::LeftButton);
        QCheckBox *box = wizard.moduleBox(QStringLiteral("auto_garage"));
        QVERIFY(box);
        // The card is the box's direct parent; if a layout widget came between them, this cast or
        // the clicks below would fail.
        auto *card = qobject_cast<QFrame *>(box->parentWidget());
        QVERIFY(card);
        box->ensurePolished();
        auto *scroll = card->parentWidget();
        // Climbs from the card to the scroll area around it. The loop ends on a QScrollArea or on
        // null, and the check after it rules out null, so the static_cast below is sound.
        while (scroll && !qobject_cast<QScrollArea *>(scroll))
            scroll = scroll->parentWidget();
        QVERIFY(scroll);
        static_cast<QScrollArea *>(scroll)->ensureWidgetVisible(card);
        // Gives the scrolling and the layout time to settle before positions are taken from the
        // widgets.
        QTest::qWait(50);
        QWidget *target = box;
        QPoint at = box->rect().center();
        if (where == QLatin1String("description")) {
            // value(0) gives null for a card without labels, which the next check reports.
            target = card->findChildren<QLabel *>().value(0);
            QVERIFY(target);
            at = target->rect().center();
        } else if (where == QLatin1String("margin")) {
            target = card;
            // Four pixels from the right edge and three from the bottom, to land on the frame
            // itself and not on a child.
            at = QPoint(card->width() - 4, card->height() - 3);
        }
        // Read and not assumed, as the wizard may open with the box ticked or not.
        const bool before = box->isChecked();
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        // A click handled by both the box and the card would toggle twice and end at `before`, so
        // this comparison catches it.
        QCOMPARE(box->isChecked(), !before);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QCOMPARE(box->isChecked(), before);
    }

    // A large logo shrinks to a width of 320 and keeps its shape: 1000 x 500 scales by 0.32 to 320
    // x 160. One of 200 x 100 already fits and is not enlarged.
    void logoScaling_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("stored");
        QTest::addRow("wide and large") << QSize(1000, 500) << QSize(320, 160);
        QTest::addRow("small stays") << QSize(200, 100) << QSize(200, 100);
    }
    void logoScaling()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, stored);
        Workspace w;
        QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
        QTemporaryDir dir;
        QImage image(size, QImage::Format_RGB32);
        // A new QImage has undefined pixels until it is filled.
        image.fill(Qt::darkGreen);
        const QString path = dir.filePath(QStringLiteral("logo.jpg"));
        QVERIFY(image.save(path));
        FirstLaunchWizardDialog wizard(w.fresh.get());
        QVERIFY(wizard.loadLogoFile(path));
        QImage back;
        // The picture went in as JPEG but must come back as PNG: naming the format makes the load
        // fail on anything else. logoText() holds it as base64 text.
        QVERIFY(back.loadFromData(QByteArray::fromBase64(wizard.logoText().toLatin1()), "PNG"));
        QCOMPARE(back.size(), stored);
        // A file that is not there is refused with false.
        QVERIFY(!wizard.loadLogoFile(dir.filePath(QStringLiteral("none.png"))));
        // Removing the logo shows the default text again.
        for (QPushButton *b : wizard.findChildren<QPushButton *>(QStringLiteral("RemoveLogoButton")))
            QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(wizard.logoText().isEmpty());
        QCOMPARE(wizard.logoPreview()->text(), QStringLiteral("No Logo Uploaded\n(Uses Default Badge)"));
    }

    // On a laptop's 1366 x 768 the enterprise line shows whole: its box's
    // name fits the box, and what it brings wraps beside it instead of
    // running off the window.
    void enterpriseLineShowsWhole()
    {
        Workspace w;
        QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
        FirstLaunchWizardDialog wizard(w.fresh.get());
        // Sized before it is shown, so the first layout is already made for the small screen.
        wizard.resize(1366, 768);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        while (wizard.currentStep() < 2)
            QTest::mouseClick(wizard.nextButton(), Qt::LeftButton);
        auto *box = wizard.findChild<QCheckBox *>(QStringLiteral("WizardEnterpriseVerticals"));
        auto *note = wizard.findChild<QLabel *>(QStringLiteral("WizardEnterpriseVerticalsNote"));
        QVERIFY(box && note);
        QTest::qWait(50);
        // sizeHint() is the width the box needs for its whole name, so anything narrower would cut
        // it off. On failure the message gives both widths.
        QVERIFY2(box->width() >= box->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(box->sizeHint().width())));
        QVERIFY(note->wordWrap());
        // Wrapped text needs more height as it gets narrower. heightForWidth() gives the height
        // needed at the note's present width, and less than that would hide its last lines.
        QVERIFY2(note->height() >= note->heightForWidth(note->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(note->height()).arg(note->heightForWidth(note->width()))));
        QVERIFY(note->text().endsWith(QStringLiteral("adds Industry Hub & Ctrl+K)")));
        // Maps the note's top right corner into the wizard's coordinates, so its right edge is
        // compared with the window's own width, however deeply the note is nested.
        QVERIFY(note->mapTo(&wizard, QPoint(note->width(), 0)).x() <= wizard.width());
        // Runs only when WIZARD_SHOTS names a folder: saves the page in the light and then the
        // dark theme. Nothing here is checked, so an ordinary run loses nothing without it.
        if (const QString shots = qEnvironmentVariable("WIZARD_SHOTS"); !shots.isEmpty()) {
            // Goes up through all the note's parents and scrolls each scroll area among them, so
            // the note is in view when the window is grabbed.
            for (QWidget *w = note; w; w = w->parentWidget())
                if (auto *scroll = qobject_cast<QScrollArea *>(w)) scroll->ensureWidgetVisible(note);
            QApplication::processEvents();
            wizard.grab().save(shots + QStringLiteral("/wizard-enterprise.png"));
            applyTheme(qApp, true);
            QApplication::processEvents();
            wizard.grab().save(shots + QStringLiteral("/wizard-enterprise-dark.png"));
            // Back to light, since the theme outlives this wizard and later tests would inherit
            // the dark one.
            applyTheme(qApp, false);
        }
    }

    void moduleSearch()
    {
        Workspace w;
        QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
        FirstLaunchWizardDialog wizard(w.fresh.get());
        wizard.show();
        // Goes on to the review and one page back, which lands on the business types and tries the
        // Back button on the way.
        goToReview(wizard);
        QTest::mouseClick(wizard.backButton(), Qt::LeftButton);
        QCOMPARE(wizard.currentStep(), 2);
        // Typed in capitals to show that the search ignores case: "GARAGE" must leave just the
        // auto_garage card.
        QTest::keyClicks(wizard.moduleSearch(), QStringLiteral("GARAGE"));
        int shown = 0;
        // isVisible() is true only if the widget's parents are shown too, so this count works only
        // while the business types are the current page.
        for (QFrame *card : wizard.findChildren<QFrame *>(QStringLiteral("ModuleTypeCard")))
            if (card->isVisible()) ++shown;
        QCOMPARE(shown, 1);
        QVERIFY(wizard.moduleBox(QStringLiteral("auto_garage"))->isVisible());
        wizard.moduleSearch()->clear();
        shown = 0;
        for (QFrame *card : wizard.findChildren<QFrame *>(QStringLiteral("ModuleTypeCard")))
            if (card->isVisible()) ++shown;
        // Clearing the search brings back one card for each type in the catalogue. The cast is
        // there because QCOMPARE wants both sides to have the same type.
        QCOMPARE(shown, int(businessTypeCatalog().size()));
    }

    // An empty `currencyText` leaves the wizard's own currency, here KES. With nothing ticked the
    // review names the general business, with only the enterprise box it names that instead.
    // "&amp;" is in the expected text because the review is HTML.
    void reviewAndTerms_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("enterprise");
        QTest::addColumn<QString>("currencyText");
        QTest::addColumn<QString>("modules");
        QTest::addColumn<QString>("currency");
        QTest::addRow("nothing checked") << QStringList{} << false << "" << "General Business (Everyday Shop)" << "KES";
        QTest::addRow("enterprise verticals only") << QStringList{} << true << ""
                                                   << "Advanced Enterprise Verticals (200+ Packs)" << "KES";
        QTest::addRow("typed currency") << QStringList{"retail_shop"} << false << "ugx shillings"
                                        << "Retail Shop, Supermarket &amp; Wholesale" << "UGX";
    }
    void reviewAndTerms()
    {
        QFETCH(QStringList, types);
        QFETCH(bool, enterprise);
        QFETCH(QString, currencyText);
        QFETCH(QString, modules);
        QFETCH(QString, currency);
        Workspace w;
        QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
        FirstLaunchWizardDialog wizard(w.fresh.get());
        wizard.show();
        // Sets each box in the catalogue, not just the wanted ones, so a type the wizard ticked by
        // itself is cleared.
        for (const BusinessType &type : businessTypeCatalog())
            wizard.moduleBox(type.id)->setChecked(types.contains(type.id));
        wizard.enterpriseBox()->setChecked(enterprise);
        if (!currencyText.isEmpty()) wizard.currencyCombo()->setEditText(currencyText);
        goToReview(wizard);
        // The bold tags on both sides make this a match of the whole list: a further type before
        // or after the expected text would fail it.
        QVERIFY2(wizard.reviewText().contains(QStringLiteral("<b>") + modules + QStringLiteral("</b>")),
                 qPrintable(wizard.reviewText()));
        QVERIFY(wizard.reviewText().contains(QStringLiteral("Operating in <b>") + currency + QStringLiteral("</b>")));
        // The launch button follows the terms box.
        QVERIFY(!wizard.termsBox()->isChecked());
        QVERIFY(!wizard.nextButton()->isEnabled());
        // A real click near the left edge, on the tick mark, so the button is seen to follow the
        // operator's click and not only setChecked().
        QTest::mouseClick(wizard.termsBox(), Qt::LeftButton, {}, QPoint(8, wizard.termsBox()->height() / 2));
        QVERIFY(wizard.nextButton()->isEnabled());
        // A button takes a single '&' as a shortcut mark, so the doubled one shows as one
        // ampersand.
        QCOMPARE(wizard.nextButton()->text(), QStringLiteral("  Save && Launch Workspace"));
        wizard.termsBox()->setChecked(false);
        QVERIFY(!wizard.nextButton()->isEnabled());
    }

    // The currency code is what stands before the dash, in capitals: "usd - US dollar" and
    // "usd—dollar" both give USD, and a blank text gives the country's KES. The first row lists
    // auto_garage before retail_shop, yet retail comes first in the stored industry and is the
    // business type, because catalogue order counts and not the order of ticking.
    void finishWrites_data()
    {
        QTest::addColumn<QString>("currencyText");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("storedCurrency");
        QTest::addColumn<QString>("businessType");
        QTest::addColumn<QString>("industry");
        QTest::addRow("two types, code typed with a dash") << "usd - US dollar"
                                                           << QStringList{"auto_garage", "retail_shop"} << "USD"
                                                           << "retail_shop"
                                                           << "Retail Shop, Supermarket & Wholesale, Auto Garage, "
                                                              "Car Wash & Spares";
        QTest::addRow("nothing checked, em dash") << "usd—dollar" << QStringList{} << "USD" << "general"
                                                  << "General Business (Everyday Shop)";
        QTest::addRow("empty currency: the country's") << " " << QStringList{"general"} << "KES" << "general"
                                                       << "General Business (Everyday Shop)";
    }
    void finishWrites()
    {
        QFETCH(QString, currencyText);
        QFETCH(QStringList, types);
        QFETCH(QString, storedCurrency);
        QFETCH(QString, businessType);
        QFETCH(QString, industry);
        Workspace w;
        QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
        FirstLaunchWizardDialog wizard(w.fresh.get());
        // Both spies are attached before anything is changed, so they count every signal up to the
        // end of the finish.
        QSignalSpy applied(&wizard, &FirstLaunchWizardDialog::customizationApplied);
        QSignalSpy changed(w.fresh.get(), &VaultDatabase::dataChanged);
        wizard.show();
        // The country comes first because choosing one sets the currency and the tax rate;
        // selected later, it would overwrite the values entered below.
        selectCountry(wizard, QStringLiteral("Kenya"));
        wizard.currencyCombo()->setEditText(currencyText);
        // The spaces around this and other texts are there to be trimmed: the checks below expect
        // "Acme Motors" without them.
        wizard.businessNameEdit()->setText(QStringLiteral("  Acme Motors  "));
        wizard.branchEdit()->clear();
        wizard.emailEdit()->setText(QStringLiteral(" owner@acme.test "));
        wizard.taxIdEdit()->setText(QStringLiteral("p051234567x"));
        wizard.addressEdit()->setText(QStringLiteral(" Moi Avenue 4 "));
        wizard.footerEdit()->setText(QStringLiteral(" Karibu tena! "));
        wizard.taxRateSpin()->setValue(16);
        wizard.themeCombo()->setCurrentIndex(1);
        for (const BusinessType &type : businessTypeCatalog())
            wizard.moduleBox(type.id)->setChecked(types.contains(type.id));
        goToReview(wizard);
        wizard.termsBox()->setChecked(true);
        QTest::mouseClick(wizard.nextButton(), Qt::LeftButton);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(applied.count(), 1);
        // Many values are written, but the vault announces the finish as one change, so listeners
        // reload once and not for each key.
        QCOMPARE(changed.count(), 1);

        QCOMPARE(w.value("terms_accepted_v1"), QStringLiteral("true"));
        QCOMPARE(w.value("first_launch_wizard_completed"), QStringLiteral("true"));
        QCOMPARE(w.value("app_language"), QStringLiteral("en"));
        QCOMPARE(w.value("business_country"), QStringLiteral("Kenya"));
        QCOMPARE(w.value("business_country_code"), QStringLiteral("KE"));
        QCOMPARE(w.value("business_branch"), QString()); // stored empty, not "Main Branch"
        QCOMPARE(w.value("business_address"), QStringLiteral("Moi Avenue 4"));
        // Kept in the small letters it was typed in; unlike the currency, it is not turned into
        // capitals.
        QCOMPARE(w.value("business_tax_pin"), QStringLiteral("p051234567x"));
        // Stored as text with two decimals, so 16 becomes "16.00".
        QCOMPARE(w.value("business_tax_rate"), QStringLiteral("16.00"));
        // Empty and not kUnset: without a logo the key is still written.
        QCOMPARE(w.value("business_logo_base64"), QString());
        QCOMPARE(w.value("business_industry"), industry);
        QCOMPARE(w.value("receipt_footer"), QStringLiteral("Karibu tena!"));
        QCOMPARE(w.value("dark_mode"), QStringLiteral("true"));
        QCOMPARE(w.value("business_tax_authority"), countryProfileFor(QStringLiteral("Kenya")).taxAuthority);
        const TenantProfile business = w.fresh->loadTenantProfile();
        QCOMPARE(business.name, QStringLiteral("Acme Motors"));
        QCOMPARE(business.base_currency, storedCurrency);
        QCOMPARE(business.business_type, businessType);
        QCOMPARE(business.email, QStringLiteral("owner@acme.test"));
        QCOMPARE(business.country_code, QStringLiteral("KE"));
        // Builds the expected modules by walking the catalogue, which gives its order whatever
        // order the row lists them in. With nothing ticked, "general" alone is expected.
        const QStringList expectedModules = types.isEmpty() ? QStringList{QStringLiteral("general")} : [&] {
            QStringList ordered;
            for (const BusinessType &type : businessTypeCatalog())
                if (types.contains(type.id)) ordered << type.id;
            return ordered;
        }();
        QCOMPARE(activeBusinessModules(w.fresh.get()), expectedModules);
    }

    void skip_data()
    {
        QTest::addColumn<bool>("termsChecked");
        QTest::addRow("terms not accepted") << false;
        QTest::addRow("terms accepted") << true;
    }
    void skip()
    {
        QFETCH(bool, termsChecked);
        Workspace w;
        QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
        // Stored as "false" beforehand, so the refused skip can be seen to leave it alone and the
        // accepted one to change it.
        w.fresh->writeSecureValue(QStringLiteral("first_launch_wizard_completed"), QStringLiteral("false"));
        FirstLaunchWizardDialog wizard(w.fresh.get());
        QStringList notices;
        // Collects the titles of the wizard's notices in a list, so the test can compare them
        // afterwards.
        wizard.setNotice([&](const QString &title, const QString &) { notices << title; });
        QSignalSpy applied(&wizard, &FirstLaunchWizardDialog::customizationApplied);
        wizard.show();
        wizard.termsBox()->setChecked(termsChecked);
        // Typed only to be dropped: the last check expects the seeded name, Acme Traders.
        wizard.businessNameEdit()->setText(QStringLiteral("Never Stored"));
        QTest::mouseClick(wizard.skipButton(), Qt::LeftButton);
        QCOMPARE(applied.count(), 0);
        // Without the terms, skipping does not close the wizard: it moves to step 3, where the
        // terms are, gives one notice and writes neither mark.
        if (!termsChecked) {
            QCOMPARE(wizard.currentStep(), 3);
            QCOMPARE(notices, QStringList{QStringLiteral("Accept Terms & Conditions")});
            QCOMPARE(w.value("terms_accepted_v1"), kUnset);
            QCOMPARE(w.value("first_launch_wizard_completed"), QStringLiteral("false"));
        } else {
            // Rejected tells the caller that nothing was customized. Both marks are written all
            // the same, so the wizard counts as completed.
            QCOMPARE(wizard.result(), int(QDialog::Rejected));
            QCOMPARE(w.value("terms_accepted_v1"), QStringLiteral("true"));
            QCOMPARE(w.value("first_launch_wizard_completed"), QStringLiteral("true"));
        }
        // dark_mode is exempt, so a value under that key does not fail the test; all the other
        // keys must never have been written.
        for (const char *key : kFinishKeys)
            QVERIFY2(w.value(key) == kUnset || QLatin1String(key) == QLatin1String("dark_mode"), key);
        QCOMPARE(w.fresh->loadTenantProfile().name, QStringLiteral("Acme Traders"));
    }

    // An operator without the right to manage modules finishes the wizard without changing them.
    void modulesNeedTheirRight()
    {
        Workspace w;
        QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
        // Gives the vault a module list of its own first, so that both a lost and an added module
        // would show.
        setActiveBusinessModules(w.fresh.get(), {QStringLiteral("retail_shop")});
        FirstLaunchWizardDialog wizard(w.fresh.get());
        wizard.setAllowedSections(false, false);
        QVERIFY(!wizard.moduleBox(QStringLiteral("auto_garage"))->isEnabled());
        // setChecked() works on a disabled box too, so this puts a tick where the operator could
        // not. Finishing has to disregard it by the right, not rely on the box being disabled.
        wizard.moduleBox(QStringLiteral("auto_garage"))->setChecked(true);
        wizard.termsBox()->setChecked(true);
        wizard.finishWizard();
        QCOMPARE(activeBusinessModules(w.fresh.get()), QStringList{QStringLiteral("retail_shop")});
        QCOMPARE(w.fresh->loadTenantProfile().business_type, QStringLiteral("retail"));
        // The industry is derived from the modules, so it stays unwritten along with them, while
        // the wizard itself still counts as completed.
        QCOMPARE(w.value("business_industry"), kUnset);
        QCOMPARE(w.value("first_launch_wizard_completed"), QStringLiteral("true"));
    }

    // The window offers the wizard at start only to an operator who may rewrite the business profile.
    void startupOffersTheWizard_data()
    {
        // An empty role sets no override, which leaves the owner's rights in force.
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("offered");
        QTest::addRow("owner") << "" << true;
        QTest::addRow("manager") << "manager" << false;
        QTest::addRow("cashier") << "cashier" << false;
    }
    // Declared among the slots so that QtTest runs them, with their bodies after the class. The
    // "_data" ending is what ties a table to its test.
    void windowWizardStoresTheReceiptPaper_data();
    void windowWizardStoresTheReceiptPaper();
    void aShopThatNeverSignedInIsGuardedAsItsDefaultBusiness();
    void startupOffersTheWizard()
    {
        QFETCH(QString, role);
        QFETCH(bool, offered);
        Workspace w;
        QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
        // Marks the wizard as still to be done, so that whether it opens depends on the role
        // alone.
        w.fresh->writeSecureValue(QStringLiteral("first_launch_wizard_completed"), QStringLiteral("false"));
        // Set before the window is built, so the window works under this role from its start.
        w.fresh->setActiveRoleOverride(role);
        auto log = std::make_shared<PageLog>();
        MainWindow window(w.fresh.get(), nullptr, testShellSetup(log));
        QCOMPARE(finishStartupWizard(window, QStringLiteral("Acme Traders")), offered);
        // For a manager or cashier the mark stays "false", so the wizard is still outstanding for
        // the owner.
        QCOMPARE(w.value("first_launch_wizard_completed"), offered ? QStringLiteral("true") : QStringLiteral("false"));
        if (offered) {
            QCOMPARE(toastText(&window), QStringLiteral("Workspace Customized|Configured for Acme Traders (Kenya • KES)"));
            QVERIFY(!isDarkTheme());
        }
    }
};

// Opened by the window, the wizard offers the receipt format of the
// window's hardware manager and stores the one chosen as the receipt paper.
void TestFirstLaunchWizard::windowWizardStoresTheReceiptPaper_data()
{
    // `paper` is what the hardware settings must hold and `format` what the vault's receipt_format
    // must hold. The two need not match: 58mm paper goes with the format thermal80, while a4 is a4
    // in both.
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("format");
    QTest::addRow("58 mm") << "58mm"
                           << "thermal80";
    QTest::addRow("A4") << "a4"
                        << "a4";
}

void TestFirstLaunchWizard::windowWizardStoresTheReceiptPaper()
{
    QFETCH(QString, paper);
    QFETCH(QString, format);
    Workspace w;
    QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
    auto log = std::make_shared<PageLog>();
    MainWindow window(w.fresh.get(), nullptr, testShellSetup(log));
    window.show();
    bool offered = false;
    // Queued first for the same reason as in finishStartupWizard(): openFirstLaunchWizard()
    // returns only once the wizard is closed.
    QTimer::singleShot(0, [&]() {
        auto *wizard = qobject_cast<FirstLaunchWizardDialog *>(QApplication::activeModalWidget());
        if (!wizard) return;
        // Offered: not hidden (its page is not the one shown yet).
        offered = !wizard->receiptFormatCombo()->isHidden();
        // The wizard starts on 80mm, which neither row chooses, so the value stored at the end
        // must come from the choice made here.
        QCOMPARE(wizard->receiptFormatCombo()->currentData().toString(), QStringLiteral("80mm"));
        wizard->receiptFormatCombo()->setCurrentIndex(wizard->receiptFormatCombo()->findData(paper));
        wizard->termsBox()->setChecked(true);
        goToReview(*wizard);
        // A failed check in here ends only the lambda and not the test function, though QtTest
        // still records the failure.
        QVERIFY(wizard->reviewText().contains(wizard->receiptFormatCombo()->currentText()));
        QTest::mouseClick(wizard->nextButton(), Qt::LeftButton);
    });
    window.openFirstLaunchWizard();
    // Catches the case where no wizard opened and the lambda left early, which would otherwise
    // show only as a wrong paper below.
    QVERIFY(offered);
    QCOMPARE(window.services()->hardware()->loadConfig().receipt_paper_width, paper);
    QCOMPARE(w.value("receipt_format"), format);
}

// A shop that never signed in finishes the wizard in the window and works as
// the vault's default business, guarded as a signed-in one is: its own
// customer is saved, another business's is refused.
void TestFirstLaunchWizard::aShopThatNeverSignedInIsGuardedAsItsDefaultBusiness()
{
    // A plain FreshVault and not a Workspace: no business is seeded, so the vault stays on its
    // default one.
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    auto log = std::make_shared<PageLog>();
    MainWindow window(fresh.get(), nullptr, testShellSetup(log));
    QVERIFY(finishStartupWizard(window, QStringLiteral("Duka la Amani")));
    const QString shop = QString::fromLatin1(kDefaultTenantId);
    // Finishing the wizard gives the default business its name but does not move the shop to
    // another id.
    QCOMPARE(fresh->currentTenantId(), shop);
    QCOMPARE(fresh->loadTenantProfile().name, QStringLiteral("Duka la Amani"));

    Customer ours;
    ours.id = QStringLiteral("c-ours");
    ours.tenant_id = shop;
    ours.name = QStringLiteral("Amani");
    QString error;
    QVERIFY2(fresh->saveCustomer(ours, false, &error), qPrintable(error));
    // A copy that differs only in id and business, so the refusal cannot come from any other
    // field.
    Customer theirs = ours;
    theirs.id = QStringLiteral("c-theirs");
    theirs.tenant_id = QStringLiteral("acme");
    QVERIFY(!fresh->saveCustomer(theirs, false, &error));
    // Checks the reason as well: a save that failed for some other cause would not carry this
    // text.
    QVERIFY2(error.contains(businessscope::refusalText()), qPrintable(error));
    // One customer, the shop's own. The size is compared as std::size_t because QCOMPARE wants
    // matching types.
    QCOMPARE(fresh->listCustomers(shop).size(), std::size_t(1));
}

QTEST_MAIN(TestFirstLaunchWizard)
#include "tst_firstlaunchwizard.moc"
