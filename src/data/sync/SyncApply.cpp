#include "data/sync/SyncApply.h"

#include "data/ledger/ChartOfAccounts.h"
#include "data/ledger/ExpenseBills.h"
#include "data/ledger/Journals.h"
#include "data/ledger/Suppliers.h"
#include "data/staff/AccessRoles.h"
#include "data/staff/Attendance.h"
#include "data/staff/Payroll.h"
#include "data/staff/StaffDirectory.h"
#include "data/staff/StaffTasks.h"
#include "data/stock/InventoryCategories.h"
#include "data/sync/SyncRowReading.h"
#include "data/tables/DataTables.h"
#include "vault/StockMoves.h"
#include "records/Accounting.h"
#include "records/CatalogueRecords.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "records/ShapedJsonObject.h"
#include "records/ValueBounds.h"
#include "records/access/StaffRole.h"
#include "data/tables/ChangedRows.h"
#include "vault/BusinessScope.h"
#include "vault/ReadConnection.h"
#include "vault/ReadFaults.h"
#include "vault/TriggerlessWrites.h"
#include "vault/VaultCore.h"
#include "vault/WorkerMemory.h"
#include "vault/WriteConnection.h"
#include "vault/WriteScope.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QMetaObject>
#include <QScopeGuard>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <optional>

