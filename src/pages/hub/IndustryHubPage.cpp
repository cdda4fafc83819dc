#include "pages/hub/IndustryHubPage.h"

#include "data/VaultDatabase.h"
#include "records/access/Permissions.h"
#include "uikit/KeyboardReturn.h"
#include "uikit/ComboFit.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"
#include "uikit/WhenShown.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QListWidget>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace solvanta {

namespace {

constexpr char kProfilePrefix[] = "industry_profile_sector_";
constexpr char kActivePrefix[] = "active_hub_modules_";
constexpr char kPinnedPrefix[] = "pinned_industry_packs_";
constexpr int kCompactCards = 36;
constexpr int kFillStep = 16;   // cards filled a turn once the grid has been drawn
constexpr int kCardPitch = 110; // a little less than a card's least height and the grid's spacing

QString escapeMnemonic(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The keys of a stored list: blank or absent gives `fallback`, anything that
// is not a JSON list gives `fallback` too; otherwise the trimmed string
// elements in order, once each.
QStringList parseKeyList(const QString &stored, const QStringList &fallback)
{
    const QString text = stored.trimmed();
    if (text.isEmpty()) return fallback;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray()) return fallback;
    QStringList keys;
    for (const QJsonValue &v : doc.array()) {
        const QString key = v.toString().trimmed();
        if (!key.isEmpty() && !keys.contains(key)) keys.append(key);
    }
    return keys;
}

// Every word of the query (split at spaces) in the module's search text.
bool matchesWords(const IndustryModule &module, const QStringList &words)
{
    if (words.isEmpty()) return true;
    const QString text = module.searchText.toLower();
    return std::all_of(words.begin(), words.end(), [&](const QString &w) { return text.contains(w); });
}

QScrollArea *sideScroller(QWidget *parent, QHBoxLayout **layout, int spacing)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setFixedHeight(42);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    auto *inner = new QWidget(area);
    inner->setStyleSheet(QStringLiteral("background: transparent;"));
    *layout = new QHBoxLayout(inner);
    (*layout)->setContentsMargins(0, 2, 0, 2);
    (*layout)->setSpacing(spacing);
    area->setWidget(inner);
    return area;
}

// Lays out the contents of a scroll area now and lets the area size them and
// its scroll bars, as the next turns of the event loop would.
void settleScroller(QWidget *inner)
{
    auto *area = inner->parentWidget() ? qobject_cast<QScrollArea *>(inner->parentWidget()->parentWidget()) : nullptr;
    if (!area || area->widget() != inner) return;
    if (QLayout *layout = inner->layout()) layout->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(area, &request);
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout *nested = item->layout()) {
            clearLayout(nested);
        }
        delete item;
    }
}

// Changes a widget's text, style property or state only when it differs:
// re-polishing or re-laying out 200 cards on every keystroke is what a search costs.
template <class W> void setTextIfChanged(W *w, const QString &text)
{
    if (w->text() != text) w->setText(text);
}

void setStyleProperty(QWidget *w, const char *name, const QVariant &value)
{
    if (w->property(name) == value) return;
    w->setProperty(name, value);
    w->style()->unpolish(w);
    w->style()->polish(w);
}

// The look of every card, set once on the grid for both themes' colours: a
// card chooses its part of it by properties (sector, pinned, active).
QString cardStyleSheet(bool dark)
{
    QString css = QStringLiteral(
                      "QFrame#Card { background-color: %1; border: 1px solid %2; border-left: 4px solid #4F46E5; "
                      "border-radius: 12px; }"
                      "QLabel#HubCode { color: #FFFFFF; border-radius: 6px; padding: 2px 8px; font-size: 10.5px; "
                      "font-weight: 800; }"
                      "QLabel#HubSector { font-size: 10.5px; font-weight: 700; color: #64748B; background: "
                      "transparent; }"
                      "QLabel#HubTitle { font-size: 13px; font-weight: 700; background: transparent; }"
                      "QLabel#HubArea { font-size: 11px; color: #64748B; background: transparent; border: none; }"
                      "QLabel#HubStatus { font-size: 11px; font-weight: 800; color: %3; background: transparent; "
                      "border: none; }"
                      "QLabel#HubStatus[active=\"true\"] { color: #059669; }"
                      "QPushButton#HubStar { background: transparent; border: none; font-size: 16px; color: #94A3B8; "
                      "padding: 0px; }"
                      "QPushButton#HubStar[pinned=\"true\"] { color: #D97706; }"
                      "QPushButton#HubStar:hover { color: #D97706; }")
                      .arg(dark ? QStringLiteral("#15192B") : QStringLiteral("#FFFFFF"),
                           dark ? QStringLiteral("#26304A") : QStringLiteral("#E2E8F0"),
                           dark ? QStringLiteral("#94A3B8") : QStringLiteral("#64748B"));
    const QStringList &sectors = industrySectorList();
    for (int i = 0; i < sectors.size(); ++i) {
        const QString accent = industrySectorAccent(sectors.at(i));
        css += QStringLiteral("QFrame#Card[sector=\"%1\"] { border-left: 4px solid %2; }"
                              "QLabel#HubCode[sector=\"%1\"] { background-color: %2; }")
                   .arg(i)
                   .arg(accent);
    }
    return css;
}

// A card's label remembers the sizes its texts measured to. The cards are
// filled again with other modules on every chip, search and resize, and each
// new text made the label shape it again for every size the layout asked
// (a word-wrapped title several times per width); the hub has a few hundred
// texts, so after a first pass every size is a lookup. Sizes are those QLabel
// itself gives, keyed by everything they depend on here.
class CardLabel : public QLabel {
public:
    using QLabel::QLabel;

    // For a label with an opaque background of its own: text drawn through a
    // transparent pixmap blends its edges otherwise than text drawn on it.
    void drawTextEachPaint() { m_keepsDrawnText = false; }

