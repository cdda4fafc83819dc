/*
 * Builds the staff page piece by piece and keeps its tables, counters and buttons in step with the
 * vault and the operator's rights. The page is built when first shown, and a segment when it is
 * opened, asked for or reached by a timer. Vault signals run refresh or applyPermissions; both
 * lead to refreshWith, which compares change stamps and access levels with those last shown, marks
 * segments dirty and refills the one in view. The records behind a table stay in vectors such as
 * m_members, which a clicked row indexes, so rows and records must keep the same order.
 */
#include "pages/staff/StaffPage.h"
#include "uikit/WhenShown.h"

#include "data/VaultDatabase.h"
#include "pages/staff/CredentialStudioDialog.h"
#include "pages/staff/CredentialVerifierDialog.h"
#include "pages/staff/StaffDelegates.h"
#include "pages/staff/StaffFormat.h"
#include "pages/staff/StaffModels.h"
#include "records/StaffBoard.h"
#include "services/cards/CredentialOutput.h"
#include "services/cards/CredentialSeal.h"
#include "uikit/DataUrlImage.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "uikit/TableFit.h"

#include <QHash>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

using namespace staff_format;

namespace {

// How one segment looks on the bar, and the rights key that decides whether it is shown there and
// what can be used in it.
struct SegmentLook {
    const char *label;
    int glyph;
    const char *accent;
    const char *key;
};
// The order must match the Segment values: the bar gets its segments by walking this array, and
// applyPermissions uses one number as the bar index, the Segment value and the place in here.
// Swapping two entries would put a caption and a rights key on another segment's table.
constexpr SegmentLook kSegments[StaffPage::SegmentCount] = {
    {"Team Directory", 0xF2C1, "#6366F1", "staff.directory"},
    {"ID & Business Cards", 0xF2C2, "#EC4899", "staff.cards"},
    {"Shifts & Attendance", 0xF274, "#10B981", "staff.attendance"},
    {"Daily Tasks", 0xF0AE, "#F59E0B", "staff.tasks"},
    {"Payroll", 0xF555, "#0EA5E9", "staff.payroll"},
    {"Roles & Permissions", 0xF505, "#8B5CF6", "staff.roles"},
};

// Packs one button of a table row. Its place in the cell's button list matters: that number comes
// back to onRowButton, which has nothing else to tell the buttons of a row apart.
QVariantMap rowButton(const QString &text, int glyph, const QString &color, bool enabled)
{
    return {{QStringLiteral("text"), text},
            {QStringLiteral("glyph"), glyph},
            {QStringLiteral("color"), color},
            {QStringLiteral("enabled"), enabled}};
}

// The text colour becomes a QColor, while the background is handed on as it was written, since
// callers give it in the "rgba(r, g, b, a)" form and not as a hex colour.
StaffCell pill(const QString &text, const QString &fg, const QString &bg, int glyph)
{
    StaffCell c;
    c.text = text;
    c.foreground = QColor(fg);
    c.pillBackground = bg;
    c.pillGlyph = glyph;
    return c;
}

StaffCell plain(const QString &text, int weight = 0)
{
    StaffCell c;
    c.text = text;
    c.weight = weight;
    return c;
}

// The directory's member, role and title, department and salary columns,
// which take the width the others leave and as many lines as they need, and
// the height of its rows (two lines of a name or role) where they need no more.
constexpr int kMemberColumn = 1;
// These numbers are places in the heading list that buildSegment passes for the directory and in
// the rows that fillMembers pushes. Moving a column means changing those two lists, these
// constants, the delegate columns in buildDataSegment and the columns hidden in applySegmentRights
// together.
constexpr int kRoleColumn = 2;
constexpr int kDepartmentColumn = 3;
constexpr int kSalaryColumn = 4; // with a commission rate beside the pay
constexpr int kDirectoryRowHeight = 52;

// Each row as tall as the texts of `columns` need on their widths, never
// lower than `least`: a few texts measured a row (not every cell of it), so
// the rows grow to a long role and title or department while thousands of
// members stay quick.
void fitRowsToColumns(QTableView *view, std::initializer_list<int> columns, int least)
{
    const QAbstractItemModel *model = view->model();
    // A view without a model has no rows to measure, so its heights are left alone.
    if (!model) return;
    QHeaderView *rows = view->verticalHeader();
    // Members share roles, titles and departments: each text is measured
    // once for each font and width it is drawn in.
    QHash<QString, int> heights;
    for (int row = 0; row < model->rowCount(); ++row) {
        int tallest = 0;
        for (const int column : columns) {
            // A hidden column has width 0 and must not count: the salary column is hidden from
            // roles locked out of payroll, and its text should not make their rows taller.
            if (view->columnWidth(column) <= 0) continue;
            const QModelIndex index = model->index(row, column);
            QFont font = view->font();
            const QVariant own = index.data(Qt::FontRole);
            // The cell's own font sets what it defines, such as a heavier weight, and takes the
            // rest from the view, so the text is measured in the font it ends up with.
            if (own.isValid()) font = own.value<QFont>().resolve(font);
            const QString text = index.data().toString();
            // The zero characters keep the parts of the key apart. Without them, width 18 with the
            // text "0 Sales" and width 180 with the text " Sales" would both read "180 Sales" and
            // share one height.
            const QString key = (own.isValid() ? font.key() : QString()) + QChar(0) +
                                QString::number(view->columnWidth(column)) + QChar(0) + text;
            auto kept = heights.constFind(key);
            if (kept == heights.cend()) {
                // The text's room in the cell as the style lays it out (the items'
                // padding and border included), less the small margin the style
                // keeps inside it.
                QStyleOptionViewItem cell;
                cell.initFrom(view->viewport());
                cell.rect = QRect(0, 0, view->columnWidth(column), least);
                // The style is told that the cell wraps and has text, because the rectangle it
                // gives back for the text depends on these features.
                cell.features |= QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasDisplay;
                cell.text = text;
                cell.font = font;
                const QRect room = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
                const int width = room.width() - 6;
                int height = 0; // none: the row keeps its height
                if (width > 0) {
                    // With least 52 and a line spacing of 17, two lines (34) give 34 + 52 - 34 =
                    // 52, and three lines (51) give 51 + 52 - 34 = 69. One line would give 35 and
                    // is raised to 52. The very tall rectangle below lets the text run on for as
                    // many lines as it needs.
                    const QFontMetrics fm(cell.font);
                    const int lines =
                        fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, cell.text).height();
                    // A row of the segment's height holds two lines; a taller text keeps
                    // the same room above and below.
                    height = std::max(least, lines + least - 2 * fm.lineSpacing());
                }
                // A height of 0 is kept as well, so a text without room is not measured again for
                // the next member who shares it.
                kept = heights.insert(key, height);
            }
            tallest = std::max(tallest, *kept);
        }
        // A row is resized only when its height really changes. This function runs again on column
        // resizes and after each directory fill, and most such runs should not make the view lay
        // itself out anew. A row where no text could be measured has 0 here and keeps the height
        // it had.
        if (tallest > 0 && rows->sectionSize(row) != tallest) rows->resizeSection(row, tallest);
    }
}

} // namespace