namespace solvanta {

namespace {

constexpr char kPullOutOfMemory[] =
    "Writing the cloud's changes needs more memory than this computer has free; what was not stored was "
    "rolled back, and the next pull writes it.";

// The reply's arrays in the order they are applied (parents before the rows
// that name them), with the outbox type and the table of each.
// A list a pulled record carries: its key, and the words a refusal names it by.
struct PulledList {
    const char *key;
    const char *many; // "lines"
    const char *one;  // "line"
};
constexpr PulledList kJournalLines{"lines_json", "lines", "line"};
constexpr PulledList kVariants{"variants", "variants", "variant"};
constexpr PulledList kComponents{"bom_components", "components", "component"};

struct PulledKind {
    const char *replyKey;
    const char *outboxType;
    const char *table;
    const PulledList *lists[2] = {}; // the lists its records carry
};
constexpr PulledKind kInventoryCategories{"inventory_categories", "inventory_category",
                                          "inventory_categories"};
constexpr PulledKind kInventoryItems{"inventory_items", "inventory_item", "inventory_items",
                                     {&kVariants, &kComponents}};
constexpr PulledKind kDepartments{"departments", "department", "departments"};
constexpr PulledKind kPositions{"positions", "position", "positions"};
constexpr PulledKind kRoles{"roles", "role", "roles"};
constexpr PulledKind kStaff{"staff", "staff_member", "staff_members"};
constexpr PulledKind kAttendances{"attendances", "attendance", "attendances"};
constexpr PulledKind kTasks{"tasks", "task", "tasks"};
constexpr PulledKind kLeave{"leave_requests", "leave_request", "leave_requests"};
constexpr PulledKind kPayroll{"payroll_payments", "payroll_payment", "payroll_payments"};
constexpr PulledKind kLedger{"ledger_accounts", "ledger_account", "ledger_accounts"};
constexpr PulledKind kVendors{"vendors", "vendor", "vendors"};
constexpr PulledKind kExpenses{"expenses_bills", "expense_bill", "expenses_bills"};
constexpr PulledKind kJournals{"journal_entries", "journal_entry", "journal_entries", {&kJournalLines}};

// The kinds in the order a page's steps write them (SyncApply::writePage).
const PulledKind *const kStepKinds[] = {
    &kInventoryCategories, &kInventoryItems, &kDepartments, &kPositions, &kRoles,     &kStaff,   &kAttendances,
    &kTasks,               &kLeave,          &kPayroll,     &kLedger,    &kVendors,   &kExpenses, &kJournals,
};
constexpr int kProductsStep = 1;

// The tables a flush clears: exactly those a pull fills again.
const char *const kFlushedTables[] = {
    "inventory_categories", "inventory_items", "departments",    "positions",       "roles",
    "staff_members",        "attendances",     "tasks",          "leave_requests",  "payroll_payments",
    "ledger_accounts",      "vendors",         "expenses_bills", "journal_entries",
};

QJsonArray arrayOf(const QJsonObject &object, const char *key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    return v.isArray() ? v.toArray() : QJsonArray();
}

// One array of a page, a row at a time: of a reply parsed whole, or of one
// whose rows are parsed only as they are taken (a non-object row reads as
// an empty object either way).
class PageRows {
public:
    explicit PageRows(QJsonArray parsed) : m_parsed(std::move(parsed)), m_size(m_parsed.size()) {}
    PageRows(const ShapedJsonObject &shaped, const char *key)
        : m_shaped(&shaped), m_key(QLatin1String(key)), m_size(shaped.count(m_key))
    {
    }
    qsizetype size() const { return m_size; }
    QJsonObject at(qsizetype i) const { return m_shaped ? m_shaped->objectAt(m_key, i) : m_parsed.at(i).toObject(); }

private:
    QJsonArray m_parsed;
    const ShapedJsonObject *m_shaped = nullptr;
    QString m_key;
    qsizetype m_size = 0;
};

} // namespace

// The page being written: a reply parsed whole, or the bytes of one whose
// rows are parsed as they are written.
struct PulledSource {
    const QJsonObject *reply = nullptr;
    const ShapedJsonObject *shaped = nullptr;
    PageRows rows(const char *key) const { return shaped ? PageRows(*shaped, key) : PageRows(arrayOf(*reply, key)); }
};

namespace {

// The value of `key` from the row when `usable` says so, else from the
// product's "meta" object; `present` tells whether either carries the key.
QJsonValue rowOrMeta(const PulledRow &row, const QJsonObject &meta, const char *key,
                     const std::function<bool(const QJsonValue &)> &usable, bool *present)
{
    const QLatin1String k(key);
    *present = row.has(key) || meta.contains(k);
    if (row.has(key) && usable(row.value(key))) return row.value(key);
    if (meta.contains(k) && usable(meta.value(k))) return meta.value(k);
    return QJsonValue(QJsonValue::Undefined);
}

void readCategory(const PulledRow &row, InventoryCategory &c)
{
    row.text("name", c.name);
    row.text("color", c.color, QStringLiteral("#4F46E5"));
    row.id("parent_id", c.parent_id);
}

void readItem(const PulledRow &row, InventoryItem &item)
{
    const QJsonObject meta = row.value("meta").toObject();
    row.id("category_id", item.category_id);
    row.text("sku", item.sku);
    row.text("barcode", item.barcode);
    row.text("name", item.name);
    row.text("unit", item.unit, QStringLiteral("pcs"));
    row.number("stock_qty", item.stock_qty);
    row.number("low_stock_threshold", item.low_stock_threshold, 10);
    row.number("unit_price", item.unit_price);
    row.number("cost_price", item.cost_price);
    row.number("tax_rate", item.tax_rate);
    row.text("currency", item.currency, QStringLiteral("KES"));
    row.flag("is_active", item.is_active, true);

    const auto isNumber = [](const QJsonValue &v) {
        double d = 0;
        return tryReadJsonDouble(v, &d);
    };
    const auto isString = [](const QJsonValue &v) { return v.isString(); };
    const auto isArray = [](const QJsonValue &v) { return v.isArray(); };
    const auto isBool = [](const QJsonValue &v) { return v.isBool(); };
    const auto isWhole = [](const QJsonValue &v) {
        return v.isDouble() && v.toDouble() == std::floor(v.toDouble());
    };
    bool present = false;
    for (const auto &[key, member] : {std::pair{"wholesale_price", &InventoryItem::wholesale_price},
                                      std::pair{"wholesale_min_qty", &InventoryItem::wholesale_min_qty}}) {
        const QJsonValue v = rowOrMeta(row, meta, key, isNumber, &present);
        if (present) item.*member = readJsonDouble(v, 0);
    }
    for (const auto &[key, member] : {std::pair{"batch_number", &InventoryItem::batch_number},
                                      std::pair{"expiry_date", &InventoryItem::expiry_date}}) {
        const QJsonValue v = rowOrMeta(row, meta, key, isString, &present);
        if (present) item.*member = v.toString();
    }
    {
        const QJsonValue v = rowOrMeta(row, meta, "image_data", isString, &present);
        if (v.isString())
            item.image_data = v.toString();
        else if (row.value("image_url").isString())
            item.image_data = row.value("image_url").toString();
        else if (present || row.has("image_url"))
            item.image_data.clear();
    }
    {
        const QJsonValue v = rowOrMeta(row, meta, "variants", isArray, &present);
        if (present) {
            item.variants.clear();
            for (const QJsonValue &element : v.toArray()) {
                const ProductVariant variant = ProductVariant::fromJson(element.toObject());
                if (!variant.name.trimmed().isEmpty()) item.variants.append(variant);
            }
        }
    }
    {
        const QJsonValue v = rowOrMeta(row, meta, "track_serials", isBool, &present);
        if (present) item.track_serials = v.toBool(false);
    }
    {
        const QJsonValue v = rowOrMeta(row, meta, "warranty_months", isWhole, &present);
        if (present) item.warranty_months = v.isDouble() ? int(v.toDouble()) : 0;
    }
    {
        const QJsonValue v = rowOrMeta(row, meta, "bom_components", isArray, &present);
        if (present) {
            item.bom.clear();
            for (const QJsonValue &element : v.toArray()) {
                const BomComponent component = BomComponent::fromJson(element.toObject());
                if (!component.component_item_id.trimmed().isEmpty()) item.bom.append(component);
            }
        }
    }
}

template <class T> void readNamed(const PulledRow &row, T &r)
{
    row.text("name", r.name);
}

void readRole(const PulledRow &row, StaffRole &r)
{
    row.text("name", r.name);
    row.text("slug", r.slug);
    row.text("description", r.description);
    row.text("permissions_json", r.permissions_json);
    row.text("updated_at", r.updated_at);
    // The built-in flag is never the server's to give: the role saver keeps
    // what this desk stored.
}

void readStaff(const PulledRow &row, StaffMember &m)
{
    row.text("name", m.name);
    row.text("employee_id", m.employee_id);
    row.text("position", m.position);
    row.text("department", m.department);
    row.text("phone", m.phone);
    row.number("basic_salary", m.salary);
    row.text("salary_currency", m.salary_currency, QStringLiteral("KES"));
    row.text("status", m.status, QStringLiteral("active"));
    row.text("role_id", m.role_id);
    row.text("role_name", m.role_name);
    // The optional ones replace a stored value only when the cloud has one.
    const auto optional = [&row](const char *key, QString &out) {
        QString v;
        row.text(key, v);
        if (!v.isEmpty()) out = v;
    };
    optional("email", m.email);
    optional("national_id", m.national_id);
    optional("blood_group", m.blood_group);
    optional("emergency_contact", m.emergency_contact);
    optional("branch_location", m.branch_location);
    optional("join_date", m.join_date);
    optional("card_expiry_date", m.card_expiry_date);
    optional("photo_base64", m.photo_b64);
    row.text("card_serial", m.card_serial);
    row.integer("card_version", m.card_version, 1);
    row.boolean("card_revoked", m.card_revoked, false);
    // No PIN comes from the cloud: the stored hash stays, and none is typed here.
    m.login_password.clear();
}

void readAttendance(const PulledRow &row, AttendanceRecord &r)
{
    row.id("staff_member_id", r.staff_member_id);
    row.text("staff_name", r.staff_name);
    row.text("check_in", r.check_in);
    row.text("check_out", r.check_out);
    row.text("status", r.status, QStringLiteral("present"));
    row.text("approval_status", r.approval_status, QStringLiteral("approved"));
}

void readTask(const PulledRow &row, StaffTask &t)
{
    row.id("staff_member_id", t.staff_member_id);
    row.text("staff_name", t.staff_name);
    row.text("title", t.title);
    row.text("description", t.description);
    row.text("due_date", t.due_date);
    row.text("priority", t.priority, QStringLiteral("medium"));
    row.text("status", t.status, QStringLiteral("pending"));
    row.integer("sla_hours", t.sla_hours, 24);
    row.text("created_at", t.created_at);
    row.text("completed_at", t.completed_at);
}

void readLeave(const PulledRow &row, LeaveRequest &r)
{
    row.id("staff_member_id", r.staff_member_id);
    row.text("staff_name", r.staff_name);
    row.text("leave_type", r.leave_type);
    row.text("start_date", r.start_date);
    row.text("end_date", r.end_date);
    row.text("reason", r.reason);
    row.text("status", r.status, QStringLiteral("pending"));
}

void readPayroll(const PulledRow &row, PayrollPayment &p)
{
    row.id("staff_member_id", p.staff_member_id);
    row.text("staff_name", p.staff_name);
    row.text("pay_period", p.pay_period);
    row.number("basic_salary", p.basic_salary);
    row.number("allowances", p.allowances);
    row.number("deductions", p.deductions);
    row.number("net_pay", p.net_pay);
    row.text("status", p.status, QStringLiteral("draft"));
    row.text("paid_at", p.paid_at);
}

void readLedger(const PulledRow &row, LedgerAccount &a)
{
    row.text("code", a.code);
    row.text("name", a.name);
    row.text("account_type", a.account_type, QStringLiteral("Expense"));
    row.text("sub_type", a.sub_type, QStringLiteral("OperatingExpense"));
    row.text("currency", a.currency, QStringLiteral("KES"));
    row.number("opening_balance", a.opening_balance);
    row.number("reconciled_balance", a.reconciled_balance);
    row.text("last_reconciled_date", a.last_reconciled_date);
    row.flag("is_active", a.is_active, true);
    // is_system stays this desk's own (the owner keeps it on update).
}

void readVendor(const PulledRow &row, Vendor &v)
{
    row.text("name", v.name);
    row.text("contact_person", v.contact_person);
    row.text("phone", v.phone);
    row.text("email", v.email);
    row.text("tax_id", v.tax_id);
    row.text("payment_terms", v.payment_terms, QStringLiteral("Net 30"));
    row.text("default_expense_code", v.default_expense_code, QStringLiteral("5000"));
    row.number("opening_balance", v.opening_balance);
    row.text("notes", v.notes);
}

void readExpense(const PulledRow &row, ExpenseBill &b)
{
    row.text("record_type", b.record_type, QStringLiteral("expense"));
    row.text("ref_number", b.ref_number);
    row.id("vendor_id", b.vendor_id);
    row.text("vendor_name", b.vendor_name);
    row.text("expense_account_code", b.expense_account_code, QStringLiteral("6000"));
    row.text("expense_account_name", b.expense_account_name);
    row.text("paid_from_account_code", b.paid_from_account_code, QStringLiteral("1000"));
    row.text("payment_method", b.payment_method, QStringLiteral("Cash"));
    row.text("status", b.status, QStringLiteral("paid"));
    row.text("currency", b.currency, QStringLiteral("KES"));
    row.number("subtotal", b.subtotal);
    row.number("tax_amount", b.tax_amount);
    row.number("total_amount", b.total_amount);
    row.number("amount_paid", b.amount_paid);
    row.text("expense_date", b.expense_date);
    row.text("due_date", b.due_date);
    row.text("notes", b.notes);
}

void readJournal(const PulledRow &row, JournalEntry &e)
{
    row.text("entry_number", e.entry_number);
    row.text("entry_date", e.entry_date);
    row.text("memo", e.memo);
    row.text("source", e.source, QStringLiteral("manual"));
    // Lines sent as text come here parsed (pulledListsRefusal); a text that
    // is not a list leaves the entry without lines.
    if (row.has("lines_json")) {
        e.lines.clear();
        for (const QJsonValue &element : row.value("lines_json").toArray())
            e.lines.append(JournalLine::fromJson(element.toObject()));
    }
}

} // namespace

// Where the writing of one page stands: the array being written and its next
// row, what the desk still has to send, and what was written so far. A page
// written beside the till is written in several short transactions, and this
// is what carries over from one to the next.
struct PagePlace {
    int kind = 0;          // the array being written, in the order of the page's steps
    qsizetype row = 0;     // its next row
    QSet<QString> pending; // outbox type + '\x1f' + entity id of the business's unsent rows
    qint64 pendingSeen = -1; // the newest outbox row looked at for `pending` (-1: none yet)
    SyncPullOutcome outcome;
    WriteScope::Notices held; // asked for by the transactions before the last
};

namespace {

// Whether the step the page stands at has rows left to write.
bool stepRowsLeft(const PulledSource &page, const PagePlace &place)
{
    return page.rows(kStepKinds[place.kind]->replyKey).size() > place.row;
}

// The first step from where the page stands with rows left to write (the
// number of steps when none has).
int nextStepWithRows(const PulledSource &page, PagePlace place)
{
    for (; place.kind < int(std::size(kStepKinds)); ++place.kind, place.row = 0)
        if (stepRowsLeft(page, place)) break;
    return place.kind;
}

// The rows looked at together for ids another business holds, between two
// looks at the time.
constexpr qsizetype kRowsPerLook = 32;

// One pull being applied: the scope, the tenant, where the page stands and
// how long this transaction may go on writing.
struct PullRun {
    WriteScope &scope;
    QString tenantId;
    PagePlace &place;
    bool storageFailed = false;
    const std::atomic_bool *stop = nullptr; // set when the page is to be given up (the applier goes)
    qint64 budgetMs = -1;                   // below 0: the whole page in this transaction
    QElapsedTimer writing;
    bool wrote = false; // this transaction has taken rows of the page: it may stop now
    // The vault's write turn when the page is written beside the till: a
    // write of the vault's own connection (a sale) waiting for it ends this
    // transaction at the next batch, so the sale waits for one batch and
    // its commit, not for the rest of the time. So does a sale the cashier
    // has begun tendering, before it comes to the vault at all.
    const WriteTurn *yieldsTo = nullptr;

