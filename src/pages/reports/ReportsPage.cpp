/*
 * Builds the reports page: a catalogue of reports on the left and a paged, zoomable preview on the
 * right, with actions to export, print and close the day. Choosing an entry sets m_kind, fills the
 * list that belongs to that report, and has rebuildCurrentDocument turn the toolbar's filters into
 * a request whose result is kept in m_document. The canvas, the exports and the printer all work
 * from that one document, so output matches the preview. Vault changes arrive through
 * scheduleRefresh, which marks a hidden page stale and queues one refresh for a visible one. A
 * fingerprint of the report's sources, m_builtFrom, decides whether the refresh has to rebuild at
 * all.
 */
#include "pages/reports/ReportsPage.h"

#include "data/VaultDatabase.h"
#include "pages/reports/engine/ReportBuilder.h"
#include "pages/reports/engine/ReportOutput.h"
#include "pages/reports/engine/ReportPaperCanvas.h"
#include "records/ReportFigures.h"
#include "records/StaffActivity.h"
#include "records/access/Permissions.h"
#include "uikit/FlowLayout.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Glyphs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace solvanta {

namespace {

// One row of the catalogue. The label and tag make up the button's caption, and the permission key
// decides whether the button is shown.
struct CatalogueItem {
    const char *group; // set on the first item of a group
    // Stored in m_kind when the entry is chosen, and used as the index into the title and
    // description arrays, so it must agree with their order.
    int kind;
    const char *label;
    const char *tag;
    int glyph;
    const char *permission;
};

// Row order is display order, and also the order in which refreshCatalogAndRebuild looks for a
// fallback report. It differs from the kind numbers: the Balance Sheet is the sixth row but has
// kind 8. Look a report up by kind, not by position.
const CatalogueItem kCatalogue[] = {
    {"REGISTER CLOSURES (X · Y · Z)", 0, "X-Report (Live Till)", "REG-X", 0xF788, "reports.register_xyz"},
    {nullptr, 1, "Y-Report (Shift Handover)", "REG-Y", 0xF4FC, "reports.register_xyz"},
    {nullptr, 2, "Z-Report (End-of-Day)", "FISCAL-Z", 0xF5BF, "reports.register_xyz"},
    {"FINANCIAL STATEMENTS", 3, "Sales & VAT Journal", "TAX-JNL", 0xF543, "reports.financial"},
    {nullptr, 4, "Profit & Loss Statement", "FIN-P&L", 0xF24E, "reports.financial"},
    {nullptr, 8, "Balance Sheet", "FIN-BS", 0xF19C, "reports.financial"},
    {nullptr, 9, "Trial Balance (GL)", "FIN-TB", 0xF0AE, "reports.financial"},
    {"OPERATIONAL SCHEDULES", 5, "Stock Valuation", "INV-VAL", 0xF468, "reports.operational"},
    {nullptr, 6, "Shifts & Payroll", "HR-PAY", 0xF508, "reports.operational"},
    {nullptr, 7, "Customer Aging (A/R)", "AR-AGE", 0xF0C0, "reports.operational"},
    {nullptr, 10, "Supplier Aging (A/P)", "AP-AGE", 0xF0B1, "reports.operational"},
};

// The key is what gets stored in the vault, while the text is just shown. Rewording a text is
// harmless; changing a key means that a value already stored no longer finds its row.
struct ThemeItem {
    const char *text;
    const char *key;
};

// The first row is also what the list shows when the stored key matches none of these, because a
// combo box selects its first item as it is filled.
const ThemeItem kThemes[] = {{"Navy & Gold (Executive)", "navy_gold"},
                             {"Emerald Prestige", "emerald"},
                             {"Royal Indigo", "indigo"},
                             {"Crimson Audit", "crimson"},
                             {"Classic Slate", "charcoal"}};

// The button is returned without a parent. The layout it is added to gives it one, and with that
// an owner.
QPushButton *headerButton(const QString &text, int glyph, const QColor &colour, const QString &objectName)
{
    auto *b = new QPushButton(text);
    if (!objectName.isEmpty()) b->setObjectName(objectName);
    b->setIcon(glyphIcon(glyph, colour, 14));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Square icon button for paging and zooming. Like headerButton it has no parent until a layout
// takes it.
QPushButton *navButton(int glyph, const QString &name)
{
    auto *b = new QPushButton;
    b->setObjectName(name);
    b->setIcon(glyphIcon(glyph, QColor("#64748B"), 13));
    b->setFixedSize(30, 30);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel *boldLabel(const QString &text)
{
    auto *l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("font-size:11.5px; font-weight:700; color:#475569;"));
    return l;
}

} // namespace

// The array index is the report kind, so kind 8 gives the Balance Sheet title. A new kind needs a
// new last element and a higher bound in the return line; anything outside 0 to 10, such as -1 or
// 11, gets the general title instead of reading past the array.
QString reportCatalogueTitle(int kind)
{
    static const char *const titles[] = {
        "X-Report — Live Register Reading", "Y-Report — Shift & Cashier Handover",
        "Z-Report — End-of-Day Fiscal Closure", "Sales, Invoices & VAT Tax Journal",
        "Profit & Loss Statement (Income & Margin)", "Inventory Valuation & Reorder Schedule",
        "Staff Check-In Shifts & Payroll Register", "Customer Accounts & Receivables Aging",
        "Balance Sheet (Statement of Financial Position)", "Trial Balance & General Ledger Summary",
        "Suppliers & Accounts Payable Aging (A/P)"};
    // The titles hold characters outside ASCII, such as the long dash, hence the UTF-8 conversion.
    return kind >= 0 && kind <= 10 ? QString::fromUtf8(titles[kind]) : QStringLiteral("Business Report");
}

// Indexed by kind in the same way as the titles, so both arrays have to grow together. An unknown
// kind gives a null string, which leaves a tooltip empty.
QString reportCatalogueDescription(int kind)
{
    static const char *const descriptions[] = {
        "Non-resetting mid-day register snapshot: cash in drawer, M-Pesa/card tenders, VAT, and active shifts.",
        "Interim shift or cashier accountability report for shift handover without closing the daily Z-counter.",
        "Official sequential end-of-day register closure (Z-0001...) with physical cash count variance and Grand "
        "Totalizer.",
        "Itemized chronological register of receipts, invoices, credit notes, VAT rates, and top-selling items.",
        "Formal accounting statement: Gross Revenue, COGS, Gross Margin %, Operating Expenses, Bills, Payroll, and "
        "True Net Profit.",
        "Complete stock valuation at buying cost vs retail selling price, unrealized margin, and low-stock flags.",
        "Daily staff login check-in/check-out times, hours worked, and monthly salary disbursement schedule.",
        "Client billing totals, settled receipts, unpaid invoice balances, and 30/60/90+ day aging buckets.",
        "Statement of Financial Position: Assets (Cash, Bank, M-Pesa, A/R, Stock) vs Liabilities (A/P, VAT, "
        "Payroll) and Owner's Equity.",
        "Double-entry General Ledger verification across all Chart of Accounts with balanced Debit and Credit "
        "totals.",
        "Supplier directory, total billed purchases, partial/settled payments, outstanding A/P balances, and "
        "30/60/90+ day aging."};
    return kind >= 0 && kind <= 10 ? QString::fromUtf8(descriptions[kind]) : QString();
}

// Joins company, report code, date and extension. "Blue & Co. Ltd" becomes "Blue__Co_Ltd": the
// spaces turn into underscores, while the ampersand and the full stop are dropped. With code
// "Z-0001" the name starts "Blue__Co_Ltd_Z-0001_". A company name with no usable character leaves
// a file name that begins with an underscore. The extension is inserted as given.
QString reportExportFileName(const QString &companyName, const QString &reportCode, const QDate &date,
                             const QString &extension)
{
    // Only characters that are safe in any file system survive: a name can
    // never climb out of the chosen folder or name a device.
    QString company;
    // simplified() trims the ends and turns each run of whitespace, tabs included, into one space,
    // so testing for the plain space is enough.
    for (const QChar c : companyName.simplified()) {
        if (c == QLatin1Char(' '))
            company += QLatin1Char('_');
        else if ((c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_'))
            company += c;
    }
    // The code is filtered by the same ASCII rule, since isLetterOrNumber() alone would also
    // accept accented letters. Spaces are dropped here instead of becoming underscores.
    QString code;
    for (const QChar c : reportCode)
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_')) code += c;
    return QStringLiteral("%1_%2_%3.%4").arg(company, code, date.toString(QStringLiteral("yyyy-MM-dd")), extension);
}

// The order of the steps matters. buildCatalogue has to fill m_entries before the width is
// measured, and the toolbar and canvas must both exist before a rebuild runs, because
// rebuildCurrentDocument writes to both. No report is built here.
ReportsPage::ReportsPage(VaultDatabase *vault, QWidget *parent) : QWidget(parent), m_vault(vault)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(28, 22, 28, 22);
    root->setSpacing(16);

    root->addWidget(createPageHeader(
        QStringLiteral("Reports Center"),
        QStringLiteral("Publication-grade X, Y & Z fiscal register closures, tax journals, financial statements, "
                       "and audit schedules"),
        0xF56C, QStringLiteral("#4F46E5"), this, nullptr));
    // Beside the title the five buttons would not all show their captions.
    FlowLayout *actions = addHeaderActionRow(root, this);
    m_auditButton = headerButton(QStringLiteral("  Security Audit"), 0xF3ED, QColor("#DC2626"), QString());
    m_auditButton->setToolTip(
        QStringLiteral("Tamper-Evident SHA-256 Hash-Chained Owner Security Audit Trail & Shrinkage Alerts"));
    // The doubled ampersand shows as a single one; a lone one would be taken as a shortcut marker.
    m_zButton = headerButton(QStringLiteral("  Close Day && Issue Z-Report..."), 0xF5BF, Qt::white,
                             QStringLiteral("AccentBtn"));
    m_pdfButton = headerButton(QStringLiteral("  Export PDF"), 0xF1C1, Qt::white, QStringLiteral("PrimaryBtn"));
    m_printButton = headerButton(QStringLiteral("  Print"), 0xF02F, QColor("#4F46E5"), QString());
    m_csvButton = headerButton(QStringLiteral("  Export CSV"), 0xF6DD, QColor("#059669"), QString());
    m_auditButton->setProperty("reportAction", QStringLiteral("audit"));
    m_zButton->setProperty("reportAction", QStringLiteral("z-close"));
    m_pdfButton->setProperty("reportAction", QStringLiteral("pdf"));
    m_printButton->setProperty("reportAction", QStringLiteral("print"));
    m_csvButton->setProperty("reportAction", QStringLiteral("csv"));
    // The order in this list is the order of the buttons in the row.
    for (QPushButton *b : {m_auditButton, m_zButton, m_pdfButton, m_printButton, m_csvButton})
        actions->addWidget(b);
    connect(m_auditButton, &QPushButton::clicked, this, &ReportsPage::openSecurityAuditLogDialog);
    connect(m_zButton, &QPushButton::clicked, this, &ReportsPage::onRunZClosureWizard);
    connect(m_pdfButton, &QPushButton::clicked, this, &ReportsPage::onExportPdf);
    connect(m_printButton, &QPushButton::clicked, this, &ReportsPage::onPrintReport);
    connect(m_csvButton, &QPushButton::clicked, this, &ReportsPage::onExportCsv);

    auto *body = new QHBoxLayout;
    body->setSpacing(18);
    root->addLayout(body, 1);
    auto *catalogue = new QFrame;
    catalogue->setObjectName(QStringLiteral("Card"));
    buildCatalogue(catalogue);
    // Wide enough for the longest entry in the bold face of the chosen one.
    QFont bold = catalogue->font();
    // The checked style uses weight 700, so measuring in the normal face would cut off the chosen
    // entry.
    bold.setBold(true);
    const QFontMetrics fm(bold);
    int widest = 0;
    // text() returns a copy, so undoing the doubled ampersands here affects the measurement and
    // not the button. Left doubled, they would count twice in the width.
    for (const ReportCatalogueEntry &e : m_entries)
        widest = qMax(widest, fm.horizontalAdvance(e.button->text().replace(QStringLiteral("&&"), QStringLiteral("&"))) +
                                  e.button->iconSize().width());
    // The button's padding, border and icon gap, and the card's margins.
    catalogue->setFixedWidth(qMax(276, widest + 8 + 2 * 8 + 2 * 1 + 2 * 14 + 4 +
                                           catalogue->style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    body->addWidget(catalogue);

    auto *preview = new QFrame;
    preview->setObjectName(QStringLiteral("Card"));
    auto *previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    previewLayout->addWidget(buildToolbar());
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Lets the canvas grow with the viewport. The minimum size set in applyCanvasGeometry keeps it
    // from being squeezed below the size of the paper.
    m_scroll->setWidgetResizable(true);
    m_canvas = new ReportPaperCanvas(m_scroll);
    m_canvas->setObjectName(QStringLiteral("ReportPaperCanvas"));
    m_canvas->zoom = m_zoom;
    // Needs m_canvas to be set, and gives it its size before the scroll area takes it over.
    applyCanvasGeometry();
    m_scroll->setWidget(m_canvas);
    previewLayout->addWidget(m_scroll, 1);
    body->addWidget(preview, 1);

    // The page may be made without a vault. It then has nothing to listen to, and the refresh and
    // rebuild methods return at once.
    if (m_vault) {
        connect(m_vault, &VaultDatabase::dataChanged, this, &ReportsPage::onDataChanged);
        connect(m_vault, &VaultDatabase::permissionsChanged, this, [this]() {
            // Changed permissions need not change the tables behind the report, so the fingerprint
            // could still match. The flag makes shownReportCurrent answer no regardless.
            m_permissionsChanged = true;
            scheduleRefresh();
        });
    }
    // The report is built when the page is first shown, as after a change
    // while it was hidden: a window builds every page at start.
    m_stale = true;
}

ReportsPage::~ReportsPage() = default;

// Passing null goes back to the dialogs that questions() falls back on.
void ReportsPage::setQuestions(FlowQuestions *questions)
{
    m_questions = questions;
}

FlowQuestions &ReportsPage::questions()
{
    return m_questions ? *m_questions : dialogQuestions();
}

// Creates one button per catalogue row and records it in m_entries together with its kind and
// permission key. The width calculation, the permission refresh and hasVisibleReports all work
// from that list.
void ReportsPage::buildCatalogue(QWidget *card)
{
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 16, 14, 16);
    layout->setSpacing(5);
    // The entries scroll when the card is shorter than the list.
    auto *scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("ReportCatalogueScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("TransparentWrap"));
    auto *entries = new QVBoxLayout(list);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(5);
    bool first = true;
    for (const CatalogueItem &item : kCatalogue) {
        if (item.group) {
            // Extra space separates a group from the one before it, so the first group gets none.
            if (!first) entries->addSpacing(4);
            first = false;
            auto *label = new QLabel(QString::fromUtf8(item.group));
            label->setObjectName(QStringLiteral("NavGroupLabel"));
            label->setContentsMargins(8, 8, 4, 2);
            entries->addWidget(label);
        }
        // "&" would be read as a mnemonic marker: doubled, it shows as itself.
        auto *button = new QPushButton(QStringLiteral("  %1  [%2]")
                                           .arg(QString::fromUtf8(item.label), QString::fromUtf8(item.tag))
                                           .replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setObjectName(QStringLiteral("ReportCatalogueButton"));
        button->setProperty("reportKind", item.kind);
        // A click on a checkable button toggles it, so clicking the chosen entry would uncheck it.
        // setCurrentKind runs on that same click and sets the checked state of all entries again
        // from m_kind.
        button->setCheckable(true);
        button->setMinimumHeight(36);
        button->setIcon(glyphIcon(item.glyph, QColor("#4F46E5"), 13));
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(reportCatalogueDescription(item.kind));
        // The padding of 8 and the border of 1 are repeated as numbers in the constructor's width
        // calculation, as is this layout's side margin of 14. Change them together.
        button->setStyleSheet(QStringLiteral(
            "QPushButton { text-align:left; padding:6px 8px; border:1px solid transparent; border-radius:8px; }"
            "QPushButton:hover { background: rgba(79,70,229,0.08); }"
            "QPushButton:checked { color:#4F46E5; background: rgba(79,70,229,0.12); border-color: rgba(79,70,229,0.45); font-weight:700; }"));
        const int kind = item.kind;
        connect(button, &QPushButton::clicked, this, [this, kind]() { selectReport(kind); });
        entries->addWidget(button);
        m_entries.push_back({item.kind, QString::fromLatin1(item.permission), button});
    }
    // Takes up the spare height, so that the entries stay packed at the top.
    entries->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 10, 12, 10);
    panelLayout->setSpacing(4);
    auto *heading = new QLabel(QStringLiteral("Audit-Grade Typesetting"));
    heading->setStyleSheet(QStringLiteral("font-size:11.5px; font-weight:800; color:#4F46E5;"));
    auto *caption = new QLabel(QStringLiteral("Every report includes decimal-aligned figures, double-ruled totals, "
                                              "and a scannable SHA-256 verification seal."));
    caption->setObjectName(QStringLiteral("Caption"));
    caption->setWordWrap(true);
    panelLayout->addWidget(heading);
    panelLayout->addWidget(caption);
    layout->addWidget(panel);
}

// Creates the filter, branding, paging and zoom controls and returns the bar without a parent. The
// shift and closure lists stay empty here and are read from the vault when their report is first
// needed. Signals are connected last, so setting the starting values triggers neither a rebuild
// nor a write.
QWidget *ReportsPage::buildToolbar()
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("ReportToolbar"));
    // The toolbar's groups go on to a second line when the preview is
    // narrow, each group whole.
    auto *row = new FlowLayout(bar, 10, 8);
    row->setContentsMargins(16, 10, 16, 10);

    const QDate today = QDate::currentDate();
    m_periodGroup = new QWidget;
    m_periodGroup->setObjectName(QStringLiteral("TransparentWrap"));
    auto *period = new QHBoxLayout(m_periodGroup);
    period->setContentsMargins(0, 0, 0, 0);
    period->setSpacing(6);
    // Both ends count, so going back 29 days gives a period of 30 days.
    m_fromEdit = new QDateEdit(today.addDays(-29));
    m_fromEdit->setObjectName(QStringLiteral("ReportFrom"));
    m_toEdit = new QDateEdit(today);
    m_toEdit->setObjectName(QStringLiteral("ReportTo"));
    for (QDateEdit *e : {m_fromEdit, m_toEdit}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
    }
    period->addWidget(new QLabel(QStringLiteral("Period:")));
    period->addWidget(m_fromEdit);
    period->addWidget(new QLabel(QStringLiteral("to")));
    period->addWidget(m_toEdit);
    // Takes a function instead of a date, so the start is worked out at the moment of the click. A
    // page left open past midnight still gets the right day, month or year.
    auto preset = [this, period](const QString &text, std::function<QDate()> from) {
        auto *b = new QPushButton(text);
        b->setStyleSheet(QStringLiteral("padding:4px 10px; font-size:11.5px; font-weight:700; border-radius:7px;"));
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, from]() { applyPreset(from()); });
        period->addWidget(b);
    };
    preset(QStringLiteral("Today"), []() { return QDate::currentDate(); });
    preset(QStringLiteral("This Month"), []() {
        const QDate t = QDate::currentDate();
        return QDate(t.year(), t.month(), 1);
    });
    preset(QStringLiteral("YTD"), []() { return QDate(QDate::currentDate().year(), 1, 1); });
    row->addWidget(m_periodGroup);

