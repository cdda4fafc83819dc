// The executive studio (gross margin by category, the staff leaderboard and
// the stock unsold for 60 days or more) and its one-click board pack PDF.
// The three analyses read every sale, so the studio opens at once and reads
// them on a thread of its own, filling its tables when the reading is done.
// The board pack takes the same reading: the one the page holds while no
// sale or product changed since, else a new one on a worker, which then
// writes the PDF too while the window keeps answering.
#include "pages/analytics/AnalyticsFxPage.h"

#include "data/VaultDatabase.h"
#include "data/analytics/SalesStudio.h"
#include "pages/dashboard/OverviewFormat.h"
#include "records/BusinessFigures.h"
#include "services/printing/DocumentPdf.h"
#include "uikit/BackgroundTask.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "vault/ReadConnection.h"

#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

namespace solvanta {

namespace {

// Both readings and the check on the kept one use this window, so a kept reading answers the same
// question as a new one. The headings, labels and the empty-table line spell out 60 themselves and
// have to be changed along with it.
constexpr int kDeadStockDays = 60;

// Always two decimals and no currency: callers put the base currency code in front themselves.
QString money(double v)
{
    return englishLocale().toString(v, 'f', 2);
}

// One decimal, for quantities and percentages: 12.34 becomes "12.3". The C locale keeps the form
// independent of the machine's regional settings.
QString one(double v)
{
    return QLocale::c().toString(v, 'f', 1);
}

// The item belongs to nobody until setItem hands it to a table. An empty colour leaves the
// foreground unset, so the table's own styling applies.
QTableWidgetItem *cell(const QString &text, bool bold = false, const QString &color = QString())
{
    auto *item = new QTableWidgetItem(text);
    if (bold) {
        QFont f;
        f.setBold(true);
        item->setFont(f);
    }
    if (!color.isEmpty()) item->setForeground(QColor(color));
    return item;
}

// Starts with no rows, as the reading fills them in later. The first column takes up the spare
// width and the others fit their contents, which is why the horizontal scroll bar can be off.
QTableWidget *studioTable(QWidget *parent, const QStringList &headers)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    styleDataTable(t, 44);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < headers.size(); ++c)
        t->horizontalHeader()->setSectionResizeMode(c, c == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    return t;
}

// Reads the vault, so the export calls it before its worker starts. A name of blanks only counts
// as missing and gives the fixed fallback.
QString businessName(VaultDatabase *vault)
{
    const QString name = vault->loadTenantProfile().name.trimmed();
    return name.isEmpty() ? QStringLiteral("Solvanta Desk Enterprise") : name;
}

// One hook for the whole process. Whoever starts a reading copies it before the worker runs, so
// setting or clearing it later doesn't touch a reading already under way.
std::function<void()> &studioReadingHook()
{
    static std::function<void()> hook;
    return hook;
}

// The studio's reading of the sales, on the calling thread, through `reader`
// (a read connection of that thread's own): one read transaction, so every
// figure is of one moment while sales go on. The studio and the board pack
// both read through here. False with the reason when it did not finish.
bool readStudioFigures(VaultDatabase &vault, ReadConnection &reader, const SalesStudioInputs &inputs,
                       SalesStudioFigures *figures, const std::function<bool()> &goOn,
                       const std::function<void()> &hook, QString *error)
{
    QString why;
    // Nothing ends the transaction in this function: both callers destroy the reader right after
    // it returns, whether it succeeded or not.
    if (!reader.begin(&why)) {
        if (error) *error = why.isEmpty() ? QStringLiteral("The vault could not be read.") : why;
        return false;
    }
    if (hook) hook();
    // A goOn that answers false also ends up here, so a stopped reading and a failed one look the
    // same to the caller. On false the figures may be incomplete and must not be shown or kept.
    if (!vault.readSalesStudio(reader, inputs, figures, goOn)) {
        if (error) *error = QStringLiteral("The sales could not be read to the end.");
        return false;
    }
    return true;
}

// What the board pack shows besides the figures, read on the vault's thread.
struct BoardPackFrame {
    QString business;
    // Already formatted, in local time.
    QString generated;
    // The currency code printed before each sum.
    QString base;
};

// Works from its arguments alone and touches neither the vault nor a widget, which lets the export
// call it on its worker. The rows appear in the order the figures hold them; nothing is sorted
// here.
QString boardPackHtml(const BoardPackFrame &frame, const SalesStudioFigures &figures)
{
    const QString &base = frame.base;
    // Names, units and codes come from user data, so a product called "Nuts & <Bolts>" has to be
    // escaped or it would be taken for markup. The fixed headings don't go through here and carry
    // their own &amp;.
    const auto e = [](const QString &s) { return s.toHtmlEscaped(); };
    const auto &categories = figures.margins;
    const auto &ranks = figures.staff;
    const auto &idle = figures.deadStock;
    // The headline sums are added up from the same rows the tables print, so the two agree.
    // Categories with revenue 600 and 400 and gross margins 150 and -30 give a revenue of 1000 and
    // a profit of 120: a category sold at a loss lowers the total.
    double revenue = 0, profit = 0, capital = 0;
    for (const CategoryMarginReport &m : categories) {
        revenue += m.revenue;
        profit += m.gross_margin;
    }
    for (const ProductSalesPerformance &p : idle)
        capital += p.tied_up_value;

    QString html = QStringLiteral(
        "<html><head><style>body { font-family: sans-serif; color: #0F172A; font-size: 10pt; }h1 { font-size: 18pt; color: "
        "#1E1B4B; margin-bottom: 2px; }h2 { font-size: 12pt; color: #4F46E5; margin-top: 18px; margin-bottom: 6px; "
        "border-bottom: 1.5px solid #E2E8F0; padding-bottom: 4px; }table { width: 100%; border-collapse: collapse; margin-top: "
        "4px; }th { background: #F1F5F9; color: #334155; font-size: 8.5pt; text-align: left; padding: 6px 8px; border-bottom: "
        "1px solid #CBD5E1; }td { padding: 6px 8px; border-bottom: 1px solid #E2E8F0; font-size: 9pt; }.right { text-align: "
        "right; }.kpi { background: #F8FAFC; border: 1px solid #E2E8F0; padding: 10px; }</style></head><body>");
    // The three texts go into a single arg call, which replaces all markers in one pass. Chained
    // calls would search the inserted business name for markers too, and a name holding "%2" would
    // be garbled.
    html += QStringLiteral("<h1>%1 — Executive Board Pack</h1><p style='color:#64748B;margin-top:0;'>Generated %2 · Base Currency: %3</p>")
                .arg(e(frame.business), e(frame.generated), e(base));
    // The currency fills %1 in all three boxes. The first arg call takes the four texts for %1 to
    // %4, which leaves %5 as the lowest marker for the count in the second call.
    html += QStringLiteral(
                "<table><tr><td class='kpi'><b>Settled Revenue</b><br/><span style='font-size:13pt;color:#059669;'><b>%1 %2</b></span></td>"
                "<td class='kpi'><b>Gross Profit</b><br/><span style='font-size:13pt;color:#4F46E5;'><b>%1 %3</b></span></td>"
                "<td class='kpi'><b>Dead Stock (60d+ Tied Capital)</b><br/><span style='font-size:13pt;color:#DC2626;'><b>%1 %4 (%5 SKUs)</b></span></td></tr></table>")
                .arg(e(base), money(revenue), money(profit), money(capital))
                .arg(idle.size());
    html += QStringLiteral("<h2>1. Gross Margin by Product Category</h2><table><tr><th>Category</th><th class='right'>Units Sold</th>"
                           "<th class='right'>Revenue</th><th class='right'>COGS</th><th class='right'>Gross Profit</th><th class='right'>Margin %</th></tr>");
    // %3 is the currency and serves three cells. In "%7%" the last sign is literal, so a
    // margin_percent of 25 prints as "25.0%"; the value is not scaled, so it has to be in percent
    // already and not a fraction.
    for (const CategoryMarginReport &m : categories)
        html += QStringLiteral("<tr><td><b>%1</b></td><td class='right'>%2</td><td class='right'>%3 %4</td><td class='right'>%3 %5</td>"
                               "<td class='right'><b>%3 %6</b></td><td class='right'>%7%</td></tr>")
                    .arg(e(m.category), one(m.quantity), e(base), money(m.revenue), money(m.cost), money(m.gross_margin), one(m.margin_percent));
    // The colspan has to match the number of columns in the header above, here six.
    if (categories.empty()) html += QStringLiteral("<tr><td colspan='6'>No settled category sales recorded yet.</td></tr>");
    html += QStringLiteral("</table>");
    html += QStringLiteral("<h2>2. Cashier &amp; Sales Representative Leaderboard</h2><table><tr><th>Rank &amp; Staff Member</th>"
                           "<th class='right'>Receipts</th><th class='right'>Sales Volume</th><th class='right'>Average Basket</th>"
                           "<th class='right'>Commission Earned</th></tr>");
    // The rank is just the position in the list, the first entry being #1, so the leaderboard is
    // only right if the figures arrive already ranked.
    for (int r = 0; r < int(ranks.size()); ++r) {
        const StaffSalesRank &s = ranks[std::size_t(r)];
        html += QStringLiteral("<tr><td><b>#%1 %2</b></td><td class='right'>%3</td><td class='right'><b>%4 %5</b></td>"
                               "<td class='right'>%4 %6</td><td class='right'>%4 %7</td></tr>")
                    .arg(QString::number(r + 1), e(s.staff_name), QString::number(s.sales_count), e(base), money(s.sales_total),
                         money(s.average_sale), money(s.commission));
    }
    if (ranks.empty()) html += QStringLiteral("<tr><td colspan='5'>No attributed staff sales recorded yet.</td></tr>");
    html += QStringLiteral("</table>");
    html += QStringLiteral("<h2>3. Dead &amp; Slow-Moving Inventory (60+ Days Unsold)</h2><table><tr><th>Product &amp; SKU</th>"
                           "<th class='right'>In Stock</th><th class='right'>Capital Tied Up (Cost)</th><th class='right'>Idle Window</th></tr>");
    // The SKU is added in brackets only when there is one, so a product without it shows no empty
    // "[]". A product idle for 75 days reads "75 days unsold"; from 900 upwards it reads "Never
    // Sold (60d+)". The studio's table uses the same limit, so change both together.
    for (const ProductSalesPerformance &p : idle)
        html += QStringLiteral("<tr><td><b>%1</b>%2</td><td class='right'>%3 %4</td><td class='right'><b>%5 %6</b></td><td class='right'>%7</td></tr>")
                    .arg(e(p.name), p.sku.isEmpty() ? QString() : e(QStringLiteral(" [") + p.sku + QLatin1Char(']')), one(p.stock_qty),
                         e(p.unit), e(base), money(p.tied_up_value),
                         p.days_since_last_sale < 900 ? QStringLiteral("%1 days unsold").arg(p.days_since_last_sale)
                                                      : QStringLiteral("Never Sold (60d+)"));
    if (idle.empty())
        html += QStringLiteral("<tr><td colspan='4'>Zero dead-stock items — all stocked items moved within the last 60 days.</td></tr>");
    html += QStringLiteral("</table></body></html>");
    return html;
}

// The studio's reading on a thread of its own, through a read connection of
// its own (one read transaction: every figure is of one moment, and sales go
// on meanwhile). `done` runs on the studio's thread with the result; ending
// the reading stops it at its next batch and waits for it, so nothing of it
// outlives the studio and a closed studio is never filled.
class StudioReading {
public:
    using Done = std::function<void(bool read, const SalesStudioFigures &figures)>;