    // Whether the page can go on: nothing failed and nobody asked it to stop.
    bool goesOn()
    {
        if (stop && stop->load()) storageFailed = true;
        return !storageFailed;
    }
    // Whether this transaction has written for as long as it may. Each takes
    // some rows at least, so a page of any size lands.
    bool spent() const
    {
        return wrote && ((budgetMs >= 0 && writing.elapsed() >= budgetMs) ||
                         (yieldsTo && (yieldsTo->vaultWaiting() || yieldsTo->saleDue())));
    }

    void note(const PulledKind &kind, const QString &id, const QString &why)
    {
        ++place.outcome.skipped;
        place.outcome.notes << noteText(kind, id, why);
    }
    static QString noteText(const PulledKind &kind, const QString &id, const QString &why)
    {
        return QStringLiteral("%1 %2: %3").arg(QLatin1String(kind.replyKey), id.left(kIdChars), why);
    }
};

// The keys that carry pictures or whole lists as text; every other text of a
// pulled row is a name, a label or a note.
bool carriesBlob(const QString &key)
{
    static const QSet<QString> blobs{QStringLiteral("image_data"), QStringLiteral("image_url"),
                                     QStringLiteral("photo_base64"), QStringLiteral("lines_json"),
                                     QStringLiteral("permissions_json")};
    return blobs.contains(key);
}

// The first text of the row longer than its kind of field keeps: an id, a
// name, any other text (notes and descriptions as long as the desk's own
// screens let anyone type); a picture or list within its own bound.
QString pulledTextRefusal(const PulledRow &row)
{
    constexpr int kBlobChars = 8 * 1024 * 1024;
    constexpr int kTextChars = 64 * 1024;
    // No text within the smallest bound is refused: its key is not read.
    constexpr int kLeastBound = std::min({kBlobChars, kTextChars, int(kIdChars), int(kNameChars)});
    const QJsonObject &o = row.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isString()) continue;
        const QString text = it.value().toString();
        if (text.size() <= kLeastBound) continue;
        const QString key = it.key();
        const int bound = carriesBlob(key)                                              ? kBlobChars
                          : key == QLatin1String("id") || key.endsWith(QLatin1String("_id")) ? kIdChars
                          : key == QLatin1String("name") || key.endsWith(QLatin1String("_name")) ? kNameChars
                                                                                                : kTextChars;
        // The label is made only for the text that is refused.
        if (text.size() <= bound) continue;
        return textRefusal(fieldLabel(key.toLatin1().constData()), text, bound);
    }
    return {};
}

// The lines (or other elements of one list) one pulled record may carry: a record is written whole with its
// lines in one transaction, and one of millions would hold the vault's writer
// (and the till waiting on it) for seconds.
constexpr qsizetype kPulledLinesBound = 10000;

// The list `list` of a pulled row as its reader takes it: the row's own
// array, a product's from its "meta" when the row has none, or lines sent as
// text once parsed. Undefined when the row carries no list under the key (a
// text that is not a list is left to the reader).
QJsonValue pulledListOf(const QJsonObject &row, const PulledList &list)
{
    const QLatin1String key(list.key);
    const QJsonValue own = row.value(key);
    if (own.isArray()) return own;
    if (own.isString() && &list == &kJournalLines) {
        const QJsonDocument parsed = QJsonDocument::fromJson(own.toString().toUtf8());
        return parsed.isArray() ? QJsonValue(parsed.array()) : QJsonValue(QJsonValue::Undefined);
    }
    const QJsonValue meta = row.value(QLatin1String("meta")).toObject().value(key);
    return meta.isArray() ? meta : QJsonValue(QJsonValue::Undefined);
}

// Why the row is refused for a list it carries: more elements than a pulled
// record may carry, or one that is not an object, counted as parsed
// whatever form the list came in. Lines sent as text are put in the row
// parsed, so that they are read once.
QString pulledListsRefusal(const PulledKind &kind, QJsonObject *row)
{
    for (const PulledList *list : kind.lists) {
        if (!list) continue;
        const QJsonValue value = pulledListOf(*row, *list);
        if (!value.isArray()) continue;
        const QJsonArray elements = value.toArray();
        if (elements.size() > kPulledLinesBound)
            return QStringLiteral("the record has %1 %2, more than the %3 a pulled record may carry")
                .arg(elements.size())
                .arg(QLatin1String(list->many))
                .arg(kPulledLinesBound);
        for (qsizetype i = 0; i < elements.size(); ++i)
            if (!elements.at(i).isObject())
                return QStringLiteral("%1 %2 of the record is not a %1").arg(QLatin1String(list->one)).arg(i + 1);
        if (row->value(QLatin1String(list->key)).isString()) row->insert(QLatin1String(list->key), value);
    }
    return {};
}

// The ids of one array of the reply as its rows are read (empty for a row without one).
QStringList rowIds(const QJsonArray &rows)
{
    QStringList ids;
    ids.reserve(rows.size());
    for (const QJsonValue &element : rows)
        ids.append(jsonIdText(element.toObject().value(QLatin1String("id"))).trimmed());
    return ids;
}

// The most ids one look at a table binds (SQLite takes 32,766 marks).
constexpr qsizetype kIdsPerLook = 1024;

// What is stored under the ids of some rows of a page: this business's rows,
// read as the table's owner reads them, and the ids another business of
// this vault holds, whose rows are not opened.
template <class T> struct StoredRows {
    QHash<QString, T> own;
    QSet<QString> heldElsewhere;
};

// Reads what is stored under `ids` in `table` through `db` (the pull's
// scope, or the page's reader), in one look at the table's key; false when
// the read failed part-way (then none of it is to be trusted).
template <class T>
bool readStored(sqlite3 *db, const RecordTable<T> &table, const QString &tenantId, const QStringList &ids,
                StoredRows<T> *out)
{
    out->own.clear();
    out->heldElsewhere.clear();
    if (ids.isEmpty()) return true;
    // The key is the first column, as the owners' own lookups take it. The
    // ids are bound one to a mark: made into one JSON text and parsed again
    // by SQLite, they cost more than the look itself.
    const QString head = QStringLiteral("SELECT tenant_id, %1 FROM %2 WHERE %3 IN (")
                             .arg(table.columnList(), table.tableName(),
                                  table.columnList().section(QLatin1Char(','), 0, 0).trimmed());
    for (qsizetype from = 0; from < ids.size(); from += kIdsPerLook) {
        const qsizetype count = std::min(kIdsPerLook, ids.size() - from);
        QString sql = head;
        sql.reserve(head.size() + 2 * count + 2);
        for (qsizetype i = 0; i < count; ++i)
            sql += i ? QLatin1String(",?") : QLatin1String("?");
        sql += QLatin1String(");");
        // On the page's own connections (its reader, its writers) the look
        // is prepared once for each number of ids and kept with them.
        std::optional<SqlStatement> own;
        ReadConnection *here = ReadConnection::onThisThread(table.core());
        SqlStatement &q = here && here->handle() == db ? here->preparedStatement(sql) : own.emplace(db, sql);
        // A kept look holds on to no id once it is done (nor does one that
        // did not prepare, which has nothing to let go).
        const auto done = qScopeGuard([&q] {
            if (!q.handle()) return;
            q.reset();
            sqlite3_clear_bindings(q.handle());
        });
        for (qsizetype i = 0; i < count; ++i)
            q.bind(int(i + 1), ids.at(from + i));
        int rc = SQLITE_OK;
        while ((rc = q.step()) == SQLITE_ROW) {
            if (q.text(0) != tenantId) {
                out->heldElsewhere.insert(q.text(1));
                continue;
            }
            T row = table.readRow(q, 1);
            const QString key = row.id;
            out->own.insert(key, std::move(row));
        }
        if (rc != SQLITE_DONE) return false;
    }
    return true;
}

// How the rows of one array become records: `find` reads the stored rows of
// some ids in one look (false when the read failed), `read` lays the pulled
// keys over a row, `newDefaults` starts a row not stored yet and `refusal`
// is the table's own condition.
template <class T> struct PulledRules {
    const PulledKind &kind;
    std::function<bool(sqlite3 *, const QStringList &, StoredRows<T> *)> find;
    std::function<void(const PulledRow &, T &)> read;
    std::function<void(T &)> newDefaults;
    std::function<QString(const T &)> refusal;
};

