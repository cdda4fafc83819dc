// The compact lists an import keeps its customers, documents and bills in: every record
// reads back as it was given, field by field and null texts staying null,
// whether the list packs it or keeps it whole; records come back in the order
// given; cutting a list back leaves the right ones, also across whole records.
#include "records/ImportTransactionLists.h"

#include <QTest>
#include <QUuid>

#include <algorithm>
#include <limits>

using namespace solvanta;

// Round-trips documents, bills and customers through their import lists. Builder functions make a
// plain record of each kind, and the data rows change a few fields at a time to reach the edge
// cases. Each record is compared with == and then through a list of null flags gathered from its
// field table, since equality alone would let a null text turn into an empty one. A last test
// walks a document list with iterators, cuts it back and fills it again next to a plain vector
// that has to stay equal. The metatype declarations let whole records travel as test data.
Q_DECLARE_METATYPE(solvanta::FinancialDocument)
Q_DECLARE_METATYPE(solvanta::ExpenseBill)
Q_DECLARE_METATYPE(solvanta::Customer)

namespace {

// Lower case with dashes and no braces, 36 characters. The rows with odd ids depart from exactly
// this form.
QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A sale as the spreadsheet mapping makes one.
FinancialDocument mappedSale(const QString &number, const QString &customer, double amount)
{
    FinancialDocument d;
    // Both ids are the same text in a plain sale. The row "a local id of its own" breaks this on
    // purpose.
    d.id = d.local_uuid = uuid();
    d.doc_type = QStringLiteral("invoice");
    d.doc_number = number;
    d.status = QStringLiteral("partial");
    d.customer_name = customer;
    d.payment_method = QStringLiteral("Bank Transfer");
    d.notes = QStringLiteral("Cement and paint");
    d.created_at = QStringLiteral("2025-03-14T10:00:00Z");
    // Held as raw JSON text, so it has to come back character for character.
    d.metadata = QStringLiteral("{\"amount_paid\":50}");
    DocumentLineItem line;
    // The line's name repeats the notes, so one text occurs in two places of the record.
    line.name = d.notes;
    line.unit_price = amount;
    line.tax_rate = 0;
    d.line_items = {line};
    d.subtotal = d.grand_total = amount;
    return d;
}

ExpenseBill mappedBill(const QString &number, const QString &vendor, double amount)
{
    ExpenseBill b;
    b.id = uuid();
    b.record_type = QStringLiteral("bill");
    b.ref_number = number;
    b.vendor_name = vendor;
    b.expense_account_code = QStringLiteral("6100");
    b.expense_account_name = QStringLiteral("Utilities");
    b.paid_from_account_code = QStringLiteral("1010");
    b.status = QStringLiteral("partial");
    b.subtotal = b.total_amount = amount;
    // A bill of 4200 is half paid with 2100, which fits the status "partial".
    b.amount_paid = amount / 2;
    b.expense_date = QStringLiteral("2024-02-28");
    b.due_date = QStringLiteral("2024-03-29");
    b.notes = QStringLiteral("Power for February");
    return b;
}

Customer mappedCustomer(const QString &name)
{
    Customer c;
    c.id = uuid();
    c.name = name;
    c.phone = QStringLiteral("+254711204118");
    c.email = QStringLiteral("accounts@amani.example");
    return c;
}

// The record's == takes a null text for an empty one; the commit does not
// always (a null is stored as NULL), so nullness is compared as well.
template <typename Record>
QList<bool> nullness(const Record &r);

// As a plain function this wins over the catch-all template below when a field is a QString, so
// each text adds one flag.
void nullnessOf(QList<bool> &out, const QString &s) { out.append(s.isNull()); }
// Appending a list to a list joins them, so the flags of all lines follow flat in line order. The
// declaration of nullness above is needed because this calls it before its body appears.
void nullnessOf(QList<bool> &out, const QList<DocumentLineItem> &lines)
{
    for (const DocumentLineItem &line : lines) out.append(nullness(line));
}
// Catches the remaining field types, such as numbers and flags, and adds nothing for them.
template <typename Other>
void nullnessOf(QList<bool> &, const Other &)
{
}

template <typename Record>
QList<bool> nullness(const Record &r)
{
    QList<bool> out;
    // Walks the record's field table from left to right and reads each field through its member
    // pointer. The flags thus come in table order, and two results can be compared position by
    // position. A document with two lines gives more flags than one with a single line, so a lost
    // line shows as well.
    std::apply([&](const auto &...field) { (nullnessOf(out, r.*(field.member)), ...); }, recordFields<Record>);
    return out;
}

} // namespace

