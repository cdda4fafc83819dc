// The keyboard after a desk's dialog, in the window the program builds: the
// desk opened from the industry hub inside the main window, an entry taken
// in, a row's action clicked and its dialog answered from the keyboard (or
// left with Esc). Once it closes the keyboard is back where it was (the
// desk's table), the window's shortcuts answer (Ctrl+K opens the quick
// launcher), and a Return from the table presses nothing: not the desk's
// own button, which answers only from the desk's form.
#include "DeskFromHub.h"
#include "DeskTyping.h"
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "ShellTestKit.h"

#include "desks/engine/DeskActionDelegate.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskSpec.h"
#include "desks/engine/DeskTableModel.h"
#include "pages/hub/IndustryHubPage.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "platform/business/BusinessTypes.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QWindow>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

int actionNamed(const DeskSpec &spec, const QString &caption)
{
    for (size_t i = 0; i < spec.actions.size(); ++i)
        if (spec.actions[i].caption.trimmed() == caption) return int(i);
    return -1;
}

// The toasts shown in `window`, "title|message", newest last.
QStringList toastsIn(QWidget *window)
{
    QStringList shown;
    for (QFrame *card : window->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"))) {
        QStringList texts;
        for (QLabel *label : card->findChildren<QLabel *>())
            if (!label->text().isEmpty()) texts << label->text();
        shown << texts.join(QLatin1Char('|'));
    }
    return shown;
}

// Answers the next modal dialog from the keyboard, where a person types:
// texts left blank get a name, Return accepts (or Esc leaves); whatever
// dialog opens after it (a confirmation, a preview) is left with Esc.
class KeyboardAnswers : public QObject {
public:
    KeyboardAnswers(bool leave) : m_leave(leave)
    {
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, [this] { answer(); });
        m_poll.start();
    }
    QStringList seen; // object names of the dialogs answered, in order

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last) return;
        m_last = modal;
        seen << modal->objectName();
        if (m_leave || modal->objectName() != QLatin1String("DeskQuestion")) {
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        for (QLineEdit *edit : modal->findChildren<QLineEdit *>())
            if (!qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) && edit->text().isEmpty()) {
                edit->setFocus();
                QTest::keyClicks(edit, QStringLiteral("Paddle 14"));
            }
        // A hammer price over the reserve; other numbers keep what they propose.
        for (QAbstractSpinBox *box : modal->findChildren<QAbstractSpinBox *>())
            if (box->text().remove(QRegularExpression(QStringLiteral("[^0-9.]"))).toDouble() == 0) {
                box->setFocus();
                box->selectAll();
                QTest::keyClicks(box, QStringLiteral("600000"));
            }
        QWidget *focus = modal->focusWidget() ? modal->focusWidget() : modal;
        QTest::keyClick(focus, Qt::Key_Return);
    }
    bool m_leave = false;
    QTimer m_poll;
    QPointer<QWidget> m_last;
};

} // namespace

class TestDeskFocusInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;

    VaultDatabase *vault() const { return m_fresh->get(); }

    // With the desk open in the window: an entry, its row's action through
    // the keyboard, then what the keyboard does. Empty when all went as it
    // should, else what did not.
    QString driveDesk(DeskDialog *desk, int action, bool leave)
    {
        typeRequiredInputs(vault(), desk, QStringLiteral("Focus"));
        QTest::mouseClick(desk->primaryButton(), Qt::LeftButton);
        if (desk->model()->rowCount() == 0)
            return QStringLiteral("no entry was taken: ") + toastsIn(m_window.get()).join(QStringLiteral("; "));
        if (desk->spec().name == QLatin1String("consignment_in_stock")) {
            // A consignor is settled only for what has sold: one of the
            // consigned goods is sold first.
            CartLine sold;
            for (const InventoryItem &item : vault()->listInventoryItems(vault()->currentTenantId(), true))
                if (item.name == QLatin1String("Focus product")) sold.item = item;
            if (sold.item.id.isEmpty()) return QStringLiteral("the consigned goods are not in the catalogue");
            sold.qty = 1;
            FinancialDocument sale;
            sale.tenant_id = vault()->currentTenantId();
            sale.currency = QStringLiteral("KES");
            sale.payment_method = QStringLiteral("Cash");
            if (!vault()->postTillSale(sale, {sold})) return QStringLiteral("the consigned goods could not be sold");
            desk->reload();
        }
        const int rowsBefore = desk->model()->rowCount();
        // The person's place: the table, its first row.
        QTableView *table = desk->table();
        const QModelIndex first = desk->model()->index(0, 0);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(first).center());
        QWidget *had = QApplication::focusWidget();
        if (had != table) return QStringLiteral("the table did not take the keyboard on a click");

        const QModelIndex cell = desk->model()->index(0, desk->model()->actionColumn());
        const QRect button = desk->actionDelegate()->buttonRect(table->visualRect(cell), cell, action);
        if (button.isEmpty()) return QStringLiteral("the row shows no such action");
        {
            KeyboardAnswers answers(leave);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button.center());
            if (answers.seen.value(0) != QLatin1String("DeskQuestion"))
                return QStringLiteral("the action asked no question: ") + answers.seen.join(QLatin1Char(','));
        }
        QTest::qWait(50);

        if (QApplication::activeWindow() != m_window.get())
            return QStringLiteral("the window is not active after the dialog");
        if (QApplication::focusWidget() != had)
            return QStringLiteral("the keyboard went to %1, not back to the table")
                .arg(QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className())
                                                 : QStringLiteral("nothing"));
        QWindow *keys = QGuiApplication::focusWindow();
        if (!keys) return QStringLiteral("no window takes the keyboard");

        // Ctrl+K opens the quick launcher (left with Esc).
        {
            KeyboardAnswers launcher(true);
            QTest::keyClick(keys, Qt::Key_K, Qt::ControlModifier);
            QTest::qWait(50);
            if (launcher.seen.isEmpty()) return QStringLiteral("Ctrl+K opened nothing");
        }
        if (QApplication::focusWidget() != had) return QStringLiteral("the launcher did not give the keyboard back");

        // A Return from the table presses nothing of the desk's.
        const QStringList toastsBefore = toastsIn(m_window.get());
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        QTest::qWait(50);
        const QStringList toastsAfter = toastsIn(m_window.get());
        for (const QString &toast : toastsAfter)
            if (!toastsBefore.contains(toast)) return QStringLiteral("Return pressed a button of the desk: ") + toast;
        if (desk->model()->rowCount() != rowsBefore) return QStringLiteral("Return took an entry in");
        return QString();
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        const QString started = startHubBusiness(*m_fresh);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        m_cloud = std::make_unique<ProcessCloud>(vault());
        m_window = showHubWindow(vault(), *m_cloud);
        QVERIFY(m_window);
    }
    void cleanup()
    {
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void keyboardComesBackAfterADeskDialog_data()
    {
        QTest::addColumn<QString>("desk");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("leave");
        QTest::addRow("consignment settle") << "consignment_in_stock" << "Settle Sold Units" << false;
        QTest::addRow("consignment settle left with Esc") << "consignment_in_stock" << "Settle Sold Units" << true;
        QTest::addRow("auction knock down") << "auction_hammer_desk" << "Knock Down" << false;
        QTest::addRow("cooperative pay farmer") << "cooperative_weighments" << "Pay Farmer" << false;
        QTest::addRow("cooperative pay farmer left with Esc") << "cooperative_weighments" << "Pay Farmer" << true;
    }
    void keyboardComesBackAfterADeskDialog()
    {
        QFETCH(QString, desk);
        QFETCH(QString, action);
        QFETCH(bool, leave);
        const DeskSpec *spec = deskNamed(desk);
        QVERIFY2(spec, qPrintable(desk));
        const int index = actionNamed(*spec, action);
        QVERIFY2(index >= 0, qPrintable(action));
        const QString failure =
            driveDeskFromHub(m_window.get(), *spec, [&](DeskDialog *open) { return driveDesk(open, index, leave); });
        QVERIFY2(failure.isEmpty(), qPrintable(desk + QStringLiteral(": ") + failure));
    }
};

QTEST_MAIN(TestDeskFocusInWindow)
#include "tst_deskfocusinwindow.moc"
