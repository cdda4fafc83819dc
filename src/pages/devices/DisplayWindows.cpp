/*
 * Builds the windows a business puts on extra monitors (a service queue, a status board, a
 * customer receipt screen, a self-service kiosk) and the manager that opens, places and closes
 * them. Every window starts with the shared header from createDisplayHeader, which hands back the
 * clock label that the window keeps ticking. The queue, board and receipt windows poll the vault:
 * the constructor builds the widgets, starts a timer and calls refresh(), which rewrites the
 * widgets from fresh records. The kiosk instead writes, issuing queue tickets, and its
 * ticketIssued signal makes the manager refresh the other open displays at once. Kiosk status
 * lookups go through kioskStatusText, which needs no window.
 */
#include "pages/devices/DisplayWindows.h"

#include "data/VaultDatabase.h"
#include "records/DocumentQuery.h"
#include "records/Documents.h"
#include "records/LineFigures.h"
#include "records/Plans.h"
#include "records/industry/CarWashBayTicket.h"
#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanQueue.h"
#include "uikit/Glyphs.h"
#include "vault/WriteScope.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// loadDisplayMappings and saveDisplayMappings must use the same key; changing it means mappings
// saved under the old one are no longer found.
constexpr char kDisplayMappingsKey[] = "edge_display_mappings";

// Shared by the header's first paint and by the windows' timers, so the clock format cannot differ
// between them.
QString clockText()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

// Builds a read-only table with no rows yet. Editing, selection and focus are all switched off
// because the tables only show data, and a tap or key press must not change how they look.
QTableWidget *displayTable(const QStringList &headers, QWidget *parent)
{
    auto *table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setStyleSheet(QStringLiteral(
        "QTableWidget { background: #0B1220; color: #E2E8F0; border: none; font-size: 17px; }"
        "QHeaderView::section { background: #111827; color: #94A3B8; border: none; padding: 8px; font-weight: 800; }"));
    // The vertical header is hidden but still governs row height, so the 44 pixel rows are set
    // through it.
    table->verticalHeader()->setDefaultSectionSize(44);
    return table;
}

// The cell has no owner until it is passed to QTableWidget::setItem, which takes ownership. The
// default QColor() is invalid, so leaving the colour out keeps the one from the table's style
// sheet.
QTableWidgetItem *item(const QString &text, const QColor &color = QColor())
{
    auto *cell = new QTableWidgetItem(text);
    if (color.isValid()) cell->setForeground(color);
    return cell;
}

void darkWindow(QWidget *w)
{
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the dark colour would not show.
    w->setAttribute(Qt::WA_StyledBackground, true);
    // The style rule below selects on this name, so the background applies to the window alone and
    // not to its child widgets. The QLabel rule has no such limit and gives labels inside the
    // window their default text colour.
    w->setObjectName(QStringLiteral("DisplayWindow"));
    w->setStyleSheet(QStringLiteral("QWidget#DisplayWindow { background: #020617; }"
                                    "QLabel { color: #E2E8F0; }"));
}

// The parent owns the label. The style is set on the label itself, so it wins over the QLabel
// colour inherited from the window or header.
QLabel *label(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(style);
    return l;
}

// The waiting rows a queue TV shows; its count says how many wait in all.
constexpr int kShownWaiting = 30;

// Letters and digits only, upper case: how a customer's typing is compared.
QString squeezed(const QString &text)
{
    // Whitespace is dropped anywhere in the text and the rest is upper-cased, so "kda 482p" and
    // "KDA482P" both become "KDA482P". Other characters stay, such as the hyphen in "JOB-0001".
    // Text made only of spaces gives an empty string, which kioskStatusText relies on.
    QString out;
    for (const QChar c : text)
        if (!c.isSpace()) out.append(c.toUpper());
    return out;
}

} // namespace

// Keeps the stored order. Nothing is filtered: an array element that is not a JSON object reaches
// fromJson as an empty object, so the result has as many entries as the array.
std::vector<DisplayMapping> loadDisplayMappings(VaultDatabase *vault)
{
    std::vector<DisplayMapping> out;
    for (const QJsonValue &v : loadEdgeArray(vault, QLatin1String(kDisplayMappingsKey)))
        out.push_back(DisplayMapping::fromJson(v.toObject()));
    return out;
}

// Writes the full list, not a change to it, so a caller that edits one mapping must pass the
// others along too. An empty list is stored as an empty array.
void saveDisplayMappings(VaultDatabase *vault, const std::vector<DisplayMapping> &mappings)
{
    QJsonArray array;
    for (const DisplayMapping &m : mappings) array.append(m.toJson());
    saveEdgeArray(vault, QLatin1String(kDisplayMappingsKey), array);
}

// The order is Qt's own screen order, and openScreen's screenIndex counts along it. Both
// rectangles are kept because they serve different modes: geometry is the full monitor for full
// screen, availableGeometry leaves out areas such as a taskbar for windowed mode.
QList<DisplayScreenInfo> systemDisplayScreens()
{
    QList<DisplayScreenInfo> out;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (QScreen *s : QGuiApplication::screens())
        out.append({s->name(), s->geometry(), s->availableGeometry(), s == primary});
    return out;
}

