// The documents page and its billing desks together: an invoice or receipt a
// desk issues is in the page's archive as soon as the action returns (from
// the intake and from a row's second step), an action that issues nothing
// leaves the archive alone, and a key figure's breakdown lands on the settled
// documents with the search cleared.
#include "DeskTyping.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "desks/engine/DeskActionDelegate.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskTableModel.h"
#include "pages/documents/DocumentsModel.h"
#include "pages/documents/DocumentsPage.h"
#include "records/DocumentArchive.h"
#include "uikit/FlowQuestions.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Answers a row action's question by typing into its form, then OK.
class TypedAnswers : public FlowQuestions {
public:
    // Split at the first '=' only: "counted=2500000" finds the widget named counted and types
    // 2500000, and a value may itself hold further '=' signs.
    QStringList pairs; // "input=value"
    // Shows the dialog, fills it and presses OK within this one call instead of through exec(), so
    // the asking code has its answer on return. A dialog that never reaches the screen counts as
    // rejected.
    int runDialog(QDialog *dialog) override
    {
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog)) return QDialog::Rejected;
        for (const QString &pair : pairs) {
            QWidget *w = dialog->findChild<QWidget *>(pair.section(QLatin1Char('='), 0, 0));
            const QString value = pair.section(QLatin1Char('='), 1);
            if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                QTest::keyClicks(edit, value);
            } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
                spin->setFocus();
                // Without selecting first, the typed digits would be added to the number already
                // in the box.
                spin->selectAll();
                QTest::keyClicks(spin, value);
                QTest::keyClick(spin, Qt::Key_Tab);
            }
        }
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("OK")) QTest::mouseClick(b, Qt::LeftButton);
        // Takes a form that OK did not close off the screen; hiding it does not change the result
        // returned next.
        dialog->hide();
        return dialog->result();
    }
    // Yes/no questions are agreed to, while the three input questions below get nullopt, so only
    // runDialog() can supply values.
    bool askYesNo(QWidget *, const QString &, const QString &) override { return true; }
    std::optional<double> askNumber(QWidget *, const QString &, const QString &, const NumberLimits &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askChoice(QWidget *, const QString &, const QString &, const QStringList &, bool) override
    {
        return std::nullopt;
    }
};

} // namespace