    m_shiftGroup = new QWidget;
    auto *shift = new QHBoxLayout(m_shiftGroup);
    shift->setContentsMargins(0, 0, 0, 0);
    shift->setSpacing(6);
    shift->addWidget(new QLabel(QStringLiteral("Shift Reading:")));
    m_shiftCombo = new QComboBox;
    m_shiftCombo->setObjectName(QStringLiteral("ShiftReadingList"));
    m_shiftCombo->setMinimumWidth(260);
    m_shiftCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    shift->addWidget(m_shiftCombo);
    row->addWidget(m_shiftGroup);

    m_closureGroup = new QWidget;
    auto *closure = new QHBoxLayout(m_closureGroup);
    closure->setContentsMargins(0, 0, 0, 0);
    closure->setSpacing(6);
    closure->addWidget(new QLabel(QStringLiteral("Z-Closure Record:")));
    m_closureCombo = new QComboBox;
    m_closureCombo->setObjectName(QStringLiteral("ZClosureList"));
    m_closureCombo->setMinimumWidth(290);
    m_closureCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    closure->addWidget(m_closureCombo);
    row->addWidget(m_closureGroup);

    // Wraps related controls in one widget, which the flow layout moves to the next line as a
    // unit. Returns the inner box for the caller to fill.
    const auto group = [row]() {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("TransparentWrap"));
        auto *box = new QHBoxLayout(w);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(10);
        row->addWidget(w);
        return box;
    };
    QHBoxLayout *branding = group();

    m_logoButton = new QPushButton(QStringLiteral("  Logo..."));
    m_logoButton->setObjectName(QStringLiteral("ReportLogoButton"));
    m_logoButton->setIcon(glyphIcon(0xF1AD, QColor("#0F172A"), 12));
    m_logoButton->setToolTip(QStringLiteral("Upload a PNG/JPG company logo for JasperReports corporate mastheads"));
    connect(m_logoButton, &QPushButton::clicked, this, &ReportsPage::chooseCompanyLogo);
    branding->addWidget(m_logoButton);
    branding->addWidget(boldLabel(QStringLiteral("Theme:")));
    m_themeCombo = new QComboBox;
    m_themeCombo->setObjectName(QStringLiteral("ReportThemeList"));
    m_themeCombo->setMinimumWidth(158);
    for (const ThemeItem &t : kThemes) m_themeCombo->addItem(QString::fromUtf8(t.text), QString::fromLatin1(t.key));
    // Without an open vault the default theme is shown, and nothing is read.
    const QString stored = m_vault && m_vault->isOpen()
                               ? m_vault->readSecureValue(QStringLiteral("report_theme_style"), QStringLiteral("navy_gold"))
                               : QStringLiteral("navy_gold");
    // findData gives -1 for a key that is not in the list, and the first theme then stays
    // selected. The change signal is connected further down, so selecting the stored theme does
    // not write it back.
    const int themeIndex = m_themeCombo->findData(stored);
    if (themeIndex >= 0) m_themeCombo->setCurrentIndex(themeIndex);
    branding->addWidget(m_themeCombo);

    QHBoxLayout *pages = group();
    m_prevButton = navButton(0xF053, QStringLiteral("ReportPrevPage"));
    m_pageLabel = new QLabel(QStringLiteral("Page 1 of 1"));
    m_pageLabel->setObjectName(QStringLiteral("ReportPageLabel"));
    m_pageLabel->setStyleSheet(QStringLiteral("font-size:12px; font-weight:700;"));
    m_pageLabel->setMinimumWidth(84);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_nextButton = navButton(0xF054, QStringLiteral("ReportNextPage"));
    pages->addWidget(m_prevButton);
    pages->addWidget(m_pageLabel);
    pages->addWidget(m_nextButton);
    pages->addSpacing(8);
    auto *zoomOutButton = navButton(0xF010, QStringLiteral("ReportZoomOut"));
    // This text is replaced only by zoomOut and zoomIn, so it has to agree with the value m_zoom
    // starts with.
    m_zoomLabel = new QLabel(QStringLiteral("85%"));
    m_zoomLabel->setObjectName(QStringLiteral("ReportZoomLabel"));
    m_zoomLabel->setStyleSheet(QStringLiteral("font-size:12px; font-weight:700;"));
    m_zoomLabel->setMinimumWidth(44);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    auto *zoomInButton = navButton(0xF00E, QStringLiteral("ReportZoomIn"));
    pages->addWidget(zoomOutButton);
    pages->addWidget(m_zoomLabel);
    pages->addWidget(zoomInButton);

    connect(m_prevButton, &QPushButton::clicked, this, &ReportsPage::previousPage);
    connect(m_nextButton, &QPushButton::clicked, this, &ReportsPage::nextPage);
    connect(zoomOutButton, &QPushButton::clicked, this, &ReportsPage::zoomOut);
    connect(zoomInButton, &QPushButton::clicked, this, &ReportsPage::zoomIn);
    // The date edits have no m_filling guard like the lists below. Code that sets them without
    // wanting a rebuild must block their signals, as applyPreset does.
    connect(m_fromEdit, &QDateEdit::dateChanged, this, &ReportsPage::rebuildCurrentDocument);
    connect(m_toEdit, &QDateEdit::dateChanged, this, &ReportsPage::rebuildCurrentDocument);
    // Refilling the list changes its index several times; m_filling keeps those changes from each
    // building a report.
    connect(m_shiftCombo, &QComboBox::currentIndexChanged, this, [this]() {
        if (!m_filling) rebuildCurrentDocument();
    });
    connect(m_closureCombo, &QComboBox::currentIndexChanged, this, [this]() {
        if (!m_filling) rebuildCurrentDocument();
    });
    connect(m_themeCombo, &QComboBox::currentIndexChanged, this, &ReportsPage::onThemeChanged);
    return bar;
}

