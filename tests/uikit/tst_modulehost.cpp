#include "uikit/ModuleCanvas.h"
#include "uikit/ModuleHost.h"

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
    QWidget page;
    QVBoxLayout *layout = new QVBoxLayout(&page);
    QDialog *shown = nullptr;
    int closed = 0;
    void arm(bool viewOnly)
    {
        armModuleDialogHost(
            &page, layout, [this](QDialog *d) { shown = d; }, [this]() { ++closed; }, viewOnly);
    }
};

// Runs `body` once the dialog is up, then finishes it with `code`.
void whileShown(QDialog *dialog, std::function<void()> body, int code = QDialog::Accepted)
{
    QTimer::singleShot(0, dialog, [dialog, body, code]() {
        body();
        dialog->done(code);
    });
}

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
    void cleanup() { disarmModuleDialogHost(); }

    void unarmedRunsModally()
    {
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [&dialog]() {
            QVERIFY(dialog.isModal());
            QVERIFY(dialog.isWindow());
            dialog.done(7);
        });
        QCOMPARE(execModuleDialog(&dialog), 7);
    }

    void embedsOnceThenModal()
    {
        Host host;
        host.arm(false);
        QDialog dialog;
        auto *v = new QVBoxLayout(&dialog);
        v->addWidget(new QTableWidget(0, 2, &dialog));
        auto *done = new QPushButton(QStringLiteral("done"), &dialog);
        v->addWidget(done);
        whileShown(&dialog, [&]() {
            QVERIFY(!isModuleDialogHostArmed()); // consumed
            QCOMPARE(dialog.parentWidget(), &host.page);
            QVERIFY(!dialog.isWindow());
            QCOMPARE(dialog.objectName(), QStringLiteral("EmbeddedModuleCanvas"));
            QCOMPARE(host.shown, &dialog);
            QVERIFY(done->isHidden()); // the page has its own way back
            QCOMPARE(v->contentsMargins(), QMargins(24, 18, 24, 18));
        });
        QCOMPARE(execModuleDialog(&dialog), 1);
        QCOMPARE(host.closed, 1);
        QVERIFY(!dialog.parentWidget());
        QCOMPARE(host.layout->indexOf(&dialog), -1);

        QDialog second(&host.page);
        QTimer::singleShot(0, &second, [&second]() {
            QVERIFY(second.isWindow());
            second.reject();
        });
        QCOMPARE(execModuleDialog(&second), 0);
    }

    void destroyedHostFallsBackToModal()
    {
        auto *host = new Host;
        host->arm(false);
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
        QPointer<QDialog> dialog = new QDialog;
        QTimer::singleShot(0, [dialog]() { delete dialog.data(); });
        QCOMPARE(execModuleDialog(dialog), 0);
        QVERIFY(dialog.isNull());
        QCOMPARE(host.closed, 0);
    }

    // Which captions stay usable for an operator who may only view modules.
    void viewOnlyCaptions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("Print Receipt") << "Print Receipt" << "" << true;
        QTest::addRow("Export PDF on a primary button") << "Export PDF" << "PrimaryBtn" << true;
        QTest::addRow("Preview") << "Preview" << "" << true;
        QTest::addRow("View Details") << "View Details" << "" << true;
        QTest::addRow("Refresh") << "Refresh" << "" << true;
        QTest::addRow("Cancel (dismiss)") << "Cancel" << "" << true;
        QTest::addRow("Save Record") << "Save Record" << "" << false;
        QTest::addRow("Pay Now") << "Pay Now" << "" << false;
        QTest::addRow("Save & Print") << "Save && Print" << "" << false;
        QTest::addRow("Review & Approve") << "Review && Approve" << "" << false;
        QTest::addRow("Cancel Order") << "Cancel Order" << "" << false;
        QTest::addRow("Close Shift") << "Close Shift" << "" << false;
        QTest::addRow("Print & Post") << "Print && Post" << "" << false;
        QTest::addRow("View & Edit") << "View && Edit" << "" << false;
        QTest::addRow("unknown neutral caption") << "Assign Bay" << "" << false;
        QTest::addRow("primary with plain caption") << "Go" << "PrimaryBtn" << false;
        QTest::addRow("danger") << "Remove" << "DangerBtn" << false;
        QTest::addRow("icon only") << "" << "" << false;
    }
    void viewOnlyCaptions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, objectName);
        QFETCH(bool, enabled);
        Host host;
        host.arm(true);
        QDialog dialog;
        auto *v = new QVBoxLayout(&dialog);
        auto *frame = new QFrame(&dialog); // nested: not a direct child
        auto *row = new QHBoxLayout(frame);
        auto *button = new QPushButton(caption, frame);
        button->setObjectName(objectName);
        row->addWidget(button);
        v->addWidget(frame);
        whileShown(&dialog, [&]() {
            QCOMPARE(button->isEnabled(), enabled);
            if (!enabled)
                QCOMPARE(button->toolTip(), QString::fromUtf8(kViewOnlyTooltip));
        });
        execModuleDialog(&dialog);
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
        QPointer<QPushButton> later;
        QPointer<QPushButton> relabelled;
        whileShown(&dialog, [&]() {
            // A desk that rebuilds its action row after opening.
            later = new QPushButton(QStringLiteral("Approve"));
            v->addWidget(later);
            QObject::connect(later, &QPushButton::clicked, [&writes]() { ++writes; });
            relabelled = new QPushButton(QStringLiteral("View"), &dialog);
            v->addWidget(relabelled);
            QObject::connect(relabelled, &QPushButton::clicked, [&writes]() { ++writes; });
            auto *combo = new QComboBox;
            combo->addItems({QStringLiteral("Open"), QStringLiteral("Closed")});
            table->setCellWidget(0, 1, combo);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QVERIFY(!later->isEnabled());
            QVERIFY(!combo->isEnabled());
            QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);

            later->setEnabled(true); // the desk enables it on row selection
            QVERIFY(!later->isEnabled());

            QVERIFY(relabelled->isEnabled());
            relabelled->setText(QStringLiteral("Void Sale")); // caption rebuilt into a write
            relabelled->resize(120, 30);
            QTest::mouseClick(relabelled, Qt::LeftButton);
            QTest::keyClick(relabelled, Qt::Key_Space);
            QCOMPARE(writes, 0);
        });
        execModuleDialog(&dialog);
        QVERIFY(dialog.findChild<QFrame *>(QStringLiteral("ViewOnlyBanner")));
    }

    void viewOnlyBannerOnlyForVerticalLayouts()
    {
        Host host;
        host.arm(true);
        QDialog dialog;
        auto *grid = new QGridLayout(&dialog);
        auto *save = new QPushButton(QStringLiteral("Save Record"), &dialog);
        grid->addWidget(save, 0, 0);
        whileShown(&dialog, [&]() {
            QVERIFY(!dialog.findChild<QFrame *>(QStringLiteral("ViewOnlyBanner")));
            QVERIFY(!save->isEnabled());
        });
        execModuleDialog(&dialog);
    }

    void fullAccessLeavesButtonsAlone()
    {
        Host host;
        host.arm(false);
        QDialog dialog;
        auto *v = new QVBoxLayout(&dialog);
        auto *save = new QPushButton(QStringLiteral("Save Record"), &dialog);
        v->addWidget(save);
        whileShown(&dialog, [&]() { QVERIFY(save->isEnabled()); });
        execModuleDialog(&dialog);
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
        QObject::connect(log, &QPushButton::clicked, table, [table, unit]() {
            if (unit->text().trimmed().isEmpty())
                return; // the desk's gate refuses: the dialog stays open
            table->insertRow(table->rowCount());
        });

        arrangeModuleCanvas(&dialog);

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
        QCOMPARE(record->windowTitle(), QStringLiteral("Log Intake — Cold Chain Log"));
        QCOMPARE(log->parentWidget(), record);
        QStringList captions;
        for (QLabel *l : record->findChildren<QLabel *>())
            if (l->parentWidget() && l->parentWidget()->objectName() == QLatin1String("TransparentWrap"))
                captions << l->text();
        QCOMPARE(captions, (QStringList{QStringLiteral("Unit name"), QStringLiteral("Quantity / Value (kg)")}));
        QCOMPARE(record->size(), QSize(580, 340));

        // A refused save leaves the dialog open; a saved record closes it.
        QTimer::singleShot(0, record, [&]() {
            log->click();
            QTest::qWait(40);
            QVERIFY(record->isVisible());
            unit->setText(QStringLiteral("Freezer 2"));
            log->click();
        });
        QCOMPARE(record->isVisible(), false);
        newButton->click(); // runs until the save check accepts it
        QCOMPARE(record->result(), int(QDialog::Accepted));
        QCOMPARE(table->rowCount(), 1);
    }

    void headerRowIsNeverAForm()
    {
        QDialog dialog;
        auto *v = new QVBoxLayout(&dialog);
        auto *row = new QHBoxLayout;
        auto *title = new QLabel(QStringLiteral("Readings"), &dialog);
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

    void existingSearchIsKept()
    {
        QDialog dialog;
        auto *v = new QVBoxLayout(&dialog);
        auto *search = new QLineEdit(&dialog);
        search->setPlaceholderText(QStringLiteral("Search readings"));
        v->addWidget(search);
        v->addWidget(new QTableWidget(0, 1, &dialog));
        arrangeModuleCanvas(&dialog);
        QCOMPARE(v->count(), 2);
    }

    void plusCaptionAndSizes_data()
    {
        QTest::addColumn<int>("fields");
        QTest::addColumn<QSize>("size");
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
        QCOMPARE(record->windowTitle(), QStringLiteral("+ Add Reading — Meters"));
        QVERIFY(buttonWithText(&dialog, QStringLiteral("  Add Reading")));
    }

    void inferredLabels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("label");
        QTest::addRow("placeholder") << "line" << "Customer phone" << "Customer phone:";
        QTest::addRow("long placeholder cut") << "line" << QString(50, QLatin1Char('a')) << QString(38, QLatin1Char('a')) + ":";
        QTest::addRow("reference text") << "linetext" << "JC-0042" << "Reference / Code:";
        QTest::addRow("plain line") << "linetext" << "abc" << "Details:";
        QTest::addRow("money prefix") << "dprefix" << "KES " << "Amount / Value:";
        QTest::addRow("named prefix") << "dprefix" << "Rate: " << "Rate:";
        QTest::addRow("mpesa combo") << "combo" << "M-Pesa" << "Payment Method:";
        QTest::addRow("gate combo") << "combo" << "Passed" << "Compliance Gate:";
        QTest::addRow("slot combo") << "combo" << "09:30" << "Time Slot:";
        QTest::addRow("other combo") << "combo" << "Economy" << "Selection / Mode:";
    }
    void inferredLabels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, setting);
        QFETCH(QString, label);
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
        auto *note = new QLabel(QStringLiteral("Just a note"), &holder);
        auto *after = new QLabel(QStringLiteral("Net Payout"), &holder);
        layout->addWidget(total);
        layout->addWidget(note);
        layout->addWidget(after);
        QList<FormField> fields;
        QList<QLabel *> kept;
        QSet<QWidget *> seen;
        collectFormFields(layout, nullptr, fields, kept, seen);
        QCOMPARE(kept, (QList<QLabel *>{total, after}));
        QVERIFY(fields.isEmpty());
    }
};

QTEST_MAIN(TestModuleHost)
#include "tst_modulehost.moc"
