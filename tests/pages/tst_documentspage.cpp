// The documents page as a person uses it, offscreen: row texts, pills and
// buttons, the cards, the rights of the built-in roles, filters and search,
// the editor with its draft, payments, goods received, conversions,
// statements, and PDFs read back by pdftotext.
#include "DocumentsPageFixture.h"

#include "data/tables/CatalogueSnapshot.h"
#include "data/tables/DocumentsTable.h"
#include "records/Accounting.h"
#include "records/Plans.h"
#include "services/hardware/HardwareConfig.h"
#include "services/hardware/HardwareManager.h"
#include "uikit/SaveFileChooser.h"

#include <QDoubleSpinBox>
#include <QScrollBar>
#include <QSet>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Runs pdftotext with the "-" target, so the text comes back on standard output and no second file
// is written. If the tool is absent or fails, the result is an empty string, and the contains()
// checks in pdfs() then fail instead of passing unnoticed.
QString readPdf(const QString &path)
{
    QProcess p;
    // The -layout option keeps words near their place on the page, so a text such as "Cement 50kg"
    // can be looked for as one run.
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), path,
                                                                          QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns what pdfinfo prints after "Page size:", which begins with the width in points. Callers
// compare the start or a part of it, because the height and a paper name may follow. It is empty
// when no such line is printed, so a PDF that was never written fails the size checks.
QString pdfPageSize(const QString &path)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {path});
    p.waitForFinished(30000);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Page size:"))) return line.mid(10).trimmed();
    // Reached when pdfinfo gave no size line, for example because the file does not exist.
    return {};
}

// These two texts stand for the icon buttons in what f.buttons() returns. The button lists are
// compared whole, so a changed caption or order in the row fails the tests that use them.
const QString kPdf = QStringLiteral("icon:Save or reprint PDF");
const QString kPrint = QStringLiteral("icon:Reprint Document");

} // namespace

// Qt Test runs the private slots by itself, and a slot ending in _data supplies the rows for the
// slot of the same name without the ending. Every test builds its own DocumentsPageFixture, so
// none depends on documents, roles or drafts left by another, and a slot can be added or moved
// freely.
class TestDocumentsPage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and each data row, also when a check failed and the test
    // returned early. The chooser set in pdfs() captures that test's local variables by reference,
    // so it must not stay set once the test has ended.
    void cleanup() { setSaveFileChooserForTests({}); }

    void rowTexts_data();
    void rowTexts();
    void cards();
    void builtInRoles_data();
    void builtInRoles();
    void filtersAndSearch();
    void changesReachTheTable();
    void editorTotalsAndDraft();
    void editorDraftBelongsToTheBusiness();
    void editorRefusedWithoutRights();
    void payment_data();
    void payment();
    void goodsReceivedInTwoNotes();
    void goodsReceiptAtMovingCost();
    void conversions();
    void statementGeneratorAndViewer();
    void pdfs();
    void toolbarDesks();
    void archiveReadInPages();
    void documentChangedWhileTheArchiveIsRead();
    void sealedFieldsOpenedForTheRowsShown();
    void documentsArrivingKeepTheView_data();
    void documentsArrivingKeepTheView();
    void screensMeetAmongDocumentsOfOneMoment();
    void filtersTogetherListWhatTheyTake_data();
    void filtersTogetherListWhatTheyTake();
};

// One row for each combination of kind and status whose texts differ. The first five columns are
// what gets saved, and the rest is what the table must show for it. The button lists are in
// display order.
void TestDocumentsPage::rowTexts_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("meta");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("shownParty");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("pillColor");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("amountTip");
    QTest::addColumn<QStringList>("buttons");

    // The balance is worked out from the metadata: 1,000 less amount_paid 600 leaves 400, shown
    // both in the amount cell and in its tooltip. The open balance is also what puts Pay in front
    // of the two icon buttons.
    QTest::addRow("partial 1,000 with 600 paid")
        << "invoice" << "partial" << 1000.0 << "{\"amount_paid\":600}" << "Wanjiku Stores" << "INVOICE"
        << "Wanjiku Stores" << "Part Paid" << "#0284C7" << "KES 1,000.00 (Bal: 400.00)"
        << QString::fromUtf8("Paid: KES 600.00 • Balance Due: KES 400.00") << QStringList{"Pay", kPdf, kPrint};
    // A cancelled invoice keeps its full amount with no balance and no tooltip, and loses Pay. It
    // can still be saved as a PDF and printed.
    QTest::addRow("void") << "invoice" << "void" << 5000.0 << "" << "Wanjiku Stores" << "INVOICE" << "Wanjiku Stores"
                          << "Cancelled" << "#DC2626" << "KES 5,000.00" << "" << QStringList{kPdf, kPrint};
    // The control code in the metadata adds the eTIMS mark to the status label. The pill keeps the
    // same colour as the other settled rows here.
    QTest::addRow("signed and paid") << "invoice" << "paid" << 12500.0 << "{\"kra_control_code\":\"KRA-77\"}"
                                     << "Wanjiku Stores" << "INVOICE" << "Wanjiku Stores" << QString::fromUtf8("Paid · eTIMS")
                                     << "#059669" << "KES 12,500.00" << "" << QStringList{kPdf, kPrint};
    // An empty party is filled in by kind: "Supplier" on a purchase order, while the open
    // quotation below shows "Walk-in Customer". Nothing has been received yet, so both receiving
    // and billing are offered.
    QTest::addRow("purchase order without a party")
        << "purchase_order"
        << "sent" << 700.0 << ""
        << ""
        << "LPO"
        << "Supplier"
        << "Issued LPO"
        << "#D97706"
        << "KES 700.00"
        << ""
        << QStringList{"Receive (GRN)", "To Bill", kPdf, kPrint};
    // The status is partial because of goods, not money. There is no amount_paid, so it counts as
    // 0 and the balance is the full 700. Billing is no longer offered once part of the goods is
    // in, but receiving the rest still is.
    QTest::addRow("purchase order partly received")
        << "purchase_order" << "partial" << 700.0 << "{\"received_status\":\"partial_grn\"}" << "Acme" << "LPO"
        << "Acme" << "Issued LPO" << "#0284C7" << "KES 700.00 (Bal: 700.00)"
        << QString::fromUtf8("Paid: KES 0.00 • Balance Due: KES 700.00") << QStringList{"Receive (GRN)", kPdf, kPrint};
    QTest::addRow("open quotation") << "quote" << "sent" << 80.0 << "" << "" << "QUOTATION" << "Walk-in Customer"
                                    << "Open Quote" << "#D97706" << "KES 80.00" << "" << QStringList{"To Invoice", kPdf, kPrint};
    // A quotation with the status paid reads "Invoiced" and no longer offers To Invoice, so the
    // row itself does not invite a second conversion.
    QTest::addRow("converted quotation") << "quote" << "paid" << 80.0 << "" << "Acme" << "QUOTATION" << "Acme"
                                         << "Invoiced" << "#059669" << "KES 80.00" << "" << QStringList{kPdf, kPrint};
    // Statements carry their own three buttons instead of the common PDF and print pair, which is
    // why kPdf and kPrint do not appear here.
    QTest::addRow("statement") << "financial_statement" << "paid" << 9000.0 << "{\"statement_kind\":\"trial_balance\"}"
                               << "Trial Balance" << "STATEMENT" << "Trial Balance" << "Balanced" << "#059669"
                               << "KES 9,000.00" << ""
                               << QStringList{"View", "icon:Export PDF", "icon:Print Statement"};
}

// Saves one document built from the data row, opens the page on it and compares the cells by
// column and role. The document is saved before the page opens, so this covers the first listing;
// changesReachTheTable() covers later changes.
void TestDocumentsPage::rowTexts()
{
    QFETCH(QString, type);
    QFETCH(QString, status);
    QFETCH(double, total);
    QFETCH(QString, meta);
    QFETCH(QString, party);
    QFETCH(QString, badge);
    QFETCH(QString, shownParty);
    QFETCH(QString, label);
    QFETCH(QString, pillColor);
    QFETCH(QString, amount);
    QFETCH(QString, amountTip);
    QFETCH(QStringList, buttons);
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    // An empty meta string parses to a null JSON document, whose object() is an empty object, so
    // rows without metadata need no case of their own.
    FinancialDocument d = archivedDoc(type, "DOC-1", status, total, "2026-12-01T08:05:00.000Z",
                                      QJsonDocument::fromJson(meta.toUtf8()).object());
    d.customer_name = party;
    d.notes = QStringLiteral("Deliver to gate B");
    QVERIFY(f.save(d));
    QVERIFY(f.openPage());
    QCOMPARE(f.cell("DOC-1", DocumentsModel::ReferenceColumn), QString("DOC-1"));
    QCOMPARE(f.cell("DOC-1", DocumentsModel::TypeColumn), badge);
    const QString partyCell = f.cell("DOC-1", DocumentsModel::PartyColumn);
    // The cell goes on after the party and the dot, so only its start is checked. Including the
    // separator in the check makes sure that the party ends there and is not merely the beginning
    // of a longer name.
    QVERIFY2(partyCell.startsWith(shownParty + QStringLiteral("  ·  ")), qPrintable(partyCell));
    QVERIFY(f.cell("DOC-1", DocumentsModel::PartyColumn, Qt::ToolTipRole).endsWith("\nNotes: Deliver to gate B"));
    QCOMPARE(f.cell("DOC-1", DocumentsModel::StatusColumn), label);
    QCOMPARE(f.cell("DOC-1", DocumentsModel::StatusColumn, DocumentsModel::PillTextColorRole), pillColor);
    QCOMPARE(f.cell("DOC-1", DocumentsModel::AmountColumn), amount);
    QCOMPARE(f.cell("DOC-1", DocumentsModel::AmountColumn, Qt::ToolTipRole), amountTip);
    // The whole list is compared, so an extra button fails the row just as a missing or misplaced
    // one does.
    QCOMPARE(f.buttons("DOC-1"), buttons);
}

