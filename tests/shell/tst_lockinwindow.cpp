// The screen lock in the main window as the program builds it (real pages and
// services): while locked no menu entry, shortcut, tray entry, banner button
// or dialog of the window can be reached, the lock covers the whole window
// (menu bar included) and the right PIN gives everything back. A start on a
// stored session with a lock PIN opens locked, and so does any start after
// the program ended locked. The window takes the keyboard as it appears.
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "ShellTestKit.h"

#include "data/VaultDatabase.h"
#include "shell/LockOverlay.h"
#include "shell/mainwindow/MainWindow.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"
#include "vault/FieldCrypto.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

constexpr char kPin[] = "2468";

// A menu caption as the operator reads it: mnemonics gone, "&&" one "&".
QString plainCaption(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

void collectEntries(QMenu *menu, const QString &path, QList<QPair<QString, QAction *>> *out)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) continue;
        const QString here = path + QStringLiteral(" › ") + plainCaption(action->text());
        if (action->menu())
            collectEntries(action->menu(), here, out);
        else
            out->append({here, action});
    }
}

// Every entry of the menu bar, as "Menu › Entry" (submenus one level deeper).
QList<QPair<QString, QAction *>> menuEntries(MainWindow *window)
{
    QList<QPair<QString, QAction *>> entries;
    for (QAction *top : window->menuBar()->actions())
        if (top->menu()) collectEntries(top->menu(), plainCaption(top->text()), &entries);
    return entries;
}

QAction *menuEntry(MainWindow *window, const QString &path)
{
    for (const auto &entry : menuEntries(window))
        if (entry.first == path) return entry.second;
    return nullptr;
}

// A vault with a business, its signed-in owner (a stored session) and, when
// asked, a lock PIN.
struct Shop {
    FreshVault<VaultDatabase> fresh;
    QString error;
    explicit Shop(bool withPin, bool idleLock = false)
    {
        error = fresh.open();
        if (!error.isEmpty()) return;
        seedBusiness(fresh.get());
        if (withPin) fresh->writeSecureValue(QLatin1String(kVaultPinHashKey), hashPin(QLatin1String(kPin)));
        fresh->writeSecureValue(QLatin1String(kLockEnabledKey), idleLock ? "true" : "false");
    }
    std::unique_ptr<ProcessCloud> cloud;
    // The program's window for the shop's session; it goes before the shop.
    std::unique_ptr<MainWindow> window(bool signedInNow = false)
    {
        if (!cloud) cloud = std::make_unique<ProcessCloud>(fresh.get());
        return openSessionWindow(fresh.get(), *cloud, {}, signedInNow);
    }
};

QLineEdit *pinField(MainWindow *window)
{
    return window->lockOverlay()->findChild<QLineEdit *>(QStringLiteral("LockPinField"));
}

void typePin(MainWindow *window, const QString &pin)
{
    QLineEdit *field = pinField(window);
    field->clear();
    QTest::keyClicks(field, pin);
    QTest::keyClick(field, Qt::Key_Return);
}

// The windows of the program on screen, besides the main window.
QStringList shownWindows(QWidget *main)
{
    QStringList shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && w->windowType() != Qt::ToolTip)
            shown << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->windowTitle();
    shown.sort();
    return shown;
}

// Files of a folder and below, with their sizes.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files << it.filePath();
    }
    files.sort();
    return files;
}

// Catches links handed to the desktop (the WhatsApp entry).
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Everything a refused action could have changed, taken before and compared after.
struct Refusal {
    MainWindow *window = nullptr;
    QString page;
    QString module;
    QStringList windows;
    QStringList files;
    bool dark = false;
    std::unique_ptr<QSignalSpy> committed;
    std::unique_ptr<QSignalSpy> changed;
    std::unique_ptr<QSignalSpy> loggedOut;
    QStringList dialogsSeen;
    QTimer watchdog;
    QString folder;

