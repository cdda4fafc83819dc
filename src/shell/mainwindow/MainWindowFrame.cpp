// The fixed chrome of the main window: the sidebar with the workspace pill,
// the page navigation and the user dock; the top bar; the update banner; the
// page stack.
#include "shell/mainwindow/MainWindow.h"

#include "shell/mainwindow/ElidingLabel.h"

#include "data/VaultDatabase.h"
#include "shell/mainwindow/ShellServices.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/ResizeWatch.h"
#include "uikit/Retranslation.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Gives the top bar's buttons one shape. With glyph 0 the icon is left out and `colour` is not
// used. The fixed size policy holds each button at its size hint, so a wider text makes the button
// wider rather than being squeezed. The button comes back unconnected and without an object name;
// both are up to the caller.
QPushButton *topBarButton(const QString &text, int glyph, const QString &colour, const QString &tip,
                          QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    if (glyph) button->setIcon(glyphIcon(glyph, QColor(colour), 13));
    button->setToolTip(tip);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setMinimumHeight(32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The vault key that remembers the fold: registerPages reads it, toggleModuleSectionFold writes
// "true" or "false". Under another key the choices already stored would no longer be found, and
// the sidebar's height would decide again.
constexpr char kModuleSectionFoldedKey[] = "sidebar_business_modules_folded";

// A square button for an icon only. The icon itself is not set here, so a caller that sets none
// gets an empty button until something else does. The buttons share one object name for their
// style; the callers add an "sd_role" property that tells them apart.
QPushButton *ghostButton(const QString &tip, int size, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("GhostIconBtn"));
    button->setFixedSize(size, size);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Puts the sidebar and the content column side by side. The order is binding: registerPages
// appends to m_navLayout and adds the module view to m_stack, so both must exist by then, and
// buildTopBar looks at m_services, which must be set before this runs. The central widget is
// handed over last, once it is complete.
void MainWindow::buildFrame()
{
    auto *central = new QWidget(this);
    auto *root = new QHBoxLayout(central);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *sidebar = new QFrame(central);
    sidebar->setObjectName(QStringLiteral("Sidebar"));
    // The margins take 16 on each side, which leaves 248 - 32 = 216 pixels for the pill, the
    // navigation and the user dock.
    sidebar->setFixedWidth(248);
    auto *sidebarLayout = new QVBoxLayout(sidebar);
    sidebarLayout->setContentsMargins(16, 18, 16, 16);
    sidebarLayout->setSpacing(4);

    auto *pill = new QFrame(sidebar);
    pill->setObjectName(QStringLiteral("WorkspacePill"));
    auto *pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(12, 11, 12, 11);
    pillLayout->setSpacing(11);
    m_workspaceLogo = new QLabel(pill);
    m_workspaceLogo->setObjectName(QStringLiteral("TransparentWrap"));
    m_workspaceLogo->setFixedSize(38, 38);
    m_workspaceLogo->setAlignment(Qt::AlignCenter);
    m_workspaceLogo->setPixmap(QPixmap(QStringLiteral(":/icons/solvanta-128.png"))
                                   .scaled(38, 38, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pillLayout->addWidget(m_workspaceLogo);
    auto *pillText = new QVBoxLayout;
    pillText->setSpacing(2);
    // Without a vault the name and the role start empty. Plain text makes a business name that
    // contains markup characters appear as it was typed, since a label would otherwise guess the
    // format from the text.
    m_workspaceTitle = new QLabel(m_vault ? m_vault->loadTenantProfile().name : QString(), pill);
    m_workspaceTitle->setObjectName(QStringLiteral("WorkspaceTitle"));
    m_workspaceTitle->setWordWrap(true);
    m_workspaceTitle->setTextFormat(Qt::PlainText);
    m_workspaceRole = new QLabel(m_vault ? m_vault->currentRoleLabel() : QString(), pill);
    m_workspaceRole->setObjectName(QStringLiteral("WorkspaceRole"));
    m_workspaceRole->setTextFormat(Qt::PlainText);
    m_workspaceRole->setWordWrap(true);
    pillText->addWidget(m_workspaceTitle);
    pillText->addWidget(m_workspaceRole);
    pillLayout->addLayout(pillText, 1);
    sidebarLayout->addWidget(pill);
    sidebarLayout->addSpacing(8);

    auto *navScroll = new QScrollArea(sidebar);
    navScroll->setFrameShape(QFrame::NoFrame);
    // The column takes the viewport's width instead of its own. With the horizontal bar switched
    // off, anything wider would be cut with no way to scroll to it.
    navScroll->setWidgetResizable(true);
    navScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    navScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    navScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    m_navColumn = new QWidget(navScroll);
    m_navColumn->setObjectName(QStringLiteral("TransparentWrap"));
    m_navColumn->setStyleSheet(QStringLiteral("background: transparent;"));
    m_navLayout = new QVBoxLayout(m_navColumn);
    m_navLayout->setContentsMargins(0, 0, 2, 0);
    m_navLayout->setSpacing(3);
    navScroll->setWidget(m_navColumn);
    sidebarLayout->addWidget(navScroll, 1);
    m_navScroll = navScroll;
    // Before the user folds or opens the business modules, the sidebar's
    // height decides.
    new ResizeWatch(navScroll->viewport(), [this]() {
        // An empty choice means the user has not yet pressed the fold button. From the first press
        // on, resizing no longer changes the section. A call that comes before registerPages has
        // made the container and the button does no harm, because applyModuleSectionFold returns
        // at once then.
        if (m_moduleFoldChoice.isEmpty()) applyModuleSectionFold();
    });

    auto *content = new QWidget(central);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // The order of these calls is the order from top to bottom: bar, update banner, cloud banner,
    // pages. Both banners start hidden and take no room until they are shown; the page stack
    // below, which alone has a stretch, gives up the height.
    buildTopBar(contentLayout);
    buildUpdateBanner(contentLayout);
    buildCloudSessionBanner(contentLayout);
    m_stack = new SmoothStackedWidget(content);
    m_stack->setObjectName(QStringLiteral("PageStack"));
    m_stack->setHeightFollowsPages(false);
    m_stack->setHintAsksPageHeights(false);
    contentLayout->addWidget(m_stack, 1);

    root->addWidget(sidebar, 0);
    root->addWidget(content, 1);

    // Must come after m_stack and m_navLayout are made, and before the stretch and the dock are
    // added.
    registerPages();
    // Keeps the entries together at the top when the column is shorter than the viewport. A widget
    // appended to m_navLayout after this would land below the stretch, at the bottom of the
    // sidebar; later entries belong in the hub or module container.
    m_navLayout->addStretch(1);
    // The dock goes into the sidebar's own layout, below the scroll area, so it stays in view
    // however long the navigation gets.
    buildUserDock(sidebarLayout);
    setCentralWidget(central);
}

// Builds the bar from left to right and connects none of its buttons. The bar is created as a
// child of the window and moves to the content column when the layout takes it at the end.
void MainWindow::buildTopBar(QVBoxLayout *contentLayout)
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("TopBar"));
    bar->setFixedHeight(60);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(6);

    m_pageTitle = new TitleLabel(bar);
    m_pageTitle->setObjectName(QStringLiteral("PageTitleLabel"));
    m_pageTitle->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 800;"));
    // Preferred lets the title shrink below its size hint when the bar is short of room, whereas
    // the buttons from topBarButton hold theirs.
    m_pageTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_pageTitle->setTextFormat(Qt::PlainText);
    layout->addWidget(m_pageTitle);

    m_viewOnlyPill = createStatusPill(QStringLiteral("View Only"), QStringLiteral("#D97706"),
                                      QStringLiteral("rgba(245, 158, 11, 0.16)"), 0xF06E, bar);
    m_viewOnlyPill->setObjectName(QStringLiteral("ViewOnlyPill"));
    m_viewOnlyPill->setToolTip(QStringLiteral("Your current role has read-only access to this section"));
    // Hidden widgets drop out of the layout, so neither this pill nor the exit button below leaves
    // a gap while it is not shown.
    m_viewOnlyPill->hide();
    layout->addWidget(m_viewOnlyPill);
    // A stretch of 0 still makes an expanding spacer. No other item in the bar has a stretch
    // factor, so the spacer takes the spare width and pushes the buttons to the right end.
    layout->addStretch(0);

    m_exitPreviewButton = topBarButton(QStringLiteral("  Exit Role Preview"), 0xF070, QStringLiteral("#D97706"),
                                       QString(), bar);
    m_exitPreviewButton->setObjectName(QStringLiteral("ExitPreviewButton"));
    m_exitPreviewButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgba(245, 158, 11, 0.15); color: #D97706; border: 1px "
                       "solid rgba(245, 158, 11, 0.35); border-radius: 9px; padding: 6px 12px; font-size: "
                       "12px; font-weight: 700; }QPushButton:hover { background-color: rgba(245, 158, 11, "
                       "0.25); }"));
    m_exitPreviewButton->hide();
    layout->addWidget(m_exitPreviewButton);

    auto *saved = new QFrame(bar);
    saved->setObjectName(QStringLiteral("SubtlePanel"));
    saved->setToolTip(QStringLiteral("All changes are saved automatically to your encrypted local vault"));
    auto *savedLayout = new QHBoxLayout(saved);
    savedLayout->setContentsMargins(10, 6, 10, 6);
    savedLayout->setSpacing(6);
    savedLayout->addWidget(createInlineGlyphIcon(0xF058, QStringLiteral("#059669"), 13, saved));
    m_savedLabel = new QLabel(QStringLiteral("Saved"), saved);
    m_savedLabel->setObjectName(QStringLiteral("SavedLabel"));
    m_savedLabel->setTextFormat(Qt::PlainText);
    m_savedLabel->setStyleSheet(
        QStringLiteral("QLabel { font-size: 12px; font-weight: 700; background: transparent; }"));
    savedLayout->addWidget(m_savedLabel);
    saved->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(saved, 0, Qt::AlignVCenter);

    // The only button here without a glyph, hence the 0 and the empty colour.
    m_shiftButton = topBarButton(QStringLiteral(" Clock In"), 0, QString(),
                                 QStringLiteral("Daily Staff Shift Check-In & Check-Out"), bar);
    m_shiftButton->setObjectName(QStringLiteral("ShiftButton"));
    layout->addWidget(m_shiftButton);

    m_phoneSyncButton = topBarButton(
        QStringLiteral(" Phone Sync"), 0xF029, QStringLiteral("#4F46E5"),
        QStringLiteral("Scan QR code on your phone to monitor live sales & staff shifts via LAN or Internet"), bar);
    m_phoneSyncButton->setObjectName(QStringLiteral("PhoneSyncButton"));
    layout->addWidget(m_phoneSyncButton);

    // Asked once, while the bar is built. Without services or without a sync engine
    // m_cloudSyncButton stays null, so code that uses it has to check it first.
    if (m_services && m_services->syncEngine()) {
        m_cloudSyncButton = topBarButton(QStringLiteral(" Cloud Sync"), 0xF021, QStringLiteral("#6366F1"),
                                         QStringLiteral("Sync changes with your Solvanta Desk cloud account"), bar);
        m_cloudSyncButton->setObjectName(QStringLiteral("CloudSyncButton"));
        layout->addWidget(m_cloudSyncButton);
    }

    m_modulesButton =
        topBarButton(QStringLiteral(" Modules"), 0xF5FD, QStringLiteral("#4F46E5"),
                     QStringLiteral("Search & Launch any of the 244 Industry Packs (Ctrl+K)"), bar);
    m_modulesButton->setObjectName(QStringLiteral("ModulesButton"));
    m_modulesButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgba(79, 70, 229, 0.12); color: #4F46E5; border: 1.5px "
                       "solid rgba(79, 70, 229, 0.35); border-radius: 8px; padding: 6px 10px; font-size: "
                       "12px; font-weight: 800; }QPushButton:hover { background-color: #4F46E5; color: "
                       "#FFFFFF; }"));
    layout->addWidget(m_modulesButton);

    // The object name is the shared one for the style, so "sd_role" is what singles this button
    // out.
    m_aboutButton = ghostButton(QStringLiteral("About Solvanta Desk & Orvane Works Support (F1)"), 32, bar);
    m_aboutButton->setObjectName(QStringLiteral("GhostIconBtn"));
    m_aboutButton->setProperty("sd_role", QStringLiteral("about"));
    layout->addWidget(m_aboutButton);

    m_newSaleButton = topBarButton(QStringLiteral(" New Sale"), 0xF788, QStringLiteral("#FFFFFF"),
                                   QStringLiteral("Open Point of Sale (F2)"), bar);
    m_newSaleButton->setObjectName(QStringLiteral("AccentBtn"));
    layout->addWidget(m_newSaleButton);

    contentLayout->addWidget(bar);
}