// The member's avatar: the passport photo in a circle, else their initials.
QIcon staffAvatarIcon(const StaffMember &m)
{
    // A member without a photo shows their initials: drawn once for each
    // pair of initials, however many members and openings of the page share it.
    static QHash<QString, QIcon> initialsDrawn;
    // The first two characters of the trimmed name, not the first letters of two names: "  cashier
    // one" gives "CA". A blank name gives an empty text, and its avatar is the plain coloured
    // circle.
    const QString initials = m.name.trimmed().left(2).toUpper();
    // Only members without a photo use the kept icons. One whose photo cannot be decoded also ends
    // up with initials, but that icon is drawn anew on each call and is not stored.
    if (m.photo_b64.isEmpty()) {
        const auto drawn = initialsDrawn.constFind(initials);
        if (drawn != initialsDrawn.cend()) return *drawn;
    }
    // 60 by 60 device pixels at a ratio of 2 make a drawing area of 30 by 30 units, which is why
    // the rectangles below count to 30 while the photo is scaled to 60.
    QPixmap pix(60, 60);
    pix.setDevicePixelRatio(2);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    // The circle is 28 units wide inside the 30, leaving one unit on each side so that its
    // smoothed edge is not cut off by the border of the pixmap.
    circle.addEllipse(QRectF(1, 1, 28, 28));
    p.setClipPath(circle);
    const QImage photo = m.photo_b64.isEmpty() ? QImage() : imageFromDataUrl(m.photo_b64);
    if (!photo.isNull()) {
        // The shorter side is scaled to 60 and the longer one runs over, then the middle square is
        // taken. A photo of 400 by 600 becomes 60 by 90, and the cut starts at (0, 15), so the
        // picture fills the circle without being stretched.
        const QImage scaled = photo.scaled(60, 60, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QRect centre((scaled.width() - 60) / 2, (scaled.height() - 60) / 2, 60, 60);
        p.drawImage(QRectF(0, 0, 30, 30), scaled, centre);
    } else {
        p.fillPath(circle, QColor(QStringLiteral("#6366F1")));
        QFont f(QStringLiteral("Inter"));
        f.setPixelSize(11);
        f.setWeight(QFont::ExtraBold);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(1, 1, 28, 28), Qt::AlignCenter, initials);
    }
    // The painter has to let go of the pixmap before the icon takes its copy.
    p.end();
    const QIcon icon(pix);
    if (m.photo_b64.isEmpty()) initialsDrawn.insert(initials, icon);
    return icon;
}

// Sets up the deferred builds and the vault's signals, but makes no visible widgets. A null or
// closed vault is accepted: the role setup and the connections are skipped as needed, and refresh
// returns at once.
StaffPage::StaffPage(VaultDatabase *vault, QWidget *parent) : QWidget(parent), m_vault(vault)
{
    // Done before anything on the page reads roles, so the first load of the role list already
    // finds the built-in ones.
    if (m_vault && m_vault->isOpen()) m_vault->ensureBuiltInRoles(tenantId());
    // The widgets are built when the page is first shown; the changes and
    // rights that came before are read then.
    m_widgets = new WhenShown(this, [this] {
        buildPage();
        reloadRoles(QString());
        applyPermissions();
        // The segments behind the one shown are built a moment later, one at
        // a time, while the operator looks at the page.
        m_laterSegments->start();
    });
    // The page build above starts this timer. It can be made after that callback is written
    // because the callback does not run until the page is shown or something calls built().
    m_laterSegments = new QTimer(this);
    m_laterSegments->setSingleShot(true);
    m_laterSegments->setInterval(kLaterSegmentMs);
    connect(m_laterSegments, &QTimer::timeout, this, [this] {
        for (WhenShown *segment : m_segmentWidgets)
            if (segment && segment->owed()) {
                // One segment is built for each timeout, and the timer is started again for the
                // next, so the event loop gets a turn between builds. When a timeout finds nothing
                // owed, the loop runs out, the timer is not restarted and the chain ends.
                segment->settle();
                m_laterSegments->start();
                return;
            }
    });
    if (m_vault) {
        // Data changes go through refresh, while changed rights go through applyPermissions, which
        // also shows, hides and enables widgets before it refreshes.
        connect(m_vault, &VaultDatabase::dataChanged, this, &StaffPage::refresh);
        connect(m_vault, &VaultDatabase::permissionsChanged, this, &StaffPage::applyPermissions);
    }
    // A page under construction is not visible yet, so with an open vault this only marks it
    // stale, and the first showEvent does the loading.
    refresh();
}

// Forces the page build for callers that need its widgets before it was shown. It returns the page
// so that a member can be read in the same expression, as kpiCard does.
const StaffPage &StaffPage::built() const
{
    m_widgets->settle();
    return *this;
}

// The page comes first because buildPage creates the holders and their deferred builds; before
// that, m_segmentWidgets has nothing to settle. The segment number is not checked and must lie
// from 0 to SegmentCount - 1.
const StaffPage &StaffPage::segmentBuilt(int segment) const
{
    built();
    m_segmentWidgets[segment]->settle();
    return *this;
}

StaffPage::~StaffPage() = default;

// The object is used by pointer, so it has to outlive its use by this page. Passing null brings
// back the real dialogs.
void StaffPage::setQuestions(FlowQuestions *questions)
{
    m_questions = questions;
}

FlowQuestions &StaffPage::questions() const
{
    // Made at the first question asked and shared by every page that was given no other object
    // through setQuestions.
    static DialogQuestions real;
    return m_questions ? *m_questions : real;
}

QString StaffPage::tenantId() const
{
    return m_vault ? m_vault->currentTenantId() : QString();
}

// Reads the tenant's profile from the vault on each call, so loops should fetch it once
// beforehand, as fillPayroll does.
QString StaffPage::baseCurrency() const
{
    return m_vault ? currencyOr(m_vault->loadTenantProfile().base_currency) : QStringLiteral("KES");
}

// Asks the vault for the rights as they are at this moment, not m_rights, which holds those the
// widgets were last set up with. Without an open vault everything counts as Locked.
int StaffPage::level(const QString &key) const
{
    if (!m_vault || !m_vault->isOpen()) return Locked;
    return permissionLevel(m_vault->currentPermissions(), key);
}

// The check to make at the start of a change. Anything below full access is refused with a
// message, so callers just return on false. It is needed even where buttons follow the rights,
// because some stay clickable, such as the batch exports and the empty states' buttons.
bool StaffPage::mayWrite(const QString &key)
{
    if (level(key) == FullAccess) return true;
    showToast(this, QStringLiteral("View-only access"),
              QStringLiteral("Your current role cannot make this change."), true);
    return false;
}

// The card number runs from 0 to 3, in the order of the cards array in buildPage.
QWidget *StaffPage::kpiCard(int card) const
{
    return built().m_kpiCards[card];
}