// isHidden() tells what refreshCatalogAndRebuild set on the button itself. isVisible() would be
// false for all buttons while the page is not on screen, and prepareFirstShowing builds in just
// that state.
bool ReportsPage::hasVisibleReports() const
{
    for (const ReportCatalogueEntry &e : m_entries)
        if (!e.button->isHidden()) return true;
    return false;
}

// True also means that m_vault is set and open, which chooseCompanyLogo and onThemeChanged rely on
// when they use it afterwards.
bool ReportsPage::mayChangeBranding() const
{
    return m_vault && m_vault->isOpen() &&
           permissionLevel(m_vault->currentPermissions(), QStringLiteral("settings.business")) == FullAccess;
}

void ReportsPage::onDataChanged()
{
    scheduleRefresh();
}

void ReportsPage::scheduleRefresh()
{
    // A hidden page only notes that it is out of date; a visible one rebuilds
    // once per turn of the event loop however many changes arrive.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    // A refresh is already waiting and will see this change too: five changes in one turn queue a
    // single timer.
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    // The page is the timer's context object, so a refresh still waiting when the page is
    // destroyed is not run.
    QTimer::singleShot(0, this, [this]() {
        m_refreshQueued = false;
        // The flag is cleared before the work, so a change that arrives during the rebuild can
        // queue another refresh.
        if (!shownReportCurrent()) refreshCatalogAndRebuild();
    });
}