    QSize sizeHint() const override { return remembered(kHint, 0, [this] { return QLabel::sizeHint(); }); }
    QSize minimumSizeHint() const override
    {
        return remembered(kMinimum, 0, [this] { return QLabel::minimumSizeHint(); });
    }
    int heightForWidth(int width) const override
    {
        return remembered(kHeight, width, [this, width] { return QSize(0, QLabel::heightForWidth(width)); }).height();
    }

protected:
    // The text is drawn once into a pixmap and the pixmap drawn on each paint:
    // a chip click shows a few dozen cards and shaping their texts again on
    // every paint was most of what it cost. The pixmap is made again when
    // anything it was drawn from differs (text, place, flags, font, colour,
    // enabled, pixel ratio); labels this does not cover paint as QLabel does.
    void paintEvent(QPaintEvent *event) override
    {
        const Qt::TextFormat format = textFormat();
        const bool plain = format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text()));
        if (!m_keepsDrawnText || !plain || buddy() || text().isRightToLeft() || layoutDirection() != Qt::LeftToRight ||
            (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) || text().isEmpty()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        // Where QLabel lays a plain text: inside the margin and the indent.
        QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const int flags = int(QStyle::visualAlignment(Qt::LeftToRight, alignment())) |
                          (wordWrap() ? int(Qt::TextWordWrap) : 0) | int(Qt::TextForceLeftToRight);
        int in = indent();
        if (in < 0 && frameWidth()) in = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
        if (in > 0) {
            if (flags & Qt::AlignLeft) rect.setLeft(rect.left() + in);
            if (flags & Qt::AlignRight) rect.setRight(rect.right() - in);
            if (flags & Qt::AlignTop) rect.setTop(rect.top() + in);
            if (flags & Qt::AlignBottom) rect.setBottom(rect.bottom() - in);
        }
        if (rect.isEmpty()) return;
        QStyleOption option;
        option.initFrom(this);
        const Drawn wanted{text(), rect.size(), flags, font(), option.palette.brush(foregroundRole()).color(),
                           option.palette.currentColorGroup(), isEnabled(), devicePixelRatioF(), ground()};
        QPixmap pixmap;
        if (!(m_drawn == wanted) || !QPixmapCache::find(m_pixmapKey, &pixmap)) {
            pixmap = QPixmap(rect.size() * wanted.ratio);
            pixmap.setDevicePixelRatio(wanted.ratio);
            pixmap.fill(wanted.ground);
            QPainter onPixmap(&pixmap);
            onPixmap.setFont(wanted.font);
            onPixmap.setPen(option.palette.color(foregroundRole()));
            style()->drawItemText(&onPixmap, QRect(QPoint(0, 0), rect.size()), flags, option.palette, wanted.enabled,
                                  wanted.text, foregroundRole());
            onPixmap.end();
            QPixmapCache::remove(m_pixmapKey);
            m_pixmapKey = QPixmapCache::insert(pixmap);
            m_drawn = wanted;
        }
        painter.drawPixmap(rect.topLeft(), pixmap);
    }

private:
    // The card's own ground under the label: text is drawn on it as it is on the card.
    QColor ground() const
    {
        const QWidget *card = parentWidget();
        return card ? card->palette().color(card->backgroundRole()) : QColor(Qt::transparent);
    }

    enum Kind : char { kHint = 'h', kMinimum = 'm', kHeight = 'w' };

    struct Drawn {
        QString text;
        QSize size;
        int flags = 0;
        QFont font;
        QColor color;
        QPalette::ColorGroup group = QPalette::Active;
        bool enabled = true;
        qreal ratio = 1.0;
        QColor ground;
        bool operator==(const Drawn &o) const
        {
            return text == o.text && size == o.size && flags == o.flags && font == o.font && color == o.color &&
                   group == o.group && enabled == o.enabled && ratio == o.ratio && ground == o.ground;
        }
    };
    bool m_keepsDrawnText = true;
    Drawn m_drawn;
    QPixmapCache::Key m_pixmapKey;

    template <class Measure> QSize remembered(Kind kind, int width, Measure measure) const
    {
        static QHash<QString, QSize> sizes;
        const QMargins m = contentsMargins();
        QString key;
        key.reserve(text().size() + 64);
        key.append(QLatin1Char(kind)).append(QString::number(width)).append(QLatin1Char('|'));
        key.append(QString::number(m.left())).append(QLatin1Char(',')).append(QString::number(m.top()));
        key.append(QLatin1Char(',')).append(QString::number(m.right())).append(QLatin1Char(','));
        key.append(QString::number(m.bottom())).append(QLatin1Char('|'));
        key.append(QString::number(wordWrap())).append(QString::number(margin())).append(QLatin1Char(','));
        key.append(QString::number(indent())).append(QLatin1Char(',')).append(QString::number(int(alignment())));
        key.append(QLatin1Char(',')).append(QString::number(maximumWidth()));
        key.append(QLatin1Char('|')).append(font().key()).append(QLatin1Char('|')).append(text());
        const auto found = sizes.constFind(key);
        if (found != sizes.constEnd()) return *found;
        if (sizes.size() > 8192) sizes.clear(); // texts come from the module list; this only bounds a long session
        const QSize size = measure();
        sizes.insert(key, size);
        return size;
    }
};

} // namespace