// Saves one document of each kind that could wrongly slip into a card's sum, with amounts chosen
// so that a stray one changes the figure. Then it clicks two cards to check the filters they set.
void TestDocumentsPage::cards()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(archivedDoc("invoice", "INV-1", "partial", 1000, "2026-12-01T08:00:00.000Z", {{"amount_paid", 600}})));
    QVERIFY(f.save(archivedDoc("invoice", "INV-2", "void", 5000, "2026-12-01T09:00:00.000Z")));
    QVERIFY(f.save(archivedDoc("receipt", "RCP-1", "paid", 250, "2026-12-01T10:00:00.000Z")));
    QVERIFY(f.save(archivedDoc("purchase_order", "LPO-1", "sent", 700, "2026-12-01T11:00:00.000Z")));
    QVERIFY(f.save(archivedDoc("delivery_note", "DLV-1", "sent", 900, "2026-12-01T12:00:00.000Z")));
    QVERIFY(f.save(archivedDoc("financial_statement", "TB-202612-0001", "paid", 99, "2026-12-01T13:00:00.000Z")));
    // Goods received on an order taken in full: the order is done, and the
    // note collected nothing (its bill carries what is owed for the goods).
    QVERIFY(f.save(archivedDoc("purchase_order", "LPO-2", "paid", 400, "2026-12-01T14:00:00.000Z")));
    QVERIFY(f.save(archivedDoc("grn", "GRN-1", "paid", 400, "2026-12-01T15:00:00.000Z")));
    QVERIFY(f.openPage());
    // 850 is the 600 paid on INV-1 plus the receipt of 250. The paid statement of 99, the finished
    // order of 400 and the goods note of 400 carry the status paid too, but none of them is money
    // collected.
    QVERIFY(f.kpi("PaidCard").contains("KES 850.00"));
    // 1,000 less the 600 already paid. The cancelled invoice of 5,000 is owed by nobody and stays
    // out.
    QVERIFY(f.kpi("OpenInvoicesCard").contains("KES 400.00"));
    // LPO-1 alone. LPO-2 is paid and so no longer open, and the delivery note of 900 belongs to
    // none of the three money cards.
    QVERIFY(f.kpi("LpoQuotesCard").contains("KES 700.00"));
    // The card's text is split so that "8" has to be a piece of its own. A plain contains("8")
    // could be met by a digit inside another figure. All eight documents count, the cancelled one
    // included.
    QVERIFY(f.kpi("ArchivedDocsCard").split('|').contains("8"));
    QCOMPARE(f.cell("GRN-1", DocumentsModel::StatusColumn), QString("Received"));

    // OPEN INVOICES: the invoices segment, unpaid invoices only.
    QTest::mouseClick(f.find<QWidget>("OpenInvoicesCard"), Qt::LeftButton);
    QCOMPARE(f.page()->segments()->currentIndex(), 1);
    // INV-2 belongs to the same segment but is void, and a void invoice does not count as unpaid.
    QCOMPARE(f.listedNumbers(), QStringList{"INV-1"});
    // ARCHIVED DOCS: everything again, with its toast.
    QTest::mouseClick(f.find<QWidget>("ArchivedDocsCard"), Qt::LeftButton);
    QCOMPARE(f.listedNumbers().size(), 8);
    QCOMPARE(toastOf(f.page()).value(0), QString("Showing all documents"));
}

// The expected rights of the six built-in roles. headerButtons stands for the right to create
// documents, statements for the view of the books, and the last column holds the buttons on an
// unpaid invoice of 100.
void TestDocumentsPage::builtInRoles_data()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<bool>("headerButtons");
    QTest::addColumn<bool>("statements");
    QTest::addColumn<bool>("paidCard");
    QTest::addColumn<QStringList>("invoiceButtons");
    QTest::addRow("owner") << "owner" << true << true << true << QStringList{"Pay", kPdf, kPrint};
    // A supervisor may create documents and take payments without seeing the books, so creating
    // and seeing statements have to be checked as separate rights.
    QTest::addRow("supervisor") << "supervisor" << true << false << false << QStringList{"Pay", kPdf, kPrint};
    QTest::addRow("cashier") << "cashier" << false << false << false << QStringList{kPdf, kPrint};
    QTest::addRow("accountant") << "accountant" << true << true << true << QStringList{"Pay", kPdf, kPrint};
    QTest::addRow("storekeeper") << "storekeeper" << false << false << false << QStringList{kPdf, kPrint};
    // The auditor's view of documents leaves its invoice rights locked; the
    // books it may see through the financial reports' right.
    QTest::addRow("auditor") << "auditor" << false << true << true << QStringList{};
}

// The role is applied before the page opens, from the same defaultPermissionsForRole() table that
// the program uses. A change in those defaults therefore shows up here as a failed row.
void TestDocumentsPage::builtInRoles()
{
    QFETCH(QString, slug);
    QFETCH(bool, headerButtons);
    QFETCH(bool, statements);
    QFETCH(bool, paidCard);
    QFETCH(QStringList, invoiceButtons);
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(archivedDoc("invoice", "INV-1", "sent", 100, "2026-12-01T08:00:00.000Z")));
    QVERIFY(f.save(archivedDoc("financial_statement", "PNL-202612-0001", "paid", 9, "2026-12-01T09:00:00.000Z")));
    f.becomeLevels(slug, defaultPermissionsForRole(slug));
    QVERIFY(f.openPage());
    QCOMPARE(f.button("  + New Invoice / Document")->isVisible(), headerButtons);
    QCOMPARE(f.button("  + New LPO")->isVisible(), headerButtons);
    QCOMPARE(f.button("  Recurring")->isVisible(), headerButtons);
    // The archive's desks show for every role: the desk itself refuses or opens view-only.
    for (const char *desk : {"  Supplier RFQ && Bids", "  Projects && Retention"})
        QVERIFY2(f.button(desk) && f.button(desk)->isVisible(), desk);
    // The statements are the books: they need the financial reports' right.
    QCOMPARE(f.button("  + Trial Balance / Balance Sheet")->isVisible(), headerButtons && statements);
    QCOMPARE(f.page()->segments()->isSegmentVisible(kStatementsSegment), statements);
    // Without the right to the books, the statement's row has no buttons at all, not even View.
    QCOMPARE(f.buttons("PNL-202612-0001").isEmpty(), !statements);
    QCOMPARE(f.find<QWidget>("PaidCard")->isVisible(), paidCard);
    QCOMPARE(f.buttons("INV-1"), invoiceButtons);
    // The buttons are hidden for these roles, so the method is called directly. It has to refuse
    // by itself, with a toast and without opening a dialog, since hiding a button does not cover
    // other ways into the editor.
    if (!headerButtons) {
        f.page()->openNewDocumentDialog(QString());
        QCOMPARE(toastOf(f.page()).value(0), QString("View-only access"));
        QVERIFY(f.questions.asked.isEmpty());
    }
}