// Tells whether the preview still matches the vault. Asking uses up the permission flag, so a
// caller that gets false has to refresh: a second call would no longer know that permissions had
// changed.
bool ReportsPage::shownReportCurrent()
{
    // A change to tables the report does not read leaves it as it is.
    const bool permissions = std::exchange(m_permissionsChanged, false);
    // An empty m_builtFrom means that no report has been built, or that the preview was emptied
    // because none may be shown. Neither counts as current.
    return !permissions && m_vault && !m_builtFrom.isEmpty() &&
           m_vault->reportSourcesFingerprint(m_kind) == m_builtFrom;
}

void ReportsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale) {
        // Cleared here and not left to the refresh, which is skipped when the report turns out to
        // be current.
        m_stale = false;
        if (!shownReportCurrent()) refreshCatalogAndRebuild();
    }
}

// Lets the report be built ahead of time, while the page is still hidden. The refresh clears
// m_stale, so the showEvent that follows has nothing left to do. On a visible page, or one that is
// not stale, this does nothing.
void ReportsPage::prepareFirstShowing()
{
    if (m_stale && !isVisible()) refreshCatalogAndRebuild();
}

// Full refresh in a fixed order: permissions decide which entries show, that decides m_kind, and
// only then are the lists, filters and document brought in line with it.
void ReportsPage::refreshCatalogAndRebuild()
{
    // Returns before m_stale is cleared, so a page that could not refresh is still marked as out
    // of date.
    if (!m_vault || !m_vault->isOpen()) return;
    m_stale = false;
    const PermissionMap permissions = m_vault->currentPermissions();
    int firstVisible = -1;
    bool currentVisible = false;
    for (ReportCatalogueEntry &e : m_entries) {
        // Any level above Locked shows the entry, so view-only access is enough to read a report.
        const bool visible = permissionLevel(permissions, e.permissionKey) > Locked;
        e.button->setHidden(!visible);
        if (visible && firstVisible < 0) firstVisible = e.kind;
        if (visible && e.kind == m_kind) currentVisible = true;
    }
    // Falls back to the first permitted entry in catalogue order. If the journal (kind 3) gets
    // locked while the register reports stay open, the page moves to kind 0. If nothing is
    // permitted, m_kind stays as it is and the rebuild empties the preview.
    if (!currentVisible && firstVisible >= 0) m_kind = firstVisible;
    for (ReportCatalogueEntry &e : m_entries) e.button->setChecked(e.kind == m_kind);

    const int registerLevel = permissionLevel(permissions, QStringLiteral("reports.register_xyz"));
    const int closeLevel = permissionLevel(permissions, QStringLiteral("reports.z_close"));
    // Either permission makes the button visible, but only full access to closing enables it. A
    // viewer sees it greyed out, with a tooltip that says why.
    m_zButton->setVisible(registerLevel > Locked || closeLevel > Locked);
    m_zButton->setEnabled(closeLevel == FullAccess);
    m_zButton->setToolTip(closeLevel == FullAccess
                              ? QStringLiteral("Count physical cash in drawer and seal an official sequential Z-Report")
                              : QStringLiteral("Your current role has view-only access and cannot seal end-of-day Z-Reports"));
    const bool anyReport = firstVisible >= 0;
    for (QPushButton *b : {m_pdfButton, m_printButton, m_csvButton}) b->setEnabled(anyReport);
    const bool branding = mayChangeBranding();
    m_logoButton->setEnabled(branding);
    m_themeCombo->setEnabled(branding);

    // Must come before the rebuild, which takes the shift or closure id from the list's current
    // choice.
    oweChoices();
    updateFilterVisibility();
    rebuildCurrentDocument();
}

