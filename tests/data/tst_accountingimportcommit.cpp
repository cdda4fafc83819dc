// Writing an import from other bookkeeping software into the books: all or
// nothing, twice without doubling, matched records keeping what the file does
// not carry, and the rights of the built-in roles.
#include "FaultVfs.h"
#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "data/interchange/AccountingImportJob.h"
#include "vault/TillHold.h"
#include "vault/WriteScope.h"
#include "records/AccountingImport.h"
#include "records/access/Permissions.h"
#include "records/access/StaffRole.h"

#include <QSignalSpy>
#include <QTest>
#include <QVariant>

using namespace solvanta;
using solvanta::test::FaultVfs;
using solvanta::test::FreshVault;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// What a shop's first export from QuickBooks holds: an account, a customer
// the shop already serves, a supplier, a product it stocks, an invoice
// numbered in the file, one numbered by the mapping, a bank-feed expense and
// a journal.
AccountingImportBundle shopExport()
{
    AccountingImportBundle b;
    LedgerAccount a;
    a.id = VaultCore::newUuid();
    a.code = QStringLiteral("1015");
    a.name = QStringLiteral("Equity Bank Current");
    a.account_type = QStringLiteral("Asset");
    a.sub_type = QStringLiteral("Bank");
    b.accounts.push_back(a);
    Customer c;
    c.id = VaultCore::newUuid();
    c.name = QStringLiteral("AMANI HARDWARE");
    c.phone = QStringLiteral("+254711204118");
    b.customers.push_back(c);
    Vendor v;
    v.id = VaultCore::newUuid();
    v.name = QStringLiteral("Rift Valley Wholesalers");
    v.phone = QStringLiteral("0733118902");
    b.vendors.push_back(v);
    InventoryItem p;
    p.id = VaultCore::newUuid();
    p.name = QStringLiteral("Bamburi Cement 50kg");
    p.sku = QStringLiteral("cem-50");
    p.unit_price = 870;
    // The file names the product and its price, and gives no quantity.
    b.items.push_back(p, ImportItemField::Sku | ImportItemField::Name | ImportItemField::Price);
    for (const char *number : {"INV-77", "QB-INV-1001"}) {
        FinancialDocument d;
        d.id = d.local_uuid = VaultCore::newUuid();
        d.doc_number = QString::fromLatin1(number);
        d.status = QStringLiteral("sent");
        d.customer_name = c.name;
        DocumentLineItem line;
        line.name = QStringLiteral("Cement");
        line.unit_price = 870;
        line.tax_rate = 0;
        d.line_items = {line};
        d.subtotal = d.grand_total = 870;
        d.created_at = QStringLiteral("2024-03-01T10:00:00Z");
        b.documents.push_back(d);
    }
    b.madeUpNumbers.insert(b.documents[1].id);
    // A new customer with an open balance: the mapping raises an invoice for it.
    Customer baraka;
    baraka.id = VaultCore::newUuid();
    baraka.name = QStringLiteral("Baraka Stores");
    b.customers.push_back(baraka);
    FinancialDocument balance;
    balance.id = balance.local_uuid = VaultCore::newUuid();
    balance.doc_number = QStringLiteral("QBO-BAL-1003");
    balance.status = QStringLiteral("sent");
    balance.customer_name = baraka.name;
    balance.notes = QStringLiteral("Opening balance imported from QuickBooks / Excel");
    balance.subtotal = balance.grand_total = 4000;
    b.documents.push_back(balance);
    b.madeUpNumbers.insert(balance.id);
    ExpenseBill e;
    e.id = VaultCore::newUuid();
    e.ref_number = QStringLiteral("QBO-00123456");
    e.vendor_name = QStringLiteral("KPLC");
    e.expense_account_code = QStringLiteral("6100");
    e.paid_from_account_code = QStringLiteral("1010");
    e.total_amount = e.subtotal = e.amount_paid = 250;
    e.expense_date = e.due_date = QStringLiteral("2024-01-05");
    b.bills.push_back(e);
    JournalEntry j;
    j.id = VaultCore::newUuid();
    j.entry_number = QStringLiteral("QBO-99");
    j.entry_date = QStringLiteral("2024-01-06");
    j.source = QStringLiteral("bank_feed");
    JournalLine debit;
    debit.account_code = QStringLiteral("1010");
    debit.debit = 1200;
    JournalLine credit;
    credit.account_code = QStringLiteral("4000");
    credit.credit = 1200;
    j.lines = {debit, credit};
    j.total_debit = j.total_credit = 1200;
    b.journals.push_back(j);
    return b;
}

