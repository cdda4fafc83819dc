// The customers, documents and bills an import found, held compactly until
// the commit, as the products are: a 100,000-row export of sales and bills as
// full records (twenty heap strings each) takes tens of times the file's size.
// A row keeps its id as 16 bytes, its texts as references into the pool (a
// customer, a date or a status met a thousand times costs its bytes once)
// and its figures as they are; the record is made anew on each read. A
// record with something a row does not hold (an id that is no plain UUID,
// several lines, serials) is kept whole.
#pragma once

#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/ImportItemList.h"
#include "records/Parties.h"

#include <QString>
#include <QUuid>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <tuple>
#include <type_traits>
#include <vector>

namespace solvanta {

template <typename Layout>
class ImportRecordList {
public:
    using Record = typename Layout::Record;
    using value_type = Record;
    using const_iterator = ImportListIterator<ImportRecordList, Record>;

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    void clear() { *this = ImportRecordList(); }
    // Storage grows in small blocks, so there is nothing to reserve.
    void reserve(std::size_t) {}

    void push_back(const Record &record)
    {
        const QUuid id = plainUuid(record.id);
        if (id.isNull() || !Layout::fits(record)) {
            Row row{};
            row.flags = kWhole;
            row.texts[0] = Ref(m_whole.size());
            m_rows.push_back(row);
            m_whole.push_back(record);
            return;
        }
        Row row{};
        row.id = id;
        Packer packer{m_texts, row};
        Layout::fields(packer, record);
        m_rows.push_back(row);
    }

    Record operator[](std::size_t at) const
    {
        const Row &row = m_rows[at];
        if (row.flags & kWhole) return m_whole[row.texts[0]];
        Record record;
        record.id = row.id.toString(QUuid::WithoutBraces);
        Unpacker unpacker{m_texts, row};
        Layout::fields(unpacker, record);
        return record;
    }
    Record at(std::size_t i) const { return (*this)[i]; }
    Record front() const { return (*this)[0]; }
    Record back() const { return (*this)[size() - 1]; }

    // Keeps the first `count` records; the texts stay in the pool.
    void truncate(std::size_t count)
    {
        if (count >= m_rows.size()) return;
        std::size_t wholeKept = m_whole.size();
        for (std::size_t i = count; i < m_rows.size(); ++i)
            if (m_rows[i].flags & kWhole) wholeKept = std::min<std::size_t>(wholeKept, m_rows[i].texts[0]);
        m_rows.resize(count);
        m_whole.resize(wholeKept);
    }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_rows.size()}; }

    ImportTextPool &texts() { return m_texts; }
    const ImportTextPool &texts() const { return m_texts; }

private:
    using Ref = ImportTextPool::Ref;
    static constexpr std::uint32_t kWhole = 0x80000000u; // kept in m_whole at texts[0]

    struct Row {
        QUuid id;
        std::array<Ref, Layout::kTexts> texts;
        std::array<double, Layout::kNumbers> numbers;
        std::uint32_t flags;
    };
    static_assert(Layout::kFlags < 31, "the flags share a word with the whole-record mark");

    // An id the row can hold: a UUID written in the one form it is read back in.
    static QUuid plainUuid(const QString &id)
    {
        if (id.size() != 36) return {};
        const QUuid uuid = QUuid::fromString(id);
        return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces) == id ? uuid : QUuid();
    }

    // Both walk a record's fields in the one order the layout gives.
    struct Packer {
        ImportTextPool &pool;
        Row &row;
        std::size_t t = 0, n = 0;
        int f = 0;
        void text(const QString &s) { row.texts[t++] = pool.intern(s); }
        void number(double v) { row.numbers[n++] = v; }
        void flag(bool b) { row.flags |= std::uint32_t(b) << f++; }
        // A copy of another field, or null (the layout's fits() allows no other).
        void twin(const QString &copy, const QString &of) { flag(!copy.isNull() && copy == of); }
    };
    struct Unpacker {
        const ImportTextPool &pool;
        const Row &row;
        std::size_t t = 0, n = 0;
        int f = 0;
        void text(QString &s) { s = pool.text(row.texts[t++]); }
        void number(double &v) { v = row.numbers[n++]; }
        void flag(bool &b) { b = (row.flags >> f++) & 1u; }
        void twin(QString &copy, const QString &of)
        {
            bool same = false;
            flag(same);
            copy = same ? of : QString();
        }
    };

    ImportTextPool m_texts;
    std::deque<Row> m_rows;
    std::vector<Record> m_whole;
};