// Marks both lists as out of date but reads just the one the current report uses. The other waits
// until its report is chosen, which saves a query that may never be needed.
void ReportsPage::oweChoices()
{
    m_shiftChoicesOwed = true;
    m_closureChoicesOwed = true;
    fillChoicesFor(m_kind);
}

void ReportsPage::fillChoicesFor(int kind)
{
    // Each list shows only beside its own report: it is read when that
    // report is chosen, before the report is built from its choice.
    if (kind == kReportShiftY && m_shiftChoicesOwed) reloadShiftChoices();
    if (kind == kReportZ && m_closureChoicesOwed) reloadClosureChoices();
}

// Refills the shift list and keeps the choice where it can. Returning early on a closed vault
// leaves the list owed, so a later call tries again.
void ReportsPage::reloadShiftChoices()
{
    if (!m_vault || !m_vault->isOpen()) return;
    m_shiftChoicesOwed = false;
    // clear() and the first addItem() both change the current index, and would start rebuilds from
    // a half-filled list.
    m_filling = true;
    const QString tenant = m_vault->currentTenantId();
    // Has to be read before clear(), which discards the choice.
    const QString shiftData = m_shiftCombo->currentData().toString();
    m_shiftCombo->clear();
    m_shiftCombo->addItem(QStringLiteral("Current Active / Today's Handover"), QString());
    const std::vector<AttendanceRecord> shifts = m_vault->listAttendances(tenant);
    // Takes at most the first 25 shifts in the order the vault returns them. A chosen shift that
    // is no longer among them is not found below, and the choice falls back to the first entry.
    for (size_t i = 0; i < shifts.size() && i < 25; ++i) {
        const AttendanceRecord &a = shifts[i];
        // A blank check-out means the shift is still open. Otherwise characters 11 to 18 are the
        // time in a "yyyy-MM-dd HH:mm:ss" text; left(16) on the check-in below keeps the date with
        // hours and minutes.
        const QString status = a.check_out.trimmed().isEmpty() ? QStringLiteral("ON SHIFT")
                                                               : QStringLiteral("Out ") + a.check_out.mid(11, 8);
        m_shiftCombo->addItem(QStringLiteral("%1 · In %2 (%3)").arg(a.staff_name, a.check_in.left(16), status), a.id);
    }
    const int shiftIndex = m_shiftCombo->findData(shiftData);
    if (shiftIndex >= 0) m_shiftCombo->setCurrentIndex(shiftIndex);
    m_filling = false;
}