// Takes up to 1160 by 720, but leaves 80 pixels in total on each axis. On 1920 by 1040 the caps
// win and give 1160 by 720; on 1024 by 768 the margins win and give 944 by 688.
QRect windowedDisplayGeometry(const QRect &available)
{
    const int w = qMin(available.width() - 80, 1160);
    const int h = qMin(available.height() - 80, 720);
    // An area 80 pixels or less across would give a zero or negative size, so each side is held at
    // 1 or more; a width of 60 gives -20 and then 1.
    QRect r(0, 0, qMax(w, 1), qMax(h, 1));
    // Centring on the area's own centre, not on the origin, is what puts the window on the right
    // monitor, as a second screen usually starts at an offset.
    r.moveCenter(available.center());
    return r;
}

// Works without an open vault: the logo then comes from the built-in icon and the name from the
// default text. The header belongs to the given window, and so does the clock label written to
// clockOut, so the caller must not use that pointer after the window is gone. clockOut may be
// null.
QWidget *createDisplayHeader(VaultDatabase *vault, const QString &subtitle, QLabel **clockOut, QWidget *window)
{
    auto *header = new QFrame(window);
    header->setObjectName(QStringLiteral("DisplayHeader"));
    // QLabel derives from QFrame, so a bare QFrame rule would also draw the border under each
    // label. Selecting by object name keeps it on the header alone.
    header->setStyleSheet(QStringLiteral("QFrame#DisplayHeader { background: #0F172A; border-bottom: 1px solid #1E293B; }"
                                         "QLabel { color: #F8FAFC; background: transparent; }"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(14);

    auto *logo = new QLabel(header);
    logo->setFixedSize(58, 58);
    logo->setAlignment(Qt::AlignCenter);
    QImage image;
    QString name;
    if (vault && vault->isOpen()) {
        const QByteArray data = QByteArray::fromBase64(vault->readSecureValue(QStringLiteral("business_logo_base64")).toLatin1());
        // Data that does not decode as an image leaves the image null, just as an absent logo
        // does, and both cases fall through to the built-in icon below.
        if (!data.isEmpty()) image.loadFromData(data);
        name = vault->loadTenantProfile().name;
    }
    if (image.isNull()) image.load(QStringLiteral(":/icons/solvanta-128.png"));
    // Scaled to fit within 48 by 48 with its proportions kept, so a 200 by 100 logo becomes 48 by
    // 24, centred in the 58 pixel label.
    if (!image.isNull())
        logo->setPixmap(QPixmap::fromImage(image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    row->addWidget(logo);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(name.isEmpty() ? QStringLiteral("Solvanta Desk") : name,
                           QStringLiteral("font-size: 22px; font-weight: 800;"), header));
    texts->addWidget(label(subtitle, QStringLiteral("font-size: 13px; color: #94A3B8;"), header));
    // The stretch of 1 gives the spare width to the texts and pushes the clock and exit button to
    // the right edge.
    row->addLayout(texts, 1);

    auto *clock = label(clockText(), QStringLiteral("font-size: 26px; font-weight: 800; color: #38BDF8;"), header);
    clock->setObjectName(QStringLiteral("DisplayClock"));
    row->addWidget(clock);
    if (clockOut) *clockOut = clock;

    auto *exit = new QPushButton(glyphIcon(61453, QColor(QStringLiteral("#F8FAFC")), 13), QStringLiteral("  Exit Display"), header);
    exit->setCursor(Qt::PointingHandCursor);
    exit->setStyleSheet(QStringLiteral("QPushButton { background: #1E293B; color: #F8FAFC; border: 1px solid #334155;"
                                       " border-radius: 8px; padding: 8px 14px; font-weight: 700; }"));
    // Closes the window the header was built for. For windows opened by DisplayScreenManager this
    // also deletes them, as WA_DeleteOnClose is set there.
    QObject::connect(exit, &QPushButton::clicked, window, &QWidget::close);
    row->addWidget(exit);
    return header;
}

// ---------------------------------------------------------------- queue TV

QueueDisplayWindow::QueueDisplayWindow(VaultDatabase *vault, const QString &customTitle, const QString &announcement,
                                       QWidget *parent)
    : QWidget(parent), m_vault(vault)
{
    darkWindow(this);
    setWindowTitle(customTitle.isEmpty() ? QStringLiteral("Solvanta Desk — Service Queue Display") : customTitle);
    resize(1180, 720);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A custom title replaces both the window title and the header's subtitle; the large line
    // above it stays the business name.
    layout->addWidget(createDisplayHeader(
        vault, customTitle.isEmpty() ? QStringLiteral("Live Service Queue & Customer Ticketing Display") : customTitle,
        &m_clock, this));

    auto *body = new QHBoxLayout;
    body->setContentsMargins(24, 20, 24, 12);
    body->setSpacing(20);
    auto *serving = new QFrame(this);
    // This rule also reaches the labels inside the frame, since QLabel is a QFrame, and gives them
    // the same background as the panel.
    serving->setStyleSheet(QStringLiteral("QFrame { background: #0F172A; border-radius: 18px; }"));
    auto *sv = new QVBoxLayout(serving);
    sv->setContentsMargins(24, 24, 24, 24);
    sv->addWidget(label(QStringLiteral("NOW SERVING"), QStringLiteral("font-size: 20px; font-weight: 800; color: #94A3B8; letter-spacing: 3px;"), serving), 0, Qt::AlignHCenter);
    m_number = label(QStringLiteral("---"), QStringLiteral("font-size: 120px; font-weight: 900; color: #F8FAFC;"), serving);
    m_number->setObjectName(QStringLiteral("NowServingNumber"));
    sv->addWidget(m_number, 1, Qt::AlignCenter);
    m_servicePoint = label(QStringLiteral("Ready for Next Customer"), QStringLiteral("font-size: 30px; font-weight: 800; color: #38BDF8;"), serving);
    sv->addWidget(m_servicePoint, 0, Qt::AlignHCenter);
    m_detail = label(QString(), QStringLiteral("font-size: 18px; color: #CBD5E1;"), serving);
    sv->addWidget(m_detail, 0, Qt::AlignHCenter);
    body->addWidget(serving, 5);

    auto *queue = new QFrame(this);
    queue->setStyleSheet(QStringLiteral("QFrame { background: #0B1220; border-radius: 18px; }"));
    auto *qv = new QVBoxLayout(queue);
    qv->setContentsMargins(18, 18, 18, 18);
    auto *qhead = new QHBoxLayout;
    qhead->addWidget(label(QStringLiteral("Next In Queue"), QStringLiteral("font-size: 22px; font-weight: 800;"), queue));
    qhead->addStretch();
    // Holds the total from the vault, not the number of rows in the table, and the two differ once
    // more than kShownWaiting people wait.
    m_waitingCount = label(QStringLiteral("0 Waiting"), QStringLiteral("font-size: 16px; font-weight: 800; color: #FBBF24;"), queue);
    qhead->addWidget(m_waitingCount);
    qv->addLayout(qhead);
    m_waiting = displayTable({QStringLiteral("POS"), QStringLiteral("TICKET"), QStringLiteral("SERVICE"), QStringLiteral("CUSTOMER")}, queue);
    m_waiting->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_waiting->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_waiting->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_waiting->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    qv->addWidget(m_waiting, 1);
    body->addWidget(queue, 4);
    layout->addLayout(body, 1);

    layout->addWidget(label(announcement.isEmpty()
                                ? QStringLiteral("Welcome! Please watch this display for your Ticket Number and Service Point.")
                                : announcement,
                            QStringLiteral("font-size: 16px; color: #94A3B8; padding: 10px 24px 16px 24px;"), this));

    // The timer is a child of the window and stops when the window is destroyed.
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &QueueDisplayWindow::refresh);
    timer->start(1500);
    // Fills the screen straight away instead of leaving placeholders up for the first 1.5 seconds.
    // It must stay last, because refresh() writes to the clock, labels and table created above.
    refresh();
}

QString QueueDisplayWindow::shownNumber() const
{
    return m_number->text();
}

// Called by the window's timer and also by DisplayScreenManager::refreshAll after a kiosk ticket,
// so it may run at any moment and must give the same screen when run twice on the same data.
void QueueDisplayWindow::refresh()
{
    // Set before the vault check so the clock goes on running while the vault is closed; the rest
    // of the screen then keeps its last content.
    m_clock->setText(clockText());
    if (!m_vault || !m_vault->isOpen()) return;
    // A screenful, never the whole queue: the TV costs the same however many wait.
    const ServiceQueueScreen screen = serviceQueueScreen(m_vault, kShownWaiting);
    // Points into the local screen value, so it is good only until this function returns. Null
    // means nobody is being served.
    const ServiceQueueTicket *current = screen.serving ? &*screen.serving : nullptr;
    if (current) {
        // Beeps only on a change from one known number to another. The first number seen after
        // opening is silent, so opening the display in mid-service does not sound a false call;
        // going from "A1" to "A2" does beep.
        if (!m_lastNumber.isEmpty() && m_lastNumber != current->ticket_number) {
            QApplication::beep();
            ++m_beeps;
        }
        // Not cleared in the branch with nobody served. If "A1" is followed by a gap and then
        // "A2", the call still beeps, while "A1" coming back after the gap stays silent.
        m_lastNumber = current->ticket_number;
        m_number->setText(current->ticket_number);
        m_servicePoint->setText(current->service_point.isEmpty() ? QStringLiteral("Counter 1") : current->service_point);
        // The customer's name is added only when there is one, so a walk-in shows the department
        // with no dangling separator.
        m_detail->setText(current->customer_name.isEmpty() ? current->department
                                                            : current->department + QStringLiteral("  ·  ") + current->customer_name);
    } else {
        m_number->setText(QStringLiteral("---"));
        m_servicePoint->setText(QStringLiteral("Ready for Next Customer"));
        m_detail->clear();
    }
    m_waitingCount->setText(QStringLiteral("%1 Waiting").arg(screen.waitingCount));
    // A TV shows a screenful; the count above says how many wait in all.
    const int shown = int(screen.waiting.size());
    // Shrinking the count deletes the surplus rows, so a shorter queue leaves no old tickets
    // behind. For the rows that stay, setItem deletes the cell it replaces.
    m_waiting->setRowCount(shown);
    for (int r = 0; r < shown; ++r) {
        const ServiceQueueTicket &t = screen.waiting[size_t(r)];
        // The position is the row's place in the returned list, counted from 1, not a number
        // stored on the ticket.
        m_waiting->setItem(r, 0, item(QStringLiteral("#%1").arg(r + 1), QColor(QStringLiteral("#38BDF8"))));
        m_waiting->setItem(r, 1, item(t.ticket_number, Qt::white));
        m_waiting->setItem(r, 2, item(t.department));
        m_waiting->setItem(r, 3, item(t.customer_name.isEmpty() ? QStringLiteral("Walk-in Customer") : t.customer_name));
    }
}

// ---------------------------------------------------------------- status board

StatusBoardWindow::StatusBoardWindow(VaultDatabase *vault, const QString &customTitle, QWidget *parent)
    : QWidget(parent), m_vault(vault)
{
    darkWindow(this);
    setWindowTitle(customTitle.isEmpty() ? QStringLiteral("Solvanta Desk — Workshop & Bay Status Board") : customTitle);
    resize(1180, 720);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(createDisplayHeader(
        vault, customTitle.isEmpty() ? QStringLiteral("Live Workshop Job Cards & Car Wash Bays Status Board") : customTitle,
        &m_clock, this));
    auto *body = new QHBoxLayout;
    body->setContentsMargins(24, 20, 24, 20);
    body->setSpacing(20);
    // Builds one titled table, adds it to the row and stores the table through out. It captures
    // local variables by reference, so it must not be kept or called after the constructor ends.
    // Both panels get a stretch of 1 and share the width equally.
    auto panel = [&](const QString &caption, const QStringList &headers, QTableWidget **out) {
        auto *frame = new QFrame(this);
        frame->setStyleSheet(QStringLiteral("QFrame { background: #0B1220; border-radius: 18px; }"));
        auto *v = new QVBoxLayout(frame);
        v->setContentsMargins(18, 18, 18, 18);
        v->addWidget(label(caption, QStringLiteral("font-size: 20px; font-weight: 800;"), frame));
        *out = displayTable(headers, frame);
        (*out)->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        v->addWidget(*out, 1);
        body->addWidget(frame, 1);
    };
    panel(QStringLiteral("Repair & Service Job Cards"),
          {QStringLiteral("JOB #"), QStringLiteral("PLATE / ASSET"), QStringLiteral("TECHNICIAN"), QStringLiteral("STATUS")}, &m_jobs);
    panel(QStringLiteral("Car Wash Bay Queue"),
          {QStringLiteral("BAY"), QStringLiteral("PLATE"), QStringLiteral("PACKAGE"), QStringLiteral("STATUS")}, &m_wash);
    layout->addLayout(body, 1);
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &StatusBoardWindow::refresh);
    timer->start(2500);
    // Must follow both panel() calls, since refresh() fills m_jobs and m_wash.
    refresh();
}

// Reloads both lists for the current tenant and rewrites every row. Job cards are filtered by
// status, while car wash tickets are shown just as the vault returns them.
void StatusBoardWindow::refresh()
{
    m_clock->setText(clockText());
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = m_vault->currentTenantId();
    // Filtered into a list of its own first, so that the row count is known before the table is
    // sized. Only the exact status "collected" is left out; any other value stays on the board.
    std::vector<ServiceJobCard> cards;
    for (ServiceJobCard &c : m_vault->loadServiceJobCards(tenant))
        if (c.status != QLatin1String("collected")) cards.push_back(std::move(c));
    m_jobs->setRowCount(int(cards.size()));
    for (int r = 0; r < int(cards.size()); ++r) {
        const ServiceJobCard &c = cards[size_t(r)];
        m_jobs->setItem(r, 0, item(c.job_number));
        // With a plate the cell reads like "KDA 482P · Saloon"; without one it shows the asset
        // description alone.
        m_jobs->setItem(r, 1, item(c.serial_or_plate.isEmpty() ? c.asset_description
                                                               : c.serial_or_plate + QStringLiteral(" · ") + c.asset_description));
        m_jobs->setItem(r, 2, item(c.technician_name.isEmpty() ? QStringLiteral("—") : c.technician_name));
        // The colour is chosen from the stored status, before toUpper(), so the comparison needs
        // the exact lower-case "ready". Any other status is shown in blue.
        m_jobs->setItem(r, 3, item(c.status.toUpper(), QColor(c.status == QLatin1String("ready") ? "#34D399" : "#60A5FA")));
    }
    const std::vector<CarWashBayTicket> wash = m_vault->loadCarWashBayTickets(tenant);
    m_wash->setRowCount(int(wash.size()));
    for (int r = 0; r < int(wash.size()); ++r) {
        const CarWashBayTicket &t = wash[size_t(r)];
        m_wash->setItem(r, 0, item(t.bay_label));
        m_wash->setItem(r, 1, item(t.vehicle_plate_number));
        m_wash->setItem(r, 2, item(t.package_title));
        // Same pattern as the job cards, with "completed" as the status that turns green and amber
        // for the rest.
        m_wash->setItem(r, 3, item(t.status.toUpper(), QColor(t.status == QLatin1String("completed") ? "#34D399" : "#FBBF24")));
    }
}

// ---------------------------------------------------------------- counter display

CustomerPosDisplayWindow::CustomerPosDisplayWindow(VaultDatabase *vault, const QString &customTitle,
                                                   const QString &announcement, QWidget *parent)
    : QWidget(parent), m_vault(vault)
{
    darkWindow(this);
    setWindowTitle(customTitle.isEmpty() ? QStringLiteral("Solvanta Desk — Customer Counter Display") : customTitle);
    resize(1024, 680);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Here the header's subtitle carries the announcement, unlike the queue display, and the
    // custom title appears only as the window title.
    layout->addWidget(createDisplayHeader(
        vault, announcement.isEmpty() ? QStringLiteral("Welcome! Thank you for shopping with us.") : announcement, &m_clock,
        this));
    auto *card = new QFrame(this);
    card->setStyleSheet(QStringLiteral("QFrame { background: #0F172A; border-radius: 18px; }"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(22, 18, 22, 18);
    auto *texts = new QVBoxLayout;
    m_receipt = label(QStringLiteral("Latest Counter Receipt"), QStringLiteral("font-size: 20px; font-weight: 800;"), card);
    m_customer = label(QStringLiteral("Ready for next customer"), QStringLiteral("font-size: 15px; color: #94A3B8;"), card);
    texts->addWidget(m_receipt);
    texts->addWidget(m_customer);
    row->addLayout(texts, 1);
    // A placeholder until refresh() finds a sale, after which the currency comes from the document
    // or the tenant profile.
    m_total = label(QStringLiteral("KES 0.00"), QStringLiteral("font-size: 44px; font-weight: 900; color: #34D399;"), card);
    m_total->setObjectName(QStringLiteral("CounterTotal"));
    row->addWidget(m_total);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 18, 24, 20);
    body->setSpacing(14);
    body->addWidget(card);
    m_lines = displayTable({QStringLiteral("ITEM"), QStringLiteral("QTY"), QStringLiteral("UNIT PRICE"), QStringLiteral("TOTAL")}, this);
    m_lines->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c) m_lines->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    body->addWidget(m_lines, 1);
    layout->addLayout(body, 1);
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CustomerPosDisplayWindow::refresh);
    timer->start(2000);
    // Comes after every label and the table exist, as refresh() writes to all of them.
    refresh();
}