// Walks one page through search, status, kind and segment in turn. The page keeps its state
// between the steps, so each step first clears what the one before it set; a step added in the
// middle has to do the same.
void TestDocumentsPage::filtersAndSearch()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    FinancialDocument big = archivedDoc("invoice", "INV-202612-0001", "sent", 12500, "2026-12-01T08:00:00.000Z");
    big.customer_name = QStringLiteral("Baraka Hardware");
    QVERIFY(f.save(big));
    FinancialDocument noted = archivedDoc("invoice", "INV-202612-0002", "paid", 300, "2026-12-02T08:00:00.000Z");
    noted.notes = QStringLiteral("Cement for site Ruiru");
    QVERIFY(f.save(noted));
    QVERIFY(f.save(archivedDoc("receipt", "RCP-202612-0001", "paid", 40, "2026-12-03T08:00:00.000Z")));
    QVERIFY(f.save(archivedDoc("purchase_order", "LPO-202612-0001", "sent", 700, "2026-12-04T08:00:00.000Z")));
    QVERIFY(f.save(archivedDoc("invoice", "INV-202612-0003", "void", 1, "2026-12-05T08:00:00.000Z")));
    QVERIFY(f.save(archivedDoc("financial_statement", "TB-202612-0001", "paid", 9, "2026-12-06T08:00:00.000Z")));
    QVERIFY(f.openPage());
    QVERIFY(f.page()->searchIndexed());
    QCOMPARE(f.listedNumbers().size(), 6);

    f.search("inv-");
    QCOMPARE(f.listedNumbers(), (QStringList{"INV-202612-0003", "INV-202612-0002", "INV-202612-0001"}));
    // Amounts are searched as plain digits with two decimals. The grouped form that the amount
    // cell displays does not match, which the next search with "12,500" pins down.
    f.search("12500.00");
    QCOMPARE(f.listedNumbers(), QStringList{"INV-202612-0001"});
    f.search("12,500");
    QVERIFY(f.listedNumbers().isEmpty());
    f.search("baraka");
    QCOMPARE(f.listedNumbers(), QStringList{"INV-202612-0001"});
    // The note says "Ruiru", so this shows both that notes are searched and that case does not
    // matter.
    f.search("RUIRU");
    QCOMPARE(f.listedNumbers(), QStringList{"INV-202612-0002"});
    f.search("");

    f.pick("StatusFilter", "paid");
    // Settled covers whatever has the status paid, whichever the kind, newest first. The void
    // invoice is neither in this list nor in the unpaid one below.
    QCOMPARE(f.listedNumbers(), (QStringList{"TB-202612-0001", "RCP-202612-0001", "INV-202612-0002"}));
    f.pick("StatusFilter", "unpaid");
    QCOMPARE(f.listedNumbers(), (QStringList{"LPO-202612-0001", "INV-202612-0001"}));
    f.pick("StatusFilter", "");

    // A kind filter wins over the segment; changing the segment clears it.
    f.page()->segments()->setCurrentIndex(2);
    QCOMPARE(f.listedNumbers(), QStringList{"RCP-202612-0001"});
    f.pick("KindFilter", "invoice");
    // The receipts segment is still the current one, yet all three invoices are listed, the void
    // one included.
    QCOMPARE(f.listedNumbers().size(), 3);
    f.page()->segments()->setCurrentIndex(3);
    QCOMPARE(f.find<QComboBox>("KindFilter")->currentIndex(), 0);
    QCOMPARE(f.listedNumbers(), QStringList{"LPO-202612-0001"});
    QCOMPARE(f.button("  + New LPO")->isVisible(), true);

    // The window's "documents:paid" entry.
    f.page()->segments()->setCurrentIndex(0);
    // The typed text has to be gone after applyFilter(). Baraka's only document is unpaid, so if
    // the search stayed in force together with "paid", the list would be empty instead of holding
    // three rows.
    f.search("baraka");
    f.page()->applyFilter(QString(), QStringLiteral("paid"));
    QVERIFY(f.find<QLineEdit>("DocumentSearch")->text().isEmpty());
    QCOMPARE(f.listedNumbers().size(), 3);
}

// The documents are saved while the page is already open, and this test makes no refresh() call of
// its own. The row, the order, the search and the card all have to follow the new state.
void TestDocumentsPage::changesReachTheTable()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    FinancialDocument inv = archivedDoc("invoice", "INV-1", "sent", 100, "2026-12-01T08:00:00.000Z");
    QVERIFY(f.save(inv));
    QVERIFY(f.openPage());
    QCOMPARE(f.cell("INV-1", DocumentsModel::StatusColumn), QString("Unpaid"));

    f.vault()->setFixedNow(QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
    inv.status = QStringLiteral("paid");
    inv.customer_name = QStringLiteral("Kamau Traders");
    QVERIFY(f.save(inv));
    QVERIFY(f.save(archivedDoc("quote", "QUO-1", "sent", 50, "2026-12-09T08:00:00.000Z")));
    // The order follows the date of the document: the quotation of 9 December stands above the
    // invoice of 1 December, although both were saved just now.
    QCOMPARE(f.listedNumbers(), (QStringList{"QUO-1", "INV-1"}));
    QCOMPARE(f.cell("INV-1", DocumentsModel::StatusColumn), QString("Paid"));
    f.search("kamau");
    QCOMPARE(f.listedNumbers(), QStringList{"INV-1"});
    // The 100 moved into this card through the change of status alone, so the cards are summed
    // again and not kept from the opening of the page.
    QVERIFY(f.kpi("PaidCard").contains("KES 100.00"));
}

// Drives the editor three times in one run: cancelled, reopened and saved, then saved without
// lines. The callback in f.questions.dialogs plays the user, and its return value is taken as the
// dialog's result. The order matters, because each run starts from the draft that the run before
// left or cleared.
void TestDocumentsPage::editorTotalsAndDraft()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    // Cancel after a line and a party: the draft keeps them.
    f.questions.dialogs = [](QDialog *d) {
        auto *party = d->findChild<QComboBox *>("PartyCombo");
        // The focus has to be in the combo before the keys are sent to its line edit, so that the
        // typing is handled as a user's would be.
        party->setFocus();
        QTest::keyClicks(party->lineEdit(), "Amani Ltd");
        QTest::mouseClick(dialogButton(d, "  Add Line Item"), Qt::LeftButton);
        // Rejected stands for Cancel. The draft must survive it, which the check on
        // loadDocEditorDraft() below and the second run both rely on.
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(f.button("  + New Invoice / Document"), Qt::LeftButton);
    QCOMPARE(f.questions.asked.value(0), QString::fromUtf8("New Financial / Commercial Document — Auto-Saved"));
    QCOMPARE(f.vault()->loadDocEditorDraft().value("customer").toString(), QString("Amani Ltd"));

    f.questions.dialogs = [](QDialog *d) {
        auto *lines = d->findChild<QTableWidget *>("LineItems");
        // QCOMPARE cannot be used in here, since it returns without a value while this callback
        // has to return an int. A draft that was not restored makes the callback cancel instead,
        // and the check for the "Document created" toast then fails.
        if (lines->rowCount() != 1) return int(QDialog::Rejected);
        if (d->findChild<QComboBox *>("PartyCombo")->currentText() != QLatin1String("Amani Ltd"))
            return int(QDialog::Rejected);
        if (lines->item(0, 0)->text() != QLatin1String("Service / Item")) return int(QDialog::Rejected);
        // The columns are name, quantity, price and tax rate. The first line becomes 2 at 100 and
        // keeps the tax rate it came with.
        lines->item(0, 1)->setText("2");
        lines->item(0, 2)->setText("100");
        QTest::mouseClick(dialogButton(d, "  Add Line Item"), Qt::LeftButton);
        lines->item(1, 0)->setText("Delivery");
        lines->item(1, 2)->setText("50");
        // The second line is made free of tax, so the totals show whether tax is worked out line
        // by line or on the whole sum.
        lines->item(1, 3)->setText("0");
        QTest::mouseClick(dialogButton(d, "  Save && Generate Document"), Qt::LeftButton);
        // Clicking Save closes the dialog with its own result code. Passing that on, rather than a
        // fixed Accepted, lets the test see whether the editor really accepted the input.
        return d->result();
    };
    QTest::mouseClick(f.button("  + New Invoice / Document"), Qt::LeftButton);
    QCOMPARE(toastOf(f.page()).value(0), QString("Document created"));
    const std::vector<FinancialDocument> invoices = f.vault()->listDocuments(kTillTenant, QStringLiteral("invoice"));
    QCOMPARE(invoices.size(), std::size_t(1));
    QCOMPARE(invoices[0].doc_number, QString("INV-202612-0001"));
    QCOMPARE(invoices[0].customer_name, QString("Amani Ltd"));
    // 2 × 100 plus 1 × 50, the quantity of the second line being left at its starting value of 1.
    QCOMPARE(invoices[0].subtotal, 250.0);
    // 32 is 16% of the 200 on the first line; the untaxed 50 adds nothing. Taxing the whole 250
    // would have given 40.
    QCOMPARE(invoices[0].tax_total, 32.0);
    QCOMPARE(invoices[0].grand_total, 282.0);
    QCOMPARE(toastOf(f.page()).value(1), QString("INV-202612-0001 saved to archive"));
    // A successful save has to clear the draft. Otherwise the next new document would open with
    // the lines of the one just stored.
    QVERIFY(f.vault()->loadDocEditorDraft().isEmpty());
    QCOMPARE(f.listedNumbers(), QStringList{"INV-202612-0001"});

    // Saved without lines: nothing stored, the draft stays.
    f.questions.dialogs = [](QDialog *d) {
        QTest::keyClicks(d->findChild<QComboBox *>("PartyCombo")->lineEdit(), "X");
        QTest::mouseClick(dialogButton(d, "  Save && Generate Document"), Qt::LeftButton);
        return d->result();
    };
    f.page()->openNewDocumentDialog(QStringLiteral("purchase_order"));
    QCOMPARE(f.questions.asked.last(), QString::fromUtf8("New Local Purchase Order (LPO) — Auto-Saved"));
    QCOMPARE(toastOf(f.page()).value(0), QString("No items added"));
    QCOMPARE(f.vault()->listDocuments(kTillTenant, QStringLiteral("purchase_order")).size(), std::size_t(0));
    QCOMPARE(f.vault()->loadDocEditorDraft().value("doc_type").toString(), QString("purchase_order"));
}