// Works like reloadShiftChoices, but lists all closures the vault returns, with no limit of 25.
void ReportsPage::reloadClosureChoices()
{
    if (!m_vault || !m_vault->isOpen()) return;
    m_closureChoicesOwed = false;
    m_filling = true;
    const QString tenant = m_vault->currentTenantId();
    const QString closureData = m_closureCombo->currentData().toString();
    m_closureCombo->clear();
    // Computed just for its z_number, which labels the entry for the period that is still open.
    const ZReport next = m_vault->computeZReport(QString(), QString(), -1);
    m_closureCombo->addItem(QStringLiteral("Live Unclosed Preview (Next: %1)").arg(next.z_number), QString());
    // A fixed locale keeps the amounts alike on any system: 12345.5 shows as 12,345.50.
    const QLocale english(QLocale::English);
    const std::vector<ZReport> closures = m_vault->listZReports(tenant);
    for (const ZReport &z : closures)
        m_closureCombo->addItem(QStringLiteral("%1 — Closed %2 (%3 %4)")
                                    .arg(z.z_number, z.period_end.left(16), z.currency,
                                         english.toString(z.gross_sales, 'f', 2)),
                                z.id);
    // Finds the earlier choice by id and not by position, since a new closure can shift the rows.
    const int closureIndex = m_closureCombo->findData(closureData);
    if (closureIndex >= 0) m_closureCombo->setCurrentIndex(closureIndex);
    m_filling = false;
}

