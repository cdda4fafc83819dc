// The till in the main window on the screens shops have: a 1280 × 720 and a
// 1366 × 768 laptop and a 1920 × 1080 monitor, side by side in one offscreen
// display. The window opens inside its screen and keeps the size it was left
// at; every tender chip, the totals and Complete Sale stay in view without
// scrolling, the customer and payment details keep the customer and what a
// regular owes in view, and the sales rep and the voucher from a 1366 × 768
// laptop up (whole on the monitor), the cart keeps as many whole lines as that leaves (at least three
// on a 1366 × 768 laptop before the last-sale strip shows, two otherwise)
// with readable names, nothing overlaps, before and after a sale, and the
// tenders do not move when the last-sale strip shows. Pictures in light and
// dark are saved under screenshots/ next to the test program.
#include "FreshVault.h"
#include "ScreenFitCheck.h"

#include "data/VaultDatabase.h"
#include "pages/pos/PosPage.h"
#include "shell/mainwindow/MainWindow.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Theme.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QList<QSize> &screenSizes()
{
    static const QList<QSize> sizes = {{1280, 720}, {1366, 768}, {1920, 1080}};
    return sizes;
}

// Three screens side by side, as the offscreen platform reads them.
QByteArray offscreenScreens()
{
    QJsonArray screens;
    int x = 0;
    for (const QSize &size : screenSizes()) {
        screens.append(QJsonObject{{"name", QStringLiteral("%1x%2").arg(size.width()).arg(size.height())},
                                   {"x", x},
                                   {"y", 0},
                                   {"width", size.width()},
                                   {"height", size.height()},
                                   {"logicalDpi", 96},
                                   {"logicalBaseDpi", 96},
                                   {"dpr", 1}});
        x += size.width();
    }
    return QJsonDocument(QJsonObject{{"screens", screens}, {"windowFrameMargins", true}}).toJson();
}

// The cash dialog answered with an amount; every other question declined.
class CashAnswers : public FlowQuestions {
public:
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }
    std::optional<double> askNumber(QWidget *, const QString &, const QString &, const NumberLimits &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askChoice(QWidget *, const QString &, const QString &, const QStringList &,
                                     bool) override
    {
        return std::nullopt;
    }
    int runDialog(QDialog *dialog) override
    {
        auto *field = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("CashTenderedField"));
        if (!field) return QDialog::Rejected;
        field->setValue(20000);
        return QDialog::Accepted;
    }
};

// Long enough to need two lines in the cart's name column, or its tool tip.
const char *const kNames[] = {"Fresh Milk 500ml",
                              "Premium Long Grain Basmati Rice 5kg Family Pack",
                              "Sugar 2kg",
                              "Cooking Oil Sunflower 3 Litre Jerrycan",
                              "Bread White Sliced 600g",
                              "Washing Powder Lemon Fresh 1kg Economy Refill Bag"};

QRect inWindow(QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

} // namespace

