/*
 * Runs real dialogs through the module host and the module canvas and looks at them while they are
 * open. Arming hands the host a page, its layout and two callbacks; the next execModuleDialog call
 * uses that up by embedding its dialog in the page, and without it a dialog runs as a modal
 * window. A view-only host also blocks buttons by their role. The canvas tests build a small desk,
 * arrange it, and then check where its widgets have gone. Since running a dialog blocks, what is
 * to be seen in it is recorded by a probe queued beforehand.
 */
#include "uikit/ModuleCanvas.h"
#include "uikit/ModuleHost.h"
#include "uikit/Retranslation.h"

#include "platform/localisation/UiTranslation.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

using namespace solvanta;

namespace {

// The main window's module page: a host widget with a box layout.
struct Host {
    // The page has to be declared before the layout, because members are initialised in this order
    // and the layout is built on the page, which then owns it.
    QWidget page;
    QVBoxLayout *layout = new QVBoxLayout(&page);
    QDialog *shown = nullptr;
    int closed = 0;
    void arm(bool viewOnly)
    {
        // Both callbacks hold this object's address, so the arming must be used up, dropped or
        // cleared before the Host goes away; cleanup() does the last of these after each test.
        armModuleDialogHost(
            &page, layout, [this](QDialog *d) { shown = d; }, [this]() { ++closed; }, viewOnly);
    }
};

// Runs `probe` once the dialog is up, then finishes it with `code`. The probe
// only looks and records; the test checks what it recorded after the dialog
// has closed, so a failing check can never leave a dialog open and hang.
void whileShown(QDialog *dialog, std::function<void()> probe, int code = QDialog::Accepted)
{
    // The timer is queued before the dialog runs and fires in its event loop. With the dialog as
    // context it is dropped if the dialog is destroyed first. The probe is copied, but what it
    // captures by reference stays in the caller, who is blocked in execModuleDialog meanwhile.
    QTimer::singleShot(0, dialog, [dialog, probe, code]() {
        probe();
        dialog->done(code);
    });
}

// A button inside a nested frame (not a direct child of the dialog), with a role.
QPushButton *nestedButton(QDialog &dialog, QVBoxLayout *v, const QString &caption, const QString &role)
{
    // The frame matters: buttons directly in the dialog are treated differently from nested ones
    // when dismiss buttons are hidden. An empty role leaves the button unmarked. The frame owns
    // the button and the dialog owns the frame, so callers do not delete either.
    auto *frame = new QFrame(&dialog);
    auto *row = new QHBoxLayout(frame);
    auto *button = new QPushButton(caption, frame);
    row->addWidget(button);
    v->addWidget(frame);
    if (role == QLatin1String("read"))
        setModuleActionRole(button, ModuleActionRole::Read);
    else if (role == QLatin1String("dismiss"))
        setModuleActionRole(button, ModuleActionRole::Dismiss);
    else if (role == QLatin1String("write"))
        setModuleActionRole(button, ModuleActionRole::Write);
    else if (role == QLatin1String("read-only property"))
        button->setProperty("sd_read_only", true);
    return button;
}

// Finds a button by its exact caption, leading blanks included, and returns null when there is
// none.
QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TestModuleHost : public QObject {
    Q_OBJECT
private slots:
    // Tests that arm a host without using it up would otherwise leave the next test embedding its
    // dialog in a page that no longer exists.
    void cleanup() { disarmModuleDialogHost(); }

    void unarmedRunsModally()
    {
        QDialog dialog;
        // Both start as false, so a probe that does not run fails the checks.
        bool modal = false, window = false;
        whileShown(
            &dialog,
            [&]() {
                modal = dialog.isModal();
                window = dialog.isWindow();
            },
            7);
        // The code given to done() comes back unchanged, also when it is neither Accepted nor
        // Rejected.
        QCOMPARE(execModuleDialog(&dialog), 7);
        QVERIFY(modal);
        QVERIFY(window);
    }

    void embedsOnceThenModal()
    {
        Host host;
        host.arm(false);
        QDialog dialog;
        auto *v = new QVBoxLayout(&dialog);
        v->addWidget(new QTableWidget(0, 2, &dialog));
        auto *done = new QPushButton(QStringLiteral("done"), &dialog);
        setModuleActionRole(done, ModuleActionRole::Dismiss);
        v->addWidget(done);
        // The starting values are the opposite of what is expected, so each check depends on the
        // probe having run.
        bool armed = true, window = true, doneHidden = false;
        QWidget *parent = nullptr;
        QDialog *shown = nullptr;
        QString name;
        QMargins margins;
        whileShown(&dialog, [&]() {
            armed = isModuleDialogHostArmed();
            parent = dialog.parentWidget();
            window = dialog.isWindow();
            name = dialog.objectName();
            shown = host.shown;
            doneHidden = done->isHidden();
            margins = v->contentsMargins();
        });
        QCOMPARE(execModuleDialog(&dialog), 1);
        QVERIFY(!armed); // consumed
        // Embedding makes the page the dialog's parent and takes away its window flag, which is
        // why it no longer opens on its own.
        QCOMPARE(parent, &host.page);
        QVERIFY(!window);
        QCOMPARE(name, QStringLiteral("EmbeddedModuleCanvas"));
        QCOMPARE(shown, &dialog);
        QVERIFY(doneHidden); // the page has its own way back
        QCOMPARE(margins, QMargins(24, 18, 24, 18));
        QCOMPARE(host.closed, 1);
        // Afterwards the dialog is handed back: it has no parent and is out of the page's layout,
        // where indexOf gives -1 for a widget it does not hold. Its owner, here the stack, stays
        // in charge of its lifetime.
        QVERIFY(!dialog.parentWidget());
        QCOMPARE(host.layout->indexOf(&dialog), -1);

        // The second dialog even has the page as its parent and still opens as a window, because
        // one arming serves one dialog.
        QDialog second(&host.page);
        bool secondIsWindow = false;
        whileShown(
            &second, [&]() { secondIsWindow = second.isWindow(); }, QDialog::Rejected);
        QCOMPARE(execModuleDialog(&second), 0);
        QVERIFY(secondIsWindow);
    }

    void destroyedHostFallsBackToModal()
    {
        auto *host = new Host;
        host->arm(false);
        // The page dies while still armed. The callbacks point into the deleted Host, so the host
        // code has to notice this and must not call them; the dialog then runs modally and returns
        // its own code.
        delete host;
        QVERIFY(!isModuleDialogHostArmed());
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [&dialog]() { dialog.done(3); });
        QCOMPARE(execModuleDialog(&dialog), 3);
    }

