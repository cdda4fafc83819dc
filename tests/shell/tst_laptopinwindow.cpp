// The main window on the laptop screens small shops have, 1280 x 720 and
// 1366 x 768 side by side in one offscreen display, as the program builds it:
// every dialog opens inside its screen with its buttons in view, its form
// scrolling where it must and no text drawn over another; the screens of the
// verification walk fit; the wheel changes only the box the operator is in;
// a number typed as fast as a scanner types stays in its box while a scan
// from a button still reaches the till; and the till counts every click of
// a cashier with every tender in view.
#include "DeskFitCheck.h"
#include "DeskTyping.h"
#include "FreshVault.h"
#include "LayoutSettle.h"
#include "ScreenFitCheck.h"
#include "SettingsSections.h"
#include "SessionWindowKit.h"
#include "ShotFolder.h"
#include "StoredKeys.h"
#include "TestShard.h"

#include "data/VaultDatabase.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskTableModel.h"
#include "pages/accounting/AccountingDelegates.h"
#include "pages/accounting/AccountingPage.h"
#include "pages/dashboard/KpiDetailDialog.h"
#include "pages/documents/DocumentEditor.h"
#include "pages/documents/DocumentsDelegates.h"
#include "pages/documents/DocumentsModel.h"
#include "pages/interchange/QuickBooksImportDialog.h"
#include "pages/inventory/CategoryManager.h"
#include "pages/inventory/InventoryPage.h"
#include "pages/inventory/LabelStudio.h"
#include "pages/inventory/ProductEditor.h"
#include "pages/pos/CatalogueDelegates.h"
#include "pages/pos/CatalogueModel.h"
#include "pages/pos/EllipsisLabel.h"
#include "pages/pos/PosPage.h"
#include "pages/reports/ReportsPage.h"
#include "pages/reports/engine/ReportDocument.h"
#include "pages/settings/SettingsPage.h"
#include "platform/business/BusinessTypes.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/SalesSideModules.h"
#include "services/cloud/ApiClient.h"
#include "services/lan/LanCluster.h"
#include "services/lan/LanRecords.h"
#include "shell/auth/AuthWindow.h"
#include "shell/auth/EmailVerificationDialog.h"
#include "shell/mainwindow/ElidingLabel.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/modes/ScreenshotModes.h"
#include "shell/wizards/FirstLaunchWizardDialog.h"
#include "shell/wizards/InstallerWizardDialog.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Navigation.h"
#include "uikit/ScreenFit.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"
#include "uikit/help/HelpManualDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QList<QSize> &laptopSizes()
{
    static const QList<QSize> sizes = {{1280, 720}, {1366, 768}};
    return sizes;
}

// A table that must fit its view: its columns no wider than the view, and
// a heading put on two lines to make room given the height of both.
QStringList tableInViewFaults(QTableView *table)
{
    QStringList faults;
    QHeaderView *header = table->horizontalHeader();
    const int view = table->viewport()->width();
    if (header->length() > view + 1)
        faults << QStringLiteral("the columns take %1 px of a %2 px view").arg(header->length()).arg(view);
    bool twoLines = false;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        twoLines = twoLines || table->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().contains('\n');
    if (twoLines && header->height() < header->sizeHint().height())
        faults << QStringLiteral("the headings take %1 px of a %2 px header").arg(header->sizeHint().height()).arg(header->height());
    return faults;
}

// The 16:10 laptop, beside the two above for the checks that name it.
const QSize kWideLaptop(1280, 800);

QScreen *screenOfSize(const QSize &size)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->geometry().size() == size) return s;
    return nullptr;
}

QString sizeName(const QSize &size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// A dialog the size many of the program's forms ask for: taller than either laptop.
QDialog *tallForm(QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Tall Form"));
    auto *layout = new QVBoxLayout(dialog);
    auto *form = new QFormLayout;
    for (int i = 0; i < 24; ++i) {
        auto *field = new QLineEdit(dialog);
        field->setMinimumHeight(38);
        form->addRow(QStringLiteral("Field %1").arg(i + 1), field);
    }
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    dialog->setMinimumSize(900, 980);
    return dialog;
}

// A product a cashier rings up many of, with a name longer than the
// catalogue's first column on a laptop.
InventoryItem queueProduct(VaultDatabase *vault)
{
    InventoryItem item;
    item.id = QStringLiteral("p-laptop-hammer");
    item.tenant_id = vault->currentTenantId();
    item.name = QStringLiteral("Claw Hammer 16oz Fibreglass Handle");
    item.sku = QStringLiteral("HAM-16-FG");
    item.unit_price = 950;
    item.stock_qty = 400;
    return item;
}

// A product a produce buyer or a bakery keeps in grades; a list of them must
// show the longest whole.
const QString kLongestGrade = QStringLiteral("Mbuni Sun-Dried Cherry");
InventoryItem gradedProduct(VaultDatabase *vault)
{
    InventoryItem item;
    item.id = QStringLiteral("p-laptop-graded");
    item.tenant_id = vault->currentTenantId();
    item.name = QStringLiteral("Arabica Coffee Cherry");
    item.sku = QStringLiteral("ARB-CHR");
    item.unit = QStringLiteral("kg");
    item.unit_price = 120;
    item.track_inventory = true;
    for (const QString &grade : {QStringLiteral("Grade AA"), QStringLiteral("Grade AB"), QStringLiteral("Peaberry"),
                                 kLongestGrade}) {
        ProductVariant variant;
        variant.id = QStringLiteral("v-") + QString(grade).remove(QLatin1Char(' ')).toLower();
        variant.name = grade;
        variant.unit_price = 120;
        item.variants << variant;
    }
    return item;
}

// Rows in view no taller than the height every row of the table has, or
// than the text of their tallest cell needs with a cell's room above and
// below it: a row left as tall as a narrower column once made it wastes the
// few lines a laptop shows.
QStringList rowHeightFaults(const QTableView *table, const QList<int> &columns, int rowHeight)
{
    constexpr int kCellRoom = 24; // padding above and below a cell's text, and a rule
    constexpr int kSlack = 10;
    QStringList faults;
    const QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QRect at = table->visualRect(model->index(row, 0));
        if (at.bottom() < 0 || at.top() > table->viewport()->height()) continue;
        int text = 0;
        for (int column : columns) {
            const CellText cell = cellText(table, model->index(row, column));
            if (cell.text.trimmed().isEmpty()) continue;
            const QFontMetrics fm(cell.font);
            const int width = std::max(1, cell.rect.width() - 2 * 3 + 1);
            text = std::max(text, fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, cell.text).height());
        }
        const int most = std::max(rowHeight, text + kCellRoom) + kSlack;
        if (table->rowHeight(row) > most)
            faults << QStringLiteral("%1: row %2 is %3 px high for %4 px of text")
                          .arg(table->objectName())
                          .arg(row)
                          .arg(table->rowHeight(row))
                          .arg(text);
    }
    return faults;
}

} // namespace

class TestLaptopInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    // The cloud client and sync engine of the process, as main makes them
    // for a signed-in desk (its top bar then shows Cloud Sync); the client
    // points at a closed port of this computer.
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<MainWindow> m_deskWindow; // kept from one desk to the next
    std::unique_ptr<AuthWindow> m_auth;       // the sign-in window a verification dialog stands over

    // The desks take their entries in a shop of their own: the products and
    // customers they make stay out of the other checks' till and pages.
    std::unique_ptr<FreshVault<VaultDatabase>> m_deskFresh;
    std::unique_ptr<ProcessCloud> m_deskCloud;

    // The cloud of a shop, as main makes it, its client pointing at a closed
    // port of this computer.
    static std::unique_ptr<ProcessCloud> cloudOf(VaultDatabase *vault)
    {
        auto cloud = std::make_unique<ProcessCloud>(vault);
        cloud->api->setBaseUrl(QLatin1String(kPictureCloudAddress));
        return cloud;
    }

    // The session's window as the program builds it (createSessionWindow,
    // on the shop's cloud), its LAN host on loopback, without its start-up
    // checks and background start, shown on `screen`.
    bool openOn(QScreen *screen, FreshVault<VaultDatabase> *shop = nullptr, ProcessCloud *cloud = nullptr)
    {
        m_window.reset();
        m_window = openSessionWindow(shop ? shop->get() : m_fresh->get(), cloud ? *cloud : *m_cloud);
        if (!m_window) return false;
        m_window->setScreen(screen);
        m_window->move(screen->availableGeometry().topLeft());
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    // The window as it stands, in the light theme and the dark, saved as
    // `<name>-<screen>-light.png` and `-dark.png`; the light theme after.
    bool saveWindowShots(const QString &name, const QSize &screen)
    {
        QDir().mkpath(shotFolder());
        bool settled = true;
        for (const bool dark : {false, true}) {
            applyTheme(qApp, dark);
            settled = layoutSettled(m_window.get()) && settled;
            m_window->grab().save(shotFolder() + QStringLiteral("/%1-%2-%3.png")
                                                     .arg(name, sizeName(screen), dark ? "dark" : "light"));
        }
        applyTheme(qApp, false);
        return settled;
    }

    // The till on `screen` with an empty cart, settled; null when it did not open.
    PosPage *tillOn(const QSize &screen)
    {
        if (!openOn(screenOfSize(screen))) return nullptr;
        m_window->navigateTo(QStringLiteral("pos"));
        if (!layoutSettled(m_window.get())) return nullptr;
        auto *till = qobject_cast<PosPage *>(m_window->page(QStringLiteral("pos")));
        if (till) till->clearCart();
        return till;
    }

    // The sidebar's list of business modules, under its header.
    QWidget *moduleList() const
    {
        for (QWidget *w : m_window->findChildren<QWidget *>())
            if (w->property("sd_role").toString() == QLatin1String("business-modules")) return w;
        return nullptr;
    }

    // Brings up a page of the window or a dialog over it, settled; returns
    // the window to check.
    QWidget *bringUp(const QString &shown, std::unique_ptr<QDialog> *dialog)
    {
        if (shown == QLatin1String("quickbooks")) {
            dialog->reset(new QuickBooksImportDialog(m_fresh->get(), m_window.get()));
            faultsOfShown(dialog->get());
            return dialog->get();
        }
        const bool report = shown.contains(QLatin1Char(' '));
        const QString key = report ? QStringLiteral("reports") : shown;
        if (!m_window->hasPage(key)) return nullptr;
        m_window->navigateTo(key);
        if (report) {
            auto *reports = qobject_cast<ReportsPage *>(m_window->page(key));
            if (!reports) return nullptr;
            reports->selectReport(shown == QLatin1String("z report") ? kReportZ : kReportProfitLoss);
        }
        settle();
        return m_window.get();
    }

    // Waits for a page or tab just brought up to settle: it builds on its
    // first show, and what follows a build (rows arriving, columns laid out
    // again) takes turns of the event loop of its own.
    static void settle(int milliseconds = 250)
    {
        QTest::qWait(milliseconds);
        QTest::qWait(60);
    }

    // Waits until the window's layout has settled: no layout request pending
    // and a second measure of every shown widget and table column equal to
    // the first.
    static bool layoutSettled(QWidget *top)
    {
        const auto measure = [top]() {
            QString m;
            for (QWidget *w : top->findChildren<QWidget *>()) {
                if (!w->isVisible()) continue;
                const QRect g = w->geometry();
                m += QStringLiteral("%1,%2,%3,%4;").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
                if (auto *table = qobject_cast<QTableView *>(w))
                    for (int c = 0; c < table->horizontalHeader()->count(); ++c)
                        m += QString::number(table->horizontalHeader()->sectionSize(c)) + u'|';
            }
            return m;
        };
        QString last;
        return QTest::qWaitFor(
            [&]() {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                const QString now = measure();
                const bool same = now == last;
                last = now;
                return same;
            },
            10000);
    }

    // Shows the dialog over the window as the program does, waits for it to
    // settle and returns what does not fit.
    QStringList faultsOfShown(QDialog *dialog)
    {
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog)) return {QStringLiteral("the dialog never showed")};
        QTest::qWait(60);
        return screenFitFaults(dialog);
    }

    // The dialogs of the everyday screens built over the window as the
    // program builds them; null for a page or a dialog the window opens.
    std::unique_ptr<QDialog> everydayDialog(const QString &shown)
    {
        VaultDatabase *vault = m_fresh->get();
        if (shown == QLatin1String("e-mail verification")) {
            m_auth = std::make_unique<AuthWindow>(vault, m_cloud->api.get());
            return std::make_unique<EmailVerificationDialog>(
                m_auth.get(),
                QJsonObject{
                    {QStringLiteral("email"), QStringLiteral("owner@baraka-hardware.co.ke")},
                    {QStringLiteral("company_name"), QStringLiteral("Baraka Hardware & Building Supplies")}},
                QStringLiteral("123456"));
        }
        if (shown == QLatin1String("category editor"))
            return std::make_unique<CategoryManagerDialog>(vault, dialogQuestions(), true, m_window.get());
        if (shown == QLatin1String("label studio"))
            return std::make_unique<LabelStudioDialog>(vault,
                                                       vault->catalogueSnapshot(vault->currentTenantId()),
                                                       nullptr, m_window->page(QStringLiteral("inventory")));
        return nullptr;
    }

    // What a person on the laptop would find wrong with an open desk.
    static QStringList deskFaults(DeskDialog *dialog)
    {
        QWidget *top = dialog->window();
        QStringList faults = screenFitFaults(top);
        const auto keysIn = [&faults](const QString &where, const QString &text) {
            for (const QString &key : storedKeysIn(text))
                faults << QStringLiteral("%1 \"%2\" shows the stored key %3").arg(where, text, key);
        };
        // Every row of the form reads across the desk: nobody scrolls sideways
        // to reach a caption's end or the button at the end of a row.
        for (QScrollArea *scroll : top->findChildren<QScrollArea *>())
            if (scroll->isVisible() && scroll->horizontalScrollBar()->maximum() > 0)
                faults << QStringLiteral("%1: the form is %2 px wider than the desk: it scrolls sideways")
                              .arg(nameOf(scroll))
                              .arg(scroll->horizontalScrollBar()->maximum());
        keysIn(QStringLiteral("title"), dialog->windowTitle());
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->isVisible()) keysIn(QStringLiteral("label"), label->text());
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (button->isVisible()) keysIn(QStringLiteral("button"), button->text());
        for (QComboBox *combo : dialog->findChildren<QComboBox *>())
            if (combo->isVisible()) keysIn(QStringLiteral("list"), combo->currentText());
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
            if (edit->isVisible()) keysIn(QStringLiteral("field"), edit->placeholderText());
        const QAbstractItemModel *model = dialog->model();
        for (int c = 0; c < model->columnCount(); ++c)
            keysIn(QStringLiteral("column"), model->headerData(c, Qt::Horizontal).toString());
        // Every field says what it holds, in a name that shows whole; no
        // control is drawn over another, no text over a neighbour; a list of
        // a product's variants shows the longest; every row button can be
        // reached and every cell of the rows in view reads whole.
        faults << fieldNameFaults(dialog, dialog, typedFields(dialog)) << controlOverlapFaults(dialog) << textOverlapFaults(dialog)
               << variantListFaults(dialog) << formRowGapFaults(dialog) << tableReachFaults(dialog);
        QList<int> cells;
        for (int c = 0; c < int(dialog->spec().columns.size()); ++c)
            if (dialog->spec().columns[size_t(c)].choiceValues.isEmpty()) cells << c;
        faults << cellFaults(dialog->table(), cells) << rowHeightFaults(dialog->table(), cells, dialog->spec().rowHeight);
        return faults;
    }