// Finds the first sale that is not voided, in the order listDocuments returns them, and redraws
// the card and its lines from that one document.
void CustomerPosDisplayWindow::refresh()
{
    m_clock->setText(clockText());
    if (!m_vault || !m_vault->isOpen()) return;
    // Only sales reach a customer's screen: never an order to a supplier, a
    // goods received note or a quote, and never a voided sale.
    DocumentQuery query;
    query.docTypes = {QStringLiteral("receipt"), QStringLiteral("invoice")};
    query.limit = 8;
    const QString tenant = m_vault->currentTenantId();
    FinancialDocument doc;
    bool found = false;
    // Reads small pages and stops at the first match, so the usual case costs one query of 8. At
    // offsets 0, 8, 16 and 24 it looks at no more than 32 documents, which bounds the work done
    // every two seconds even after a long run of voids.
    for (int page = 0; page < 4 && !found; ++page) {
        query.offset = page * query.limit;
        const std::vector<FinancialDocument> newest = m_vault->listDocuments(tenant, query);
        for (const FinancialDocument &d : newest)
            if (d.status != QLatin1String("void")) {
                // Copied out because the page it belongs to is destroyed at the end of this pass
                // of the loop.
                doc = d;
                found = true;
                break;
            }
        // A short page means there is nothing further to read: 5 documents returned against a
        // limit of 8 ends the search without asking for offset 8.
        if (int(newest.size()) < query.limit) break;
    }
    // With no sale found the widgets keep what they already show, which on a new window is the
    // constructor's placeholder text.
    if (!found) return;
    // The tenant profile is loaded only when the document names no currency of its own.
    const QString currency = doc.currency.isEmpty() ? m_vault->loadTenantProfile().base_currency : doc.currency;
    // Both values go into one arg() call, which fills the places in a single pass, so a percent
    // sign followed by a digit inside the data is not taken for a placeholder.
    m_receipt->setText(QStringLiteral("Receipt %1  ·  %2")
                           .arg(doc.doc_number, doc.payment_method.isEmpty() ? QStringLiteral("Paid") : doc.payment_method));
    // The first 16 characters of an ISO-style timestamp run up to the minutes, which drops the
    // seconds and any zone.
    m_customer->setText(QStringLiteral("Customer: %1  ·  %2")
                            .arg(doc.customer_name.isEmpty() ? QStringLiteral("Walk-in Customer") : doc.customer_name,
                                 doc.created_at.left(16)));
    m_total->setText(QStringLiteral("%1 %2").arg(currency, QString::number(doc.grand_total, 'f', 2)));
    m_lines->setRowCount(int(doc.line_items.size()));
    for (int r = 0; r < int(doc.line_items.size()); ++r) {
        const DocumentLineItem &line = doc.line_items.at(r);
        // The line total takes in discount and tax, while the unit price column shows the stored
        // price, so quantity times unit price may differ from the total shown beside it.
        const LineFigures f = lineFigures(line.qty, line.unit_price, line.discount_percent, line.tax_rate);
        m_lines->setItem(r, 0, item(line.name));
        // One decimal is always printed, so a quantity of 2 appears as "2.0".
        m_lines->setItem(r, 1, item(QString::number(line.qty, 'f', 1)));
        m_lines->setItem(r, 2, item(QStringLiteral("%1 %2").arg(currency, QString::number(line.unit_price, 'f', 2))));
        m_lines->setItem(r, 3, item(QStringLiteral("%1 %2").arg(currency, QString::number(f.total, 'f', 2))));
    }
}