// One card of the grid: filled again for whichever module it shows.
class HubCard : public QFrame {
public:
    explicit HubCard(QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("Card"));
        // A row of few cards keeps the cards' own height instead of filling the page.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->setSpacing(8);
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        auto *codeLabel = new CardLabel(this);
        codeLabel->drawTextEachPaint();
        code = codeLabel;
        code->setObjectName(QStringLiteral("HubCode"));
        sector = new CardLabel(this);
        sector->setObjectName(QStringLiteral("HubSector"));
        // A long sector name takes a second line rather than widen a narrow card.
        sector->setWordWrap(true);
        star = new QPushButton(this);
        star->setObjectName(QStringLiteral("HubStar"));
        // A line of the 16 px glyph and a little air; the card's style sheet
        // sets no least size, so a layout cannot squeeze it below this.
        star->setFixedSize(28, 26);
        star->setCursor(Qt::PointingHandCursor);
        top->addWidget(code);
        top->addWidget(sector, 1);
        top->addWidget(star);
        layout->addLayout(top);
        title = new CardLabel(this);
        title->setObjectName(QStringLiteral("HubTitle"));
        title->setWordWrap(true);
        title->setMinimumHeight(38);
        layout->addWidget(title, 1);
        auto *bottom = new QHBoxLayout;
        bottom->setSpacing(8);
        area = new CardLabel(this);
        area->setObjectName(QStringLiteral("HubArea"));
        status = new CardLabel(this);
        status->setObjectName(QStringLiteral("HubStatus"));
        toggle = new ModernToggle(QString(), this);
        bottom->addWidget(area, 1);
        bottom->addWidget(status);
        bottom->addWidget(toggle);
        layout->addLayout(bottom);
    }

    void show(const IndustryModule &m, bool pinned, bool active, bool canManage)
    {
        key = m.key;
        module = m;
        const int sectorIndex = int(industrySectorList().indexOf(m.sector));
        setStyleProperty(this, "sector", sectorIndex);
        setStyleProperty(code, "sector", sectorIndex);
        setTextIfChanged(code, m.code);
        setTextIfChanged(sector, m.sector);
        setTextIfChanged(star, pinned ? QStringLiteral("★") : QStringLiteral("☆"));
        setStyleProperty(star, "pinned", pinned);
        const QString starTip = canManage ? (pinned ? QStringLiteral("Unpin from daily favorites")
                                                    : QStringLiteral("Pin to daily favorites"))
                                          : QStringLiteral("Pins are set for the whole business: Full Access to "
                                                           "\"Manage Modules\" is needed.");
        if (star->toolTip() != starTip) star->setToolTip(starTip);
        if (star->isEnabled() != canManage) star->setEnabled(canManage);
        setTextIfChanged(title, m.title);
        setTextIfChanged(area, QStringLiteral("Area: %1").arg(m.page));
        showActive(active);
        if (toggle->isEnabled() != canManage) toggle->setEnabled(canManage);
        const QString toggleTip =
            canManage ? QStringLiteral("Toggle ON to activate this module as a submenu under Industry Hub in the left "
                                       "sidebar")
                      : QStringLiteral("Sidebar modules are set for the whole business: Full Access to \"Manage "
                                       "Modules\" is needed.");
        if (toggle->toolTip() != toggleTip) toggle->setToolTip(toggleTip);
    }

    void showActive(bool active)
    {
        setTextIfChanged(status, active ? QStringLiteral("Active in Sidebar") : QStringLiteral("Off"));
        setStyleProperty(status, "active", active);
        if (toggle->isChecked() != active) {
            const QSignalBlocker quiet(toggle);
            toggle->setChecked(active);
        }
    }

    QString key;
    IndustryModule module;
    QLabel *code = nullptr;
    QLabel *sector = nullptr;
    QPushButton *star = nullptr;
    QLabel *title = nullptr;
    QLabel *area = nullptr;
    QLabel *status = nullptr;
    ModernToggle *toggle = nullptr;
};

IndustryHubPage::IndustryHubPage(VaultDatabase *vault, LauncherLookup launcherFor, QWidget *parent)
    : QWidget(parent), m_vault(vault), m_launcherFor(std::move(launcherFor))
{
    registerAllModules();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 20, 24, 18);
    page->setSpacing(14);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("Card"));
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 16, 20, 16);
    headerLayout->setSpacing(12);
    // The title and its count on a line of their own over the caption, the
    // sector profile and the launcher: beside them it would be cut on a laptop.
    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Industry Modules & Compliance Hub"), header);
    title->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 800; background: transparent;"));
    m_countBadge = new QLabel(header);
    m_countBadge->setStyleSheet(QStringLiteral(
        "QLabel { background-color: rgba(79, 70, 229, 0.14); color: #4F46E5; border-radius: 10px; padding: 3px "
        "10px; font-size: 11.5px; font-weight: 800; }"));
    titleRow->addWidget(title);
    titleRow->addWidget(m_countBadge);
    titleRow->addStretch();
    auto *top = new QVBoxLayout;
    top->setSpacing(2);
    top->addLayout(titleRow);
    auto *headRow = new QHBoxLayout;
    headRow->setSpacing(12);
    auto *caption = new QLabel(
        QStringLiteral("Toggle any specialized industry module ON to add it as a submenu directly under Industry "
                       "Hub in your left sidebar. Click it in the sidebar to open natively in your workspace (no "
                       "popups!). Press Ctrl+K for Spotlight search."),
        header);
    caption->setObjectName(QStringLiteral("Caption"));
    caption->setWordWrap(true);
    headRow->addWidget(caption, 1);
    auto *sectorColumn = new QVBoxLayout;
    sectorColumn->setSpacing(3);
    auto *sectorLabel = new QLabel(QStringLiteral("MY BUSINESS SECTOR PROFILE"), header);
    sectorLabel->setStyleSheet(
        QStringLiteral("font-size: 10px; font-weight: 800; color: #64748B; background: transparent;"));
    m_sectorCombo = new QComboBox(header);
    m_sectorCombo->setMinimumWidth(240);
    m_sectorCombo->addItem(QString(), QStringLiteral("All"));
    for (const QString &sector : industrySectorList())
        m_sectorCombo->addItem(sector, sector);
    sectorColumn->addWidget(sectorLabel);
    sectorColumn->addWidget(m_sectorCombo);
    headRow->addLayout(sectorColumn);
    m_quickLaunch = new QPushButton(QStringLiteral(" Quick Launch (Ctrl+K)"), header);
    m_quickLaunch->setObjectName(QStringLiteral("AccentBtn"));
    m_quickLaunch->setIcon(glyphIcon(61671, Qt::white, 13));
    m_quickLaunch->setCursor(Qt::PointingHandCursor);
    m_quickLaunch->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_quickLaunch->setMinimumHeight(38);
    headRow->addWidget(m_quickLaunch, 0, Qt::AlignBottom);
    top->addLayout(headRow);
    headerLayout->addLayout(top);

    m_search = new QLineEdit(header);
    m_search->setMinimumHeight(42);
    m_search->setClearButtonEnabled(true);
    addLineEditGlyph(m_search, 61442, QColor(QStringLiteral("#4F46E5")));
    headerLayout->addWidget(m_search);
    headerLayout->addWidget(sideScroller(header, &m_chipLayout, 6));
    page->addWidget(header);

    auto *pinned = new QFrame(this);
    pinned->setObjectName(QStringLiteral("SubtlePanel"));
    auto *pinnedLayout = new QVBoxLayout(pinned);
    pinnedLayout->setContentsMargins(14, 10, 14, 10);
    pinnedLayout->setSpacing(6);
    auto *pinnedHeading = new QLabel(QStringLiteral("★  PINNED FOR DAILY QUICK ACCESS  (Click any badge to open · "
                                                    "Click ★ on cards below to customize)"),
                                     pinned);
    pinnedHeading->setStyleSheet(
        QStringLiteral("font-size: 10.5px; font-weight: 800; color: #D97706; background: transparent;"));
    pinnedLayout->addWidget(pinnedHeading);
    pinnedLayout->addWidget(sideScroller(pinned, &m_pinnedLayout, 8));
    page->addWidget(pinned);

    auto *statusRow = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Caption"));
    m_showAll = new QPushButton(QStringLiteral("Show All Modules"), this);
    m_showAll->setCursor(Qt::PointingHandCursor);
    m_showAll->hide();
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_showAll);
    page->addLayout(statusRow);

    m_gridScroll = new QScrollArea(this);
    m_gridScroll->setFrameShape(QFrame::NoFrame);
    m_gridScroll->setWidgetResizable(true);
    m_gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gridScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    m_gridContainer = new QWidget(m_gridScroll);
    m_gridContainer->setObjectName(QStringLiteral("HubGrid"));
    m_gridContainer->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *gridOuter = new QVBoxLayout(m_gridContainer);
    gridOuter->setContentsMargins(0, 0, 6, 16);
    gridOuter->setSpacing(12);
    m_grid = new QGridLayout;
    m_grid->setSpacing(12);
    gridOuter->addLayout(m_grid);
    gridOuter->addStretch();
    m_gridScroll->setWidget(m_gridContainer);
    // The column count follows the width the cards really get, known once
    // the scroll area has laid out its viewport.
    m_gridScroll->viewport()->installEventFilter(this);
    page->addWidget(m_gridScroll, 1);
    m_empty = new QLabel(QStringLiteral("No matching packs found for your search filter."), m_gridContainer);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("padding: 40px; font-size: 14px; font-weight: 600; color: #64748B;"));
    m_empty->hide();

    connect(m_search, &QLineEdit::textChanged, this, [this]() {
        m_showAllFlag = false;
        rebuildModuleGrid();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this]() {
        // Enter opens the first module holding the whole phrase as typed.
        const QString query = m_search->text().trimmed().toLower();
        if (query.isEmpty()) return;
        for (const IndustryModule &module : m_modules) {
            if (module.searchText.toLower().contains(query)) {
                launchModule(module);
                return;
            }
        }
    });
    connect(m_sectorCombo, &QComboBox::currentIndexChanged, this,
            [this](int index) { applySectorProfile(m_sectorCombo->itemData(index).toString()); });
    connect(m_quickLaunch, &QPushButton::clicked, this, [this]() { openQuickLauncher(window()); });
    connect(m_showAll, &QPushButton::clicked, this, [this]() {
        m_showAllFlag = !m_showAllFlag;
        rebuildModuleGrid();
    });
    if (m_vault) connect(m_vault, &VaultDatabase::permissionsChanged, this, &IndustryHubPage::applyPermissions);
    // The chips, pins and cards are laid out when the page is shown; the
    // module list and its count are kept current all the time.
    m_layout = new WhenShown(this, [this] { layOutModules(); });
    refresh();
}