// The draft is kept per business: a second business sees an empty editor, and going back to the
// first brings its draft back. All of this happens on one open page, so the page may not hold on
// to the draft of the business it started with.
void TestDocumentsPage::editorDraftBelongsToTheBusiness()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    f.questions.dialogs = [](QDialog *d) {
        QTest::keyClicks(d->findChild<QComboBox *>("PartyCombo")->lineEdit(), "First Business Client");
        QTest::mouseClick(dialogButton(d, "  Add Line Item"), Qt::LeftButton);
        return int(QDialog::Rejected);
    };
    f.page()->openNewDocumentDialog(QString());
    TenantProfile profile = f.vault()->loadTenantProfile();
    const QString first = profile.id;
    profile.id = QStringLiteral("second-business");
    f.vault()->saveTenantProfile(profile);
    // The starting values -1 and "<not opened>" cannot come from a real dialog. If the editor did
    // not open at all, the checks for 0 lines and an empty party would fail instead of passing by
    // accident.
    int lines = -1;
    QString party = QStringLiteral("<not opened>");
    f.questions.dialogs = [&](QDialog *d) {
        lines = d->findChild<QTableWidget *>("LineItems")->rowCount();
        party = d->findChild<QComboBox *>("PartyCombo")->currentText();
        return int(QDialog::Rejected);
    };
    f.page()->openNewDocumentDialog(QString());
    QCOMPARE(lines, 0);
    QCOMPARE(party, QString());
    // Switching back proves that the draft was set aside and not deleted when the other business
    // opened its own empty editor.
    profile.id = first;
    f.vault()->saveTenantProfile(profile);
    f.page()->openNewDocumentDialog(QString());
    QCOMPARE(lines, 1);
    QCOMPARE(party, QString("First Business Client"));
}

// Level 1 on documents.invoices lets this role open the page but not create. The refusal has to
// come before the dialog, so no title may be recorded in f.questions.asked, and the toast must
// tell the user what remains allowed.
void TestDocumentsPage::editorRefusedWithoutRights()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    f.becomeRole("viewer", {{"documents.invoices", 1}});
    QVERIFY(f.openPage());
    f.page()->openNewDocumentDialog(QStringLiteral("invoice"));
    QCOMPARE(toastOf(f.page()),
             (QStringList{"View-only access",
                          "Your current role can view documents and print PDFs, but cannot create new documents."}));
    QVERIFY(f.questions.asked.isEmpty());
}

// The two amounts lie on either side of the rounding tolerance: a remainder of 0.01 counts as
// settled, while 0.02 is still owed.
void TestDocumentsPage::payment_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("status");
    QTest::addRow("999.99 of 1,000.00 settles it") << 999.99 << "paid";
    QTest::addRow("999.98 of 1,000.00 leaves it partial") << 999.98 << "partial";
}

// Takes one payment through the row's Pay action and reads the invoice back from the vault, so the
// checks cover what was stored and not merely what the dialog showed.
void TestDocumentsPage::payment()
{
    QFETCH(double, amount);
    QFETCH(QString, status);
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    const FinancialDocument inv = archivedDoc("invoice", "INV-1", "sent", 1000, "2026-12-01T08:00:00.000Z");
    QVERIFY(f.save(inv));
    QVERIFY(f.openPage());
    double maximum = 0, minimum = 0;
    f.questions.dialogs = [&](QDialog *d) {
        auto *spin = d->findChild<QDoubleSpinBox *>("PaymentAmount");
        // The limits are copied out and compared after the dialog has closed, because the check
        // macros cannot return from this callback.
        maximum = spin->maximum();
        minimum = spin->minimum();
        spin->setValue(amount);
        d->findChild<QComboBox *>("PaymentMethod")->setCurrentText("Cash");
        // The spaces around the reference are deliberate: the stored value further down is the
        // trimmed "RCPT-9".
        QTest::keyClicks(d->findChild<QLineEdit *>("PaymentReference"), "  RCPT-9 ");
        QTest::mouseClick(dialogButton(d, "  Record Payment"), Qt::LeftButton);
        return d->result();
    };
    f.clickRowAction("INV-1", DocumentsModel::PayAction);
    QCOMPARE(f.questions.asked.value(0), QString::fromUtf8("Receive Payment — INV-1"));
    // The most that can be entered is the open balance, here the full 1,000, so an overpayment
    // cannot be typed. The lower limit of 0.01 rules out a payment of nothing.
    QCOMPARE(maximum, 1000.0);
    QCOMPARE(minimum, 0.01);
    QCOMPARE(toastOf(f.page()), (QStringList{"Payment recorded", "INV-1"}));
    const FinancialDocument after = f.stored(inv.id);
    QCOMPARE(after.status, status);
    QCOMPARE(after.payment_method, QString("Cash"));
    const QJsonObject meta = QJsonDocument::fromJson(after.metadata.toUtf8()).object();
    QCOMPARE(meta.value("amount_paid").toDouble(), amount);
    QCOMPARE(meta.value("payment_reference").toString(), QString("RCPT-9"));
    if (status == QLatin1String("partial")) {
        // The next payment is capped at what is left.
        f.questions.dialogs = [&](QDialog *d) {
            maximum = d->findChild<QDoubleSpinBox *>("PaymentAmount")->maximum();
            return int(QDialog::Rejected);
        };
        f.clickRowAction("INV-1", DocumentsModel::PayAction);
        // 1,000.00 less the 999.98 taken before. The limit comes from the amount already paid in
        // the stored metadata, not from the invoice's total.
        QCOMPARE(maximum, 0.02);
    } else {
        QVERIFY(!f.buttons("INV-1").contains("Pay"));
    }
}