    void selfDeletingDialogReturnsZero()
    {
        Host host;
        host.arm(false);
        // The dialog lives on the heap because it is deleted inside its own event loop. QPointer
        // turns null at that moment, which the test reads afterwards; a plain pointer would
        // dangle.
        QPointer<QDialog> dialog = new QDialog;
        QTimer::singleShot(0, [dialog]() { delete dialog.data(); });
        // There is no result left to read from a deleted dialog, so the call returns 0, and the
        // closed callback is not run either.
        QCOMPARE(execModuleDialog(dialog), 0);
        QVERIFY(dialog.isNull());
        QCOMPARE(host.closed, 0);
    }

    // Which buttons stay usable for an operator who may only view modules: the
    // role given where the button was made decides, whatever its caption says.
    void viewOnlyRoles_data()
    {
        // The captions are chosen to mislead: "Print" with a write role is blocked while
        // "Chapisha" with a read role is not. A button without a role is blocked too, so a new
        // button has to be marked before a viewer can use it.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("read: Print Receipt") << "Print Receipt"
                                             << ""
                                             << "read" << true;
        QTest::addRow("read on a primary button") << "Export PDF"
                                                  << "PrimaryBtn"
                                                  << "read" << true;
        QTest::addRow("read in Swahili") << "Chapisha"
                                         << ""
                                         << "read" << true;
        QTest::addRow("read in French") << "Imprimer"
                                        << ""
                                        << "read" << true;
        QTest::addRow("read, icon only") << ""
                                         << ""
                                         << "read" << true;
        QTest::addRow("dismiss") << "Cancel"
                                 << ""
                                 << "dismiss" << true;
        // Buttons marked by the dynamic property alone, without a role, count as read actions as
        // well.
        QTest::addRow("older read-only property") << "View"
                                                  << ""
                                                  << "read-only property" << true;
        QTest::addRow("write: Close Shift") << "Close Shift"
                                            << ""
                                            << "write" << false;
        QTest::addRow("write: a reading caption") << "Print"
                                                  << ""
                                                  << "write" << false;
        QTest::addRow("no role, reading caption") << "Print Receipt"
                                                  << ""
                                                  << "" << false;
        QTest::addRow("no role, Cancel") << "Cancel"
                                         << ""
                                         << "" << false;
        QTest::addRow("no role: Save Record") << "Save Record"
                                              << ""
                                              << "" << false;
        // The doubled ampersand is how Qt writes a literal one in a button caption; a single one
        // would mark a shortcut letter.
        QTest::addRow("no role: Save & Print") << "Save && Print"
                                               << ""
                                               << "" << false;
        QTest::addRow("no role, primary") << "Go"
                                          << "PrimaryBtn"
                                          << "" << false;
        QTest::addRow("no role, danger") << "Remove"
                                         << "DangerBtn"
                                         << "" << false;
        QTest::addRow("no role, icon only") << ""
                                            << ""
                                            << "" << false;
    }
    void viewOnlyRoles()
    {
        QFETCH(QString, caption);
        QFETCH(QString, objectName);
        QFETCH(QString, role);
        QFETCH(bool, enabled);
        Host host;
        host.arm(true);
        QDialog dialog;
        auto *v = new QVBoxLayout(&dialog);
        QPushButton *button = nestedButton(dialog, v, caption, role);
        button->setObjectName(objectName);
        // Starts as the opposite of the expected state, so the check fails if the probe did not
        // run.
        bool wasEnabled = !enabled;
        QString tip;
        whileShown(&dialog, [&]() {
            wasEnabled = button->isEnabled();
            tip = button->toolTip();
        });
        execModuleDialog(&dialog);
        QCOMPARE(wasEnabled, enabled);
        // A blocked button has to tell the operator why; for usable buttons the tooltip is left
        // open.
        if (!enabled) QCOMPARE(tip, QString::fromUtf8(kViewOnlyTooltip));
        // Read after the dialog has closed: the answer follows from the button's marking and does
        // not depend on whether it was enabled at the time.
        QCOMPARE(isReadOnlyModuleAction(button), enabled);
    }