IndustryHubPage::~IndustryHubPage() = default;

const IndustryHubPage &IndustryHubPage::laidOut() const
{
    m_layout->settle();
    return *this;
}

QLabel *IndustryHubPage::statusLabel() const
{
    return laidOut().m_status;
}

QLabel *IndustryHubPage::countBadge() const
{
    return laidOut().m_countBadge;
}

QPushButton *IndustryHubPage::showAllButton() const
{
    return laidOut().m_showAll;
}

QWidget *IndustryHubPage::gridContainer() const
{
    // Whoever looks into the grid finds every card the last rebuild shows.
    laidOut();
    const_cast<IndustryHubPage *>(this)->fillRemainingCards();
    return m_gridContainer;
}

int IndustryHubPage::gridColumnCount() const
{
    return laidOut().m_columns;
}

int IndustryHubPage::gridRebuilds() const
{
    return laidOut().m_gridRebuilds;
}

QString IndustryHubPage::currentFilter() const
{
    return laidOut().m_filter;
}

void IndustryHubPage::registerAllModules()
{
    const auto table = industryModuleTable();
    m_modules.clear();
    m_modules.reserve(table.size());
    // The operator's rights, read once for the whole list.
    const PermissionMap rights = m_vault ? m_vault->currentPermissions() : PermissionMap();
    for (const IndustryModuleRow &row : table) {
        const QString key = QString::fromUtf8(row.key);
        // A module is listed only when its desk is built and its page is
        // there, and the operator may see that page.
        if (!m_launcherFor || (m_vault ? permissionLevel(rights, industryPageKey(key)) : 2) < 1) continue;
        std::function<void()> launcher = m_launcherFor(key);
        if (!launcher) continue;
        IndustryModule module = industryModuleOf(row);
        module.launcher = std::move(launcher);
        m_modules.push_back(std::move(module));
    }
}

int IndustryHubPage::level(const QString &key) const
{
    return m_vault ? permissionLevel(m_vault->currentPermissions(), key) : 2;
}

bool IndustryHubPage::canManageModules() const
{
    return level(QStringLiteral("modules.manage")) >= 2;
}

QString IndustryHubPage::modulesText() const
{
    return QString::number(m_modules.size());
}

void IndustryHubPage::retitle()
{
    // Every count names the modules that are listed: desks not built are not offered.
    const QString n = modulesText();
    emit listedModulesCounted(int(m_modules.size()));
    // The packs are the suite's, a fixed number; only the modules are counted.
    m_countBadge->setText(QStringLiteral("%1 Modules · 244 Packs").arg(n));
    m_sectorCombo->setItemText(0, QStringLiteral("All Sectors (Full %1-Pack Suite)").arg(n));
    fitComboToEntries(m_sectorCombo);
    m_search->setPlaceholderText(QStringLiteral("Search all %1 packs by name, sector, regulator (KEBS, EPRA, KCAA, "
                                                "PPB, DOSH, KPA, KNRA, ISO...) or code (PCR-LAB, CRN-LFT, "
                                                "SMR-GRD)...")
                                     .arg(n));
}

QString IndustryHubPage::storedSectorProfile() const
{
    if (!m_vault) return QStringLiteral("All");
    const QString profile =
        m_vault->readSecureValue(QLatin1String(kProfilePrefix) + m_vault->currentTenantId()).trimmed();
    return profile.isEmpty() ? QStringLiteral("All") : profile;
}