// ---------------------------------------------------------------- kiosk

namespace {

// One touch button on the kiosk. The title is more than a caption: it is passed to issueTicket as
// the department, so rewording it changes the department that new tickets carry. from and to are
// the two ends of the button's colour gradient.
struct KioskService {
    const char *title;
    const char *subtitle;
    int glyph;
    const char *from;
    const char *to;
};
// The kiosk constructor loops over exactly 4 entries, so its bound must change together with this
// table.
constexpr KioskService kServices[] = {
    {"General Service", "Counter assistance, sales & orders", 62818, "#1E3A8A", "#2563EB"},
    {"Cashier & Payments", "Fast checkout, M-Pesa & receipting", 63368, "#065F46", "#059669"},
    {"Workshop & Service Bay", "Vehicle repair, car wash & job cards", 61459, "#92400E", "#D97706"},
    {"Priority / Enquiries", "Accounts, pharmacy, lab & collection", 62716, "#5B21B6", "#7C3AED"},
};

} // namespace

// Unlike the other windows the kiosk has no refresh(); it reads or writes the vault only when
// someone touches a service or asks for a status.
KioskDisplayWindow::KioskDisplayWindow(VaultDatabase *vault, const QString &customTitle, QWidget *parent)
    : QWidget(parent), m_vault(vault)
{
    darkWindow(this);
    setWindowTitle(customTitle.isEmpty() ? QStringLiteral("Solvanta Desk — Self-Service Kiosk") : customTitle);
    resize(1080, 740);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(createDisplayHeader(
        vault, customTitle.isEmpty() ? QStringLiteral("Touch Self-Service Ticketing & Status Kiosk") : customTitle, &m_clock,
        this));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(36, 20, 36, 24);
    body->setSpacing(16);
    auto *caption = label(QStringLiteral("Touch a Service Below to Get Your Queue Ticket"),
                          QStringLiteral("font-size: 24px; font-weight: 800;"), this);
    body->addWidget(caption, 0, Qt::AlignHCenter);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("KioskNameEdit"));
    m_nameEdit->setPlaceholderText(QStringLiteral("Optional: Enter your Name, Phone, or Vehicle Plate (e.g. KDA 482P)..."));
    m_nameEdit->setAlignment(Qt::AlignCenter);
    m_nameEdit->setFixedWidth(640);
    m_nameEdit->setMinimumHeight(46);
    const QString fieldStyle = QStringLiteral("QLineEdit { background: #0F172A; color: #F8FAFC; border: 1px solid #334155;"
                                              " border-radius: 10px; padding: 8px 12px; font-size: 16px; }");
    m_nameEdit->setStyleSheet(fieldStyle);
    body->addWidget(m_nameEdit, 0, Qt::AlignHCenter);
    auto *grid = new QGridLayout;
    grid->setSpacing(16);
    for (int i = 0; i < 4; ++i) {
        const KioskService &s = kServices[i];
        const QString title = QString::fromUtf8(s.title);
        auto *button = new QPushButton(glyphIcon(s.glyph, Qt::white, 24),
                                       QStringLiteral("  %1\n%2").arg(title, QString::fromUtf8(s.subtitle)).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        button->setObjectName(QStringLiteral("KioskService"));
        button->setIconSize(QSize(26, 26));
        button->setMinimumHeight(118);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 19px; font-weight: 800; border: none;"
                                             " border-radius: 16px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                             " stop:0 %1, stop:1 %2); }")
                                  .arg(QLatin1String(s.from), QLatin1String(s.to)));
        // The title is captured by value because the loop variable is gone by the time the button
        // is pressed.
        connect(button, &QPushButton::clicked, this, [this, title]() { issueTicket(title); });
        // Fills a two by two grid row by row: entry 1 goes to row 0, column 1, and entry 2 to row
        // 1, column 0.
        grid->addWidget(button, i / 2, i % 2);
    }
    body->addLayout(grid, 1);
    auto *status = new QHBoxLayout;
    status->addWidget(label(QStringLiteral("Check Service / Plate Status:"), QStringLiteral("font-size: 15px; font-weight: 700;"), this));
    m_queryEdit = new QLineEdit(this);
    m_queryEdit->setObjectName(QStringLiteral("KioskQueryEdit"));
    m_queryEdit->setPlaceholderText(QStringLiteral("Enter Job # (JOB-0001) or Vehicle Plate (KDA 482P)..."));
    m_queryEdit->setMinimumHeight(42);
    m_queryEdit->setStyleSheet(fieldStyle);
    status->addWidget(m_queryEdit, 1);
    auto *check = new QPushButton(glyphIcon(61442, Qt::white, 13), QStringLiteral("  Check Status"), this);
    check->setCursor(Qt::PointingHandCursor);
    check->setMinimumHeight(42);
    check->setStyleSheet(QStringLiteral("QPushButton { background: #2563EB; color: white; border: none; border-radius: 10px;"
                                        " padding: 8px 18px; font-weight: 800; }"));
    status->addWidget(check);
    body->addLayout(status);
    m_result = label(QString(), QStringLiteral("font-size: 16px; font-weight: 700;"), this);
    m_result->setObjectName(QStringLiteral("KioskResult"));
    m_result->setAlignment(Qt::AlignCenter);
    m_result->setWordWrap(true);
    body->addWidget(m_result);
    layout->addLayout(body, 1);
    connect(check, &QPushButton::clicked, this, &KioskDisplayWindow::checkStatus);
    // Pressing Enter in the field does the same as the Check Status button.
    connect(m_queryEdit, &QLineEdit::returnPressed, this, &KioskDisplayWindow::checkStatus);
    auto *timer = new QTimer(this);
    // Only the clock is updated here, so the ticking never touches what a customer is typing or
    // the result on show.
    connect(timer, &QTimer::timeout, this, [this]() { m_clock->setText(clockText()); });
    timer->start(1000);
}

