#include "shell/mainwindow/ShellRegistry.h"

#include "pages/accounting/AccountingPage.h"
#include "pages/inventory/InventoryPage.h"
#include "pages/pos/PosPage.h"
#include "pages/reports/ReportsPage.h"
#include "pages/reports/engine/ReportPaperCanvas.h"
#include "shell/LockOverlay.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"

#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace solvanta {

namespace {

// Writes the till's pending cart draft the moment the screen locks.
class DraftFlushOnLock : public QObject {
public:
    DraftFlushOnLock(PosPage *page, QObject *parent) : QObject(parent), m_page(page) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_page) m_page->flushCartDraft();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<PosPage> m_page;
};

PageEntry tillPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("pos");
    entry.title = QStringLiteral("Point of Sale");
    entry.glyph = 0xF788;
    entry.shortcutHint = QStringLiteral("F2");
    entry.group = QString::fromLatin1(kGroupDailySales);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        auto *page =
            new PosPage(context.vault, context.services ? context.services->hardware() : nullptr, parent);
        page->setObjectName(QStringLiteral("PosPage"));
        return page;
    };
    entry.connectToWindow = [](QWidget *page, MainWindow *window) {
        // The lock is made after the pages; hook it once the window is built.
        QPointer<PosPage> till(static_cast<PosPage *>(page));
        QPointer<MainWindow> host(window);
        QTimer::singleShot(0, page, [till, host]() {
            if (!till || !host || !host->lockOverlay()) return;
            host->lockOverlay()->installEventFilter(new DraftFlushOnLock(till, till));
        });
    };
    entry.actions.insert(QString::fromLatin1(page_action::kShown), [](QWidget *page, const QString &) {
        static_cast<PosPage *>(page)->focusSearchField();
    });
    entry.actions.insert(
        QString::fromLatin1(page_action::kScannedCode),
        [](QWidget *page, const QString &code) { static_cast<PosPage *>(page)->takeScannerCode(code); });
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh),
                         [](QWidget *page, const QString &) { static_cast<PosPage *>(page)->refresh(); });
    return entry;
}

PageEntry inventoryPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("inventory");
    entry.title = QStringLiteral("Products & Stock");
    entry.glyph = 0xF468;
    entry.group = QString::fromLatin1(kGroupDailySales);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        auto *page = new InventoryPage(context.vault, parent);
        page->setObjectName(QStringLiteral("InventoryPage"));
        return page;
    };
    // "low" shows the low and out-of-stock view, any other filter the whole catalogue.
    const PageAction filter = [](QWidget *page, const QString &argument) {
        auto *inventory = static_cast<InventoryPage *>(page);
        if (argument == QLatin1String("low"))
            inventory->showLowStock();
        else if (!argument.isEmpty())
            inventory->showAllProducts();
    };
    entry.actions.insert(QString::fromLatin1(page_action::kShown), filter);
    entry.actions.insert(QString::fromLatin1(page_action::kFilter), filter);
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh),
                         [](QWidget *page, const QString &) { static_cast<InventoryPage *>(page)->refresh(); });
    return entry;
}

PageEntry reportsPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("reports");
    entry.title = QStringLiteral("Reports");
    entry.glyph = 0xF56C;
    entry.group = QString::fromLatin1(kGroupManagement);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        auto *page = new ReportsPage(context.vault, parent);
        page->setObjectName(QStringLiteral("ReportsPage"));
        return page;
    };
    entry.actions.insert(QString::fromLatin1(page_action::kShiftReport), [](QWidget *page, const QString &id) {
        static_cast<ReportsPage *>(page)->showShiftHandover(id);
    });
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh), [](QWidget *page, const QString &) {
        if (auto *canvas = static_cast<QWidget *>(static_cast<ReportsPage *>(page)->canvas())) canvas->update();
    });
    return entry;
}

PageEntry accountingPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("accounting");
    entry.title = QStringLiteral("Accounting");
    entry.glyph = 0xF24E;
    entry.group = QString::fromLatin1(kGroupManagement);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        auto *page = new AccountingPage(context.vault, parent);
        page->setObjectName(QStringLiteral("AccountingPage"));
        return page;
    };
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh),
                         [](QWidget *page, const QString &) { static_cast<AccountingPage *>(page)->refresh(); });
    return entry;
}

} // namespace

std::vector<PageEntry> shellPages()
{
    // Pages join here as they are built, in sidebar order.
    return {tillPage(), inventoryPage(), accountingPage(), reportsPage()};
}

std::vector<DeskEntry> businessDesks()
{
    return {};
}

ShiftCheckInRunner shellShiftCheckIn()
{
    return {};
}

ShellSetup defaultShellSetup()
{
    ShellSetup setup;
    setup.pages = shellPages();
    setup.desks = businessDesks();
    setup.shiftCheckIn = shellShiftCheckIn();
    return setup;
}

const QStringList &shellPageOrder()
{
    static const QStringList order = {
        QStringLiteral("dashboard"), QStringLiteral("pos"),     QStringLiteral("inventory"),
        QStringLiteral("documents"), QStringLiteral("modules"), QStringLiteral("accounting"),
        QStringLiteral("customers"), QStringLiteral("staff"),   QStringLiteral("reports"),
        QStringLiteral("analytics"), QStringLiteral("devices"), QStringLiteral("sync"),
        QStringLiteral("settings")};
    return order;
}

} // namespace solvanta
