// The vault's tables and indexes. New files get the full shape from the
// script; files made by older builds are brought up to it by the column
// additions, which fail harmlessly where the column already exists.
#include "vault/BookSalesSql.h"
#include "vault/ChangeStamps.h"
#include "vault/IndexedConditions.h"
#include "vault/RunningTotals.h"
#include "vault/StockMoves.h"
#include "vault/TakingsQuarters.h"
#include "vault/TaxedTakingsTotals.h"
#include "vault/VaultCore.h"

#include <QMutexLocker>

#include <sqlite3.h>

namespace solvanta {

namespace {

constexpr char kSchemaScript[] = R"SQL(
CREATE TABLE IF NOT EXISTS secure_kv (
    k TEXT PRIMARY KEY NOT NULL,
    v_enc TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS inventory_categories (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    name TEXT NOT NULL,
    color TEXT NOT NULL DEFAULT '#4F46E5',
    parent_id TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_cat_tenant ON inventory_categories(tenant_id);
CREATE TABLE IF NOT EXISTS inventory_items (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    category_id TEXT,
    sku TEXT,
    barcode TEXT,
    name TEXT NOT NULL,
    unit TEXT NOT NULL DEFAULT 'pcs',
    stock_qty REAL NOT NULL DEFAULT 0,
    low_stock_threshold REAL NOT NULL DEFAULT 10,
    unit_price REAL NOT NULL DEFAULT 0,
    wholesale_price REAL NOT NULL DEFAULT 0,
    wholesale_min_qty REAL NOT NULL DEFAULT 0,
    cost_price REAL NOT NULL DEFAULT 0,
    currency TEXT NOT NULL DEFAULT 'KES',
    tax_rate REAL NOT NULL DEFAULT 16,
    is_taxable INTEGER NOT NULL DEFAULT 1,
    track_inventory INTEGER NOT NULL DEFAULT 1,
    is_active INTEGER NOT NULL DEFAULT 1,
    image_data TEXT DEFAULT '',
    batch_number TEXT NOT NULL DEFAULT '',
    expiry_date TEXT NOT NULL DEFAULT '',
    variants_json TEXT NOT NULL DEFAULT '[]',
    track_serials INTEGER NOT NULL DEFAULT 0,
    warranty_months INTEGER NOT NULL DEFAULT 0,
    bom_json TEXT NOT NULL DEFAULT '[]',
    updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_items_tenant ON inventory_items(tenant_id);
CREATE INDEX IF NOT EXISTS idx_items_barcode ON inventory_items(tenant_id, barcode);
CREATE TABLE IF NOT EXISTS product_serials (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    item_id TEXT NOT NULL,
    variant_id TEXT NOT NULL DEFAULT '',
    item_name TEXT NOT NULL DEFAULT '',
    serial_number TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'in_stock',
    warranty_months INTEGER NOT NULL DEFAULT 0,
    sold_doc_id TEXT NOT NULL DEFAULT '',
    sold_doc_number TEXT NOT NULL DEFAULT '',
    customer_name_enc TEXT DEFAULT '',
    customer_phone_enc TEXT DEFAULT '',
    received_at TEXT NOT NULL,
    sold_at TEXT NOT NULL DEFAULT '',
    warranty_expires_at TEXT NOT NULL DEFAULT '',
    UNIQUE(tenant_id, serial_number)
);
CREATE INDEX IF NOT EXISTS idx_serials_item ON product_serials(tenant_id, item_id, status);
CREATE INDEX IF NOT EXISTS idx_serials_lookup ON product_serials(tenant_id, serial_number);
CREATE TABLE IF NOT EXISTS documents (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    doc_type TEXT NOT NULL,
    doc_number TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'draft',
    currency TEXT NOT NULL DEFAULT 'KES',
    subtotal REAL NOT NULL DEFAULT 0,
    tax_total REAL NOT NULL DEFAULT 0,
    discount_amt REAL NOT NULL DEFAULT 0,
    grand_total REAL NOT NULL DEFAULT 0,
    customer_name_enc TEXT,
    customer_phone_enc TEXT,
    customer_email_enc TEXT,
    payment_method TEXT DEFAULT 'Cash',
    notes_enc TEXT,
    line_items_enc TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    is_synced INTEGER NOT NULL DEFAULT 0,
    local_uuid TEXT,
    metadata_enc TEXT,
    customer_id TEXT NOT NULL DEFAULT '',
    source_doc_id TEXT NOT NULL DEFAULT '',
    amount_paid REAL NOT NULL DEFAULT 0,
    deferred_schedule_id TEXT NOT NULL DEFAULT '',
    account_phone_key TEXT NOT NULL DEFAULT '',
    account_name_key TEXT NOT NULL DEFAULT '',
    debt_repayment INTEGER NOT NULL DEFAULT 0,
    account_credit TEXT NOT NULL DEFAULT '',
    wallet_deposit INTEGER NOT NULL DEFAULT 0,
    deposit_part REAL NOT NULL DEFAULT 0,
    others_part REAL NOT NULL DEFAULT 0,
    cost_total REAL NOT NULL DEFAULT 0,
    split_legs TEXT NOT NULL DEFAULT '',
    refund_method TEXT NOT NULL DEFAULT '',
    fiscal_signed INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_docs_tenant_date ON documents(tenant_id, created_at DESC);
CREATE TABLE IF NOT EXISTS document_payment_refs (
    tenant_id TEXT NOT NULL,
    ref_digest TEXT NOT NULL,
    doc_id TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_doc_refs_lookup ON document_payment_refs(tenant_id, ref_digest);
CREATE INDEX IF NOT EXISTS idx_doc_refs_doc ON document_payment_refs(doc_id);
CREATE TABLE IF NOT EXISTS customers (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    name_enc TEXT NOT NULL,
    phone_enc TEXT,
    email_enc TEXT,
    tax_id_enc TEXT,
    bank_account_enc TEXT,
    vehicle_no TEXT,
    lpo_no TEXT,
    credit_limit REAL NOT NULL DEFAULT 0,
    loyalty_points INTEGER NOT NULL DEFAULT 0,
    opening_debt REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_cust_tenant ON customers(tenant_id);
CREATE TABLE IF NOT EXISTS staff_members (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    name TEXT NOT NULL,
    employee_id TEXT,
    position TEXT,
    department TEXT,
    phone_enc TEXT,
    salary_enc TEXT NOT NULL,
    salary_currency TEXT NOT NULL DEFAULT 'KES',
    status TEXT NOT NULL DEFAULT 'active',
    role_id TEXT DEFAULT '',
    role_name TEXT DEFAULT '',
    email_enc TEXT DEFAULT '',
    national_id_enc TEXT DEFAULT '',
    blood_group TEXT DEFAULT '',
    emergency_contact_enc TEXT DEFAULT '',
    branch_location TEXT DEFAULT '',
    join_date TEXT DEFAULT '',
    card_expiry_date TEXT DEFAULT '',
    photo_b64 TEXT DEFAULT '',
    card_serial TEXT DEFAULT '',
    card_version INTEGER NOT NULL DEFAULT 1,
    card_revoked INTEGER NOT NULL DEFAULT 0,
    login_pin_hash TEXT DEFAULT '',
    commission_rate REAL NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS security_audit_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tenant_id TEXT NOT NULL,
    event_type TEXT NOT NULL,
    severity TEXT NOT NULL DEFAULT 'info',
    actor_name TEXT NOT NULL DEFAULT '',
    summary_enc TEXT NOT NULL DEFAULT '',
    prev_hash TEXT NOT NULL DEFAULT '',
    chain_hash TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_sec_audit_tenant ON security_audit_log(tenant_id, id DESC);
CREATE INDEX IF NOT EXISTS idx_staff_tenant ON staff_members(tenant_id);
CREATE TABLE IF NOT EXISTS roles (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    name TEXT NOT NULL,
    slug TEXT NOT NULL,
    description TEXT,
    is_system INTEGER NOT NULL DEFAULT 0,
    permissions_json TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_roles_tenant ON roles(tenant_id);
CREATE TABLE IF NOT EXISTS departments (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS positions (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS attendances (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    staff_member_id TEXT NOT NULL,
    staff_name TEXT NOT NULL,
    check_in TEXT NOT NULL,
    check_out TEXT,
    status TEXT NOT NULL DEFAULT 'present',
    approval_status TEXT NOT NULL DEFAULT 'approved'
);
CREATE INDEX IF NOT EXISTS idx_att_tenant_checkin ON attendances(tenant_id, check_in DESC);
CREATE TABLE IF NOT EXISTS tasks (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    staff_member_id TEXT NOT NULL,
    staff_name TEXT NOT NULL,
    title TEXT NOT NULL,
    description TEXT,
    due_date TEXT NOT NULL,
    priority TEXT NOT NULL DEFAULT 'medium',
    status TEXT NOT NULL DEFAULT 'pending',
    sla_hours INTEGER NOT NULL DEFAULT 24,
    created_at TEXT NOT NULL,
    completed_at TEXT
);
CREATE TABLE IF NOT EXISTS leave_requests (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    staff_member_id TEXT NOT NULL,
    staff_name TEXT NOT NULL,
    leave_type TEXT NOT NULL,
    start_date TEXT NOT NULL,
    end_date TEXT NOT NULL,
    reason TEXT,
    status TEXT NOT NULL DEFAULT 'pending'
);
CREATE TABLE IF NOT EXISTS payroll_payments (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    staff_member_id TEXT NOT NULL,
    staff_name TEXT NOT NULL,
    pay_period TEXT NOT NULL,
    payload_enc TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'draft',
    paid_at TEXT
);
CREATE TABLE IF NOT EXISTS fx_rates (
    base_currency TEXT NOT NULL,
    target_currency TEXT NOT NULL,
    rate REAL NOT NULL,
    cached_at TEXT NOT NULL,
    PRIMARY KEY (base_currency, target_currency)
);
CREATE TABLE IF NOT EXISTS sync_outbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tenant_id TEXT NOT NULL,
    entity_type TEXT NOT NULL,
    entity_id TEXT,
    local_uuid TEXT,
    operation TEXT NOT NULL,
    payload_enc TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'pending',
    retry_count INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    synced_at TEXT
);
CREATE INDEX IF NOT EXISTS idx_outbox_pending ON sync_outbox(tenant_id, status);
CREATE TABLE IF NOT EXISTS lan_operation_ids (
    tenant_id TEXT NOT NULL,
    op_id TEXT NOT NULL,
    seq INTEGER NOT NULL DEFAULT 0,
    seen_at TEXT NOT NULL,
    PRIMARY KEY (tenant_id, op_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS idx_lan_op_seen ON lan_operation_ids(tenant_id, seen_at);
CREATE TABLE IF NOT EXISTS lan_phone_operation_ids (
    tenant_id TEXT NOT NULL,
    op_id TEXT NOT NULL,
    seq INTEGER NOT NULL DEFAULT 0,
    seen_at TEXT NOT NULL,
    PRIMARY KEY (tenant_id, op_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS idx_lan_phone_op_seen ON lan_phone_operation_ids(tenant_id, seen_at);
CREATE TABLE IF NOT EXISTS z_reports (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    z_seq INTEGER NOT NULL,
    z_number TEXT NOT NULL,
    period_start TEXT NOT NULL,
    period_end TEXT NOT NULL,
    closed_by TEXT NOT NULL,
    currency TEXT NOT NULL DEFAULT 'KES',
    payload_enc TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_z_reports_tenant ON z_reports(tenant_id, z_seq DESC);
CREATE TABLE IF NOT EXISTS campaigns (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    title TEXT NOT NULL,
    channel TEXT NOT NULL DEFAULT 'sms',
    audience TEXT NOT NULL DEFAULT 'all',
    message_enc TEXT NOT NULL,
    total_recipients INTEGER NOT NULL DEFAULT 0,
    delivered_count INTEGER NOT NULL DEFAULT 0,
    failed_count INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'sent',
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_campaigns_tenant ON campaigns(tenant_id, created_at DESC);
CREATE TABLE IF NOT EXISTS customer_feedback (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    customer_id TEXT DEFAULT '',
    channel TEXT NOT NULL DEFAULT 'sms',
    direction TEXT NOT NULL DEFAULT 'inbound',
    sentiment TEXT NOT NULL DEFAULT 'neutral',
    rating INTEGER NOT NULL DEFAULT 5,
    payload_enc TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_feedback_tenant ON customer_feedback(tenant_id, created_at DESC);
CREATE TABLE IF NOT EXISTS ledger_accounts (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    code TEXT NOT NULL,
    name TEXT NOT NULL,
    account_type TEXT NOT NULL,
    sub_type TEXT NOT NULL DEFAULT '',
    currency TEXT NOT NULL DEFAULT 'KES',
    opening_balance REAL NOT NULL DEFAULT 0,
    reconciled_balance REAL NOT NULL DEFAULT 0,
    last_reconciled_date TEXT DEFAULT '',
    is_system INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_coa_tenant ON ledger_accounts(tenant_id, code ASC);
CREATE TABLE IF NOT EXISTS vendors (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    name TEXT NOT NULL,
    contact_person TEXT DEFAULT '',
    phone_enc TEXT DEFAULT '',
    email_enc TEXT DEFAULT '',
    tax_id_enc TEXT DEFAULT '',
    payment_terms TEXT NOT NULL DEFAULT 'Net 30',
    default_expense_code TEXT NOT NULL DEFAULT '5000',
    opening_balance REAL NOT NULL DEFAULT 0,
    notes_enc TEXT DEFAULT '',
    updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_vendors_tenant ON vendors(tenant_id);
CREATE TABLE IF NOT EXISTS expenses_bills (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    record_type TEXT NOT NULL DEFAULT 'expense',
    ref_number TEXT NOT NULL,
    vendor_id TEXT DEFAULT '',
    vendor_name TEXT DEFAULT '',
    expense_account_code TEXT NOT NULL DEFAULT '6000',
    expense_account_name TEXT DEFAULT '',
    paid_from_account_code TEXT NOT NULL DEFAULT '1000',
    payment_method TEXT NOT NULL DEFAULT 'Cash',
    status TEXT NOT NULL DEFAULT 'paid',
    currency TEXT NOT NULL DEFAULT 'KES',
    subtotal REAL NOT NULL DEFAULT 0,
    tax_amount REAL NOT NULL DEFAULT 0,
    total_amount REAL NOT NULL DEFAULT 0,
    amount_paid REAL NOT NULL DEFAULT 0,
    expense_date TEXT NOT NULL,
    due_date TEXT DEFAULT '',
    notes_enc TEXT DEFAULT '',
    is_reconciled INTEGER NOT NULL DEFAULT 0,
    updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_exp_tenant_date ON expenses_bills(tenant_id, expense_date DESC);
CREATE TABLE IF NOT EXISTS bill_payments (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    bill_id TEXT NOT NULL,
    payment_date TEXT NOT NULL,
    amount REAL NOT NULL DEFAULT 0,
    account_code TEXT NOT NULL,
    payment_method TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_bill_payments_bill ON bill_payments(tenant_id, bill_id);
CREATE TABLE IF NOT EXISTS journal_entries (
    id TEXT PRIMARY KEY NOT NULL,
    tenant_id TEXT NOT NULL,
    entry_number TEXT NOT NULL,
    entry_date TEXT NOT NULL,
    memo_enc TEXT DEFAULT '',
    source TEXT NOT NULL DEFAULT 'manual',
    lines_enc TEXT NOT NULL,
    total_debit REAL NOT NULL DEFAULT 0,
    total_credit REAL NOT NULL DEFAULT 0,
    is_reconciled INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_jrn_tenant_date ON journal_entries(tenant_id, entry_date DESC);
)SQL";

constexpr const char *kColumnAdditions[] = {
    "ALTER TABLE staff_members ADD COLUMN role_id TEXT DEFAULT '';",
    "ALTER TABLE staff_members ADD COLUMN role_name TEXT DEFAULT '';",
    "ALTER TABLE staff_members ADD COLUMN email_enc TEXT DEFAULT '';",
    "ALTER TABLE staff_members ADD COLUMN national_id_enc TEXT DEFAULT '';",
    "ALTER TABLE staff_members ADD COLUMN blood_group TEXT DEFAULT '';",
    "ALTER TABLE staff_members ADD COLUMN emergency_contact_enc TEXT DEFAULT '';",
    "ALTER TABLE staff_members ADD COLUMN branch_location TEXT DEFAULT '';",
    "ALTER TABLE staff_members ADD COLUMN join_date TEXT DEFAULT '';",
    "ALTER TABLE staff_members ADD COLUMN card_expiry_date TEXT DEFAULT '';",
    "ALTER TABLE staff_members ADD COLUMN photo_b64 TEXT DEFAULT '';",
    "ALTER TABLE staff_members ADD COLUMN card_serial TEXT DEFAULT '';",
    "ALTER TABLE staff_members ADD COLUMN card_version INTEGER NOT NULL DEFAULT 1;",
    "ALTER TABLE staff_members ADD COLUMN card_revoked INTEGER NOT NULL DEFAULT 0;",
    "ALTER TABLE staff_members ADD COLUMN login_pin_hash TEXT DEFAULT '';",
    "ALTER TABLE staff_members ADD COLUMN commission_rate REAL NOT NULL DEFAULT 0;",
    "ALTER TABLE inventory_items ADD COLUMN image_data TEXT DEFAULT '';",
    "ALTER TABLE inventory_items ADD COLUMN wholesale_price REAL NOT NULL DEFAULT 0;",
    "ALTER TABLE inventory_items ADD COLUMN wholesale_min_qty REAL NOT NULL DEFAULT 0;",
    "ALTER TABLE inventory_items ADD COLUMN batch_number TEXT NOT NULL DEFAULT '';",
    "ALTER TABLE inventory_items ADD COLUMN expiry_date TEXT NOT NULL DEFAULT '';",
    "ALTER TABLE inventory_items ADD COLUMN variants_json TEXT NOT NULL DEFAULT '[]';",
    "ALTER TABLE inventory_items ADD COLUMN track_serials INTEGER NOT NULL DEFAULT 0;",
    "ALTER TABLE inventory_items ADD COLUMN warranty_months INTEGER NOT NULL DEFAULT 0;",
    "ALTER TABLE inventory_items ADD COLUMN bom_json TEXT NOT NULL DEFAULT '[]';",
    "ALTER TABLE inventory_categories ADD COLUMN parent_id TEXT NOT NULL DEFAULT '';",
    "ALTER TABLE customers ADD COLUMN credit_limit REAL NOT NULL DEFAULT 0;",
    "ALTER TABLE customers ADD COLUMN loyalty_points INTEGER NOT NULL DEFAULT 0;",
    "ALTER TABLE customers ADD COLUMN opening_debt REAL NOT NULL DEFAULT 0;",
    "ALTER TABLE documents ADD COLUMN customer_id TEXT NOT NULL DEFAULT '';",
    "ALTER TABLE documents ADD COLUMN source_doc_id TEXT NOT NULL DEFAULT '';",
    "ALTER TABLE documents ADD COLUMN amount_paid REAL NOT NULL DEFAULT 0;",
    "ALTER TABLE documents ADD COLUMN deferred_schedule_id TEXT NOT NULL DEFAULT '';",
    "ALTER TABLE documents ADD COLUMN account_phone_key TEXT NOT NULL DEFAULT '';",
    "ALTER TABLE documents ADD COLUMN account_name_key TEXT NOT NULL DEFAULT '';",
    "ALTER TABLE documents ADD COLUMN debt_repayment INTEGER NOT NULL DEFAULT 0;",
    "ALTER TABLE documents ADD COLUMN account_credit TEXT NOT NULL DEFAULT '';",
    "ALTER TABLE documents ADD COLUMN wallet_deposit INTEGER NOT NULL DEFAULT 0;",
    "ALTER TABLE documents ADD COLUMN deposit_part REAL NOT NULL DEFAULT 0;",
    "ALTER TABLE documents ADD COLUMN cost_total REAL NOT NULL DEFAULT 0;",
    "ALTER TABLE documents ADD COLUMN split_legs TEXT NOT NULL DEFAULT '';",
    "ALTER TABLE documents ADD COLUMN refund_method TEXT NOT NULL DEFAULT '';",
    "ALTER TABLE documents ADD COLUMN fiscal_signed INTEGER NOT NULL DEFAULT 0;",
    "ALTER TABLE documents ADD COLUMN others_part REAL NOT NULL DEFAULT 0;",
};

// Indexes added after the first release. An old file whose rows break a unique
// index (duplicates made before it existed) still opens; the index is simply
// missing there.
constexpr const char *kLaterIndexes[] = {
    // The documents whose money came in more than one tender, with the legs
    // the books post and the method their running totals count them under
    // (it replaces an older index of the split sales without the method).
    "DROP INDEX IF EXISTS idx_docs_split_legs;",
    "CREATE INDEX IF NOT EXISTS idx_docs_tender_legs ON documents(tenant_id, doc_type, status, "
    "deferred_schedule_id, grand_total, amount_paid, payment_method, split_legs) WHERE split_legs <> '';",
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_docs_tenant_number ON documents(tenant_id, doc_number);",
    "CREATE INDEX IF NOT EXISTS idx_docs_number_seq ON documents(tenant_id, substr(doc_number, 1, "
    "instr(doc_number, '-') - 1), CAST(substr(doc_number, length(rtrim(doc_number, '0123456789')) + 1) AS "
    "INTEGER));",
    "CREATE INDEX IF NOT EXISTS idx_docs_local_uuid ON documents(tenant_id, local_uuid);",
    "CREATE INDEX IF NOT EXISTS idx_docs_tenant_updated ON documents(tenant_id, updated_at);",
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_z_reports_number ON z_reports(tenant_id, z_number);",
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_jrn_tenant_number ON journal_entries(tenant_id, entry_number);",
    "CREATE INDEX IF NOT EXISTS idx_jrn_number_seq ON journal_entries(tenant_id, substr(entry_number, 1, "
    "instr(entry_number, '-') - 1), CAST(substr(entry_number, length(rtrim(entry_number, '0123456789')) + 1) "
    "AS INTEGER));",
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_exp_tenant_ref ON expenses_bills(tenant_id, ref_number);",
    "CREATE INDEX IF NOT EXISTS idx_items_sku ON inventory_items(tenant_id, sku);",
    // The products low on stock, by name: the overview lists them without
    // reading the catalogue.
    "CREATE INDEX IF NOT EXISTS idx_items_low_stock ON inventory_items(tenant_id, name) WHERE "
    SOLVANTA_LOW_STOCK_SQL ";",
    // The open invoices left owing next to nothing (see the condition).
    "CREATE INDEX IF NOT EXISTS idx_docs_owed_residue ON documents(tenant_id) WHERE " SOLVANTA_OWED_RESIDUE_SQL ";",
    // The shifts still open, newest first: asked before every sale, and few
    // however many shifts the register keeps.
    "CREATE INDEX IF NOT EXISTS idx_att_open ON attendances(tenant_id, check_in DESC) WHERE "
    SOLVANTA_OPEN_SHIFT_SQL ";",
    "CREATE INDEX IF NOT EXISTS idx_serials_folded ON product_serials(tenant_id, LOWER(serial_number));",
    // What the documents list shows and totals of every row, newest first:
    // its pages and a period's totals read this index alone, never the rows
    // with their sealed columns. Built once when an older vault first opens.
    "CREATE INDEX IF NOT EXISTS idx_docs_archive_rows ON documents(tenant_id, created_at, doc_type, status, "
    "grand_total, amount_paid, subtotal, tax_total, discount_amt, currency, doc_number, updated_at, "
    "fiscal_signed, id);",
    "CREATE INDEX IF NOT EXISTS idx_docs_tenant_type_date ON documents(tenant_id, doc_type, created_at);",
    "CREATE INDEX IF NOT EXISTS idx_docs_tenant_customer ON documents(tenant_id, customer_id, created_at);",
    // The balances sum the bills by their accounts and payment method: read
    // from this index alone, already in that order, not row by row.
    "CREATE INDEX IF NOT EXISTS idx_exp_posting ON expenses_bills(tenant_id, expense_account_code, "
    "paid_from_account_code, payment_method, status, total_amount, tax_amount, amount_paid, id);",
    "CREATE INDEX IF NOT EXISTS idx_docs_tenant_source ON documents(tenant_id, source_doc_id);",
    // The bills still owed, with what the suppliers' payables and the unpaid
    // figure sum: read from this index alone, by payee (the condition is the
    // readers' own term, word for word, so that SQLite uses it).
    "CREATE INDEX IF NOT EXISTS idx_exp_open ON expenses_bills(tenant_id, vendor_name, status, total_amount, "
    "amount_paid) WHERE status NOT IN ('paid', 'void');",
    // The takings that carry tax, newest first, with everything the tax
    // breakdown sums and lists: its tiles and its pages read this index
    // alone (the condition is the breakdown's own term, word for word, so
    // that SQLite uses it). Built once when an older vault first opens.
    "CREATE INDEX IF NOT EXISTS idx_docs_taxed_takings ON documents(tenant_id, created_at, doc_type, status, "
    "deferred_schedule_id, payment_method, grand_total, tax_total, subtotal, id) WHERE tax_total > 0.0001;",
    // The few receipts for money paid into customers' wallets, which the
    // figures take out of revenue.
    "CREATE INDEX IF NOT EXISTS idx_docs_wallet_deposits ON documents(tenant_id, payment_method) WHERE "
    "wallet_deposit <> 0;",
    // The few receipts that repay an opening debt, which the books take out
    // of revenue: read from this index alone, not from every receipt.
    "CREATE INDEX IF NOT EXISTS idx_docs_debt_repayments ON documents(tenant_id, doc_type, status, "
    "deferred_schedule_id, grand_total, tax_total) WHERE debt_repayment <> 0;",
    // The documents naming no customer id, by the phone and name digests an
    // account finds them by (partial: a till sale names its customer's id).
    "CREATE INDEX IF NOT EXISTS idx_docs_holder_phone ON documents(tenant_id, account_phone_key) WHERE "
    "customer_id = '' AND account_phone_key <> '';",
    "CREATE INDEX IF NOT EXISTS idx_docs_holder_name ON documents(tenant_id, account_name_key) WHERE "
    "customer_id = '' AND account_name_key <> '';",
    // What a customer, or every customer, still owes, read from this index
    // alone: the documents that can leave something owed (the condition is
    // the one the documents' owner reads them by, word for word, so that
    // SQLite uses it).
    // (It replaces an older index without the refund's method, which tells
    // what a credit note left on the account.)
    "DROP INDEX IF EXISTS idx_docs_account_open;",
    "CREATE INDEX IF NOT EXISTS idx_docs_account_owed ON documents(tenant_id, customer_id, account_phone_key, "
    "account_name_key, doc_type, status, debt_repayment, grand_total, amount_paid, account_credit, "
    "refund_method) WHERE "
    "doc_type = 'credit_note' OR (doc_type = 'receipt' AND debt_repayment <> 0) OR (doc_type <> 'receipt' "
    "AND status <> 'paid');",
};

// The documents' running totals by business, kind, status, payment method and
// deferral, which the ledger's figures read instead of every document. The
// triggers keep them in the transaction of every write to `documents`,
// whoever makes it; amounts are kept in whole thousandths so that adding and
// taking away never drifts. Per document, the paid part is what is recorded
// as paid (at most the total) and the owed part the rest, each counted only
// above 0.001; beside them the cost of the goods the documents sold, the
// refundable deposits they hold and the part of them no sales figure counts
// (SOLVANTA_UNSOLD_PART: a wallet top-up whole, a deposit, another party's
// money). Built from the documents once when the table is new.
#define SOLVANTA_TOTALS_KEY(row)                                                                              \
    row ".tenant_id, " row ".doc_type, " row ".status, COALESCE(" row ".payment_method, ''), "                 \
        "COALESCE(" row ".deferred_schedule_id, '') <> ''"
#define SOLVANTA_TOTALS_MATCH(row)                                                                            \
    "tenant_id = " row ".tenant_id AND doc_type = " row ".doc_type AND status = " row ".status "              \
    "AND payment_method = COALESCE(" row ".payment_method, '') "                                              \
    "AND deferred = (COALESCE(" row ".deferred_schedule_id, '') <> '')"
#define SOLVANTA_THOUSANDTHS(x) "CAST(ROUND((" x ") * 1000) AS INTEGER)"
#define SOLVANTA_PAID(row) "MIN(" row ".amount_paid, " row ".grand_total)"
#define SOLVANTA_PAID_PART(row)                                                                               \
    "CASE WHEN " SOLVANTA_PAID(row) " > 0.001 THEN " SOLVANTA_THOUSANDTHS(SOLVANTA_PAID(row)) " ELSE 0 END"
#define SOLVANTA_OWED_PART(row)                                                                               \
    "CASE WHEN " row ".grand_total - " SOLVANTA_PAID(row) " > 0.001 THEN " SOLVANTA_THOUSANDTHS(              \
        row ".grand_total - " SOLVANTA_PAID(row)) " ELSE 0 END"
// The columns a document's part is added to, its key first, and that part
// over one row: what the trigger adds, and what a writer that sets the
// trigger aside reads back from each row it writes (RunningTotals.h), or
// works out in C++ from the values it bound (RunningTotalsAsWritten::addBound,
// expression for expression: a change here is made there too).
#define SOLVANTA_TOTALS_COLUMNS                                                                               \
    "tenant_id, doc_type, status, payment_method, deferred, doc_count, "                                      \
    "grand_total, tax_total, paid_part, owed_part, cost_part, deposit_part, unsold_part"
#define SOLVANTA_TOTALS_PART(row)                                                                             \
    SOLVANTA_TOTALS_KEY(row) ", 1, " SOLVANTA_THOUSANDTHS(row ".grand_total") ", "                            \
    SOLVANTA_THOUSANDTHS(row ".tax_total") ", " SOLVANTA_PAID_PART(row) ", " SOLVANTA_OWED_PART(row) ", "    \
    SOLVANTA_THOUSANDTHS(row ".cost_total") ", " SOLVANTA_THOUSANDTHS(row ".deposit_part") ", "              \
    SOLVANTA_THOUSANDTHS(SOLVANTA_UNSOLD_PART(row))
#define SOLVANTA_TOTALS_ADD(row)                                                                              \
    "INSERT INTO document_totals(" SOLVANTA_TOTALS_COLUMNS ") VALUES(" SOLVANTA_TOTALS_PART(row) ") "         \
    "ON CONFLICT(tenant_id, doc_type, status, payment_method, deferred) DO UPDATE SET "                       \
    "doc_count = doc_count + 1, grand_total = grand_total + excluded.grand_total, "                           \
    "tax_total = tax_total + excluded.tax_total, paid_part = paid_part + excluded.paid_part, "                \
    "owed_part = owed_part + excluded.owed_part, cost_part = cost_part + excluded.cost_part, "                \
    "deposit_part = deposit_part + excluded.deposit_part, unsold_part = unsold_part + excluded.unsold_part;"
#define SOLVANTA_TOTALS_TAKE(row)                                                                             \
    "UPDATE document_totals SET doc_count = doc_count - 1, "                                                  \
    "grand_total = grand_total - " SOLVANTA_THOUSANDTHS(row ".grand_total") ", "                              \
    "tax_total = tax_total - " SOLVANTA_THOUSANDTHS(row ".tax_total") ", "                                    \
    "paid_part = paid_part - (" SOLVANTA_PAID_PART(row) "), "                                                 \
    "owed_part = owed_part - (" SOLVANTA_OWED_PART(row) "), "                                                 \
    "cost_part = cost_part - " SOLVANTA_THOUSANDTHS(row ".cost_total") ", "                                   \
    "deposit_part = deposit_part - " SOLVANTA_THOUSANDTHS(row ".deposit_part") ", "                           \
    "unsold_part = unsold_part - " SOLVANTA_THOUSANDTHS(SOLVANTA_UNSOLD_PART(row)) " WHERE "                  \
    SOLVANTA_TOTALS_MATCH(row) ";"                                                                            \
    "DELETE FROM document_totals WHERE " SOLVANTA_TOTALS_MATCH(row) " AND doc_count <= 0;"

constexpr const char *kDocumentTotals[] = {
    "CREATE TABLE IF NOT EXISTS document_totals (tenant_id TEXT NOT NULL, doc_type TEXT NOT NULL, "
    "status TEXT NOT NULL, payment_method TEXT NOT NULL, deferred INTEGER NOT NULL, "
    "doc_count INTEGER NOT NULL DEFAULT 0, grand_total INTEGER NOT NULL DEFAULT 0, "
    "tax_total INTEGER NOT NULL DEFAULT 0, paid_part INTEGER NOT NULL DEFAULT 0, "
    "owed_part INTEGER NOT NULL DEFAULT 0, cost_part INTEGER NOT NULL DEFAULT 0, "
    "deposit_part INTEGER NOT NULL DEFAULT 0, unsold_part INTEGER NOT NULL DEFAULT 0, "
    "PRIMARY KEY (tenant_id, doc_type, status, payment_method, deferred)) WITHOUT ROWID;",
    "CREATE TRIGGER IF NOT EXISTS document_totals_insert AFTER INSERT ON documents BEGIN " SOLVANTA_TOTALS_ADD(
        "NEW") " END;",
    "CREATE TRIGGER IF NOT EXISTS document_totals_delete AFTER DELETE ON documents BEGIN " SOLVANTA_TOTALS_TAKE(
        "OLD") " END;",
    "CREATE TRIGGER IF NOT EXISTS document_totals_update AFTER UPDATE OF tenant_id, doc_type, status, "
    "payment_method, deferred_schedule_id, grand_total, tax_total, amount_paid, cost_total, "
    SOLVANTA_SALES_RULE_COLUMNS " ON documents "
    "BEGIN " SOLVANTA_TOTALS_TAKE("OLD") " " SOLVANTA_TOTALS_ADD("NEW") " END;",
};

// The totals of the documents `which` picks (a condition over "d").
#define SOLVANTA_TOTALS_FILL(which)                                                                           \
    "INSERT INTO document_totals(tenant_id, doc_type, status, payment_method, deferred, doc_count, grand_total, " \
    "tax_total, paid_part, owed_part, cost_part, deposit_part, unsold_part) SELECT " SOLVANTA_TOTALS_KEY("d")    \
    ", COUNT(*), SUM(" SOLVANTA_THOUSANDTHS("d.grand_total") "), SUM(" SOLVANTA_THOUSANDTHS("d.tax_total") "), "  \
    "SUM(" SOLVANTA_PAID_PART("d") "), SUM(" SOLVANTA_OWED_PART("d") "), "                                       \
    "SUM(" SOLVANTA_THOUSANDTHS("d.cost_total") "), SUM(" SOLVANTA_THOUSANDTHS("d.deposit_part") "), "            \
    "SUM(" SOLVANTA_THOUSANDTHS(SOLVANTA_UNSOLD_PART("d")) ") "                                                  \
    "FROM documents d WHERE " which " GROUP BY 1, 2, 3, 4, 5;"

// The back-fill of a new (empty) totals table from the documents; run only
// when the table holds no row, so a start with totals in place reads nothing.
constexpr const char *kDocumentTotalsBackfill = SOLVANTA_TOTALS_FILL("NOT EXISTS (SELECT 1 FROM document_totals)");
// The totals of one business (and of none) made again, once its own are emptied.
constexpr const char *kDocumentTotalsRefill = SOLVANTA_TOTALS_FILL("d.tenant_id IN (?1, '')");
// Every document counts; its part, over the row as "documents".
constexpr char kDocumentTotalsPart[] = "1, " SOLVANTA_TOTALS_PART("documents");
constexpr char kDocumentTotalsColumns[] = SOLVANTA_TOTALS_COLUMNS;

#undef SOLVANTA_TOTALS_FILL

#undef SOLVANTA_TOTALS_KEY
#undef SOLVANTA_TOTALS_MATCH
#undef SOLVANTA_THOUSANDTHS
#undef SOLVANTA_PAID
#undef SOLVANTA_PAID_PART
#undef SOLVANTA_OWED_PART
#undef SOLVANTA_TOTALS_ADD
#undef SOLVANTA_TOTALS_COLUMNS
#undef SOLVANTA_TOTALS_PART
#undef SOLVANTA_TOTALS_TAKE

} // namespace

RunningTotalsTable documentTotalsTable()
{
    return {"document_totals", kDocumentTotals, kDocumentTotalsRefill, kDocumentTotalsColumns, 5, kDocumentTotalsPart};
}

namespace {

// A phone's operation ids an earlier build filed among the terminals' (a
// phone's has no sequence number) move to the phones' own table. Looked for
// first: the open of a vault that has none to move writes nothing, so its
// start never waits for the check of the file (a commit does).
void movePhoneOperationIds(sqlite3 *db)
{
    {
        SqlStatement filed(db, "SELECT EXISTS (SELECT 1 FROM lan_operation_ids WHERE seq = 0);");
        if (filed.step() != SQLITE_ROW || filed.int64(0) == 0) return;
    }
    // Taken from the terminals' only once they are in the phones' table.
    if (execSql(db, "INSERT OR IGNORE INTO lan_phone_operation_ids(tenant_id, op_id, seq, seen_at) "
                    "SELECT tenant_id, op_id, seq, seen_at FROM lan_operation_ids WHERE seq = 0;"))
        execSql(db, "DELETE FROM lan_operation_ids WHERE seq = 0;");
}

} // namespace

bool VaultCore::ensureSchema(QString *error)
{
    QMutexLocker lock(&m_mutex);
    if (!m_db) {
        if (error) *error = QStringLiteral("The vault is not open.");
        return false;
    }
    if (!execSql(m_db, kSchemaScript, error)) return false;
    for (const char *addition : kColumnAdditions) execSql(m_db, addition);
    if (!changestamps::ensureSchema(m_db, error)) return false;
    if (!stockmoves::ensureSchema(m_db, error)) return false;
    movePhoneOperationIds(m_db);
    for (const char *index : kLaterIndexes) execSql(m_db, index);
    {
        // Totals an older build kept lack the cost of goods, the deposits or
        // the part no sales figure counts: they are made again from the
        // documents.
        SqlStatement current(m_db, "SELECT cost_part, deposit_part, unsold_part FROM document_totals LIMIT 0;");
        if (!current.isValid()) {
            for (const char *drop : {"DROP TRIGGER IF EXISTS document_totals_insert;",
                                     "DROP TRIGGER IF EXISTS document_totals_delete;",
                                     "DROP TRIGGER IF EXISTS document_totals_update;",
                                     "DROP TABLE IF EXISTS document_totals;"})
                if (!execSql(m_db, drop, error)) return false;
        }
    }
    if (!dropTotalsOfAnOlderRule(m_db, error)) return false;
    for (const char *totals : kDocumentTotals)
        if (!execSql(m_db, totals, error)) return false;
    if (!ensureTaxedTakingsTotals(m_db, error)) return false;
    if (!ensureTakingsQuarters(m_db, error)) return false;
    if (!replaceTotalsTriggersOfAnOlderForm(m_db, error)) return false;
    // Empty totals are made again from the documents; a shop without any has
    // nothing to make, and the open then writes nothing.
    SqlStatement filled(m_db, "SELECT EXISTS (SELECT 1 FROM document_totals), EXISTS (SELECT 1 FROM documents);");
    if (filled.step() != SQLITE_ROW) {
        if (error) *error = filled.errorText();
        return false;
    }
    if (filled.int64(0) == 0 && filled.int64(1) != 0) return execSql(m_db, kDocumentTotalsBackfill, error);
    return true;
}

} // namespace solvanta