// Builds every segment first, since the buttons of one not yet opened do not exist. The text must
// match exactly, with its leading spaces and doubled ampersands, such as "  Assign Task". The
// first match is returned, or null when there is none.
QPushButton *StaffPage::findButton(const QString &text) const
{
    for (int s = 0; s < SegmentCount; ++s)
        segmentBuilt(s);
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// The button starts as a child of the page and moves to its segment once it is put in that layout,
// which is what lets applySegmentRights find it under the segment's holder. In captions "&&" shows
// as one "&", because Qt takes a single one as a shortcut mark. A glyph of 0 gives no icon.
QPushButton *StaffPage::makeButton(const QString &text, int glyph, const QString &color, int size,
                                   const QString &objectName)
{
    auto *b = new QPushButton(text, this);
    if (!objectName.isEmpty()) b->setObjectName(objectName);
    if (glyph) b->setIcon(glyphIcon(glyph, QColor(color), size));
    b->setIconSize(QSize(size, size));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Runs once, from the callback of m_widgets. The bar, the stack and the signals between them must
// be in place before the opening segment is settled at the end, and the holders must exist before
// that too.
void StaffPage::buildPage()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(28, 24, 28, 24);
    root->setSpacing(16);

    QHBoxLayout *actions = nullptr;
    root->addWidget(createPageHeader(QStringLiteral("Team, Roles & Credentials"),
                                     QStringLiteral("Manage staff profiles, role & permission locks, tamper-proof "
                                                    "ID/business cards, shifts, and payroll"),
                                     0xF508, QStringLiteral("#8B5CF6"), this, &actions));
    m_verifyQrButton = makeButton(QStringLiteral("  Verify QR"), 0xF029, QStringLiteral("#10B981"), 14);
    m_verifyQrButton->setToolTip(
        QStringLiteral("Verify authenticity of any scanned Job ID, Expo Badge, or Business Card"));
    connect(m_verifyQrButton, &QPushButton::clicked, this, &StaffPage::openCredentialVerifier);
    if (actions) actions->addWidget(m_verifyQrButton);
    // applyPermissions reaches these three by number: 0 and 2 follow the directory rights, and 1
    // follows the payroll rights. A new button should not change these places without changing the
    // rules there.
    m_headerButtons[0] = makeButton(QStringLiteral("  + Dept"), 0xF1AD, QStringLiteral("#6366F1"), 14);
    m_headerButtons[0]->setToolTip(QStringLiteral("Create a new staff Department"));
    m_headerButtons[1] = makeButton(QStringLiteral("  Advances && Loans"), 0xF555, QStringLiteral("#D97706"), 14);
    m_headerButtons[1]->setToolTip(QStringLiteral("Issue mid-month Salary Advances or multi-month Staff Loans "
                                                  "(ADV-XXXX) with automatic Payroll recovery"));
    m_headerButtons[2] = makeButton(QStringLiteral("  Team Member"), 0xF234, QStringLiteral("#FFFFFF"), 14,
                                    QStringLiteral("PrimaryBtn"));
    connect(m_headerButtons[0], &QPushButton::clicked, this, &StaffPage::createDepartment);
    connect(m_headerButtons[1], &QPushButton::clicked, this, &StaffPage::openSalaryAdvancesDialog);
    connect(m_headerButtons[2], &QPushButton::clicked, this, [this] { openTeamMemberDialog(nullptr); });
    if (actions)
        for (QPushButton *b : m_headerButtons)
            actions->addWidget(b);

    auto *kpis = new QHBoxLayout;
    kpis->setSpacing(16);
    // The order is a fixed rule: fillCounts writes the values and applyPermissions hides the cards
    // by these same numbers, 0 for members, 1 for shifts, 2 for tasks and 3 for payroll.
    const struct {
        const char *eyebrow, *caption;
        int glyph;
        const char *accent;
        Segment segment;
    } cards[4] = {{"TEAM MEMBERS", "Active staff in directory", 0xF0C0, "#8B5CF6", Directory},
                  {"ON SHIFT NOW", "Currently clocked in", 0xF017, "#10B981", Shifts},
                  {"OPEN TASKS", "Pending team assignments", 0xF0AE, "#F59E0B", Tasks},
                  {"PAYROLL PAID", "Total net pay recorded", 0xF555, "#0EA5E9", Payroll}};
    for (int i = 0; i < 4; ++i) {
        // Copied into the click handler because the cards array is gone once this method returns.
        // The handler looks m_bar up at the click, since the bar is only made further down, and it
        // ignores a segment that the rights hide.
        const Segment target = cards[i].segment;
        m_kpiCards[i] = createKpiCard(QString::fromLatin1(cards[i].eyebrow), QString::fromLatin1(cards[i].caption),
                                      cards[i].glyph, QString::fromLatin1(cards[i].accent), &m_kpiValues[i], this,
                                      [this, target] {
                                          if (m_bar && m_bar->isSegmentVisible(target)) m_bar->setCurrentIndex(target);
                                      });
        kpis->addWidget(m_kpiCards[i], 1);
    }
    root->addLayout(kpis);

    // Segments join the bar in the order of kSegments, and the holders join the stack below in the
    // same order, so one index means the same segment in both.
    m_bar = new SegmentedBar(this);
    for (const SegmentLook &s : kSegments)
        m_bar->addSegment(QString::fromUtf8(s.label), s.glyph, QColor(QString::fromLatin1(s.accent)));
    root->addWidget(m_bar);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("Card"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 16, 20, 16);
    m_stack = new SmoothStackedWidget(card);
    // The segments take the card's room: laying out the one shown measures
    // none of the others.
    m_stack->setHeightFollowsPages(false);
    cardLayout->addWidget(m_stack);
    root->addWidget(card, 1);
    // A segment is built and filled before the stack shows it: its widgets
    // then appear with their rows, each told its size as it is shown.
    connect(m_bar, &SegmentedBar::currentChanged, this, [this](int index) {
        // The three connections to currentChanged run in the order they are made: this one builds
        // and fills, the next fades the stack over, and the last sends the sizes. m_firstShown
        // tells the last one whether this is the segment's first showing; -1 means it is not.
        m_firstShown = index >= 0 && index < SegmentCount && m_segmentWidgets[index]->owed() ? index : -1;
        if (m_firstShown >= 0) m_segmentWidgets[index]->settle();
        // Before the first refreshWith nothing is known to be dirty, so there is nothing to fill
        // yet. This happens when applyPermissions moves the bar during the page build, and the
        // refreshWith at its end then does the filling.
        if (m_everFilled) fillShownSegment();
        // fillShownSegment skips the roles segment, so its matrix is filled here each time it is
        // opened.
        if (index == Roles) fillMatrix();
    });
    connect(m_bar, &SegmentedBar::currentChanged, m_stack, &SmoothStackedWidget::fadeToIndex);
    connect(m_bar, &SegmentedBar::currentChanged, this, [this](int index) {
        // Sizes are sent after the stack has been told to change pages, because tellViewsTheirSize
        // does nothing for a holder that is still hidden.
        if (index == m_firstShown) tellViewsTheirSize(index);
        m_firstShown = -1;
    });

    // The segments' holders: each segment is built when it is first shown, or
    // when something needs its widgets at once.
    for (int s = 0; s < SegmentCount; ++s) {
        auto *holder = new QWidget(m_stack);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_segmentHolders[s] = holder;
        m_stack->addWidget(holder);
        // The callback runs buildSegment when the holder is first shown or when settle is called,
        // whichever comes first. After that, owed answers false and the segment is not built
        // again.
        m_segmentWidgets[s] = new WhenShown(holder, [this, s] { buildSegment(s); });
    }
    // The segment the page opens on is built with the page.
    if (m_bar->currentIndex() >= 0 && m_bar->currentIndex() < SegmentCount) m_segmentWidgets[m_bar->currentIndex()]->settle();
}

void StaffPage::tellViewsTheirSize(int segment)
{
    // A view first shown with more columns than room learns at that show that
    // it needs a scroll bar, and the smaller size that leaves its viewport (and
    // its header's) is never sent to them: they are told it again here.
    QWidget *holder = m_segmentHolders[segment];
    // Views in a hidden holder have not met the first show this corrects, so there is nothing to
    // tell them.
    if (!holder->isVisible()) return;
    // Headers are scroll areas in Qt too, so the search finds the tables as well as their
    // headings.
    for (QAbstractScrollArea *area : holder->findChildren<QAbstractScrollArea *>()) {
        QWidget *viewport = area->viewport();
        if (!viewport || !viewport->isVisible()) continue;
        // Old and new size are the same on purpose: the event changes nothing about the widget, it
        // only makes the view work out its layout from the size it already has. Sending it
        // directly has it handled before the next line, so an event on the stack is enough.
        QResizeEvent resized(viewport->size(), viewport->size());
        QCoreApplication::sendEvent(viewport, &resized);
    }
}

// Puts one segment's widgets in its holder. In the data segments, buildDataSegment has to come
// before emptyState, since it stores the table and the view stack which emptyState picks up. The
// rights come last, when the buttons and tables they act on exist.
void StaffPage::buildSegment(int segment)
{
    QLayout *holder = m_segmentHolders[segment]->layout();

    // A segment's empty state, made under the segment's table stack (built
    // before it) and handed to it beside the table.
    const auto emptyState = [this](Segment shown, int glyph, const char *accent, const char *title,
                                   const char *message, const char *action) {
        auto *empty = new EmptyStateWidget(glyph, QString::fromLatin1(accent), QString::fromUtf8(title),
                                           QString::fromUtf8(message), QString::fromUtf8(action),
                                           m_viewStacks[shown]);
        m_viewStacks[shown]->setPages(m_tables[shown], empty);
        return empty;
    };

    // The empty states' buttons are not switched off by applySegmentRights, so the right to add a
    // member is checked at the click.
    const auto addMember = [this] {
        if (mayWrite(QStringLiteral("staff.directory"))) openTeamMemberDialog(nullptr);
    };

    switch (segment) {
    case Directory: {
        // applySegmentRights finds this button and others like it by their exact caption, leading
        // spaces included. A caption changed here must be changed there too, or the button keeps
        // whatever state it had, whatever the rights say.
        QPushButton *quotas = makeButton(QStringLiteral("  Sales Quotas && Bonus"), 0xF201, QStringLiteral("#7C3AED"), 13);
        quotas->setToolTip(QStringLiteral("Set monthly sales revenue targets per staff member, track % Quota Achieved, "
                                          "and compute above-quota Bonus Commission Accelerator"));
        connect(quotas, &QPushButton::clicked, this, &StaffPage::openSalesQuotasDialog);
        QPushButton *claims = makeButton(QStringLiteral("  Staff Expense Claims && Petty Imprest (CLM)"), 0xF543,
                                         QStringLiteral("#059669"), 13);
        claims->setToolTip(QStringLiteral("Submit & reimburse staff fuel, field transport, airtime & per-diem claims "
                                          "(CLM-XXXX) with automatic Accounting Expense & Cash Drawer posting"));
        connect(claims, &QPushButton::clicked, this, &StaffPage::openStaffExpenseClaimsDialog);
        // The headings fix the column numbers: fillMembers pushes its cells in this order, and
        // buildDataSegment gives column 5 the pills and column 6 the buttons.
        holder->addWidget(buildDataSegment(Directory,
                                            QStringLiteral("Active staff directory, ID credentials & field expense "
                                                           "reimbursements"),
                                            "Caption", {quotas, claims},
                                            {QStringLiteral("Staff ID"), QStringLiteral("Team Member"),
                                             QStringLiteral("Role & Title"), QStringLiteral("Department"),
                                             QStringLiteral("Monthly Salary"), QStringLiteral("Status"),
                                             QStringLiteral("Actions")},
                                            kDirectoryRowHeight));
        EmptyStateWidget *noMembers =
            emptyState(Directory, 0xF234, "#8B5CF6", "No team members yet",
                       "Add your cashiers, managers, and staff with passport photos, roles, departments, and "
                       "verifiable ID cards.",
                       "Add First Team Member");
        connect(noMembers, &EmptyStateWidget::actionClicked, this, addMember);
        break;
    }
    case Cards: {
        // Each row opens the card studio for one of the three kinds.
        QPushButton *jobIds = makeButton(QStringLiteral("  Batch Export Team Job IDs (A4 PDF)"), 0xF2C2,
                                         QStringLiteral("#4F46E5"), 14);
        // Both batch buttons stay enabled for anyone who can open this segment;
        // exportTeamPrintSheet itself turns away those without full access.
        connect(jobIds, &QPushButton::clicked, this, [this] { exportTeamPrintSheet(StaffIdCard); });
        QPushButton *businessCards = makeButton(QStringLiteral("  Batch Export Business Cards (A4 PDF)"), 0xF2BB,
                                                QStringLiteral("#D97706"), 14);
        connect(businessCards, &QPushButton::clicked, this, [this] { exportTeamPrintSheet(BusinessCard); });
        QPushButton *verifyCard = makeButton(QStringLiteral("  Verify Scanned Card"), 0xF029, QStringLiteral("#FFFFFF"), 14,
                                             QStringLiteral("AccentBtn"));
        connect(verifyCard, &QPushButton::clicked, this, &StaffPage::openCredentialVerifier);
        holder->addWidget(buildDataSegment(Cards,
                                            QStringLiteral("Generate tamper-proof Staff Job IDs, Event/Expo Lanyard "
                                                           "Badges, and Executive Business Cards with HMAC-SHA256 QR "
                                                           "codes"),
                                            "Muted", {jobIds, businessCards, verifyCard},
                                            {QStringLiteral("Team Member"), QStringLiteral("Staff ID"),
                                             QStringLiteral("Card Serial & Rev"), QStringLiteral("Valid Until"),
                                             QStringLiteral("Photo"), QStringLiteral("Design & Print Cards")},
                                            52));
        EmptyStateWidget *noCards =
            emptyState(Cards, 0xF2C2, "#EC4899", "Add a team member to issue credentials",
                       "Once you add a team member, you can print their Job ID Card, Expo Lanyard Pass, and Business "
                       "Card here.",
                       "Add Team Member");
        connect(noCards, &EmptyStateWidget::actionClicked, this, addMember);
        break;
    }
    case Shifts: {
        QPushButton *cashCount = makeButton(QStringLiteral("  Shift Cash-Count Sheet (CSH-CNT)"), 0xF51E,
                                            QStringLiteral("#059669"), 13);
        cashCount->setToolTip(QStringLiteral("Physical notes & coins denomination count at shift handover vs system "
                                             "expected drawer cash (CSH-CNT-XXXX)"));
        connect(cashCount, &QPushButton::clicked, this, &StaffPage::openShiftCashCountDialog);
        QPushButton *clockIn = makeButton(QStringLiteral("  Clock In Team Member"), 0xF017, QStringLiteral("#FFFFFF"), 14,
                                          QStringLiteral("AccentBtn"));
        connect(clockIn, &QPushButton::clicked, this, &StaffPage::onClockInClicked);
        holder->addWidget(buildDataSegment(Shifts, QStringLiteral("Track daily staff check-in and check-out times"),
                                            "Muted", {cashCount, clockIn},
                                            {QStringLiteral("Team Member"), QStringLiteral("Clocked In"),
                                             QStringLiteral("Clocked Out"), QStringLiteral("Shift Status"),
                                             QStringLiteral("Action")},
                                            48));
        EmptyStateWidget *noShifts = emptyState(Shifts, 0xF274, "#10B981", "No shifts recorded yet",
                                                "Clock in team members as they arrive to keep an accurate daily "
                                                "attendance log.",
                                                "Clock In Team Member");
        connect(noShifts, &EmptyStateWidget::actionClicked, this, &StaffPage::onClockInClicked);
        break;
    }
    case Tasks: {
        QPushButton *welfare = makeButton(QStringLiteral("  Welfare && Chama Shares (CHM)"), 0xF51E,
                                          QStringLiteral("#7C3AED"), 13);
        welfare->setToolTip(QStringLiteral("Staff Welfare, Merchant SACCO / Chama Monthly Shares & Revolving "
                                           "Table-Banking Advances (CHM-SAV)"));
        connect(welfare, &QPushButton::clicked, this, &StaffPage::openChamaPassbookDialog);
        QPushButton *assign = makeButton(QStringLiteral("  Assign Task"), 0xF067, QStringLiteral("#FFFFFF"), 14,
                                         QStringLiteral("PrimaryBtn"));
        connect(assign, &QPushButton::clicked, this, &StaffPage::openAssignTaskDialog);
        holder->addWidget(buildDataSegment(Tasks,
                                            QStringLiteral("Assign daily checklists, restocking duties, and follow-ups"),
                                            "Muted", {welfare, assign},
                                            {QStringLiteral("Task"), QStringLiteral("Assigned To"),
                                             QStringLiteral("Priority"), QStringLiteral("Status"),
                                             QStringLiteral("Action")},
                                            48));
        EmptyStateWidget *noTasks = emptyState(Tasks, 0xF0AE, "#F59E0B", "No tasks assigned yet",
                                               "Keep operations organized by assigning tasks to specific team members.",
                                               "Assign First Task");
        connect(noTasks, &EmptyStateWidget::actionClicked, this, &StaffPage::openAssignTaskDialog);
        break;
    }
    case Payroll: {
        QPushButton *remit = makeButton(QStringLiteral("  Statutory Remittance && P9 Cards (PAY-REM)"), 0xF19C,
                                        QStringLiteral("#0D9488"), 13);
        remit->setToolTip(QStringLiteral("Consolidate monthly PAYE, NSSF, SHIF & Housing Levy remittances "
                                         "(PAY-REM-XXXX) and export Annual Employee P9 Tax Deduction Cards"));
        connect(remit, &QPushButton::clicked, this, &StaffPage::openStatutoryRemittanceDialog);
        QPushButton *pay = makeButton(QStringLiteral("  Record Salary Payment"), 0xF51E, QStringLiteral("#FFFFFF"), 14,
                                      QStringLiteral("AccentBtn"));
        connect(pay, &QPushButton::clicked, this, &StaffPage::openSalaryPaymentDialog);
        holder->addWidget(buildDataSegment(Payroll,
                                            QStringLiteral("Record monthly salaries, allowances, deductions, and net "
                                                           "payouts"),
                                            "Muted", {remit, pay},
                                            {QStringLiteral("Month"), QStringLiteral("Team Member"),
                                             QStringLiteral("Base Salary"), QStringLiteral("Allowances"),
                                             QStringLiteral("Deductions"), QStringLiteral("Net Pay"),
                                             QStringLiteral("Payslip")},
                                            48));
        EmptyStateWidget *noPay = emptyState(Payroll, 0xF555, "#0EA5E9", "No payroll entries yet",
                                             "Record monthly salary payments with allowances and deductions for your "
                                             "team.",
                                             "Record Salary Payment");
        connect(noPay, &EmptyStateWidget::actionClicked, this, &StaffPage::openSalaryPaymentDialog);
        break;
    }
    default:
        holder->addWidget(buildRolesSegment());
        // A role list loaded before this segment was built had no widgets to go into, so the roles
        // are read again now.
        reloadRoles(QString());
        break;
    }
    // Uses the rights last applied to the page. A segment built late, by the timer for instance,
    // therefore starts with the same rules as those built earlier.
    applySegmentRights(segment, m_rights);
}

// Makes the caption, the buttons and the table of one segment and stores the table, model, button
// delegate and view stack under the segment's number. The fill methods and applySegmentRights read
// them from there, so they must not run for a segment before this has. The caller adds the
// returned page to the holder.
QWidget *StaffPage::buildDataSegment(Segment segment, const QString &caption, const char *captionName,
                                     const QList<QPushButton *> &buttons, const QStringList &headers, int rowHeight)
{
    auto *page = new QWidget(m_segmentHolders[segment]);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(segment == Directory ? 10 : 12);
    auto *toolbar = new QHBoxLayout;
    auto *label = new QLabel(caption, page);
    label->setObjectName(QString::fromLatin1(captionName));
    label->setWordWrap(true);
    toolbar->addWidget(label, 1);
    for (QPushButton *b : buttons)
        toolbar->addWidget(b);
    layout->addLayout(toolbar);

    // The table is made under its stack: moved in after it is styled, it
    // would be styled again. Its empty state follows (emptyState above).
    auto *viewStack = new TableViewStack(page);
    auto *view = new QTableView(viewStack);
    auto *model = new StaffCellModel(headers, view);
    view->setModel(model);
    styleDataTable(view, rowHeight);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    // Every row at the segment's height: measuring thousands of rows on every
    // reload would cost more than reading them. A long name or role takes the
    // row's second line rather than losing its end.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setWordWrap(true);
    // Both delegates are children of the view because setItemDelegateForColumn does not take
    // ownership; this way they live exactly as long as the table that draws with them.
    auto *buttonsDelegate = new StaffRowButtonsDelegate(view);
    auto *pills = new StaffPillDelegate(view);
    // The segment is captured here, since a model index alone does not say which record vector its
    // row belongs to.
    connect(buttonsDelegate, &StaffRowButtonsDelegate::clicked, this,
            [this, segment](const QModelIndex &index, int button) { onRowButton(segment, index, button); });
    QHeaderView *header = view->horizontalHeader();
    // Columns fit what the first rows hold: measuring every one of thousands
    // of rows on each reload would cost more than the reload itself.
    header->setResizeContentsPrecision(200);
    // Columns: which stretch, which hold pills, which hold buttons.
    const auto stretch = [&](std::initializer_list<int> cols) {
        for (int c = 0; c < headers.size(); ++c)
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        for (int c : cols)
            header->setSectionResizeMode(c, QHeaderView::Stretch);
    };
    switch (segment) {
    case Directory:
        // The member's name, the role and title, the department and the pay
        // take the width the others leave, on as many lines as they need
        // (columns of their own width left the row buttons out of view on a
        // laptop): the rows follow the columns' widths.
        stretch({kMemberColumn, kRoleColumn, kDepartmentColumn, kSalaryColumn});
        // Evenly, a heading wider than its share keeping its own width.
        stretchColumnsKeepCaptions(view);
        // Widths change with the window as well as with the contents, and a narrower column may
        // need more lines. Columns outside the four are passed over because their texts are not
        // measured for the row height. The view is the context object, so the connection ends with
        // it.
        connect(header, &QHeaderView::sectionResized, view, [view](int section, int, int) {
            if (section >= kMemberColumn && section <= kSalaryColumn)
                fitRowsToColumns(view, {kMemberColumn, kRoleColumn, kDepartmentColumn, kSalaryColumn},
                                 kDirectoryRowHeight);
        });
        view->setItemDelegateForColumn(5, pills);
        view->setItemDelegateForColumn(6, buttonsDelegate);
        break;
    case Cards:
        stretch({0});
        view->setItemDelegateForColumn(4, pills);
        view->setItemDelegateForColumn(5, buttonsDelegate);
        break;
    case Shifts:
    case Tasks:
        stretch({0});
        // Shifts and tasks share a layout of five columns with the buttons in column 4. Shifts
        // have one pill, the status in column 3; tasks have two, the priority in column 2 and the
        // status in column 3.
        view->setItemDelegateForColumn(segment == Shifts ? 3 : 2, pills);
        if (segment == Tasks) view->setItemDelegateForColumn(3, pills);
        view->setItemDelegateForColumn(4, buttonsDelegate);
        break;
    case Payroll:
        // The member's name takes the spare width, and the payslip button sits in column 6.
        // Payroll has no pills, so that delegate is not set for a column.
        stretch({1});
        view->setItemDelegateForColumn(6, buttonsDelegate);
        break;
    default:
        break;
    }
    m_tables[segment] = view;
    m_models[segment] = model;
    m_buttonDelegates[segment] = buttonsDelegate;
    m_viewStacks[segment] = viewStack;
    layout->addWidget(viewStack, 1);
    if (segment == Shifts) {
        m_loadMoreShifts = makeButton(QStringLiteral("Show Older Shifts"), 0xF078, QStringLiteral("#64748B"), 12,
                                      QStringLiteral("TableActionBtn"));
        // Hidden until the number of recorded shifts is known; showOlderShiftsButton decides from
        // then on.
        m_loadMoreShifts->hide();
        connect(m_loadMoreShifts, &QPushButton::clicked, this, &StaffPage::loadMoreShifts);
        layout->addWidget(m_loadMoreShifts, 0, Qt::AlignHCenter);
    }
    return page;
}

// Catches up on changes that came while the page was hidden. Qt already counts the widget as
// visible during this event, so refresh does not put the work off again.
void StaffPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale) refresh();
}