// The record one pulled row makes of the stored row (or of a new one), or
// why the row is refused.
template <class T>
QString recordOf(const PulledRules<T> &rules, const QString &tenantId, const StoredRows<T> &stored,
                 const PulledRow &row, const QString &id, T *record)
{
    if (QString why = pulledTextRefusal(row); !why.isEmpty()) return why;
    QJsonObject parsed = row.object();
    if (QString why = pulledListsRefusal(rules.kind, &parsed); !why.isEmpty()) return why;
    if (stored.heldElsewhere.contains(id)) return QStringLiteral("the id belongs to another business of this vault");
    if (const auto at = stored.own.constFind(id); at != stored.own.constEnd()) {
        *record = *at;
    } else {
        *record = T{};
        rules.newDefaults(*record);
    }
    rules.read(PulledRow(parsed), *record);
    record->id = id;
    record->tenant_id = tenantId;
    return rules.refusal(*record);
}

} // namespace

// One product read ahead of the writing: its id, and the row ready to write
// or why it is refused.
struct PulledProduct {
    QString id;
    QString refusal;
    InventoryTable::ReadyRow ready;
    // An earlier row of the page has the id: the row is made as it is
    // written, over what that one wrote.
    bool repeated = false;
};

namespace {
class ProductsMadeAhead;
} // namespace

// What was read ahead for the products: one of `rows` for each of the
// page's, taken as read unless its id is in `readAgain`; or, for a page held
// as its bytes, the products being made beside the writer.
struct PulledReadAhead {
    std::vector<PulledProduct> *rows = nullptr;
    QSet<QString> readAgain;
    ProductsMadeAhead *made = nullptr;
};

namespace {

// The product one pulled row makes, ready to write, or why the row is
// refused: the same on the worker that reads a page ahead and here.
PulledProduct productOf(const PulledRules<InventoryItem> &rules, const QString &tenantId,
                        const StoredRows<InventoryItem> &stored, const PulledRow &row, const QString &id)
{
    PulledProduct product;
    product.id = id;
    InventoryItem record;
    product.refusal = recordOf(rules, tenantId, stored, row, id, &record);
    if (!product.refusal.isEmpty()) return product;
    record.bin_location.clear(); // kept by the desk apart from the row
    product.ready = InventoryTable::readyRow(std::move(record));
    product.refusal = product.ready.refusal;
    return product;
}

// The products of a page held as its bytes, made on a thread of their own a
// little ahead of the writer: each row parsed, checked and made ready as a
// product new to this vault, while the writer writes the rows before it. A
// row whose id turns out to be stored when it is written (or another
// business's) is made again by the writer over what is stored, so what is
// written is the same either way. What is made and not yet written is a few
// statements' rows at most: the page is never held parsed beside its bytes.
class ProductsMadeAhead {
public:
    // How many rows may be made and not yet written.
    static constexpr qsizetype kWindow = 4 * InventoryTable::kRowsPerStatement;

    ProductsMadeAhead(const ShapedJsonObject &page, PulledRules<InventoryItem> rules, QString tenantId,
                      const std::atomic_bool &stopped)
        : m_page(page), m_rules(std::move(rules)), m_tenantId(std::move(tenantId)), m_stopped(stopped),
          m_rows(page.count(QLatin1String(kInventoryItems.replyKey)))
    {
        m_thread = std::thread([this] { make(); });
    }
    ~ProductsMadeAhead()
    {
        {
            std::lock_guard lock(m_lock);
            m_ended = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    ProductsMadeAhead(const ProductsMadeAhead &) = delete;
    ProductsMadeAhead &operator=(const ProductsMadeAhead &) = delete;

    // Row `i` made as a new product, once it is (waiting for it); null when
    // it will not be (the maker ran out of memory, or `i` was let go): the
    // writer then makes it itself.
    PulledProduct *at(qsizetype i)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_ended || i < m_first + qsizetype(m_made.size()); });
        if (i < m_first || i >= m_first + qsizetype(m_made.size())) return nullptr;
        return &m_made[std::size_t(i - m_first)];
    }
    // The rows before `end` are written: they go, and the maker goes on.
    void written(qsizetype end)
    {
        {
            std::lock_guard lock(m_lock);
            while (m_first < end && !m_made.empty()) {
                m_made.pop_front();
                ++m_first;
            }
        }
        m_changed.notify_all();
    }

private:
    void make()
    {
        const QLatin1String key(kInventoryItems.replyKey);
        const StoredRows<InventoryItem> none;
        // Handed over a few at a time: the writer and the maker meet at the
        // lock once for each few rows, not at every row.
        constexpr qsizetype kHandedTogether = 32;
        std::vector<PulledProduct> some;
        some.reserve(std::size_t(kHandedTogether));
        try {
            for (qsizetype from = 0; from < m_rows; from += kHandedTogether) {
                const qsizetype end = std::min(m_rows, from + kHandedTogether);
                {
                    std::unique_lock lock(m_lock);
                    m_changed.wait(lock, [&] { return m_ended || end <= m_first + kWindow; });
                    if (m_ended) return;
                }
                if (m_stopped.load()) break;
                for (qsizetype i = from; i < end; ++i) {
                    const QJsonObject row = m_page.objectAt(key, i);
                    const QString id = jsonIdText(row.value(QLatin1String("id"))).trimmed();
                    if (id.isEmpty()) {
                        some.emplace_back();
                        continue;
                    }
                    some.push_back(productOf(m_rules, m_tenantId, none, PulledRow(row), id));
                }
                {
                    std::lock_guard lock(m_lock);
                    for (PulledProduct &product : some)
                        m_made.push_back(std::move(product));
                }
                some.clear();
                m_changed.notify_all();
            }
        } catch (const std::bad_alloc &) {
            // What is left is made by the writer, which meets the shortage itself.
        }
        {
            std::lock_guard lock(m_lock);
            m_ended = true;
        }
        m_changed.notify_all();
    }

    const ShapedJsonObject &m_page;
    const PulledRules<InventoryItem> m_rules;
    const QString m_tenantId;
    const std::atomic_bool &m_stopped;
    const qsizetype m_rows;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<PulledProduct> m_made; // rows m_first onwards
    qsizetype m_first = 0;
    bool m_ended = false; // nothing more will be made
    std::thread m_thread;
};

// Some rows of the array being written, parsed once, with their ids (empty
// for a row without one).
struct RowBatch {
    std::vector<QJsonObject> rows;
    QStringList ids;
};

// The rows from `from` looked at together: at most `most`, and none whose
// id an earlier one of them has, so that a row sent twice is laid over what
// the first of them wrote.
RowBatch takeRows(const PageRows &rows, qsizetype from, qsizetype most)
{
    RowBatch batch;
    const qsizetype end = std::min(rows.size(), from + most);
    batch.rows.reserve(std::size_t(end - from));
    batch.ids.reserve(end - from);
    QSet<QString> seen;
    for (qsizetype i = from; i < end; ++i) {
        QJsonObject row = rows.at(i);
        QString id = jsonIdText(row.value(QLatin1String("id"))).trimmed();
        if (!id.isEmpty()) {
            if (seen.contains(id)) break;
            seen.insert(id);
        }
        batch.rows.push_back(std::move(row));
        batch.ids.append(std::move(id));
    }
    return batch;
}

// What is stored under `ids` (those `looked` says, when given), in one look
// at the table's key; false, the storage failed, when it could not be read.
template <class T>
bool storedOf(PullRun &run, const PulledRules<T> &rules, const QStringList &ids, StoredRows<T> *stored,
              const std::function<bool(qsizetype)> &looked = {})
{
    QStringList laidHere;
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (!ids.at(i).isEmpty() && (!looked || looked(i))) laidHere.append(ids.at(i));
    if (rules.find(run.scope.connection(), laidHere, stored)) return true;
    run.storageFailed = true;
    return false;
}

// Whether the pull writes the row with this id: one without an id is noted,
// one the desk has unsent changes of is kept.
bool pullTakes(PullRun &run, const PulledKind &kind, const QString &id)
{
    if (id.isEmpty()) {
        run.note(kind, QStringLiteral("(no id)"), QStringLiteral("the row has no id"));
        return false;
    }
    if (run.place.pending.contains(QLatin1String(kind.outboxType) + QLatin1Char('\x1f') + id)) {
        ++run.place.outcome.kept; // the desk's own change goes up first
        return false;
    }
    return true;
}

// Applies the rows of one array with `save`, in the pull's scope, from where
// the page stands; true once every row of the array is written, false when
// the transaction's time is spent (or the storage failed) first.
template <class T>
bool applyRows(PullRun &run, const PulledSource &page, const PulledRules<T> &rules,
               const std::function<bool(T &, QString *)> &save)
{
    const PulledKind &kind = rules.kind;
    const PageRows rows = page.rows(kind.replyKey);
    PagePlace &at = run.place;
    while (at.row < rows.size()) {
        if (!run.goesOn() || run.spent()) return false;
        run.wrote = true;
        const RowBatch batch = takeRows(rows, at.row, kRowsPerLook);
        StoredRows<T> stored;
        if (!storedOf(run, rules, batch.ids, &stored)) return false;
        for (std::size_t b = 0; b < batch.rows.size(); ++b, ++at.row) {
            if (!run.goesOn()) return false;
            const QString &id = batch.ids.at(qsizetype(b));
            if (!pullTakes(run, kind, id)) continue;
            T record{};
            const QString why = recordOf(rules, run.tenantId, stored, PulledRow(batch.rows[b]), id, &record);
            if (!why.isEmpty()) {
                run.note(kind, id, why);
                continue;
            }
            QString error;
            if (save(record, &error)) {
                ++at.outcome.applied;
            } else if (run.scope.failed() || isStorageFailure(run.scope.connection())) {
                run.storageFailed = true;
                return false;
            } else {
                run.note(kind, id, error.isEmpty() ? QStringLiteral("the row was refused") : error);
            }
        }
    }
    return true;
}