    Refusal(MainWindow *w, const QString &vaultFolder) : window(w), folder(vaultFolder)
    {
        page = w->currentPageKey();
        module = w->currentModuleKey();
        windows = shownWindows(w);
        files = filesUnder(vaultFolder) + filesUnder(QDir::currentPath());
        dark = isDarkTheme();
        committed = std::make_unique<QSignalSpy>(w->vault(), &VaultDatabase::vaultCommitted);
        changed = std::make_unique<QSignalSpy>(w->vault(), &VaultDatabase::dataChanged);
        loggedOut = std::make_unique<QSignalSpy>(w, &MainWindow::sessionLoggedOut);
        clearToasts(w);
        // A dialog that opened after all must not wait for ever: it is noted and closed.
        watchdog.setInterval(20);
        QObject::connect(&watchdog, &QTimer::timeout, [this]() {
            for (QWidget *shown : QApplication::topLevelWidgets()) {
                if (shown == window || !shown->isVisible() || shown->windowType() == Qt::ToolTip) continue;
                if (windows.contains(QString::fromLatin1(shown->metaObject()->className()) + QLatin1Char(':') +
                                     shown->windowTitle()))
                    continue;
                dialogsSeen << QString::fromLatin1(shown->metaObject()->className());
                if (auto *dialog = qobject_cast<QDialog *>(shown))
                    dialog->reject();
                else
                    shown->close();
            }
        });
        watchdog.start();
    }
    // Empty when nothing changed; otherwise what did.
    QString changes()
    {
        QTest::qWait(60);
        watchdog.stop();
        QStringList found;
        if (!dialogsSeen.isEmpty()) found << QStringLiteral("dialog opened: ") + dialogsSeen.join(QLatin1Char(','));
        if (shownWindows(window) != windows) found << QStringLiteral("windows shown");
        if (window->currentPageKey() != page) found << QStringLiteral("page changed to ") + window->currentPageKey();
        if (window->currentModuleKey() != module) found << QStringLiteral("module opened");
        if (window->embeddedDialog()) found << QStringLiteral("embedded dialog");
        if (!committed->isEmpty() || !changed->isEmpty()) found << QStringLiteral("vault written");
        if (!loggedOut->isEmpty()) found << QStringLiteral("signed out");
        if (filesUnder(folder) + filesUnder(QDir::currentPath()) != files) found << QStringLiteral("file written");
        if (isDarkTheme() != dark) found << QStringLiteral("theme switched");
        if (!window->isVisible()) found << QStringLiteral("window closed");
        if (!window->lockOverlay()->isLocked()) found << QStringLiteral("unlocked");
        if (!toastText(window).isEmpty()) found << QStringLiteral("toast: ") + toastText(window);
        for (QObject *child : window->children())
            if (QByteArray(child->metaObject()->className()).endsWith("AboutOverlay"))
                found << QStringLiteral("about panel");
        return found.join(QStringLiteral("; "));
    }
};

} // namespace

class TestLockInWindow : public QObject {
    Q_OBJECT
    UrlCatcher m_urls;
    QTemporaryDir m_workingFolder; // where a file written "here" would land

    // The menu entries an owner has, read off an unlocked window.
    static QList<QPair<QString, bool>> ownerEntries()
    {
        Shop shop(false);
        if (!shop.error.isEmpty()) return {};
        auto w = shop.window(true);
        QList<QPair<QString, bool>> entries;
        for (const auto &entry : menuEntries(w.get())) entries.append({entry.first, entry.second->isEnabled()});
        return entries;
    }

    // One locked window for all the rows of a test function (a window takes
    // seconds to build): built on the first row, locked again on the next.
    std::unique_ptr<Shop> m_shop;
    std::unique_ptr<MainWindow> m_shared;
    QByteArray m_sharedFor;
    MainWindow *sharedLockedWindow()
    {
        if (m_sharedFor != QTest::currentTestFunction() || !m_shared) {
            m_shared.reset();
            m_shop = std::make_unique<Shop>(true);
            if (!m_shop->error.isEmpty()) return nullptr;
            m_shared = m_shop->window();
            m_sharedFor = QTest::currentTestFunction();
            if (!showLocked(m_shared.get())) return nullptr;
            return m_shared.get();
        }
        MainWindow *w = m_shared.get();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w)) return nullptr;
        w->lockScreen();
        QTest::qWait(220);
        return w->lockOverlay()->isLocked() ? w : nullptr;
    }

    static bool showLocked(MainWindow *w)
    {
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w)) return false;
        QTest::qWait(220); // the lock's fade-in
        return w->lockOverlay()->isLocked();
    }