// Builds the banner hidden and with an empty text; whoever shows it has to fill m_updateBannerText
// first. The text has the stretch and wraps, so a long message makes the banner taller and leaves
// the two buttons at their size.
void MainWindow::buildUpdateBanner(QVBoxLayout *contentLayout)
{
    m_updateBanner = new QFrame(this);
    m_updateBanner->setObjectName(QStringLiteral("UpdateBanner"));
    m_updateBanner->setStyleSheet(
        QStringLiteral("#UpdateBanner { background-color: #ECFDF5; border-bottom: 2px solid #10B981; }"));
    m_updateBanner->hide();
    auto *layout = new QHBoxLayout(m_updateBanner);
    layout->setContentsMargins(18, 8, 16, 8);
    layout->setSpacing(10);
    layout->addWidget(createInlineGlyphIcon(0xF0ED, QStringLiteral("#059669"), 15, m_updateBanner));
    m_updateBannerText = new QLabel(m_updateBanner);
    m_updateBannerText->setObjectName(QStringLiteral("UpdateBannerText"));
    m_updateBannerText->setWordWrap(true);
    m_updateBannerText->setTextFormat(Qt::PlainText);
    m_updateBannerText->setStyleSheet(QStringLiteral(
        "color: #065F46; font-size: 12.5px; font-weight: 800; background: transparent; border: none;"));
    layout->addWidget(m_updateBannerText, 1);
    // The doubled ampersand shows as one; a single one would be taken as the mark of a keyboard
    // shortcut. The property below keeps the caption as written here, with its leading spaces and
    // both ampersands.
    m_updateInstallButton = new QPushButton(QStringLiteral("  1-Click Update && Install"), m_updateBanner);
    m_updateInstallButton->setObjectName(QStringLiteral("UpdateInstallButton"));
    m_updateInstallButton->setProperty("sd_orig_text", m_updateInstallButton->text());
    m_updateInstallButton->setCursor(Qt::PointingHandCursor);
    m_updateInstallButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: #059669; color: #FFFFFF; border: none; border-radius: "
                       "7px; padding: 6px 13px; font-weight: 800; }QPushButton:hover { background-color: "
                       "#047857; }"));
    layout->addWidget(m_updateInstallButton);
    auto *dismiss = ghostButton(QStringLiteral("Dismiss update notification for this session"), 26, m_updateBanner);
    dismiss->setProperty("sd_role", QStringLiteral("dismiss-update"));
    dismiss->setIcon(glyphIcon(0xF00D, QColor(QStringLiteral("#047857")), 12));
    m_updateDismissButton = dismiss;
    layout->addWidget(dismiss);
    contentLayout->addWidget(m_updateBanner);

    connect(m_updateInstallButton, &QPushButton::clicked, this, [this]() { openSoftwareUpdaterDialog(false); });
    connect(dismiss, &QPushButton::clicked, this, [this]() {
        // Hiding alone would leave no trace of the user's choice. The flag belongs to this window
        // and starts as false, so the dismissal ends with the session, as the button's tip says.
        m_updateBannerDismissed = true;
        m_updateBanner->hide();
    });
}