class TestDocumentDesksInPage : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<DocumentsPage> m_page;
    TypedAnswers m_answers;

    VaultDatabase *vault() const { return m_fresh->get(); }

    // The archive's rows as the page holds them now, by document number.
    QStringList archived() const
    {
        // Read from the page's model and not from the vault, so the result shows whether the page
        // has caught up, not merely whether the document was stored.
        QStringList numbers;
        for (int row = 0; row < m_page->model()->rowCount(); ++row)
            if (const DocumentArchiveEntry *e = m_page->model()->entryAt(row)) numbers << e->doc_number;
        return numbers;
    }

    // Null when the desk is not declared or its window is never exposed, so callers verify it
    // before use.
    std::unique_ptr<DeskDialog> openDesk(const char *name)
    {
        const DeskSpec *spec = declaredDesk(QString::fromLatin1(name));
        if (!spec) return nullptr;
        // The page is the Qt parent, but the unique_ptr owns the desk: it goes at the end of the
        // test function, before cleanup() destroys the page, so it is deleted once.
        auto desk = std::make_unique<DeskDialog>(m_page.get(), vault(), *spec, &m_answers);
        desk->show();
        if (!QTest::qWaitForWindowExposed(desk.get())) return nullptr;
        // The gate's references as the operator types them from the paper.
        typeDeskSamples(desk.get(), *spec);
        return desk;
    }

    // The newest toast's message on the desk's window.
    static QString toastMessage(QWidget *desk)
    {
        const auto cards = desk->window()->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"));
        if (cards.isEmpty()) return {};
        QStringList texts;
        for (QLabel *label : cards.last()->findChildren<QLabel *>())
            if (!label->text().isEmpty() && label->pixmap().isNull()) texts << label->text();
        // Takes the second text on the card. value() gives an empty string when there are fewer
        // than two, so the callers' check on "Invoice " fails instead of reading past the end.
        return texts.value(1);
    }

    // The row's buttons belong to the delegate and are no widgets of their own, so the delegate is
    // asked where button `action` lies and the click goes to its centre. False when it has no
    // rectangle there.
    static bool clickRow(DeskDialog *desk, int row, int action)
    {
        QTableView *view = desk->table();
        const QModelIndex index = desk->model()->index(row, desk->model()->actionColumn());
        const QRect button = desk->actionDelegate()->buttonRect(view->visualRect(index), index, action);
        if (button.isEmpty()) return false;
        // visualRect() counts from the viewport's corner, so the click has to go to the viewport
        // and not to the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
        return true;
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY(m_fresh->open().isEmpty());
        // Pins the vault's clock, so a run does not depend on the day it is made.
        vault()->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
        m_page = std::make_unique<DocumentsPage>(vault(), nullptr);
        m_page->setQuestions(&m_answers);
        m_page->resize(1280, 800);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        m_page->refresh();
        // One TypedAnswers serves the whole run, so answers left by an earlier test are dropped
        // here.
        m_answers.pairs.clear();
    }
    void cleanup()
    {
        // The page was given a plain pointer to the vault, so it has to go first.
        m_page.reset();
        m_fresh.reset();
    }

    void intakeInvoiceIsArchivedAtOnce()
    {
        QCOMPARE(archived().size(), 0);
        auto desk = openDesk("ewaste_itad_manifests");
        QVERIFY(desk);
        QTest::keyClicks(qobject_cast<QLineEdit *>(desk->input(QStringLiteral("client"))),
                         QStringLiteral("Equity Bank Upper Hill"));
        QTest::mouseClick(desk->primaryButton(), Qt::LeftButton);
        const QString message = toastMessage(desk.get());
        QVERIFY2(message.startsWith(QStringLiteral("Invoice ")), qPrintable(message));
        // Everything after the first space is the document's number, which the archive must then
        // hold.
        const QString number = message.section(QLatin1Char(' '), 1);
        // No refresh asked of the page here: the desk's action brought it.
        QCOMPARE(archived(), QStringList{number});
        const DocumentArchiveEntry *entry = m_page->model()->entryAt(0);
        QCOMPARE(entry->doc_type, QStringLiteral("invoice"));
        QCOMPARE(entry->grand_total, 44800.0);
    }

    void secondStepInvoiceIsArchivedAtOnce()
    {
        auto desk = openDesk("cash_in_transit_manifests");
        QVERIFY(desk);
        QTest::keyClicks(qobject_cast<QLineEdit *>(desk->input(QStringLiteral("client"))),
                         QStringLiteral("Naivas Westlands"));
        QTest::mouseClick(desk->primaryButton(), Qt::LeftButton);
        // Dispatch issues nothing: the archive is as it was.
        QCOMPARE(desk->model()->rowCount(), 1);
        QCOMPARE(archived().size(), 0);
        // The answers must be in place before the click, since the row's action asks its question
        // while the click is handled.
        m_answers.pairs = {QStringLiteral("counted=2500000"), QStringLiteral("officer=Vault Officer W. Mutua")};
        QVERIFY(clickRow(desk.get(), 0, 0));
        const QString message = toastMessage(desk.get());
        QVERIFY2(message.startsWith(QStringLiteral("Invoice ")), qPrintable(message));
        QCOMPARE(archived(), QStringList{message.section(QLatin1Char(' '), 1)});
        // The invoice is for 8500, not for the 2500000 entered as counted.
        QCOMPARE(m_page->model()->entryAt(0)->grand_total, 8500.0);
    }

    // The desk embedded in the window hides the page: it reads nothing then,
    // and shows the invoice once it is back.
    void hiddenPageCatchesUpWhenShown()
    {
        m_page->hide();
        auto desk = openDesk("waste_skip_disposal");
        QVERIFY(desk);
        QTest::keyClicks(qobject_cast<QLineEdit *>(desk->input(QStringLiteral("client"))),
                         QStringLiteral("Bidco Thika Plant"));
        QTest::mouseClick(desk->primaryButton(), Qt::LeftButton);
        const QString message = toastMessage(desk.get());
        QVERIFY2(message.startsWith(QStringLiteral("Invoice ")), qPrintable(message));
        // The toast has already named an invoice, yet the hidden page's model still holds no rows.
        QCOMPARE(archived().size(), 0);
        // No refresh() here either: showing the page has to bring the row by itself, before show()
        // returns.
        m_page->show();
        QCOMPARE(archived(), QStringList{message.section(QLatin1Char(' '), 1)});
    }

    void kpiBreakdownLandsOnSettledDocuments_data()
    {
        QTest::addColumn<QString>("pageKey");
        QTest::newRow("its own page") << "documents";
        QTest::newRow("another page") << "dashboard";
        QTest::newRow("no page") << "";
    }
    void kpiBreakdownLandsOnSettledDocuments()
    {
        QFETCH(QString, pageKey);
        auto *kind = m_page->findChild<QComboBox *>(QStringLiteral("KindFilter"));
        auto *status = m_page->findChild<QComboBox *>(QStringLiteral("StatusFilter"));
        auto *search = m_page->findChild<QLineEdit *>(QStringLiteral("DocumentSearch"));
        QVERIFY(kind && status && search);
        // Both filters go to their last entry and the search gets a text, so the checks below do
        // not pass merely on the page's starting state. The three page keys, the empty one
        // included, must all end the same way.
        kind->setCurrentIndex(kind->count() - 1);
        status->setCurrentIndex(status->count() - 1);
        QTest::keyClicks(search, QStringLiteral("wanjiku"));
        m_page->showSettledFromKpi(pageKey);
        QCOMPARE(kind->currentText(), QStringLiteral("All Submenu Types"));
        QCOMPARE(status->currentText(), QStringLiteral("Paid / Finalized"));
        QCOMPARE(search->text(), QString());
    }
};

QTEST_MAIN(TestDocumentDesksInPage)
#include "tst_documentdesksinpage.moc"