    // The read connection is made on the calling thread and then left to the worker. The vault is
    // captured by reference and must outlive this object; inputs and callback are moved in, so the
    // worker shares neither with the caller.
    StudioReading(VaultDatabase &vault, SalesStudioInputs inputs, QObject *studio, Done done)
        : m_reader(std::make_unique<ReadConnection>(vault))
    {
        m_thread = std::thread([this, &vault, inputs = std::move(inputs), studio, done = std::move(done),
                                hook = studioReadingHook()]() {
            // Shared because the queued call below still needs the figures after the worker's
            // function has returned.
            auto figures = std::make_shared<SalesStudioFigures>();
            // The stop flag is asked through goOn while the reading runs, which is how the
            // destructor can cut it short.
            const bool read = readStudioFigures(vault, *m_reader, inputs, figures.get(),
                                                [this] { return !m_stop.load(); }, hook, nullptr);
            // Closes the connection on the thread that used it, and before the result is posted,
            // so the read is over by the time the studio handles it.
            m_reader.reset();
            // A reading that was stopped reports nothing, not even a failure.
            if (m_stop.load()) return;
            // Widgets may only be touched on their own thread, so the callback is queued to the
            // studio instead of being called here. If the studio is destroyed before the call is
            // delivered, Qt drops it.
            QMetaObject::invokeMethod(studio, [done, read, figures]() { done(read, *figures); }, Qt::QueuedConnection);
        });
    }
    ~StudioReading()
    {
        // The flag must be set before the join, otherwise the join would wait for the whole
        // reading. The calling thread blocks until the worker has returned.
        m_stop.store(true);
        m_thread.join();
    }
    // The worker holds a pointer to this object, so it can be neither copied nor moved.
    StudioReading(const StudioReading &) = delete;
    StudioReading &operator=(const StudioReading &) = delete;

private:
    std::unique_ptr<ReadConnection> m_reader; // the worker's alone once it started
    // Atomic because one thread sets it while another reads it.
    std::atomic_bool m_stop{false};
    std::thread m_thread;
};

} // namespace