// A document of one plain line, as the spreadsheet and IIF readers make.
struct ImportDocumentLayout {
    using Record = FinancialDocument;
    static constexpr std::size_t kTexts = 18, kNumbers = 9, kFlags = 2;
    // A field added to the record must be placed below before it can be kept.
    static_assert(std::tuple_size_v<std::remove_cv_t<decltype(recordFields<FinancialDocument>)>> == 21);
    static_assert(std::tuple_size_v<std::remove_cv_t<decltype(recordFields<DocumentLineItem>)>> == 12);

    static bool fits(const FinancialDocument &d);
    template <typename V, typename R>
    static void fields(V &v, R &d)
    {
        v.text(d.tenant_id);
        v.text(d.doc_type);
        v.text(d.doc_number);
        v.text(d.status);
        v.text(d.currency);
        v.text(d.customer_name);
        v.text(d.customer_phone);
        v.text(d.customer_email);
        v.text(d.payment_method);
        v.text(d.notes);
        v.text(d.created_at);
        v.text(d.updated_at);
        v.text(d.metadata);
        v.number(d.subtotal);
        v.number(d.tax_total);
        v.number(d.discount_amt);
        v.number(d.grand_total);
        v.flag(d.is_synced);
        v.twin(d.local_uuid, d.id);
        if constexpr (!std::is_const_v<R>) d.line_items.resize(1);
        auto &line = d.line_items[0];
        v.text(line.item_id);
        v.text(line.variant_id);
        v.text(line.name);
        v.text(line.unit);
        v.text(line.warranty_expires_at);
        v.number(line.qty);
        v.number(line.unit_price);
        v.number(line.discount_percent);
        v.number(line.tax_rate);
        v.number(line.unit_cost);
    }
};

struct ImportBillLayout {
    using Record = ExpenseBill;
    static constexpr std::size_t kTexts = 15, kNumbers = 4, kFlags = 1;
    static_assert(std::tuple_size_v<std::remove_cv_t<decltype(recordFields<ExpenseBill>)>> == 21);

    static bool fits(const ExpenseBill &) { return true; }
    template <typename V, typename R>
    static void fields(V &v, R &b)
    {
        v.text(b.tenant_id);
        v.text(b.record_type);
        v.text(b.ref_number);
        v.text(b.vendor_id);
        v.text(b.vendor_name);
        v.text(b.expense_account_code);
        v.text(b.expense_account_name);
        v.text(b.paid_from_account_code);
        v.text(b.payment_method);
        v.text(b.status);
        v.text(b.currency);
        v.text(b.expense_date);
        v.text(b.due_date);
        v.text(b.notes);
        v.text(b.updated_at);
        v.number(b.subtotal);
        v.number(b.tax_amount);
        v.number(b.total_amount);
        v.number(b.amount_paid);
        v.flag(b.is_reconciled);
    }
};

// A customer as the readers make it: no points of its own yet.
struct ImportCustomerLayout {
    using Record = Customer;
    static constexpr std::size_t kTexts = 9, kNumbers = 3, kFlags = 0;
    static_assert(std::tuple_size_v<std::remove_cv_t<decltype(recordFields<Customer>)>> == 14);

    static bool fits(const Customer &c) { return c.loyalty_points == 0; }
    template <typename V, typename R>
    static void fields(V &v, R &c)
    {
        v.text(c.tenant_id);
        v.text(c.name);
        v.text(c.phone);
        v.text(c.email);
        v.text(c.tax_id);
        v.text(c.bank_account);
        v.text(c.vehicle_no);
        v.text(c.lpo_no);
        v.text(c.price_tier);
        v.number(c.credit_limit);
        v.number(c.opening_debt);
        v.number(c.discount_pct);
    }
};

using ImportCustomerList = ImportRecordList<ImportCustomerLayout>;
using ImportDocumentList = ImportRecordList<ImportDocumentLayout>;
using ImportBillList = ImportRecordList<ImportBillLayout>;

} // namespace solvanta