QStringList IndustryHubPage::defaultPinnedModuleKeys()
{
    return {QStringLiteral("pos_openLayawayDialog"),         QStringLiteral("pos_openJobCardsDialog"),
            QStringLiteral("pos_openHospitalityTabsDialog"), QStringLiteral("inventory_openStockTakeDialog"),
            QStringLiteral("inventory_openReorderForecastDialog"),
            QStringLiteral("documents_openRecurringInvoicesDialog")};
}

QStringList IndustryHubPage::activeModuleKeys() const
{
    if (!m_vault) return {};
    return parseKeyList(m_vault->readSecureValue(QLatin1String(kActivePrefix) + m_vault->currentTenantId()), {});
}

QStringList IndustryHubPage::pinnedModuleKeys() const
{
    if (!m_vault) return defaultPinnedModuleKeys();
    return parseKeyList(m_vault->readSecureValue(QLatin1String(kPinnedPrefix) + m_vault->currentTenantId()),
                        defaultPinnedModuleKeys());
}

bool IndustryHubPage::writeKeyList(const char *prefix, const QStringList &keys)
{
    if (!m_vault) return true;
    const QString text =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
    return m_vault->writeSecureValue(QLatin1String(prefix) + m_vault->currentTenantId(), text);
}

std::vector<IndustryModule> IndustryHubPage::activeHubModules() const
{
    std::vector<IndustryModule> active;
    for (const QString &key : activeModuleKeys()) {
        const auto it = std::find_if(m_modules.begin(), m_modules.end(),
                                     [&](const IndustryModule &m) { return m.key == key; });
        if (it != m_modules.end()) active.push_back(*it);
    }
    return active;
}

bool IndustryHubPage::isModuleActive(const QString &key) const
{
    return activeModuleKeys().contains(key);
}

void IndustryHubPage::launchModule(const IndustryModule &module)
{
    if (!module.launcher) return;
    // Only a module the operator may open is listed; below Full Access on its
    // page the desk opens view-only.
    const bool viewOnly = level(industryPageKey(module.key)) < 2;
    if (isSignalConnected(QMetaMethod::fromSignal(&IndustryHubPage::moduleLaunchRequested))) {
        emit moduleLaunchRequested(module.key, module.title, module.launcher, viewOnly);
        return;
    }
    module.launcher();
}

bool IndustryHubPage::launchModuleByKey(const QString &key)
{
    for (const IndustryModule &module : m_modules) {
        if (module.key == key) {
            launchModule(module);
            return true;
        }
    }
    return false;
}

void IndustryHubPage::focusSearch()
{
    if (!m_search) return;
    m_search->setFocus();
    m_search->selectAll();
}

QWidget *IndustryHubPage::pinnedStrip() const
{
    laidOut();
    return m_pinnedLayout ? m_pinnedLayout->parentWidget() : nullptr;
}

QWidget *IndustryHubPage::chipStrip() const
{
    laidOut();
    return m_chipLayout ? m_chipLayout->parentWidget() : nullptr;
}

void IndustryHubPage::applyPermissions()
{
    refresh();
}

void IndustryHubPage::refresh()
{
    registerAllModules();
    retitle();
    // The chips, pins and cards are laid out again only when something they
    // show moved: the page is refreshed as it is made, shown and once every
    // page is there, and each lay-out rebuilt the pins and every card.
    if (!m_layout->owed() && layoutStamp() == m_laidOutStamp) return;
    // Cards still owed from the last rebuild are of a list that may be no more.
    m_fill.restart();
    m_layout->owe();
}

QString IndustryHubPage::layoutStamp() const
{
    QString stamp;
    for (const IndustryModule &m : m_modules)
        stamp.append(m.key).append(QLatin1Char('\x1f'));
    const QLatin1Char part('\x1e');
    stamp.append(part).append(storedSectorProfile()).append(part);
    stamp.append(pinnedModuleKeys().join(QLatin1Char('\x1f'))).append(part);
    stamp.append(activeModuleKeys().join(QLatin1Char('\x1f'))).append(part);
    stamp.append(QLatin1Char(canManageModules() ? 'm' : '-')).append(QLatin1Char(isDarkTheme() ? 'd' : 'l'));
    return stamp;
}

void IndustryHubPage::layOutModules()
{
    m_laidOutStamp = layoutStamp();
    const QString profile = storedSectorProfile();
    {
        const QSignalBlocker quiet(m_sectorCombo);
        const int at = m_sectorCombo->findData(profile);
        m_sectorCombo->setCurrentIndex(at < 0 ? 0 : at);
    }
    // The chips and cards follow the profile the combo shows.
    m_filter = m_sectorCombo->currentData().toString();
    rebuildFilterChips();
    rebuildPinnedStrip();
    rebuildModuleGrid();
    // The strips take their new contents' widths before the page is painted,
    // not a few turns of the event loop later: the chips would show squeezed
    // until then.
    settleScroller(m_chipLayout->parentWidget());
    settleScroller(m_pinnedLayout->parentWidget());
}

void IndustryHubPage::applySectorProfile(const QString &sector)
{
    const QString profile = sector.trimmed().isEmpty() ? QStringLiteral("All") : sector.trimmed();
    if (m_vault) m_vault->writeSecureValue(QLatin1String(kProfilePrefix) + m_vault->currentTenantId(), profile);
    m_filter = profile;
    m_showAllFlag = false;
    rebuildFilterChips();
    rebuildModuleGrid();
}

void IndustryHubPage::setModuleActive(const QString &key, bool on, HubCard *card)
{
    QStringList keys = activeModuleKeys();
    const bool was = keys.contains(key);
    if (!canManageModules()) {
        if (card) card->showActive(was);
        showToast(this, QStringLiteral("Full Access required"),
                  QStringLiteral("Sidebar modules are set for the whole business: Full Access to \"Manage Modules\" "
                                 "is needed."),
                  true);
        return;
    }
    if (on && !was) keys.append(key);
    if (!on) keys.removeAll(key);
    if (!writeKeyList(kActivePrefix, keys)) {
        if (card) card->showActive(was);
        showToast(this, QStringLiteral("Not Saved"),
                  QStringLiteral("The sidebar modules could not be saved to the vault; nothing changed."), true);
        return;
    }
    rebuildFilterChips();
    emit activeHubModulesChanged();
    if (!card) return;
    card->showActive(on);
    const IndustryModule &m = card->module;
    if (on)
        showToast(this, QStringLiteral("Activated: ") + m.code,
                  m.title + QStringLiteral(" added under Industry Hub in your left menu."), false);
    else
        showToast(this, QStringLiteral("Removed: ") + m.code,
                  m.title + QStringLiteral(" removed from your left menu."), false);
}