class TestTillOnScreens : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<MainWindow> m_window;
    CashAnswers m_answers;

    PosPage *till() const { return static_cast<PosPage *>(m_window->page(QStringLiteral("pos"))); }
    template <class T> T *part(const QString &name) const
    {
        for (T *w : till()->findChildren<T *>())
            if (w->property("tillPart").toString() == name) return w;
        return nullptr;
    }
    QTableWidget *cart() const { return till()->findChild<QTableWidget *>(QStringLiteral("CartTable")); }

    static QScreen *screenOfSize(const QSize &size)
    {
        for (QScreen *s : QGuiApplication::screens())
            if (s->geometry().size() == size) return s;
        return nullptr;
    }

    bool openOn(QScreen *screen)
    {
        ShellSetup setup = defaultShellSetup();
        setup.lanListenAddress = setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
        setup.startupChecks = false;
        setup.backgroundStart = false;
        m_window = std::make_unique<MainWindow>(m_fresh->get(), nullptr, setup);
        m_window->setScreen(screen);
        m_window->move(screen->availableGeometry().topLeft() + QPoint(40, 30));
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    void closeWindow()
    {
        if (!m_window) return;
        m_window->hide();
        m_window.reset();
    }

    void fillCart()
    {
        for (int i = 0; i < int(std::size(kNames)); ++i)
            QVERIFY(till()->handleScannedCode(QStringLiteral("600100%1").arg(i)));
        // The regular's phone, as the cashier types it: her summary shows.
        auto *phone = part<QLineEdit>(QStringLiteral("customerPhone"));
        QVERIFY(phone);
        phone->clear();
        QTest::keyClicks(phone, QStringLiteral("0722555101"));
        QVERIFY(till()->customerMatched());
        QCOMPARE(int(till()->cartLines().size()), int(std::size(kNames)));
        for (QFrame *toast : m_window->findChildren<QFrame *>(QStringLiteral("FloatingToastCard")))
            delete toast;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The card lays itself out again for what it now shows, in as many
        // turns as its texts take to wrap: measured once nothing moves.
        const auto places = [this] {
            QList<QRect> at;
            for (const QWidget *w : till()->findChildren<QWidget *>())
                if (w->isVisible()) at << QRect(w->mapTo(m_window.get(), QPoint(0, 0)), w->size());
            return at;
        };
        QList<QRect> last;
        for (int turn = 0; turn < 50; ++turn) {
            QTest::qWait(30);
            const QList<QRect> now = places();
            if (now == last) break;
            last = now;
        }
    }

    // Geometry of the till as a person sees it.
    void checkTill(const QString &when)
    {
        const QString where = when + QStringLiteral(" at %1x%2").arg(m_window->width()).arg(m_window->height());
        const QRect area = m_window->screen()->availableGeometry();
        QVERIFY2(area.contains(m_window->frameGeometry()), qPrintable(where));
        const QRect window = m_window->rect();

        QPushButton *complete = part<QPushButton>(QStringLiteral("completeSale"));
        QPushButton *print = part<QPushButton>(QStringLiteral("completePrint"));
        QLabel *total = part<QLabel>(QStringLiteral("total"));
        QWidget *totals = total->parentWidget()->parentWidget();
        auto *details = till()->findChild<QScrollArea *>(QStringLiteral("TillDetailsScroll"));
        QWidget *cartArea = cart()->parentWidget();
        QList<QWidget *> shown{complete,
                               print,
                               totals,
                               details,
                               cartArea,
                               part<QPushButton>(QStringLiteral("hold")),
                               part<QPushButton>(QStringLiteral("drawer"))};
        if (auto *reminder = part<QFrame>(QStringLiteral("changeReminder")); reminder->isVisible())
            shown << reminder;
        for (QWidget *w : shown) {
            QVERIFY2(w->isVisibleTo(m_window.get()), qPrintable(where + QLatin1Char(' ') + w->objectName()));
            QVERIFY2(window.contains(inWindow(w)),
                     qPrintable(QStringLiteral("%1: %2 at %3,%4 %5x%6 is outside the window")
                                    .arg(where, w->metaObject()->className())
                                    .arg(inWindow(w).x())
                                    .arg(inWindow(w).y())
                                    .arg(w->width())
                                    .arg(w->height())));
        }
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                QVERIFY2(!inWindow(shown[i]).intersects(inWindow(shown[j])),
                         qPrintable(QStringLiteral("%1: %2 overlaps %3")
                                        .arg(where, shown[i]->metaObject()->className(),
                                             shown[j]->metaObject()->className())));

        // Every tender chip and both Complete buttons whole in view: nothing
        // of them to scroll to, nothing cut by the card.
        QStringList hidden;
        QList<QPushButton *> tenders = till()->findChildren<QPushButton *>(QStringLiteral("PayChipBtn"));
        tenders << complete << print;
        bool anyChip = false;
        for (QPushButton *button : tenders) {
            if (!button->isVisibleTo(m_window.get())) continue;
            anyChip = anyChip || button->objectName() == QLatin1String("PayChipBtn");
            bool cut = false;
            const QRect seen = seenPart(button, m_window.get(), &cut);
            if (seen.size() != button->size())
                hidden << QStringLiteral("%1 (%2x%3 of %4x%5 in view)")
                              .arg(button->text().trimmed())
                              .arg(seen.width())
                              .arg(seen.height())
                              .arg(button->width())
                              .arg(button->height());
        }
        QVERIFY2(anyChip, qPrintable(where));
        QVERIFY2(hidden.isEmpty(), qPrintable(where + QStringLiteral(": ") + hidden.join(QStringLiteral(", "))));

        // The customer and payment details keep in view who the customer is
        // and what they owe on every screen, and from a 1366 x 768 laptop up
        // the sales rep and the voucher as well (only the cash strip under
        // them may scroll); on the monitor they show whole.
        QList<QWidget *> kept{part<QLabel>(QStringLiteral("customerSummary"))};
        if (m_window->screen()->size().height() >= 768)
            kept << part<QComboBox>(QStringLiteral("salesRep")) << part<QLineEdit>(QStringLiteral("voucher"))
                 << part<QPushButton>(QStringLiteral("applyVoucher"));
        for (QWidget *w : std::as_const(kept)) {
            QVERIFY2(w && w->isVisible(), qPrintable(where));
            bool cut = false;
            QVERIFY2(seenPart(w, m_window.get(), &cut).size() == w->size(),
                     qPrintable(where + QStringLiteral(": ") + nameOf(w) +
                                QStringLiteral(" is not whole in view")));
        }
        for (const QString &fault : cutTextFaults(m_window.get()))
            QVERIFY2(!fault.contains(QLatin1String("Deni Owed")),
                     qPrintable(where + QStringLiteral(": ") + fault));
        if (m_window->height() >= 860)
            QVERIFY2(details->verticalScrollBar()->maximum() == 0,
                     qPrintable(where + QStringLiteral(": the details show %1 of %2 px")
                                            .arg(details->viewport()->height())
                                            .arg(details->widget()->height())));
        // The cart keeps as many whole lines as the card leaves it beside
        // those details: three at least from a 1366 x 768 laptop up while the
        // last-sale strip is hidden, two at least otherwise.
        QTableWidget *table = cart();
        const QRect viewport = table->viewport()->rect();
        const bool strip = part<QFrame>(QStringLiteral("changeReminder"))->isVisible();
        const int least = (m_window->screen()->size().height() >= 768 && !strip) ? 3 : 2;
        int whole = 0;
        while (whole < table->rowCount() &&
               viewport.contains(table->visualRect(table->model()->index(whole, 0))))
            ++whole;
        QVERIFY2(whole >= least, qPrintable(where + QStringLiteral(": %1 whole cart lines, %2 wanted (viewport %3 px)")
                                                        .arg(whole)
                                                        .arg(least)
                                                        .arg(viewport.height())));
        // Names: two lines of the font fit a line, and the whole name is in its tool tip.
        const int twoLines = 2 * table->fontMetrics().lineSpacing();
        QVERIFY2(table->rowHeight(0) >= twoLines, qPrintable(where));
        QVERIFY2(table->columnWidth(0) >= 120, qPrintable(where + QStringLiteral(": name column %1 px")
                                                                 .arg(table->columnWidth(0))));
        for (int row = 0; row < table->rowCount(); ++row)
            QVERIFY(table->item(row, 0)->toolTip().startsWith(QLatin1String(kNames[row])));
        // Totals and the buttons at their full height.
        QVERIFY2(total->height() >= total->sizeHint().height(), qPrintable(where));
        QVERIFY2(totals->height() >= totals->sizeHint().height(), qPrintable(where));
        QVERIFY2(complete->height() >= 38, qPrintable(where));
    }

    void savePicture(const QString &name)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const QString folder =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        QVERIFY(m_window->grab().save(QDir(folder).filePath(name)));
    }