// Applies the products, many to a statement, from where the page stands.
// Rows read ahead are written as read, unless written here since.
bool applyProducts(PullRun &run, const PulledSource &page, const PulledRules<InventoryItem> &rules,
                   InventoryTable &table, const PulledReadAhead &ahead)
{
    const PulledKind &kind = rules.kind;
    const PageRows replyRows = page.rows(kind.replyKey);
    std::vector<PulledProduct> *readRows =
        ahead.rows && ahead.rows->size() == std::size_t(replyRows.size()) ? ahead.rows : nullptr;
    ProductsMadeAhead *madeAhead = readRows ? nullptr : ahead.made;
    PagePlace &at = run.place;
    while (at.row < replyRows.size()) {
        if (!run.goesOn() || run.spent()) return false;
        run.wrote = true;
        const qsizetype from = at.row;
        // A statement's rows, none of them twice: a row sent twice is laid
        // over what the first of them wrote, in the next statement. The
        // rows read ahead bring their ids; the others are parsed here, once.
        RowBatch batch;
        // The products made beside the writer, as far as they go: the rest
        // of the statement's rows are parsed here.
        std::vector<PulledProduct *> madeBeside;
        if (readRows || madeAhead) {
            QSet<QString> seen;
            const qsizetype most = std::min(replyRows.size(), from + qsizetype(InventoryTable::kRowsPerStatement));
            for (qsizetype i = from; i < most; ++i) {
                PulledProduct *beside = readRows ? nullptr : madeAhead->at(i);
                if (!readRows && !beside) break;
                const QString &id = readRows ? (*readRows)[std::size_t(i)].id : beside->id;
                if (!id.isEmpty() && seen.contains(id)) break;
                seen.insert(id);
                batch.ids.append(id);
                if (beside) madeBeside.push_back(beside);
            }
        }
        if (!readRows && batch.ids.isEmpty()) {
            madeBeside.clear();
            batch = takeRows(replyRows, from, InventoryTable::kRowsPerStatement);
        }
        const qsizetype end = from + batch.ids.size();
        // Made here: the rows not read ahead, those written on this vault
        // since, and a row whose id an earlier row of the page has.
        const auto madeHere = [&](qsizetype i) {
            if (!readRows) return true;
            const PulledProduct &p = (*readRows)[std::size_t(i)];
            return p.repeated || ahead.readAgain.contains(p.id);
        };
        StoredRows<InventoryItem> stored;
        if (!storedOf(run, rules, batch.ids, &stored, [&](qsizetype b) { return madeHere(from + b); })) return false;
        // A row made beside the writer was made as a new product: it holds
        // only where nothing is stored under its id.
        const auto madeBesideHolds = [&](qsizetype i) -> PulledProduct * {
            if (std::size_t(i - from) >= madeBeside.size()) return nullptr;
            PulledProduct *p = madeBeside[std::size_t(i - from)];
            return stored.own.contains(p->id) || stored.heldElsewhere.contains(p->id) ? nullptr : p;
        };
        // The rows to write stay where they were read (or made, here).
        std::vector<InventoryTable::ReadyRow *> ready;
        ready.reserve(std::size_t(end - from));
        std::deque<PulledProduct> made;
        QStringList readyIds;
        // Where each row's note goes should the table refuse it: the notes keep
        // the order of the rows.
        std::vector<qsizetype> notePlace;
        for (qsizetype i = from; i < end; ++i) {
            const QString &id = batch.ids.at(i - from);
            if (!pullTakes(run, kind, id)) continue;
            PulledProduct *product = nullptr;
            if (!madeHere(i)) {
                product = &(*readRows)[std::size_t(i)];
            } else if (PulledProduct *beside = madeBesideHolds(i)) {
                product = beside;
            } else {
                const bool parsedHere = !readRows && madeBeside.empty();
                made.push_back(productOf(rules, run.tenantId, stored,
                                         PulledRow(parsedHere ? batch.rows[std::size_t(i - from)] : replyRows.at(i)), id));
                product = &made.back();
            }
            if (!product->refusal.isEmpty()) {
                run.note(kind, id, product->refusal);
                continue;
            }
            notePlace.push_back(at.outcome.notes.size());
            readyIds.append(id);
            ready.push_back(&product->ready);
        }
        std::vector<std::pair<qsizetype, QString>> refusedNotes;
        // A pulled product new here is opening stock; a change of one this
        // shop holds is a visible revaluation, against Stock Differences.
        const bool written = table.upsertReady(run.scope, ready, stockmoves::pulled(), [&](std::size_t r, const QString &error) {
            if (run.scope.failed() || isStorageFailure(run.scope.connection())) return false;
            refusedNotes.emplace_back(notePlace[r], PullRun::noteText(kind, readyIds.at(qsizetype(r)), error));
            return true;
        });
        if (!written) {
            run.storageFailed = true;
            return false;
        }
        at.outcome.applied += int(ready.size() - refusedNotes.size());
        at.outcome.skipped += int(refusedNotes.size());
        for (auto it = refusedNotes.rbegin(); it != refusedNotes.rend(); ++it)
            at.outcome.notes.insert(it->first, it->second);
        at.row = end;
        if (madeAhead) madeAhead->written(end);
    }
    return true;
}

template <class T> auto noDefaults()
{
    return std::function<void(T &)>([](T &) {});
}
template <class T> auto noRefusal()
{
    return std::function<QString(const T &)>([](const T &) { return QString(); });
}

PulledRules<InventoryItem> productRules(DataTables &t, const QString &tenantId)
{
    return {kInventoryItems,
            [&t, tenantId](sqlite3 *db, const QStringList &ids, StoredRows<InventoryItem> *out) {
                if (!readStored(db, t.inventory, tenantId, ids, out)) return false;
                // As the table's owner reads a product: a variant without a
                // name and a component without a product are not kept.
                for (InventoryItem &item : out->own) {
                    item.variants.removeIf([](const ProductVariant &v) { return v.name.trimmed().isEmpty(); });
                    item.bom.removeIf([](const BomComponent &c) { return c.component_item_id.trimmed().isEmpty(); });
                }
                return true;
            },
            readItem, [](InventoryItem &item) { item.tax_rate = 0; }, noRefusal<InventoryItem>()};
}

// The appliers of the vaults open in this process, for SyncApply::of().
std::mutex g_appliersLock;
QHash<const VaultCore *, SyncApply *> &appliers()
{
    static QHash<const VaultCore *, SyncApply *> all;
    return all;
}

const char kProductsWrittenLog[] = "pulled_page_products";

} // namespace

// One page handed to applyPulledChangesLater(): what it carries, the moment
// its products were read at, and what was read.
struct PulledPage {
    QString tenantId;
    QJsonObject reply;
    // Or the page as its bytes: then nothing is read ahead, and each of its
    // transactions parses the rows it writes.
    std::shared_ptr<const ShapedJsonObject> shaped;
    QString cursor;
    SyncApply::PullDone done;

    std::unique_ptr<ReadConnection> reader;
    // The products written on the vault's own connection since the reader began.
    std::unique_ptr<ChangedRows> written;
    bool watching = false;
    TableStamp stamp;     // of inventory_items when the reader began
    quint64 keyEpoch = 0; // of the vault when the reader began
    bool readWhole = false; // the worker read every product without a fault
    std::vector<PulledProduct> products;

    // What the worker's write did, for `done`.
    bool applied = false;
    SyncPullOutcome outcome;
    QString error;
};

SyncApply::SyncApply(const DataContext &ctx, AccessRoles &roles, StaffDirectory &staff,
                     Attendance &attendance, StaffTasks &tasks, Payroll &payroll, ChartOfAccounts &chart,
                     Suppliers &suppliers, ExpenseBills &expenses, Journals &journals,
                     InventoryCategories &categories)
    : m_core(ctx.core), m_tables(ctx.tables), m_roles(roles), m_staff(staff), m_attendance(attendance),
      m_tasks(tasks), m_payroll(payroll), m_chart(chart), m_suppliers(suppliers), m_expenses(expenses),
      m_journals(journals), m_categories(categories)
{
    std::lock_guard lock(g_appliersLock);
    appliers().insert(&m_core, this);
}