// The text is fixed, unlike that of the update banner, so showing this one takes no preparation.
// The dismiss button gets no icon here, since its colour depends on the theme.
void MainWindow::buildCloudSessionBanner(QVBoxLayout *contentLayout)
{
    // Colours follow the theme (refreshThemeIcons).
    m_cloudSessionBanner = new QFrame(this);
    m_cloudSessionBanner->setObjectName(QStringLiteral("CloudSessionBanner"));
    m_cloudSessionBanner->hide();
    auto *layout = new QHBoxLayout(m_cloudSessionBanner);
    layout->setContentsMargins(18, 8, 16, 8);
    layout->setSpacing(10);
    layout->addWidget(createInlineGlyphIcon(0xF0C2, QStringLiteral("#D97706"), 15, m_cloudSessionBanner));
    m_cloudSessionBannerText =
        new QLabel(QStringLiteral("Your cloud sign-in has ended. Sign in again to keep this "
                                  "desk connected to the cloud; your work here stays saved."),
                   m_cloudSessionBanner);
    m_cloudSessionBannerText->setObjectName(QStringLiteral("CloudSessionBannerText"));
    m_cloudSessionBannerText->setWordWrap(true);
    m_cloudSessionBannerText->setTextFormat(Qt::PlainText);
    layout->addWidget(m_cloudSessionBannerText, 1);
    auto *signIn = new QPushButton(QStringLiteral("  Sign In Again"), m_cloudSessionBanner);
    signIn->setProperty("sd_role", QStringLiteral("cloud-sign-in"));
    signIn->setCursor(Qt::PointingHandCursor);
    signIn->setIcon(glyphIcon(0xF2F6, Qt::white, 13));
    signIn->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #D97706; color: #FFFFFF; border: none; border-radius: "
        "7px; padding: 6px 13px; font-weight: 800; }QPushButton:hover { background-color: "
        "#B45309; }"));
    layout->addWidget(signIn);
    m_cloudSessionDismissButton =
        ghostButton(QStringLiteral("Keep working offline for now"), 26, m_cloudSessionBanner);
    m_cloudSessionDismissButton->setProperty("sd_role", QStringLiteral("dismiss-cloud-session"));
    layout->addWidget(m_cloudSessionDismissButton);
    contentLayout->addWidget(m_cloudSessionBanner);

    // Signing in again means leaving this session through the ordinary sign-out, with its
    // questions about an open shift and its wait for print jobs. The operator can still cancel
    // there and keep the session. Dismissing only hides the banner and records nothing, so a later
    // call that shows it brings it back.
    connect(signIn, &QPushButton::clicked, this, &MainWindow::signOut);
    connect(m_cloudSessionDismissButton, &QPushButton::clicked, m_cloudSessionBanner, &QWidget::hide);
}