// Each slot whose name ends in _data fills a table, and the slot of the same name then runs once
// for every row in it.
class ImportTransactionListsTest : public QObject {
    Q_OBJECT

private slots:
    void documentsReadBackAsGiven_data()
    {
        QTest::addColumn<FinancialDocument>("document");
        QTest::addRow("a mapped sale") << mappedSale(QStringLiteral("D-17"), QStringLiteral("Customer 5, Nairobi"), 150.5);
        // The amount passed here lands in the line's unit price, the subtotal and the grand total
        // alike.
        FinancialDocument odd = mappedSale(QStringLiteral("Nº 7 — café"), QStringLiteral("Wanjiků 🧱"), -0.0);
        // The id remains a UUID while the local id is null, so the two can't be taken as equal for
        // this row.
        odd.local_uuid = QString(); // none
        odd.notes = QStringLiteral("");
        odd.metadata = QString();
        odd.customer_phone = QStringLiteral("+254700000001");
        odd.tenant_id = QStringLiteral("t-1");
        odd.is_synced = true;
        // This figure and the tiny discount below span nearly the whole range of a double. Held as
        // a float, the first would become infinite and the second zero.
        odd.tax_total = std::numeric_limits<double>::max();
        odd.discount_amt = 1e-300;
        odd.line_items[0].item_id = QStringLiteral("item-9");
        odd.line_items[0].qty = 2.75;
        odd.line_items[0].discount_percent = 12.5;
        // A null inside a line, which the null flags reach only by going down into the line items.
        odd.line_items[0].unit = QString();
        QTest::addRow("texts beyond ASCII, nulls and empties, extreme figures, no local id") << odd;
        FinancialDocument otherLocal = mappedSale(QStringLiteral("D-2"), QStringLiteral("Amani"), 10);
        otherLocal.local_uuid = uuid();
        QTest::addRow("a local id of its own") << otherLocal;
        FinancialDocument twoLines = mappedSale(QStringLiteral("D-3"), QStringLiteral("Amani"), 10);
        // The builder makes exactly one line, so this row and the next cover more than one line
        // and none.
        twoLines.line_items.append(twoLines.line_items.front());
        QTest::addRow("two lines") << twoLines;
        FinancialDocument noLines = mappedSale(QStringLiteral("D-4"), QStringLiteral("Amani"), 10);
        noLines.line_items.clear();
        QTest::addRow("no lines") << noLines;
        FinancialDocument serials = mappedSale(QStringLiteral("D-5"), QStringLiteral("Amani"), 10);
        serials.line_items[0].serial_numbers = {QStringLiteral("SN-1")};
        serials.line_items[0].warranty_months = 12;
        QTest::addRow("serials and a warranty") << serials;
        // Four forms that differ from the plain id: no UUID at all, a UUID in braces, one in upper
        // case, and null. A list that kept only the value of a UUID would give the second and
        // third back in lower case without braces, and the comparison would fail.
        for (const QString &id : {QStringLiteral("INV-1"), QUuid::createUuid().toString(),
                                  QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QString()}) {
            FinancialDocument d = mappedSale(QStringLiteral("D-6"), QStringLiteral("Amani"), 10);
            d.id = d.local_uuid = id;
            // The row name contains the id, so the names of the two UUID rows change from run to
            // run.
            QTest::addRow("id \"%s\"", qPrintable(id)) << d;
        }
    }
    void documentsReadBackAsGiven()
    {
        QFETCH(FinancialDocument, document);
        ImportDocumentList list;
        // Among plain neighbours, so a row read at the wrong place shows.
        const FinancialDocument before = mappedSale(QStringLiteral("D-0"), QStringLiteral("Before"), 1);
        const FinancialDocument after = mappedSale(QStringLiteral("D-99"), QStringLiteral("After"), 2);
        list.push_back(before);
        list.push_back(document);
        list.push_back(after);
        QCOMPARE(list.size(), std::size_t(3));
        QCOMPARE(list[0], before);
        QCOMPARE(list[1], document);
        // A null text that came back as empty would pass the comparison above, so this is the
        // check that catches it.
        QCOMPARE(nullness(list[1]), nullness(document));
        QCOMPARE(list[2], after);
        QCOMPARE(list[1].line_items.size(), document.line_items.size());
        // A copy of the list reads the same.
        const ImportDocumentList copy = list;
        // Reads the middle record, the one under test, because it is the one the copy could get
        // wrong if the list keeps it in a special way.
        QCOMPARE(copy.at(1), document);
    }