private slots:
    void initTestCase()
    {
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_urls, "open");
        QVERIFY(m_workingFolder.isValid());
        QDir::setCurrent(m_workingFolder.path());
    }
    void cleanupTestCase()
    {
        m_shared.reset();
        m_shop.reset();
    }
    void init() { m_urls.opened.clear(); }

    // Each entry of the menu bar, triggered while locked as a click would,
    // does nothing; the unlock gives every entry back as it was.
    void menuEntriesRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("enabledUnlocked");
        const auto entries = ownerEntries();
        QVERIFY(entries.size() > 40);
        for (const auto &entry : entries) QTest::newRow(qPrintable(entry.first)) << entry.first << entry.second;
    }
    void menuEntriesRefused()
    {
        QFETCH(QString, path);
        QFETCH(bool, enabledUnlocked);
        MainWindow *w = sharedLockedWindow();
        QVERIFY(w);
        QAction *action = menuEntry(w, path);
        QVERIFY(action);
        QVERIFY(!action->isEnabled());
        QVERIFY(!w->menuBar()->isEnabled());

        Refusal refusal(w, m_shop->fresh.folder());
        action->trigger();
        QCOMPARE(refusal.changes(), QString());
        QVERIFY(m_urls.opened.isEmpty());

        typePin(w, QLatin1String(kPin));
        QVERIFY(!w->lockOverlay()->isLocked());
        QVERIFY(w->menuBar()->isEnabled());
        QCOMPARE(action->isEnabled(), enabledUnlocked);
        for (QAction *top : w->menuBar()->actions()) QVERIFY2(top->isEnabled(), qPrintable(top->text()));
    }

    // Each shortcut of the window, pressed while locked, does nothing.
    void shortcutsRefused_data()
    {
        QTest::addColumn<QString>("keys");
        for (const char *keys : {"Ctrl+K", "F2", "F7", "Ctrl+Q", "Ctrl+L", "Ctrl+,", "Ctrl+B", "Ctrl+N", "Ctrl+S",
                                 "Ctrl+M", "Ctrl+D", "F1", "Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6",
                                 "Ctrl+7", "Ctrl+8"})
            QTest::newRow(keys) << QString::fromLatin1(keys);
    }
    void shortcutsRefused()
    {
        QFETCH(QString, keys);
        MainWindow *w = sharedLockedWindow();
        QVERIFY(w);
        QCOMPARE(QApplication::focusWidget(), pinField(w));
        const QKeyCombination combination = QKeySequence(keys)[0];

        Refusal refusal(w, m_shop->fresh.folder());
        // At the PIN field, where the keyboard is, and at the window itself.
        QTest::keyClick(pinField(w), combination.key(), combination.keyboardModifiers());
        QTest::keyClick(w, combination.key(), combination.keyboardModifiers());
        QCOMPARE(refusal.changes(), QString());
        QVERIFY(pinField(w)->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), pinField(w));
        typePin(w, QLatin1String(kPin));
        QVERIFY(!w->lockOverlay()->isLocked());
    }

    // After the unlock the shortcuts work again.
    void shortcutsBackAfterUnlock()
    {
        Shop shop(true);
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        auto w = shop.window();
        QVERIFY(showLocked(w.get()));
        typePin(w.get(), QStringLiteral("1111"));
        QVERIFY(w->lockOverlay()->isLocked());
        typePin(w.get(), QLatin1String(kPin));
        QVERIFY(!w->lockOverlay()->isLocked());
        QTest::keyClick(w.get(), Qt::Key_F7);
        QCOMPARE(w->currentPageKey(), QStringLiteral("reports"));
        QTest::keyClick(w.get(), Qt::Key_F2);
        QCOMPARE(w->currentPageKey(), QStringLiteral("pos"));
        QTest::keyClick(w.get(), Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(w->currentPageKey(), QStringLiteral("settings"));
        QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(w->lockOverlay()->isLocked());
    }

    // The lock lies over the whole window, menu bar included, and stays there
    // when the window changes size or a toast appears.
    void coversTheWholeWindow()
    {
        Shop shop(true);
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        auto w = shop.window();
        QVERIFY(showLocked(w.get()));
        LockOverlay *lock = w->lockOverlay();
        QCOMPARE(lock->geometry(), w->rect());
        QVERIFY(w->menuBar()->isVisible());
        const QPoint menuPoint = w->menuBar()->geometry().center();
        QWidget *top = w->childAt(menuPoint);
        QVERIFY(top == lock || lock->isAncestorOf(top));
        QVERIFY(!w->centralWidget()->isEnabled());
        QVERIFY(!w->menuBar()->isEnabled());
        // The workspace shows through only as a dark veil (light theme: a
        // white sidebar and menu bar underneath).
        QTRY_VERIFY(!lock->graphicsEffect());
        const QImage veiled = w->grab().toImage();
        for (const QPoint &at : {QPoint(8, 8), QPoint(20, veiled.height() / 2), QPoint(veiled.width() - 8, 80)}) {
            const QColor c = veiled.pixelColor(at);
            QVERIFY2(c.red() < 60 && c.green() < 60 && c.blue() < 70, qPrintable(c.name()));
        }

        w->resize(w->width() + 40, w->height() + 30);
        QTRY_COMPARE(lock->geometry(), w->rect());
        showToast(w.get(), QStringLiteral("Device Connected via LAN"), QStringLiteral("Later"), false);
        QTest::qWait(30);
        top = w->childAt(QPoint(w->width() - 120, 80));
        QVERIFY(top == lock || lock->isAncestorOf(top));

        // A click on the menu bar opens no menu.
        QTest::mouseClick(w->menuBar(), Qt::LeftButton, {}, w->menuBar()->actionGeometry(w->menuBar()->actions().first()).center());
        QVERIFY(!QApplication::activePopupWidget());
    }

    // The update banner's buttons are out of reach too.
    void updateBannerRefused()
    {
        Shop shop(true);
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        auto w = shop.window();
        QVERIFY(showLocked(w.get()));
        auto *banner = w->findChild<QFrame *>(QStringLiteral("UpdateBanner"));
        QVERIFY(banner);
        banner->show();
        auto *install = w->findChild<QPushButton *>(QStringLiteral("UpdateInstallButton"));
        QVERIFY(install);
        Refusal refusal(w.get(), shop.fresh.folder());
        QTest::mouseClick(install, Qt::LeftButton);
        install->click();
        QCOMPARE(refusal.changes(), QString());
    }

    // The tray menu's entries, where the desktop has a tray.
    void trayRefused()
    {
        Shop shop(true);
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        auto w = shop.window();
        QVERIFY(showLocked(w.get()));
        if (!w->trayIcon()) QSKIP("no system tray on this desktop");
        Refusal refusal(w.get(), shop.fresh.folder());
        for (QAction *action : w->trayIcon()->contextMenu()->actions()) {
            if (action->isSeparator()) continue;
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
            action->trigger();
        }
        QCOMPARE(refusal.changes(), QString());
    }

    // A request from a second start of the program waits for no one: refused.
    void launchArgumentRefused()
    {
        Shop shop(true);
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        auto w = shop.window();
        QVERIFY(showLocked(w.get()));
        Refusal refusal(w.get(), shop.fresh.folder());
        w->handleLaunchArgument(QStringLiteral("--pos"));
        w->handleLaunchArgument(QStringLiteral("--new-invoice"));
        QCOMPARE(refusal.changes(), QString());
    }

    // A dialog open at the lock is hidden, a modal one too (its own event loop
    // goes on), and comes back at the unlock; a dialog the window opens while
    // locked waits hidden for the unlock.
    void dialogsWaitBehindTheLock()
    {
        Shop shop(true);
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        auto w = shop.window(true);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QVERIFY(!w->lockOverlay()->isLocked());

        QDialog loose(w.get());
        loose.setWindowTitle(QStringLiteral("Loose"));
        loose.show();
        QVERIFY(QTest::qWaitForWindowExposed(&loose));

        QDialog modal(w.get());
        modal.setWindowTitle(QStringLiteral("Modal"));
        auto *field = new QLineEdit(&modal);
        QString during;
        QTimer::singleShot(100, w.get(), [&]() {
            QCOMPARE(QApplication::activeModalWidget(), &modal);
            w->lockScreen();
            QVERIFY(w->lockOverlay()->isLocked());
            QTest::qWait(50);
            if (loose.isVisible()) during += QStringLiteral("loose shown;");
            if (modal.isVisible()) during += QStringLiteral("modal shown;");
            if (QApplication::activeModalWidget()) during += QStringLiteral("modal active;");
            QTest::keyClicks(field, QStringLiteral("x"));
            if (!field->text().isEmpty()) during += QStringLiteral("modal typed into;");
            // Opened while locked: hidden at once.
            auto *later = new QDialog(w.get());
            later->setObjectName(QStringLiteral("Later"));
            later->setAttribute(Qt::WA_DeleteOnClose);
            later->show();
            QTest::qWait(50);
            if (later->isVisible()) during += QStringLiteral("later shown;");
            // The PIN field still takes the PIN.
            w->activateWindow();
            QTest::qWait(20);
            typePin(w.get(), QLatin1String(kPin));
            if (w->lockOverlay()->isLocked()) during += QStringLiteral("still locked;");
            QTest::qWait(50);
            if (!loose.isVisible()) during += QStringLiteral("loose not back;");
            if (!modal.isVisible()) during += QStringLiteral("modal not back;");
            if (!later->isVisible()) during += QStringLiteral("later not back;");
            if (QApplication::activeModalWidget() != &modal) during += QStringLiteral("modal not modal;");
            later->close();
            modal.accept();
        });
        QCOMPARE(modal.exec(), int(QDialog::Accepted));
        QCOMPARE(during, QString());
    }

    // A restart on a stored session with a lock PIN opens locked; without a
    // PIN it opens the workspace; a sign-in made just now opens it too.
    void restartOpensLocked_data()
    {
        QTest::addColumn<bool>("withPin");
        QTest::addColumn<bool>("idleLock");
        QTest::addColumn<bool>("signedInNow");
        QTest::addColumn<bool>("locked");
        QTest::addRow("stored session, PIN, idle lock off") << true << false << false << true;
        QTest::addRow("stored session, PIN, idle lock on") << true << true << false << true;
        QTest::addRow("stored session, no PIN") << false << true << false << false;
        QTest::addRow("signed in just now, PIN") << true << true << true << false;
    }
    void restartOpensLocked()
    {
        QFETCH(bool, withPin);
        QFETCH(bool, idleLock);
        QFETCH(bool, signedInNow);
        QFETCH(bool, locked);
        Shop shop(withPin, idleLock);
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        {
            auto first = shop.window(true);
            first->show();
            QVERIFY(QTest::qWaitForWindowExposed(first.get()));
            QVERIFY(!first->lockOverlay()->isLocked());
            first->close();
        }
        auto again = shop.window(signedInNow);
        again->show();
        QVERIFY(QTest::qWaitForWindowExposed(again.get()));
        QCOMPARE(again->lockOverlay()->isLocked(), locked);
        if (locked) {
            QVERIFY(!again->menuBar()->isEnabled());
            QVERIFY(!menuEntry(again.get(), QStringLiteral("File › Quit"))->isEnabled());
        }
    }

    // Quit while locked: the next start opens locked, whatever the idle
    // setting and even after a sign-in; once unlocked it no longer does.
    void quitWhileLockedOpensLocked()
    {
        Shop shop(true, false);
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        {
            auto first = shop.window(true);
            first->show();
            QVERIFY(QTest::qWaitForWindowActive(first.get()));
            QVERIFY(!first->lockOverlay()->isLocked());
            QTest::keyClick(first.get(), Qt::Key_L, Qt::ControlModifier);
            QVERIFY(first->lockOverlay()->isLocked());
            first->close(); // the window manager's close: the program ends
        }
        {
            auto second = shop.window(true);
            QVERIFY(showLocked(second.get()));
            typePin(second.get(), QLatin1String(kPin));
            QVERIFY(!second->lockOverlay()->isLocked());
            second->close();
        }
        auto third = shop.window(true);
        third->show();
        QVERIFY(QTest::qWaitForWindowExposed(third.get()));
        QVERIFY(!third->lockOverlay()->isLocked());
    }

    // As the window appears it has the keyboard: F2, Ctrl+, and Ctrl+L work
    // with no click into it first.
    void shortcutsWorkWithoutAFirstClick_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("page");
        QTest::addRow("F2") << "F2" << "pos";
        QTest::addRow("Ctrl+,") << "Ctrl+," << "settings";
        QTest::addRow("Ctrl+L") << "Ctrl+L" << "";
    }
    void shortcutsWorkWithoutAFirstClick()
    {
        QFETCH(QString, keys);
        QFETCH(QString, page);
        Shop shop(true);
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        auto w = shop.window(true);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const QKeyCombination combination = QKeySequence(keys)[0];
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
        if (page.isEmpty())
            QVERIFY(w->lockOverlay()->isLocked());
        else
            QCOMPARE(w->currentPageKey(), page);
    }

    // The locked window in the light and the dark theme, saved next to the
    // test program (screenshots/) to be looked at.
    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void pictures()
    {
        QFETCH(bool, dark);
        applyTheme(qApp, dark);
        Shop shop(true);
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        auto w = shop.window(true);
        w->resize(1360, 860);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->navigateTo(QStringLiteral("pos"));
        w->lockScreen();
        QTest::qWait(300);
        typePin(w.get(), QStringLiteral("1111"));
        QVERIFY(w->lockOverlay()->isLocked());
        // The picture once the fade-in is over.
        QTRY_VERIFY(!w->lockOverlay()->graphicsEffect());
        const QImage shot = w->grab().toImage();
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        QVERIFY(shot.save(QDir(folder).filePath(dark ? QStringLiteral("window-locked-dark.png")
                                                     : QStringLiteral("window-locked-light.png"))));
        applyTheme(qApp, false);
    }
};

QTEST_MAIN(TestLockInWindow)
#include "tst_lockinwindow.moc"