// The way in for data changes. It either does nothing, notes that the page is stale, builds the
// page or reloads, depending on whether the vault is open, the page is visible and its widgets
// exist.
void StaffPage::refresh()
{
    if (!m_vault || !m_vault->isOpen()) return;
    // A hidden page, at start too, catches up when it is shown.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    // A page shown for the first time is built now; the build reads the
    // rights and refreshes.
    if (m_widgets->owed()) {
        // No refreshWith is needed after this: the build ends in applyPermissions, which calls it.
        built();
        return;
    }
    refreshWith(m_vault->currentPermissions());
}

// Works out which segments are out of date and refills only the one in view, while the counters
// are updated on every run. The rights are passed in so that applyPermissions and the tables work
// from the same set.
void StaffPage::refreshWith(const PermissionMap &rights)
{
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    m_rights = rights;
    ++m_refreshCount;
    const StaffBoardStamps now = m_vault->staffBoardStamps();
    // One level for each segment, joined into a single text. Comparing it with the text of the
    // last run shows whether any level changed, and then all the tables are refilled, since their
    // row buttons depend on the rights.
    QString levels;
    for (const SegmentLook &s : kSegments)
        levels += QString::number(permissionLevel(rights, QString::fromLatin1(s.key)));
    const bool all = !m_everFilled || levels != m_permissionsShown;
    const bool settings = !(now.settings == m_shown.settings);
    // Directory and cards go together because both tables show the same member list and index
    // m_members by row. Refilling one from a new list would leave the other's rows pointing at the
    // wrong members if it were not marked as well.
    if (all || settings || !(now.members == m_shown.members)) m_dirty[Directory] = m_dirty[Cards] = true;
    if (all || !(now.shifts == m_shown.shifts)) m_dirty[Shifts] = true;
    if (all || !(now.tasks == m_shown.tasks)) m_dirty[Tasks] = true;
    // Settings count here because the net pay is written in the tenant's base currency, which may
    // have changed while the payments did not.
    if (all || settings || !(now.payroll == m_shown.payroll)) m_dirty[Payroll] = true;
    fillShownSegment();
    // The role list keeps the current selection by its id. The first run skips this, as the page
    // build has just loaded the roles.
    if (m_everFilled && !(now.roles == m_shown.roles)) reloadRoles(m_selectedRole.id);
    fillCounts();
    m_permissionsShown = levels;
    m_everFilled = true;
    // The stamps are recorded as seen even for segments that were not refilled. Nothing is lost by
    // that: their dirty flags stay set until fillShownSegment reaches them.
    m_shown = m_vault->staffBoardStamps();
}