void IndustryHubPage::togglePinned(const QString &key)
{
    if (!canManageModules()) {
        showToast(this, QStringLiteral("Full Access required"),
                  QStringLiteral("Pins are set for the whole business: Full Access to \"Manage Modules\" is needed."),
                  true);
        return;
    }
    QStringList keys = pinnedModuleKeys();
    if (keys.contains(key))
        keys.removeAll(key);
    else
        keys.prepend(key);
    if (!writeKeyList(kPinnedPrefix, keys)) {
        showToast(this, QStringLiteral("Not Saved"),
                  QStringLiteral("The pinned modules could not be saved to the vault; nothing changed."), true);
        return;
    }
    rebuildPinnedStrip();
    rebuildFilterChips();
    rebuildModuleGrid();
}

void IndustryHubPage::rebuildFilterChips()
{
    // A stored key whose module is not listed (no desk, or a page the
    // operator may not see) is counted nowhere, as it is shown nowhere.
    const auto listed = [this](const QStringList &keys) {
        return std::count_if(keys.begin(), keys.end(), [this](const QString &key) {
            return std::any_of(m_modules.begin(), m_modules.end(),
                               [&](const IndustryModule &m) { return m.key == key; });
        });
    };
    std::vector<std::pair<QString, QString>> chips{
        {QStringLiteral("All (%1)").arg(m_modules.size()), QStringLiteral("All")},
        {QStringLiteral("✓ Active in Menu (%1)").arg(listed(activeModuleKeys())), QStringLiteral("Active")},
        {QStringLiteral("★ Pinned (%1)").arg(listed(pinnedModuleKeys())), QStringLiteral("Pinned")}};
    for (const QString &sector : industrySectorList()) {
        const auto count = std::count_if(m_modules.begin(), m_modules.end(),
                                         [&](const IndustryModule &m) { return m.sector == sector; });
        if (count > 0) chips.emplace_back(QStringLiteral("%1 (%2)").arg(sector).arg(count), sector);
    }
    const bool dark = isDarkTheme();
    if (m_chipsDark != int(dark)) {
        // One style for every chip of the strip; a chip is the current one by its property.
        chipStrip()->setStyleSheet(
            QStringLiteral("QPushButton[hubChip=\"true\"] { background-color: %1; color: %2; border: 1px solid %3; "
                           "border-radius: 14px; padding: 5px 12px; font-size: 12px; font-weight: 600; }"
                           "QPushButton[hubChip=\"true\"]:hover { border-color: #4F46E5; }"
                           "QPushButton[hubChip=\"true\"][current=\"true\"] { background-color: #4F46E5; color: "
                           "#FFFFFF; border: none; border-radius: 14px; padding: 5px 13px; font-size: 12px; "
                           "font-weight: 700; }")
                .arg(dark ? QStringLiteral("#1E293B") : QStringLiteral("#F1F5F9"),
                     dark ? QStringLiteral("#CBD5E1") : QStringLiteral("#334155"),
                     dark ? QStringLiteral("#334155") : QStringLiteral("#CBD5E1")));
        m_chipsDark = int(dark);
    }
    // The same chips as before (the usual case): texts and the current one change in place.
    bool same = m_chips.size() == chips.size();
    for (size_t i = 0; same && i < chips.size(); ++i)
        same = m_chips[i]->property("filterKey").toString() == chips[i].second;
    if (!same) {
        clearLayout(m_chipLayout);
        m_chips.clear();
        for (const auto &[label, key] : chips)
            addFilterChip(label, key);
        m_chipLayout->addStretch();
    }
    for (size_t i = 0; i < chips.size(); ++i) {
        setTextIfChanged(m_chips[i], escapeMnemonic(chips[i].first));
        setStyleProperty(m_chips[i], "current", chips[i].second == m_filter);
    }
}

void IndustryHubPage::addFilterChip(const QString &label, const QString &filterKey)
{
    auto *chip = new QPushButton(escapeMnemonic(label), chipStrip());
    chip->setCursor(Qt::PointingHandCursor);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    chip->setProperty("hubChip", true);
    chip->setProperty("filterKey", filterKey);
    connect(chip, &QPushButton::clicked, this, [this, filterKey]() {
        m_filter = filterKey;
        m_showAllFlag = false;
        rebuildFilterChips();
        rebuildModuleGrid();
    });
    m_chipLayout->addWidget(chip);
    // Shown now, so the strip counts it in its width at once.
    chip->show();
    m_chips.push_back(chip);
}

void IndustryHubPage::rebuildPinnedStrip()
{
    clearLayout(m_pinnedLayout);
    const bool dark = isDarkTheme();
    bool any = false;
    for (const QString &key : pinnedModuleKeys()) {
        const auto it = std::find_if(m_modules.begin(), m_modules.end(),
                                     [&](const IndustryModule &m) { return m.key == key; });
        if (it == m_modules.end()) continue;
        const IndustryModule module = *it;
        const QString name =
            module.title.size() > 28 ? module.title.left(26) + QStringLiteral("…") : module.title;
        auto *badge = new QPushButton(QStringLiteral("★ %1 · %2").arg(module.code, escapeMnemonic(name)),
                                      pinnedStrip());
        badge->setToolTip(module.title + QStringLiteral("\nSector: ") + module.sector);
        badge->setCursor(Qt::PointingHandCursor);
        badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        badge->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; "
                                            "border-radius: 10px; padding: 5px 11px; font-size: 11.5px; "
                                            "font-weight: 700; }QPushButton:hover { background-color: #4F46E5; "
                                            "color: #FFFFFF; border-color: #4F46E5; }")
                                 .arg(dark ? QStringLiteral("#1E293B") : QStringLiteral("#FFFFFF"),
                                      dark ? QStringLiteral("#F8FAFC") : QStringLiteral("#1E293B"),
                                      dark ? QStringLiteral("#334155") : QStringLiteral("#CBD5E1")));
        connect(badge, &QPushButton::clicked, this, [this, module]() { launchModule(module); });
        m_pinnedLayout->addWidget(badge);
        badge->show();
        any = true;
    }
    if (!any) {
        auto *none = new QLabel(
            QStringLiteral("No pinned modules yet — click ★ on any card below to pin your daily workflows."),
            pinnedStrip());
        none->setObjectName(QStringLiteral("Caption"));
        m_pinnedLayout->addWidget(none);
        none->show();
    }
    m_pinnedLayout->addStretch();
}