// Issues one ticket for the touched service, tells the other displays, then shows the number in a
// dialog. It does not return until the dialog closes, so anything that must happen promptly
// belongs before exec().
void KioskDisplayWindow::issueTicket(const QString &department)
{
    if (!m_vault || !m_vault->isOpen()) return;
    // Read into a local first, since the field is cleared before the dialog uses the name. It is
    // optional and may be empty.
    const QString customer = m_nameEdit->text().trimmed();
    bool issued = false;
    QString refusal;
    const ServiceQueueTicket ticket = issueQueueTicket(m_vault, department, customer, &issued, &refusal);
    if (!issued) {
        // A full department (or a vault that could not store it) gives no
        // ticket: the customer is told, and what they typed stays.
        m_result->setText(refusal.isEmpty() ? QStringLiteral("No ticket could be issued. Please ask at the counter.")
                                             : refusal);
        return;
    }
    // Counted after the ticket is issued so that the new ticket can be part of the figure. No
    // department is passed, so the count is not narrowed to the chosen service.
    const int waiting = waitingQueueCount(m_vault);
    // Cleared only once a ticket exists, so the next customer starts with an empty field.
    m_nameEdit->clear();
    QApplication::beep();
    // Sent before the dialog opens; otherwise the queue screens would not be told until the
    // customer had dismissed it.
    emit ticketIssued(ticket.ticket_number, ticket.department);

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("KioskTicketDialog"));
    dialog.setWindowTitle(QStringLiteral("Your Queue Ticket"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setFixedSize(460, 340);
    dialog.setStyleSheet(QStringLiteral("QDialog { background: #FFFFFF; } QLabel { color: #0F172A; }"));
    auto *v = new QVBoxLayout(&dialog);
    v->setContentsMargins(24, 22, 24, 22);
    v->addWidget(label(QStringLiteral("YOUR QUEUE TICKET"), QStringLiteral("font-size: 15px; font-weight: 800; color: #64748B; letter-spacing: 2px;"), &dialog), 0, Qt::AlignHCenter);
    auto *number = label(ticket.ticket_number, QStringLiteral("font-size: 72px; font-weight: 900; color: #1D4ED8;"), &dialog);
    number->setObjectName(QStringLiteral("TicketNumber"));
    v->addWidget(number, 1, Qt::AlignCenter);
    auto *detail = label(customer.isEmpty() ? ticket.department : ticket.department + QStringLiteral("  ·  ") + customer,
                         QStringLiteral("font-size: 16px; font-weight: 700;"), &dialog);
    detail->setObjectName(QStringLiteral("TicketDetail"));
    v->addWidget(detail, 0, Qt::AlignHCenter);
    // Never shows a position below 1: a count of 0 or less is shown as #1, and a count of 7 as #7.
    auto *position = label(QStringLiteral("Queue Position #%1 — Please watch the Service Screen").arg(waiting > 0 ? waiting : 1),
                           QStringLiteral("font-size: 13px; color: #475569;"), &dialog);
    position->setObjectName(QStringLiteral("TicketPosition"));
    v->addWidget(position, 0, Qt::AlignHCenter);
    auto *done = new QPushButton(QStringLiteral("Done"), &dialog);
    done->setMinimumHeight(44);
    done->setStyleSheet(QStringLiteral("QPushButton { background: #2563EB; color: white; border: none; border-radius: 10px; font-size: 16px; font-weight: 800; }"));
    connect(done, &QPushButton::clicked, &dialog, &QDialog::accept);
    v->addWidget(done);
    // Closes the dialog by itself, so a customer who walks away does not block the kiosk. The
    // dialog is the timer's context object, so if Done is pressed first and the dialog is
    // destroyed, the timer does nothing.
    QTimer::singleShot(m_dialogTimeoutMs, &dialog, &QDialog::accept);
    dialog.exec();
}

// Looks for a whole match on job number or plate, first among job cards and then among car wash
// tickets, and describes the first hit. A plate present in both is therefore reported as a job. It
// returns an empty string for a closed vault or a blank query, and a "no match" sentence
// otherwise; found, which may be null, tells a hit from a miss.
QString kioskStatusText(VaultDatabase *vault, const QString &query, bool *found)
{
    // Reset first so that every early return leaves it false.
    if (found) *found = false;
    const QString wanted = squeezed(query);
    // The check for a blank query also matters for the search itself: an empty value would equal
    // the squeezed plate of any record without one and report a stranger's job.
    if (!vault || !vault->isOpen() || wanted.isEmpty()) return {};
    const QString tenant = vault->currentTenantId();
    for (const ServiceJobCard &c : vault->loadServiceJobCards(tenant)) {
        // Both sides are squeezed, so "kda482p" finds a plate stored as "KDA 482P". Part of a
        // plate does not match.
        if (squeezed(c.job_number) != wanted && squeezed(c.serial_or_plate) != wanted) continue;
        if (found) *found = true;
        return QStringLiteral("✓ Job %1 (%2 · %3) — Current Status: %4")
            .arg(c.job_number, c.asset_description, c.serial_or_plate, c.status.toUpper());
    }
    for (const CarWashBayTicket &t : vault->loadCarWashBayTickets(tenant)) {
        if (squeezed(t.ticket_number) != wanted && squeezed(t.vehicle_plate_number) != wanted) continue;
        if (found) *found = true;
        return QStringLiteral("✓ Car Wash %1 (%2 · %3) — Status: %4")
            .arg(t.vehicle_plate_number, t.bay_label, t.package_title, t.status.toUpper());
    }
    // Repeats the query with its inner spaces, trimmed and upper-cased, so the customer can see
    // what was looked up.
    return QStringLiteral("No matching active Job Card or Vehicle Plate found for \"%1\".").arg(query.trimmed().toUpper());
}

// A blank field does nothing and leaves the previous result on screen.
void KioskDisplayWindow::checkStatus()
{
    if (!m_vault || !m_vault->isOpen() || m_queryEdit->text().trimmed().isEmpty()) return;
    bool found = false;
    m_result->setText(kioskStatusText(m_vault, m_queryEdit->text(), &found));
    // Replaces the label's whole style sheet, so the font settings are repeated along with the
    // colour: green for a hit, amber for a miss.
    m_result->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(found ? "#34D399" : "#FBBF24"));
}