void StaffPage::fillShownSegment()
{
    // Only the segment in view is filled; the others wait until they are shown.
    const int shown = m_bar->currentIndex();
    // The bar's index can lie outside the segments, and the arrays below must not be read with it
    // then.
    if (shown < 0 || shown >= SegmentCount) return;
    // The fill methods write to the segment's model and view stack, which do not exist until it is
    // built.
    m_segmentWidgets[shown]->settle();
    // Roles have no dirty flag in use: refreshWith reloads them by their own stamp.
    if (shown == Roles || !m_dirty[shown]) return;
    switch (shown) {
    case Directory:
    case Cards:
        // The other of the two is filled when it is shown: its table is
        // measured for its columns as soon as it has rows, shown or not.
        fillMembers(shown);
        break;
    case Shifts:
        fillShifts();
        break;
    case Tasks:
        fillTasks();
        break;
    case Payroll:
        fillPayroll();
        break;
    default:
        break;
    }
    m_dirty[shown] = false;
}

// Reads the members again and fills either the directory or the cards table. The loop must push
// one row for each member in list order and skip none, because onRowButton uses the row number as
// the index into m_members.
void StaffPage::fillMembers(int segment)
{
    m_members = m_vault->listStaffMembers(tenantId());
    const bool canEdit = shownLevel(QStringLiteral("staff.directory")) == FullAccess;
    // View Only opens the studio too: it previews and verifies, and makes
    // nothing without Full Access.
    StaffCell cardButtons;
    const bool seesCards = shownLevel(QStringLiteral("staff.cards")) > Locked;
    // The order is a rule: onRowButton passes the number of the clicked button on as the kind of
    // card to open, so these must stand in the order of the card kinds.
    cardButtons.buttons = {rowButton(QStringLiteral(" Job ID"), 0xF2C2, QStringLiteral("#4F46E5"), seesCards),
                           rowButton(QStringLiteral(" Expo Pass"), 0xF2C1, QStringLiteral("#059669"), seesCards),
                           rowButton(QStringLiteral(" Business Card"), 0xF2BB, QStringLiteral("#D97706"), seesCards)};
    std::vector<std::vector<StaffCell>> directory, cards;
    (segment == Cards ? cards : directory).reserve(m_members.size());
    for (const StaffMember &m : m_members) {
        const QIcon avatar = staffAvatarIcon(m);
        StaffCell name = plain(QStringLiteral("  ") + m.name, 600);
        name.icon = avatar;
        // The role name comes first, then the position, then "Staff". The position is added only
        // if it says something else: role "Cashier" with position "Till Lead" gives "Cashier ·
        // Till Lead", while a member with just the position "Driver" gives "Driver".
        QString role = !m.role_name.isEmpty() ? m.role_name : !m.position.isEmpty() ? m.position : QStringLiteral("Staff");
        if (!m.position.isEmpty() && m.position != role) role += QStringLiteral(" · ") + m.position;
        // Only the presence of a stored PIN is shown; the hash itself does not reach the table.
        if (!m.login_pin_hash.trimmed().isEmpty()) role += QStringLiteral("  [PIN Login]");
        QString salary = money(m.salary_currency, m.salary);
        // A rate of 0, or one so small that it is no real rate, adds nothing to the salary text.
        if (m.commission_rate > 0.001)
            salary += QStringLiteral(" (+%1% Comm)").arg(number(m.commission_rate, 1));
        StaffCell status;
        // A revoked card is tested before the member's status, so an active member whose card was
        // revoked reads "Card Revoked" and not "Active".
        if (m.card_revoked)
            status = pill(QStringLiteral("Card Revoked"), QStringLiteral("#DC2626"),
                          QStringLiteral("rgba(239, 68, 68, 0.14)"), 0xF05E);
        else if (m.status == QLatin1String("active"))
            status = pill(QStringLiteral("Active"), QStringLiteral("#059669"), QStringLiteral("rgba(16, 185, 129, 0.15)"),
                          0xF4FC);
        else
            status = pill(upperFirst(m.status), QStringLiteral("#DC2626"), QStringLiteral("rgba(239, 68, 68, 0.14)"),
                          0xF05E);
        StaffCell actions;
        // Edit is always in the row and merely disabled without full access. The cards button is
        // put in front of it when the role can see cards, which moves Edit from place 0 to place
        // 1; onRowButton makes the same distinction.
        actions.buttons = {rowButton(QStringLiteral(" Edit"), 0xF044, QStringLiteral("#0EA5E9"), canEdit)};
        if (seesCards)
            actions.buttons.prepend(rowButton(QStringLiteral(" ID && Cards"), 0xF2C2, QStringLiteral("#4F46E5"), true));
        if (segment != Cards) {
            directory.push_back({plain(m.employee_id.isEmpty() ? QStringLiteral("—") : m.employee_id), name,
                                 plain(role), plain(m.department.isEmpty() ? QStringLiteral("General") : m.department),
                                 plain(salary), status, actions});
            continue;
        }
        // The cells follow the headings of the cards segment. "Auto" and "2 Years" are display
        // texts for members with no serial or expiry date stored; nothing is written to the record
        // here.
        cards.push_back({name, plain(m.employee_id.isEmpty() ? QStringLiteral("—") : m.employee_id),
                         plain(QStringLiteral("%1 (v%2)")
                                   .arg(m.card_serial.isEmpty() ? QStringLiteral("Auto") : m.card_serial)
                                   .arg(m.card_version)),
                         plain(m.card_expiry_date.isEmpty() ? QStringLiteral("2 Years") : m.card_expiry_date),
                         m.photo_b64.isEmpty()
                             ? pill(QStringLiteral("Initials"), QStringLiteral("#64748B"),
                                    QStringLiteral("rgba(100,116,139,0.14)"), 0xF007)
                             : pill(QStringLiteral("Photo Ready"), QStringLiteral("#059669"),
                                    QStringLiteral("rgba(16,185,129,0.15)"), 0xF030),
                         cardButtons});
    }
    m_models[segment]->setRows(std::move(segment == Cards ? cards : directory));
    // Comes after the rows are set, so that the choice between table and empty state rests on the
    // new row count.
    m_viewStacks[segment]->refreshEmptyState();
    // New rows may hold longer texts although no column changed its width, and then sectionResized
    // would not fire to fit them.
    if (segment == Directory)
        fitRowsToColumns(m_tables[Directory], {kMemberColumn, kRoleColumn, kDepartmentColumn, kSalaryColumn},
                         kDirectoryRowHeight);
}

