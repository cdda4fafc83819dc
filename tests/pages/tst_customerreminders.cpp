// What the customers page sends through the messaging gateway against the
// local stand-in: the "Deni" reminders in batch and by WhatsApp, the balance
// reminder of a statement, the confirmation of a debt payment, and the
// operator whose role may not message customers.
#include "CustomersPageFixture.h"
#include "ShotFolder.h"
#include "StandinGateway.h"
#include "StandinProcess.h"
#include "pages/customers/CustomerDirectoryModel.h"
#include "pages/customers/CustomerInboxModels.h"
#include "records/CustomerMessages.h"
#include "services/cloud/ApiClient.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Presses the dialog's Save button, or OK where there is no Save, so that the dialog's own handler
// runs as it would for a person. A dialog without a button box is left alone.
void accept(QDialog *d)
{
    if (auto *box = d->findChild<QDialogButtonBox *>()) {
        QAbstractButton *ok = box->button(QDialogButtonBox::Save);
        if (!ok) ok = box->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    }
}

// One message as the party received it: "recipient: text".
QString sms(const QString &recipient, const QString &text)
{
    // Used for WhatsApp as well as SMS, so that both kinds of journal entry compare as one string.
    return recipient + QStringLiteral(": ") + text;
}

// Saves the dialog (or page) as painted, in both themes, to be looked at.
void shoot(QWidget *w, const QString &name)
{
    const QString folder = shotFolder();
    QDir().mkpath(folder);
    for (bool dark : {false, true}) {
        applyTheme(qApp, dark);
        QTest::qWait(60);
        const QImage shot = w->grab().toImage();
        // Samples a pixel near the lower left corner, where the background should show. A grey
        // value below 128 has to go with the dark theme, which catches a window that kept the
        // colours of the other theme.
        QCOMPARE(qGray(shot.pixel(4, shot.height() - 4)) < 128, dark);
        QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name, dark ? "dark" : "light"))));
    }
    // The theme applies to the whole application, so later steps start from the light one again.
    applyTheme(qApp, false);
}

// The centre of a row's cell in a table, where a person clicks.
QPoint cellCentre(QTableView *table, int row, int column)
{
    // The row is scrolled into view first, because a cell outside the viewport has no place to
    // click. The point is in viewport coordinates, so clicks go to table->viewport() and not to
    // the table.
    const QModelIndex index = table->model()->index(row, column);
    table->scrollTo(index);
    return table->visualRect(index).center();
}

} // namespace

