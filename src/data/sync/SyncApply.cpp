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
#include "records/Accounting.h"
#include "records/CatalogueRecords.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "records/ValueBounds.h"
#include "records/access/StaffRole.h"
#include "vault/VaultCore.h"

#include <QDebug>
#include <QJsonDocument>
#include <QSet>

#include <sqlite3.h>

#include <functional>

namespace solvanta {

namespace {

// The reply's arrays in the order they are applied (parents before the rows
// that name them), with the outbox type and the table of each.
struct PulledKind {
    const char *replyKey;
    const char *outboxType;
    const char *table;
};
constexpr PulledKind kInventoryCategories{"inventory_categories", "inventory_category",
                                          "inventory_categories"};
constexpr PulledKind kInventoryItems{"inventory_items", "inventory_item", "inventory_items"};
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
constexpr PulledKind kJournals{"journal_entries", "journal_entry", "journal_entries"};

// The tables a flush clears: exactly those a pull fills again.
const char *const kFlushedTables[] = {
    "inventory_categories", "inventory_items", "departments",    "positions",       "roles",
    "staff_members",        "attendances",     "tasks",          "leave_requests",  "payroll_payments",
    "ledger_accounts",      "vendors",         "expenses_bills", "journal_entries",
};

// A failure that is the disk's or the connection's, not the row's: the whole
// pull must roll back rather than go on without that row.
bool isStorageFailure(sqlite3 *db)
{
    if (!db || sqlite3_get_autocommit(db)) return true; // SQLite gave up the transaction
    switch (sqlite3_extended_errcode(db) & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

QJsonArray arrayOf(const QJsonObject &object, const char *key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    return v.isArray() ? v.toArray() : QJsonArray();
}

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
    if (row.has("lines_json")) {
        QJsonValue lines = row.value("lines_json");
        if (lines.isString()) {
            const QJsonDocument parsed = QJsonDocument::fromJson(lines.toString().toUtf8());
            lines = parsed.isArray() ? QJsonValue(parsed.array()) : QJsonValue();
        }
        e.lines.clear();
        for (const QJsonValue &element : lines.toArray())
            e.lines.append(JournalLine::fromJson(element.toObject()));
    }
}

// One pull being applied: the scope, the tenant and what the desk still has to send.
struct PullRun {
    WriteScope &scope;
    QString tenantId;
    QSet<QString> pending; // outbox type + '\x1f' + entity id
    SyncPullOutcome outcome;
    bool storageFailed = false;

    void note(const PulledKind &kind, const QString &id, const QString &why)
    {
        ++outcome.skipped;
        outcome.notes << QStringLiteral("%1 %2: %3").arg(QLatin1String(kind.replyKey), id.left(kIdChars), why);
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
    const QJsonObject &o = row.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isString()) continue;
        const QString key = it.key();
        const int bound = carriesBlob(key)                                              ? kBlobChars
                          : key == QLatin1String("id") || key.endsWith(QLatin1String("_id")) ? kIdChars
                          : key == QLatin1String("name") || key.endsWith(QLatin1String("_name")) ? kNameChars
                                                                                                : kTextChars;
        if (QString why = textRefusal(fieldLabel(key.toLatin1().constData()), it.value().toString(), bound);
            !why.isEmpty())
            return why;
    }
    return {};
}

bool heldByAnotherBusiness(WriteScope &scope, const char *table, const QString &tenantId, const QString &id)
{
    SqlStatement q(scope.connection(),
                   QStringLiteral("SELECT 1 FROM %1 WHERE id = ? AND tenant_id <> ? LIMIT 1;")
                       .arg(QLatin1String(table)));
    q.bind(1, id).bind(2, tenantId);
    return q.next();
}

// Applies every row of one array: `find` reads the stored row, `read` lays
// the pulled keys over it, `accept` is the table's own condition and `save`
// writes it in a savepoint of the pull's scope.
template <class T>
void applyRows(PullRun &run, const QJsonObject &reply, const PulledKind &kind,
               const std::function<bool(const QString &, T *)> &find,
               const std::function<void(const PulledRow &, T &)> &read,
               const std::function<void(T &)> &newDefaults, const std::function<QString(const T &)> &refusal,
               const std::function<bool(T &, QString *)> &save)
{
    for (const QJsonValue &element : arrayOf(reply, kind.replyKey)) {
        if (run.storageFailed) return;
        const PulledRow row(element.toObject());
        const QString id = jsonIdText(row.value("id")).trimmed();
        if (id.isEmpty()) {
            run.note(kind, QStringLiteral("(no id)"), QStringLiteral("the row has no id"));
            continue;
        }
        if (run.pending.contains(QLatin1String(kind.outboxType) + QLatin1Char('\x1f') + id)) {
            ++run.outcome.kept; // the desk's own change goes up first
            continue;
        }
        if (const QString why = pulledTextRefusal(row); !why.isEmpty()) {
            run.note(kind, id, why);
            continue;
        }
        if (heldByAnotherBusiness(run.scope, kind.table, run.tenantId, id)) {
            run.note(kind, id, QStringLiteral("the id belongs to another business of this vault"));
            continue;
        }
        T record{};
        if (!find(id, &record)) {
            record = T{};
            newDefaults(record);
        }
        read(row, record);
        record.id = id;
        record.tenant_id = run.tenantId;
        if (const QString why = refusal(record); !why.isEmpty()) {
            run.note(kind, id, why);
            continue;
        }
        QString error;
        if (save(record, &error)) {
            ++run.outcome.applied;
        } else if (run.scope.failed() || isStorageFailure(run.scope.connection())) {
            run.storageFailed = true;
        } else {
            run.note(kind, id, error.isEmpty() ? QStringLiteral("the row was refused") : error);
        }
    }
}

template <class T> auto noDefaults()
{
    return std::function<void(T &)>([](T &) {});
}
template <class T> auto noRefusal()
{
    return std::function<QString(const T &)>([](const T &) { return QString(); });
}

} // namespace

SyncApply::SyncApply(const DataContext &ctx, AccessRoles &roles, StaffDirectory &staff,
                     Attendance &attendance, StaffTasks &tasks, Payroll &payroll, ChartOfAccounts &chart,
                     Suppliers &suppliers, ExpenseBills &expenses, Journals &journals,
                     InventoryCategories &categories)
    : m_core(ctx.core), m_tables(ctx.tables), m_roles(roles), m_staff(staff), m_attendance(attendance),
      m_tasks(tasks), m_payroll(payroll), m_chart(chart), m_suppliers(suppliers), m_expenses(expenses),
      m_journals(journals), m_categories(categories)
{
}

bool SyncApply::applyPulledChanges(const QString &tenantId, const QJsonObject &reply, const QString &cursor,
                                   SyncPullOutcome *outcome, QString *error)
{
    const QString tenant = tenantId.trimmed();
    if (tenant.isEmpty()) {
        if (error) *error = QStringLiteral("No business is signed in to the cloud.");
        return false;
    }
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the cloud's changes were not applied.")))
        return false;
    PullRun run{scope, tenant, {}, {}, false};
    {
        SqlStatement q(
            scope.connection(),
            "SELECT entity_type, entity_id FROM sync_outbox WHERE tenant_id = ? AND status = 'pending';");
        q.bind(1, tenant);
        while (q.next())
            run.pending.insert(q.text(0) + QLatin1Char('\x1f') + q.text(1));
    }
    const auto child = [this](auto &&write) {
        // Each row in a savepoint: a refused row goes alone, the others stay.
        return [this, write](auto &record, QString *err) {
            WriteScope row(m_core);
            if (!row.began()) return false;
            if (!write(row, record, err)) return false;
            row.dataChanged();
            return row.commit();
        };
    };
    DataTables &t = m_tables;

    applyRows<InventoryCategory>(
        run, reply, kInventoryCategories,
        [&](const QString &id, InventoryCategory *out) { return t.categories.findRow(tenant, id, out); },
        readCategory, noDefaults<InventoryCategory>(), noRefusal<InventoryCategory>(),
        [this](InventoryCategory &c, QString *err) {
            return m_categories.saveInventoryCategory(c, false, err);
        });
    applyRows<InventoryItem>(
        run, reply, kInventoryItems,
        [&](const QString &id, InventoryItem *out) { return t.inventory.readById(tenant, id, out); },
        readItem, [](InventoryItem &item) { item.tax_rate = 0; }, noRefusal<InventoryItem>(),
        child([this](WriteScope &s, InventoryItem &item, QString *err) {
            item.bin_location.clear(); // kept by the desk apart from the row
            return m_tables.inventory.upsert(s, item, false, err);
        }));
    applyRows<Department>(
        run, reply, kDepartments,
        [&](const QString &id, Department *out) { return t.departments.findRow(tenant, id, out); },
        readNamed<Department>, noDefaults<Department>(), noRefusal<Department>(),
        [this](Department &d, QString *) { return m_roles.saveDepartment(d, false); });
    applyRows<StaffPosition>(
        run, reply, kPositions,
        [&](const QString &id, StaffPosition *out) { return t.positions.findRow(tenant, id, out); },
        readNamed<StaffPosition>, noDefaults<StaffPosition>(), noRefusal<StaffPosition>(),
        [this](StaffPosition &p, QString *) { return m_roles.saveStaffPosition(p, false); });
    applyRows<StaffRole>(
        run, reply, kRoles,
        [&](const QString &id, StaffRole *out) { return t.roles.findRow(tenant, id, out); }, readRole,
        noDefaults<StaffRole>(),
        [](const StaffRole &r) {
            return r.name.isEmpty() ? QStringLiteral("a role needs a name") : QString();
        },
        [this](StaffRole &r, QString *) { return m_roles.saveRole(r, false); });
    applyRows<StaffMember>(
        run, reply, kStaff,
        [&](const QString &id, StaffMember *out) { return t.staff.findRow(tenant, id, out); }, readStaff,
        noDefaults<StaffMember>(), noRefusal<StaffMember>(),
        [this](StaffMember &m, QString *) { return m_staff.saveStaffMember(m, false); });
    applyRows<AttendanceRecord>(
        run, reply, kAttendances,
        [&](const QString &id, AttendanceRecord *out) { return t.attendances.findRow(tenant, id, out); },
        readAttendance, noDefaults<AttendanceRecord>(), noRefusal<AttendanceRecord>(),
        [this](AttendanceRecord &r, QString *) { return m_attendance.saveAttendance(r, false); });
    applyRows<StaffTask>(
        run, reply, kTasks,
        [&](const QString &id, StaffTask *out) { return t.tasks.findRow(tenant, id, out); }, readTask,
        noDefaults<StaffTask>(), noRefusal<StaffTask>(),
        [this](StaffTask &task, QString *) { return m_tasks.saveStaffTask(task, false); });
    applyRows<LeaveRequest>(
        run, reply, kLeave,
        [&](const QString &id, LeaveRequest *out) { return t.leaveRequests.findRow(tenant, id, out); },
        readLeave, [](LeaveRequest &r) { r.status = QStringLiteral("pending"); }, noRefusal<LeaveRequest>(),
        [this](LeaveRequest &r, QString *) { return m_tasks.saveLeaveRequest(r, false); });
    applyRows<PayrollPayment>(
        run, reply, kPayroll,
        [&](const QString &id, PayrollPayment *out) { return t.payroll.findRow(tenant, id, out); },
        readPayroll, noDefaults<PayrollPayment>(), noRefusal<PayrollPayment>(),
        [this](PayrollPayment &p, QString *err) { return m_payroll.savePayrollPayment(p, false, err); });
    applyRows<LedgerAccount>(
        run, reply, kLedger,
        [&](const QString &id, LedgerAccount *out) { return t.ledgerAccounts.findRow(tenant, id, out); },
        readLedger,
        [](LedgerAccount &a) {
            a.account_type = QStringLiteral("Expense");
            a.sub_type = QStringLiteral("OperatingExpense");
        },
        [](const LedgerAccount &a) {
            return a.code.isEmpty() || a.name.isEmpty() ? QStringLiteral("an account needs a code and a name")
                                                        : QString();
        },
        [this](LedgerAccount &a, QString *) { return m_chart.saveLedgerAccount(a, false); });
    applyRows<Vendor>(
        run, reply, kVendors,
        [&](const QString &id, Vendor *out) { return t.vendors.findRow(tenant, id, out); }, readVendor,
        noDefaults<Vendor>(),
        [](const Vendor &v) {
            return v.name.isEmpty() ? QStringLiteral("a supplier needs a name") : QString();
        },
        [this](Vendor &v, QString *err) { return m_suppliers.saveVendor(v, false, err); });
    applyRows<ExpenseBill>(
        run, reply, kExpenses,
        [&](const QString &id, ExpenseBill *out) { return t.expenseBills.findRow(tenant, id, out); },
        readExpense, [](ExpenseBill &b) { b.expense_account_name.clear(); }, noRefusal<ExpenseBill>(),
        [this](ExpenseBill &b, QString *err) { return m_expenses.saveExpenseBill(b, false, err); });
    applyRows<JournalEntry>(
        run, reply, kJournals,
        [&](const QString &id, JournalEntry *out) { return t.journals.findRow(tenant, id, out); },
        readJournal, noDefaults<JournalEntry>(),
        [](const JournalEntry &e) {
            return e.lines.size() < 2 ? QStringLiteral("a journal needs two lines at least") : QString();
        },
        [this](JournalEntry &e, QString *err) { return m_journals.postJournalEntry(e, false, err); });

    if (run.storageFailed || !scope.writeSetting(QLatin1String(kSyncCursorKeyPrefix) + tenant, cursor)) {
        if (error) *error = QStringLiteral("The cloud's changes could not be stored; nothing was applied.");
        return false;
    }
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The cloud's changes could not be stored; nothing was applied.")))
        return false;
    for (const QString &note : std::as_const(run.outcome.notes))
        qWarning().noquote() << "Sync pull skipped" << note;
    if (outcome) *outcome = run.outcome;
    return true;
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
        if (!q.next() || q.integer(0) > 0) {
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