// Reads from offset 0 each time, so m_shifts holds everything loaded so far and its places match
// the table's rows.
void StaffPage::fillShifts()
{
    m_shifts = m_vault->listRecentAttendances(tenantId(), m_shiftLimit, 0);
    const bool canWrite = shownLevel(QStringLiteral("staff.attendance")) == FullAccess;
    std::vector<std::vector<StaffCell>> rows;
    rows.reserve(m_shifts.size());
    for (const AttendanceRecord &a : m_shifts) {
        // A shift is running as long as its check-out is blank. Only such a row has a Clock Out
        // button; a finished one shows a dash instead.
        const bool open = a.check_out.trimmed().isEmpty();
        StaffCell action = plain(open ? QString() : QStringLiteral("—"));
        if (open) action.buttons = {rowButton(QStringLiteral(" Clock Out"), 0xF00C, QStringLiteral("#4F46E5"), canWrite)};
        rows.push_back({plain(a.staff_name), plain(localTime(a.check_in, QStringLiteral("dd MMM, HH:mm"))),
                        plain(open ? QStringLiteral("In progress") : localTime(a.check_out, QStringLiteral("HH:mm"))),
                        open ? pill(QStringLiteral("On Shift"), QStringLiteral("#059669"),
                                    QStringLiteral("rgba(16, 185, 129, 0.15)"), 0xF017)
                             : pill(QStringLiteral("Completed"), QStringLiteral("#64748B"),
                                    QStringLiteral("rgba(100, 116, 139, 0.14)"), 0xF017),
                        action});
    }
    m_models[Shifts]->setRows(std::move(rows));
    m_viewStacks[Shifts]->refreshEmptyState();
    showOlderShiftsButton();
}