SyncApply::~SyncApply()
{
    {
        std::lock_guard lock(g_appliersLock);
        appliers().remove(&m_core);
    }
    m_stopReading.store(true);
    const WriteTurn::VaultWaits waits(vaultWriteTurn(m_core));
    if (m_reading.joinable()) m_reading.join();
    for (std::thread &ended : m_endedReaders) ended.join();
}

SyncApply *SyncApply::of(const VaultCore &vault)
{
    std::lock_guard lock(g_appliersLock);
    return appliers().value(&vault, nullptr);
}

bool SyncApply::applyPulledChanges(const QString &tenantId, const QJsonObject &reply, const QString &cursor,
                                   SyncPullOutcome *outcome, QString *error)
{
    // An older page handed in for later lands first.
    writeWaitingPages();
    const QString tenant = tenantId.trimmed();
    if (tenant.isEmpty()) {
        if (error) *error = QStringLiteral("No business is signed in to the cloud.");
        return false;
    }
    // Here, on the vault's own thread, the page is one transaction: nothing
    // else writes meanwhile anyway.
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the cloud's changes were not applied.")))
        return false;
    PagePlace place;
    const PulledSource source{&reply, nullptr};
    if (writePage(scope, tenant, source, cursor, PulledReadAhead{}, place, -1, error) != PageStep::Written ||
        !scope.commit(error, QStringLiteral("The cloud's changes could not be stored; nothing was applied.")))
        return false;
    for (const QString &note : std::as_const(place.outcome.notes))
        qWarning().noquote() << "Sync pull skipped" << note;
    if (outcome) *outcome = place.outcome;
    return true;
}

void SyncApply::applyPulledChangesLater(const QString &tenantId, const QJsonObject &reply, const QString &cursor,
                                        PullDone done)
{
    auto page = std::make_shared<PulledPage>();
    page->tenantId = tenantId.trimmed();
    page->reply = reply;
    page->cursor = cursor;
    page->done = std::move(done);
    m_pages.push_back(std::move(page));
    readNextPage();
}

void SyncApply::applyPulledChangesLater(const QString &tenantId, std::shared_ptr<const ShapedJsonObject> shaped,
                                        const QString &cursor, PullDone done)
{
    auto page = std::make_shared<PulledPage>();
    page->tenantId = tenantId.trimmed();
    page->shaped = std::move(shaped);
    page->cursor = cursor;
    page->done = std::move(done);
    m_pages.push_back(std::move(page));
    readNextPage();
}

void SyncApply::readNextPage()
{
    if (m_readingStarted || m_pages.empty()) return;
    m_readingStarted = true;
    // Workers that handed their page over end on their own; all but the one
    // that finished last have had a page's time to do so.
    while (m_endedReaders.size() > 1) {
        m_endedReaders.front().join();
        m_endedReaders.erase(m_endedReaders.begin());
    }
    const std::shared_ptr<PulledPage> page = m_pages.front();
    {
        // The reader's moment, the stamp and the start of the log are one
        // moment: no write of this vault comes between them.
        QMutexLocker lock(&m_core.mutex());
        page->keyEpoch = m_core.keyEpoch();
        if (m_core.isOpen() && !page->shaped) {
            page->written = std::make_unique<ChangedRows>(m_core, "inventory_items", kProductsWrittenLog);
            page->watching = page->written->restart();
            page->stamp = m_tables.versions.tableStamp("inventory_items");
            page->reader = std::make_unique<ReadConnection>(m_core);
            if (!page->reader->isOpen() || !page->reader->begin()) page->reader.reset();
        }
    }
    // The whole page is read and written on the worker; this thread only
    // hears of it when it has landed (or not).
    m_reading = std::thread([this, page] {
        // Running out of memory while the page is read or written ends the
        // page, not the program: the part being written rolls back as its
        // scope unwinds, the parts before it are whole, and the cursor, which
        // moves only with the last, stays where it was. What the page held
        // is let go here.
        bool outOfMemory = false;
        try {
            if (page->reader) readPage(*page);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
            std::vector<PulledProduct>().swap(page->products);
            QMutexLocker lock(&m_core.mutex());
            if (page->written && m_core.isOpen()) page->written->stop();
        }
        page->reader.reset();
        if (m_stopReading.load()) return;
        if (!outOfMemory) {
            try {
                writePageAside(*page);
            } catch (const std::bad_alloc &) {
                outOfMemory = true;
            }
        }
        if (outOfMemory) {
            page->applied = false;
            page->error = QString::fromUtf8(kPullOutOfMemory);
            tellOutOfMemory(m_core, page->error);
        }
        // The page's rows are let go here, not on the thread that answers:
        // its buffers too, which clear() would keep for the last owner.
        page->reply = QJsonObject();
        page->shaped.reset();
        std::vector<PulledProduct>().swap(page->products);
        page->written.reset();
        if (m_stopReading.load()) return;
        QMetaObject::invokeMethod(&m_core, [this, page] {
            if (!m_pages.empty() && m_pages.front() == page) finishFrontPage(Waiting::HandedOver);
        }, Qt::QueuedConnection);
    });
}

void SyncApply::writePageAside(PulledPage &page)
{
    const QString busy = QStringLiteral("The vault is busy; the cloud's changes were not applied.");
    const PulledSource source{&page.reply, page.shaped.get()};
    // The products go through a connection on which no trigger runs, its
    // writer doing their work a statement's rows at a time; every other
    // table through one with the triggers, as the table owners write them
    // everywhere else. Should the one without triggers not open (a trigger
    // its writer does not do the work of), the products go with the rest.
    std::optional<WriteConnection> plain, triggered;
    if (source.rows(kInventoryItems.replyKey).size() > 0) {
        plain.emplace(m_core, WriteConnection::Triggers::Off);
        if (!plain->isOpen()) {
            qWarning().noquote() << "Pulled products written with the triggers:" << plain->errorText();
            plain.reset();
        }
    }
    const auto openTriggered = [&]() -> WriteConnection * {
        if (!triggered) triggered.emplace(m_core);
        if (triggered->isOpen()) return &*triggered;
        page.error = m_core.isOpen() ? busy + QStringLiteral(" (%1)").arg(triggered->errorText())
                                     : QStringLiteral("The vault is not open.");
        return nullptr;
    };
    if (!plain && !openTriggered()) return;
    const auto releaseTurns = [&] {
        if (plain) plain->releaseTurn();
        if (triggered) triggered->releaseTurn();
    };
    // The page goes in as several short transactions, each with the write
    // turn taken anew, so a sale waiting for the vault goes in between two
    // of them. Each row is written whole in one of them, and the cursor
    // moves with the last: a page cut short (a fault, the applier going, the
    // program ending) leaves every row either as it was or as the cloud
    // sent it, and the next pull, asking from the same cursor, writes it
    // again whole.
    PagePlace place;
    PulledReadAhead productsRead;
    // A page held as its bytes has its products made beside the writer, a
    // few statements ahead: the writer's transactions only write them.
    std::optional<ProductsMadeAhead> madeAhead;
    if (page.shaped && source.rows(kInventoryItems.replyKey).size() > 0) {
        madeAhead.emplace(*page.shaped, productRules(m_tables, page.tenantId), page.tenantId, m_stopReading);
        productsRead.made = &*madeAhead;
    }
    bool first = true;
    const auto endLog = [&] {
        std::shared_ptr<ForeignMerge> merge;
        {
            QMutexLocker lock(&m_core.mutex());
            merge = InventoryTable::CopyInStep(m_tables.inventory).pageEnded();
            if (page.written && m_core.isOpen()) page.written->stop();
        }
        // The page's products go into the till's copy here, beside the till:
        // the window's thread only puts the merged copy in place.
        m_tables.inventory.mergeAside(merge);
    };
    // Once the page is written or refused, nothing of it is read again: its
    // bytes (or parsed rows) and the rows made of them go before its rows go
    // into the till's copy, which then holds a row of its own for each.
    const auto letGoOfThePage = [&] {
        madeAhead.reset();
        page.shaped.reset();
        page.reply = QJsonObject();
        std::vector<PulledProduct>().swap(page.products);
    };
    // However the page ends (running out of memory included), the turn is
    // let go, its log ends and its rows go into the copy.
    auto endsLog = qScopeGuard([&] {
        releaseTurns();
        letGoOfThePage();
        endLog();
    });
    for (;;) {
        const bool products = plain && nextStepWithRows(source, place) == kProductsStep;
        WriteConnection *writerHere = products ? &*plain : openTriggered();
        if (!writerHere) break;
        WriteConnection &writer = *writerHere;
        // With the turn taken no write of the vault's own connection is open
        // or can begin, so what it wrote meanwhile is all in the log now.
        writer.takeTurn();
        TableStamp before;
        if (!readAheadHolds(&page, &productsRead, first, &before, &page.error)) return;
        first = false;
        PageStep step = PageStep::Failed;
        InventoryTable::CopyInStep copy(m_tables.inventory,
                                        page.shaped ? std::size_t(page.shaped->count(QLatin1String(kInventoryItems.replyKey)))
                                                    : page.products.size());
        // From this transaction's commit until the copy of the products has
        // taken it in, no read of the vault's own connection comes between:
        // it would find the products' stamp moved and read them all again.
        std::optional<QMutexLocker<QRecursiveMutex>> landing;
        {
            ReadConnection::OnThisThread writingThere(writer);
            WriteScope scope(m_core);
            if (!scope.began(&page.error, busy)) break;
            // The products' connection holds the file from here to its commit.
            if (products) businessscope::writerHoldsFile(writer.handle());
            step = writePage(scope, page.tenantId, source, page.cursor, productsRead, place, m_batchWritingMs.load(),
                             &page.error, !plain ? Lane::All : products ? Lane::Products : Lane::Others);
            if (step == PageStep::Failed) break;
            memoryWorkerTakes(MemoryWorker::PullWriter);
            // The notices go once the page has landed, once: the pages
            // refresh when the whole page is in the file and in the till's
            // copy, not at each part of it.
            scope.addNotices(place.held);
            place.held = scope.takeNotices();
            landing.emplace(&m_core.mutex());
            // Every product's business was checked as it was written: the
            // vault's connection need not read every table again for this
            // commit alone.
            if (products)
                businessscope::writerCommits(m_core, writer.handle(), triggerless::businessesWritten(writer.handle()));
            if (!scope.commit(&page.error,
                              QStringLiteral("The cloud's changes could not be stored; the next pull writes them."))) {
                step = PageStep::Failed;
                break;
            }
        }
        {
            // Still with the turn and the lock: the vault's own copy of the
            // products takes in what this transaction wrote, and the stamp
            // the products read ahead are held to moves past it.
            const TableStamp after = m_tables.versions.tableStamp("inventory_items");
            copy.handOver(before, after);
            page.stamp = after;
            landing.reset();
        }
        writer.releaseTurn();
        if (step == PageStep::Written) {
            page.applied = true;
            page.outcome = place.outcome;
            break;
        }
    }
    releaseTurns();
    endsLog.dismiss();
    letGoOfThePage();
    endLog();
    if (page.applied) WriteScope::sendNoticesLater(m_core, place.held);
}