    void billsReadBackAsGiven_data()
    {
        QTest::addColumn<ExpenseBill>("bill");
        QTest::addRow("a mapped bill") << mappedBill(QStringLiteral("B-1"), QStringLiteral("Kenya Power"), 4200);
        ExpenseBill odd = mappedBill(QStringLiteral("Rechnung ß-9"), QStringLiteral("Ñandú Ltd 🧾"), 0.01);
        odd.vendor_id = QStringLiteral("v-7");
        // Empty here and null in the notes below, so one record holds both cases.
        odd.tenant_id = QStringLiteral("");
        odd.notes = QString();
        odd.updated_at = QStringLiteral("2024-03-01T08:00:00Z");
        odd.is_reconciled = true;
        odd.tax_amount = -0.0;
        QTest::addRow("texts beyond ASCII, nulls and empties, reconciled") << odd;
        ExpenseBill oddId = mappedBill(QStringLiteral("B-2"), QStringLiteral("KPLC"), 5);
        // Only the id departs from a plain bill, so a failure of this row points at how ids are
        // kept.
        oddId.id = QStringLiteral("bill-2");
        QTest::addRow("an id that is no UUID") << oddId;
    }
    void billsReadBackAsGiven()
    {
        QFETCH(ExpenseBill, bill);
        ImportBillList list;
        const ExpenseBill before = mappedBill(QStringLiteral("B-0"), QStringLiteral("Before"), 1);
        list.push_back(before);
        list.push_back(bill);
        QCOMPARE(list.size(), std::size_t(2));
        QCOMPARE(list[0], before);
        QCOMPARE(list[1], bill);
        QCOMPARE(nullness(list[1]), nullness(bill));
    }