// The last reading the studio or the board pack took, and when.
struct KeptStudioReading {
    // What salesStudioCurrent is given to tell whether the figures still hold.
    SalesStudioMoment moment;
    SalesStudioFigures figures;
};

void AnalyticsFxPage::setStudioReadingHookForTests(std::function<void()> hook)
{
    // Takes effect for the next reading that starts.
    studioReadingHook() = std::move(hook);
}

// Builds the studio with empty tables, starts the reading, then runs the dialog and tears
// everything down afterwards. The teardown relies on runDialog returning only once the studio is
// closed, since the dialog is deleted right after it.
void AnalyticsFxPage::openExecutiveBoardPackDialog()
{
    if (!m_vault) return;
    // One studio at a time: asked again while it is open (and reading), the
    // open one comes forward and no second reading starts.
    if (m_studio) {
        m_studio->raise();
        m_studio->activateWindow();
        return;
    }
    // Read once for the studio's lifetime: the tables are filled later but use the currency that
    // held when it was opened.
    const QString tenant = m_vault->currentTenantId();
    const QString base = baseCurrency();

    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("ExecutiveStudio"));
    dialog->setWindowTitle(QStringLiteral("Executive Profit Margins, Staff Leaderboard & Dead-Stock Studio"));
    dialog->setMinimumSize(960, 640);
    auto *v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 20, 24, 20);
    v->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->addWidget(createIconBadge(0xF521, QStringLiteral("#7C3AED"), 44, dialog));
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Executive Margin-by-Category, Staff Leaderboard & Dead-Stock Studio"), dialog);
    title->setObjectName(QStringLiteral("SectionTitle"));
    auto *caption = new QLabel(QStringLiteral("Audit real gross profit margins by product line, rank top cashiers & sales reps, "
                                              "identify capital tied up in 60+ day dead stock, and export a 1-click Board Pack PDF."),
                               dialog);
    caption->setObjectName(QStringLiteral("Caption"));
    caption->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(caption);
    header->addLayout(texts, 1);
    auto *exportButton = new QPushButton(glyphIcon(0xF1C1, Qt::white, 13), QStringLiteral("  Export Executive Board Pack PDF"), dialog);
    exportButton->setObjectName(QStringLiteral("PrimaryBtn"));
    exportButton->setCursor(Qt::PointingHandCursor);
    header->addWidget(exportButton);
    v->addLayout(header);

    auto *segments = new SegmentedBar(dialog);
    segments->setObjectName(QStringLiteral("StudioSegments"));
    // The "(…)" stands where the row count goes once the reading is done.
    segments->addSegment(QStringLiteral("Gross Margin by Category (…)"), 0xF200, QColor(QStringLiteral("#7C3AED")));
    segments->addSegment(QStringLiteral("Staff Sales Leaderboard (…)"), 0xF559, QColor(QStringLiteral("#059669")));
    segments->addSegment(QStringLiteral("Dead Stock 60d+ (…)"), 0xF071, QColor(QStringLiteral("#DC2626")));
    v->addWidget(segments);
    // Hidden when the tables are filled; if the reading fails it stays and shows the message
    // instead.
    auto *loading = new QLabel(QStringLiteral("Loading…"), dialog);
    loading->setObjectName(QStringLiteral("StudioLoading"));
    loading->setAlignment(Qt::AlignCenter);
    v->addWidget(loading);
    auto *stack = new SmoothStackedWidget(dialog);
    QTableWidget *margins = studioTable(stack, {QStringLiteral("Category"), QStringLiteral("Units Sold"), QStringLiteral("Settled Revenue"),
                                                QStringLiteral("COGS"), QStringLiteral("Gross Profit"), QStringLiteral("Margin %")});
    QTableWidget *staff = studioTable(stack, {QStringLiteral("Rank & Staff Member"), QStringLiteral("Receipts"), QStringLiteral("Sales Volume"),
                                              QStringLiteral("Average Basket"), QStringLiteral("Commission Earned")});
    QTableWidget *dead = studioTable(stack, {QStringLiteral("Product & SKU"), QStringLiteral("Stock On Hand"),
                                             QStringLiteral("Capital Tied Up (At Cost)"), QStringLiteral("Days Unsold")});
    margins->setObjectName(QStringLiteral("MarginTable"));
    staff->setObjectName(QStringLiteral("StaffTable"));
    dead->setObjectName(QStringLiteral("DeadStockTable"));
    // The pages must be added in the same order as the segments, because the bar's index is passed
    // straight to the stack.
    stack->addWidget(margins);
    stack->addWidget(staff);
    stack->addWidget(dead);
    connect(segments, &SegmentedBar::currentChanged, stack, &SmoothStackedWidget::fadeToIndex);
    v->addWidget(stack, 1);
    auto *foot = new QHBoxLayout;
    foot->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"), dialog);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    foot->addWidget(close);
    v->addLayout(foot);

    // Captures the widget pointers and the currency by value. It is only called from the reading's
    // callback, which can't run once the dialog is gone, so the pointers are valid whenever it
    // runs.
    const auto fill = [=](const SalesStudioFigures &figures) {
        const auto &rows = figures.margins;
        // The row count has to come first: setItem needs the row to exist.
        margins->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r) {
            const CategoryMarginReport &m = rows[std::size_t(r)];
            // Table items show plain text, so nothing is escaped here, unlike in the PDF's HTML.
            margins->setItem(r, 0, cell(m.category, true));
            margins->setItem(r, 1, cell(one(m.quantity)));
            margins->setItem(r, 2, cell(base + QLatin1Char(' ') + money(m.revenue)));
            margins->setItem(r, 3, cell(base + QLatin1Char(' ') + money(m.cost)));
            // A margin of exactly zero counts as good and is green; only a loss is red.
            margins->setItem(r, 4, cell(base + QLatin1Char(' ') + money(m.gross_margin), true, m.gross_margin >= 0 ? QStringLiteral("#059669") : QStringLiteral("#DC2626")));
            margins->setItem(r, 5, cell(one(m.margin_percent) + QLatin1Char('%')));
        }
        segments->setSegmentLabel(0, QStringLiteral("Gross Margin by Category (%1)").arg(rows.size()));
        const auto &ranks = figures.staff;
        staff->setRowCount(int(ranks.size()));
        for (int r = 0; r < int(ranks.size()); ++r) {
            const StaffSalesRank &s = ranks[std::size_t(r)];
            // The name goes in last on purpose: these are chained arg calls, and a name with a
            // marker in it would otherwise catch the next value.
            staff->setItem(r, 0, cell(QStringLiteral("#%1  %2").arg(r + 1).arg(s.staff_name), true));
            staff->setItem(r, 1, cell(QString::number(s.sales_count)));
            staff->setItem(r, 2, cell(base + QLatin1Char(' ') + money(s.sales_total)));
            staff->setItem(r, 3, cell(base + QLatin1Char(' ') + money(s.average_sale)));
            staff->setItem(r, 4, cell(base + QLatin1Char(' ') + money(s.commission)));
        }
        segments->setSegmentLabel(1, QStringLiteral("Staff Sales Leaderboard (%1)").arg(ranks.size()));
        const auto &idle = figures.deadStock;
        dead->setRowCount(int(idle.size()));
        for (int r = 0; r < int(idle.size()); ++r) {
            const ProductSalesPerformance &p = idle[std::size_t(r)];
            dead->setItem(r, 0, cell(p.name + (p.sku.isEmpty() ? QString() : QStringLiteral(" [") + p.sku + QLatin1Char(']'))));
            dead->setItem(r, 1, cell(QStringLiteral("%1 %2").arg(one(p.stock_qty), p.unit)));
            dead->setItem(r, 2, cell(base + QLatin1Char(' ') + money(p.tied_up_value), true, QStringLiteral("#DC2626")));
            // Same limit of 900 as in the board pack: 899 gives "899 days", 900 gives "Never Sold
            // (60d+)".
            dead->setItem(r, 3, cell(p.days_since_last_sale < 900 ? QStringLiteral("%1 days").arg(p.days_since_last_sale)
                                                                 : QStringLiteral("Never Sold (60d+)")));
        }
        segments->setSegmentLabel(2, QStringLiteral("Dead Stock 60d+ (%1)").arg(idle.size()));
    };
    // The reading starts on its own thread at once; the tables wait under
    // "Loading…" until it is done. The board pack waits for it too rather
    // than read the sales a second time, and takes it once it came.
    exportButton->setEnabled(false);
    SalesStudioInputs inputs = m_vault->salesStudioInputs(tenant, kDeadStockDays);
    // Has to be taken before the inputs are moved into the reading on the next step. The callback
    // stores it with the figures.
    const SalesStudioMoment moment = inputs.moment();
    // Held by pointer so that the reading can be ended explicitly before the dialog is deleted.
    auto reading = std::make_unique<StudioReading>(
        *m_vault, std::move(inputs), dialog,
        [this, moment, loading, exportButton, fill](bool read, const SalesStudioFigures &figures) {
            // Enabled after a failure too: the export then reads the sales itself unless the page
            // still holds a current reading.
            exportButton->setEnabled(true);
            if (!read) {
                loading->setText(QStringLiteral("The sales could not be read. Close the studio and open it again."));
                return;
            }
            // The page keeps its own copy, so a later export can use the figures even after the
            // studio is closed.
            keepStudioReading(moment, figures);
            fill(figures);
            loading->hide();
        });

    connect(exportButton, &QPushButton::clicked, dialog, [this, dialog, exportButton]() {
        // The window keeps answering while a pack is prepared, so a click can arrive in the middle
        // of an export; it is ignored before the file chooser opens.
        if (m_exporting) return;
        const QString proposed = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                                 QStringLiteral("/SolvantaDesk_Executive_Board_Pack_") +
                                 m_vault->today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".pdf");
        const QString path = chooseSaveFile(dialog, QStringLiteral("Export Executive Board Pack PDF"), proposed,
                                            QStringLiteral("PDF Document (*.pdf)"));
        // An empty path means the chooser was dismissed, which is no error and shows no message.
        if (path.isEmpty()) return;
        // Busy until the file is written; the progress dialog shows the stage.
        const QString label = exportButton->text();
        exportButton->setEnabled(false);
        exportButton->setText(QStringLiteral("  Preparing Board Pack…"));
        QString error;
        const bool exported = exportExecutiveBoardPackPdf(path, &error);
        // Label and button are restored before the outcome is looked at, so success, failure and
        // cancelling all leave the button usable.
        exportButton->setText(label);
        exportButton->setEnabled(true);
        if (!exported) {
            showToast(dialog, QStringLiteral("Board pack not exported"), error, true);
            return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        showToast(dialog, QStringLiteral("Executive Board Pack Exported"), path, false);
    });
    // Set only while the dialog runs. In that time a second request finds the open studio and an
    // export places its progress dialog over it.
    m_studio = dialog;
    questions().runDialog(dialog);
    m_studio = nullptr;
    // Ends the worker before the dialog is deleted, since the worker posts its result to the
    // dialog. A result posted just before the stop is still undelivered here and goes away with
    // the dialog.
    reading.reset();
    delete dialog;
}