private slots:
    void initTestCase()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        seedScreenshotWorkspace(m_fresh->get());
        m_cloud = cloudOf(m_fresh->get());
        for (const QSize &size : laptopSizes()) QVERIFY(screenOfSize(size));
    }
    void cleanup()
    {
        m_window.reset();
        m_auth.reset();
    }
    void init()
    {
        if (qstrcmp(QTest::currentTestFunction(), "desksFitTheScreen") != 0) m_deskWindow.reset();
        // Everything is measured in the theme the program starts in: its
        // style sheet sets the paddings and fonts of every control. (Applied
        // once: a new theme polishes every widget of the window again.)
        if (qApp->styleSheet().isEmpty() || isDarkTheme()) applyTheme(qApp, false);
    }
    void cleanupTestCase()
    {
        m_deskWindow.reset();
        m_deskCloud.reset();
        m_deskFresh.reset();
    }

    void dialogsFitTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("dialog");
        for (const QSize &size : laptopSizes())
            for (const char *dialog : {"tall form", "product editor", "product editor with variants",
                                       "quotation editor", "first launch wizard", "installer wizard",
                                       "sales detail", "help manual"})
                QTest::addRow("%s on %s", dialog, qPrintable(sizeName(size))) << size << QString::fromLatin1(dialog);
    }
    void dialogsFitTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, dialog);
        QVERIFY(openOn(screenOfSize(screen)));
        VaultDatabase *vault = m_fresh->get();
        std::unique_ptr<QDialog> shown;
        if (dialog == QLatin1String("tall form")) {
            shown.reset(tallForm(m_window.get()));
        } else if (dialog.startsWith(QLatin1String("product editor"))) {
            auto *page = qobject_cast<InventoryPage *>(m_window->page(QStringLiteral("inventory")));
            QVERIFY(page);
            auto *editor = new ProductEditorDialog(vault, page, nullptr);
            shown.reset(editor);
            if (dialog.endsWith(QLatin1String("variants"))) editor->variantToggle()->setChecked(true);
        } else if (dialog == QLatin1String("quotation editor")) {
            auto *editor = new DocumentEditorDialog(QStringLiteral("quote"), {}, {}, nullptr, m_window.get());
            for (int i = 0; i < 8; ++i) editor->addLine(QStringLiteral("Cement 50kg Bag, grade %1").arg(i), 4, 850, 16);
            shown.reset(editor);
        } else if (dialog == QLatin1String("first launch wizard")) {
            shown = std::make_unique<FirstLaunchWizardDialog>(vault, m_window.get());
        } else if (dialog == QLatin1String("installer wizard")) {
            shown = std::make_unique<InstallerWizardDialog>(QStringLiteral("/opt/solvanta-desk"), m_window.get());
        } else if (dialog == QLatin1String("sales detail")) {
            shown = std::make_unique<KpiDetailDialog>(1, vault, m_window.get());
        } else {
            shown = std::make_unique<HelpManualDialog>(m_window.get());
        }
        const QStringList faults = faultsOfShown(shown.get()) + textOverlapFaults(shown.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The dialog's own buttons are all in view.
        const QRect area = shown->screen()->availableGeometry();
        for (QPushButton *button : shown->findChildren<QPushButton *>()) {
            if (!button->isVisible() || button->text().trimmed().isEmpty()) continue;
            bool cut = false;
            if (seenPart(button, shown.get(), &cut).isEmpty()) continue; // scrolled with the form
            QVERIFY2(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())),
                     qPrintable(button->text()));
        }
        if (dialog == QLatin1String("tall form")) {
            // Its form scrolls; its buttons stay under it, in view.
            auto *scroll = shown->findChild<QScrollArea *>(QStringLiteral("DialogFitScroll"));
            QVERIFY(scroll);
            QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
            auto *buttons = shown->findChild<QDialogButtonBox *>();
            QVERIFY(!scroll->isAncestorOf(buttons));
            QVERIFY(buttons->isVisible());
        }
        if (auto *editor = qobject_cast<DocumentEditorDialog *>(shown.get())) {
            // Several whole lines in view, and the totals under them, as the
            // saved document will carry them.
            auto *lines = editor->findChild<QTableWidget *>(QStringLiteral("LineItems"));
            QVERIFY(lines);
            const int rowHeight = lines->verticalHeader()->defaultSectionSize();
            QVERIFY2(lines->viewport()->height() >= 4 * rowHeight,
                     qPrintable(QStringLiteral("%1 px for lines of %2").arg(lines->viewport()->height()).arg(rowHeight)));
            auto *totals = editor->findChild<QLabel *>(QStringLiteral("DocTotals"));
            QVERIFY(totals);
            bool cut = false;
            QCOMPARE(seenPart(totals, editor, &cut).size(), totals->size());
            const FinancialDocument doc = editor->document(QStringLiteral("KES"));
            const QLocale english(QLocale::English);
            QVERIFY2(totals->text().contains(english.toString(doc.grand_total, 'f', 2)), qPrintable(totals->text()));
            QVERIFY2(totals->text().contains(english.toString(doc.tax_total, 'f', 2)), qPrintable(totals->text()));
        }
        if (auto *editor = qobject_cast<ProductEditorDialog *>(shown.get())) {
            QVERIFY(editor->saveButton()->isVisible());
            if (dialog.endsWith(QLatin1String("variants"))) {
                // Every column of the variant table can be reached.
                QTableWidget *table = editor->variantTable();
                QVERIFY(table->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
                        table->horizontalHeader()->length() <= table->viewport()->width());
            }
        }
    }

    void addProductKeepsItsTitleInView_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize &size : {QSize(1366, 768), kWideLaptop}) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    // "Add Product" clicked on a laptop: the dialog, with room for the title
    // bar a window manager draws above it (the offscreen display reports
    // none), lies inside the free area, its form scrolls inside it and its
    // buttons are in view.
    void addProductKeepsItsTitleInView()
    {
        QFETCH(QSize, screen);
        QScreen *laptop = screenOfSize(screen);
        QVERIFY(laptop);
        QVERIFY(openOn(laptop));
        m_window->navigateTo(QStringLiteral("inventory"));
        settle();
        auto *page = qobject_cast<InventoryPage *>(m_window->page(QStringLiteral("inventory")));
        QVERIFY(page);
        QPushButton *add = nullptr;
        for (QPushButton *b : page->findChildren<QPushButton *>())
            if (b->isVisible() && b->text().trimmed() == QLatin1String("Add Product")) add = b;
        QVERIFY(add);
        QStringList faults;
        bool seen = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&]() {
            auto *editor = qobject_cast<ProductEditorDialog *>(QApplication::activeModalWidget());
            if (!editor || !editor->isVisible()) return;
            watch.stop();
            seen = true;
            layoutSettled(editor);
            const QRect area = laptop->availableGeometry();
            const QMargins reported = editor->windowHandle()->frameMargins();
            const int title = titleBarAllowance(editor);
            if (title < 32) faults << QStringLiteral("a title bar of %1 px is allowed for").arg(title);
            // The frame as a window manager draws it: its title bar at least
            // as tall as the allowance.
            QRect framed = editor->frameGeometry();
            framed.setHeight(framed.height() + std::max(0, title - reported.top()));
            if (editor->screen() != laptop) faults << QStringLiteral("the dialog opened on another screen");
            if (!area.contains(framed))
                faults << QStringLiteral("the dialog with its title bar (%1,%2 %3x%4) is outside the free area (%5x%6)")
                              .arg(framed.x())
                              .arg(framed.y())
                              .arg(framed.width())
                              .arg(framed.height())
                              .arg(area.width())
                              .arg(area.height());
            const QRect client(editor->mapToGlobal(QPoint(0, 0)), editor->size());
            for (QPushButton *button : {editor->saveButton()}) {
                const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
                if (!button->isVisible() || !client.contains(at) || !area.contains(at))
                    faults << QStringLiteral("\"%1\" is out of view").arg(button->text().trimmed());
            }
            // What does not fit scrolls inside the dialog, above its buttons.
            for (QScrollArea *scroll : editor->findChildren<QScrollArea *>()) {
                if (!scroll->isVisible() || !scroll->widget() ||
                    scroll->widget()->height() <= scroll->viewport()->height())
                    continue;
                if (scroll->isAncestorOf(editor->saveButton())) faults << QStringLiteral("the buttons scroll away");
                if (scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                    faults << QStringLiteral("the form is cut, not scrolled");
            }
            QDir().mkpath(shotFolder());
            for (const bool dark : {false, true}) {
                applyTheme(qApp, dark);
                layoutSettled(editor);
                editor->grab().save(shotFolder() + QStringLiteral("/add-product-%1-%2.png")
                                                       .arg(sizeName(screen), dark ? "dark" : "light"));
            }
            applyTheme(qApp, false);
            editor->reject();
        });
        watch.start();
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY2(seen, "Add Product opened no dialog");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The screens of the verification walk, on each laptop: each window and
    // dialog, with its buttons and fields, inside the screen, and every
    // caption whole in its control.
    void walkScreensFit_data()
    {
        QTest::addColumn<QSize>("screen");
        TestShard shard;
        for (const QSize &size : laptopSizes())
            if (shard.takes()) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    void walkScreensFit()
    {
        QFETCH(QSize, screen);
        QVERIFY(openOn(screenOfSize(screen)));
        // The walk's pictures stay in SOLVANTA_SHOTS_DIR when it names a
        // folder, to be looked at.
        QTemporaryDir out;
        const QString kept = qEnvironmentVariable("SOLVANTA_SHOTS_DIR");
        const QString folder = kept.isEmpty() ? out.path() : QDir(kept).filePath(sizeName(screen));
        QDir().mkpath(folder);
        QStringList faults;
        runScreenshotWalk(m_window.get(), m_fresh->get(), folder, verificationSteps(),
                          [&faults](const ScreenshotStep &step, QWidget *shown) {
                              // What the step just did (a click in a dialog,
                              // rows arriving) laid out before it is measured.
                              QTest::qWait(60);
                              if (!shown->isWindow()) shown = shown->window();
                              QStringList found = screenFitFaults(shown);
                              // Inside a dialog every text is measured against its neighbours.
                              if (qobject_cast<QDialog *>(shown)) found << textOverlapFaults(shown);
                              for (const QString &fault : std::as_const(found))
                                  faults << step.file + QStringLiteral(": ") + fault;
                          });
        faults.removeDuplicates();
        for (const QString &fault : faults) qInfo("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The pages and dialogs the walk does not stop at, on each laptop: inside
    // the window, nothing overlapping, every caption whole.
    void pagesShowWholeCaptions_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("shown");
        for (const QSize &size : laptopSizes())
            for (const char *shown : {"documents", "staff", "reports", "z report", "profit and loss", "settings",
                                      "quickbooks"})
                QTest::addRow("%s on %s", shown, qPrintable(sizeName(size))) << size << QString::fromLatin1(shown);
    }
    void pagesShowWholeCaptions()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, shown);
        QVERIFY(openOn(screenOfSize(screen)));
        std::unique_ptr<QDialog> dialog;
        QWidget *top = bringUp(shown, &dialog);
        QVERIFY(top);
        const QStringList faults = screenFitFaults(top);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        if (shown == QLatin1String("documents")) {
            // The archive shows at least five whole documents under what
            // stands above it.
            auto *list = m_window->page(shown)->findChild<QTableView *>(QStringLiteral("DocumentsTable"));
            QVERIFY(list);
            // Measured once the page has laid out what the archive's reads
            // brought in (a busy machine may take a few turns).
            QTRY_VERIFY2_WITH_TIMEOUT(list->viewport()->height() >= 5 * list->verticalHeader()->defaultSectionSize(),
                                      qPrintable(QString::number(list->viewport()->height())), 10000);
        }
    }

    // The screens a shop meets every day, on each laptop, in both themes:
    // nothing cut or elided (each text measured with its font against its
    // widget's room), no column out of view on the 1366 x 768 laptop (on the
    // 1280 x 720 one out of reach), nothing outside the screen. Their
    // pictures are kept to be looked at.
    void everydayScreensReadWhole_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("shown");
        TestShard shard;
        for (const QSize &size : laptopSizes())
            for (const char *shown :
                 {"dashboard", "documents", "staff", "till", "sidebar with modules", "wizard step 1",
                  "wizard step 2", "wizard step 3", "wizard step 4", "e-mail verification",
                  "team member editor", "category editor", "label studio"})
                if (shard.takes())
                    QTest::addRow("%s on %s", shown, qPrintable(sizeName(size)))
                        << size << QString::fromLatin1(shown);
    }
    void everydayScreensReadWhole()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, shown);
        VaultDatabase *vault = m_fresh->get();
        const QStringList modulesBefore = activeBusinessModules(vault);
        const auto restoreModules = qScopeGuard([&]() { setActiveBusinessModules(vault, modulesBefore); });
        if (shown == QLatin1String("sidebar with modules")) {
            QStringList types;
            for (const BusinessType &type : businessTypeCatalog())
                if (!type.modules.empty() && types.size() < 2) types << type.id;
            QVERIFY(setActiveBusinessModules(vault, types));
        }
        QVERIFY(openOn(screenOfSize(screen)));
        QStringList faults;
        QDir().mkpath(shotFolder());
        for (const bool dark : {false, true}) {
            applyTheme(qApp, dark);
            m_window->refreshThemeIcons();
            const QString theme = QLatin1String(dark ? "dark" : "light");
            const auto look = [&](QWidget *top) {
                settle(120);
                // The 1366 x 768 laptop shows every column; on the 1280 x 720
                // one a table may scroll sideways to its last.
                QStringList found = screenFitFaults(top) + cutTextFaults(top, screen.width() < 1366);
                if (qobject_cast<QDialog *>(top)) found << textOverlapFaults(top);
                for (const QString &fault : std::as_const(found))
                    faults << theme + QStringLiteral(": ") + fault;
                QString name = QStringLiteral("everyday-%1-%2-%3.png").arg(shown, sizeName(screen), theme);
                top->grab().save(
                    QDir(shotFolder()).filePath(name.replace(QLatin1Char(' '), QLatin1Char('-'))));
            };
            std::unique_ptr<QDialog> dialog = everydayDialog(shown);
            if (dialog) {
                dialog->show();
                QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
                look(dialog.get());
                continue;
            }
            // The dialogs the program opens modally, from a button or the menu.
            if (shown == QLatin1String("team member editor") ||
                shown.startsWith(QLatin1String("wizard step "))) {
                bool seen = false;
                auto *watch = new QTimer(m_window.get());
                watch->setInterval(20);
                connect(watch, &QTimer::timeout, m_window.get(), [&, watch]() {
                    auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                    if (!modal) return;
                    watch->stop();
                    if (auto *wizard = qobject_cast<FirstLaunchWizardDialog *>(modal))
                        while (wizard->currentStep() < shown.right(1).toInt() - 1)
                            QTest::mouseClick(wizard->nextButton(), Qt::LeftButton);
                    look(modal);
                    seen = true;
                    modal->reject();
                });
                watch->start();
                if (shown.startsWith(QLatin1String("wizard step "))) {
                    m_window->openFirstLaunchWizard();
                } else {
                    m_window->navigateTo(QStringLiteral("staff"));
                    settle();
                    QPushButton *add = nullptr;
                    for (QPushButton *b :
                         m_window->page(QStringLiteral("staff"))->findChildren<QPushButton *>())
                        if (b->text() == QLatin1String("  Team Member")) add = b;
                    QVERIFY(add);
                    add->click();
                }
                watch->deleteLater();
                QVERIFY(seen);
                continue;
            }
            const QString page = shown == QLatin1String("till") ? QStringLiteral("pos")
                                 : shown == QLatin1String("sidebar with modules")
                                     ? QStringLiteral("dashboard")
                                     : shown;
            m_window->navigateTo(page);
            settle();
            look(m_window.get());
        }
        applyTheme(qApp, false);
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // On each laptop the archive shows a document's whole number and, beside
    // its party, the date it was made; a long party name gives way first
    // (the table may scroll sideways for it).
    void documentsShowNumberAndParty_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize &size : laptopSizes()) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    void documentsShowNumberAndParty()
    {
        QFETCH(QSize, screen);
        VaultDatabase *vault = m_fresh->get();
        const QString tenant = vault->currentTenantId();
        FinancialDocument doc;
        doc.id = VaultDatabase::newUuid();
        doc.local_uuid = doc.id;
        doc.tenant_id = tenant;
        doc.doc_type = QStringLiteral("receipt");
        doc.status = QStringLiteral("paid");
        doc.doc_number = vault->nextDocumentNumber(tenant, doc.doc_type);
        doc.customer_name = QStringLiteral("Baraka Hardware & Building Supplies Ltd");
        doc.currency = QStringLiteral("KES");
        doc.subtotal = doc.grand_total = 4800;
        DocumentLineItem line;
        line.name = QStringLiteral("Cement 50 kg");
        line.qty = 4;
        line.unit_price = 1200;
        doc.line_items = {line};
        QVERIFY(vault->saveDocument(doc, false));
        QVERIFY(openOn(screenOfSize(screen)));
        m_window->navigateTo(QStringLiteral("documents"));
        settle();
        auto *table = m_window->page(QStringLiteral("documents"))->findChild<QTableView *>(QStringLiteral("DocumentsTable"));
        QVERIFY(table);
        QModelIndex number;
        for (int r = 0; r < table->model()->rowCount() && !number.isValid(); ++r)
            if (table->model()->index(r, DocumentsModel::ReferenceColumn).data().toString() == doc.doc_number)
                number = table->model()->index(r, DocumentsModel::ReferenceColumn);
        QVERIFY2(number.isValid(), qPrintable(doc.doc_number));
        const QModelIndex party = number.siblingAtColumn(DocumentsModel::PartyColumn);
        // The room each cell leaves its text, padding and margins taken off.
        const auto textRoom = [table](const QModelIndex &index, QFont font) {
            QStyleOptionViewItem option;
            option.initFrom(table->viewport());
            option.rect = table->visualRect(index);
            option.font = font;
            option.fontMetrics = QFontMetrics(font);
            option.features |= QStyleOptionViewItem::HasDisplay;
            option.text = index.data().toString();
            option.widget = table;
            return DocumentPartyDelegate::textRoom(option);
        };
        // The number as the style draws it: its text rectangle, less the
        // margins the style keeps either side of the text.
        const QFont numberFont = qvariant_cast<QFont>(number.data(Qt::FontRole)).resolve(table->font());
        QStyleOptionViewItem numberOption;
        numberOption.initFrom(table->viewport());
        numberOption.rect = table->visualRect(number);
        numberOption.font = numberFont;
        numberOption.fontMetrics = QFontMetrics(numberFont);
        numberOption.features |= QStyleOptionViewItem::HasDisplay;
        numberOption.text = doc.doc_number;
        numberOption.widget = table;
        const int numberRoom =
            table->style()->subElementRect(QStyle::SE_ItemViewItemText, &numberOption, table).width() -
            2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        QVERIFY2(QFontMetrics(numberFont).horizontalAdvance(doc.doc_number) <= numberRoom,
                 qPrintable(QStringLiteral("%1 in %2 px").arg(doc.doc_number).arg(numberRoom)));
        const QString partyText = party.data().toString();
        const QString date = partyText.section(QStringLiteral("  ·  "), -1);
        const QString shown =
            DocumentPartyDelegate::shownText(partyText, QFontMetrics(table->font()), textRoom(party, table->font()));
        QVERIFY2(shown.endsWith(QStringLiteral("  ·  ") + date), qPrintable(shown));
        QVERIFY2(shown.startsWith(QStringLiteral("Baraka Hard")), qPrintable(shown));
        QDir().mkpath(shotFolder());
        for (const bool dark : {false, true}) {
            applyTheme(qApp, dark);
            settle(60);
            m_window->grab().save(shotFolder() + QStringLiteral("/documents-archive-%1-%2.png")
                                                     .arg(sizeName(screen), dark ? "dark" : "light"));
        }
        applyTheme(qApp, false);
    }

    // After a part payment the archive shows the document's total and its
    // balance whole (the balance under the total when the column is narrow),
    // with its row buttons in reach.
    void documentsReadWholeAfterAPartPayment_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize &size : laptopSizes()) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    void documentsReadWholeAfterAPartPayment()
    {
        QFETCH(QSize, screen);
        VaultDatabase *vault = m_fresh->get();
        const QString tenant = vault->currentTenantId();
        FinancialDocument doc;
        doc.id = VaultDatabase::newUuid();
        doc.local_uuid = doc.id;
        doc.tenant_id = tenant;
        doc.doc_type = QStringLiteral("invoice");
        doc.status = QStringLiteral("sent");
        doc.doc_number = vault->nextDocumentNumber(tenant, doc.doc_type);
        doc.customer_name = QStringLiteral("Mwangi Construction");
        doc.currency = QStringLiteral("KES");
        DocumentLineItem line;
        line.name = QStringLiteral("Roofing Sheets 3 m");
        line.qty = 14;
        line.unit_price = 1015;
        doc.line_items = {line};
        doc.subtotal = doc.grand_total = 14210;
        QVERIFY(vault->saveDocument(doc, false));
        QVERIFY(vault->applyDocumentPayment(tenant, doc.local_uuid, QStringLiteral("Cash"), QString(), 5000));
        QVERIFY(openOn(screenOfSize(screen)));
        m_window->navigateTo(QStringLiteral("documents"));
        QVERIFY(layoutSettled(m_window.get()));
        auto *table =
            m_window->page(QStringLiteral("documents"))->findChild<QTableView *>(QStringLiteral("DocumentsTable"));
        QVERIFY(table);
        QModelIndex amount;
        for (int r = 0; r < table->model()->rowCount() && !amount.isValid(); ++r)
            if (table->model()->index(r, DocumentsModel::ReferenceColumn).data().toString() == doc.doc_number)
                amount = table->model()->index(r, DocumentsModel::AmountColumn);
        QVERIFY(amount.isValid());
        QCOMPARE(amount.data().toString(), QStringLiteral("KES 14,210.00 (Bal: 9,210.00)"));
        table->scrollTo(amount);
        QVERIFY(layoutSettled(m_window.get()));
        QStringList faults;
        // Each line of the amount as drawn fits its cell's text room.
        const QFont font = qvariant_cast<QFont>(amount.data(Qt::FontRole)).resolve(table->font());
        const CellText cell = cellText(table, amount);
        const int room = cell.rect.width() - 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        const QString shown = DocumentAmountDelegate::shownText(cell.text, QFontMetrics(font), room);
        for (const QString &part : shown.split(QChar(QChar::LineSeparator)))
            if (QFontMetrics(font).horizontalAdvance(part) > room)
                faults << QStringLiteral("\"%1\" needs %2 px, has %3").arg(part).arg(QFontMetrics(font).horizontalAdvance(part)).arg(room);
        // (The style's text rectangle is one line high; the row is the cell's height.)
        const int rowHeight = table->visualRect(amount).height();
        if (shown.count(QChar(QChar::LineSeparator)) * QFontMetrics(font).lineSpacing() + QFontMetrics(font).height() >
            rowHeight - 4)
            faults << QStringLiteral("\"%1\" is taller than its row (%2 px)").arg(shown).arg(rowHeight);
        faults << tableCutFaults(table, screen.width() < 1366) << screenFitFaults(m_window.get());
        QVERIFY(saveWindowShots(QStringLiteral("documents-part-paid"), screen));
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The archive of a shop that orders, quotes and bills, on each laptop:
    // an LPO's Receive (GRN) and To Bill, a quotation's To Invoice and an
    // invoice's Pay with its other buttons, every one in reach and whole,
    // with no sideways scroll on the 1366-wide laptop.
    void documentsRowButtonsInReach_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize &size : laptopSizes()) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    void documentsRowButtonsInReach()
    {
        QFETCH(QSize, screen);
        VaultDatabase *vault = m_fresh->get();
        const QString tenant = vault->currentTenantId();
        QStringList numbers;
        for (const auto &[kind, status, party] :
             {std::tuple{"purchase_order", "sent", "Bamburi Cement Distributors Ltd"},
              std::tuple{"quote", "sent", "Mwangi Construction"}, std::tuple{"invoice", "sent", "Mwangi Construction"}}) {
            FinancialDocument doc;
            doc.id = VaultDatabase::newUuid();
            doc.local_uuid = doc.id;
            doc.tenant_id = tenant;
            doc.doc_type = QLatin1String(kind);
            doc.status = QLatin1String(status);
            doc.doc_number = vault->nextDocumentNumber(tenant, doc.doc_type);
            doc.customer_name = QLatin1String(party);
            doc.currency = QStringLiteral("KES");
            DocumentLineItem line;
            line.name = QStringLiteral("Cement 50 kg");
            line.qty = 40;
            line.unit_price = 795;
            doc.line_items = {line};
            doc.subtotal = doc.grand_total = 31800;
            QVERIFY(vault->saveDocument(doc, false));
            numbers << doc.doc_number;
        }
        QVERIFY(openOn(screenOfSize(screen)));
        m_window->navigateTo(QStringLiteral("documents"));
        QVERIFY(layoutSettled(m_window.get()));
        auto *table =
            m_window->page(QStringLiteral("documents"))->findChild<QTableView *>(QStringLiteral("DocumentsTable"));
        QVERIFY(table);
        auto *actions = qobject_cast<DocumentActionsDelegate *>(table->itemDelegateForColumn(DocumentsModel::ActionsColumn));
        QVERIFY(actions);
        QStringList faults = tableCutFaults(table, screen.width() < 1366);
        QStringList captions;
        for (const QString &number : std::as_const(numbers)) {
            QModelIndex row;
            for (int r = 0; r < table->model()->rowCount() && !row.isValid(); ++r)
                if (table->model()->index(r, DocumentsModel::ReferenceColumn).data().toString() == number)
                    row = table->model()->index(r, DocumentsModel::ActionsColumn);
            QVERIFY2(row.isValid(), qPrintable(number));
            table->scrollTo(row);
            QVERIFY(layoutSettled(m_window.get()));
            const QRect cell = table->visualRect(row);
            for (const QVariant &v : row.data(DocumentsModel::ActionsRole).toList()) {
                const int action = v.toInt();
                const QString caption = DocumentActionsDelegate::buttonText(action).trimmed();
                captions << caption;
                const QRect button = actions->buttonRect(cell, row, action);
                if (!cell.contains(button) || !table->viewport()->rect().contains(button))
                    faults << QStringLiteral("%1: \"%2\" lies outside its cell or the table's view")
                                  .arg(number, caption.isEmpty() ? DocumentActionsDelegate::tooltip(action) : caption);
            }
        }
        // The captions the operator reads on the order, the quotation and the invoice.
        for (const char *caption : {"Receive (GRN)", "To Bill", "To Invoice", "Pay"})
            QVERIFY2(captions.contains(QLatin1String(caption)), caption);
        QVERIFY(saveWindowShots(QStringLiteral("documents-row-buttons"), screen));
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The settings' device table on each laptop: every device the till
    // found is in view with its name, category, connection, model and
    // address whole, without scrolling sideways or inside the table.
    void settingsDevicesReadWhole_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize &size : laptopSizes()) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    void settingsDevicesReadWhole()
    {
        QFETCH(QSize, screen);
        QVERIFY(openOn(screenOfSize(screen)));
        m_window->navigateTo(QStringLiteral("settings"));
        auto *settings = qobject_cast<SettingsPage *>(m_window->page(QStringLiteral("settings")));
        QVERIFY(settings);
        QVERIFY(openSettingsSection(settings, SettingsPage::HardwareSection));
        QVERIFY(layoutSettled(m_window.get()));
        QTableWidget *table = nullptr;
        for (QTableWidget *t : settings->findChildren<QTableWidget *>())
            if (t->isVisible() && t->horizontalHeaderItem(0) &&
                t->horizontalHeaderItem(0)->text() == QLatin1String("Detected Device"))
                table = t;
        QVERIFY(table);
        QVERIFY(table->rowCount() >= 2);
        QStringList faults;
        const auto measure = [&](const QString &theme) {
            for (const QString &fault : tableCutFaults(table)) faults << theme + fault;
            for (int row = 0; row < table->rowCount(); ++row) {
                const QRect at = table->visualRect(table->model()->index(row, 0));
                if (at.top() < 0 || at.bottom() > table->viewport()->height())
                    faults << theme + QStringLiteral("device row %1 (%2) is not wholly in the table's view")
                                          .arg(row)
                                          .arg(table->item(row, 0)->text());
                for (int c = 0; c < table->columnCount(); ++c) {
                    const CellText cell = cellText(table, table->model()->index(row, c));
                    if (cell.text.trimmed().isEmpty()) continue;
                    const QString fault = cellTextFault(cell);
                    if (!fault.isEmpty()) faults << theme + fault;
                    // Its lines as the cell lays them out, inside the theme's
                    // padding (14 px either side, 8 above and below) and the
                    // style's margins: none given way to an ellipsis.
                    const QFontMetrics fm(cell.font);
                    const int room = table->columnWidth(c) - 2 * 14 - 8;
                    const int high = fm.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, cell.text).height();
                    if (high > table->rowHeight(row) - 2 * 8)
                        faults << theme + QStringLiteral("\"%1\" takes %2 px of lines in a row of %3 px")
                                              .arg(cell.text)
                                              .arg(high)
                                              .arg(table->rowHeight(row));
                }
            }
        };
        // In the theme the window opened in, then in each theme as switched to.
        measure(QString());
        QDir().mkpath(shotFolder());
        for (const bool dark : {false, true}) {
            applyTheme(qApp, dark);
            QVERIFY(layoutSettled(m_window.get()));
            measure(dark ? QStringLiteral("dark: ") : QStringLiteral("light: "));
            m_window->grab().save(shotFolder() + QStringLiteral("/settings-devices-%1-%2.png")
                                                     .arg(sizeName(screen), dark ? "dark" : "light"));
        }
        applyTheme(qApp, false);
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A second terminal waiting on the host: its row and its Approve button
    // are in view on the devices page's network tab, with no sideways scroll.
    void pendingTerminalInReach_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize &size : laptopSizes()) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    void pendingTerminalInReach()
    {
        QFETCH(QSize, screen);
        VaultDatabase *vault = m_fresh->get();
        const std::vector<LanTerminalRecord> before = loadLanTerminals(vault);
        const auto restore = qScopeGuard([&]() { saveLanTerminals(vault, before); });
        LanTerminalRecord second;
        second.terminal_id = QStringLiteral("term-counter-2");
        second.terminal_name = QStringLiteral("COUNTER-2-LAPTOP");
        second.service_point = QStringLiteral("Counter 2 / Hardware Yard");
        second.operator_name = QStringLiteral("Wanjiru Kamau");
        second.role_slug = QStringLiteral("cashier");
        second.ip_address = QStringLiteral("192.168.1.23");
        QVERIFY(saveLanTerminals(vault, {second}));
        QVERIFY(openOn(screenOfSize(screen)));
        if (!m_window->hasPage(QStringLiteral("devices"))) QSKIP("the page is not built");
        m_window->navigateTo(QStringLiteral("devices"));
        QWidget *page = m_window->page(QStringLiteral("devices"));
        auto *segments = page->findChild<SegmentedBar *>();
        QVERIFY(segments);
        QVERIFY(layoutSettled(m_window.get()));
        const int network = segments->segmentCount() - 1;
        QCOMPARE(segments->segmentLabel(network).contains(QLatin1String("LAN")), true);
        QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentBox(network).center().toPoint());
        QCOMPARE(segments->currentIndex(), network);
        QVERIFY(layoutSettled(m_window.get()));
        QTableWidget *terminals = nullptr;
        for (QTableWidget *t : page->findChildren<QTableWidget *>())
            if (t->horizontalHeaderItem(0) && t->horizontalHeaderItem(0)->text() == QLatin1String("TERMINAL")) terminals = t;
        QVERIFY(terminals);
        QCOMPARE(terminals->rowCount(), 1);
        QPushButton *approve = nullptr;
        if (QWidget *cell = terminals->cellWidget(0, 5))
            for (QPushButton *b : cell->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("Approve")) approve = b;
        QVERIFY(approve);
        QStringList faults = tableCutFaults(terminals, false);
        bool cut = false;
        const QRect seen = seenPart(approve, m_window.get(), &cut);
        if (seen != QRect(approve->mapToGlobal(QPoint(0, 0)), approve->size()))
            faults << QStringLiteral("the Approve button shows %1 x %2 of %3 x %4 px without scrolling")
                          .arg(seen.width()).arg(seen.height()).arg(approve->width()).arg(approve->height());
        QVERIFY(saveWindowShots(QStringLiteral("devices-pending-terminal"), screen));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // Approving it from there approves it.
        QTest::mouseClick(approve, Qt::LeftButton);
        QCOMPARE(loadLanTerminals(vault).front().status, QStringLiteral("approved"));
    }

    // A desk's long title reads whole in the top bar on each laptop, on two
    // lines where one has no room, every line inside the title's room.
    void deskTitlesReadWhole_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("title");
        for (const QSize &size : laptopSizes())
            for (const char *title : {"Multi-Component Product Kits, Gift Hampers & POS Bundles (KIT)",
                                      "Lipa Pole Pole / Lipa Mdogo Mdogo — Customer Layaway & Installments"})
                QTest::addRow("%s on %s", title, qPrintable(sizeName(size))) << size << QString::fromUtf8(title);
    }
    void deskTitlesReadWhole()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, title);
        QVERIFY(openOn(screenOfSize(screen)));
        m_window->navigateTo(QStringLiteral("dashboard"));
        auto *label = dynamic_cast<TitleLabel *>(m_window->findChild<QLabel *>(QStringLiteral("PageTitleLabel")));
        QVERIFY(label);
        label->setTitle(title);
        QVERIFY(layoutSettled(m_window.get()));
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.join(QLatin1Char(' ')), title);
        const QFontMetrics metrics(label->font());
        for (const QString &line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(),
                     qPrintable(QStringLiteral("\"%1\" in %2 px").arg(line).arg(label->contentsRect().width())));
        QVERIFY2(lines.size() * metrics.lineSpacing() <= label->contentsRect().height(),
                 qPrintable(QStringLiteral("%1 lines in %2 px").arg(lines.size()).arg(label->contentsRect().height())));
        QStringList faults = screenFitFaults(m_window.get());
        QDir().mkpath(shotFolder());
        m_window->grab().save(shotFolder() + QStringLiteral("/desk-title-%1-%2.png")
                                                 .arg(sizeName(screen), title.left(8).replace(u' ', u'-')));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The till's toasts after an item and after a sale, short and of five
    // lines, on each laptop: none is drawn over the cart or its totals.
    void tillToastsKeepOffTheCart_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize &size : laptopSizes()) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    void tillToastsKeepOffTheCart()
    {
        QFETCH(QSize, screen);
        VaultDatabase *vault = m_fresh->get();
        InventoryItem hammer = queueProduct(vault);
        QVERIFY(vault->saveInventoryItem(hammer, false));
        const auto retire = qScopeGuard([&]() {
            hammer.is_active = false;
            vault->saveInventoryItem(hammer, false);
        });
        PosPage *till = tillOn(screen);
        QVERIFY(till);
        auto *table = till->findChild<QTableView *>(QStringLiteral("CatalogueTable"));
        QVERIFY(table);
        QModelIndex add;
        for (int row = 0; row < table->model()->rowCount() && !add.isValid(); ++row) {
            const QModelIndex cell = table->model()->index(row, CatalogueModel::ActionColumn);
            if (cell.data(CatalogueModel::ProductIdRole).toString() == hammer.id) add = cell;
        }
        QVERIFY(add.isValid());
        table->scrollTo(add);
        QVERIFY(layoutSettled(m_window.get()));
        auto *delegate = qobject_cast<AddButtonDelegate *>(table->itemDelegateForColumn(CatalogueModel::ActionColumn));
        QVERIFY(delegate);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, delegate->buttonRect(table->visualRect(add), add).center());
        QTRY_VERIFY(!till->cartLines().empty());
        QVERIFY(layoutSettled(m_window.get()));
        // What the cashier reads: the cart, and the panel of its totals.
        QList<QPair<QString, QRect>> kept;
        const auto keep = [&](const QString &name, QWidget *w) {
            if (w && w->isVisible()) kept << qMakePair(name, QRect(w->mapTo(m_window.get(), QPoint(0, 0)), w->size()));
        };
        keep(QStringLiteral("the cart"), till->findChild<QTableWidget *>(QStringLiteral("CartTable")));
        for (QLabel *label : till->findChildren<QLabel *>())
            if (label->text() == QLatin1String("Total Due") && label->isVisible())
                for (QWidget *up = label->parentWidget(); up && up != till; up = up->parentWidget())
                    if (up->objectName() == QLatin1String("SubtlePanel")) {
                        keep(QStringLiteral("the totals"), up);
                        break;
                    }
        QCOMPARE(kept.size(), 2);
        QStringList faults;
        const auto toastFaults = [&](const QString &title, const QString &message, bool warning) {
            showToast(till, title, message, warning);
            QVERIFY(layoutSettled(m_window.get()));
            for (QWidget *card : m_window->findChildren<QWidget *>(QStringLiteral("FloatingToastCard"))) {
                if (!card->isVisible()) continue;
                const QRect at(card->mapTo(m_window.get(), QPoint(0, 0)), card->size());
                for (const auto &[name, rect] : std::as_const(kept))
                    if (at.intersects(rect))
                        faults << QStringLiteral("the toast \"%1\" is drawn over %2").arg(title, name);
            }
        };
        toastFaults(QStringLiteral("Scanned Item Added"), hammer.name, false);
        toastFaults(QStringLiteral("Sale completed"),
                    QStringLiteral("RCP-202701-0042 · KES 950.00 by Cash\nChange: KES 50.00\nReceipt printed\n"
                                   "Cash drawer did not open: the drawer's port is not answering\n"
                                   "Check the cable, then open it from Cash Drawer, Mid-Shift Safe Drops & Petty Cash"),
                    true);
        QVERIFY(saveWindowShots(QStringLiteral("till-toasts"), screen));
        till->clearCart();
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The till on each laptop through a day's tenders: choosing a tender
    // moves no chip and no Complete button; after a cash sale of a large
    // total its strip reads every figure it shows whole, with the total and
    // the change to give among them.
    void tillTendersKeepTheirPlace_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize &size : laptopSizes()) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    void tillTendersKeepTheirPlace()
    {
        QFETCH(QSize, screen);
        VaultDatabase *vault = m_fresh->get();
        InventoryItem hammer = queueProduct(vault);
        QVERIFY(vault->saveInventoryItem(hammer, false));
        const auto retire = qScopeGuard([&]() {
            hammer.is_active = false;
            vault->saveInventoryItem(hammer, false);
        });
        PosPage *till = tillOn(screen);
        QVERIFY(till);
        const auto tillPart = [till](const char *name) -> QWidget * {
            for (QWidget *w : till->findChildren<QWidget *>())
                if (w->property("tillPart").toString() == QLatin1String(name)) return w;
            return nullptr;
        };
        QMap<QString, QPushButton *> chips;
        for (QPushButton *b : till->findChildren<QPushButton *>(QStringLiteral("PayChipBtn")))
            if (b->isVisibleTo(till)) chips.insert(b->property("payMethod").toString(), b);
        for (const char *method : {"Cash", "M-Pesa Manual", "Card", "Credit"})
            QVERIFY2(chips.contains(QLatin1String(method)), method);
        QList<QWidget *> pressed{tillPart("completeSale"), tillPart("completePrint")};
        for (QPushButton *chip : std::as_const(chips)) pressed << chip;
        const auto where = [&]() {
            QMap<QString, QRect> at;
            for (QWidget *w : std::as_const(pressed)) at.insert(nameOf(w), QRect(w->mapTo(m_window.get(), QPoint(0, 0)), w->size()));
            return at;
        };
        // Twelve hammers in the cart, a total in five figures.
        for (int i = 0; i < 12; ++i) QVERIFY(till->handleScannedCode(hammer.sku));
        QVERIFY(layoutSettled(m_window.get()));
        QTest::mouseClick(chips.value(QStringLiteral("Cash")), Qt::LeftButton);
        QVERIFY(layoutSettled(m_window.get()));
        const QMap<QString, QRect> onCash = where();
        QStringList moved;
        for (const char *method : {"M-Pesa Manual", "Card", "Credit", "Cash"}) {
            QTest::mouseClick(chips.value(QLatin1String(method)), Qt::LeftButton);
            QVERIFY(layoutSettled(m_window.get()));
            const QMap<QString, QRect> now = where();
            for (auto it = onCash.cbegin(); it != onCash.cend(); ++it)
                if (now.value(it.key()) != it.value())
                    moved << QStringLiteral("choosing %1 moves %2 from y %3 to y %4")
                                 .arg(QLatin1String(method), it.key())
                                 .arg(it.value().y())
                                 .arg(now.value(it.key()).y());
        }
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QLatin1Char('\n'))));

        // The cash sale, paid with the next thousand up: the cashier confirms
        // the cash dialog.
        const double due = till->amountDue();
        QVERIFY(due > 10000);
        const double paid = std::ceil(due / 1000) * 1000 + 1000;
        const QLocale english(QLocale::English);
        const QString total = QStringLiteral("Total: KES ") + english.toString(due, 'f', 2);
        const QString change = QStringLiteral("GIVE CHANGE: KES ") + english.toString(paid - due, 'f', 2);
        auto *watch = new QTimer(m_window.get());
        watch->setInterval(20);
        connect(watch, &QTimer::timeout, m_window.get(), [watch, paid]() {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QLatin1String("CashTenderDialog")) return;
            watch->stop();
            auto *field = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("CashTenderedField"));
            if (field) field->setValue(paid);
            for (QPushButton *b : dialog->findChildren<QPushButton *>(QStringLiteral("AccentBtn")))
                QTest::mouseClick(b, Qt::LeftButton);
        });
        watch->start();
        QTest::mouseClick(qobject_cast<QPushButton *>(tillPart("completeSale")), Qt::LeftButton);
        watch->stop();
        watch->deleteLater();
        QTRY_VERIFY(till->cartLines().empty());
        QVERIFY(layoutSettled(m_window.get()));
        auto *strip = dynamic_cast<EllipsisLabel *>(tillPart("changeReminderText"));
        QVERIFY(strip);
        QVERIFY(strip->isVisible());
        QVERIFY2(strip->text().contains(total), qPrintable(strip->text()));
        const QString shown = strip->shownText();
        QVERIFY2(strip->fontMetrics().horizontalAdvance(shown) <= strip->contentsRect().width(), qPrintable(shown));
        // What it shows are whole parts of the sentence, the total and the change among them.
        const QStringList parts = strip->text().split(QStringLiteral("  ·  "));
        for (const QString &part : shown.split(QStringLiteral("  ·  ")))
            QVERIFY2(parts.contains(part), qPrintable(QStringLiteral("\"%1\" of \"%2\"").arg(part, shown)));
        QVERIFY2(shown.contains(total), qPrintable(shown));
        QVERIFY2(shown.contains(change), qPrintable(shown));
        // And no tender stays where it moved for the sale.
        QCOMPARE(where(), onCash);

        QVERIFY(saveWindowShots(QStringLiteral("till-after-cash-sale"), screen));
    }

    // The expense form opened from the accounting page, on each laptop:
    // inside its screen, every field named whole, no text cut or drawn over another.
    void expenseFormFits_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize &size : laptopSizes()) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    void expenseFormFits()
    {
        QFETCH(QSize, screen);
        QVERIFY(openOn(screenOfSize(screen)));
        if (!m_window->hasPage(QStringLiteral("accounting"))) QSKIP("the page is not built");
        m_window->navigateTo(QStringLiteral("accounting"));
        QVERIFY(layoutSettled(m_window.get()));
        QPushButton *add = nullptr;
        for (QPushButton *b : m_window->page(QStringLiteral("accounting"))->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("  Expense")) add = b;
        QVERIFY(add);
        QStringList faults;
        bool seen = false;
        QDir().mkpath(shotFolder());
        auto *watch = new QTimer(m_window.get());
        watch->setInterval(20);
        connect(watch, &QTimer::timeout, m_window.get(), [&, watch]() {
            auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!form) return;
            watch->stop();
            for (const bool dark : {false, true}) {
                applyTheme(qApp, dark);
                if (!layoutSettled(form)) faults << QStringLiteral("the form never settled");
                const QString theme = QLatin1String(dark ? "dark" : "light");
                for (const QString &fault : screenFitFaults(form) + cutTextFaults(form) + textOverlapFaults(form) +
                                                controlOverlapFaults(form))
                    faults << theme + QStringLiteral(": ") + fault;
                form->grab().save(shotFolder() + QStringLiteral("/expense-form-%1-%2.png").arg(sizeName(screen), theme));
            }
            applyTheme(qApp, false);
            seen = true;
            form->reject();
        });
        watch->start();
        add->click();
        watch->deleteLater();
        QVERIFY(seen);
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Every page of the program and every tab of it, on each laptop: inside
    // the window, nothing overlapping, every caption whole.
    void everyPageAndTabFits_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("page");
        TestShard shard;
        for (const QSize &size : laptopSizes())
            for (const PageEntry &entry : shellPages())
                if (shard.takes())
                    QTest::addRow("%s on %s", qPrintable(entry.key), qPrintable(sizeName(size))) << size << entry.key;
    }
    void everyPageAndTabFits()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, page);
        QVERIFY(openOn(screenOfSize(screen)));
        if (!m_window->hasPage(page)) QSKIP("the page is not built");
        m_window->navigateTo(page);
        settle();
        QStringList faults;
        // With SOLVANTA_SHOTS_DIR naming a folder, each page and tab is kept
        // there as a picture, to be looked at.
        const QString kept = qEnvironmentVariable("SOLVANTA_SHOTS_DIR");
        const auto look = [&](const QString &where) {
            for (const QString &fault : screenFitFaults(m_window.get())) faults << where + QStringLiteral(": ") + fault;
            if (kept.isEmpty()) return;
            QDir().mkpath(kept);
            QString name = where + QLatin1Char('-') + sizeName(screen);
            name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9x-]+")), QStringLiteral("_"));
            m_window->grab().save(QDir(kept).filePath(name + QStringLiteral(".png")));
        };
        look(page);
        QWidget *shown = m_window->page(page);
        QVERIFY(shown);
        // Each tab of a row of tabs in turn, then back to the one it showed.
        const auto walkTabs = [&](auto *tabs, int count, auto shows, auto label) {
            if (!tabs->isVisible()) return;
            const int first = tabs->currentIndex();
            for (int i = 0; i < count; ++i) {
                if (!shows(i) || i == first) continue;
                tabs->setCurrentIndex(i);
                settle(120);
                look(page + QStringLiteral(" / ") + label(i));
            }
            tabs->setCurrentIndex(first);
        };
        for (SegmentedBar *tabs : shown->findChildren<SegmentedBar *>())
            walkTabs(tabs, tabs->segmentCount(), [tabs](int i) { return tabs->isSegmentVisible(i); },
                     [tabs](int i) { return tabs->segmentLabel(i); });
        for (QTabWidget *tabs : shown->findChildren<QTabWidget *>())
            walkTabs(tabs, tabs->count(), [tabs](int i) { return tabs->isTabVisible(i); },
                     [tabs](int i) { return tabs->tabText(i); });
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // On either laptop the sidebar shows the management pages without
    // scrolling: the business modules fold under their header, by mouse or
    // keyboard, and the window opens again as the user left them.
    void sidebarKeepsManagementInView_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize &size : laptopSizes()) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    void sidebarKeepsManagementInView()
    {
        QFETCH(QSize, screen);
        // A shop with three business types: their modules would fill the sidebar.
        VaultDatabase *vault = m_fresh->get();
        const QStringList before = activeBusinessModules(vault);
        QStringList types;
        for (const BusinessType &type : businessTypeCatalog())
            if (!type.modules.empty() && types.size() < 3) types << type.id;
        QVERIFY(setActiveBusinessModules(vault, types));
        const auto restore = qScopeGuard([&]() { setActiveBusinessModules(vault, before); });
        QVERIFY(openOn(screenOfSize(screen)));
        m_window->navigateTo(QStringLiteral("dashboard"));
        QTest::qWait(100);
        auto *fold = m_window->findChild<QAbstractButton *>(QStringLiteral("ModuleSectionFold"));
        QVERIFY(fold);
        QVERIFY(fold->isVisible());
        const auto inView = [this](const QString &key) {
            SidebarNavItem *item = m_window->navItem(key);
            if (!item || !item->isVisible()) return false;
            bool cut = false;
            const QRect seen = seenPart(item, m_window.get(), &cut);
            return seen.size() == item->size();
        };
        auto *modules = moduleList();
        QVERIFY(modules);
        const bool startedOpen = modules->isVisible();
        if (startedOpen) {
            // Open, the list may push the pages below it down; folded they are in view.
            QVERIFY(fold->focusPolicy() & Qt::TabFocus);
            fold->setFocus();
            QTest::keyClick(fold, Qt::Key_Space);
            QTRY_VERIFY(!modules->isVisible());
        }
        QTest::qWait(50);
        QVERIFY(inView(QStringLiteral("accounting")));
        QVERIFY(inView(QStringLiteral("reports")));
        // The next window keeps the fold.
        QVERIFY(openOn(screenOfSize(screen)));
        modules = moduleList();
        QVERIFY(modules);
        QVERIFY(!modules->isVisible());
        fold = m_window->findChild<QAbstractButton *>(QStringLiteral("ModuleSectionFold"));
        fold->setFocus();
        QTest::keyClick(fold, Qt::Key_Space);
        QTRY_VERIFY(modules->isVisible());
        QVERIFY(openOn(screenOfSize(screen)));
        QVERIFY(moduleList()->isVisible());
    }

    // Takes one entry in through the open desk as a person does: the texts
    // its operation needs typed, a product kept in grades named where the
    // desk lists a product's variants (the longest picked), then its button;
    // a form of its own is checked as it shows and taken with OK. Returns
    // what was wrong on the way, and that the entry was not taken if so.
    QStringList enterOne(DeskDialog *dialog)
    {
        QStringList faults;
        VaultDatabase *vault = dialog->vault();
        const DeskSpec &spec = dialog->spec();
        const int before = dialog->model()->rowCount();
        typeRequiredInputs(vault, dialog, QStringLiteral("Wanjiru Kamau-Otieno"));
        for (const DeskInput &input : spec.inputs) {
            if (!input.itemsFrom.startsWith(QLatin1String("variants:"))) continue;
            auto *list = qobject_cast<QComboBox *>(dialog->input(input.name));
            auto *named = qobject_cast<QLineEdit *>(dialog->input(input.itemsFrom.section(QLatin1Char(':'), 1)));
            if (!list || !named) {
                faults << input.name + QStringLiteral(": no list, or no field naming its product");
                continue;
            }
            named->clear();
            QTest::keyClicks(named, gradedProduct(vault).name);
            // The grades listed and the form flowed again around them.
            waitForSettledLayout(dialog->window());
            if (!list->isVisible() || list->count() != gradedProduct(vault).variants.size()) {
                faults << input.name + QStringLiteral(": the product's grades are not listed");
                continue;
            }
            if (list->currentIndex() >= 0)
                faults << input.name + QStringLiteral(": \"%1\" is picked before the operator picks a grade")
                                           .arg(list->currentText());
            for (const QString &fault : deskFaults(dialog)) faults << QStringLiteral("with its grades listed: ") + fault;
            list->setCurrentIndex(list->findText(kLongestGrade));
        }
        const bool ownDialog = !spec.intakeHook.isEmpty() && spec.inputs.empty();
        auto *watch = new QTimer(dialog);
        watch->setInterval(10);
        connect(watch, &QTimer::timeout, dialog, [&, watch]() {
            auto *shown = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!shown || shown == dialog->window()) return;
            watch->stop();
            waitForSettledLayout(shown);
            for (const QString &fault : screenFitFaults(shown) + controlOverlapFaults(shown) +
                                            textOverlapFaults(shown) + fieldNameFaults(shown, shown))
                faults << nameOf(shown) + QStringLiteral(": ") + fault;
            // The desk's own form is taken; a dialog of the page's own (a
            // plan made from the cart) is closed: its tests drive it.
            if (shown == dialog->formDialog())
                shown->accept();
            else
                shown->reject();
        });
        watch->start();
        QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
        watch->stop();
        watch->deleteLater();
        // Rows arrive, the table fits them, the form is set for the next entry.
        waitForSettledLayout(dialog->window());
        // The toast that tells the outcome reads whole, inside the window.
        QStringList toast;
        for (QFrame *card : dialog->window()->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"))) {
            bool cut = false;
            if (seenPart(card, dialog->window(), &cut).size() != card->size())
                faults << QStringLiteral("the toast lies partly outside the window");
            for (QLabel *label : card->findChildren<QLabel *>()) {
                if (label->text().isEmpty()) continue;
                toast << label->text();
                const QFontMetrics fm(label->font());
                const QRect room = label->contentsRect();
                const int laid = fm.boundingRect(QRect(0, 0, room.width() + 1, 10000), Qt::TextWordWrap, label->text())
                                     .height();
                if (laid > room.height() + 1 || (!label->wordWrap() && fm.horizontalAdvance(label->text()) > room.width() + 1))
                    faults << QStringLiteral("the toast's \"%1\" is cut to its %2x%3 px")
                                  .arg(label->text())
                                  .arg(room.width())
                                  .arg(room.height());
            }
        }
        if (!ownDialog && dialog->model()->rowCount() != before + 1)
            faults << QStringLiteral("the entry was not taken (%1)").arg(toast.join(QStringLiteral(" / ")));
        return faults;
    }

    // Every desk the tables declare, opened on each laptop as a page's own
    // button opens it (a window over the main window) and as the hub opens
    // it (inside the main window), as it opens and after it has taken an
    // entry: inside the screen, no control drawn over another and no text
    // over its neighbour, each caption in its control, every field named by
    // a label or by a name of its own that shows whole, every list of a
    // product's variants as wide as the longest, every row button in view or
    // reached by the table's own scroll, and no stored key where a person
    // reads.
    void desksFitTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("desk");
        QTest::addColumn<bool>("inWindow");
        TestShard shard;
        for (const QSize &size : laptopSizes())
            for (const DeskSpec *spec : declaredDesks())
                for (const bool inWindow : {false, true})
                    if (shard.takes())
                        QTest::addRow("%s %s on %s", qPrintable(spec->name), inWindow ? "from the hub" : "from its page",
                                      qPrintable(sizeName(size)))
                            << size << spec->name << inWindow;
    }
    void desksFitTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, desk);
        QFETCH(bool, inWindow);
        // One window per screen serves the whole table, in the theme the
        // program starts in (its headings in capitals, spaced out).
        if (!m_deskFresh) {
            m_deskFresh = std::make_unique<FreshVault<VaultDatabase>>();
            QVERIFY2(m_deskFresh->open().isEmpty(), qPrintable(m_deskFresh->lastError));
            seedScreenshotWorkspace(m_deskFresh->get());
            m_deskCloud = cloudOf(m_deskFresh->get());
        }
        if (!m_deskWindow || m_deskWindow->screen() != screenOfSize(screen)) {
            m_deskWindow.reset();
            applyTheme(qApp, false);
            QVERIFY(openOn(screenOfSize(screen), m_deskFresh.get(), m_deskCloud.get()));
            m_deskWindow = std::move(m_window);
        }
        MainWindow *window = m_deskWindow.get();
        const DeskSpec *spec = declaredDesk(desk);
        QVERIFY(spec);
        DeskEntry entry;
        for (const DeskEntry &e : industryDeskEntries())
            if (e.moduleKey == spec->hubKey) entry = e;
        QVERIFY2(entry.open, qPrintable(spec->hubKey));
        // The graded product is on the shelf while a desk that lists variants is open.
        VaultDatabase *vault = m_deskFresh->get();
        InventoryItem graded = gradedProduct(vault);
        QVERIFY(vault->saveInventoryItem(graded, false));
        const auto retire = qScopeGuard([&]() {
            graded.is_active = false;
            vault->saveInventoryItem(graded, false);
        });
        QStringList faults;
        bool opened = false;
        auto *timer = new QTimer(window);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, window, [&, timer]() {
            DeskDialog *dialog = nullptr;
            for (DeskDialog *d : window->findChildren<DeskDialog *>())
                if (d->isVisible()) dialog = d;
            if (!dialog) return;
            timer->stop();
            opened = true;
            if (!waitForSettledLayout(dialog->window())) return;
            // With SOLVANTA_SHOTS_DIR naming a folder, the desk as it opens
            // and after its entry is kept there, to be looked at.
            const auto keep = [&](const char *when) {
                const QString folder = qEnvironmentVariable("SOLVANTA_SHOTS_DIR");
                if (folder.isEmpty()) return;
                QDir().mkpath(folder);
                dialog->window()->grab().save(QDir(folder).filePath(
                    QStringLiteral("desk-%1-%2-%3-%4.png")
                        .arg(desk, QLatin1String(inWindow ? "hub" : "page"), sizeName(screen), QLatin1String(when))));
            };
            keep("opened");
            for (const QString &fault : deskFaults(dialog)) faults << QStringLiteral("as it opens: ") + fault;
            for (const QString &fault : enterOne(dialog)) faults << QStringLiteral("taking an entry: ") + fault;
            keep("told");
            // Measured without the toast over it.
            for (QFrame *card : dialog->window()->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"))) delete card;
            if (!waitForSettledLayout(dialog->window())) return;
            keep("entered");
            for (const QString &fault : deskFaults(dialog)) faults << QStringLiteral("after an entry: ") + fault;
            dialog->reject();
        });
        timer->start();
        const auto open = [&] { entry.open(window->page(entry.pageKey)); };
        if (inWindow)
            window->launchEmbeddedModule(QString(), spec->title, open, false);
        else
            open();
        QTest::qWait(20);
        timer->stop();
        timer->deleteLater();
        QVERIFY2(opened, qPrintable(desk));
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Opens a desk of a shop of its own on the 1366-wide laptop, from its
    // page or inside the window, and runs `use` on it once it has settled.
    bool onOpenDesk(const QString &desk, bool inWindow, const std::function<void(DeskDialog *)> &use)
    {
        FreshVault<VaultDatabase> shop;
        if (!shop.open().isEmpty()) return false;
        seedScreenshotWorkspace(shop.get());
        const std::unique_ptr<ProcessCloud> cloud = cloudOf(shop.get());
        // The window goes before the shop's cloud and the shop.
        const auto closeWindow = qScopeGuard([this] { m_window.reset(); });
        applyTheme(qApp, false);
        if (!openOn(screenOfSize(QSize(1366, 768)), &shop, cloud.get())) return false;
        const DeskSpec *spec = declaredDesk(desk);
        if (!spec) return false;
        DeskEntry entry;
        for (const DeskEntry &e : industryDeskEntries())
            if (e.moduleKey == spec->hubKey) entry = e;
        if (!entry.open) return false;
        bool opened = false;
        auto *timer = new QTimer(m_window.get());
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, m_window.get(), [&, timer]() {
            DeskDialog *dialog = nullptr;
            for (DeskDialog *d : m_window->findChildren<DeskDialog *>())
                if (d->isVisible()) dialog = d;
            if (!dialog) return;
            timer->stop();
            opened = true;
            if (waitForSettledLayout(dialog->window())) use(dialog);
            dialog->reject();
        });
        timer->start();
        const auto open = [&] { entry.open(m_window->page(entry.pageKey)); };
        if (inWindow)
            m_window->launchEmbeddedModule(QString(), spec->title, open, false);
        else
            open();
        QTest::qWait(20);
        timer->stop();
        timer->deleteLater();
        m_window.reset();
        return opened;
    }

    // A desk taking entry after entry on the 1366-wide laptop until its rows
    // outgrow the table: when the vertical scroll bar comes (while the
    // columns are set for the new rows), the columns are set again for the
    // narrower view; they never run past its edge.
    void deskColumnsFollowTheScrollBar_data()
    {
        QTest::addColumn<QString>("desk");
        QTest::newRow("cold_chain_log") << QStringLiteral("cold_chain_log");
        QTest::newRow("service_job_cards") << QStringLiteral("service_job_cards");
    }
    void deskColumnsFollowTheScrollBar()
    {
        QFETCH(QString, desk);
        QStringList faults;
        bool scrolled = false;
        QVERIFY(onOpenDesk(desk, false, [&](DeskDialog *dialog) {
            QScrollBar *bar = dialog->table()->verticalScrollBar();
            for (int n = 1; n <= 16 && !scrolled; ++n) {
                for (const QString &fault : enterOne(dialog)) faults << QStringLiteral("entry %1: ").arg(n) + fault;
                for (QFrame *card : dialog->window()->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"))) delete card;
                if (!waitForSettledLayout(dialog->window())) return;
                scrolled = bar->isVisible();
                for (const QString &fault : tableReachFaults(dialog)) faults << QStringLiteral("entry %1: ").arg(n) + fault;
            }
        }));
        QVERIFY2(scrolled, "the rows never outgrew the table");
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A desk inside the window on the 1366-wide laptop whose headings are
    // long: after an entry (the contract billed once, so its row offers the
    // release beside the next certificate) every column and every row
    // button is in view, with no sideways scroll, and every heading whole.
    void deskRowButtonsInViewInTheWindow_data()
    {
        QTest::addColumn<QString>("desk");
        QTest::newRow("project_contracts") << QStringLiteral("project_contracts");
        QTest::newRow("cargo_parcel_waybills") << QStringLiteral("cargo_parcel_waybills");
    }
    void deskRowButtonsInViewInTheWindow()
    {
        QFETCH(QString, desk);
        QStringList faults;
        int buttons = 0;
        QVERIFY(onOpenDesk(desk, true, [&](DeskDialog *dialog) {
            faults << enterOne(dialog);
            if (desk == QLatin1String("project_contracts")) {
                // A contract billed once holds retention, so its row shows
                // both its buttons: the next certificate and the release.
                VaultDatabase *vault = dialog->vault();
                const QString tenant = vault->currentTenantId();
                const std::vector<ProjectContract> contracts = vault->loadProjectContracts(tenant);
                if (contracts.empty() ||
                    !vault->billProjectContractIpc(tenant, contracts.front().id, QStringLiteral("IPC #1 Mobilization"),
                                                   contracts.front().contract_value / 2))
                    faults << QStringLiteral("the contract could not be billed");
                dialog->reload();
            }
            for (QFrame *card : dialog->window()->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"))) delete card;
            if (!waitForSettledLayout(dialog->window())) return;
            QTableView *table = dialog->table();
            const int view = table->viewport()->width();
            faults << tableInViewFaults(table);
            const int column = dialog->model()->actionColumn();
            for (int row = 0; row < dialog->model()->rowCount(); ++row) {
                const QModelIndex at = dialog->model()->index(row, column);
                for (int action = 0; action < int(dialog->spec().actions.size()); ++action) {
                    const QRect button = dialog->actionDelegate()->buttonRect(table->visualRect(at), at, action);
                    if (button.isEmpty()) continue;
                    ++buttons;
                    if (button.left() < 0 || button.right() >= view)
                        faults << QStringLiteral("row %1: \"%2\" at %3..%4 of a %5 px view")
                                      .arg(row)
                                      .arg(dialog->spec().actions[size_t(action)].caption.trimmed())
                                      .arg(button.left())
                                      .arg(button.right())
                                      .arg(view);
                }
            }
            QDir().mkpath(shotFolder());
            for (const bool dark : {false, true}) {
                applyTheme(qApp, dark);
                if (!waitForSettledLayout(dialog->window())) return;
                dialog->window()->grab().save(shotFolder() + QStringLiteral("/desk-%1-in-window-1366x768-%2.png")
                                                                 .arg(desk, dark ? "dark" : "light"));
            }
            applyTheme(qApp, false);
        }));
        QVERIFY(buttons > 0);
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The bills list on each laptop: a supplier bill still owed offers its
    // three buttons (pay, edit, delete) and every one is in view beside the
    // list's columns, with no sideways scroll.
    void billButtonsInView_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize &size : laptopSizes()) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    void billButtonsInView()
    {
        QFETCH(QSize, screen);
        FreshVault<VaultDatabase> shop;
        QVERIFY(shop.open().isEmpty());
        VaultDatabase *vault = shop.get();
        Vendor vendor;
        vendor.name = QStringLiteral("Mombasa Cement & Building Supplies Ltd");
        QVERIFY(vault->saveSupplier(vendor));
        ExpenseBill bill;
        bill.record_type = QStringLiteral("bill");
        bill.vendor_name = vendor.name;
        bill.expense_account_code = QStringLiteral("5000");
        bill.expense_account_name = QStringLiteral("Cost of Goods Sold (Purchases)");
        bill.subtotal = 1245000;
        bill.tax_amount = 199200;
        bill.total_amount = bill.subtotal + bill.tax_amount;
        bill.status = QStringLiteral("partial");
        bill.amount_paid = 400000;
        bill.paid_from_account_code = QStringLiteral("1010");
        bill.expense_date = QStringLiteral("2026-12-04");
        QVERIFY(vault->saveExpenseBill(bill, false));
        const std::unique_ptr<ProcessCloud> cloud = cloudOf(vault);
        const auto closeWindow = qScopeGuard([this] { m_window.reset(); });
        QVERIFY(openOn(screenOfSize(screen), &shop, cloud.get()));
        if (!m_window->hasPage(QStringLiteral("accounting"))) QSKIP("the page is not built");
        m_window->navigateTo(QStringLiteral("accounting"));
        QWidget *page = m_window->page(QStringLiteral("accounting"));
        QVERIFY(page);
        QVERIFY(waitForSettledLayout(m_window.get()));
        auto *table = page->findChild<QTableView *>(QStringLiteral("ExpensesTable"));
        QVERIFY(table);
        QTRY_VERIFY(table->model()->rowCount() == 1);
        QVERIFY(waitForSettledLayout(m_window.get()));
        auto *buttons = qobject_cast<AccountingRowButtonsDelegate *>(table->itemDelegateForColumn(7));
        QVERIFY(buttons);
        QStringList faults = tableInViewFaults(table);
        const int view = table->viewport()->width();
        const QModelIndex at = table->model()->index(0, 7);
        int shown = 0;
        for (const int action : {int(AccountingPage::PayBillAction), int(AccountingPage::EditBillAction),
                                 int(AccountingPage::DeleteBillAction)}) {
            const QRect button = buttons->buttonRect(table->visualRect(at), at, action);
            if (button.isEmpty()) continue;
            ++shown;
            if (button.left() < 0 || button.right() >= view)
                faults << QStringLiteral("button %1 at %2..%3 of a %4 px view")
                              .arg(action)
                              .arg(button.left())
                              .arg(button.right())
                              .arg(view);
        }
        QCOMPARE(shown, 3);
        QDir().mkpath(shotFolder());
        for (const bool dark : {false, true}) {
            applyTheme(qApp, dark);
            QVERIFY(waitForSettledLayout(m_window.get()));
            m_window->grab().save(shotFolder() + QStringLiteral("/accounting-bills-in-window-%1-%2.png")
                                                     .arg(sizeName(screen), dark ? "dark" : "light"));
        }
        applyTheme(qApp, false);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The till on each laptop as a cashier at a queue uses it.
    void tillAtACashiersPace_data()
    {
        QTest::addColumn<QSize>("screen");
        TestShard shard;
        for (const QSize &size : laptopSizes())
            if (shard.takes()) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    void tillAtACashiersPace()
    {
        QFETCH(QSize, screen);
        VaultDatabase *vault = m_fresh->get();
        InventoryItem hammer = queueProduct(vault);
        QVERIFY(vault->saveInventoryItem(hammer, false));
        const auto retire = qScopeGuard([&]() {
            hammer.is_active = false;
            vault->saveInventoryItem(hammer, false);
        });
        QVERIFY(openOn(screenOfSize(screen)));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_window->navigateTo(QStringLiteral("pos"));
        settle();
        auto *till = qobject_cast<PosPage *>(m_window->page(QStringLiteral("pos")));
        QVERIFY(till);
        till->clearCart();
        auto *table = till->findChild<QTableView *>(QStringLiteral("CatalogueTable"));
        QVERIFY(table);

        // Every tender chip and both Complete buttons in view, whole, as the
        // till opens: nothing to scroll to.
        QStringList hidden;
        int chips = 0;
        for (QPushButton *button : till->findChildren<QPushButton *>()) {
            const bool chip = button->objectName() == QLatin1String("PayChipBtn") && button->isVisibleTo(till);
            if (!chip && !button->property("tillPart").toString().startsWith(QLatin1String("complete"))) continue;
            chips += chip ? 1 : 0;
            bool cut = false;
            if (seenPart(button, m_window.get(), &cut).size() != button->size()) hidden << nameOf(button);
        }
        QVERIFY(chips > 0);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));

        // Every product name on screen reads whole, on two lines where it
        // must, on the wider laptop (on the narrower one the catalogue's
        // other columns leave its names too little width still).
        if (screen.width() >= 1366) {
            const QStringList cut = cellFaults(table, {CatalogueModel::NameColumn});
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        }

        // Ten clicks on the product's Add within a second, as a person's
        // mouse sends them (the window system makes every second click of a
        // quick pair a double click): ten in the cart.
        QModelIndex add;
        for (int row = 0; row < table->model()->rowCount() && !add.isValid(); ++row) {
            const QModelIndex cell = table->model()->index(row, CatalogueModel::ActionColumn);
            if (cell.data(CatalogueModel::ProductIdRole).toString() == hammer.id) add = cell;
        }
        QVERIFY(add.isValid());
        table->scrollTo(add);
        QTest::qWait(20);
        auto *delegate = qobject_cast<AddButtonDelegate *>(table->itemDelegateForColumn(CatalogueModel::ActionColumn));
        QVERIFY(delegate);
        const QPoint onButton = delegate->buttonRect(table->visualRect(add), add).center();
        QWindow *handle = m_window->windowHandle();
        const QPointF global = table->viewport()->mapToGlobal(QPointF(onButton));
        const QPointF local = handle->mapFromGlobal(global.toPoint());
        int stamp = 50'000'000 + 1'000'000 * int(screen.width());
        for (int click = 0; click < 10; ++click) {
            qt_handleMouseEvent(handle, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                                Qt::NoModifier, stamp);
            qt_handleMouseEvent(handle, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                                Qt::NoModifier, stamp + 40);
            QCoreApplication::processEvents();
            stamp += 95;
        }
        QCoreApplication::processEvents();
        double quantity = 0;
        for (const CartLine &line : till->cartLines())
            if (line.item.id == hammer.id) quantity += line.qty;
        QCOMPARE(quantity, 10.0);

        // The cash dialog of that sale, change to give and none: every text
        // apart from its neighbours.
        QStringList overlaps;
        for (double over : {1000.0, 0.0}) {
            auto *watch = new QTimer(m_window.get());
            watch->setInterval(20);
            connect(watch, &QTimer::timeout, m_window.get(), [&, watch, over]() {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog) return;
                watch->stop();
                auto *field = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("CashTenderedField"));
                if (field) field->setValue(till->amountDue() + over);
                QTest::qWait(60);
                for (const QString &fault : screenFitFaults(dialog) + textOverlapFaults(dialog))
                    overlaps << QStringLiteral("change %1: %2").arg(over).arg(fault);
                dialog->reject();
            });
            watch->start();
            QPushButton *complete = nullptr;
            for (QPushButton *button : till->findChildren<QPushButton *>())
                if (button->property("tillPart").toString() == QLatin1String("completeSale")) complete = button;
            QVERIFY(complete);
            complete->click();
            watch->stop();
            watch->deleteLater();
        }
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QLatin1Char('\n'))));
        till->clearCart();
    }

    // The staff directory on each laptop: every member's name, number,
    // department and salary reads whole, and the row buttons fit their column.
    void staffDirectoryReadsWhole_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize &size : laptopSizes()) QTest::addRow("%s", qPrintable(sizeName(size))) << size;
    }
    void staffDirectoryReadsWhole()
    {
        QFETCH(QSize, screen);
        QVERIFY(openOn(screenOfSize(screen)));
        m_window->navigateTo(QStringLiteral("staff"));
        settle();
        QTableView *directory = nullptr;
        for (QTableView *table : m_window->page(QStringLiteral("staff"))->findChildren<QTableView *>())
            if (table->isVisible() && table->model() && table->model()->columnCount() == 7) directory = table;
        QVERIFY(directory);
        QVERIFY(directory->model()->rowCount() > 0);
        // The role and title reads whole however long, with the position and
        // the sign-in mark after it: its row grows to its lines, and stays
        // within the table's view.
        QModelIndex longRole;
        for (int row = 0; row < directory->model()->rowCount() && !longRole.isValid(); ++row)
            if (directory->model()->index(row, 2).data().toString().contains(
                    QLatin1String("Senior POS & Customer Executive  [PIN Login]")))
                longRole = directory->model()->index(row, 2);
        QVERIFY(longRole.isValid());
        directory->scrollTo(longRole);
        QVERIFY2(directory->viewport()->rect().contains(directory->visualRect(longRole)),
                 qPrintable(QStringLiteral("the row is %1 px high").arg(directory->rowHeight(longRole.row()))));
        const QStringList faults = cellFaults(directory, {0, 1, 2, 3, 4});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The row buttons fit their column.
        const int actions = 6;
        const QModelIndex first = directory->model()->index(0, actions);
        const QSize need = directory->itemDelegateForColumn(actions)->sizeHint(QStyleOptionViewItem(), first);
        QVERIFY2(directory->columnWidth(actions) + 1 >= need.width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(directory->columnWidth(actions)).arg(need.width())));
    }

    // The sidebar in the languages the program translates, on each laptop:
    // every entry's label reads whole, on a second line where it must.
    void sidebarLabelsReadWhole_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("language");
        for (const QSize &size : laptopSizes())
            for (const char *language : {"sw", "fr", "ar"})
                QTest::addRow("%s on %s", language, qPrintable(sizeName(size))) << size << QString::fromLatin1(language);
    }
    void sidebarLabelsReadWhole()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, language);
        VaultDatabase *vault = m_fresh->get();
        const QString before = vault->readSecureValue(QStringLiteral("app_language"));
        QVERIFY(vault->writeSecureValue(QStringLiteral("app_language"), language));
        const auto restore = qScopeGuard([&]() { vault->writeSecureValue(QStringLiteral("app_language"), before); });
        QVERIFY(openOn(screenOfSize(screen)));
        settle();
        QStringList cut;
        int entries = 0;
        for (SidebarNavItem *item : m_window->findChildren<SidebarNavItem *>()) {
            if (!item->isVisible()) continue;
            ++entries;
            const QStringList lines = item->labelLines();
            const QFontMetrics fm(item->labelFont());
            const QRectF box = item->labelBox();
            bool fits = lines.join(QLatin1Char(' ')) == item->label().simplified() &&
                        lines.size() * fm.lineSpacing() <= box.height() + 1;
            for (const QString &line : lines) fits = fits && fm.horizontalAdvance(line) <= box.width() + 1;
            if (!fits) cut << QStringLiteral("\"%1\" shown as \"%2\"").arg(item->label(), lines.join(QStringLiteral(" / ")));
        }
        QVERIFY(entries > 5);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // The window in the language, to be looked at (Arabic joined, right to left).
        QDir().mkpath(shotFolder());
        m_window->grab().save(
            QDir(shotFolder()).filePath(QStringLiteral("sidebar-%1-%2.png").arg(language, sizeName(screen))));
    }

    // The wheel over a form in a dialog of the window: an unfocused box keeps
    // its value and the form scrolls; the focused box takes the wheel.
    void wheelChangesOnlyTheFocusedBox()
    {
        QVERIFY(openOn(screenOfSize(laptopSizes().last())));
        QDialog dialog(m_window.get());
        auto *outer = new QVBoxLayout(&dialog);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto *form = new QWidget;
        auto *column = new QVBoxLayout(form);
        auto *name = new QLineEdit;
        auto *vat = new QDoubleSpinBox;
        vat->setValue(16);
        auto *method = new QComboBox;
        method->addItems({QStringLiteral("Cash"), QStringLiteral("M-Pesa")});
        column->addWidget(name);
        column->addWidget(vat);
        column->addWidget(method);
        column->addSpacing(1400);
        scroll->setWidget(form);
        outer->addWidget(scroll);
        dialog.resize(400, 300);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        const auto turn = [](QWidget *over) {
            const QPointF at(over->rect().center());
            QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(over, &wheel);
        };
        turn(vat);
        turn(method);
        QCOMPARE(vat->value(), 16.0);
        QCOMPARE(method->currentIndex(), 0);
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        scroll->verticalScrollBar()->setValue(0);
        vat->setFocus();
        QTRY_VERIFY(vat->hasFocus());
        turn(vat);
        QCOMPARE(vat->value(), 15.0);
    }

    // A number typed as fast as a scanner types it, then Enter, in a number
    // box of a dialog: it stays in the box and the window stays where it is.
    // The same burst with a button in focus is a scan and goes to the till.
    void fastNumberStaysInItsBox()
    {
        QVERIFY(openOn(screenOfSize(laptopSizes().last())));
        m_window->navigateTo(QStringLiteral("inventory"));
        QDialog dialog(m_window.get());
        auto *layout = new QVBoxLayout(&dialog);
        auto *price = new QDoubleSpinBox;
        price->setRange(0, 1e7);
        auto *ok = new QPushButton(QStringLiteral("Done"));
        ok->setAutoDefault(false);
        layout->addWidget(price);
        layout->addWidget(ok);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        price->setFocus();
        QTRY_VERIFY(price->hasFocus());
        QTest::qWait(20); // the box takes the focus (its zero goes) before the typing
        QTest::keyClicks(price, QStringLiteral("2400"));
        QTest::keyClick(price, Qt::Key_Return);
        QCOMPARE(price->value(), 2400.0);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("inventory"));
        dialog.close();

        // From a button of the window: a scan, handed to the till.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QPushButton *button = nullptr;
        for (QPushButton *b : m_window->page(QStringLiteral("inventory"))->findChildren<QPushButton *>())
            if (b->isVisible() && b->isEnabled()) button = b;
        QVERIFY(button);
        button->setFocus();
        QTest::qWait(120); // a pause before the burst
        QTest::keyClicks(button, QStringLiteral("6161234567890"));
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("pos"));
    }

    // Pictures of a fitted dialog in both themes, to be looked at.
    void pictures()
    {
        const QString folder = qEnvironmentVariable("SOLVANTA_SHOTS_DIR");
        if (folder.isEmpty()) QSKIP("SOLVANTA_SHOTS_DIR names no folder");
        QDir().mkpath(folder);
        QVERIFY(openOn(screenOfSize(laptopSizes().last())));
        for (bool dark : {false, true}) {
            applyTheme(qApp, dark);
            const QString theme = QLatin1String(dark ? "dark" : "light");
            auto *page = qobject_cast<InventoryPage *>(m_window->page(QStringLiteral("inventory")));
            ProductEditorDialog editor(m_fresh->get(), page, nullptr);
            editor.variantToggle()->setChecked(true);
            faultsOfShown(&editor);
            QVERIFY(editor.grab().save(QDir(folder).filePath(QStringLiteral("product-editor-%1.png").arg(theme))));
            editor.close();
            std::unique_ptr<QDialog> tall(tallForm(m_window.get()));
            faultsOfShown(tall.get());
            QVERIFY(tall->grab().save(QDir(folder).filePath(QStringLiteral("tall-form-%1.png").arg(theme))));
            std::unique_ptr<QDialog> editorDoc(
                new DocumentEditorDialog(QStringLiteral("quote"), {}, {}, nullptr, m_window.get()));
            faultsOfShown(editorDoc.get());
            QVERIFY(editorDoc->grab().save(QDir(folder).filePath(QStringLiteral("quote-editor-%1.png").arg(theme))));
            showToast(editorDoc.get(), QStringLiteral("Quotation refused"),
                      QStringLiteral("Add at least one line item with a quantity and a price before you save the "
                                     "quotation; the customer's name is needed too."),
                      true);
            QTest::qWait(250);
            QVERIFY(editorDoc->grab().save(QDir(folder).filePath(QStringLiteral("quote-refusal-%1.png").arg(theme))));
            // The till with its desk buttons in rows, on the laptop.
            m_window->navigateTo(QStringLiteral("pos"));
            QTest::qWait(250);
            QVERIFY(m_window->grab().save(QDir(folder).filePath(QStringLiteral("till-1366x768-%1.png").arg(theme))));
        }
        applyTheme(qApp, false);
    }

    // Pictures of the pages and dialogs above on both laptops, in both
    // themes, to be looked at.
    void pagePictures()
    {
        const QString folder = qEnvironmentVariable("SOLVANTA_SHOTS_DIR");
        if (folder.isEmpty()) QSKIP("SOLVANTA_SHOTS_DIR names no folder");
        QDir().mkpath(folder);
        for (const QSize &size : laptopSizes())
            for (bool dark : {false, true}) {
                QVERIFY(openOn(screenOfSize(size)));
                applyTheme(qApp, dark);
                m_window->refreshThemeIcons();
                for (const char *shown : {"dashboard", "pos", "documents", "staff", "reports", "z report",
                                          "profit and loss", "settings", "quickbooks"}) {
                    std::unique_ptr<QDialog> dialog;
                    QWidget *top = bringUp(QString::fromLatin1(shown), &dialog);
                    QVERIFY(top);
                    const QString name = QStringLiteral("%1-%2-%3.png")
                                             .arg(QString::fromLatin1(shown).replace(QLatin1Char(' '), QLatin1Char('-')),
                                                  sizeName(size), QLatin1String(dark ? "dark" : "light"));
                    QVERIFY(top->grab().save(QDir(folder).filePath(name)));
                }
            }
        applyTheme(qApp, false);
    }

    // Desks with a row saved, as a page's button and as the hub open them on
    // each laptop, in both themes, to be looked at.
    void deskPictures_data()
    {
        QTest::addColumn<QString>("desk");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("inWindow");
        for (const char *desk : {"room_folios", "laundry_tickets", "project_contracts", "external_outwork",
                                 "amc_service_contracts", "cargo_parcel_waybills", "banquet_event_orders",
                                 "utility_sub_meters", "promotions_studio", "prepaid_kwh_token_vending",
                                 "car_dealership_deals", "rider_cod_remittance", "customer_trade_in",
                                 "car_park_barrier_desk", "statutory_fiscal_queue", "container_depot_demurrage",
                                 "grain_milling_runs", "service_job_cards", "outgrower_produce",
                                 "weighbridge_tonnage", "scrap_metal_weigh_in", "diagnostic_lab_specimens",
                                 "bakery_yield_markdown", "consignment_in_stock", "layaway_plans"})
            for (const QSize &size : laptopSizes())
                for (const bool inWindow : {false, true})
                    QTest::addRow("%s %s on %s", desk, inWindow ? "from the hub" : "from its page",
                                  qPrintable(sizeName(size)))
                        << QString::fromLatin1(desk) << size << inWindow;
    }
    void deskPictures()
    {
        QFETCH(QString, desk);
        QFETCH(QSize, screen);
        QFETCH(bool, inWindow);
        const QString folder = qEnvironmentVariable("SOLVANTA_SHOTS_DIR");
        if (folder.isEmpty()) QSKIP("SOLVANTA_SHOTS_DIR names no folder");
        QDir().mkpath(folder);
        QVERIFY(openOn(screenOfSize(screen)));
        const DeskSpec *spec = declaredDesk(desk);
        QVERIFY(spec);
        DeskEntry entry;
        for (const DeskEntry &e : industryDeskEntries())
            if (e.moduleKey == spec->hubKey) entry = e;
        QVERIFY(entry.open);
        for (bool dark : {false, true}) {
            applyTheme(qApp, dark);
            m_window->refreshThemeIcons();
            bool saved = false;
            auto *timer = new QTimer(m_window.get());
            timer->setInterval(10);
            connect(timer, &QTimer::timeout, m_window.get(), [&, timer]() {
                DeskDialog *dialog = nullptr;
                for (DeskDialog *d : m_window->findChildren<DeskDialog *>())
                    if (d->isVisible()) dialog = d;
                if (!dialog) return;
                timer->stop();
                if (dialog->model()->rowCount() == 0) {
                    // A row of a person's length, its names long enough to need the room.
                    for (const DeskInput &input : spec->inputs)
                        if (input.required)
                            if (auto *edit = qobject_cast<QLineEdit *>(dialog->input(input.name)))
                                edit->setText(QStringLiteral("Wanjiru Kamau-Otieno ") + input.name);
                    dialog->submit();
                }
                QTest::qWait(400);
                const QString name = QStringLiteral("desk-%1-%2-%3-%4.png")
                                         .arg(desk, QLatin1String(inWindow ? "hub" : "page"), sizeName(screen),
                                              QLatin1String(dark ? "dark" : "light"));
                saved = dialog->window()->grab().save(QDir(folder).filePath(name));
                dialog->reject();
            });
            timer->start();
            const auto open = [&] { entry.open(m_window->page(entry.pageKey)); };
            if (inWindow)
                m_window->launchEmbeddedModule(QString(), spec->title, open, false);
            else
                open();
            QTest::qWait(20);
            timer->stop();
            timer->deleteLater();
            QVERIFY(saved);
        }
        applyTheme(qApp, false);
    }
};

int main(int argc, char **argv)
{
    // Two laptop screens side by side, with the window frames a desktop draws.
    QTemporaryDir folder;
    QJsonArray screens;
    int x = 0;
    for (const QSize &size : laptopSizes() + QList<QSize>{kWideLaptop}) {
        screens.append(QJsonObject{{"name", sizeName(size)},
                                   {"x", x},
                                   {"y", 0},
                                   {"width", size.width()},
                                   {"height", size.height()},
                                   {"logicalDpi", 96},
                                   {"logicalBaseDpi", 96},
                                   {"dpr", 1}});
        x += size.width();
    }
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{"screens", screens}, {"windowFrameMargins", true}}).toJson()) <= 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestLaptopInWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_laptopinwindow.moc"
