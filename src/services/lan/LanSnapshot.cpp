// The shop snapshot: what a phone, another desk or the cloud relay shows
// about the shop at this moment. Every list comes from a limited read (the
// newest documents, the first products by name, totals by query), and the
// document is kept until the vault changes, the day turns or the addresses
// change, so a poll every two seconds reads nothing when nothing happened.
#include "services/lan/LanSyncServer.h"

#include "data/VaultDatabase.h"
#include "records/BusinessFigures.h"
#include "records/Documents.h"
#include "records/LineFigures.h"
#include "records/Products.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "records/ZReport.h"
#include "services/lan/LanCaptures.h"
#include "services/lan/LanCluster.h"
#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanHostSettings.h"
#include "services/lan/LanPairing.h"
#include "services/lan/LanQueue.h"

#include <QDateTime>
#include <QMutex>
#include <sqlite3.h>

namespace solvanta {

namespace {

// Upper bounds of the lists in the document. Each poll receives the whole document, so raising one
// of them enlarges every answer.
constexpr int kRecentSales = 18;
constexpr int kSaleLines = 12;
constexpr int kLowStockItems = 18;
constexpr int kBundleItems = 150;
constexpr int kRecentCaptures = 10;
// Not a count of older entries but the list length up to which they are still let in; see the loop
// over the attendances.
constexpr int kOlderAttendances = 20;

// What the kept document was built from: any write to the file moves the
// connection's change count or SQLite's data version.
struct SnapshotKey {
    // Only compared, never followed, so a pointer to a vault that is gone does no harm here.
    const void *vault = nullptr;
    quint64 epoch = 0;
    // The value -1 marks a key that must not be used: SQLite's own count starts at 0, and
    // buildSnapshot refuses a negative one for both lookup and storing.
    qint64 changes = -1;
    qint64 dataVersion = -1;
    QString day;
    quint16 port = 0;
    QStringList addresses;
    bool operator==(const SnapshotKey &o) const
    {
        return vault == o.vault && epoch == o.epoch && changes == o.changes && dataVersion == o.dataVersion &&
               day == o.day && port == o.port && addresses == o.addresses;
    }
};

// Describes the state a document would be built from. Two counters are needed because each sees
// only half of the writes: the total change count covers this connection, and data_version moves
// when another connection commits. The day is included because figures such as today's revenue go
// stale at midnight even when nothing is written.
SnapshotKey currentKey(VaultDatabase *vault, quint16 port, const QStringList &addresses)
{
    SnapshotKey key;
    key.vault = vault;
    key.epoch = vault->keyEpoch();
    key.port = port;
    key.addresses = addresses;
    key.day = vault->todayIso();
    // Held to the end of the function, for as long as the raw connection is in use.
    QMutexLocker lock(&vault->mutex());
    sqlite3 *db = vault->connection();
    // Uncommitted writes may still be rolled back, and a document kept from them would go on
    // showing rows that never came to be. The empty key returned here has a change count of -1,
    // which keeps it out of the cache.
    if (!db || !sqlite3_get_autocommit(db)) return SnapshotKey{}; // inside a transaction: never kept
    key.changes = sqlite3_total_changes64(db);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version;", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        key.dataVersion = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return key;
}

// One document for the whole process. The mutex guards key and document as a pair, so a reader
// never sees the key of one with the content of another.
struct SnapshotCache {
    QMutex mutex;
    SnapshotKey key;
    QJsonObject document;
};

SnapshotCache &cache()
{
    // Created on first use, which the language makes safe when several threads arrive at once.
    static SnapshotCache c;
    return c;
}

// Compares in local time first: a check-in stamped 22:30 UTC belongs to the next day in a zone
// three hours ahead, where it is 01:30. The prefix test after it also accepts text that does not
// parse as a full timestamp but begins with today's date.
bool isToday(const QString &checkIn, const QDate &today)
{
    const QDateTime when = QDateTime::fromString(checkIn, Qt::ISODateWithMs);
    if (when.isValid() && when.toLocalTime().date() == today) return true;
    return checkIn.startsWith(today.toString(QStringLiteral("yyyy-MM-dd")));
}

// The fields shared by both attendance lists; buildDocument adds check_out and is_active for the
// longer one.
QJsonObject attendanceJson(const AttendanceRecord &r)
{
    return QJsonObject{{QStringLiteral("id"), r.id},
                       {QStringLiteral("staff_member_id"), r.staff_member_id},
                       {QStringLiteral("staff_name"), r.staff_name},
                       {QStringLiteral("check_in"), r.check_in},
                       {QStringLiteral("status"), r.status}};
}

QJsonObject saleJson(const FinancialDocument &d, const QString &baseCurrency)
{
    QJsonArray lines;
    for (const DocumentLineItem &l : d.line_items) {
        // A sale of 30 lines sends its first 12, while the total below is still that of the whole
        // document. The lines shown therefore need not add up to it.
        if (lines.size() >= kSaleLines) break;
        // The line total is computed from quantity, price, discount and tax rate here, not read
        // from the stored line.
        const LineFigures f = lineFigures(l.qty, l.unit_price, l.discount_percent, l.tax_rate);
        lines.append(QJsonObject{{QStringLiteral("name"), l.name},
                                 {QStringLiteral("unit"), l.unit},
                                 {QStringLiteral("qty"), l.qty},
                                 {QStringLiteral("unit_price"), l.unit_price},
                                 {QStringLiteral("total"), f.total}});
    }
    return QJsonObject{{QStringLiteral("id"), d.id},
                       {QStringLiteral("local_uuid"), d.local_uuid},
                       {QStringLiteral("doc_number"), d.doc_number},
                       {QStringLiteral("doc_type"), d.doc_type},
                       {QStringLiteral("customer_name"),
                        d.customer_name.isEmpty() ? QStringLiteral("Walk-in Customer") : d.customer_name},
                       {QStringLiteral("payment_method"), d.payment_method},
                       {QStringLiteral("total"), d.grand_total},
                       {QStringLiteral("tax_amount"), d.tax_total},
                       {QStringLiteral("currency"), d.currency.isEmpty() ? baseCurrency : d.currency},
                       {QStringLiteral("status"), d.status},
                       {QStringLiteral("created_at"), d.created_at},
                       {QStringLiteral("line_items"), lines}};
}

// One shape for two lists. The low stock list takes the short form; the sync bundle sets the flag
// and also gets barcode, cost price, tax rate and the other fields added below.
QJsonObject itemJson(const InventoryItem &i, bool bundle)
{
    QJsonObject o{{QStringLiteral("id"), i.id},
                  {QStringLiteral("sku"), i.sku},
                  {QStringLiteral("name"), i.name},
                  {QStringLiteral("stock_qty"), i.stock_qty},
                  {QStringLiteral("low_stock_threshold"), i.low_stock_threshold},
                  {QStringLiteral("unit"), i.unit},
                  {QStringLiteral("unit_price"), i.unit_price}};
    if (bundle) {
        o.insert(QStringLiteral("category_id"), i.category_id);
        o.insert(QStringLiteral("barcode"), i.barcode);
        o.insert(QStringLiteral("cost_price"), i.cost_price);
        o.insert(QStringLiteral("currency"), i.currency);
        o.insert(QStringLiteral("tax_rate"), i.tax_rate);
        o.insert(QStringLiteral("is_active"), i.is_active);
    }
    return o;
}

// Loads the figures and lists and assembles the complete document, without the clock times that
// buildSnapshot adds. The reads are separate calls, so a write may fall between two of them;
// buildSnapshot compares the key before and after and does not keep a document built across such a
// change.
QJsonObject buildDocument(VaultDatabase *vault, quint16 port, const QStringList &addresses)
{
    const QString tenant = vault->currentTenantId();
    const TenantProfile profile = vault->loadTenantProfile();
    const QDate today = vault->today();
    const DashboardSnapshot dash = vault->dashboardSnapshot(tenant);
    // The running report of the period not yet closed: its number goes out as next_z_number and
    // its new grand total as projected_grand_total.
    const ZReport x = vault->computeZReport(QString(), QString(), -1);
    const std::vector<ZReport> closures = vault->listZReports(tenant);
    const std::vector<StaffMember> staff = vault->listStaffMembers(tenant);
    const std::vector<AttendanceRecord> attendances = vault->listAttendances(tenant);

    DocumentQuery recent;
    recent.limit = kRecentSales;
    const std::vector<FinancialDocument> sales = vault->listDocuments(tenant, recent);

    // This month from the first of the local month on, as the vault's UTC stamps.
    const QDateTime monthStart(QDate(today.year(), today.month(), 1), QTime(0, 0));
    DocumentQuery month;
    // In a zone three hours ahead this reads 21:00 UTC on the last day of the previous month.
    // Without the conversion the sales of the month's first three hours would be left out.
    month.from = monthStart.toUTC().toString(Qt::ISODateWithMs);
    month.statusClass = DocumentQuery::StatusClass::Settled;
    const int monthDocCount = vault->documentTotals(tenant, month).count;

    QJsonObject doc;
    doc.insert(QStringLiteral("ok"), true);
    doc.insert(QStringLiteral("app_version"), QStringLiteral("1.7.9"));
    // Only the exact text "true" gives the dark theme; an unset or different value gives light.
    doc.insert(QStringLiteral("theme"),
               vault->readSecureValue(QStringLiteral("dark_mode"), QStringLiteral("false")) ==
                       QLatin1String("true")
                   ? QStringLiteral("dark")
                   : QStringLiteral("light"));
    doc.insert(QStringLiteral("tenant_id"), tenant);
    doc.insert(QStringLiteral("company_name"), profile.name);
    doc.insert(QStringLiteral("country"), profile.country_code);
    doc.insert(QStringLiteral("currency"),
               profile.base_currency.isEmpty() ? QStringLiteral("KES") : profile.base_currency);
    QJsonArray endpoints;
    for (const QString &a : addresses)
        endpoints.append(QStringLiteral("http://%1:%2").arg(a).arg(port));
    doc.insert(QStringLiteral("lan_endpoints"), endpoints);
    // The companion link carries the capture key only: the snapshot leaves
    // the shop with every heartbeat.
    doc.insert(QStringLiteral("companion_url"), companionPageUrl(vault, port, addresses));
    doc.insert(QStringLiteral("host_server_enabled"), isLanHostServerEnabled(vault));
    doc.insert(QStringLiteral("cluster_seq"), edgeClusterSeq(vault));

    QJsonArray activeShifts, todayAttendances;
    for (const AttendanceRecord &r : attendances) {
        const bool ofToday = isToday(r.check_in, today);
        // A blank check-out means the shift has not ended.
        const bool open = r.check_out.trimmed().isEmpty();
        // A shift left open on an earlier day is not active: it needs both a check-in of today and
        // no check-out.
        if (ofToday && open) activeShifts.append(attendanceJson(r));
        // Entries of today are always taken, older ones only while the list is shorter than 20.
        // With 5 of today at the front up to 15 older ones follow; with 25 of today at the front
        // all 25 are sent and no older one.
        if (ofToday || todayAttendances.size() < kOlderAttendances) {
            QJsonObject o = attendanceJson(r);
            o.insert(QStringLiteral("check_out"), r.check_out);
            o.insert(QStringLiteral("is_active"), ofToday && open);
            todayAttendances.append(o);
        }
    }

    const QJsonArray sensors = loadIotSensorsJson(vault);
    // Counted from the same array that is published below, so the number and the list of sensors
    // agree.
    int alerts = 0;
    for (const QJsonValue &s : sensors)
        if (s.toObject().value(QStringLiteral("alert_active")).toBool(false)) ++alerts;
    // Read once and used twice, for the waiting count among the figures and for the queue itself,
    // so the two cannot differ within one document.
    const QJsonObject queue = serviceQueueJson(vault);

    // The staff total is never lower than the number of active shifts: with 3 staff records and 4
    // open shifts of today it reads 4. The low stock count comes from the dashboard and not from
    // the shortened list further down.
    QJsonObject kpis{
        {QStringLiteral("today_revenue"), dash.today_revenue},
        {QStringLiteral("month_revenue"), dash.month_revenue},
        {QStringLiteral("month_invoice_count"), dash.month_invoice_count},
        {QStringLiteral("month_doc_count"), monthDocCount},
        {QStringLiteral("outstanding_amount"), dash.outstanding_amount},
        {QStringLiteral("low_stock_count"), dash.low_stock_count},
        {QStringLiteral("active_shifts_count"), activeShifts.size()},
        {QStringLiteral("total_staff_count"), qMax(qsizetype(staff.size()), activeShifts.size())},
        {QStringLiteral("z_closures_count"), int(closures.size())},
        {QStringLiteral("pending_sync_count"), dash.pending_sync_count},
        {QStringLiteral("iot_alerts_count"), alerts},
        {QStringLiteral("queue_waiting_count"), queue.value(QStringLiteral("waiting_count")).toInt(0)}};
    doc.insert(QStringLiteral("kpis"), kpis);

    QJsonArray days;
    for (const DailyRevenuePoint &p : dash.revenue_last_7_days)
        days.append(QJsonObject{{QStringLiteral("day"), p.day}, {QStringLiteral("revenue"), p.revenue}});
    doc.insert(QStringLiteral("revenue_last_7_days"), days);

    doc.insert(QStringLiteral("x_report"),
               QJsonObject{{QStringLiteral("period_start"), x.period_start},
                           {QStringLiteral("opening_float"), x.opening_float},
                           {QStringLiteral("cash_sales"), x.cash_sales},
                           {QStringLiteral("mpesa_sales"), x.mpesa_sales},
                           {QStringLiteral("card_sales"), x.card_sales},
                           {QStringLiteral("bank_sales"), x.bank_sales},
                           {QStringLiteral("gross_sales"), x.gross_sales},
                           {QStringLiteral("discount_total"), x.discount_total},
                           {QStringLiteral("tax_total"), x.tax_total},
                           {QStringLiteral("net_sales"), x.net_sales},
                           {QStringLiteral("refunds_total"), x.refunds_total},
                           {QStringLiteral("expected_cash"), x.expected_cash},
                           {QStringLiteral("tx_count"), x.tx_count},
                           {QStringLiteral("next_z_number"), x.z_number},
                           {QStringLiteral("prev_grand_total"), x.prev_grand_total},
                           {QStringLiteral("projected_grand_total"), x.new_grand_total}});
    // The has_z flag tells a shop that has never closed a period from one whose last closure had
    // zero sales.
    if (closures.empty()) {
        doc.insert(QStringLiteral("last_z_report"), QJsonObject{{QStringLiteral("has_z"), false}});
    } else {
        // Takes the first entry as the latest closure, so this relies on listZReports returning
        // the newest first.
        const ZReport &z = closures.front();
        doc.insert(QStringLiteral("last_z_report"),
                   QJsonObject{{QStringLiteral("has_z"), true},
                               {QStringLiteral("z_number"), z.z_number},
                               {QStringLiteral("period_end"), z.period_end},
                               {QStringLiteral("closed_by"), z.closed_by},
                               {QStringLiteral("gross_sales"), z.gross_sales},
                               {QStringLiteral("expected_cash"), z.expected_cash},
                               {QStringLiteral("counted_cash"), z.counted_cash},
                               {QStringLiteral("variance_cash"), z.variance_cash},
                               {QStringLiteral("new_grand_total"), z.new_grand_total},
                               {QStringLiteral("tx_count"), z.tx_count}});
    }
    doc.insert(QStringLiteral("active_shifts"), activeShifts);
    doc.insert(QStringLiteral("today_attendances"), todayAttendances);

    QJsonArray recentSales;
    for (const FinancialDocument &d : sales)
        recentSales.append(saleJson(d, profile.base_currency));
    doc.insert(QStringLiteral("recent_sales"), recentSales);

    QJsonArray low;
    for (const InventoryItem &i : dash.low_stock_items) {
        // The list stops at 18 items, so it can be shorter than the low stock count among the
        // figures.
        if (low.size() >= kLowStockItems) break;
        low.append(itemJson(i, false));
    }
    doc.insert(QStringLiteral("low_stock_items"), low);
    doc.insert(QStringLiteral("iot_sensors"), sensors);
    doc.insert(QStringLiteral("iot_alerts_count"), alerts);
    doc.insert(QStringLiteral("queue"), queue);

    QJsonArray terminals;
    // The record's last_seen goes out under the name last_seen_iso; readers of the document depend
    // on that spelling.
    for (const LanTerminalRecord &t : loadLanTerminals(vault))
        terminals.append(QJsonObject{{QStringLiteral("terminal_id"), t.terminal_id},
                                     {QStringLiteral("terminal_name"), t.terminal_name},
                                     {QStringLiteral("service_point"), t.service_point},
                                     {QStringLiteral("operator_name"), t.operator_name},
                                     {QStringLiteral("role_slug"), t.role_slug},
                                     {QStringLiteral("ip_address"), t.ip_address},
                                     {QStringLiteral("status"), t.status},
                                     {QStringLiteral("last_seen_iso"), t.last_seen},
                                     {QStringLiteral("commits_count"), t.commits_count}});
    doc.insert(QStringLiteral("terminals"), terminals);

    QJsonArray captures;
    // Copies chosen fields instead of the whole record, so image_base64 stays behind.
    for (const CaptureEventRecord &c : loadRecentCaptures(vault)) {
        if (captures.size() >= kRecentCaptures) break;
        captures.append(QJsonObject{{QStringLiteral("id"), c.id},
                                    {QStringLiteral("capture_type"), c.capture_type},
                                    {QStringLiteral("raw_text"), c.raw_text},
                                    {QStringLiteral("parsed_fields"), c.parsed_fields},
                                    {QStringLiteral("source_device"), c.source_device},
                                    {QStringLiteral("created_at"), c.created_at}});
    }
    doc.insert(QStringLiteral("recent_captures"), captures);

    QJsonArray staffJson;
    // Only the listed fields of a staff member go into the bundle; a field added to the record
    // does not appear here by itself.
    for (const StaffMember &m : staff)
        staffJson.append(QJsonObject{{QStringLiteral("id"), m.id},
                                     {QStringLiteral("name"), m.name},
                                     {QStringLiteral("employee_id"), m.employee_id},
                                     {QStringLiteral("position"), m.position},
                                     {QStringLiteral("department"), m.department},
                                     {QStringLiteral("role_name"), m.role_name},
                                     {QStringLiteral("status"), m.status}});
    QJsonArray items;
    // The empty search text sets no filter, and a shop with more than 150 products gets just 150
    // of them in the bundle.
    for (const InventoryItem &i : vault->searchInventoryItems(tenant, QString(), false, kBundleItems))
        items.append(itemJson(i, true));
    doc.insert(QStringLiteral("sync_bundle"),
               QJsonObject{{QStringLiteral("staff"), staffJson}, {QStringLiteral("inventory_items"), items}});
    return doc;
}

} // namespace

QJsonObject LanSyncServer::buildSnapshot(VaultDatabase *vault, quint16 port)
{
    // Looks the addresses up on each call, so a changed network address gives a different key and
    // a new document.
    return buildSnapshot(vault, port, lanIpv4Addresses());
}

// Answers from the kept document when its key still matches, otherwise builds a new one, and keeps
// that only if the state did not move meanwhile. The clock times are added last, on each call.
QJsonObject LanSyncServer::buildSnapshot(VaultDatabase *vault, quint16 port, const QStringList &addresses)
{
    // This answer is returned at once and never kept, and the document already in the cache is
    // left as it is.
    if (!vault || !vault->isOpen())
        return QJsonObject{{QStringLiteral("ok"), false},
                           {QStringLiteral("error"), QStringLiteral("Vault closed")}};
    // The pairing token is made on first use, which is a write: make it
    // before the key of the kept document is read.
    vault->monitorPairingToken();
    SnapshotCache &c = cache();
    // Taken before anything is read, so it describes a state no newer than the content of the
    // document.
    const SnapshotKey key = currentKey(vault, port, addresses);
    QJsonObject doc;
    {
        // Held only for the copy, not during the build. Two callers that both miss may each build
        // a document; the later store replaces the earlier one.
        QMutexLocker lock(&c.mutex);
        if (key.changes >= 0 && key == c.key) doc = c.document;
    }
    // An empty object means nothing was found: buildDocument always inserts at least "ok", so a
    // real document is never empty.
    if (doc.isEmpty()) {
        doc = buildDocument(vault, port, addresses);
        // Taken again to catch a commit by another connection or the turn of the day during the
        // build. For the same reason nothing inside buildDocument should write: its own write
        // would move the key, and that document would not be kept.
        const SnapshotKey after = currentKey(vault, port, addresses);
        // Kept only when nothing was written while it was built.
        if (after.changes >= 0 && after == key) {
            QMutexLocker lock(&c.mutex);
            c.key = key;
            c.document = doc;
        }
    }
    // Added to this caller's copy after the document was stored. Qt's JSON objects are copied on
    // write, so the kept one stays without times and each poll gets the current ones.
    const QDateTime now = vault->clock().currentUtc();
    doc.insert(QStringLiteral("server_time"), now.toString(Qt::ISODate));
    doc.insert(QStringLiteral("local_display_time"),
               now.toLocalTime().toString(QStringLiteral("dd MMM yyyy, HH:mm:ss")));
    return doc;
}

} // namespace solvanta