// An order for 10 is taken in as 6 and then 4. Stock, order status and the offered buttons have to
// agree after each receipt, and a further receipt must change nothing.
void TestDocumentsPage::goodsReceivedInTwoNotes()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    InventoryItem rice = product("p-rice", "Rice 2kg", 200);
    rice.stock_qty = 0;
    QVERIFY(f.vault()->saveInventoryItem(rice, false));
    FinancialDocument lpo = archivedDoc("purchase_order", "LPO-202612-0001", "sent", 1000, "2026-12-01T08:00:00.000Z");
    lpo.customer_name = QStringLiteral("Mill Supplies");
    DocumentLineItem line;
    line.item_id = rice.id;
    line.name = rice.name;
    line.qty = 10;
    line.unit_price = 100;
    line.tax_rate = 0;
    lpo.line_items = {line};
    QVERIFY(f.save(lpo));
    QVERIFY(f.openPage());

    double startedAt = -1;
    // Builds the dialog callback for a given quantity. The callback runs after receive() has
    // returned, so qty is captured by value; a reference to the parameter would no longer be valid
    // by then. startedAt lives in the test itself and can be taken by reference.
    const auto receive = [&](double qty) {
        return [&, qty](QDialog *d) {
            auto *table = d->findChild<QTableWidget *>("GoodsLines");
            // Column 2 of the goods table holds the spin box for the quantity received, and column
            // 3, used in goodsReceiptAtMovingCost(), the one for the unit cost.
            auto *spin = qobject_cast<QDoubleSpinBox *>(table->cellWidget(0, 2));
            // Read before the new quantity is set, because the value proposed by the dialog is
            // itself under test: 10 at first, then the 4 still to come.
            startedAt = spin->value();
            spin->setValue(qty);
            QTest::mouseClick(dialogButton(d, "  Receive Goods, Create GRN && Post Supplier Bill"), Qt::LeftButton);
            return d->result();
        };
    };
    f.questions.dialogs = receive(6);
    f.clickRowAction("LPO-202612-0001", DocumentsModel::ReceiveGoodsAction);
    QCOMPARE(f.questions.asked.value(0), QString("Receive Stock (GRN) from LPO-202612-0001"));
    QCOMPARE(startedAt, 10.0);
    QVERIFY(toastOf(f.page()).value(0).startsWith("Goods Received — GRN-202612-0001"));
    // 6 of 10 are in, so the order stays open as partial. This status keeps Receive (GRN) on the
    // row for the rest.
    QCOMPARE(f.stored(lpo.id).status, QString("partial"));
    // Once goods came in, the order is not offered for billing.
    QCOMPARE(f.buttons("LPO-202612-0001"), (QStringList{"Receive (GRN)", kPdf, kPrint}));

    f.questions.dialogs = receive(4);
    f.clickRowAction("LPO-202612-0001", DocumentsModel::ReceiveGoodsAction);
    // 10 ordered less the 6 on the first note. A dialog that ignored earlier notes would offer 10
    // again and let more goods in than were ordered.
    QCOMPARE(startedAt, 4.0);
    const FinancialDocument after = f.stored(lpo.id);
    QCOMPARE(after.status, QString("paid"));
    QCOMPARE(QJsonDocument::fromJson(after.metadata.toUtf8()).object().value("received_status").toString(),
             QString("received"));
    QCOMPARE(f.cell("LPO-202612-0001", DocumentsModel::StatusColumn), QString("Converted"));
    QCOMPARE(f.buttons("LPO-202612-0001"), (QStringList{kPdf, kPrint}));

    // A third receipt from a stale copy of the row is refused.
    f.questions.asked.clear();
    // The lpo variable still has the status "sent" from before both receipts. The page has to go
    // by what the vault holds now, as the passed copy would let the goods in again.
    f.page()->openReceiveGoodsDialog(lpo);
    QVERIFY(f.questions.asked.isEmpty());
    QCOMPARE(toastOf(f.page()).value(0), QString("Goods not received"));
    double stock = 0;
    for (const InventoryItem &p : f.vault()->listInventoryItems(kTillTenant, false))
        if (p.id == rice.id) stock = p.stock_qty;
    // 6 plus 4 from a start of 0. The refused third receipt left the stock alone.
    QCOMPARE(stock, 10.0);
}

// Receiving goods moves the item's cost to the average weighted by quantity. The stock starts with
// 10 at a cost of 50.
void TestDocumentsPage::goodsReceiptAtMovingCost()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    InventoryItem soap = product("p-soap", "Bar Soap", 90);
    soap.stock_qty = 10;
    soap.cost_price = 50;
    QVERIFY(f.vault()->saveInventoryItem(soap, false));
    FinancialDocument lpo = archivedDoc("purchase_order", "LPO-1", "sent", 700, "2026-12-01T08:00:00.000Z");
    DocumentLineItem line;
    line.item_id = soap.id;
    line.name = soap.name;
    line.qty = 10;
    line.unit_price = 65;
    lpo.line_items = {line};
    QVERIFY(f.save(lpo));
    QVERIFY(f.openPage());
    f.questions.dialogs = [](QDialog *d) {
        auto *table = d->findChild<QTableWidget *>("GoodsLines");
        // The cost typed at receipt differs from the 65 on the order, so the result tells which of
        // the two was used.
        qobject_cast<QDoubleSpinBox *>(table->cellWidget(0, 3))->setValue(70);
        QTest::mouseClick(dialogButton(d, "  Receive Goods, Create GRN && Post Supplier Bill"), Qt::LeftButton);
        return d->result();
    };
    f.clickRowAction("LPO-1", DocumentsModel::ReceiveGoodsAction);
    for (const InventoryItem &p : f.vault()->listInventoryItems(kTillTenant, false)) {
        if (p.id != soap.id) continue;
        QCOMPARE(p.stock_qty, 20.0);
        // (10 × 50 + 10 × 70) / 20 = 60. Had the ordered price of 65 been taken, the cost would be
        // 57.50.
        QCOMPARE(p.cost_price, 60.0);
    }
}

// Converts a quotation to an invoice and a purchase order to a supplier bill from their rows. The
// quotation carries a fiscal stamp and a payment reference to show that these belong to the one
// document and are not copied to the new one.
void TestDocumentsPage::conversions()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    FinancialDocument quote = archivedDoc("quote", "QUO-202612-0001", "sent", 580, "2026-12-01T08:00:00.000Z",
                                          {{"kra_control_code", "KRA-1"}, {"signed_at", "x"}, {"payment_reference", "QX"}});
    quote.notes = QStringLiteral("Valid 14 days");
    QVERIFY(f.save(quote));
    FinancialDocument lpo = archivedDoc("purchase_order", "LPO-202612-0001", "sent", 1160, "2026-12-02T08:00:00.000Z");
    // With no party on the order, the bill falls back to the vendor name "Supplier", the same word
    // that the list shows for such a row.
    lpo.customer_name.clear();
    QVERIFY(f.save(lpo));
    QVERIFY(f.openPage());

    f.clickRowAction("QUO-202612-0001", DocumentsModel::ToInvoiceAction);
    QCOMPARE(toastOf(f.page()),
             (QStringList{"Quotation Converted to Invoice", "Created INV-202612-0001 from QUO-202612-0001"}));
    FinancialDocument invoice;
    QVERIFY(f.vault()->findDocumentByNumber(kTillTenant, "INV-202612-0001", &invoice));
    QCOMPARE(invoice.notes, QString::fromUtf8("Converted from QUO-202612-0001 · Valid 14 days"));
    const QJsonObject meta = QJsonDocument::fromJson(invoice.metadata.toUtf8()).object();
    // A copied control code would mark the new invoice as signed although it never was, and a
    // copied payment reference would tie it to a payment it never had.
    QVERIFY(!meta.contains("kra_control_code"));
    QVERIFY(!meta.contains("signed_at"));
    QVERIFY(!meta.contains("payment_reference"));
    // The quotation keeps its own stamp; the invoice made from it has none.
    QCOMPARE(f.cell("QUO-202612-0001", DocumentsModel::StatusColumn), QString::fromUtf8("Invoiced · eTIMS"));
    QCOMPARE(f.cell("INV-202612-0001", DocumentsModel::StatusColumn), QString("Unpaid"));

    f.clickRowAction("LPO-202612-0001", DocumentsModel::ToBillAction);
    const QStringList toast = toastOf(f.page());
    QCOMPARE(toast.value(0), QString("LPO Converted to Supplier Bill"));
    QVERIFY(toast.value(1).endsWith(" created from LPO-202612-0001 in Accounting & Bills"));
    const std::vector<ExpenseBill> bills = f.vault()->listExpenseBills(kTillTenant, "bill");
    QCOMPARE(bills.size(), std::size_t(1));
    QCOMPARE(bills[0].vendor_name, QString("Supplier"));
    // The bill takes over the order's full total, without working it out again from lines; this
    // order was given none here.
    QCOMPARE(bills[0].total_amount, 1160.0);
    QCOMPARE(f.cell("LPO-202612-0001", DocumentsModel::StatusColumn), QString("Converted"));

    // A stale copy converted again: the vault refuses and says why.
    f.page()->convertQuoteToInvoice(quote);
    QCOMPARE(toastOf(f.page()),
             (QStringList{"Quotation not converted", "QUO-202612-0001 was already converted into an invoice."}));
}

// Archives a balance sheet from the generator dialog, then opens it again from the list. The older
// statement saved first gives the numbering something to go on from.
void TestDocumentsPage::statementGeneratorAndViewer()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(archivedDoc("financial_statement", "TB-202611-0003", "paid", 1, "2026-11-01T08:00:00.000Z")));
    QVERIFY(f.openPage());
    QString pill;
    f.questions.dialogs = [&](QDialog *d) {
        auto *types = d->findChild<QComboBox *>("StatementType");
        // The type is picked by its data key and not by its position, so reordering the combo does
        // not change which statement is made.
        types->setCurrentIndex(types->findData("balance_sheet"));
        for (QLabel *l : d->findChild<QWidget *>("VariancePill")->findChildren<QLabel *>())
            if (!l->text().isEmpty()) pill = l->text();
        QTest::mouseClick(dialogButton(d, "  Save Snapshot to Documents Table"), Qt::LeftButton);
        return d->result();
    };
    QTest::mouseClick(f.button("  + Trial Balance / Balance Sheet"), Qt::LeftButton);
    // With no trade booked in this vault, both sides have to agree and the pill must show no
    // variance.
    QCOMPARE(pill, QString::fromUtf8("SELF-BALANCING LEDGER · 0.00 VARIANCE"));
    QCOMPARE(toastOf(f.page()),
             (QStringList{"Financial Statement Archived", "BS-202612-0004 saved for instant reprinting."}));
    QCOMPARE(f.page()->segments()->currentIndex(), kStatementsSegment);
    // The new number is 0004 because the count goes on from TB-202611-0003: statements share one
    // sequence across kinds and months. The page has also moved to the statements segment, so the
    // new row is in view.
    QCOMPARE(f.listedNumbers(), (QStringList{"BS-202612-0004", "TB-202611-0003"}));
    FinancialDocument archived;
    QVERIFY(f.vault()->findDocumentByNumber(kTillTenant, "BS-202612-0004", &archived));
    const QJsonObject meta = QJsonDocument::fromJson(archived.metadata.toUtf8()).object();
    QCOMPARE(meta.value("statement_kind").toString(), QString("balance_sheet"));
    // The period runs one year back from the day of the statement, 15 December 2026, and is stored
    // in the metadata so that a reprint can cover the same dates.
    QCOMPARE(meta.value("period_from").toString(), QString("2025-12-15"));
    QCOMPARE(meta.value("period_to").toString(), QString("2026-12-15"));

    // Double-click opens the viewer under the archived number.
    f.questions.dialogs = [](QDialog *) { return int(QDialog::Rejected); };
    QTableView *view = f.page()->table();
    const QModelIndex cell = f.model()->index(f.rowOf("BS-202612-0004"), DocumentsModel::ReferenceColumn);
    // The view takes a double click as such when the same cell was pressed before, so a plain
    // click goes first. Both use the centre of the cell as it is drawn.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QVERIFY(f.questions.asked.last().startsWith(QString::fromUtf8("BS-202612-0004 — ")));
}