    void customersReadBackAsGiven_data()
    {
        QTest::addColumn<Customer>("customer");
        QTest::addRow("a mapped customer") << mappedCustomer(QStringLiteral("Amani Hardware Ltd"));
        Customer odd = mappedCustomer(QStringLiteral("Wanjiků Café 🧱"));
        odd.tenant_id = QStringLiteral("t-1");
        odd.email = QString();
        odd.tax_id = QStringLiteral("");
        odd.bank_account = QStringLiteral("0110 2233");
        odd.vehicle_no = QStringLiteral("KDA 123X");
        odd.lpo_no = QStringLiteral("LPO-9");
        odd.credit_limit = 50000;
        odd.opening_debt = -0.0;
        odd.price_tier = QStringLiteral("distributor");
        odd.discount_pct = 7.5;
        QTest::addRow("texts beyond ASCII, nulls and empties, a tier and figures") << odd;
        Customer points = mappedCustomer(QStringLiteral("Baraka Stores"));
        // The other customers leave the points at their default, so this row alone shows whether a
        // figure set here survives.
        points.loyalty_points = 120;
        QTest::addRow("points of its own") << points;
        Customer oddId = mappedCustomer(QStringLiteral("Jo"));
        oddId.id = QStringLiteral("QB-CUST-7");
        QTest::addRow("an id that is no UUID") << oddId;
    }
    void customersReadBackAsGiven()
    {
        QFETCH(Customer, customer);
        ImportCustomerList list;
        const Customer before = mappedCustomer(QStringLiteral("Before"));
        const Customer after = mappedCustomer(QStringLiteral("After"));
        list.push_back(before);
        list.push_back(customer);
        list.push_back(after);
        QCOMPARE(list.size(), std::size_t(3));
        QCOMPARE(list[0], before);
        QCOMPARE(list[1], customer);
        QCOMPARE(nullness(list[1]), nullness(customer));
        QCOMPARE(list[2], after);
        // Drops the record under test and the one after it, so the cut is tried on every kind of
        // customer in the table. The first customer must then be the last one too.
        list.truncate(1);
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list.back(), before);
    }

    void walkedInOrderAndCutBack()
    {
        // Packed and whole records interleaved: every third is kept whole.
        std::vector<FinancialDocument> given;
        ImportDocumentList list;
        for (int i = 0; i < 40; ++i) {
            // Customer names repeat every seven records while numbers are all different, so shared
            // and single texts are mixed.
            FinancialDocument d = mappedSale(QStringLiteral("D-%1").arg(i), QStringLiteral("Customer %1").arg(i % 7), i);
            // An id such as "doc-3" is no UUID, and that is what makes these the whole records. Of
            // the 40, numbers 0, 3 and so on up to 39 are whole, 14 in all.
            if (i % 3 == 0) d.id = d.local_uuid = QStringLiteral("doc-%1").arg(i);
            given.push_back(d);
            list.push_back(d);
        }
        // With both ends given, std::equal also fails when the lengths differ, so a missing or
        // extra record is caught.
        QVERIFY(std::equal(list.begin(), list.end(), given.begin(), given.end()));
        QCOMPARE(list.end() - list.begin(), std::ptrdiff_t(given.size()));

        // Records 0 to 12 stay, with 0, 3, 6, 9 and 12 whole. Number 13, the first one dropped, is
        // packed.
        list.truncate(13); // the cut falls just after a whole one
        given.resize(13);
        QVERIFY(std::equal(list.begin(), list.end(), given.begin(), given.end()));
        // What comes after the cut takes the place of what was dropped.
        for (int i = 0; i < 5; ++i) {
            FinancialDocument d = mappedSale(QStringLiteral("E-%1").arg(i), QStringLiteral("Later"), 100 + i);
            // Records later-0, later-2 and later-4 are whole. The first of them directly follows
            // doc-12, so two whole records now stand side by side, which the first filling never
            // had.
            if (i % 2 == 0) d.id = d.local_uuid = QStringLiteral("later-%1").arg(i);
            given.push_back(d);
            list.push_back(d);
        }
        QVERIFY(std::equal(list.begin(), list.end(), given.begin(), given.end()));
        // After the refill the list holds 13 + 5 = 18 records, and the last one is whole.
        QCOMPARE(list.back(), given.back());

        list.truncate(list.size() + 1); // past the end: nothing changes
        QCOMPARE(list.size(), given.size());
        list.clear();
        QVERIFY(list.empty());
        // On an empty list both iterators must be equal, or a loop over it would read a record
        // that is not there.
        QVERIFY(list.begin() == list.end());
    }
};

// Runs the tests without a GUI application. The moc output is included below because the test
// class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(ImportTransactionListsTest)
#include "tst_importtransactionlists.moc"