// Lays out the dock and, as its last step, has refreshUserDock fill it. The labels and buttons are
// all made by then; a step moved below that call would miss the first filling.
void MainWindow::buildUserDock(QVBoxLayout *sidebarLayout)
{
    auto *dock = new QFrame(this);
    dock->setObjectName(QStringLiteral("UserDock"));
    // Two rows: who is at the till across the dock's whole width, the three
    // buttons under the name. In one row the name had room for four letters.
    auto *rows = new QVBoxLayout(dock);
    rows->setContentsMargins(10, 10, 10, 8);
    rows->setSpacing(6);
    auto *layout = new QHBoxLayout;
    layout->setSpacing(8);
    rows->addLayout(layout);
    m_avatar = new QLabel(dock);
    m_avatar->setObjectName(QStringLiteral("UserAvatar"));
    // The radius of 16 in the style below is half of this 32, which makes the square a circle. A
    // new size needs a new radius as well; the indent of the button row follows by itself.
    m_avatar->setFixedSize(32, 32);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_avatar->setTextFormat(Qt::PlainText);
    m_avatar->setStyleSheet(QStringLiteral("QLabel { background-color: #1D4ED8; color: #FFFFFF; border-radius: "
                                           "16px; font-size: 11px; font-weight: 800; }"));
    layout->addWidget(m_avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    m_userName = new ElidingLabel(dock);
    m_userName->setObjectName(QStringLiteral("UserDockName"));
    m_userName->setTextFormat(Qt::PlainText);
    // Ignored makes the layout disregard the length of the name: the label gets whatever width is
    // left. With a policy that honours the hint, a long name would ask for more than the sidebar's
    // fixed width offers. The subtitle below is treated the same way.
    m_userName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_userSubtitle = new ElidingLabel(dock);
    m_userSubtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_userSubtitle->setObjectName(QStringLiteral("Caption"));
    m_userSubtitle->setTextFormat(Qt::PlainText);
    names->addWidget(m_userName);
    names->addWidget(m_userSubtitle);
    layout->addLayout(names, 1);
    m_switchUserButton = ghostButton(QStringLiteral("Switch Staff User or Sign Out"), 30, dock);
    m_switchUserButton->setProperty("sd_role", QStringLiteral("switch-user"));
    m_themeButton = ghostButton(QStringLiteral("Switch Light / Dark Mode"), 30, dock);
    m_themeButton->setProperty("sd_role", QStringLiteral("theme"));
    m_lockButton = ghostButton(QStringLiteral("Lock Screen (Ctrl+L)"), 30, dock);
    m_lockButton->setProperty("sd_role", QStringLiteral("lock"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    // Indents the buttons to where the name starts: 32 for the avatar plus 8 for the row's spacing
    // gives 40. The avatar's width is already right before any layout has run, because
    // setFixedSize resizes the label at once. The three buttons need 3 x 30 + 2 x 6 = 102 pixels,
    // which fits into the rest of the row.
    buttons->addSpacing(m_avatar->width() + layout->spacing());
    buttons->addWidget(m_switchUserButton);
    buttons->addWidget(m_themeButton);
    buttons->addWidget(m_lockButton);
    buttons->addStretch(1);
    rows->addLayout(buttons);
    sidebarLayout->addWidget(dock, 0);
    refreshUserDock();
}

// Appends a caption at the current end of the navigation, so the moment of the call decides its
// place. It returns the whole row and not the label, so that hiding it also removes the margins
// around the caption.
QWidget *MainWindow::addNavGroupLabel(const QString &caption)
{
    auto *row = new QWidget(m_navColumn);
    row->setObjectName(QStringLiteral("TransparentWrap"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 8, 2);
    auto *label = new QLabel(caption, row);
    label->setObjectName(QStringLiteral("NavGroupLabel"));
    layout->addWidget(label);
    m_navLayout->addWidget(row);
    return row;
}

// Makes a page known to the window without building it. hasPage looks in m_navItems, and page()
// refuses a key that hasPage does not know, so a page can be built only after this has run for it.
void MainWindow::addPage(const PageEntry &entry)
{
    m_pageTitles.insert(entry.key, entry.title);
    auto *item = new SidebarNavItem(entry.title, entry.glyph, entry.shortcutHint, m_navColumn);
    item->setObjectName(QStringLiteral("nav:") + entry.key);
    // The sidebar keeps its width; a long label is cut, not the scroll area widened.
    item->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The click handler outlives this call, so it holds its own copy of the key instead of a
    // reference to the entry.
    const QString key = entry.key;
    connect(item, &SidebarNavItem::clicked, this, [this, key]() { navigateTo(key); });
    m_navLayout->addWidget(item);
    m_navItems.insert(entry.key, item);
}

// Fills the sidebar from top to bottom: daily sales, hub entries, business modules, management,
// workspace. Everything is appended to m_navLayout, so moving a block here moves it on screen. The
// hub and module containers are placed now, still empty, to hold their position between the groups
// for entries that come later.
void MainWindow::registerPages()
{
    // Maps each key to its position in m_setup.pages. The positions hold only as long as that list
    // is not reordered or shortened. If a key occurs twice, the later entry replaces the earlier
    // one.
    for (int i = 0; i < int(m_setup.pages.size()); ++i)
        m_entryIndex.insert(m_setup.pages[size_t(i)].key, i);

    // Only the sidebar entries now: each page is built on its first showing.
    auto addGroup = [&](const char *group, int captionIndex) {
        // The caption has to be added before its entries to stand above them, although only the
        // loop shows whether there will be any. That is why it is made first and hidden afterwards
        // if need be.
        m_groupCaption[captionIndex] = addNavGroupLabel(QLatin1String(group));
        bool any = false;
        for (const QString &key : shellPageOrder()) {
            const PageEntry *entry = entryFor(key);
            // The order comes from shellPageOrder, not from the setup. A page gets an entry only
            // if its key is in that order, its group matches and it has a create function. A page
            // left out here has no entry in m_navItems, so page() returns null for it.
            if (!entry || entry->group != QLatin1String(group) || !entry->create) continue;
            addPage(*entry);
            any = true;
        }
        // A group without a built page has no caption.
        m_groupCaption[captionIndex]->setVisible(any);
        // The mark stays on the caption, so a group without pages can be told from a caption that
        // is hidden for some other reason.
        if (!any) m_groupCaption[captionIndex]->setProperty("sd_no_pages", true);
    };

    addGroup(kGroupDailySales, 0);

    m_hubContainer = new QWidget(m_navColumn);
    m_hubContainer->setObjectName(QStringLiteral("TransparentWrap"));
    m_hubLayout = new QVBoxLayout(m_hubContainer);
    m_hubLayout->setContentsMargins(6, 0, 0, 2);
    m_hubLayout->setSpacing(1);
    m_hubContainer->hide();
    m_navLayout->addWidget(m_hubContainer);

    m_moduleHeader = new QWidget(m_navColumn);
    m_moduleHeader->setObjectName(QStringLiteral("TransparentWrap"));
    auto *headerLayout = new QHBoxLayout(m_moduleHeader);
    headerLayout->setContentsMargins(12, 10, 0, 2);
    headerLayout->setSpacing(4);
    auto *caption = new QLabel(QStringLiteral("MY BUSINESS MODULES"), m_moduleHeader);
    caption->setObjectName(QStringLiteral("NavGroupLabel"));
    // Beside "Edit" and the fold button the sidebar has no room for it on one
    // line: it takes two rather than losing its end.
    caption->setWordWrap(true);
    headerLayout->addWidget(caption, 1);
    m_moduleEditButton = new QPushButton(QStringLiteral("Edit"), m_moduleHeader);
    m_moduleEditButton->setObjectName(QStringLiteral("ModuleEditButton"));
    m_moduleEditButton->setToolTip(QStringLiteral("Activate or deactivate business modules in Settings > Modules"));
    m_moduleEditButton->setCursor(Qt::PointingHandCursor);
    m_moduleEditButton->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; color: #2563EB; font-size: 10.5px; "
                       "font-weight: 800; padding: 2px 6px; }QPushButton:hover { text-decoration: underline; }"));
    headerLayout->addWidget(m_moduleEditButton);
    m_moduleFoldButton = new QToolButton(m_moduleHeader);
    m_moduleFoldButton->setObjectName(QStringLiteral("ModuleSectionFold"));
    m_moduleFoldButton->setAutoRaise(true);
    m_moduleFoldButton->setCursor(Qt::PointingHandCursor);
    m_moduleFoldButton->setFocusPolicy(Qt::StrongFocus);
    m_moduleFoldButton->setIconSize(QSize(10, 10));
    m_moduleFoldButton->setFixedSize(18, 20);
    m_moduleFoldButton->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; "
                                                     "border-radius: 5px; }QToolButton:hover, "
                                                     "QToolButton:focus { background: rgba(37, 99, 235, 0.12); }"));
    headerLayout->addWidget(m_moduleFoldButton);
    m_navLayout->addWidget(m_moduleHeader);
    // Without a vault, or with nothing stored, the choice stays empty and the height of the
    // sidebar decides.
    if (m_vault) m_moduleFoldChoice = m_vault->readSecureValue(QLatin1String(kModuleSectionFoldedKey));
    connect(m_moduleFoldButton, &QToolButton::clicked, this, &MainWindow::toggleModuleSectionFold);
    // Shows the settings first and then asks the page for its modules section. The result is not
    // looked at: if the page or the action does not exist, the second call does nothing.
    connect(m_moduleEditButton, &QPushButton::clicked, this, [this]() {
        navigateTo(QStringLiteral("settings"));
        runPageAction(QStringLiteral("settings"), QLatin1String(page_action::kSection), QStringLiteral("modules"));
    });

    // Empty at first. applyModuleSectionFold keeps it hidden as long as m_moduleGroupCount is 0,
    // folded or not.
    m_moduleContainer = new QWidget(m_navColumn);
    m_moduleContainer->setObjectName(QStringLiteral("TransparentWrap"));
    m_moduleContainer->setProperty("sd_role", QStringLiteral("business-modules"));
    m_moduleLayout = new QVBoxLayout(m_moduleContainer);
    m_moduleLayout->setContentsMargins(0, 0, 0, 0);
    m_moduleLayout->setSpacing(3);
    m_navLayout->addWidget(m_moduleContainer);

    addGroup(kGroupManagement, 1);
    addGroup(kGroupWorkspace, 2);

    m_moduleView = new QWidget(m_stack);
    m_moduleView->setObjectName(QStringLiteral("ModuleViewPage"));
    m_moduleViewLayout = new QVBoxLayout(m_moduleView);
    m_moduleViewLayout->setContentsMargins(0, 0, 0, 0);
    m_moduleViewLayout->setSpacing(0);
    // The module view is entered in m_pageIndex and m_pageTitles but not in m_pages or m_navItems.
    // It can be switched to by index, yet hasPage is false for it, and page() returns null rather
    // than trying to build it.
    m_pageIndex.insert(QStringLiteral("module_view"), m_stack->addWidget(m_moduleView));
    m_pageTitles.insert(QStringLiteral("module_view"), QStringLiteral("Business Module"));
}