struct Books {
    std::size_t accounts, customers, vendors, items, documents, bills, journals;
    bool operator==(const Books &o) const
    {
        return accounts == o.accounts && customers == o.customers && vendors == o.vendors && items == o.items &&
               documents == o.documents && bills == o.bills && journals == o.journals;
    }
};

Books books(VaultDatabase &vault)
{
    return {vault.listLedgerAccounts(kTenant, false).size(), vault.listCustomers(kTenant).size(),
            vault.listVendors(kTenant).size(),           vault.listInventoryItems(kTenant, false).size(),
            vault.listDocuments(kTenant, QString()).size(), vault.listExpenseBills(kTenant, QString()).size(),
            vault.listJournalEntries(kTenant).size()};
}

void becomeBuiltInRole(VaultDatabase &vault, const QString &slug)
{
    vault.ensureBuiltInRoles(kTenant);
    for (const StaffRole &role : vault.listRoles(kTenant)) {
        if (role.slug == slug) {
            vault.setActiveRoleOverride(role.id);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no built-in role ") + slug));
}

} // namespace

class AccountingImportCommitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FaultVfs::install(); }

    void importingTwiceDoesNotDoubleTheBooks()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        Customer regular;
        regular.id = VaultCore::newUuid();
        regular.tenant_id = kTenant;
        regular.name = QStringLiteral("Amani Hardware");
        regular.email = QStringLiteral("accounts@amani.example");
        regular.loyalty_points = 40;
        regular.credit_limit = 5000;
        regular.opening_debt = 1200;
        QVERIFY(fresh->saveCustomer(regular, false));
        InventoryItem stocked;
        stocked.id = VaultCore::newUuid();
        stocked.tenant_id = kTenant;
        stocked.name = QStringLiteral("Cement 50kg (Bamburi)");
        stocked.sku = QStringLiteral("CEM-50");
        stocked.barcode = QStringLiteral("6161100420012");
        stocked.stock_qty = 35;
        stocked.unit_price = 850;
        QVERIFY(fresh->saveInventoryItem(stocked, false));
        const Books before = books(*fresh);

        const AccountingImportBundle bundle = shopExport();
        AccountingImportOptions options;
        options.bankAccountCode = QStringLiteral("1020");
        AccountingImportSummary first;
        QString error;
        QVERIFY2(fresh->commitAccountingImport(bundle, options, &first, &error), qPrintable(error));
        QCOMPARE(first.accounts, 1);
        QCOMPARE(first.customers, 2);
        QCOMPARE(first.items, 1);
        QCOMPARE(first.documents, 3);
        QCOMPARE(first.bills, 1);
        QCOMPARE(first.journals, 1);
        QCOMPARE(first.alreadyImported, 0);
        const Books once = books(*fresh);
        QCOMPARE(once.customers, before.customers + 1); // Amani matched by name, letter case aside
        QCOMPARE(once.items, before.items);             // matched by SKU
        QCOMPARE(once.documents, before.documents + 3);

        AccountingImportSummary second;
        QVERIFY2(fresh->commitAccountingImport(bundle, options, &second, &error), qPrintable(error));
        // The account, the file's invoice, Baraka's opening balance, the
        // bank-feed expense and the journal are in the books already; the
        // invoice the mapping numbered is issued again under a new number.
        QCOMPARE(second.alreadyImported, 5);
        QCOMPARE(second.documents, 1);
        const Books twice = books(*fresh);
        QCOMPARE(twice.accounts, once.accounts);
        QCOMPARE(twice.customers, once.customers);
        QCOMPARE(twice.vendors, once.vendors);
        QCOMPARE(twice.items, once.items);
        QCOMPARE(twice.documents, once.documents + 1);
        QCOMPARE(twice.bills, once.bills);
        QCOMPARE(twice.journals, once.journals);

        QStringList numbers;
        for (const FinancialDocument &d : fresh->listDocuments(kTenant, QString())) numbers.append(d.doc_number);
        numbers.sort();
        QCOMPARE(numbers, (QStringList{"INV-77", "QB-INV-1001", "QB-INV-1002", "QBO-BAL-1003"}));

        Customer kept;
        for (const Customer &c : fresh->listCustomers(kTenant))
            if (c.id == regular.id) kept = c;
        QCOMPARE(kept.loyalty_points, 40);
        QCOMPARE(kept.credit_limit, 5000.0);
        QCOMPARE(kept.opening_debt, 1200.0);
        QCOMPARE(kept.email, regular.email);           // the file has none
        QCOMPARE(kept.phone, QStringLiteral("+254711204118")); // the file's
        InventoryItem product;
        for (const InventoryItem &p : fresh->listInventoryItems(kTenant, false))
            if (p.id == stocked.id) product = p;
        QCOMPARE(product.barcode, stocked.barcode);
        QCOMPARE(product.stock_qty, 35.0); // the file gives no quantity
        QCOMPARE(product.unit_price, 870.0);
        const std::vector<ExpenseBill> bills = fresh->listExpenseBills(kTenant, QString());
        QCOMPARE(bills.size(), std::size_t(1));
        QCOMPARE(bills[0].paid_from_account_code, QStringLiteral("1020")); // the statement target
    }

    // A record the file names twice is stored once: the second row meets the
    // one the first added, as stored in the same import, and adds what it
    // gives. The pages hear of the import once, by the time it returns.
    void aRecordNamedTwiceInOneFileIsStoredOnce()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const Books before = books(*fresh);
        AccountingImportBundle bundle;
        Customer first;
        first.id = VaultCore::newUuid();
        first.name = QStringLiteral("Wanjiku Stores");
        first.phone = QStringLiteral("0722390455");
        Customer again;
        again.id = VaultCore::newUuid();
        again.name = QStringLiteral("WANJIKU STORES ");
        again.email = QStringLiteral("wanjiku@example.com");
        bundle.customers.push_back(first);
        bundle.customers.push_back(again);
        Vendor supplier;
        supplier.id = VaultCore::newUuid();
        supplier.name = QStringLiteral("Rift Valley Wholesalers");
        supplier.phone = QStringLiteral("0733118902");
        Vendor supplierAgain;
        supplierAgain.id = VaultCore::newUuid();
        supplierAgain.name = QStringLiteral("rift valley wholesalers");
        supplierAgain.payment_terms = QStringLiteral("Net 15");
        bundle.vendors.push_back(supplier);
        bundle.vendors.push_back(supplierAgain);
        InventoryItem paint;
        paint.name = QStringLiteral("Crown Emulsion 4L");
        paint.sku = QStringLiteral("PAINT-4L");
        paint.unit_price = 2450;
        paint.stock_qty = 36;
        bundle.items.push_back(paint);
        InventoryItem byCode; // the code alone, a new price and count
        byCode.sku = QStringLiteral("paint-4l");
        byCode.unit_price = 2500;
        byCode.stock_qty = 30;
        bundle.items.push_back(byCode, ImportItemField::Sku | ImportItemField::Price | ImportItemField::Stock);

        QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
        AccountingImportSummary summary;
        QString error;
        QVERIFY2(fresh->commitAccountingImport(bundle, {}, &summary, &error), qPrintable(error));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(summary.customers, 2);
        QCOMPARE(summary.vendors, 2);
        QCOMPARE(summary.items, 2);
        const Books after = books(*fresh);
        QCOMPARE(after.customers, before.customers + 1);
        QCOMPARE(after.vendors, before.vendors + 1);
        QCOMPARE(after.items, before.items + 1);

        Customer stored;
        for (const Customer &c : fresh->listCustomers(kTenant))
            if (c.name == first.name) stored = c;
        QCOMPARE(stored.phone, first.phone);
        QCOMPARE(stored.email, again.email);
        Vendor storedSupplier;
        for (const Vendor &v : fresh->listVendors(kTenant))
            if (v.name == supplier.name) storedSupplier = v;
        QCOMPARE(storedSupplier.phone, supplier.phone);
        QCOMPARE(storedSupplier.payment_terms, QStringLiteral("Net 15"));
        InventoryItem product;
        for (const InventoryItem &p : fresh->listInventoryItems(kTenant, false))
            if (p.name == paint.name) product = p;
        QCOMPARE(product.sku, byCode.sku); // the file's code, as its last row writes it
        QCOMPARE(product.unit_price, 2500.0);
        QCOMPARE(product.stock_qty, 30.0);
    }

    // Inside a write of the caller's (the records and a note of their files
    // saved together), the import is part of it: gone when that write is
    // rolled back, stored when it commits.
    void anImportInsideAnotherWriteIsPartOfIt_data()
    {
        QTest::addColumn<bool>("commitOuter");
        QTest::addRow("rolled back") << false;
        QTest::addRow("committed") << true;
    }
    void anImportInsideAnotherWriteIsPartOfIt()
    {
        QFETCH(bool, commitOuter);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        fresh->ensureDefaultChartOfAccounts(kTenant);
        const Books before = books(*fresh);
        const AccountingImportBundle bundle = shopExport();
        {
            WriteScope outer(*fresh);
            QVERIFY(outer.began());
            QVERIFY(outer.writeSetting(QStringLiteral("imported_note"), QStringLiteral("books.iif")));
            AccountingImportSummary summary;
            QString error;
            QVERIFY2(fresh->commitAccountingImport(bundle, {}, &summary, &error), qPrintable(error));
            QCOMPARE(summary.documents, 3);
            if (commitOuter) QVERIFY(outer.commit());
        }
        const Books after = books(*fresh);
        if (commitOuter) {
            QCOMPARE(after.documents, before.documents + 3);
            QCOMPARE(after.customers, before.customers + 2);
            QCOMPARE(fresh->readSecureValue(QStringLiteral("imported_note")), QStringLiteral("books.iif"));
        } else {
            QVERIFY(after == before);
            QVERIFY(fresh->readSecureValue(QStringLiteral("imported_note")).isEmpty());
        }
    }

    // Written later, beside the till: the till is held with the books' text
    // until the records are written, the job counts them, and the outcome is
    // there when its `whenEnded` runs. A stop rolls everything back, the note
    // with it; inside a write of the caller's it cannot start at all.
    void writtenBesideTheTill_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("insideAWrite");
        QTest::addRow("whole") << false << false;
        QTest::addRow("stopped") << true << false;
        QTest::addRow("inside a write of the caller's") << false << true;
    }
    void writtenBesideTheTill()
    {
        QFETCH(bool, stop);
        QFETCH(bool, insideAWrite);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        fresh->ensureDefaultChartOfAccounts(kTenant);
        const Books before = books(*fresh);
        auto job = std::make_shared<AccountingImportJob>();
        job->bundle = shopExport();
        job->stop = stop;
        bool ended = false;
        job->whenEnded = [&] { ended = true; };
        AccountingImportOptions options;
        options.settingKey = QStringLiteral("imported_note");
        options.settingValue = QStringLiteral("books.iif");
        options.besideTheTill = job;
        QString error;
        if (insideAWrite) {
            WriteScope outer(*fresh);
            QVERIFY(outer.began());
            QVERIFY(!fresh->commitAccountingImport(job->bundle, options, nullptr, &error));
            QCOMPARE(error, QStringLiteral("The vault is busy; nothing was imported."));
            QVERIFY(tillHeldBy(*fresh).title.isEmpty());
            QTest::qWait(0);
            QVERIFY(!ended);
            return;
        }
        QVERIFY2(fresh->commitAccountingImport(job->bundle, options, nullptr, &error), qPrintable(error));
        // Held from the moment it starts, before the worker's first record.
        QCOMPARE(tillHeldBy(*fresh).title, QString::fromUtf8(kBooksImportHoldsTillTitle));
        QCOMPARE(tillHeldBy(*fresh).text, QString::fromUtf8(kBooksImportHoldsTill));
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 30000));
        QVERIFY(tillHeldBy(*fresh).title.isEmpty());
        // An account, two customers, a supplier, a product, three documents, a bill and a journal.
        QCOMPARE(job->total.load(), qint64(10));
        const Books after = books(*fresh);
        if (stop) {
            QVERIFY(!job->imported);
            QVERIFY(job->cancelled);
            QCOMPARE(job->error, QString::fromUtf8(kImportCancelled));
            QVERIFY(after == before);
            QVERIFY(fresh->readSecureValue(QStringLiteral("imported_note")).isEmpty());
        } else {
            QVERIFY2(job->imported, qPrintable(job->error));
            QCOMPARE(job->done.load(), job->total.load());
            QCOMPARE(job->summary.documents, 3);
            QCOMPARE(after.documents, before.documents + 3);
            QCOMPARE(after.customers, before.customers + 2);
            QCOMPARE(fresh->readSecureValue(QStringLiteral("imported_note")), QStringLiteral("books.iif"));
        }
    }

    // The note the caller stores with the records goes with them: stored
    // when the import is, and not when it is refused.
    void aSettingGoesWithTheRecords_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addRow("imported") << false;
        QTest::addRow("refused") << true;
    }
    void aSettingGoesWithTheRecords()
    {
        QFETCH(bool, refused);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const Books before = books(*fresh);
        AccountingImportBundle bundle = shopExport();
        if (refused) bundle.journals[0].lines[1].credit = 900; // does not balance
        AccountingImportOptions options;
        options.settingKey = QStringLiteral("imported_files");
        options.settingValue = QStringLiteral("[\"books.iif\"]");
        AccountingImportSummary summary;
        QString error;
        QCOMPARE(fresh->commitAccountingImport(bundle, options, &summary, &error), !refused);
        if (refused) {
            QVERIFY(books(*fresh) == before);
            QVERIFY(fresh->readSecureValue(options.settingKey).isEmpty());
        } else {
            QCOMPARE(books(*fresh).documents, before.documents + 3);
            QCOMPARE(fresh->readSecureValue(options.settingKey), options.settingValue);
        }
    }

    void madeUpNumbersStartAboveTheHighestStored()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        FinancialDocument earlier;
        earlier.id = earlier.local_uuid = VaultCore::newUuid();
        earlier.tenant_id = kTenant;
        earlier.doc_number = QStringLiteral("QB-INV-1005");
        earlier.grand_total = 10;
        QVERIFY(fresh->saveDocument(earlier, false));
        AccountingImportBundle bundle = shopExport();
        AccountingImportSummary summary;
        QString error;
        QVERIFY2(fresh->commitAccountingImport(bundle, {}, &summary, &error), qPrintable(error));
        FinancialDocument issued;
        QVERIFY(fresh->findDocumentByNumber(kTenant, QStringLiteral("QB-INV-1006"), &issued));
        QCOMPARE(issued.grand_total, bundle.documents[1].grand_total);
        QVERIFY(fresh->findDocumentByNumber(kTenant, QStringLiteral("QB-INV-1005"), &issued));
        QCOMPARE(issued.grand_total, 10.0);
    }

    // A record the vault refuses rolls the whole import back, and the
    // message names the record and the reason.
    void aRefusedRecordRollsEverythingBack()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const Books before = books(*fresh);
        AccountingImportBundle bundle = shopExport();
        bundle.journals[0].lines[1].credit = 900; // does not balance
        AccountingImportSummary summary;
        QString error;
        QVERIFY(!fresh->commitAccountingImport(bundle, {}, &summary, &error));
        QVERIFY2(error.startsWith(QLatin1String("Journal entry QBO-99 could not be saved: Debits and credits do not "
                                                "balance")),
                 qPrintable(error));
        QCOMPARE(summary.total(), 0);
        const Books after = books(*fresh);
        QCOMPARE(after.customers, before.customers);
        QCOMPARE(after.documents, before.documents);
        QCOMPARE(after.items, before.items);
        QCOMPARE(after.bills, before.bills);
    }

    // A bundle whose reading found a problem (a transaction that does not
    // balance, one never closed, a row that could not be read) is refused
    // before anything is written, the first problem named.
    void aBundleWithReadingProblemsWritesNothing()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const Books before = books(*fresh);
        AccountingImportBundle bundle = shopExport();
        bundle.errors = {QStringLiteral("books.iif, line 14: the transaction does not balance: debits 1160.00, "
                                        "credits 900.00."),
                         QStringLiteral("books.iif, line 20: the transaction starting here has no ENDTRNS.")};
        AccountingImportSummary summary;
        QString error;
        QVERIFY(!fresh->commitAccountingImport(bundle, {}, &summary, &error));
        QCOMPARE(error, QStringLiteral("books.iif, line 14: the transaction does not balance: debits 1160.00, "
                                       "credits 900.00. 1 more problem(s) were found. Nothing was imported."));
        QCOMPARE(summary.total(), 0);
        QVERIFY(books(*fresh) == before);
    }

    // A write that fails in the middle of the import (a full disk, an I/O
    // error) leaves the books as they were, at whatever call it strikes.
    void faultMidCommitWritesNothing_data()
    {
        QTest::addColumn<int>("result");
        QTest::addRow("disk full") << SQLITE_FULL;
        QTest::addRow("write I/O error") << SQLITE_IOERR_WRITE;
    }
    void faultMidCommitWritesNothing()
    {
        QFETCH(int, result);
        FaultVfs &vfs = FaultVfs::install();
        const AccountingImportBundle bundle = shopExport();
        // A refused import changes nothing, so one vault serves every strike.
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        fresh->ensureDefaultChartOfAccounts(kTenant);
        const Books before = books(*fresh);
        for (int n = 1;; ++n) {
            vfs.arm(FaultVfs::Write, n, result);
            AccountingImportSummary summary;
            QString error;
            const bool ok = fresh->commitAccountingImport(bundle, {}, &summary, &error);
            const bool fired = vfs.fired();
            vfs.disarm();
            if (!fired) {
                QVERIFY2(ok, qPrintable(error));
                QCOMPARE(books(*fresh).documents, before.documents + 3);
                QVERIFY(n > 1);
                break;
            }
            if (ok) break; // the fault struck after the commit had landed
            QVERIFY(!error.isEmpty());
            QVERIFY2(books(*fresh) == before, qPrintable(QStringLiteral("write %1: %2").arg(n).arg(error)));
            QVERIFY(n < 200);
        }
    }

    void rightsOfTheBuiltInRoles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("books");
        QTest::addColumn<bool>("products");
        QTest::addRow("owner") << "owner" << true << true;
        QTest::addRow("accountant") << "accountant" << true << true;
        QTest::addRow("supervisor: products only") << "supervisor" << false << true;
        QTest::addRow("cashier") << "cashier" << false << false;
    }
    void rightsOfTheBuiltInRoles()
    {
        QFETCH(QString, role);
        QFETCH(bool, books);
        QFETCH(bool, products);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        becomeBuiltInRole(*fresh, role);
        const AccountingImportBundle bundle = shopExport();
        QString error;
        QCOMPARE(fresh->commitAccountingImport(bundle, {}, nullptr, &error), books);
        if (!books) QVERIFY(!error.isEmpty());
        AccountingImportOptions productsOnly;
        productsOnly.importAccounts = productsOnly.importCustomers = productsOnly.importVendors =
            productsOnly.importTransactions = false;
        AccountingImportSummary summary;
        QCOMPARE(fresh->commitAccountingImport(bundle, productsOnly, &summary, &error), products);
        if (products && !books) QCOMPARE(summary.items, 1);
    }
};

QTEST_GUILESS_MAIN(AccountingImportCommitTest)
#include "tst_accountingimportcommit.moc"