// With 50 shifts loaded of 120 recorded the button shows, and with 120 of 120 it goes. Both
// fillShifts and fillCounts call this because each changes one of the two numbers. The null check
// covers counts that arrive before the shifts segment is built.
void StaffPage::showOlderShiftsButton()
{
    if (m_loadMoreShifts) m_loadMoreShifts->setVisible(int(m_shifts.size()) < m_attendances);
}

void StaffPage::loadMoreShifts()
{
    // The limit grows and stays grown, so later refreshes keep the older shifts in view instead of
    // falling back to the first page.
    m_shiftLimit += kShiftPage;
    fillShifts();
    fillCounts();
}

// Keeps the tasks in m_tasks in row order for the Mark Done button, which is offered only while
// the status is not "completed".
void StaffPage::fillTasks()
{
    m_tasks = m_vault->listStaffTasks(tenantId());
    const bool canWrite = shownLevel(QStringLiteral("staff.tasks")) == FullAccess;
    std::vector<std::vector<StaffCell>> rows;
    rows.reserve(m_tasks.size());
    for (const StaffTask &t : m_tasks) {
        const bool done = t.status == QLatin1String("completed");
        StaffCell action = plain(done ? QStringLiteral("—") : QString());
        if (!done) action.buttons = {rowButton(QStringLiteral(" Mark Done"), 0xF00C, QStringLiteral("#10B981"), canWrite)};
        rows.push_back({plain(t.title), plain(t.staff_name),
                        t.priority == QLatin1String("high")
                            ? pill(upperFirst(t.priority), QStringLiteral("#DC2626"), QStringLiteral("rgba(239, 68, 68, 0.14)"), 0)
                            : pill(upperFirst(t.priority), QStringLiteral("#4F46E5"), QStringLiteral("rgba(99, 102, 241, 0.14)"), 0),
                        done ? pill(QStringLiteral("Done"), QStringLiteral("#059669"), QStringLiteral("rgba(16, 185, 129, 0.15)"), 0xF00C)
                             : pill(QStringLiteral("Open"), QStringLiteral("#D97706"), QStringLiteral("rgba(245, 158, 11, 0.15)"), 0xF017),
                        action});
    }
    m_models[Tasks]->setRows(std::move(rows));
    m_viewStacks[Tasks]->refreshEmptyState();
}

void StaffPage::fillPayroll()
{
    m_payroll = m_vault->listPayrollPayments(tenantId());
    // Fetched once for the whole table, since baseCurrency loads the tenant's profile on each
    // call.
    const QString currency = baseCurrency();
    std::vector<std::vector<StaffCell>> rows;
    rows.reserve(m_payroll.size());
    for (const PayrollPayment &p : m_payroll) {
        StaffCell slip;
        // A payslip only prints what is already recorded, so the button is enabled whatever the
        // level of payroll access.
        slip.buttons = {rowButton(QStringLiteral(" Payslip PDF"), 0xF1C1, QStringLiteral("#E11D48"), true)};
        rows.push_back({plain(p.pay_period), plain(p.staff_name), plain(number(p.basic_salary)),
                        plain(number(p.allowances)), plain(number(p.deductions)), plain(money(currency, p.net_pay), 700),
                        slip});
    }
    m_models[Payroll]->setRows(std::move(rows));
    m_viewStacks[Payroll]->refreshEmptyState();
}

// Updates the counters and badges from one set of counts, without needing the tables to be filled,
// so they are right for segments never opened. The directory and roles badges show a 0, while the
// others are left blank at 0.
void StaffPage::fillCounts()
{
    const StaffBoardCounts c = m_vault->staffBoardCounts(tenantId());
    m_kpiValues[0]->setText(QString::number(c.members));
    m_kpiValues[1]->setText(QString::number(c.openShifts));
    m_kpiValues[2]->setText(QString::number(c.openTasks));
    m_kpiValues[3]->setText(money(baseCurrency(), c.payrollNetTotal, 0));
    m_bar->setSegmentBadge(Directory, QString::number(c.members));
    m_bar->setSegmentBadge(Cards, c.members ? QString::number(c.members) : QString());
    m_bar->setSegmentBadge(Shifts, c.openShifts ? QString::number(c.openShifts) : QString());
    m_bar->setSegmentBadge(Tasks, c.openTasks ? QString::number(c.openTasks) : QString());
    m_bar->setSegmentBadge(Payroll, c.payrollPayments ? QString::number(c.payrollPayments) : QString());
    m_bar->setSegmentBadge(Roles, QString::number(c.roles));
    // Kept for showOlderShiftsButton, which is called again straight away because the total may
    // have changed while the loaded rows did not.
    m_attendances = c.attendances;
    showOlderShiftsButton();
}

// Applies the vault's current rights to the bar, the cards, the header and the built segments,
// then moves to a segment the operator may see. It also finishes the first build of the page,
// through the refreshWith near its end.
void StaffPage::applyPermissions()
{
    // Rights that change before the widgets are built are read by the build.
    if (!m_vault || !m_vault->isOpen() || m_widgets->owed()) return;
    const PermissionMap map = m_vault->currentPermissions();
    // Stored before the bar can move below: a segment that gets built by that move reads m_rights
    // in buildSegment and must find the new rights there.
    m_rights = map;
    int lv[SegmentCount];
    for (int s = 0; s < SegmentCount; ++s) {
        lv[s] = permissionLevel(map, QString::fromLatin1(kSegments[s].key));
        m_bar->setSegmentVisible(s, lv[s] > Locked);
    }
    const int directory = lv[Directory], attendance = lv[Shifts], tasks = lv[Tasks], payroll = lv[Payroll];
    m_kpiCards[0]->setVisible(directory > Locked);
    m_kpiCards[1]->setVisible(attendance > Locked);
    m_kpiCards[2]->setVisible(tasks > Locked);
    m_kpiCards[3]->setVisible(payroll > Locked);
    m_headerButtons[0]->setVisible(directory == FullAccess);
    m_headerButtons[2]->setVisible(directory == FullAccess);
    // Any payroll access shows the advances button, but only full access enables it, as set a few
    // lines down. The other two header buttons are hidden outright without full directory access.
    m_headerButtons[1]->setVisible(payroll > Locked);
    m_verifyQrButton->setVisible(lv[Cards] > Locked);
    m_headerButtons[1]->setEnabled(payroll == FullAccess);
    // A segment not built yet reads the rights when it is built.
    for (int s = 0; s < SegmentCount; ++s)
        if (!m_segmentWidgets[s]->owed()) applySegmentRights(s, map);
    // With a single segment left there is nothing to choose between, so the bar goes away.
    m_bar->setVisible(m_bar->visibleSegmentCount() > 1);
    // If the open segment has just been locked, the first visible one takes its place. With none
    // visible the index stays where it is.
    if (!m_bar->isSegmentVisible(m_bar->currentIndex())) {
        for (int s = 0; s < SegmentCount; ++s)
            if (m_bar->isSegmentVisible(s)) {
                m_bar->setCurrentIndex(s);
                break;
            }
    }
    const int shown = m_bar->currentIndex();
    const bool first = shown >= 0 && shown < SegmentCount && m_segmentWidgets[shown]->owed();
    // Built before the stack turns to it, for the same reason as in the bar's own handler. If the
    // bar moved above, that handler has already built the segment and first is false here.
    if (first) m_segmentWidgets[shown]->settle();
    m_stack->setCurrentIndex(shown);
    refreshWith(map);
    // Left until after refreshWith, because the rows just filled can decide whether the table
    // needs a scroll bar.
    if (first) tellViewsTheirSize(shown);
}