private slots:
    void init()
    {
        closeWindow();
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        const QString tenant = m_fresh->get()->currentTenantId();
        for (int i = 0; i < int(std::size(kNames)); ++i) {
            InventoryItem p;
            p.id = QStringLiteral("p-%1").arg(i);
            p.tenant_id = tenant;
            p.name = QLatin1String(kNames[i]);
            p.barcode = QStringLiteral("600100%1").arg(i);
            p.unit_price = 120 + 35 * i;
            p.stock_qty = 80;
            p.tax_rate = 16;
            p.is_taxable = true;
            QVERIFY(m_fresh->get()->saveInventoryItem(p, false));
        }
        // A regular on credit, with points: the till shows what she owes.
        Customer regular;
        regular.id = QStringLiteral("c-regular");
        regular.tenant_id = tenant;
        regular.name = QStringLiteral("Wanjiku Kamau Hardware Supplies");
        regular.phone = QStringLiteral("0722 555 101");
        regular.opening_debt = 51736;
        regular.credit_limit = 100000;
        regular.loyalty_points = 240;
        QVERIFY(m_fresh->get()->saveCustomer(regular, false));
    }
    void cleanup()
    {
        closeWindow();
        m_fresh.reset();
        applyTheme(qApp, false);
    }

    void windowOpensInsideItsScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize &size : screenSizes())
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void windowOpensInsideItsScreen()
    {
        QFETCH(QSize, screen);
        QScreen *where = screenOfSize(screen);
        QVERIFY(where);
        QVERIFY(openOn(where));
        const QRect area = where->availableGeometry();
        QCOMPARE(m_window->screen(), where);
        QVERIFY2(area.contains(m_window->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(m_window->frameGeometry().x())
                                .arg(m_window->frameGeometry().y())
                                .arg(m_window->frameGeometry().width())
                                .arg(m_window->frameGeometry().height())));
        QVERIFY(m_window->frameGeometry().height() <= area.height());
        QVERIFY(m_window->minimumHeight() <= m_window->height());
        // Where the screen has room, the window keeps its usual size.
        if (area.height() > 900) QCOMPARE(m_window->size(), QSize(1360, 860));
    }

    // The size the window was left at comes back next time, within the screen.
    void windowKeepsItsSize()
    {
        QVERIFY(openOn(screenOfSize({1920, 1080})));
        m_window->resize(1500, 940);
        QCoreApplication::processEvents();
        closeWindow();
        QVERIFY(openOn(screenOfSize({1920, 1080})));
        QCOMPARE(m_window->size(), QSize(1500, 940));
        closeWindow();
        // On a smaller screen the same window is brought inside it.
        QScreen *laptop = screenOfSize({1366, 768});
        QVERIFY(openOn(laptop));
        QVERIFY(laptop->availableGeometry().contains(m_window->frameGeometry()));
    }

    void tillFits_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("dark");
        for (const QSize &size : screenSizes()) {
            QTest::addRow("%dx%d light", size.width(), size.height()) << size << false;
            QTest::addRow("%dx%d dark", size.width(), size.height()) << size << true;
        }
    }
    void tillFits()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, dark);
        applyTheme(qApp, dark);
        QVERIFY(openOn(screenOfSize(screen)));
        m_window->navigateTo(QStringLiteral("pos"));
        till()->setQuestions(&m_answers);
        const QString name =
            QStringLiteral("till-%1x%2-%3").arg(screen.width()).arg(screen.height()).arg(dark ? "dark" : "light");

        fillCart();
        checkTill(QStringLiteral("a full cart"));
        savePicture(name + QStringLiteral(".png"));
        // Where the tenders and Complete stand, in the window.
        const auto tenderPlaces = [this]() {
            QList<QRect> places;
            for (QPushButton *b : till()->findChildren<QPushButton *>(QStringLiteral("PayChipBtn")))
                if (b->isVisibleTo(m_window.get())) places << inWindow(b);
            places << inWindow(part<QPushButton>(QStringLiteral("completeSale")));
            return places;
        };
        const QList<QRect> before = tenderPlaces();

        // A cash sale leaves the last-sale banner above the next cart; the
        // tenders stay where the cashier's hand is.
        QTest::mouseClick(part<QPushButton>(QStringLiteral("completeSale")), Qt::LeftButton);
        QVERIFY(till()->cartLines().empty());
        QVERIFY(part<QFrame>(QStringLiteral("changeReminder"))->isVisible());
        fillCart();
        checkTill(QStringLiteral("after a sale"));
        savePicture(name + QStringLiteral("-after-sale.png"));
        QCOMPARE(tenderPlaces(), before);
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(offscreenScreens()) <= 0) return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    // No print system: a sale here prints nowhere and opens no drawer.
    qputenv("CUPS_SERVER", QFile::encodeName(folder.filePath(QStringLiteral("no-cups.sock"))));
    QApplication app(argc, argv);
    TestTillOnScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tillonscreens.moc"
