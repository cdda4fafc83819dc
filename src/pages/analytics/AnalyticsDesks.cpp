// The desks the converter card opens: foreign supplier bills with their
// realized exchange gain or loss, the FX bureau's counter deals, and the
// external referral agents with their payouts. Each desk takes the business
// and its currency once when it opens; its actions need Full Access to
// "analytics.fx", checked again when they run.
#include "pages/analytics/AnalyticsFxPage.h"

#include "data/VaultDatabase.h"
#include "data/industry/FxBureauFigures.h"
#include "pages/dashboard/OverviewFormat.h"
#include "records/FinanceModules.h"
#include "records/Accounting.h"
#include "records/SalesSideModules.h"
#include "records/industry/FxBureauCounterDeal.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace solvanta {

namespace {

QString money(double v)
{
    return englishLocale().toString(v, 'f', 2);
}

// The C locale writes a dot and no thousands separators, so 1234.5 gives "1234.50". It is used for
// exchange rates here, which keeps them apart from the amounts that money() formats.
QString plain2(double v)
{
    return QLocale::c().toString(v, 'f', 2);
}

const char kViewOnlyTip[] = "View-only access for your current role";

// The shared frame of a desk: heading, entry card, table and Close.
struct Desk {
    // Owns the frame and the table as child widgets, so deleting it frees them and leaves all
    // three pointers here dangling.
    QDialog *dialog = nullptr;
    // Comes back without a layout. The opener installs its own, and a widget takes just one, so
    // buildDesk must not add any.
    QFrame *entry = nullptr;
    QTableWidget *table = nullptr;
};

// Builds the parts the desks share and hands back bare pointers. The dialog has the page as its
// parent, yet the openers delete it after it has run, because a closed dialog would otherwise stay
// in memory until the page goes. The minimum is the smallest size the user may drag to, not the
// opening size: a desk asking for 950 x 640 opens at 1220 x 700. The header list fixes the number
// of columns, so an opener's fill code has to write to the same column indexes.
Desk buildDesk(QWidget *parent, const QString &objectName, const QString &title, QSize minimum, const QString &heading,
               const QStringList &headers, int rowHeight, int marginTop = 22)
{
    Desk d;
    d.dialog = new QDialog(parent);
    d.dialog->setObjectName(objectName);
    d.dialog->setWindowTitle(title);
    d.dialog->setMinimumSize(minimum);
    // Wider than the least it may shrink to, so the entry row and the
    // table's text column both fit when it opens.
    d.dialog->resize(std::max(minimum.width(), 1220), std::max(minimum.height(), 700));
    auto *v = new QVBoxLayout(d.dialog);
    v->setContentsMargins(24, marginTop, 24, 20);
    v->setSpacing(12);
    // The heading row must stay the first item of the dialog's layout: the bills desk fetches it
    // by index 0 to add a button beside the title.
    auto *head = new QHBoxLayout;
    auto *label = new QLabel(heading, d.dialog);
    label->setObjectName(QStringLiteral("CardTitle"));
    label->setWordWrap(true);
    head->addWidget(label, 1);
    v->addLayout(head);
    d.entry = new QFrame(d.dialog);
    d.entry->setObjectName(QStringLiteral("Card"));
    v->addWidget(d.entry);
    d.table = new QTableWidget(0, int(headers.size()), d.dialog);
    d.table->setObjectName(QStringLiteral("DeskTable"));
    d.table->setHorizontalHeaderLabels(headers);
    styleDataTable(d.table, rowHeight);
    d.table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d.table->setWordWrap(true);
    d.table->horizontalHeader()->setMinimumSectionSize(60);
    // Column 1 takes whatever width is left and the others follow their contents, so a desk's
    // longest text belongs in column 1. With the horizontal scroll bar off, there is no bar to
    // reach a column that does not fit.
    for (int c = 0; c < headers.size(); ++c)
        d.table->horizontalHeader()->setSectionResizeMode(c, c == 1 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    v->addWidget(d.table, 1);
    auto *foot = new QHBoxLayout;
    foot->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"), d.dialog);
    close->setCursor(Qt::PointingHandCursor);
    QObject::connect(close, &QPushButton::clicked, d.dialog, &QDialog::accept);
    foot->addWidget(close);
    v->addLayout(foot);
    return d;
}

// Makes an item that the caller hands to setItem(). The table then owns it and deletes it when
// another item takes its place, so the fill code can write over old rows without freeing anything.
// A weight of 0 or less and an empty colour leave the table's own look.
QTableWidgetItem *cell(const QString &text, int weight = -1, const QString &color = QString())
{
    auto *item = new QTableWidgetItem(text);
    if (weight > 0) {
        QFont f;
        f.setWeight(QFont::Weight(weight));
        item->setFont(f);
    }
    if (!color.isEmpty()) item->setForeground(QColor(color));
    return item;
}

// Puts a button into a table cell, inside a holder that supplies the margins. The table owns the
// holder and the holder owns the button, so removing the cell widget also ends the click
// connection. The caller must remove it once the row no longer needs it, since setting an item
// does not take a cell widget away.
void rowButton(QTableWidget *table, int row, int column, const QString &text, bool enabled, std::function<void()> onClick)
{
    auto *holder = new QWidget(table);
    holder->setObjectName(QStringLiteral("TransparentWrap"));
    auto *h = new QHBoxLayout(holder);
    h->setContentsMargins(4, 2, 4, 2);
    auto *b = new QPushButton(text, holder);
    b->setObjectName(QStringLiteral("PrimaryBtn"));
    b->setFixedHeight(28);
    b->setStyleSheet(QStringLiteral("QPushButton#PrimaryBtn { padding: 2px 12px; font-size: 12px; }"));
    b->setCursor(Qt::PointingHandCursor);
    b->setEnabled(enabled);
    if (!enabled) b->setToolTip(QString::fromLatin1(kViewOnlyTip));
    QObject::connect(b, &QPushButton::clicked, holder, std::move(onClick));
    h->addWidget(b);
    table->setCellWidget(row, column, holder);
    // The column sizes to its items, which are empty under a button: widen
    // it to the button instead, so the button is never cut off.
    table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
    // This has to come after the switch to Fixed, because a column in ResizeToContents mode sets
    // its own width. The maximum fits the widest button when several rows have one; the column
    // does not shrink again when the buttons go.
    table->setColumnWidth(column, std::max(table->columnWidth(column), holder->sizeHint().width() + 8));
}

QDoubleSpinBox *spin(QWidget *parent, double lo, double hi, int decimals, double value, const QString &prefix = {},
                     const QString &suffix = {})
{
    auto *s = new QDoubleSpinBox(parent);
    s->setRange(lo, hi);
    s->setDecimals(decimals);
    // The range must be set before the value: a new QDoubleSpinBox ends at 99.99 and setValue()
    // clamps, so the default bill amount of 5000 would become 99.99.
    s->setValue(value);
    s->setPrefix(prefix);
    s->setSuffix(suffix);
    s->setGroupSeparatorShown(true);
    return s;
}

} // namespace

// Booking saves a supplier bill as an open payable at the entered rate. Settling it asks for the
// rate on the payment date, and the difference in base currency is the realized gain or loss. The
// handlers capture locals of this method by reference; that holds because the dialog is run and
// deleted here, before those locals go out of scope.
void AnalyticsFxPage::openForeignVendorBillsFxDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = m_vault->currentTenantId();
    const QString base = baseCurrency();
    // Read once to enable or disable the buttons. If the right is lost while the desk is open they
    // stay enabled, and the handlers' own check makes the click do nothing.
    const bool allowed = canRunDesks();
    Desk d = buildDesk(this, QStringLiteral("ForeignBillsDesk"),
                       QStringLiteral("Multi-Currency Foreign Vendor Bills & Realized FX Gain/Loss (FX-SET)"), QSize(950, 640),
                       QStringLiteral("Foreign Supplier Bills (USD / EUR / GBP / CNY) & Realized FX Gain/Loss Settlement"),
                       {QStringLiteral("FX Ref #"), QStringLiteral("Supplier & Foreign Bill"), QStringLiteral("Booked A/P (Base)"),
                        QStringLiteral("Settled Cash (Base)"), QStringLiteral("Realized FX Gain / Loss"), QStringLiteral("Actions")},
                       46);
    auto *bureau = new QPushButton(glyphIcon(0xF51E, QColor(QStringLiteral("#059669")), 13),
                                   QStringLiteral("  FX Bureau Spread Desk (FX-BUR)"), d.dialog);
    bureau->setCursor(Qt::PointingHandCursor);
    // Reaches into buildDesk's layout: item 0 of the outer box must be the horizontal heading row.
    // The casts are unchecked, so putting anything else first there would break this line at run
    // time.
    static_cast<QHBoxLayout *>(static_cast<QVBoxLayout *>(d.dialog->layout())->itemAt(0)->layout())->addWidget(bureau);
    // A flag is needed because Close and this button both end the dialog with accept(), so the
    // result code cannot tell them apart.
    bool openBureau = false;
    connect(bureau, &QPushButton::clicked, d.dialog, [&openBureau, &d]() {
        openBureau = true;
        d.dialog->accept();
    });