// Returns the page, building it on the first request, or null when the key has no entry, no create
// function or no sidebar item. Null also comes back while the same page is still being built:
// without that check, a constructor that asks for its own page would recurse without end. Callers
// must therefore expect null even for a key that hasPage accepts.
QWidget *MainWindow::page(const QString &key)
{
    if (QWidget *built = m_pages.value(key)) return built;
    const PageEntry *entry = entryFor(key);
    if (!entry || !entry->create || !hasPage(key) || m_pagesBeingBuilt.contains(key)) return nullptr;
    m_pagesBeingBuilt.insert(key);
    const ShellContext context{m_vault, m_api, m_services, this};
    QWidget *built = entry->create(context, m_stack);
    m_pagesBeingBuilt.remove(key);
    // Nothing has been recorded up to here, and the key has left m_pagesBeingBuilt, so the next
    // request tries to build the page again.
    if (!built) return nullptr;
    // The index is taken after create has returned. If the constructor asks for another page, that
    // one enters the stack first, so an index worked out beforehand could be wrong.
    const int index = m_stack->addWidget(built);
    m_pageIndex.insert(key, index);
    // Recorded before connectToWindow runs, so that a hook asking the window for this page finds
    // it instead of starting a second build.
    m_pages.insert(key, built);
    // The empty module view stands first in the stack only until a page is
    // built: the first page takes its place at once rather than fading in.
    // A page built for a desk that the module view shows leaves the view where it is.
    if (m_stack->currentWidget() == m_moduleView && m_currentPageKey != QLatin1String("module_view"))
        m_stack->setCurrentIndex(index);
    // What the window gave every page as it came up, this one gets now:
    // its connections and the captions in the window's language.
    if (entry->connectToWindow) entry->connectToWindow(built, this);
    // Comes after the connections, so captions set while connecting are translated too. As long as
    // no language has been applied, the captions stay as the page wrote them.
    if (!m_appliedLanguage.isEmpty()) retranslateWidgetTree(m_appliedLanguage, built);
    return built;
}