// Saves an invoice, a receipt and a statement as PDFs and reads the files back, so the check
// covers what is on the paper and not just the toast. Page width tells the layouts apart: A4 for
// the invoice, the till roll for the receipt.
void TestDocumentsPage::pdfs()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    QTemporaryDir dir;
    HardwareManager hardware(f.vault());
    PosHardwareConfig config = hardware.loadConfig();
    // The paper width is set before the page is built and decides the receipt's page size, while
    // the invoice stays on A4 under the same setting.
    config.receipt_paper_width = QStringLiteral("58mm");
    hardware.saveConfig(config);
    FinancialDocument inv = archivedDoc("invoice", "INV-202612-0001", "sent", 1160, "2026-12-01T08:00:00.000Z");
    DocumentLineItem line;
    line.name = QStringLiteral("Cement 50kg");
    line.qty = 2;
    line.unit_price = 500;
    inv.line_items = {line};
    QVERIFY(f.save(inv));
    FinancialDocument rcp = archivedDoc("receipt", "RCP-202612-0001", "paid", 116, "2026-12-02T08:00:00.000Z");
    rcp.line_items = {line};
    QVERIFY(f.save(rcp));
    FinancialDocument tb = archivedDoc("financial_statement", "TB-202612-0001", "paid", 1, "2026-12-03T08:00:00.000Z",
                                       {{"statement_kind", "trial_balance"},
                                        {"period_from", "2026-01-01"},
                                        {"period_to", "2026-06-30"}});
    QVERIFY(f.save(tb));

    // This page is built directly and not by the fixture, because it needs the hardware manager.
    // The page gets a pointer to it, so hardware is declared first and is destroyed after the
    // page.
    auto page = std::make_unique<DocumentsPage>(f.vault(), &hardware);
    page->setQuestions(&f.questions);
    page->resize(1500, 900);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QString proposed;
    QString target;
    // The chooser returns whatever target holds at the time of the call, since it is captured by
    // reference. Each step below sets target before saving, and one chooser serves them all.
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
        proposed = name;
        return target;
    });
    target = dir.filePath("invoice.pdf");
    page->saveDocumentAsPdf(inv);
    QCOMPARE(proposed, QString("INV-202612-0001.pdf"));
    QCOMPARE(toastOf(page.get()), (QStringList{"PDF saved", target}));
    QString text = readPdf(target);
    QVERIFY2(text.contains("INV-202612-0001") && text.contains("Cement 50kg"), qPrintable(text));
    // A4 is 210 mm wide, and 210 / 25.4 × 72 is about 595 points.
    QVERIFY2(pdfPageSize(target).contains("595"), qPrintable(pdfPageSize(target))); // A4

    target = dir.filePath("receipt.pdf");
    page->saveDocumentAsPdf(rcp);
    text = readPdf(target);
    QVERIFY2(text.contains("RCP-202612-0001"), qPrintable(text));
    // 58 / 25.4 × 72 is about 164.4 points, so the start of the size text is enough to tell the
    // roll from A4.
    QVERIFY2(pdfPageSize(target).startsWith("164"), qPrintable(pdfPageSize(target))); // 58 mm wide

    target = dir.filePath("statement.pdf");
    page->saveDocumentAsPdf(tb);
    QCOMPARE(toastOf(page.get()), (QStringList{"Statement PDF saved", target}));
    text = readPdf(target);
    QVERIFY2(text.contains("Trial Balance", Qt::CaseInsensitive), qPrintable(text.left(400)));
    QVERIFY2(text.contains("2026"), qPrintable(text.left(400)));

    // A path that cannot be written is a warning, never "PDF saved".
    target = dir.filePath("missing-folder/invoice.pdf");
    // The folder does not exist, so the file cannot be opened for writing. The failure has to
    // reach the user, who would otherwise believe that a copy was kept.
    page->saveDocumentAsPdf(inv);
    QCOMPARE(toastOf(page.get()).value(0), QString("PDF not saved"));
}

void TestDocumentsPage::toolbarDesks()
{
    // The toolbar opens the declared desks through the launcher the shell
    // hands the page (the desks themselves are tested with the desk engine).
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    QStringList opened;
    DeskLauncher launcher;
    // Leaves one desk out on purpose, to test the case where a launcher is set but does not know
    // the name.
    launcher.has = [](const QString &name) { return name != QLatin1String("project_contracts"); };
    launcher.open = [&](QWidget *owner, VaultDatabase *vault, const QString &name) {
        // These checks are allowed here because this callback returns nothing. A failed one leaves
        // only the callback, so opened stays short and the comparison below fails as well.
        QCOMPARE(owner, static_cast<QWidget *>(f.page()));
        QCOMPARE(vault, f.vault());
        opened << name;
    };
    // A page built without the shell has no desks to open.
    QTest::mouseClick(f.button("  Recurring"), Qt::LeftButton);
    // This check has to come before setDeskLauncher(), while the page still has nothing to open
    // desks with.
    QCOMPARE(toastOf(f.page()).value(0), QString("Desk unavailable"));
    f.page()->setDeskLauncher(launcher);
    QTest::mouseClick(f.button("  Recurring"), Qt::LeftButton);
    QTest::mouseClick(f.button("  Supplier RFQ && Bids"), Qt::LeftButton);
    QCOMPARE(opened, (QStringList{"recurring_invoices", "supplier_rfq_matrix"}));
    // A desk this build does not have is said so, not silently ignored.
    QTest::mouseClick(f.button("  Projects && Retention"), Qt::LeftButton);
    // Still two: the page asked launcher.has first and did not call open for the desk that is not
    // there.
    QCOMPARE(opened.size(), 2);
    QCOMPARE(toastOf(f.page()).value(0), QString("Desk unavailable"));
}

// The row count is known at once although rows are loaded a screen at a time, so rowCount() and
// heldScreenRows() are different things here: 430 listed, with no more than kHeldScreenRows of
// them held in memory.
void TestDocumentsPage::archiveReadInPages()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    // More documents than the page opens with: the oldest come in idle steps.
    for (int i = 0; i < 430; ++i) {
        FinancialDocument d = hourlyReceipt(i);
        if (i == 3) d.customer_name = QStringLiteral("Oldest Customer");
        QVERIFY(f.save(d));
    }
    {
        // Built, the page has read nothing yet; shown, the whole list at
        // once (read a screen at a time), before the window's event loop
        // runs, while the search texts are still being read.
        DocumentsPage page(f.vault(), nullptr);
        QCOMPARE(page.model()->rowCount(), 0);
        page.show();
        QCOMPARE(page.model()->rowCount(), 430);
        // The limit keeps memory flat for a long archive. Code that walks over all rows must
        // therefore not assume that they stay loaded.
        QVERIFY(page.model()->heldScreenRows() <= DocumentsModel::kHeldScreenRows);
        QVERIFY(!page.searchIndexed());
        // Waits for the reading of the search texts, which otherwise goes on in the background.
        // Without it, the check after it would depend on timing.
        page.finishIndexing();
        QVERIFY(page.searchIndexed());
        QCOMPARE(page.model()->rowCount(), 430);
    }
    QVERIFY(f.openPage());
    QVERIFY(f.kpi("ArchivedDocsCard").split('|').contains("430"));
    QCOMPARE(f.listedNumbers().first(), QString("RCP-0429"));
    QCOMPARE(f.listedNumbers().last(), QString("RCP-0000"));
    f.search("oldest customer");
    // This document is the fourth oldest of 430, so it can be found only if the search covers rows
    // far below the first screen.
    QCOMPARE(f.listedNumbers(), QStringList{"RCP-0003"});
}