    auto *row = new QHBoxLayout(d.entry);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    auto *supplier = new QLineEdit(d.entry);
    supplier->setObjectName(QStringLiteral("BillSupplier"));
    supplier->setPlaceholderText(QStringLiteral("Foreign Supplier (e.g. Dubai Electronics FZE / Guangzhou Machinery)"));
    supplier->setMinimumWidth(240);
    auto *currency = new QComboBox(d.entry);
    currency->setObjectName(QStringLiteral("BillCurrency"));
    currency->addItems({QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"), QStringLiteral("CNY"), QStringLiteral("AED")});
    QDoubleSpinBox *amount = spin(d.entry, 1, 999999999, 2, 5000);
    amount->setObjectName(QStringLiteral("BillAmount"));
    amount->setMaximumWidth(130);
    // The prefix spells out the direction of the rate: base currency per one foreign unit. With
    // the defaults, 5000 units at 129.5 are booked as 647,500.00 in the base currency.
    QDoubleSpinBox *rate = spin(d.entry, 0.0001, 999999, 4, 129.5, base + QStringLiteral(" / 1 = "));
    rate->setObjectName(QStringLiteral("BillRate"));
    rate->setMaximumWidth(170);
    auto *book = new QPushButton(glyphIcon(0xF0AC, Qt::white, 12), QStringLiteral("  Book Foreign Vendor Bill (FX-SET)"), d.entry);
    book->setObjectName(QStringLiteral("PrimaryBtn"));
    book->setCursor(Qt::PointingHandCursor);
    book->setEnabled(allowed);
    if (!allowed) book->setToolTip(QString::fromLatin1(kViewOnlyTip));
    row->addWidget(supplier, 1);
    row->addWidget(currency);
    row->addWidget(amount);
    row->addWidget(rate);
    row->addWidget(book);

    QDialog *dialog = d.dialog;
    QTableWidget *table = d.table;
    // Declared empty before settle, because the two refer to each other: settle calls fill after a
    // change, and fill gives settle to the row buttons. settle therefore has to capture it by
    // reference; a copy taken here would still be empty, and calling it would throw
    // std::bad_function_call.
    std::function<void()> fill;
    const auto settle = [this, dialog, tenant, base, &fill](const ForeignVendorBill &bill) {
        if (!canRunDesks()) return;
        // The suggestion is the booking rate to four decimals, written in the same C locale that
        // reads the answer back. Accepting it for a bill booked at 129.5 settles at 129.5, for a
        // realized amount of zero.
        const std::optional<QString> answer = questions().askText(
            dialog, QStringLiteral("Settle Foreign Vendor Bill"),
            QStringLiteral("Enter payment-date spot rate (%1 per 1 %2; booked @ %3):")
                .arg(base, bill.foreign_currency, QLocale::c().toString(bill.booking_spot_rate, 'f', 4)),
            QLocale::c().toString(bill.booking_spot_rate, 'f', 4));
        if (!answer) return;
        bool ok = false;
        const double spot = QLocale::c().toDouble(answer->trimmed(), &ok);
        if (!ok || spot < 0.0001 || spot > 999999) {
            showToast(dialog, QStringLiteral("Settlement Blocked"), QStringLiteral("Enter a positive settlement-date FX spot rate."), true);
            return;
        }
        ForeignVendorBill settled;
        QString error;
        // The vault does the settling and fills settled, from which the toast takes its rate and
        // journal number; bill is the row's copy from before the settlement.
        if (!m_vault->settleForeignVendorBill(tenant, bill.id, spot, &settled, &error)) {
            showToast(dialog, QStringLiteral("Settlement Blocked"), error, true);
            return;
        }
        fill();
        refresh();
        // Booked minus paid, so a positive figure is a gain: the debt cost less than was booked.
        // For 5000 USD booked at 129.5 and settled at 127.5 it is 647,500 - 637,500 = 10,000;
        // settled at 131 it is 647,500 - 655,000 = -7,500.
        const double realized = settled.foreign_amount * settled.booking_spot_rate - settled.foreign_amount * settled.settlement_spot_rate;
        showToast(dialog, QStringLiteral("FX Bill Settled — ") + settled.ref_number,
                  QStringLiteral("Realized FX: %1 %2 · GL %3").arg(base, money(realized), settled.settlement_journal_number), false);
    };
    // Rewrites the table from the vault, for the first showing and after each change. Rows are
    // reused by position, so whatever an earlier run left in a cell has to be replaced or removed.
    fill = [this, table, tenant, allowed, settle]() {
        const std::vector<ForeignVendorBill> bills = m_vault->loadForeignVendorBills(tenant);
        table->setRowCount(int(bills.size()));
        for (int r = 0; r < int(bills.size()); ++r) {
            const ForeignVendorBill &b = bills[std::size_t(r)];
            // cash and realized are worked out for open bills too, but just the settled branches
            // below show them.
            const double booked = b.foreign_amount * b.booking_spot_rate;
            const double cash = b.foreign_amount * b.settlement_spot_rate;
            const double realized = booked - cash;
            const bool settled = b.status == QLatin1String("settled");
            table->setItem(r, 0, cell(b.ref_number, 700));
            // arg() with several strings fills the places in one pass, so a supplier name that
            // itself contains "%2" is shown as typed. The line break makes a two-line cell, which
            // the row resizing at the end allows for.
            table->setItem(r, 1, cell(QStringLiteral("%1\n%2 %3 @ %4").arg(b.supplier_name, b.foreign_currency, money(b.foreign_amount), plain2(b.booking_spot_rate))));
            table->setItem(r, 2, cell(QStringLiteral("%1 %2\n%3").arg(b.base_currency, money(booked), b.booking_journal_number)));
            table->setItem(r, 3, cell(settled ? QStringLiteral("%1 %2\n@ %3").arg(b.base_currency, money(cash), plain2(b.settlement_spot_rate))
                                              : QStringLiteral("Open Payable")));
            // Sign and colour follow realized: 10,000 reads "GAIN +KES 10,000.00" in green and
            // -7,500 reads "LOSS KES -7,500.00" in red, with the settlement journal number below.
            // Zero counts as a gain.
            if (!settled)
                table->setItem(r, 4, cell(QStringLiteral("Pending Wire")));
            else
                table->setItem(r, 4, cell(QStringLiteral("%1%2 %3\n%4")
                                              .arg(realized >= 0 ? QStringLiteral("GAIN +") : QStringLiteral("LOSS "), b.base_currency,
                                                   money(realized), b.settlement_journal_number),
                                          700, realized >= 0 ? QStringLiteral("#059669") : QStringLiteral("#DC2626")));
            // Items and cell widgets are separate layers. Without this, the button of a bill just
            // settled, or of whichever bill had this row before, would stay on top of the new
            // text.
            table->removeCellWidget(r, 5);
            if (settled) {
                table->setItem(r, 5, cell(QStringLiteral("Settled")));
            } else {
                table->setItem(r, 5, cell(QString()));
                // The button needs its own copy, as bills is gone by the time of a click and a
                // reference into it would dangle. The doubled ampersand in the label shows as one;
                // a single one would mark a keyboard shortcut.
                const ForeignVendorBill copy = b;
                rowButton(table, r, 5, QStringLiteral(" Settle Wire && Post FX"), allowed, [settle, copy]() { settle(copy); });
            }
        }
        table->resizeRowsToContents();
    };
    connect(book, &QPushButton::clicked, dialog, [=, this, &fill]() {
        if (!canRunDesks()) return;
        ForeignVendorBill bill;
        // The name is not checked here: an empty supplier goes to the vault as it is, and a
        // refusal comes back as false with the reason in error.
        bill.supplier_name = supplier->text().trimmed();
        bill.foreign_currency = currency->currentText();
        bill.foreign_amount = amount->value();
        bill.booking_spot_rate = rate->value();
        bill.base_currency = base;
        QString error;
        if (!m_vault->saveForeignVendorBill(tenant, bill, &error)) {
            showToast(dialog, QStringLiteral("Booking Blocked"), error, true);
            return;
        }
        // Currency, amount and rate stay for the next bill. The toast reads the reference and
        // journal number from bill, which this handler does not set, so it relies on the save call
        // having written them back.
        supplier->clear();
        fill();
        showToast(dialog, QStringLiteral("Foreign Vendor Bill Booked — ") + bill.ref_number,
                  QStringLiteral("GL %1 · %2 %3").arg(bill.booking_journal_number, base, money(bill.foreign_amount * bill.booking_spot_rate)),
                  false);
    });
    fill();
    questions().runDialog(dialog);
    delete dialog;
    // Opened after the delete, so the bureau desk replaces the bills desk instead of stacking on
    // top of it.
    if (openBureau) openFxBureauCounterDeskDialog();
}

// Simpler than the bills desk: a recorded deal has no later step, so its rows have no buttons and
// fill needs no link back to a handler. The spread in the rows and in the toast comes from the
// same function, fxBureauSpread(), so the two agree.
void AnalyticsFxPage::openFxBureauCounterDeskDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = m_vault->currentTenantId();
    const QString base = baseCurrency();
    const bool allowed = canRunDesks();
    Desk d = buildDesk(this, QStringLiteral("FxBureauDesk"),
                       QStringLiteral("Multi-Currency Petty FX Bureau & Money-Changer Spread Desk (FX-BUR)"), QSize(980, 640),
                       QStringLiteral("Petty FX Counter Buy/Sell Deals (USD / EUR / GBP / UGX / TZS) & Realized Spread Margin"),
                       {QStringLiteral("Deal #"), QStringLiteral("Client & KYC"), QStringLiteral("Side & Currency"),
                        QStringLiteral("Counter vs Mid Rate"), QStringLiteral("Local Settlement"), QStringLiteral("Realized Spread Profit")},
                       42);
    // Two rows: the client and the deal, then the amounts and the button, so
    // every field keeps a readable width in the desk's size.
    auto *rows = new QVBoxLayout(d.entry);
    rows->setContentsMargins(14, 12, 14, 12);
    rows->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *amounts = new QHBoxLayout;
    amounts->setSpacing(8);
    rows->addLayout(row);
    rows->addLayout(amounts);
    auto *client = new QLineEdit(d.entry);
    client->setObjectName(QStringLiteral("FxClient"));
    client->setPlaceholderText(QStringLiteral("Walk-in Client Name"));
    auto *kyc = new QLineEdit(d.entry);
    kyc->setObjectName(QStringLiteral("FxKyc"));
    kyc->setPlaceholderText(QStringLiteral("Passport / KYC ID"));
    auto *side = new QComboBox(d.entry);
    side->setObjectName(QStringLiteral("FxSide"));
    // The label is for the user; the second string is what the deal stores, and the table compares
    // it with "buy_foreign". Changing these codes would make new and stored deals disagree.
    side->addItem(QStringLiteral("Sell Foreign -> Client"), QStringLiteral("sell_foreign"));
    side->addItem(QStringLiteral("Buy Foreign <- Client"), QStringLiteral("buy_foreign"));
    auto *currency = new QComboBox(d.entry);
    currency->setObjectName(QStringLiteral("FxCurrency"));
    currency->addItems({QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"), QStringLiteral("UGX"), QStringLiteral("TZS")});
    QDoubleSpinBox *amount = spin(d.entry, 1, 99999999, 2, 500);
    amount->setObjectName(QStringLiteral("FxAmount"));
    QDoubleSpinBox *counter = spin(d.entry, 0.0001, 999999, 2, 131.5, QStringLiteral("Desk: "));
    counter->setObjectName(QStringLiteral("FxCounterRate"));
    QDoubleSpinBox *mid = spin(d.entry, 0.0001, 999999, 2, 129, QStringLiteral("Mid: "));
    mid->setObjectName(QStringLiteral("FxMidRate"));
    auto *execute = new QPushButton(glyphIcon(0xF362, Qt::white, 12), QStringLiteral("  Execute FX Deal"), d.entry);
    execute->setObjectName(QStringLiteral("PrimaryBtn"));
    execute->setCursor(Qt::PointingHandCursor);
    execute->setEnabled(allowed);
    if (!allowed) execute->setToolTip(QString::fromLatin1(kViewOnlyTip));
    row->addWidget(client, 2);
    row->addWidget(kyc, 1);
    row->addWidget(side);
    row->addWidget(currency);
    for (QDoubleSpinBox *box : {amount, counter, mid}) {
        box->setMinimumWidth(150);
        amounts->addWidget(box);
    }
    amounts->addStretch(1);
    amounts->addWidget(execute);

    QDialog *dialog = d.dialog;
    QTableWidget *table = d.table;
    const auto fill = [this, table, tenant]() {
        const std::vector<FxBureauCounterDeal> deals = m_vault->loadFxBureauCounterDeals(tenant);
        table->setRowCount(int(deals.size()));
        for (int r = 0; r < int(deals.size()); ++r) {
            const FxBureauCounterDeal &deal = deals[std::size_t(r)];
            table->setItem(r, 0, cell(deal.deal_number, 700));
            // The brackets appear with a KYC document alone. The conditional covers the whole
            // joined text, so an empty document leaves just the name.
            table->setItem(r, 1, cell(deal.customer_name + (deal.customer_kyc_doc.isEmpty() ? QString() : QStringLiteral(" (") + deal.customer_kyc_doc + QLatin1Char(')'))));
            table->setItem(r, 2, cell(QStringLiteral("%1 %2 %3").arg(deal.deal_side == QLatin1String("buy_foreign") ? QStringLiteral("BUY") : QStringLiteral("SELL"),
                                                                   deal.foreign_currency, money(deal.foreign_amount))));
            table->setItem(r, 3, cell(QStringLiteral("%1 vs %2").arg(plain2(deal.counter_rate), plain2(deal.mid_reference_rate))));
            table->setItem(r, 4, cell(deal.base_currency + QLatin1Char(' ') + money(fxBureauSettlement(deal))));
            table->setItem(r, 5, cell(QStringLiteral("+%1 %2%3").arg(deal.base_currency, money(fxBureauSpread(deal)),
                                                                  deal.spread_receipt_number.isEmpty() ? QString() : QStringLiteral(" (") + deal.spread_receipt_number + QLatin1Char(')')),
                                        700, QStringLiteral("#059669")));
        }
    };
    connect(execute, &QPushButton::clicked, dialog, [=, this]() {
        if (!canRunDesks()) return;
        FxBureauCounterDeal deal;
        deal.customer_name = client->text().trimmed();
        deal.customer_kyc_doc = kyc->text().trimmed();
        deal.deal_side = side->currentData().toString();
        deal.foreign_currency = currency->currentText();
        deal.foreign_amount = amount->value();
        deal.counter_rate = counter->value();
        deal.mid_reference_rate = mid->value();
        deal.base_currency = base;
        QString error;
        // On refusal the fields keep what was typed, so the user can correct it and try again. On
        // success deal_number is read from deal itself, which the handler left unset, so the call
        // has to fill it in.
        if (!m_vault->recordFxBureauCounterDeal(tenant, deal, nullptr, &error)) {
            showToast(dialog, QStringLiteral("FX Deal Blocked"), error, true);
            return;
        }
        client->clear();
        kyc->clear();
        fill();
        refresh();
        showToast(dialog, QStringLiteral("FX Deal Settled — ") + deal.deal_number,
                  QStringLiteral("Spread Margin: ") + deal.base_currency + QLatin1Char(' ') + money(fxBureauSpread(deal)), false);
    });
    fill();
    questions().runDialog(dialog);
    delete dialog;
}

// Logs commissions owed to outside agents and pays them out. Logging saves a referral in the base
// currency; paying one makes the vault fill in an expense, whose reference number the toast names.
// As in the bills desk, rows carry buttons, so fill and pay refer to each other and fill is
// declared empty first.
void AnalyticsFxPage::openExternalReferralAgentsDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = m_vault->currentTenantId();
    const QString base = baseCurrency();
    const bool allowed = canRunDesks();
    Desk d = buildDesk(this, QStringLiteral("ReferralAgentsDesk"),
                       QStringLiteral("Commissioned External Agents, Referral Brokers & WHT Payouts (AGT)"), QSize(940, 640),
                       QStringLiteral("External Referral Brokers, Architects, Tour Guides & Clinicians — Commission & WHT Ledger"),
                       {QStringLiteral("Ref #"), QStringLiteral("External Agent & Client"), QStringLiteral("Referred Sale"),
                        QStringLiteral("Gross Comm & WHT"), QStringLiteral("Net Payout Due"), QStringLiteral("Actions")},
                       46);
    auto *grid = new QGridLayout(d.entry);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setSpacing(8);
    auto *agent = new QLineEdit(d.entry);
    agent->setObjectName(QStringLiteral("ReferralAgent"));
    agent->setPlaceholderText(QStringLiteral("External Agent / Referrer Name"));
    auto *specialty = new QLineEdit(QStringLiteral("Architect / Project Broker"), d.entry);
    auto *client = new QLineEdit(d.entry);
    client->setObjectName(QStringLiteral("ReferralClient"));
    client->setPlaceholderText(QStringLiteral("Referred Client / Invoice #"));
    QDoubleSpinBox *sale = spin(d.entry, 1, 999999999, 2, 150000, base + QLatin1Char(' '));
    sale->setObjectName(QStringLiteral("ReferralSale"));
    // Both rates are percentages, not fractions: 5 means five in a hundred. The tax is taken from
    // the commission, not from the sale.
    QDoubleSpinBox *commission = spin(d.entry, 0.1, 50, 1, 5, {}, QStringLiteral(" % comm"));
    QDoubleSpinBox *wht = spin(d.entry, 0, 30, 1, 5, {}, QStringLiteral(" % WHT"));
    wht->setObjectName(QStringLiteral("ReferralWht"));
    auto *log = new QPushButton(glyphIcon(0xF067, Qt::white, 12), QStringLiteral("  Log Referral Commission (AGT)"), d.entry);
    log->setObjectName(QStringLiteral("PrimaryBtn"));
    log->setCursor(Qt::PointingHandCursor);
    log->setEnabled(allowed);
    if (!allowed) log->setToolTip(QString::fromLatin1(kViewOnlyTip));
    grid->addWidget(new QLabel(QStringLiteral("Agent:"), d.entry), 0, 0);
    grid->addWidget(agent, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Specialty:"), d.entry), 0, 2);
    grid->addWidget(specialty, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Invoice / Client:"), d.entry), 1, 0);
    grid->addWidget(client, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Sale Value:"), d.entry), 1, 2);
    grid->addWidget(sale, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Rates:"), d.entry), 2, 0);
    auto *rates = new QHBoxLayout;
    rates->addWidget(commission);
    rates->addWidget(wht);
    rates->addStretch();
    rates->addWidget(log);
    grid->addLayout(rates, 2, 1, 1, 3);

    QDialog *dialog = d.dialog;
    QTableWidget *table = d.table;
    // Works out gross commission, tax and net payout in one place for the rows and both toasts. A
    // sale of 150,000 at 5 % gives 7,500 gross; 5 % tax on that is 375, so 7,125 is due. The two
    // pointers are optional outputs. The floor of zero matters for a stored tax rate above 100,
    // which the form's limit of 30 does not allow.
    const auto net = [](const ExternalReferralPayout &p, double *gross = nullptr, double *tax = nullptr) {
        const double g = p.commission_percent / 100.0 * p.referred_sale_amount;
        const double w = g * p.withholding_tax_percent / 100.0;
        if (gross) *gross = g;
        if (tax) *tax = w;
        return std::max(0.0, g - w);
    };
    std::function<void()> fill;
    const auto pay = [this, dialog, tenant, base, net, &fill](const ExternalReferralPayout &referral) {
        if (!canRunDesks()) return;
        ExpenseBill expense;
        QString error;
        if (!m_vault->payExternalReferralPayout(tenant, referral.id, QStringLiteral("M-Pesa"), &expense, &error)) {
            showToast(dialog, QStringLiteral("Payout not recorded"),
                      error.isEmpty() ? QStringLiteral("The referral could not be paid; it may be paid already.") : error, true);
            return;
        }
        fill();
        // The amount is worked out again from the row's copy of the referral, while the reference
        // number comes from the expense the vault filled in.
        showToast(dialog, QStringLiteral("Agent Paid — ") + referral.referral_number,
                  QStringLiteral("Posted Expense %1 (%2 %3)").arg(expense.ref_number, base, money(net(referral))), false);
    };
    fill = [this, table, tenant, allowed, net, pay]() {
        const std::vector<ExternalReferralPayout> referrals = m_vault->loadExternalReferralPayouts(tenant);
        table->setRowCount(int(referrals.size()));
        for (int r = 0; r < int(referrals.size()); ++r) {
            const ExternalReferralPayout &p = referrals[std::size_t(r)];
            double gross = 0, tax = 0;
            // One call gives all three figures, so they belong together. Column 3 drops the
            // decimals and column 4 keeps two: 7,500 and -375 beside 7,125.00.
            const double due = net(p, &gross, &tax);
            const bool paid = p.status == QLatin1String("paid");
            table->setItem(r, 0, cell(p.referral_number, 700));
            table->setItem(r, 1, cell(QStringLiteral("%1 (%2)").arg(p.agent_name, p.category_or_specialty) +
                                      (p.client_or_invoice_ref.isEmpty() ? QString() : QStringLiteral("\nRef: ") + p.client_or_invoice_ref)));
            table->setItem(r, 2, cell(p.currency + QLatin1Char(' ') + money(p.referred_sale_amount)));
            table->setItem(r, 3, cell(QStringLiteral("Gross %1\nWHT -%2").arg(englishLocale().toString(gross, 'f', 0), englishLocale().toString(tax, 'f', 0))));
            table->setItem(r, 4, cell(QStringLiteral("%1 %2\n%3").arg(p.currency, money(due), paid ? QStringLiteral("PAID · ") + p.expense_ref_number : QStringLiteral("UNPAID")),
                                      700, paid ? QStringLiteral("#059669") : QStringLiteral("#D97706")));
            // Must run for paid rows as well, or the old pay button would cover the "Settled"
            // text.
            table->removeCellWidget(r, 5);
            if (paid) {
                table->setItem(r, 5, cell(QStringLiteral("Settled")));
            } else {
                table->setItem(r, 5, cell(QString()));
                const ExternalReferralPayout copy = p;
                rowButton(table, r, 5, QStringLiteral(" Pay Net && Post Expense"), allowed, [pay, copy]() { pay(copy); });
            }
        }
        table->resizeRowsToContents();
    };
    connect(log, &QPushButton::clicked, dialog, [=, this, &fill]() {
        if (!canRunDesks()) return;
        // The agent's name is checked here, before the vault is asked; sale value and commission
        // are left to the vault and to the limits of their fields.
        if (agent->text().trimmed().isEmpty()) {
            showToast(dialog, QStringLiteral("Missing Agent Name"), QStringLiteral("Enter the external broker or referrer name."), true);
            return;
        }
        ExternalReferralPayout referral;
        referral.agent_name = agent->text().trimmed();
        referral.category_or_specialty = specialty->text().trimmed();
        referral.client_or_invoice_ref = client->text().trimmed();
        referral.referred_sale_amount = sale->value();
        referral.commission_percent = commission->value();
        referral.withholding_tax_percent = wht->value();
        referral.currency = base;
        QString error;
        if (!m_vault->saveExternalReferralPayout(tenant, referral, &error)) {
            showToast(dialog, QStringLiteral("Referral not logged"),
                      error.isEmpty() ? QStringLiteral("Enter a sale value and a commission rate above 0.") : error, true);
            return;
        }
        // Agent and client are emptied for the next entry, while specialty, sale value and rates
        // stay as they were.
        agent->clear();
        client->clear();
        fill();
        showToast(dialog, QStringLiteral("Referral Logged — ") + referral.referral_number,
                  QStringLiteral("Net Payout: %1 %2").arg(base, money(net(referral))), false);
    });
    fill();
    questions().runDialog(dialog);
    delete dialog;
}

} // namespace solvanta