// A stored choice wins over everything. With none, the section counts as folded only when the open
// column would be taller than the viewport; at equal height it stays open. Before the widgets
// exist the answer is "open".
bool MainWindow::moduleSectionFolded() const
{
    if (m_moduleFoldChoice == QLatin1String("true")) return true;
    if (m_moduleFoldChoice == QLatin1String("false") || !m_navScroll || !m_moduleContainer) return false;
    // The column as it would stand with the modules open, against the room the sidebar has.
    int column = m_navLayout->sizeHint().height();
    if (m_moduleContainer->isHidden()) column += m_moduleContainer->sizeHint().height() + m_navLayout->spacing();
    return column > m_navScroll->viewport()->height();
}

// Brings the container, the arrow and the tip into line with the current state, without changing
// the stored choice. The state is read once, before setVisible alters the column, so all three
// agree.
void MainWindow::applyModuleSectionFold()
{
    if (!m_moduleContainer || !m_moduleFoldButton) return;
    const bool folded = moduleSectionFolded();
    m_moduleContainer->setVisible(m_moduleGroupCount > 0 && !folded);
    m_moduleFoldButton->setIcon(glyphIcon(folded ? 0xF054 : 0xF078, QColor(QStringLiteral("#64748B")), 10));
    const QString tip = folded ? QStringLiteral("Show the business modules") : QStringLiteral("Hide the business modules");
    m_moduleFoldButton->setToolTip(tip);
    // The button shows only an arrow, so this is the name a screen reader can announce.
    m_moduleFoldButton->setAccessibleName(tip);
}

void MainWindow::toggleModuleSectionFold()
{
    // Reverses what is on screen, which may be the automatic state. If the section was folded for
    // lack of room, the first click stores "false": it opens and then stays open, scrolling if it
    // must, whatever the height.
    m_moduleFoldChoice = moduleSectionFolded() ? QStringLiteral("false") : QStringLiteral("true");
    // With no open vault the choice still holds in this window but is not kept for the next one.
    if (m_vault && m_vault->isOpen())
        m_vault->writeSecureValue(QLatin1String(kModuleSectionFoldedKey), m_moduleFoldChoice);
    // Has to follow the new choice, because applyModuleSectionFold works the state out from
    // m_moduleFoldChoice.
    applyModuleSectionFold();
}

} // namespace solvanta