int IndustryHubPage::columnsForWidth() const
{
    const int width = m_gridScroll && m_gridScroll->viewport() ? m_gridScroll->viewport()->width() : this->width();
    return width >= 1320 ? 4 : width >= 820 ? 3 : 2;
}

void IndustryHubPage::rebuildModuleGrid()
{
    ++m_gridRebuilds;
    const QString query = m_search ? m_search->text().trimmed().toLower() : QString();
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList pinnedKeys = pinnedModuleKeys();
    const QStringList activeKeys = activeModuleKeys();
    const QSet<QString> pinned(pinnedKeys.begin(), pinnedKeys.end());
    const QSet<QString> active(activeKeys.begin(), activeKeys.end());
    const bool dark = isDarkTheme();

    std::vector<const IndustryModule *> matches;
    for (const IndustryModule &m : m_modules) {
        if (m_filter == QLatin1String("Pinned")) {
            if (!pinned.contains(m.key)) continue;
        } else if (m_filter == QLatin1String("Active")) {
            if (!active.contains(m.key)) continue;
        } else if (m_filter != QLatin1String("All") && m.sector != m_filter) {
            continue;
        }
        if (matchesWords(m, words)) matches.push_back(&m);
    }
    std::stable_sort(matches.begin(), matches.end(), [&](const IndustryModule *a, const IndustryModule *b) {
        return pinned.contains(a->key) && !pinned.contains(b->key);
    });

    if (matches.empty()) {
        m_status->setText(
            QStringLiteral("0 matching industry modules — try another keyword or select All Sectors."));
        m_showAll->hide();
        m_fill.restart();
        placeCards(0);
        m_grid->addWidget(m_empty, 0, 0, 1, 3);
        m_empty->show();
        return;
    }
    m_empty->hide();
    const int n = int(matches.size());
    int shown = n;
    if (m_showAllFlag || !query.isEmpty() || n <= kCompactCards) {
        m_status->setText(QStringLiteral("Showing %1 matching module%2 in %3")
                              .arg(n)
                              .arg(n == 1 ? QString() : QStringLiteral("s"), m_filter));
    } else {
        shown = kCompactCards;
        m_status->setText(QStringLiteral("Showing %1 of %2 modules in %3 (type to search all %4 packs instantly)")
                              .arg(kCompactCards)
                              .arg(n)
                              .arg(m_filter)
                              .arg(m_modules.size()));
    }
    m_showAll->setVisible(query.isEmpty() && n > kCompactCards);
    m_showAll->setText(m_showAllFlag ? QStringLiteral("Show Compact View (%1)").arg(kCompactCards)
                                     : QStringLiteral("Show All %1 Modules").arg(n));

    m_columns = columnsForWidth();
    const bool canManage = canManageModules();
    if (m_cardsDark != int(dark)) {
        m_gridContainer->setStyleSheet(QStringLiteral("QWidget#HubGrid { background: transparent; }") +
                                       cardStyleSheet(dark));
        m_cardsDark = int(dark);
    }
    // The first screenful is filled at once; the rest follows in the next
    // turns of the event loop, so a keystroke answers before 200 cards are.
    m_fill.restart();
    m_fill.pinned = pinned;
    m_fill.active = active;
    m_fill.canManage = canManage;
    m_fill.shown = shown;
    m_fill.matches.reserve(size_t(shown));
    for (int i = 0; i < shown; ++i)
        m_fill.matches.push_back(int(matches[size_t(i)] - m_modules.data()));
    fillCards(0, std::min(shown, cardsInView()));
}

void IndustryHubPage::fillCards(int from, int to)
{
    // Each module keeps a card of its own once shown: going back to a chip or
    // a search shown before finds its cards already filled, so only a pin or
    // switch that changed is set again. Refilling a card with another module
    // re-polished it for its sector and laid out its texts anew on every click.
    if (from == 0) m_cards.clear();
    m_cards.resize(size_t(to));
    for (int i = from; i < to; ++i) {
        const IndustryModule &m = m_modules[size_t(m_fill.matches[size_t(i)])];
        HubCard *&card = m_cardFor[m.key];
        if (!card) {
            card = new HubCard(m_gridContainer);
            HubCard *made = card;
            connect(made->star, &QPushButton::clicked, this, [this, made]() { togglePinned(made->key); });
            connect(made->toggle, &QAbstractButton::toggled, this,
                    [this, made](bool on) { setModuleActive(made->key, on, made); });
        }
        card->show(m, m_fill.pinned.contains(m.key), m_fill.active.contains(m.key), m_fill.canManage);
        m_cards[size_t(i)] = card;
    }
    // Marked filled before the grid is laid out: its view resized meanwhile asks for nothing more.
    const bool waitingForPaint = m_fill.afterPaint;
    m_fill.filled = to;
    m_fill.afterPaint = false;
    placeCards(to);
    if (to >= m_fill.shown) return;
    // The cards in view are painted before the cards below them are made:
    // the rest follows once the grid has been drawn, a screenful a turn.
    if (from == 0 || waitingForPaint) {
        m_fill.afterPaint = true;
        return;
    }
    fillLater();
}

int IndustryHubPage::cardsInView() const
{
    // The rows the grid's view shows, one partly, and a row below them.
    const int height = m_gridScroll ? m_gridScroll->viewport()->height() : this->height();
    return m_columns * (std::max(height, 0) / kCardPitch + 2);
}

void IndustryHubPage::fillLater()
{
    const quint64 generation = m_fill.generation;
    QTimer::singleShot(0, this, [this, generation]() {
        if (generation == m_fill.generation && m_fill.filled < m_fill.shown)
            fillCards(m_fill.filled, std::min(m_fill.shown, m_fill.filled + kFillStep));
    });
}

void IndustryHubPage::fillRemainingCards()
{
    if (m_fill.filled < m_fill.shown) fillCards(m_fill.filled, m_fill.shown);
}