// Hides the filters that the current report does not offer. The period still goes into each
// request, even while its group is hidden.
void ReportsPage::updateFilterVisibility()
{
    m_periodGroup->setVisible(m_kind == kReportSalesJournal || m_kind == kReportProfitLoss ||
                              m_kind == kReportStaffRegister);
    m_shiftGroup->setVisible(m_kind == kReportShiftY);
    m_closureGroup->setVisible(m_kind == kReportZ);
}

// The one place where m_document is replaced. Filter changes, a new theme or logo, and a newly
// chosen report all end here. With a closed vault the previous preview is left standing.
void ReportsPage::rebuildCurrentDocument()
{
    if (!m_vault || !m_vault->isOpen()) return;
    if (!hasVisibleReports()) {
        // Nothing may be shown: the preview stays empty.
        m_document = ReportDocument();
        m_pageIndex = 0;
        // With no fingerprint the page does not count as current, so the next change to arrive
        // runs a full refresh and can bring reports back.
        m_builtFrom.clear();
    } else {
        ReportRequest request;
        request.kind = m_kind;
        request.periodStart = m_fromEdit->date();
        request.periodEnd = m_toEdit->date();
        // A reversed period is put in order for the request alone: from the 20th to the 5th is
        // sent as the 5th to the 20th, while the edits keep what the user entered.
        if (request.periodEnd < request.periodStart) std::swap(request.periodStart, request.periodEnd);
        request.countedCash = -1;
        // The id is passed only for the report it belongs to. For other reports the list may still
        // be owed and its choice out of date.
        if (m_kind == kReportShiftY) request.shiftId = m_shiftCombo->currentData().toString();
        if (m_kind == kReportZ) request.zReportId = m_closureCombo->currentData().toString();
        m_document = buildReportDocument(m_vault, request);
        ++m_buildCount;
        // Kept for shownReportCurrent, which compares it with a fresh fingerprint for the same
        // kind.
        m_builtFrom = m_vault->reportSourcesFingerprint(m_kind);
        // The new document may be shorter. Someone on the fifth page (index 4) of a report that
        // now has three pages lands on the last one (index 2); with no pages the index becomes 0.
        if (m_pageIndex >= m_document.pageCount) m_pageIndex = std::max(0, m_document.pageCount - 1);
    }
    m_canvas->document = m_document;
    m_canvas->pageIndex = std::clamp(m_pageIndex, 0, std::max(0, m_document.pageCount - 1));
    applyCanvasGeometry();
    updatePageIndicator();
}

void ReportsPage::applyCanvasGeometry()
{
    m_canvas->zoom = std::clamp(m_zoom, 0.55, 2.25);
    const QSize size = ReportPaperCanvas::sizeForZoom(m_canvas->zoom);
    // The scroll area resizes its widget to the viewport. Without a minimum, an enlarged page
    // would be squeezed to fit instead of getting scroll bars.
    m_canvas->setMinimumSize(size);
    m_canvas->resize(size);
    m_canvas->update();
}

// An empty document reads "Page 1 of 1", but the next button is judged by the real count: with 0
// pages, 1 < 0 is false and it stays disabled.
void ReportsPage::updatePageIndicator()
{
    const int count = std::max(1, m_document.pageCount);
    m_pageLabel->setText(QStringLiteral("Page %1 of %2").arg(m_pageIndex + 1).arg(count));
    m_prevButton->setEnabled(m_pageIndex > 0);
    m_nextButton->setEnabled(m_pageIndex + 1 < m_document.pageCount);
}

// Turns the page within the document already built, without asking the vault again. The view goes
// back to the top so that the new page is read from its start.
void ReportsPage::previousPage()
{
    if (m_pageIndex <= 0) return;
    --m_pageIndex;
    m_canvas->pageIndex = m_pageIndex;
    m_canvas->update();
    m_scroll->verticalScrollBar()->setValue(0);
    updatePageIndicator();
}

void ReportsPage::nextPage()
{
    // The index starts at 0, so the last page of three has index 2, and 2 + 1 >= 3 stops here.
    if (m_pageIndex + 1 >= m_document.pageCount) return;
    ++m_pageIndex;
    m_canvas->pageIndex = m_pageIndex;
    m_canvas->update();
    m_scroll->verticalScrollBar()->setValue(0);
    updatePageIndicator();
}

void ReportsPage::zoomOut()
{
    // Steps down by 0.1 but not below 0.6: 0.85 goes to 0.75, 0.65 and then 0.6, where the plain
    // step would give 0.55.
    m_zoom = std::max(m_zoom - 0.1, 0.6);
    applyCanvasGeometry();
    // Rounding hides the small errors that repeated steps of 0.1 leave in a double.
    m_zoomLabel->setText(QString::number(qRound(m_zoom * 100)) + QLatin1Char('%'));
}

void ReportsPage::zoomIn()
{
    // The upper end is 1.8, so a step up from 1.75 gives 1.8 and not 1.85.
    m_zoom = std::min(m_zoom + 0.1, 1.8);
    applyCanvasGeometry();
    m_zoomLabel->setText(QString::number(qRound(m_zoom * 100)) + QLatin1Char('%'));
}