    // The main window translates the module page after the dialog is shown, and
    // again when the user changes language: the view-only rule does not move.
    void viewOnlyHoldsInEveryLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("print");
        QTest::addRow("swahili") << "sw"
                                 << "Chapisha";
        QTest::addRow("french") << "fr"
                                << "Imprimer";
        QTest::addRow("english") << "en"
                                 << "Print";
    }
    void viewOnlyHoldsInEveryLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QString, print);
        Host host;
        host.arm(true);
        QDialog dialog;
        auto *v = new QVBoxLayout(&dialog);
        v->addWidget(new QTableWidget(1, 2, &dialog));
        QPushButton *printButton = nestedButton(dialog, v, QStringLiteral("Print"), QStringLiteral("read"));
        QPushButton *save = nestedButton(dialog, v, QStringLiteral("Save"), QString());
        auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
        setModuleActionRole(close, ModuleActionRole::Dismiss);
        v->addWidget(close);
        int printClicks = 0;
        QObject::connect(printButton, &QPushButton::clicked, [&printClicks]() { ++printClicks; });

        QString printText, saveText;
        bool printEnabled = false, saveEnabled = true, closeHidden = false, printEnabledAfterSwitch = false;
        whileShown(&dialog, [&]() {
            // The dialog is embedded in the page at this point, so translating the page reaches
            // its buttons too. Events are then processed, so that work queued by the change is
            // done before anything is recorded.
            applyUiLanguage(&host.page, code);
            QCoreApplication::processEvents();
            printText = printButton->text();
            saveText = save->text();
            printEnabled = printButton->isEnabled();
            saveEnabled = save->isEnabled();
            closeHidden = close->isHidden();
            // Gives the button a definite area; mouseClick without a position aims at its centre.
            printButton->resize(120, 30);
            QTest::mouseClick(printButton, Qt::LeftButton);
            // A second switch while the dialog stays open.
            applyUiLanguage(&host.page, QStringLiteral("fr"));
            // Ends in the row's own language again, so the button state is read after repeated
            // caption changes.
            applyUiLanguage(&host.page, code);
            QCoreApplication::processEvents();
            printEnabledAfterSwitch = printButton->isEnabled() && !save->isEnabled();
        });
        execModuleDialog(&dialog);
        QCOMPARE(printText, print);
        // The expected caption is taken from the translation function itself, so the test does not
        // fix the wording for Save, just that it was translated while the button stayed blocked.
        QCOMPARE(saveText, translateUi(QStringLiteral("Save"), code));
        QVERIFY(printEnabled);
        QVERIFY(!saveEnabled);
        QVERIFY(closeHidden);
        // Exactly one click must arrive: the read button is not merely shown as enabled, it still
        // works under the view-only guard.
        QCOMPARE(printClicks, 1);
        QVERIFY(printEnabledAfterSwitch);
    }

    // Only a dismiss role hides a direct-child button; a caption never does.
    void dismissButtonsHide_data()
    {
        QTest::addColumn<bool>("viewOnly");
        QTest::addRow("full access") << false;
        QTest::addRow("view only") << true;
    }
    void dismissButtonsHide()
    {
        QFETCH(bool, viewOnly);
        Host host;
        host.arm(viewOnly);
        QDialog dialog;
        auto *v = new QVBoxLayout(&dialog);
        // Three cases side by side: a role on a direct child hides it, the caption "Close" without
        // a role does not, and a dismiss role inside a nested frame does not either.
        auto *funga = new QPushButton(QStringLiteral("Funga"), &dialog);
        setModuleActionRole(funga, ModuleActionRole::Dismiss);
        auto *closeWithoutRole = new QPushButton(QStringLiteral("Close"), &dialog);
        v->addWidget(funga);
        v->addWidget(closeWithoutRole);
        QPushButton *nested = nestedButton(dialog, v, QStringLiteral("Done"), QStringLiteral("dismiss"));
        bool fungaHidden = false, closeHidden = true, nestedHidden = true;
        whileShown(&dialog, [&]() {
            fungaHidden = funga->isHidden();
            closeHidden = closeWithoutRole->isHidden();
            nestedHidden = nested->isHidden();
        });
        execModuleDialog(&dialog);
        QVERIFY(fungaHidden);
        QVERIFY(!closeHidden);
        QVERIFY(!nestedHidden);
    }

    void viewOnlyCoversLaterButtonsAndReenabling()
    {
        Host host;
        host.arm(true);
        QDialog dialog;
        auto *v = new QVBoxLayout(&dialog);
        auto *table = new QTableWidget(1, 2, &dialog);
        v->addWidget(table);
        int writes = 0;
        // QPointer, because these buttons are created while the dialog is open and are owned by
        // it.
        QPointer<QPushButton> later;
        QPointer<QPushButton> regraded;
        QPointer<QPushButton> markedLate;
        QComboBox *combo = nullptr;
        bool laterDisabled = false, comboDisabled = false, laterStaysDisabled = false,
             regradedEnabled = false;
        bool regradedDisabled = false, markedLateEnabled = false;
        QAbstractItemView::EditTriggers triggers = QAbstractItemView::AllEditTriggers;
        whileShown(&dialog, [&]() {
            // A desk that rebuilds its action row after opening.
            later = new QPushButton(QStringLiteral("Approve"));
            // The button was made without a parent; adding it to the layout makes the dialog its
            // parent, and that is how it comes under the guard.
            v->addWidget(later);
            QObject::connect(later, &QPushButton::clicked, [&writes]() { ++writes; });
            regraded = new QPushButton(QStringLiteral("View"), &dialog);
            setModuleActionRole(regraded, ModuleActionRole::Read);
            v->addWidget(regraded);
            QObject::connect(regraded, &QPushButton::clicked, [&writes]() { ++writes; });
            markedLate = new QPushButton(QStringLiteral("Preview"), &dialog);
            v->addWidget(markedLate);
            combo = new QComboBox;
            combo->addItems({QStringLiteral("Open"), QStringLiteral("Closed")});
            // The table takes over the combo box and places it inside its own viewport, so the
            // guard has to reach inputs that lie deeper than the dialog's direct children.
            table->setCellWidget(0, 1, combo);
            // Newly added widgets may be handled by queued work; the second pass covers events
            // that were posted during the first.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            laterDisabled = !later->isEnabled();
            comboDisabled = !combo->isEnabled();
            triggers = table->editTriggers();

            later->setEnabled(true); // the desk enables it on row selection
            // Read at once, with no events processed in between: the guard has to undo the
            // enabling directly, not at some later turn of the loop.
            laterStaysDisabled = !later->isEnabled();

            regradedEnabled = regraded->isEnabled();
            // The same button goes from read to write, and the change must take effect immediately
            // even though the guard had already let it through.
            setModuleActionRole(regraded, ModuleActionRole::Write); // the desk turns it into a write
            regradedDisabled = !regraded->isEnabled();
            // Tries every ordinary way back in: enabling it, clicking with the mouse and pressing
            // Space, the key that activates a focused button. The counter must stay at 0 for this
            // button and for the one made first.
            regraded->setEnabled(true);
            regraded->resize(120, 30);
            QTest::mouseClick(regraded, Qt::LeftButton);
            QTest::keyClick(regraded, Qt::Key_Space);

            setModuleActionRole(markedLate, ModuleActionRole::Read); // marked after the guard saw it
            markedLateEnabled = markedLate->isEnabled();
        });
        execModuleDialog(&dialog);
        QVERIFY(laterDisabled);
        QVERIFY(comboDisabled);
        // A viewer may look at the table but not edit its cells; the variable starts with all
        // triggers set, so the probe must have changed it.
        QCOMPARE(triggers, QAbstractItemView::NoEditTriggers);
        QVERIFY(laterStaysDisabled);
        QVERIFY(regradedEnabled);
        QVERIFY(regradedDisabled);
        QCOMPARE(writes, 0);
        QVERIFY(markedLateEnabled);
        QVERIFY(dialog.findChild<QFrame *>(QStringLiteral("ViewOnlyBanner")));
    }

    void viewOnlyBannerOnlyForVerticalLayouts()
    {
        Host host;
        host.arm(true);
        QDialog dialog;
        // A grid has no top row into which a banner could simply be inserted, so none is shown.
        // The blocking of buttons must not depend on the banner.
        auto *grid = new QGridLayout(&dialog);
        auto *save = new QPushButton(QStringLiteral("Save Record"), &dialog);
        grid->addWidget(save, 0, 0);
        bool banner = true, saveEnabled = true;
        whileShown(&dialog, [&]() {
            banner = dialog.findChild<QFrame *>(QStringLiteral("ViewOnlyBanner")) != nullptr;
            saveEnabled = save->isEnabled();
        });
        execModuleDialog(&dialog);
        QVERIFY(!banner);
        QVERIFY(!saveEnabled);
    }

    void fullAccessLeavesButtonsAlone()
    {
        Host host;
        // The same kind of button is blocked under a view-only host, so this is the counter-check
        // that the guard stays away with full access.
        host.arm(false);
        QDialog dialog;
        auto *v = new QVBoxLayout(&dialog);
        auto *save = new QPushButton(QStringLiteral("Save Record"), &dialog);
        v->addWidget(save);
        bool saveEnabled = false;
        whileShown(&dialog, [&]() { saveEnabled = save->isEnabled(); });
        execModuleDialog(&dialog);
        QVERIFY(saveEnabled);
    }

    // ---- the canvas ----

    void intakeRowBecomesNewRecordDialog()
    {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Cold Chain Log"));
        auto *v = new QVBoxLayout(&dialog);
        auto *row = new QHBoxLayout;
        auto *unit = new QLineEdit(&dialog);
        auto *qty = new QDoubleSpinBox(&dialog);
        // The spin box has no label in front of it, so its caption is made up from its type and
        // this suffix: " kg" ends up as "Quantity / Value (kg)".
        qty->setSuffix(QStringLiteral(" kg"));
        auto *log = new QPushButton(QStringLiteral("Log Intake"), &dialog);
        log->setObjectName(QStringLiteral("PrimaryBtn"));
        row->addWidget(new QLabel(QStringLiteral("Unit name:"), &dialog));
        row->addWidget(unit);
        row->addWidget(qty);
        row->addWidget(log);
        v->addLayout(row);
        auto *table = new QTableWidget(0, 2, &dialog);
        v->addWidget(table);
        // An accepted entry shows as one more table row, a refused one leaves the count unchanged.
        QObject::connect(log, &QPushButton::clicked, table, [table, unit]() {
            if (unit->text().trimmed().isEmpty())
                return; // the desk's gate refuses: the dialog stays open
            table->insertRow(table->rowCount());
        });

        arrangeModuleCanvas(&dialog);

        // The entry row was the first item of the layout; the toolbar now stands in its place,
        // with the search box at 0 and the button that opens the form at 1.
        auto *toolbar = qobject_cast<QHBoxLayout *>(v->itemAt(0)->layout());
        QVERIFY(toolbar);
        auto *search = qobject_cast<QLineEdit *>(toolbar->itemAt(0)->widget());
        QVERIFY(search);
        QCOMPARE(search->placeholderText(), QStringLiteral("Live search records across all columns..."));
        auto *newButton = qobject_cast<QPushButton *>(toolbar->itemAt(1)->widget());
        QCOMPARE(newButton->text(), QStringLiteral("  Log Intake"));
        QCOMPARE(newButton->objectName(), QStringLiteral("PrimaryBtn"));

        auto *record = dialog.findChild<QDialog *>(QStringLiteral("NewRecordDialog"));
        QVERIFY(record);
        // The form's title joins the caption of the save button and the title of the desk.
        QCOMPARE(record->windowTitle(), QStringLiteral("Log Intake — Cold Chain Log"));
        // The desk's own button is moved into the form, not copied, so the connection made above
        // goes on working.
        QCOMPARE(log->parentWidget(), record);
        QStringList captions;
        // Takes just the labels inside the wrappers around the fields, so headings and other texts
        // of the form stay out. The colon of "Unit name:" is dropped in the caption.
        for (QLabel *l : record->findChildren<QLabel *>())
            if (l->parentWidget() && l->parentWidget()->objectName() == QLatin1String("TransparentWrap"))
                captions << l->text();
        QCOMPARE(captions, (QStringList{QStringLiteral("Unit name"), QStringLiteral("Quantity / Value (kg)")}));
        QCOMPARE(record->size(), QSize(580, 340));

        // A refused save leaves the dialog open; a saved record closes it.
        bool openAfterRefusal = false;
        // Queued before the form opens, because newButton->click() does not return until the form
        // has closed.
        QTimer::singleShot(0, record, [&]() {
            log->click();
            // Leaves time for a save check that runs a moment after the click; only then does it
            // mean something that the form is still visible.
            QTest::qWait(40);
            openAfterRefusal = record->isVisible();
            unit->setText(QStringLiteral("Freezer 2"));
            log->click();
            // Should the save check fail to close the dialog, close it here so
            // the test fails on the result below instead of waiting for ever.
            QTimer::singleShot(2000, record, [record]() { record->done(QDialog::Rejected); });
        });
        // Arranging alone must not open the form; it waits hidden until the toolbar button is
        // pressed.
        QCOMPARE(record->isVisible(), false);
        newButton->click(); // runs until the save check accepts it
        QVERIFY(openAfterRefusal);
        QCOMPARE(record->result(), int(QDialog::Accepted));
        // One row from two clicks: the first was refused for its empty unit name, the second came
        // after "Freezer 2" was entered.
        QCOMPARE(table->rowCount(), 1);
    }

    void headerRowIsNeverAForm()
    {
        QDialog dialog;
        auto *v = new QVBoxLayout(&dialog);
        auto *row = new QHBoxLayout;
        auto *title = new QLabel(QStringLiteral("Readings"), &dialog);
        // Apart from this name the row looks like an entry form, with an input, a primary button
        // and a table below. The title marks it as a header, so it has to stay where it is.
        title->setObjectName(QStringLiteral("CardTitle"));
        row->addWidget(title);
        row->addWidget(new QLineEdit(&dialog));
        auto *p = new QPushButton(QStringLiteral("Add"), &dialog);
        p->setObjectName(QStringLiteral("PrimaryBtn"));
        row->addWidget(p);
        v->addLayout(row);
        v->addWidget(new QTableWidget(0, 1, &dialog));
        arrangeModuleCanvas(&dialog);
        QVERIFY(!dialog.findChild<QDialog *>(QStringLiteral("NewRecordDialog")));
        QVERIFY(qobject_cast<QLineEdit *>(v->itemAt(1)->widget())); // search box right above the table
    }

    // A desk's own search box is known by its role, not by a word in its placeholder.
    void existingSearchIsKept_data()
    {
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("searchRole");
        QTest::addColumn<int>("items");
        // The item count shows the outcome: 2 is the desk's own box and the table, 3 means that a
        // second box was put between them.
        QTest::addRow("marked, in Swahili") << "Tafuta rekodi" << true << 2;
        QTest::addRow("marked, in English") << "Search readings" << true << 2;
        QTest::addRow("unmarked: an input, a search box is added") << "Search readings" << false << 3;
    }
    void existingSearchIsKept()
    {
        QFETCH(QString, placeholder);
        QFETCH(bool, searchRole);
        QFETCH(int, items);
        QDialog dialog;
        auto *v = new QVBoxLayout(&dialog);
        auto *search = new QLineEdit(&dialog);
        search->setPlaceholderText(placeholder);
        if (searchRole) setCanvasRole(search, CanvasRole::SearchBox);
        v->addWidget(search);
        v->addWidget(new QTableWidget(0, 1, &dialog));
        arrangeModuleCanvas(&dialog);
        QCOMPARE(v->count(), items);
        // Index 1 lies between the desk's unmarked input at 0 and the table at 2. The added box
        // carries the search role itself, so it can be recognised later.
        if (items == 3) QCOMPARE(canvasRole(v->itemAt(1)->widget()), CanvasRole::SearchBox);
    }

    // A desk written in Swahili is laid out exactly as its English twin: the
    // search box in the entry row stays the search, the total stays under the
    // form and the notes field spans its row.
    void swahiliDeskLaysOutLikeEnglish()
    {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Kumbukumbu za Baridi"));
        auto *v = new QVBoxLayout(&dialog);
        auto *row = new QHBoxLayout;
        auto *search = new QLineEdit(&dialog);
        search->setPlaceholderText(QStringLiteral("Tafuta..."));
        setCanvasRole(search, CanvasRole::SearchBox);
        auto *notes = new QLineEdit(&dialog);
        setCanvasRole(notes, CanvasRole::WideField);
        auto *qty = new QDoubleSpinBox(&dialog);
        auto *total = new QLabel(QStringLiteral("Jumla: 0"), &dialog);
        setCanvasRole(total, CanvasRole::SummaryLabel);
        // This label gets no role, so it is neither a caption nor a summary; the total just above
        // differs from it in its role alone.
        auto *hint = new QLabel(QStringLiteral("Kumbuka: hifadhi kila siku"), &dialog);
        auto *save = new QPushButton(QStringLiteral("Hifadhi"), &dialog);
        save->setObjectName(QStringLiteral("PrimaryBtn"));
        row->addWidget(search);
        row->addWidget(new QLabel(QStringLiteral("Maelezo:"), &dialog));
        row->addWidget(notes);
        row->addWidget(qty);
        row->addWidget(total);
        row->addWidget(hint);
        row->addWidget(save);
        v->addLayout(row);
        v->addWidget(new QTableWidget(0, 2, &dialog));

        QList<FormField> fields;
        QList<QLabel *> kept;
        QSet<QWidget *> seen;
        // Has to run before arrangeModuleCanvas, which takes the row apart. The save button is
        // passed so that the walk can tell it from the fields.
        collectFormFields(row, save, fields, kept, seen);
        QCOMPARE(fields.size(), 3); // the search box is an input of the walk, as in English
        // The fields follow the order of the row: the search box at 0, the notes at 1, the number
        // at 2. A label belongs to the input right behind it, and here it still has its colon.
        QCOMPARE(fields.at(1).label, QStringLiteral("Maelezo:"));
        QVERIFY(fields.at(1).fullWidth);
        QVERIFY(!fields.at(2).fullWidth);
        QCOMPARE(kept, QList<QLabel *>{total});

        arrangeModuleCanvas(&dialog);
        auto *toolbar = qobject_cast<QHBoxLayout *>(v->itemAt(0)->layout());
        QVERIFY(toolbar);
        // The desk's own search counts: no second search box, a stretch instead.
        QVERIFY(toolbar->itemAt(0)->spacerItem());
        QCOMPARE(qobject_cast<QPushButton *>(toolbar->itemAt(1)->widget())->text(),
                 QStringLiteral("  Hifadhi"));
        int searchBoxes = 0;
        // Counts over the whole dialog, wherever the boxes have been moved, so a second one could
        // not go unnoticed.
        for (QLineEdit *e : dialog.findChildren<QLineEdit *>())
            searchBoxes += canvasRole(e) == CanvasRole::SearchBox ? 1 : 0;
        QCOMPARE(searchBoxes, 1);
        // The plain hint left the layout with its row: it is hidden, not loose on the page.
        QVERIFY(hint->isHidden());
        QVERIFY(!total->isHidden());
    }

    void plusCaptionAndSizes_data()
    {
        QTest::addColumn<int>("fields");
        QTest::addColumn<QSize>("size");
        // The form grows in steps: up to 3 fields it stays 580 wide and gains height, from 340 to
        // 368; 5 fields take 720 × 442 and 12 take 820 × 620.
        QTest::addRow("1") << 1 << QSize(580, 340);
        QTest::addRow("3") << 3 << QSize(580, 368);
        QTest::addRow("5") << 5 << QSize(720, 442);
        QTest::addRow("12") << 12 << QSize(820, 620);
    }
    void plusCaptionAndSizes()
    {
        QFETCH(int, fields);
        QFETCH(QSize, size);
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Meters"));
        auto *v = new QVBoxLayout(&dialog);
        auto *frame = new QFrame(&dialog);
        auto *fl = new QVBoxLayout(frame);
        // These inputs have neither label nor placeholder, so the size depends on their number
        // alone.
        for (int i = 0; i < fields; ++i)
            fl->addWidget(new QLineEdit(frame));
        auto *p = new QPushButton(QStringLiteral("+ Add Reading"), frame);
        p->setObjectName(QStringLiteral("PrimaryBtn"));
        fl->addWidget(p);
        v->addWidget(frame);
        v->addWidget(new QTableWidget(0, 1, &dialog));
        arrangeModuleCanvas(&dialog);
        auto *record = dialog.findChild<QDialog *>(QStringLiteral("NewRecordDialog"));
        QVERIFY(record);
        QCOMPARE(record->size(), size);
        // The window title keeps the plus sign of the caption, while the toolbar button drops it
        // and begins with two blanks: "+ Add Reading" becomes "  Add Reading".
        QCOMPARE(record->windowTitle(), QStringLiteral("+ Add Reading — Meters"));
        QVERIFY(buttonWithText(&dialog, QStringLiteral("  Add Reading")));
    }

    void inferredLabels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("label");
        QTest::addRow("placeholder") << "line" << "Customer phone" << "Customer phone:";
        // 50 letters are cut to 38 and the colon is added after the cut, so the label has 39
        // characters.
        QTest::addRow("long placeholder cut") << "line" << QString(50, QLatin1Char('a')) << QString(38, QLatin1Char('a')) + ":";
        // With no placeholder the text inside the input is judged: a code such as "JC-0042" is
        // told apart from plain words such as "abc".
        QTest::addRow("reference text") << "linetext" << "JC-0042" << "Reference / Code:";
        QTest::addRow("plain line") << "linetext" << "abc" << "Details:";
        QTest::addRow("money prefix") << "dprefix" << "KES " << "Amount / Value:";
        // A prefix that already ends in a colon is itself the label: its trailing blank goes and
        // no second colon is added. A currency prefix gives a general label instead.
        QTest::addRow("named prefix") << "dprefix" << "Rate: " << "Rate:";
        QTest::addRow("mpesa combo") << "combo" << "M-Pesa" << "Payment Method:";
        QTest::addRow("gate combo") << "combo" << "Passed" << "Compliance Gate:";
        // Combo boxes are judged by their entries. "Economy" in the next row fits none of the
        // known groups and gets the general label.
        QTest::addRow("slot combo") << "combo" << "09:30" << "Time Slot:";
        QTest::addRow("other combo") << "combo" << "Economy" << "Selection / Mode:";
    }
    void inferredLabels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, setting);
        QFETCH(QString, label);
        // The widget has no parent to delete it, so the pointer owns it; deleting through QWidget
        // works because its destructor is virtual.
        std::unique_ptr<QWidget> w;
        if (kind == QLatin1String("line")) {
            auto *e = new QLineEdit;
            e->setPlaceholderText(setting);
            w.reset(e);
        } else if (kind == QLatin1String("linetext")) {
            w.reset(new QLineEdit(setting));
        } else if (kind == QLatin1String("dprefix")) {
            auto *s = new QDoubleSpinBox;
            s->setPrefix(setting);
            w.reset(s);
        } else {
            auto *c = new QComboBox;
            c->addItem(setting);
            w.reset(c);
        }
        QCOMPARE(inferredFieldLabel(w.get()), label);
    }

    void summaryLabelsAreKept()
    {
        QWidget holder;
        auto *layout = new QVBoxLayout(&holder);
        auto *total = new QLabel(QStringLiteral("Total: KES 1,200"), &holder);
        setCanvasRole(total, CanvasRole::SummaryLabel);
        auto *note = new QLabel(QStringLiteral("Just a note"), &holder);
        auto *unmarked = new QLabel(QStringLiteral("Net Payout"), &holder); // the words alone keep nothing
        auto *jumla = new QLabel(QStringLiteral("Jumla ya malipo"), &holder);
        setCanvasRole(jumla, CanvasRole::SummaryLabel);
        for (QLabel *l : {total, note, unmarked, jumla})
            layout->addWidget(l);
        QList<FormField> fields;
        QList<QLabel *> kept;
        QSet<QWidget *> seen;
        // Null means that there is no button to leave out. The walk adds to the lists it is given,
        // so they start empty.
        collectFormFields(layout, nullptr, fields, kept, seen);
        // Kept labels come in layout order, here the first and the last of four. Labels without an
        // input do not make a field, so the field list stays empty.
        QCOMPARE(kept, (QList<QLabel *>{total, jumla}));
        QVERIFY(fields.isEmpty());
    }

    void wideFieldsByRole_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("wideRole");
        QTest::addRow("marked") << "Delivery address:" << true;
        QTest::addRow("marked, in Swahili") << "Anwani:" << true;
        // The word alone must not widen a field; compare the marked rows, where the caption in
        // either language plays no part.
        QTest::addRow("unmarked, whatever the caption") << "Notes:" << false;
    }
    void wideFieldsByRole()
    {
        QFETCH(QString, caption);
        QFETCH(bool, wideRole);
        QWidget holder;
        auto *layout = new QVBoxLayout(&holder);
        // The label goes in directly before the input, since the walk pairs a label with the input
        // that follows it.
        layout->addWidget(new QLabel(caption, &holder));
        auto *edit = new QLineEdit(&holder);
        if (wideRole) setCanvasRole(edit, CanvasRole::WideField);
        layout->addWidget(edit);
        QList<FormField> fields;
        QList<QLabel *> kept;
        QSet<QWidget *> seen;
        collectFormFields(layout, nullptr, fields, kept, seen);
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields.first().label, caption);
        QCOMPARE(fields.first().fullWidth, wideRole);
    }
};

QTEST_MAIN(TestModuleHost)
#include "tst_modulehost.moc"