void IndustryHubPage::placeCards(int shown)
{
    // The layout changes only where another card takes a place or a card
    // comes or goes, or wholly when the column count does.
    if (m_columns != m_placedColumns) {
        while (QLayoutItem *item = m_grid->takeAt(0))
            delete item;
        for (int c = 0; c < 4; ++c)
            m_grid->setColumnStretch(c, c < m_columns ? 1 : 0);
        m_placed.clear();
        m_placedColumns = m_columns;
    }
    m_grid->removeWidget(m_empty);
    const auto wanted = [this, shown](size_t i) { return i < size_t(shown) ? m_cards[i] : nullptr; };
    for (size_t i = 0; i < m_placed.size(); ++i)
        if (m_placed[i] != wanted(i)) m_grid->removeWidget(m_placed[i]);
    for (int i = 0; i < shown; ++i)
        if (size_t(i) >= m_placed.size() || m_placed[size_t(i)] != m_cards[size_t(i)])
            m_grid->addWidget(m_cards[size_t(i)], i / m_columns, i % m_columns);
    m_placed.assign(m_cards.begin(), m_cards.begin() + shown);
    const QSet<HubCard *> placed(m_placed.begin(), m_placed.end());
    for (HubCard *card : std::as_const(m_cardFor))
        if (card->isVisibleTo(m_gridContainer) != placed.contains(card)) card->setVisible(placed.contains(card));
    // The grid grows by the cards placed now before it is painted again:
    // until its next layout they would show squeezed into its old height.
    settleScroller(m_gridContainer);
}

void IndustryHubPage::openQuickLauncher(QWidget *parent)
{
    QDialog dialog(parent ? parent : this);
    dialog.setObjectName(QStringLiteral("IndustryQuickLauncher"));
    dialog.setWindowTitle(
        QStringLiteral("Quick Launch — Search All %1 Solvanta Desk Industry Packs (Ctrl+K)").arg(modulesText()));
    dialog.resize(740, 520);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    auto *heading = new QLabel(
        QStringLiteral("Spotlight Quick Launcher — Type any industry, pack code, or regulator & press Enter"), &dialog);
    heading->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 800;"));
    layout->addWidget(heading);
    auto *search = new QLineEdit(&dialog);
    search->setPlaceholderText(
        QStringLiteral("e.g. crane, PCR, tea, BESS, MRO, dental, hotel, solar, quarry, KEBS, EPRA, KCAA..."));
    search->setMinimumHeight(42);
    addLineEditGlyph(search, 61442, QColor(QStringLiteral("#4F46E5")));
    layout->addWidget(search);
    auto *list = new QListWidget(&dialog);
    list->setAlternatingRowColors(true);
    list->setSpacing(2);
    layout->addWidget(list, 1);

    const QStringList pinnedKeys = pinnedModuleKeys();
    const QSet<QString> pinned(pinnedKeys.begin(), pinnedKeys.end());
    const auto fill = [this, list, &pinned](const QString &text) {
        list->clear();
        const QStringList words = text.trimmed().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        std::vector<int> taken;
        for (int i = 0; i < int(m_modules.size()); ++i)
            if (matchesWords(m_modules[size_t(i)], words)) taken.push_back(i);
        // A desk's whole code typed comes first (a code is also found inside
        // other codes and titles); then the pinned ones, in registry order.
        const QString code = words.size() == 1 ? words.front() : QString();
        const auto rank = [&](int i) {
            const IndustryModule &m = m_modules[size_t(i)];
            if (!code.isEmpty() && m.code.compare(code, Qt::CaseInsensitive) == 0) return 0;
            return pinned.contains(m.key) ? 1 : 2;
        };
        std::stable_sort(taken.begin(), taken.end(), [&](int a, int b) { return rank(a) < rank(b); });
        if (words.isEmpty() && taken.size() > 60) taken.resize(60);
        for (int index : taken) {
            const IndustryModule &m = m_modules[size_t(index)];
            auto *item = new QListWidgetItem(QStringLiteral("%1[%2]  %3   ·   %4")
                                                 .arg(pinned.contains(m.key) ? QStringLiteral("★ ") : QString(),
                                                      m.code, m.title, m.sector),
                                             list);
            item->setData(Qt::UserRole, index);
        }
        if (list->count() > 0) list->setCurrentRow(0);
    };
    fill(QString());

    // The module is taken when it is chosen: the list it came from may be
    // registered again while the dialog is open.
    std::optional<IndustryModule> chosen;
    const auto choose = [this, &dialog, &chosen](QListWidgetItem *item) {
        if (!item) return;
        const int index = item->data(Qt::UserRole).toInt();
        if (index < 0 || index >= int(m_modules.size())) return;
        chosen = m_modules[size_t(index)];
        dialog.accept();
    };
    connect(search, &QLineEdit::textChanged, &dialog, fill);
    connect(search, &QLineEdit::returnPressed, &dialog, [&]() { choose(list->currentItem()); });
    connect(list, &QListWidget::itemDoubleClicked, &dialog, [&](QListWidgetItem *item) { choose(item); });

    auto *bottom = new QHBoxLayout;
    auto *tip = new QLabel(QStringLiteral("Tip: Double-click any module or press Enter to launch · Esc to close"),
                           &dialog);
    tip->setObjectName(QStringLiteral("Caption"));
    auto *open = new QPushButton(QStringLiteral("Open Selected"), &dialog);
    open->setObjectName(QStringLiteral("PrimaryBtn"));
    open->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
    close->setAutoDefault(false);
    connect(open, &QPushButton::clicked, &dialog, [&]() { choose(list->currentItem()); });
    connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    bottom->addWidget(tip, 1);
    bottom->addWidget(open);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    search->setFocus();
    // The desk opens after the launcher has closed and given the keyboard
    // back to what had it.
    int result = QDialog::Rejected;
    {
        const KeyboardReturn keyboard;
        result = dialog.exec();
    }
    if (result == QDialog::Accepted && chosen) launchModule(*chosen);
}

void IndustryHubPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_layout && !m_layout->owed() && columnsForWidth() != m_columns) rebuildModuleGrid();
}

bool IndustryHubPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && m_fill.afterPaint && m_gridScroll && watched == m_gridScroll->viewport()) {
        m_fill.afterPaint = false;
        fillLater();
    }
    if (event->type() == QEvent::Resize && m_gridScroll && watched == m_gridScroll->viewport() &&
        m_layout && !m_layout->owed()) {
        if (columnsForWidth() != m_columns)
            rebuildModuleGrid();
        else if (m_fill.afterPaint && m_fill.filled < std::min(m_fill.shown, cardsInView()))
            // The view grew before its first paint: what it shows now is made for it.
            fillCards(m_fill.filled, std::min(m_fill.shown, cardsInView()));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace solvanta