// Switches the page to another report, starting at its first page. The list is filled before the
// rebuild because the request takes its id from there.
void ReportsPage::setCurrentKind(int kind)
{
    m_kind = kind;
    m_pageIndex = 0;
    for (ReportCatalogueEntry &e : m_entries) e.button->setChecked(e.kind == m_kind);
    fillChoicesFor(m_kind);
    updateFilterVisibility();
    rebuildCurrentDocument();
}

void ReportsPage::selectReport(int kind)
{
    setCurrentKind(kind);
}

// Opens the handover report for a given shift. The list is read again even if it is not owed, so
// that a shift recorded a moment ago can be found. An empty or unlisted id leaves the choice as
// the reload left it.
void ReportsPage::showShiftHandover(const QString &attendanceId)
{
    reloadShiftChoices();
    const int index = attendanceId.isEmpty() ? -1 : m_shiftCombo->findData(attendanceId);
    if (index >= 0) {
        // Without the guard this would build once for the old report and again in setCurrentKind.
        m_filling = true;
        m_shiftCombo->setCurrentIndex(index);
        m_filling = false;
    }
    setCurrentKind(kReportShiftY);
}

void ReportsPage::applyPreset(const QDate &from)
{
    {
        // Setting the two dates would otherwise rebuild up to twice, the first time with a new
        // start and an old end. The blockers end with this block, and the single rebuild follows
        // after it.
        const QSignalBlocker blockFrom(m_fromEdit);
        const QSignalBlocker blockTo(m_toEdit);
        m_fromEdit->setDate(from);
        m_toEdit->setDate(QDate::currentDate());
    }
    rebuildCurrentDocument();
}

void ReportsPage::onThemeChanged()
{
    if (!m_vault || m_filling) return;
    // Checked again here, not just through the disabled list, so that the shared setting is not
    // written without the permission.
    if (!mayChangeBranding()) return;
    // The request carries no theme, so the choice has to be stored before the rebuild for it to
    // count.
    m_vault->writeSecureValue(QStringLiteral("report_theme_style"), m_themeCombo->currentData().toString());
    rebuildCurrentDocument();
}

// Stores a new logo and rebuilds the preview. A cancelled choice ends quietly, and an image that
// cannot be used ends with a message; in both cases nothing is stored.
void ReportsPage::chooseCompanyLogo()
{
    if (!mayChangeBranding()) {
        showToast(this, QStringLiteral("Restricted action"),
                  QStringLiteral("Changing the business logo needs Full Access to the business settings."), true);
        return;
    }
    const QString path =
        chooseOpenFile(this, QStringLiteral("Select Company Logo for Reports & Documents"), QString(),
                       QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.webp)"));
    if (path.isEmpty()) return;
    const QString base64 = imageToBase64Thumbnail(QImage(path));
    if (base64.isEmpty()) {
        showToast(this, QStringLiteral("Invalid image"), QStringLiteral("Could not read the selected logo image file."), true);
        return;
    }
    // The whole profile is loaded, changed in one field and saved, so that its other fields keep
    // their values.
    TenantProfile profile = m_vault->loadTenantProfile();
    profile.business_logo_base64 = base64;
    m_vault->saveTenantProfile(profile);
    // The logo is kept in two places, the profile and this key. Code that changes one must change
    // the other too, or they drift apart.
    m_vault->writeSecureValue(QStringLiteral("business_logo_base64"), base64);
    rebuildCurrentDocument();
    showToast(this, QStringLiteral("Company logo updated"),
              QStringLiteral("Corporate masthead updated across all reports and documents."), false);
}

// Writes the document shown in the preview without building it again. The date in the suggested
// name is the day of the export, not the report's period.
void ReportsPage::onExportPdf()
{
    // With no permitted report the document is empty, so there is nothing to offer.
    if (!hasVisibleReports()) return;
    const QString path = chooseSaveFile(
        this, QStringLiteral("Export Publication-Grade PDF Report"),
        reportExportFileName(m_document.companyName, m_document.reportCode, QDate::currentDate(), QStringLiteral("pdf")),
        QStringLiteral("PDF Documents (*.pdf)"));
    if (path.isEmpty()) return;
    QString error;
    if (exportReportDocumentPdf(path, m_document, &error))
        showToast(this, QStringLiteral("PDF report exported"), path, false);
    else
        showToast(this, QStringLiteral("Export failed"),
                  QStringLiteral("Could not write to the selected PDF path: ") + error, true);
}

// Same path as the PDF export, with the same document and naming. An empty path ends it without a
// message, while a failed write shows the writer's own error text.
void ReportsPage::onExportCsv()
{
    if (!hasVisibleReports()) return;
    const QString path = chooseSaveFile(
        this, QStringLiteral("Export Audit CSV Schedule"),
        reportExportFileName(m_document.companyName, m_document.reportCode, QDate::currentDate(), QStringLiteral("csv")),
        QStringLiteral("CSV Spreadsheets (*.csv)"));
    if (path.isEmpty()) return;
    QString error;
    if (exportReportDocumentCsv(path, m_document, &error))
        showToast(this, QStringLiteral("CSV schedule exported"), path, false);
    else
        showToast(this, QStringLiteral("Export failed"),
                  QStringLiteral("Could not write to the selected CSV path: ") + error, true);
}

// Prints the document as previewed, so filters, theme and logo are those of the last rebuild.
void ReportsPage::onPrintReport()
{
    if (!hasVisibleReports()) return;
    // The toast once the pages are out says where they went.
    printReportDocument(this, m_document);
}

} // namespace solvanta