bool SyncApply::readAheadHolds(PulledPage *page, PulledReadAhead *productsRead, bool first, TableStamp *before,
                               QString *error)
{
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen() || ((page->written || page->shaped) && m_core.keyEpoch() != page->keyEpoch)) {
        if (error)
            *error = QStringLiteral("The vault was closed while the cloud's changes were written; the next pull "
                                    "writes them.");
        return false;
    }
    *before = m_tables.versions.tableStamp("inventory_items");
    if (!page->written || (!first && !productsRead->rows)) return true;
    // What was read holds for the products not written here since; a
    // commit of another connection, a fault while reading or a log that
    // could not run leave every product still to be written to be read
    // again as it is written.
    const std::optional<QStringList> changed = page->watching ? page->written->take() : std::nullopt;
    if (changed && page->readWhole && before->valid && page->stamp.valid &&
        before->generation == page->stamp.generation && before->dataVersion == page->stamp.dataVersion) {
        productsRead->rows = &page->products;
        for (const QString &id : *changed)
            productsRead->readAgain.insert(id);
    } else {
        productsRead->rows = nullptr;
        productsRead->readAgain.clear();
        page->written->stop();
        page->watching = false;
    }
    return true;
}

void SyncApply::readPage(PulledPage &page)
{
    // Every read of the table owners on this thread goes to the page's reader.
    ReadConnection::OnThisThread readingThere(*page.reader);
    const quint64 faultsBefore = failedSqlStepsOnThisThread();
    const QJsonArray rows = arrayOf(page.reply, kInventoryItems.replyKey);
    const QStringList ids = rowIds(rows);
    const PulledRules<InventoryItem> rules = productRules(m_tables, page.tenantId);
    page.products.reserve(std::size_t(rows.size()));
    // What is stored under the ids is read a few statements' rows at a time
    // (one query each), all at the reader's one moment.
    QSet<QString> seen;
    for (qsizetype from = 0; from < rows.size(); from += kIdsPerLook) {
        const qsizetype end = std::min(rows.size(), from + kIdsPerLook);
        StoredRows<InventoryItem> stored;
        if (!rules.find(page.reader->handle(), ids.mid(from, end - from), &stored))
            return; // not read whole: the rest are made as they are written
        for (qsizetype i = from; i < end; ++i) {
            if (m_stopReading.load()) return;
            const QString &id = ids.at(i);
            if (id.isEmpty()) {
                page.products.push_back(PulledProduct{id, {}, {}});
                continue;
            }
            if (seen.contains(id)) {
                page.products.push_back(PulledProduct{id, {}, {}, true});
                continue;
            }
            seen.insert(id);
            page.products.push_back(productOf(rules, page.tenantId, stored, PulledRow(rows.at(i).toObject()), id));
        }
    }
    page.readWhole = failedSqlStepsOnThisThread() == faultsBefore;
}

void SyncApply::finishFrontPage(Waiting waiting)
{
    // A worker that handed its page over is done with it; the end of its
    // thread (letting go of what it held) is not waited for on this thread.
    if (m_reading.joinable()) {
        if (waiting == Waiting::HandedOver) {
            m_endedReaders.push_back(std::move(m_reading));
        } else {
            // This thread stores the sale a cashier may have marked due:
            // the worker does not stand back for it meanwhile.
            const WriteTurn::VaultWaits waits(vaultWriteTurn(m_core));
            m_reading.join();
        }
    }
    const std::shared_ptr<PulledPage> page = m_pages.front();
    m_pages.pop_front();
    m_readingStarted = false;
    if (page->applied)
        for (const QString &note : std::as_const(page->outcome.notes))
            qWarning().noquote() << "Sync pull skipped" << note;
    if (page->done) page->done(page->applied, page->outcome, page->error);
    readNextPage();
}

void SyncApply::writeWaitingPages()
{
    // Each page's reading finishes first (finishFrontPage waits for it); its
    // notice, when it comes, finds the page written.
    while (!m_pages.empty())
        finishFrontPage(Waiting::ForTheWorker);
}