// Everything that depends on the page or its settings is collected first on the calling thread;
// the worker then reads the sales if needed and writes the PDF. The reading is kept and the
// outcome turned into a message only after the worker is done.
bool AnalyticsFxPage::exportExecutiveBoardPackPdf(const QString &path, QString *error)
{
    // Returns false each time, so a failing path can store its reason and leave in one statement.
    const auto fail = [error](const QString &reason) {
        if (error) *error = reason;
        return false;
    };
    if (!m_vault || path.trimmed().isEmpty()) return fail(QStringLiteral("No file was chosen."));
    // One board pack at a time: asked again while one is prepared, none starts.
    if (m_exporting) return fail(QStringLiteral("A board pack is being prepared already."));
    // Resets the flag on every way out, including the early returns below; a flag left set would
    // refuse all later exports.
    const QScopedValueRollback<bool> busy(m_exporting, true);
    const QString tenant = m_vault->currentTenantId();
    const BoardPackFrame frame{
        businessName(m_vault),
        englishLocale().toString(m_vault->clock().currentUtc().toLocalTime(), QStringLiteral("dd MMM yyyy HH:mm")),
        baseCurrency()};

    // The reading the page holds serves while nothing it came from changed;
    // otherwise the sales are read afresh, as the studio reads them.
    const bool kept = m_kept && m_vault->salesStudioCurrent(tenant, kDeadStockDays, m_kept->moment);
    // A copy, so the worker's figures stay put even if the studio's callback replaces the kept
    // reading while the progress dialog is up.
    SalesStudioFigures figures = kept ? m_kept->figures : SalesStudioFigures();
    SalesStudioInputs inputs;
    std::unique_ptr<ReadConnection> reader;
    // Inputs and connection are prepared here, before the worker starts, just as the studio does
    // it. With a kept reading neither is needed.
    if (!kept) {
        inputs = m_vault->salesStudioInputs(tenant, kDeadStockDays);
        reader = std::make_unique<ReadConnection>(*m_vault);
    }
    const std::function<void()> hook = studioReadingHook();
    // Starting read from kept makes the worker skip straight to the PDF.
    bool read = kept, written = false;
    QString why;
    QWidget *over = m_studio ? static_cast<QWidget *>(m_studio) : this;
    // The lambda works on this function's locals by reference, which holds only because
    // runWithProgress doesn't return before the worker is finished with them.
    const bool finished = runWithProgress(
        over, QStringLiteral("BoardPackProgress"), QStringLiteral("Preparing the Executive Board Pack…"),
        [&](TaskProgress &progress) {
            if (!read) {
                if (!progress.step(QStringLiteral("Reading the sales…"))) return;
                // Cancel is noticed during the reading through this predicate, which then makes
                // the reading return false.
                read = readStudioFigures(*m_vault, *reader, inputs, &figures, [&progress] { return !progress.cancelled(); },
                                         hook, &why);
                // Released before the PDF is written, so the read transaction isn't held open for
                // that long.
                reader.reset();
                if (!read) return;
            }
            // The last point where Cancel takes effect: printing has no check of its own. Leaving
            // here means the file was never begun.
            if (!progress.step(QStringLiteral("Writing the PDF…"))) return;
            const QFont font = documentDefaultFont(10);
            written = printHtmlToPdf(path, boardPackHtml(frame, figures), QPrinter::ScreenResolution, 14, &font, &why);
        });
    // Kept even if the PDF failed or was cancelled afterwards, so another try needn't read the
    // sales again. This runs back on the calling thread, where the page's members may be changed.
    if (read && !kept) keepStudioReading(inputs.moment(), figures);
    // The order of these checks matters. A finished file counts as success even if Cancel came too
    // late, and cancelling is tested before the reading because a cancelled reading also leaves
    // read false and would be reported as a failure.
    if (written) return true;
    if (!finished) return fail(QStringLiteral("The board pack was cancelled; nothing was written."));
    if (!read) return fail(QStringLiteral("The sales could not be read, so nothing was written: ") + why);
    return fail(why.isEmpty() ? QStringLiteral("The PDF could not be written.") : why);
}

void AnalyticsFxPage::keepStudioReading(const SalesStudioMoment &moment, const SalesStudioFigures &figures)
{
    // Replaces the whole reading at once, so moment and figures always belong together.
    m_kept = std::make_shared<KeptStudioReading>(KeptStudioReading{moment, figures});
}

} // namespace solvanta