// The archive and its search texts are read on a worker while the page is
// already in use: a document changed meanwhile is found by what it says now,
// never by the older copy the worker read.
void TestDocumentsPage::documentChangedWhileTheArchiveIsRead()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    FinancialDocument oldest;
    for (int i = 0; i < 430; ++i) {
        FinancialDocument d = hourlyReceipt(i);
        if (i == 3) {
            d.customer_name = QStringLiteral("Oldest Customer");
            oldest = d;
        }
        QVERIFY(f.save(d));
    }
    // With false, the page opens without waiting for the search texts, and the next check makes
    // sure of it. If the index were already complete, the save below would no longer fall into the
    // reading and the test would prove nothing.
    QVERIFY(f.openPage(false));
    QVERIFY(!f.page()->searchIndexed());
    oldest.customer_name = QStringLiteral("Renamed Customer");
    QVERIFY(f.save(oldest));
    // From here on, the older copy read by the worker and the newer one from the save have both
    // arrived. The newer one has to win, whichever came first.
    f.page()->finishIndexing();
    QVERIFY(f.page()->searchIndexed());
    QCOMPARE(f.model()->rowCount(), 430);
    f.search("renamed customer");
    QCOMPARE(f.listedNumbers(), QStringList{"RCP-0003"});
    // The old name must find nothing. A hit would mean that the worker's older text had replaced
    // the newer one or been kept beside it.
    f.search("oldest customer");
    QVERIFY(f.listedNumbers().isEmpty());
}

// The newest rows are listed from plain columns before any sealed field is
// opened: a row scrolled to shows its own party and notes, its fiscal mark
// shows at once, and the older rows the worker built are found by their notes.
void TestDocumentsPage::sealedFieldsOpenedForTheRowsShown()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    for (int i = 0; i < 430; ++i) {
        // One receipt alone gets a control code, near the top of the list, so a mark that spilled
        // over to other rows would be noticed.
        const QJsonObject meta = i == 420 ? QJsonObject{{"kra_control_code", "KRA-420"}} : QJsonObject{};
        FinancialDocument d = hourlyReceipt(i, meta);
        d.customer_name = QStringLiteral("Customer %1").arg(i);
        d.notes = QStringLiteral("Ref N%1Z").arg(i);
        QVERIFY(f.save(d));
    }
    DocumentsPage page(f.vault(), nullptr);
    page.resize(1500, 900);
    page.show();
    QCOMPARE(page.model()->rowCount(), 430);
    QVERIFY(!page.searchIndexed());
    // Goes by the document number, because row positions count from the newest: RCP-0030 stands at
    // row 399 of 430.
    const auto rowOf = [&page](const QString &number) {
        for (int r = 0; r < page.model()->rowCount(); ++r)
            if (page.model()->entryAt(r)->doc_number == number) return r;
        return -1;
    };
    QCOMPARE(page.model()->index(rowOf("RCP-0420"), DocumentsModel::StatusColumn).data().toString(),
             QString::fromUtf8("Paid · eTIMS"));
    const QModelIndex last = page.model()->index(rowOf("RCP-0030"), DocumentsModel::PartyColumn);
    page.table()->scrollTo(last);
    page.table()->viewport()->repaint();
    QVERIFY2(last.data().toString().startsWith(QStringLiteral("Customer 30  ·  ")), qPrintable(last.data().toString()));
    QVERIFY(last.data(Qt::ToolTipRole).toString().endsWith(QStringLiteral("\nNotes: Ref N30Z")));
    // The neighbour of the row just opened has no control code, so its status stays without the
    // eTIMS mark.
    QCOMPARE(page.model()->index(rowOf("RCP-0031"), DocumentsModel::StatusColumn).data().toString(), QString("Paid"));
    page.finishIndexing();
    QCOMPARE(page.model()->rowCount(), 430);
    const QModelIndex oldest = page.model()->index(rowOf("RCP-0003"), DocumentsModel::PartyColumn);
    page.table()->scrollTo(oldest);
    QVERIFY(oldest.data().toString().startsWith(QStringLiteral("Customer 3  ·  ")));
    // The note of RCP-0003 reads "Ref N3Z". The letters around the number make the match exact:
    // N30Z and N13Z both contain a 3, but neither contains "n3z", so one row is left.
    QTest::keyClicks(page.findChild<QLineEdit *>(QStringLiteral("DocumentSearch")), QStringLiteral("n3z"));
    QCOMPARE(page.model()->rowCount(), 1);
    QCOMPARE(page.model()->entryAt(0)->doc_number, QString("RCP-0003"));
}

// The receipts take the hours from 0 up to the number of documents less one. For the scrolled
// rows, RCP-0300 is brought to the top, so hour 50 falls below the view, 400 or 1100 above it, and
// 600 or 1300 is newer than all of them.
void TestDocumentsPage::documentsArrivingKeepTheView_data()
{
    QTest::addColumn<int>("documents");
    QTest::addColumn<bool>("scrolled");
    QTest::addColumn<int>("hour"); // when the new document was made, in the run of receipts
    QTest::addColumn<bool>("newShownOnTop");
    QTest::newRow("a sale while scrolled down") << 430 << true << 600 << false;
    QTest::newRow("a sale at the top") << 430 << false << 600 << true;
    QTest::newRow("dated back below the rows in view") << 430 << true << 50 << false;
    QTest::newRow("dated back above the rows in view") << 430 << true << 400 << false;
    // Scrolled further down than the rows held about the top: the rows in
    // view were read by a jump, not from the top on.
    QTest::newRow("far down, a sale") << 1200 << true << 1300 << false;
    QTest::newRow("far down, dated back below the rows in view") << 1200 << true << 50 << false;
    QTest::newRow("far down, dated back above the rows in view") << 1200 << true << 1100 << false;
}

// Documents written while the archive is on screen come in as rows of their
// own: the rows in view stay where they were when the operator has scrolled
// down (at the top a new sale shows at once), and the selected document
// stays selected.
void TestDocumentsPage::documentsArrivingKeepTheView()
{
    QFETCH(int, documents);
    QFETCH(bool, scrolled);
    QFETCH(int, hour);
    QFETCH(bool, newShownOnTop);
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    for (int i = 0; i < documents; ++i)
        QVERIFY(f.save(hourlyReceipt(i)));
    QVERIFY(f.openPage());
    QTableView *table = f.page()->table();
    if (scrolled) {
        // Moving the bar on after scrollTo() avoids testing just the tidy position with a row
        // placed exactly at the top edge.
        table->scrollTo(f.model()->index(f.rowOf("RCP-0300"), 0), QAbstractItemView::PositionAtTop);
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + 7);
    }
    QApplication::processEvents();
    // The top row is remembered by document number, since row numbers shift by one when a document
    // comes in above. Its position in the viewport is kept too, so that a small jump is noticed as
    // well.
    const QString topBefore = f.model()->entryAt(table->rowAt(0))->doc_number;
    const int topY = table->rowViewportPosition(table->rowAt(0));
    // The third row in view is selected, away from the edge, so that it stays in view when the new
    // row arrives.
    const QString picked = f.model()->entryAt(table->rowAt(0) + 2)->doc_number;
    table->selectRow(f.rowOf(picked));

    // For hour 50 this has the same time as RCP-0050. The number is changed to find it again, and
    // the row count further down must grow by one, so it has to come in as a document of its own.
    FinancialDocument late = hourlyReceipt(hour);
    late.doc_number = QStringLiteral("RCP-NEW");
    QVERIFY(f.save(late));
    f.page()->refresh();
    QApplication::processEvents();
    QCOMPARE(f.model()->rowCount(), documents + 1);
    QVERIFY(f.rowOf("RCP-NEW") >= 0);

    const QModelIndexList selected = table->selectionModel()->selectedRows();
    // A view that was reset would have lost the selection, and one tracking by row number would
    // now point at a neighbour. The count and the number checked together rule out both.
    QCOMPARE(selected.size(), 1);
    QCOMPARE(f.model()->entryAt(selected.first().row())->doc_number, picked);
    const QString topAfter = f.model()->entryAt(table->rowAt(0))->doc_number;
    if (newShownOnTop) {
        QCOMPARE(topAfter, QString("RCP-NEW"));
    } else {
        QCOMPARE(topAfter, topBefore);
        // The same document at the top is not enough: it must also stand at the same height, or
        // the list would visibly jerk under the operator.
        QCOMPARE(table->rowViewportPosition(table->rowAt(0)), topY);
    }
}