// ---------------------------------------------------------------- manager

DisplayScreenManager::DisplayScreenManager(VaultDatabase *vault, QObject *parent) : QObject(parent), m_vault(vault) {}

// The display windows are created without a parent, so they would otherwise stay open after the
// manager is gone.
DisplayScreenManager::~DisplayScreenManager()
{
    closeAll();
}

// m_screens, when set, supplies the list in place of Qt's, and openScreen goes through here, so
// its placement follows that list too.
QList<DisplayScreenInfo> DisplayScreenManager::screens() const
{
    return m_screens ? m_screens() : systemDisplayScreens();
}

// Creates a display of the given kind, places it on a screen and remembers it. The window deletes
// itself when closed, so the returned pointer must not be used after that without a guard such as
// QPointer.
QWidget *DisplayScreenManager::openScreen(int screenIndex, const QString &kind, bool fullScreen, const QString &customTitle,
                                          const QString &announcement)
{
    QWidget *window = nullptr;
    // Kinds are compared exactly, and two of them have a short alias. A kind not recognised here
    // opens the queue display. customTitle reaches every kind, the announcement only the receipt
    // and queue displays.
    if (kind == QLatin1String("kiosk_self_service") || kind == QLatin1String("kiosk")) {
        auto *kiosk = new KioskDisplayWindow(m_vault, customTitle);
        // The open displays are refreshed before queueChanged goes out, so listeners react when
        // the screens already show the new ticket. With the manager as context, the connection
        // ends when the manager is destroyed.
        connect(kiosk, &KioskDisplayWindow::ticketIssued, this, [this]() {
            refreshAll();
            emit queueChanged();
        });
        window = kiosk;
    } else if (kind == QLatin1String("status_board") || kind == QLatin1String("board")) {
        window = new StatusBoardWindow(m_vault, customTitle);
    } else if (kind == QLatin1String("customer_pos")) {
        window = new CustomerPosDisplayWindow(m_vault, customTitle, announcement);
    } else {
        window = new QueueDisplayWindow(m_vault, customTitle, announcement);
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Kept in a local for the rest of the function because screen points into it.
    const QList<DisplayScreenInfo> list = screens();
    const DisplayScreenInfo *screen = nullptr;
    // An index outside the list falls back to the primary screen, and to the first one if none is
    // marked primary. With two screens, index 1 picks the second, while -1 or 5 picks the primary.
    if (screenIndex >= 0 && screenIndex < list.size()) screen = &list.at(screenIndex);
    else
        for (const DisplayScreenInfo &s : list)
            if (s.primary) screen = &s;
    if (!screen && !list.isEmpty()) screen = &list.first();
    if (screen && fullScreen) {
        // Moving the window onto the target monitor first matters, because showFullScreen() fills
        // the screen the window is on.
        window->setGeometry(screen->geometry);
        window->showFullScreen();
    } else if (screen) {
        window->setGeometry(windowedDisplayGeometry(screen->availableGeometry));
        window->show();
    } else {
        // With no screens listed there is nothing to place against, so the window opens normally
        // even when full screen was asked for.
        window->show();
    }
    window->raise();
    window->activateWindow();
    // Held as a QPointer, which turns null when the window is destroyed. Such entries stay in the
    // list, so code that walks m_windows has to test each one.
    m_windows.append(QPointer<QWidget>(window));
    return window;
}

// Counts windows on show now; entries whose window was destroyed or is hidden are passed over.
int DisplayScreenManager::visibleDisplayCount() const
{
    int n = 0;
    for (const QPointer<QWidget> &w : m_windows)
        if (w && w->isVisible()) ++n;
    return n;
}

// Brings the queue, board and receipt windows up to date at once instead of at their next timer
// tick. Kiosks match none of the casts and are skipped, having nothing to reload.
void DisplayScreenManager::refreshAll()
{
    for (const QPointer<QWidget> &w : m_windows) {
        if (!w) continue;
        if (auto *q = qobject_cast<QueueDisplayWindow *>(w.data())) q->refresh();
        else if (auto *b = qobject_cast<StatusBoardWindow *>(w.data())) b->refresh();
        else if (auto *c = qobject_cast<CustomerPosDisplayWindow *>(w.data())) c->refresh();
    }
}

void DisplayScreenManager::closeAll()
{
    // Works on a copy with the member already emptied, so code that runs during a close cannot
    // disturb this loop and sees no displays left in the list.
    const QList<QPointer<QWidget>> windows = m_windows;
    m_windows.clear();
    for (const QPointer<QWidget> &w : windows)
        if (w) w->close();
}

} // namespace solvanta