SyncApply::PageStep SyncApply::writePage(WriteScope &scope, const QString &tenant, const PulledSource &reply,
                                         const QString &cursor, const PulledReadAhead &productsRead,
                                         PagePlace &place, qint64 budgetMs, QString *error, Lane lane)
{
    PullRun run{scope, tenant, place, false, &m_stopReading, budgetMs, {}};
    if (const ReadConnection *here = ReadConnection::onThisThread(m_core); budgetMs >= 0 && here && here->isWritable())
        run.yieldsTo = &vaultWriteTurn(m_core);
    run.writing.start();
    {
        // Read in the writing transaction: a change made while the page was
        // read ahead, or between two of its transactions, keeps its place too.
        SqlStatement q(scope.connection(),
                       "SELECT id, entity_type, entity_id FROM sync_outbox WHERE tenant_id = ? AND status = "
                       "'pending' AND id > ?;");
        q.bind(1, tenant).bind(2, place.pendingSeen);
        while (q.next()) {
            place.pendingSeen = std::max(place.pendingSeen, q.int64(0));
            place.pending.insert(q.text(1) + QLatin1Char('\x1f') + q.text(2));
        }
    }
    DataTables &t = m_tables;
    // The arrays in the order they are written (parents before the rows that
    // name them); each step writes from where the page stands and tells
    // whether its array is done.
    const std::function<bool()> steps[] = {
        [&] {
            return applyRows<InventoryCategory>(
                run, reply,
                {kInventoryCategories,
                 [&](sqlite3 *db, const QStringList &ids, StoredRows<InventoryCategory> *out) { return readStored(db, t.categories, tenant, ids, out); },
                 readCategory, noDefaults<InventoryCategory>(), noRefusal<InventoryCategory>()},
                [this](InventoryCategory &c, QString *err) { return m_categories.saveInventoryCategory(c, false, err); });
        },
        // A statement of products that is refused leaves nothing behind, and its
        // rows are then written one by one: the products need no savepoint.
        [&] {
            return applyProducts(run, reply, productRules(t, tenant), m_tables.inventory, productsRead);
        },
        [&] {
            return applyRows<Department>(
                run, reply,
                {kDepartments, [&](sqlite3 *db, const QStringList &ids, StoredRows<Department> *out) { return readStored(db, t.departments, tenant, ids, out); },
                 readNamed<Department>, noDefaults<Department>(), noRefusal<Department>()},
                [this](Department &d, QString *) { return m_roles.saveDepartment(d, false); });
        },
        [&] {
            return applyRows<StaffPosition>(
                run, reply,
                {kPositions, [&](sqlite3 *db, const QStringList &ids, StoredRows<StaffPosition> *out) { return readStored(db, t.positions, tenant, ids, out); },
                 readNamed<StaffPosition>, noDefaults<StaffPosition>(), noRefusal<StaffPosition>()},
                [this](StaffPosition &p, QString *) { return m_roles.saveStaffPosition(p, false); });
        },
        [&] {
            return applyRows<StaffRole>(
                run, reply,
                {kRoles, [&](sqlite3 *db, const QStringList &ids, StoredRows<StaffRole> *out) { return readStored(db, t.roles, tenant, ids, out); }, readRole,
                 noDefaults<StaffRole>(),
                 [](const StaffRole &r) { return r.name.isEmpty() ? QStringLiteral("a role needs a name") : QString(); }},
                [this](StaffRole &r, QString *) { return m_roles.saveRole(r, false); });
        },
        [&] {
            return applyRows<StaffMember>(
                run, reply,
                {kStaff, [&](sqlite3 *db, const QStringList &ids, StoredRows<StaffMember> *out) { return readStored(db, t.staff, tenant, ids, out); }, readStaff,
                 noDefaults<StaffMember>(), noRefusal<StaffMember>()},
                [this](StaffMember &m, QString *) { return m_staff.saveStaffMember(m, false); });
        },
        [&] {
            return applyRows<AttendanceRecord>(
                run, reply,
                {kAttendances,
                 [&](sqlite3 *db, const QStringList &ids, StoredRows<AttendanceRecord> *out) { return readStored(db, t.attendances, tenant, ids, out); },
                 readAttendance, noDefaults<AttendanceRecord>(), noRefusal<AttendanceRecord>()},
                [this](AttendanceRecord &r, QString *) { return m_attendance.saveAttendance(r, false); });
        },
        [&] {
            return applyRows<StaffTask>(
                run, reply,
                {kTasks, [&](sqlite3 *db, const QStringList &ids, StoredRows<StaffTask> *out) { return readStored(db, t.tasks, tenant, ids, out); }, readTask,
                 noDefaults<StaffTask>(), noRefusal<StaffTask>()},
                [this](StaffTask &task, QString *) { return m_tasks.saveStaffTask(task, false); });
        },
        [&] {
            return applyRows<LeaveRequest>(
                run, reply,
                {kLeave, [&](sqlite3 *db, const QStringList &ids, StoredRows<LeaveRequest> *out) { return readStored(db, t.leaveRequests, tenant, ids, out); },
                 readLeave, [](LeaveRequest &r) { r.status = QStringLiteral("pending"); }, noRefusal<LeaveRequest>()},
                [this](LeaveRequest &r, QString *) { return m_tasks.saveLeaveRequest(r, false); });
        },
        [&] {
            return applyRows<PayrollPayment>(
                run, reply,
                {kPayroll, [&](sqlite3 *db, const QStringList &ids, StoredRows<PayrollPayment> *out) { return readStored(db, t.payroll, tenant, ids, out); },
                 readPayroll, noDefaults<PayrollPayment>(), noRefusal<PayrollPayment>()},
                [this](PayrollPayment &p, QString *err) { return m_payroll.savePayrollPayment(p, false, err); });
        },
        [&] {
            return applyRows<LedgerAccount>(
                run, reply,
                {kLedger, [&](sqlite3 *db, const QStringList &ids, StoredRows<LedgerAccount> *out) { return readStored(db, t.ledgerAccounts, tenant, ids, out); },
                 readLedger,
                 [](LedgerAccount &a) {
                     a.account_type = QStringLiteral("Expense");
                     a.sub_type = QStringLiteral("OperatingExpense");
                 },
                 [](const LedgerAccount &a) {
                     return a.code.isEmpty() || a.name.isEmpty() ? QStringLiteral("an account needs a code and a name")
                                                                 : QString();
                 }},
                [this](LedgerAccount &a, QString *) { return m_chart.saveLedgerAccount(a, false); });
        },
        [&] {
            return applyRows<Vendor>(
                run, reply,
                {kVendors, [&](sqlite3 *db, const QStringList &ids, StoredRows<Vendor> *out) { return readStored(db, t.vendors, tenant, ids, out); }, readVendor,
                 noDefaults<Vendor>(),
                 [](const Vendor &v) { return v.name.isEmpty() ? QStringLiteral("a supplier needs a name") : QString(); }},
                [this](Vendor &v, QString *err) { return m_suppliers.saveVendor(v, false, err); });
        },
        [&] {
            return applyRows<ExpenseBill>(
                run, reply,
                {kExpenses, [&](sqlite3 *db, const QStringList &ids, StoredRows<ExpenseBill> *out) { return readStored(db, t.expenseBills, tenant, ids, out); },
                 readExpense, [](ExpenseBill &b) { b.expense_account_name.clear(); }, noRefusal<ExpenseBill>()},
                [this](ExpenseBill &b, QString *err) { return m_expenses.saveExpenseBill(b, false, err); });
        },
        [&] {
            return applyRows<JournalEntry>(
                run, reply,
                {kJournals, [&](sqlite3 *db, const QStringList &ids, StoredRows<JournalEntry> *out) { return readStored(db, t.journals, tenant, ids, out); },
                 readJournal, noDefaults<JournalEntry>(),
                 [](const JournalEntry &e) {
                     return e.lines.size() < 2 ? QStringLiteral("a journal needs two lines at least") : QString();
                 }},
                [this](JournalEntry &e, QString *err) { return m_journals.postJournalEntry(e, false, err); });
        },
    };
    const auto failed = [&] {
        if (error) *error = QStringLiteral("The cloud's changes could not be stored; the next pull writes them.");
        return PageStep::Failed;
    };
    static_assert(std::size(steps) == std::size(kStepKinds));
    for (; place.kind < int(std::size(steps)); ++place.kind, place.row = 0) {
        // A step of the other lane with rows to write: the next transaction
        // writes it, on the other connection.
        if (lane != Lane::All && (place.kind == kProductsStep) != (lane == Lane::Products) &&
            stepRowsLeft(reply, place))
            return run.goesOn() ? PageStep::Paused : failed();
        if (!steps[place.kind]()) return run.goesOn() ? PageStep::Paused : failed();
    }
    if (!run.goesOn() || !scope.writeSetting(QLatin1String(kSyncCursorKeyPrefix) + tenant, cursor)) return failed();
    scope.dataChanged();
    return PageStep::Written;
}

bool SyncApply::flushPulledTables(const QString &tenantId, QString *error)
{
    const QString tenant = tenantId.trimmed();
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was cleared."))) return false;
    {
        SqlStatement q(scope.connection(),
                       "SELECT COUNT(*) FROM sync_outbox WHERE tenant_id = ? AND status = 'pending';");
        q.bind(1, tenant);
        if (!q.next() || q.integer(0) > 0 || resyncPending(tenant)) {
            if (error) *error = QStringLiteral("Changes are still waiting to be sent; nothing was cleared.");
            return false;
        }
    }
    for (const char *table : kFlushedTables) {
        if (!m_tables.clearTenant(scope, tenant, table)) {
            if (error)
                *error = QStringLiteral("Could not clear %1; nothing was cleared.").arg(QLatin1String(table));
            return false;
        }
    }
    if (!scope.deleteSetting(QLatin1String(kSyncCursorKeyPrefix) + tenant)) {
        if (error) *error = QStringLiteral("Could not clear the sync cursor; nothing was cleared.");
        return false;
    }
    scope.dataChanged();
    scope.permissionsChanged();
    return scope.commit(error, QStringLiteral("The flush could not be saved; nothing was cleared."));
}

bool SyncApply::mergeDocumentMetadata(const QString &tenantId, const QString &key,
                                      const QJsonObject &serverMetadata)
{
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    FinancialDocument doc;
    if (!m_tables.documents.find(tenantId, key, &doc)) return false;
    QJsonObject merged = QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
    for (auto it = serverMetadata.constBegin(); it != serverMetadata.constEnd(); ++it)
        if (!merged.contains(it.key())) merged.insert(it.key(), it.value());
    const QString text = QString::fromUtf8(QJsonDocument(merged).toJson(QJsonDocument::Compact));
    if (!m_tables.documents.writeMetadata(scope, tenantId, doc.id, text, true)) return false;
    return scope.commit();
}

bool SyncApply::saveFxRates(const std::vector<FxRate> &rates)
{
    if (rates.empty()) return true;
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    for (FxRate rate : rates) {
        if (rate.cached_at.isEmpty()) rate.cached_at = scope.clock().currentUtc().toString(Qt::ISODate);
        if (!m_tables.fxRates.upsert(scope, rate)) return false;
    }
    scope.dataChanged();
    return scope.commit();
}

bool SyncApply::markOutboxRowsSynced(const std::vector<qint64> &rowIds)
{
    if (rowIds.empty()) return true;
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    for (const qint64 id : rowIds)
        if (!m_core.markOutboxSynced(id)) return false;
    return scope.commit();
}

} // namespace solvanta