// The list is read a screen at a time from the last row's place: a screen
// ending among documents of one moment goes on with the next of them, so
// each is listed once, in its place among the others, read down the list or
// scrolled to the end.
void TestDocumentsPage::screensMeetAmongDocumentsOfOneMoment()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    for (int i = 0; i < 10; ++i)
        QVERIFY(f.save(hourlyReceipt(i)));
    // Between the 5th and 6th hour, more documents than two screens hold.
    const QString shared = QDateTime(QDate(2026, 1, 1), QTime(13, 30), Qt::UTC).toString(Qt::ISODateWithMs);
    // More than the rows held at once, so that going back up is a jump.
    const int many = DocumentsModel::kHeldScreenRows + 150;
    for (int i = 0; i < many; ++i)
        QVERIFY(f.save(archivedDoc("invoice", QStringLiteral("INV-S%1").arg(i, 3, 10, QLatin1Char('0')), "sent", 5,
                                   shared)));
    QVERIFY(f.openPage(false));
    QCOMPARE(f.model()->rowCount(), many + 10);
    const QStringList listed = f.listedNumbers();
    // A document listed twice makes the set smaller than the list, and one left out makes the
    // count too small.
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), many + 10);
    QCOMPARE(listed.mid(0, 4), (QStringList{"RCP-0009", "RCP-0008", "RCP-0007", "RCP-0006"}));
    // Their order within the one moment is left open. What counts is that they stand together,
    // between RCP-0006 and RCP-0005.
    for (const QString &number : listed.mid(4, many))
        QVERIFY2(number.startsWith(QStringLiteral("INV-S")), qPrintable(number));
    QCOMPARE(listed.mid(4 + many), (QStringList{"RCP-0005", "RCP-0004", "RCP-0003", "RCP-0002", "RCP-0001",
                                                "RCP-0000"}));
    // Jumps up and down the list, before the rows are all listed for the
    // search and after: each row is the one read down the list.
    for (bool indexed : {false, true}) {
        // Before this call the rows are read by place as they are needed, and afterwards they are
        // all listed for the search. Both ways have to give the same document at the same row.
        if (indexed) f.page()->finishIndexing();
        // The jumps go back and forth so that rows have to be read again after being dropped. Row
        // 700 must exist, so kHeldScreenRows + 160 has to stay above 700; many + 9 is the last
        // row.
        for (int row : {100, 700, 30, many + 9, 5, many / 2}) {
            QCOMPARE(f.model()->entryAt(row)->doc_number, listed.at(row));
            // The neighbours are checked too, as the row asked for could be right while the screen
            // around it was joined wrongly. The bounds matter at the last row, where row + 3 lies
            // past the end.
            for (int near : {row - 3, row + 3})
                if (near >= 0 && near < listed.size()) QCOMPARE(f.model()->entryAt(near)->doc_number, listed.at(near));
        }
    }
    // As the operator scrolls: the last row is the oldest document.
    QTableView *table = f.page()->table();
    table->scrollToBottom();
    QApplication::processEvents();
    // Asks for the row at the lowest pixel of the viewport. rowAt() gives -1 if no row reaches
    // that far, which this list is long enough to prevent.
    QCOMPARE(f.model()->entryAt(table->rowAt(table->viewport()->height() - 1))->doc_number, QString("RCP-0000"));
    QVERIFY(f.model()->heldScreenRows() <= DocumentsModel::kHeldScreenRows);
}

void TestDocumentsPage::filtersTogetherListWhatTheyTake_data()
{
    QTest::addColumn<int>("segment");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("search");
    QTest::newRow("every document") << 0 << "" << "" << "";
    QTest::newRow("a kind") << 0 << "invoice" << "" << "";
    QTest::newRow("a kind, open") << 0 << "invoice" << "unpaid" << "";
    QTest::newRow("a kind, settled") << 0 << "invoice" << "paid" << "";
    QTest::newRow("a segment") << 1 << "" << "" << "";
    QTest::newRow("a segment, open") << 1 << "" << "unpaid" << "";
    QTest::newRow("a segment, settled") << 1 << "" << "paid" << "";
    // When a kind is chosen, the expected list goes by the kind alone, so the segment plays no
    // part in this row.
    QTest::newRow("a segment and its kind") << 1 << "quote" << "unpaid" << "";
    // INV-01xx were made between the 100th and the 200th document: below
    // the list's first screen.
    QTest::newRow("open, searched: hits beyond the first screen") << 0 << "" << "unpaid" << "inv-01";
}

// Kind, segment and status together list what each of them takes and no
// more, newest first, however many screens that is; a search among them
// finds its documents beyond the first screen.
void TestDocumentsPage::filtersTogetherListWhatTheyTake()
{
    QFETCH(int, segment);
    QFETCH(QString, kind);
    QFETCH(QString, status);
    QFETCH(QString, search);
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    const QDateTime first(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    struct Saved {
        QString type, number, status;
    };
    std::vector<Saved> saved;
    // The status changes every third document, and kinds take turns within each three. Invoices
    // and quotes thus pass through all four statuses, while receipts are always paid. For example,
    // document 105 is an invoice with 105 / 3 = 35 and 35 % 4 = 3, so it is partial.
    const char *const statuses[] = {"sent", "paid", "void", "partial"};
    for (int i = 0; i < 330; ++i) {
        const QString type = i % 3 == 0 ? QStringLiteral("invoice") : i % 3 == 1 ? QStringLiteral("receipt")
                                                                                 : QStringLiteral("quote");
        const QString state = type == QLatin1String("receipt") ? QStringLiteral("paid")
                                                               : QString::fromLatin1(statuses[(i / 3) % 4]);
        const QString number = QStringLiteral("%1-%2").arg(DocumentsTable::numberPrefix(type)).arg(i, 4, 10, QLatin1Char('0'));
        // Two documents to each moment.
        QVERIFY(f.save(archivedDoc(type, number, state, 10 + i, first.addSecs(qint64(i / 2) * 60).toString(Qt::ISODateWithMs))));
        saved.push_back({type, number, state});
    }
    QVERIFY(f.openPage());
    // The segment has to be set before the kind, because changing the segment clears the kind
    // filter, as filtersAndSearch() shows.
    f.page()->segments()->setCurrentIndex(segment);
    f.pick(QStringLiteral("KindFilter"), kind);
    f.pick(QStringLiteral("StatusFilter"), status);
    if (!search.isEmpty()) f.search(search);
    // An empty list of kinds stands for the segment that takes everything, which is why the loop
    // tests for emptiness before it looks a kind up.
    const QStringList segmentKinds = documentSegments()[std::size_t(segment)].kinds;
    QStringList expected;
    // Works out the expected numbers from the saved list, independently of the page. Going
    // backwards gives newest first.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        const bool settled = it->status == QLatin1String("paid") || it->type == QLatin1String("receipt");
        // The conditional covers the whole test: with a kind, only the kind is compared; without
        // one, the segment's kinds decide. The && belongs to the second branch.
        if (!kind.isEmpty() ? it->type != kind : !segmentKinds.isEmpty() && !segmentKinds.contains(it->type)) continue;
        if (status == QLatin1String("paid") && !settled) continue;
        // A void document is neither settled nor open, so both status filters leave it out and it
        // shows only when no status is chosen.
        if (status == QLatin1String("unpaid") && (settled || it->status == QLatin1String("void"))) continue;
        if (!search.isEmpty() && !it->number.toLower().contains(search)) continue;
        expected << it->number;
    }
    // Guards the data rows: a filter that took nothing would let an empty page pass the
    // comparisons below.
    QVERIFY(!expected.isEmpty());
    QStringList listed = f.listedNumbers();
    // Within a moment the list keeps its own order: compared moment by moment.
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()), QSet<QString>(expected.begin(), expected.end()));
    // The sets drop duplicates, so a document listed twice would go unnoticed without this
    // comparison of sizes.
    QCOMPARE(listed.size(), expected.size());
    // Gives the minute in which a document was made, from its place in the saved list: 104 and 105
    // both give 52. An unknown number gives -1.
    const auto momentOf = [&saved](const QString &number) {
        for (std::size_t i = 0; i < saved.size(); ++i)
            if (saved[i].number == number) return int(i) / 2;
        return -1;
    };
    // Going down the list, the minute may stay the same or fall but never rise. This is the order
    // the page promises, with pairs of one moment free to stand either way.
    for (int r = 1; r < listed.size(); ++r)
        QVERIFY2(momentOf(listed.at(r - 1)) >= momentOf(listed.at(r)), qPrintable(listed.at(r)));
}

// Makes the main() that creates the application object and runs the class. The class is declared
// in this source file, so its generated moc code has to be included after it, or the build fails
// at link time.
QTEST_MAIN(TestDocumentsPage)
#include "tst_documentspage.moc"