class TestCustomerReminders : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    QJsonObject m_keys;
    std::unique_ptr<CustomersPageFixture> f;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<IntegrationGateway> m_gateway;

    // The SMS that reached MSpace since the journal was cleared, oldest first.
    QStringList smsSent() const
    {
        QStringList out;
        for (const QJsonValue &v : m_standin.requests()) {
            const QJsonObject r = v.toObject();
            if (!r.value(QStringLiteral("path")).toString().endsWith(QLatin1String("/smsapi/v2/sendtext"))) continue;
            const QJsonObject body = QJsonDocument::fromJson(r.value(QStringLiteral("body")).toString().toUtf8()).object();
            out << sms(body.value(QStringLiteral("recipient")).toString(), body.value(QStringLiteral("message")).toString());
        }
        return out;
    }
    QStringList whatsAppSent() const
    {
        QStringList out;
        for (const QJsonValue &v : m_standin.requests()) {
            const QJsonObject r = v.toObject();
            if (!r.value(QStringLiteral("path")).toString().endsWith(QLatin1String("/messages"))) continue;
            // The request body is stored as a string that is itself JSON, so it is parsed a second
            // time. For WhatsApp the text sits one level deeper than for SMS, under text.body.
            const QJsonObject body = QJsonDocument::fromJson(r.value(QStringLiteral("body")).toString().toUtf8()).object();
            out << sms(body.value(QStringLiteral("to")).toString(),
                       body.value(QStringLiteral("text")).toObject().value(QStringLiteral("body")).toString());
        }
        return out;
    }
    QStringList auditSummaries(const QString &type) const
    {
        QStringList out;
        // The whole list for the type is returned, so a second entry written by mistake makes the
        // comparison fail.
        for (const SecurityAuditEvent &e : f->vault()->listSecurityAuditEvents(kTillTenant, 50))
            if (e.event_type == type) out << e.summary;
        return out;
    }
    void nameShop()
    {
        TenantProfile tenant = f->vault()->loadTenantProfile();
        // The reminder and confirmation texts quote this name, so it has to be in the vault before
        // a message is prepared.
        tenant.name = QStringLiteral("Acme Traders");
        f->vault()->saveTenantProfile(tenant);
    }
    CustomersPage *openPage()
    {
        CustomersPage *page = f->openPage();
        // The page gets its gateway here and nowhere else, which is why the balance reminder test
        // calls the fixture's openPage itself for the row without one.
        if (page) page->setIntegrationGateway(m_gateway.get());
        return page;
    }
    // Hands back the table through the pointer and its model as the result. The model is nullptr
    // when the dialog has no such table or the table shows something else.
    static DebtRemindersModel *remindersOf(QDialog *d, QTableView **table)
    {
        *table = d->findChild<QTableView *>(QStringLiteral("RemindersTable"));
        return *table ? qobject_cast<DebtRemindersModel *>((*table)->model()) : nullptr;
    }
    static int reminderRow(DebtRemindersModel *model, const QString &name, int nth = 0)
    {
        // nth counts from 0 and goes down just on a matching name. For Baraka with nth = 1, the
        // first match compares 1 with 0 and leaves 0, and the second match returns its row. With
        // too few matches the result is -1.
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->reminderAt(r)->customer_name == name && nth-- == 0) return r;
        return -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        m_keys = m_standin.call("GET", QStringLiteral("/_standin/credentials")).json;
    }
    void init()
    {
        f = std::make_unique<CustomersPageFixture>();
        QVERIFY(f->opened);
        m_standin.seedVault(f->vault());
        m_api = std::make_unique<ApiClient>(f->vault());
        m_gateway = std::make_unique<IntegrationGateway>(f->vault(), m_api.get());
        useStandinKeys(*m_gateway, m_keys);
        nameShop();
        // Comes last, so that requests from earlier tests and from the set-up are not taken for
        // messages of this one.
        m_standin.clearRequests();
    }
    void cleanup()
    {
        // The page has a raw pointer to the gateway, so the fixture with its page goes first.
        f.reset();
        m_gateway.reset();
        m_api.reset();
    }

    // The ticked rows and only they get their prepared text, at the number
    // in international form; a row without a phone cannot be ticked.
    void batchSendsTheTickedRows()
    {
        // Two ways of writing a number: without the leading zero, and with 00 before the country
        // code. The first has to arrive as 254712345678.
        f->addCustomer(QStringLiteral("c-baraka"), QStringLiteral("Baraka Mwangi"), QStringLiteral("712 345 678"));
        f->addCustomer(QStringLiteral("c-chebet"), QStringLiteral("Chebet"), QStringLiteral("00254 722 000111"));
        f->addCustomer(QStringLiteral("c-dora"), QStringLiteral("Dora"));
        // The invoices are numbered in the order of these calls, INV-T-1 to INV-T-4, and the
        // expected texts quote the numbers. A call added in between shifts them.
        f->invoice(QStringLiteral("c-baraka"), QStringLiteral("Baraka Mwangi"), 700, QStringLiteral("2026-01-03T10:00:00Z"));
        f->invoice(QStringLiteral("c-baraka"), QStringLiteral("Baraka Mwangi"), 1250.5, QStringLiteral("2026-01-04T10:00:00Z"));
        f->invoice(QStringLiteral("c-chebet"), QStringLiteral("Chebet"), 300, QStringLiteral("2026-01-05T10:00:00Z"));
        f->invoice(QStringLiteral("c-dora"), QStringLiteral("Dora"), 200, QStringLiteral("2026-01-06T10:00:00Z"));
        QVERIFY(openPage());
        QStringList heading, doraCells, emptyToast, dialogToast;
        // Each flag starts as the opposite of what is expected, so a hook that never runs makes
        // the test fail.
        bool doraTickable = true, doraWhatsApp = true, closed = false;
        f->questions.dialogs = [&](QDialog *d) {
            QTableView *table = nullptr;
            DebtRemindersModel *model = remindersOf(d, &table);
            if (!model) return int(QDialog::Rejected);
            heading << d->windowTitle() << d->findChild<QLabel *>(QStringLiteral("RemindersHeading"))->text();
            const int dora = reminderRow(model, QStringLiteral("Dora"));
            // Relies on the columns from customer to balance standing side by side; four cells are
            // expected.
            for (int c = DebtRemindersModel::CustomerColumn; c <= DebtRemindersModel::BalanceColumn; ++c)
                doraCells << model->index(dora, c).data().toString();
            // Clicking the unreachable row's box changes nothing.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(table, dora, DebtRemindersModel::SendColumn));
            doraTickable = model->index(dora, DebtRemindersModel::SendColumn).data(Qt::CheckStateRole).toInt() == Qt::Checked;
            // The row's WhatsApp button is drawn by a delegate and is no widget, so its state is
            // read from the model's data.
            doraWhatsApp = ButtonRowDelegate::buttonsOf(model->index(dora, DebtRemindersModel::WhatsAppColumn)).value(0).enabled;
            shoot(d, QStringLiteral("deni-reminders"));
            QPushButton *batch = CustomersPageFixture::buttonIn(d, QStringLiteral("  Send Batch SMS to Selected"));
            // Every row unticked: nobody to send to.
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->index(r, DebtRemindersModel::SendColumn).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(table, r, DebtRemindersModel::SendColumn));
            QTest::mouseClick(batch, Qt::LeftButton);
            // With nobody ticked the dialog stays open and shows the toast itself.
            emptyToast = toastOf(d);
            // Baraka's two invoices ticked again, Chebet left out.
            for (int nth : {0, 1})
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                  cellCentre(table, reminderRow(model, QStringLiteral("Baraka Mwangi"), nth),
                                             DebtRemindersModel::SendColumn));
            QTest::mouseClick(batch, Qt::LeftButton);
            QTest::mouseClick(batch, Qt::LeftButton); // a second press while sending sends nothing more
            // The dialog closes itself once the batch is through. The check sits in a small void
            // lambda because QVERIFY returns without a value; when it fails, just that inner
            // lambda is left and the hook goes on.
            [&] { QVERIFY(QTest::qWaitFor([&] { return !d->isVisible(); }, 10000)); }();
            closed = d->result() == QDialog::Accepted;
            dialogToast = toastOf(d);
            return d->result();
        };
        QTest::mouseClick(f->button(QStringLiteral("  Deni")), Qt::LeftButton);
        QCOMPARE(heading, (QStringList{QStringLiteral("Overdue Deni & Lipa Pole Pole Reminders"),
                                       QStringLiteral("Overdue Credit (\"Deni\") & Lipa Pole Pole Reminders (4 Active)")}));
        QCOMPARE(doraCells, (QStringList{QStringLiteral("Dora (No Phone)"), QStringLiteral("DENI INVOICE · INV-T-4"),
                                         QStringLiteral("2026-01-06"), QStringLiteral("KES 200.00")}));
        QVERIFY(!doraTickable);
        QVERIFY(!doraWhatsApp);
        QCOMPARE(emptyToast, (QStringList{QStringLiteral("No Recipients Selected"),
                                          QStringLiteral("Tick at least one customer with a valid phone number.")}));
        QVERIFY(closed);
        // Both go at once, so they may arrive in either order.
        QStringList sent = smsSent();
        sent.sort();
        // One SMS goes out per invoice, not per customer, so Baraka gets two. Chebet was unticked
        // and must not appear.
        QCOMPARE(sent, (QStringList{sms(QStringLiteral("254712345678"),
                                        QStringLiteral("Hello Baraka Mwangi, kindly remember your open invoice INV-T-1 "
                                                       "balance of KES 700.00 with Acme Traders. Thank you!")),
                                    sms(QStringLiteral("254712345678"),
                                        QStringLiteral("Hello Baraka Mwangi, kindly remember your open invoice INV-T-2 "
                                                       "balance of KES 1,250.50 with Acme Traders. Thank you!"))}));
        // This toast is on the page, since the dialog has closed by then.
        QCOMPARE(toastOf(f->page()), (QStringList{QStringLiteral("2 Reminder SMS Dispatched"),
                                                  QStringLiteral("Sent via your configured SMS gateway.")}));
        // The batch leaves one audit entry with the count, not one entry per message.
        QCOMPARE(auditSummaries(QStringLiteral("debt_reminders_batch")),
                 QStringList{QStringLiteral("Dispatched 2 overdue Deni / Lipa Pole Pole SMS reminder(s)")});
    }

    // One refused SMS: the rest go, the toast names the one that did not,
    // and pressing again sends only that one, never a second to the others.
    void batchFailurePartWay()
    {
        f->addCustomer(QStringLiteral("c-amina"), QStringLiteral("Amina"), QStringLiteral("0712 345 678"));
        // Too short for a phone number but not blank, so the row can be ticked and the refusal
        // comes from the gateway's side.
        f->addCustomer(QStringLiteral("c-short"), QStringLiteral("Short Number"), QStringLiteral("0712 34"));
        f->addCustomer(QStringLiteral("c-chebet"), QStringLiteral("Chebet"), QStringLiteral("+254 722 000 111"));
        f->invoice(QStringLiteral("c-amina"), QStringLiteral("Amina"), 100, QStringLiteral("2026-01-03T10:00:00Z"));
        f->invoice(QStringLiteral("c-short"), QStringLiteral("Short Number"), 200, QStringLiteral("2026-01-04T10:00:00Z"));
        f->invoice(QStringLiteral("c-chebet"), QStringLiteral("Chebet"), 300, QStringLiteral("2026-01-05T10:00:00Z"));
        QVERIFY(openPage());
        QStringList firstToast, secondToast;
        bool stillOpen = false, shortStillTicked = false, aminaTickable = true;
        int afterFirst = 0;
        f->questions.dialogs = [&](QDialog *d) {
            QTableView *table = nullptr;
            DebtRemindersModel *model = remindersOf(d, &table);
            QPushButton *batch = CustomersPageFixture::buttonIn(d, QStringLiteral("  Send Batch SMS to Selected"));
            // Nothing is ticked by hand: the three rows start out ticked.
            QTest::mouseClick(batch, Qt::LeftButton);
            // Waits for the words "Not Sent", which the toast carries when at least one message
            // was refused.
            [&] { QVERIFY(QTest::qWaitFor([&] { return toastOf(d).value(0).contains(QLatin1String("Not Sent")); }, 10000)); }();
            firstToast = toastOf(d);
            stillOpen = d->isVisible();
            afterFirst = smsSent().size();
            const int amina = reminderRow(model, QStringLiteral("Amina"));
            const int shortRow = reminderRow(model, QStringLiteral("Short Number"));
            shortStillTicked =
                model->index(shortRow, DebtRemindersModel::SendColumn).data(Qt::CheckStateRole).toInt() == Qt::Checked;
            // Amina has had her SMS, so a click on her box must not tick it again; that is what
            // keeps a second press from texting her twice.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(table, amina, DebtRemindersModel::SendColumn));
            aminaTickable = model->index(amina, DebtRemindersModel::SendColumn).data(Qt::CheckStateRole).toInt() == Qt::Checked;
            // The first toast has to go, or the wait below would find it and take it for the
            // answer to the second press.
            dropToasts(d);
            // The button is off while a batch runs, and a click on a disabled button would be
            // lost.
            [&] { QVERIFY(QTest::qWaitFor([&] { return batch->isEnabled(); }, 10000)); }();
            QTest::mouseClick(batch, Qt::LeftButton);
            [&] { QVERIFY(QTest::qWaitFor([&] { return !toastOf(d).isEmpty(); }, 10000)); }();
            secondToast = toastOf(d);
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f->button(QStringLiteral("  Deni")), Qt::LeftButton);
        QCOMPARE(firstToast, (QStringList{QStringLiteral("2 Reminder SMS Dispatched, 1 Not Sent"),
                                          QStringLiteral("Not sent to Short Number (INV-T-2): recipient and message are required.")}));
        QVERIFY(stillOpen);
        QVERIFY(shortStillTicked);
        QVERIFY(!aminaTickable);
        QCOMPARE(afterFirst, 3);
        const QStringList sent = smsSent();
        QCOMPARE(sent.size(), 4);
        // The fourth request is the one from the second press. The spaces are gone but no country
        // code was put in front, as the number is too short for the international form.
        QVERIFY(sent.value(3).startsWith(QLatin1String("071234: ")));
        QCOMPARE(secondToast.value(0), QStringLiteral("0 Reminder SMS Dispatched, 1 Not Sent"));
        QStringList recipients;
        // The first three were sent together and can arrive in any order, so their recipients are
        // cut off before the colon and sorted.
        for (const QString &s : sent.mid(0, 3)) recipients << s.section(QLatin1Char(':'), 0, 0);
        recipients.sort();
        QCOMPARE(recipients, (QStringList{QStringLiteral("071234"), QStringLiteral("254712345678"),
                                          QStringLiteral("254722000111")}));
        // Only what went is recorded as sent.
        QCOMPARE(auditSummaries(QStringLiteral("debt_reminders_batch")),
                 QStringList{QStringLiteral("Dispatched 2 overdue Deni / Lipa Pole Pole SMS reminder(s)")});
    }

    // The WhatsApp button sends one row's reminder through the gateway and leaves the dialog open
    // for the next. The text is the same as the SMS would have, and no SMS may go along with it.
    void whatsAppForOneRow()
    {
        f->addCustomer(QStringLiteral("c-baraka"), QStringLiteral("Baraka"), QStringLiteral("00254712345678"));
        f->invoice(QStringLiteral("c-baraka"), QStringLiteral("Baraka"), 700, QStringLiteral("2026-01-03T10:00:00Z"));
        QVERIFY(openPage());
        bool open = false;
        f->questions.dialogs = [&](QDialog *d) {
            QTableView *table = nullptr;
            remindersOf(d, &table);
            [&] { QVERIFY(f->clickRowButton(table, 0, DebtRemindersModel::WhatsAppColumn, QStringLiteral("whatsapp"))); }();
            // The answer is shown on the page and not on the dialog, unlike the refusals of the
            // batch.
            [&] { QVERIFY(QTest::qWaitFor([&] { return !toastOf(f->page()).isEmpty(); }, 10000)); }();
            open = d->isVisible();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f->button(QStringLiteral("  Deni")), Qt::LeftButton);
        QVERIFY(open);
        QCOMPARE(toastOf(f->page()), (QStringList{QStringLiteral("WhatsApp Opened"), QStringLiteral("Reminder prepared for Baraka")}));
        QCOMPARE(whatsAppSent(), QStringList{sms(QStringLiteral("254712345678"),
                                                 QStringLiteral("Hello Baraka, kindly remember your open invoice INV-T-1 "
                                                                "balance of KES 700.00 with Acme Traders. Thank you!"))});
        QVERIFY(smsSent().isEmpty());
    }

    void balanceReminder_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("gateway");
        // An empty list also decides the course of the test: no button may be offered and no SMS
        // may go. The recipient is not looked at in those rows.
        QTest::addColumn<QStringList>("toast"); // empty: no button
        QTest::addColumn<QString>("recipient");
        QTest::addRow("sent") << "712 345 678" << true
                              << QStringList{"Statement Summary Sent", "Delivered balance summary via SMS."}
                              << "254712345678";
        QTest::addRow("refused by MSpace") << "0712 34" << true
                                           << QStringList{"SMS Notice", "recipient and message are required."}
                                           << "071234";
        // A phone made of blanks counts as none, so the button is missing.
        QTest::addRow("no phone") << "  " << true << QStringList{} << "";
        QTest::addRow("no gateway") << "0712345678" << false << QStringList{} << "";
    }
    void balanceReminder()
    {
        QFETCH(QString, phone);
        QFETCH(bool, gateway);
        QFETCH(QStringList, toast);
        QFETCH(QString, recipient);
        const Customer c = f->addCustomer(QStringLiteral("c-green"), QStringLiteral("Green Valley Farm"), phone, 1500);
        // The fixture's openPage and not the helper above, because the helper would hand over the
        // gateway in each row.
        QVERIFY(f->openPage());
        if (gateway) f->page()->setIntegrationGateway(m_gateway.get());
        bool offered = false;
        f->questions.dialogs = [&](QDialog *d) {
            QPushButton *remind = CustomersPageFixture::buttonIn(d, QStringLiteral("  Send Balance Reminder"));
            // Noted before leaving, so that the missing button can be checked after the dialog has
            // closed.
            offered = remind != nullptr;
            if (!remind) return int(QDialog::Rejected);
            if (QTest::currentDataTag() == QByteArray("sent")) shoot(d, QStringLiteral("statement-balance-reminder"));
            QTest::mouseClick(remind, Qt::LeftButton);
            // The answer comes to the page, and the dialog stays open.
            [&] { QVERIFY(QTest::qWaitFor([&] { return !toastOf(f->page()).isEmpty(); }, 10000)); }();
            [&] { QVERIFY(d->isVisible()); }();
            return int(QDialog::Rejected);
        };
        QVERIFY(f->clickCustomerButton(c.name, QStringLiteral("statement")));
        // The button is there exactly when the row expects a toast, so one column covers both.
        QCOMPARE(offered, !toast.isEmpty());
        if (toast.isEmpty()) {
            QVERIFY(smsSent().isEmpty());
            return;
        }
        QCOMPARE(toastOf(f->page()), toast);
        // The greeting takes the first word of the name, "Green" from "Green Valley Farm". The
        // refused row finds its text here too, since the journal keeps refused requests.
        QCOMPARE(smsSent(), QStringList{sms(recipient, QStringLiteral("Hello Green, your current account statement balance at "
                                                                      "Acme Traders is KES 1,500.00. Thank you for your "
                                                                      "continued business!"))});
    }

    // The confirmation goes only for a payment that was stored.
    void paymentConfirmation_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("tick");
        // The debt is gone when the dialog is saved, so the payment cannot be stored and the
        // ticked confirmation must stay unsent.
        QTest::addColumn<bool>("paidMeanwhile"); // the whole debt is paid elsewhere while the dialog is open
        QTest::addColumn<bool>("boxEnabled");
        QTest::addColumn<bool>("texted");
        // The box starts unticked, as the next row shows: there nobody touches it and no SMS goes.
        QTest::addRow("ticked") << "712 345 678" << true << false << true << true;
        QTest::addRow("not ticked") << "712 345 678" << false << false << true << false;
        QTest::addRow("payment not stored") << "712 345 678" << true << true << true << false;
        // The box is disabled, so the click on it has no effect although the row asks for a tick.
        QTest::addRow("no phone") << "" << true << false << false << false;
    }
    void paymentConfirmation()
    {
        QFETCH(QString, phone);
        QFETCH(bool, tick);
        QFETCH(bool, paidMeanwhile);
        QFETCH(bool, boxEnabled);
        QFETCH(bool, texted);
        const Customer c = f->addCustomer(QStringLiteral("c-green"), QStringLiteral("Green Valley Farm"), phone, 1000);
        QVERIFY(openPage());
        bool enabled = false;
        f->questions.dialogs = [&](QDialog *d) {
            auto *confirm = d->findChild<QCheckBox *>(QStringLiteral("PaymentConfirmationSms"));
            [&] { QVERIFY(confirm); }();
            // A failed QVERIFY above leaves just its own lambda, so the hook still has to stop by
            // itself before it uses the pointer.
            if (!confirm) return int(QDialog::Rejected);
            [&] { QCOMPARE(confirm->text(), QStringLiteral("Send SMS payment confirmation to customer")); }();
            enabled = confirm->isEnabled();
            // 400 of the 1000 owed leaves the 600 that the SMS and the stored balance both have to
            // show.
            d->findChild<QDoubleSpinBox *>(QStringLiteral("PaymentAmount"))->setValue(400);
            d->findChild<QComboBox *>(QStringLiteral("PaymentMethod"))->setCurrentText(QStringLiteral("M-Pesa"));
            if (tick) QTest::mouseClick(confirm, Qt::LeftButton);
            if (QTest::currentDataTag() == QByteArray("ticked")) shoot(d, QStringLiteral("debt-payment-confirmation"));
            // Written straight to the vault behind the open dialog, as another till would do it.
            // The full 1000 is paid, so nothing is left for the 400 to go against.
            if (paidMeanwhile)
                [&] { QVERIFY(f->vault()->recordDebtPayment(kTillTenant, c, QStringLiteral("Cash"), QString(), 1000)); }();
            accept(d);
            return int(QDialog::Accepted);
        };
        QVERIFY(f->clickCustomerButton(c.name, QStringLiteral("pay")));
        QCOMPARE(enabled, boxEnabled);
        QCOMPARE(toastOf(f->page()).value(0),
                 paidMeanwhile ? QStringLiteral("Payment Error") : QStringLiteral("Debt Payment Recorded"));
        // Gives a confirmation sent by mistake time to arrive before the journal is read as empty.
        QTest::qWait(300);
        if (!texted) {
            QVERIFY(smsSent().isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(smsSent().size(), 1, 10000);
        QCOMPARE(smsSent().value(0),
                 sms(QStringLiteral("254712345678"),
                     QStringLiteral("Hello Green, Acme Traders received your payment of KES 400.00 (M-Pesa). "
                                    "Remaining account balance: KES 600.00. Thank you!")));
        // The customer is read again from the vault, because c is the copy from before the
        // payment.
        QCOMPARE(f->vault()->customerBalanceDue(kTillTenant, f->stored(c.id)), 600.0);
    }

    // Below Full Access on campaigns no direct message goes, whether the
    // role was lower from the start or lowered while the dialog was open.
    void directMessageNeedsCampaignsRight_data()
    {
        // The levels are numbers: 2 is full access, 1 view only and 0 locked. The last row opens
        // with 2 and sends with 1, which a check made at opening alone would let through.
        QTest::addColumn<int>("levelAtOpen");
        QTest::addColumn<int>("levelAtSend");
        QTest::addColumn<bool>("sent");
        QTest::addRow("full access") << 2 << 2 << true;
        QTest::addRow("view only") << 1 << 1 << false;
        QTest::addRow("locked") << 0 << 0 << false;
        QTest::addRow("lowered while writing") << 2 << 1 << false;
    }
    void directMessageNeedsCampaignsRight()
    {
        QFETCH(int, levelAtOpen);
        QFETCH(int, levelAtSend);
        QFETCH(bool, sent);
        const Customer c = f->addCustomer(QStringLiteral("c-green"), QStringLiteral("Green Valley Farm"),
                                          QStringLiteral("0712345678"));
        // Set before the page opens, because the row's buttons depend on the role.
        f->becomeRole(QStringLiteral("open-role"), {{QStringLiteral("customers.campaigns"), levelAtOpen}});
        QVERIFY(openPage());
        const QStringList row = f->rowButtons(f->page()->directoryTable(), 0, CustomerDirectoryModel::ActionsColumn);
        // Below full access the button is left out altogether. For a customer without contacts it
        // is there but disabled.
        QCOMPARE(row.contains(QStringLiteral("message")), levelAtOpen == 2);
        bool opened = false;
        f->questions.dialogs = [&](QDialog *d) {
            opened = true;
            // Lowers the right while the dialog is open; the refusal then has to come at sending.
            if (levelAtSend != levelAtOpen)
                f->becomeRole(QStringLiteral("send-role"), {{QStringLiteral("customers.campaigns"), levelAtSend}});
            // The hook types nothing, so the SMS carries the text the dialog opened with. The test
            // compares just its recipient.
            accept(d);
            return int(QDialog::Accepted);
        };
        // Also when something calls the dialog past the hidden button.
        f->page()->openDirectMessageDialog(c, QStringLiteral("sms"));
        // Below full access the call must not even bring up the dialog. In the "lowered while
        // writing" row the dialog did open.
        QCOMPARE(opened, levelAtOpen == 2);
        if (sent) {
            QTRY_COMPARE_WITH_TIMEOUT(toastOf(f->page()).value(0), QStringLiteral("Sent to Green Valley Farm"), 10000);
            QCOMPARE(smsSent().size(), 1);
            QVERIFY(smsSent().value(0).startsWith(QLatin1String("254712345678: ")));
            return;
        }
        // The same toast serves both cases, refused at opening and refused at sending.
        QCOMPARE(toastOf(f->page()), (QStringList{QStringLiteral("Restricted"),
                                                  QStringLiteral("Your role cannot send messages to customers.")}));
        QTest::qWait(300);
        QVERIFY(smsSent().isEmpty());
    }

    // A reply whose writer lost the campaigns right meanwhile is neither
    // stored nor sent.
    void feedbackReplyNeedsCampaignsRightAtSend()
    {
        CustomerFeedback fb;
        fb.id = QStringLiteral("fb-1");
        fb.tenant_id = kTillTenant;
        fb.customer_name = QStringLiteral("Green Valley Farm");
        fb.customer_phone = QStringLiteral("0712345678");
        fb.channel = QStringLiteral("sms");
        fb.message = QStringLiteral("Delivery came late");
        QVERIFY(f->vault()->saveCustomerFeedback(fb));
        QVERIFY(openPage());
        f->questions.dialogs = [&](QDialog *d) {
            // The right is lowered when the dialog is already open, so the check at opening has
            // passed and the one at saving is what counts.
            f->becomeRole(QStringLiteral("view-only"), {{QStringLiteral("customers.campaigns"), 1}});
            accept(d);
            return int(QDialog::Accepted);
        };
        // The feedback is read back from the vault, where it is the one entry this test has
        // stored.
        f->page()->openReplyFeedbackDialog(f->vault()->listCustomerFeedback(kTillTenant).front());
        QCOMPARE(toastOf(f->page()).value(0), QStringLiteral("View-only access"));
        QVERIFY(f->vault()->listCustomerFeedback(kTillTenant).front().reply_text.isEmpty());
        QTest::qWait(300);
        QVERIFY(smsSent().isEmpty());
    }

    void messageButtonFollowsContacts()
    {
        // Neither a phone nor an e-mail, so no channel could reach this customer.
        f->addCustomer(QStringLiteral("c-none"), QStringLiteral("No Contact"));
        QVERIFY(openPage());
        const QList<RowButton> buttons = ButtonRowDelegate::buttonsOf(
            f->directory()->index(f->rowOf(QStringLiteral("No Contact")), CustomerDirectoryModel::ActionsColumn));
        // Starts empty, so when the row has no message button the comparison of the id below
        // fails.
        RowButton message;
        for (const RowButton &b : buttons)
            if (b.id == QLatin1String("message")) message = b;
        QCOMPARE(message.id, QStringLiteral("message"));
        QVERIFY(!message.enabled);
        QCOMPARE(message.tooltip, QStringLiteral("Send SMS / WhatsApp / Email to No Contact"));
        bool opened = false;
        f->questions.dialogs = [&](QDialog *) {
            opened = true;
            return int(QDialog::Rejected);
        };
        // The result is not looked at, as a disabled button is meant to do nothing; what counts is
        // that no dialog came up.
        f->clickCustomerButton(QStringLiteral("No Contact"), QStringLiteral("message"));
        QVERIFY(!opened);
    }

    void gatewaysButtonOpensSettings()
    {
        QVERIFY(openPage());
        // The page just raises a signal and leaves opening the settings to whoever listens, so the
        // signal is what is counted. The spy must exist before the click.
        QSignalSpy asked(f->page(), &CustomersPage::openIntegrationsSettingsRequested);
        QPushButton *gateways = f->button(QStringLiteral("  Gateways"));
        QVERIFY(gateways);
        QCOMPARE(gateways->toolTip(), QStringLiteral("Configure SMS & WhatsApp API Gateways"));
        QTest::mouseClick(gateways, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        shoot(f->page(), QStringLiteral("customers-page-header"));
    }
};

QTEST_MAIN(TestCustomerReminders)
#include "tst_customerreminders.moc"