// Sets the buttons and columns of one built segment. The cards segment has no case of its own: its
// batch exports check the rights when clicked, and its row buttons get theirs from fillMembers.
void StaffPage::applySegmentRights(int segment, const PermissionMap &map)
{
    const auto lv = [&map](Segment s) { return permissionLevel(map, QString::fromLatin1(kSegments[s].key)); };
    // Looks for the caption among the buttons under the segment's holder and quietly does nothing
    // if none matches, so the texts below have to equal those in buildSegment letter for letter.
    const auto enable = [this, segment](const char *text, bool on) {
        const QString caption = QString::fromUtf8(text);
        for (QPushButton *b : m_segmentHolders[segment]->findChildren<QPushButton *>())
            if (b->text() == caption) b->setEnabled(on);
    };
    switch (segment) {
    case Directory: {
        // Quotas and claims move money: they follow payroll rights.
        const int payroll = lv(Payroll);
        enable("  Sales Quotas && Bonus", payroll == FullAccess);
        enable("  Staff Expense Claims && Petty Imprest (CLM)", payroll == FullAccess);
        // Salaries stay visible to a role that may only view payroll, and disappear for one locked
        // out of it.
        m_tables[Directory]->setColumnHidden(4, payroll == Locked);
        // The column goes when neither of its buttons would be of use: Edit needs full directory
        // access, and the cards button needs any access to cards. A role that may view the
        // directory and the cards keeps the column for the cards button.
        m_tables[Directory]->setColumnHidden(6, lv(Directory) < FullAccess && lv(Cards) == Locked);
        break;
    }
    case Shifts:
        enable("  Clock In Team Member", lv(Shifts) == FullAccess);
        enable("  Shift Cash-Count Sheet (CSH-CNT)", lv(Shifts) == FullAccess);
        break;
    case Tasks:
        enable("  Assign Task", lv(Tasks) == FullAccess);
        // The passbook opens with view access too, unlike the other buttons here, which need full
        // access.
        enable("  Welfare && Chama Shares (CHM)", lv(Tasks) > Locked);
        break;
    case Payroll:
        enable("  Record Salary Payment", lv(Payroll) == FullAccess);
        enable("  Statutory Remittance && P9 Cards (PAY-REM)", lv(Payroll) == FullAccess);
        break;
    case Roles:
        m_newRole->setEnabled(lv(Roles) == FullAccess);
        m_copyRole->setEnabled(lv(Roles) == FullAccess);
        m_previewBox->setEnabled(lv(Roles) == FullAccess);
        m_deleteRole->setEnabled(rolesEditable());
        m_saveRole->setEnabled(rolesEditable());
        // Drawn again because the rights decide whether the matrix can be edited.
        renderPermissionMatrix();
        break;
    default:
        break;
    }
}

// Returns once the dialog is closed. The member is taken by reference for that whole time, so
// callers must pass a copy and not an element of m_members, which a refresh can replace meanwhile.
void StaffPage::openCredentialStudio(const StaffMember &member, int kind)
{
    CredentialStudioDialog studio(m_vault, member, kind, this);
    studio.exec();
}

// Puts the whole team's cards of one kind in a single PDF. Rights, members and file name are
// settled before any record is touched, then each member's card fields are stored and sealed, and
// the file is written last.
void StaffPage::exportTeamPrintSheet(int kind)
{
    // Sealed cards are proof of employment: only Full Access makes them.
    if (!mayWrite(QStringLiteral("staff.cards"))) return;
    std::vector<StaffMember> members = m_vault->listStaffMembers(tenantId());
    if (members.empty()) {
        showToast(this, QStringLiteral("No team members yet"),
                  QStringLiteral("Add team members first before batch-printing cards."), true);
        return;
    }
    CredentialCardOptions options = openingCredentialOptions(kind);
    bool parsed = false;
    const int theme = m_vault->readSecureValue(QStringLiteral("card_studio_default_theme")).toInt(&parsed, 10);
    // The stored theme is used if it is a whole number from 0 to 17. "5" gives 5, while "18", a
    // blank value or one that is not a number gives 0.
    options.designIndex = parsed && theme >= 0 && theme <= 17 ? theme : 0;
    options.offlineVcardQr = false;
    options.printEightPerSheet = false;
    const QString path = chooseSaveFile(this, QStringLiteral("Export Team Print Sheet (A4 PDF)"),
                                        kind == StaffIdCard ? QStringLiteral("Team_Job_ID_Cards_A4.pdf")
                                                            : QStringLiteral("Team_Business_Cards_A4.pdf"),
                                        QStringLiteral("PDF Document (*.pdf)"));
    // Cancelling the file dialog leaves here, before any card fields are stored, so it changes
    // nothing in the vault.
    if (path.isEmpty()) return;
    const TenantProfile tenant = m_vault->loadTenantProfile();
    std::vector<CredentialArtwork> cards;
    cards.reserve(members.size());
    QString error;
    for (StaffMember &m : members) {
        // A serial drawn only in memory would print a card the vault has
        // never heard of, which later scans as replaced.
        if (!storeCredentialFields(m_vault, &m, &error)) {
            showToast(this, QStringLiteral("Could not save the PDF"), error, true);
            // Members handled before the failure already have their fields stored, so the page is
            // refreshed even though no file is made.
            refresh();
            return;
        }
        cards.push_back(prepareCredentialArtwork(m_vault, m, tenant, options));
        // One unsealed card stops the whole sheet, so a PDF never mixes sealed cards with cards
        // that would not verify.
        if (!cards.back().sealed.isSealed()) {
            showToast(this, QStringLiteral("Could not seal the card"),
                      QStringLiteral("The business's card key could not be read; nothing was made."), true);
            refresh();
            return;
        }
    }
    // Done before the file is written, because the stored fields are there to show whether or not
    // the PDF succeeds.
    refresh();
    if (!exportCredentialSheetPdf(path, cards, &error)) {
        showToast(this, QStringLiteral("Could not save the PDF"), error, true);
        return;
    }
    showToast(this, QStringLiteral("Exported Team Print Sheet"),
              QStringLiteral("%1 cards saved to %2").arg(QString::number(members.size()), QFileInfo(path).fileName()),
              false);
}

void StaffPage::openCredentialVerifier()
{
    CredentialVerifierDialog verifier(m_vault, this);
    verifier.exec();
}

// Turns a click in a table row into the action on its record. Each case checks the row against its
// own vector, and a click that no longer matches a record is ignored.
void StaffPage::onRowButton(Segment segment, const QModelIndex &index, int button)
{
    // An invalid index has row -1, which becomes a huge number here, so the size checks below turn
    // it away without a test of their own.
    const std::size_t row = std::size_t(index.row());
    switch (segment) {
    case Directory:
        if (row < m_members.size()) {
            // A copy, because the dialogs run their own event loop: a data change meanwhile can
            // reload m_members and leave a reference into it dangling. The other cases make copies
            // for the same reason.
            const StaffMember copy = m_members[row];
            // With card rights the row starts with " ID & Cards", then " Edit".
            if (button == 0 && shownLevel(QStringLiteral("staff.cards")) > Locked)
                openCredentialStudio(copy, StaffIdCard);
            else
                openTeamMemberDialog(&copy);
        }
        break;
    case Cards:
        // The button number is passed on as the kind of card, which relies on the button order set
        // in fillMembers.
        if (row < m_members.size()) openCredentialStudio(StaffMember(m_members[row]), button);
        break;
    case Shifts:
        if (row < m_shifts.size()) onClockOutClicked(AttendanceRecord(m_shifts[row]));
        break;
    case Tasks:
        if (row < m_tasks.size()) onMarkDoneClicked(StaffTask(m_tasks[row]));
        break;
    case Payroll:
        if (row < m_payroll.size()) exportPayslipPdf(PayrollPayment(m_payroll[row]));
        break;
    default:
        break;
    }
}

} // namespace solvanta
