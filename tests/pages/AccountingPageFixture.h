// What the accounting page tests share: a fresh vault with its clock pinned,
// the page in a shown window with scripted questions, roles with chosen
// rights, and ways to reach the page's parts as a person would.
#pragma once

#include "InventoryPageFixture.h"

#include "pages/accounting/AccountingDelegates.h"
#include "pages/accounting/AccountingPage.h"
#include "pages/accounting/AccountingTableModel.h"
#include "records/Accounting.h"
#include "records/Parties.h"
#include "uikit/Navigation.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>

namespace solvanta::test {

inline const QDateTime kAccountingNow = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

class AccountingPageFixture {
public:
    AccountingPageFixture()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        opened = m_fresh->open().isEmpty();
        if (opened) vault()->setFixedNow(kAccountingNow);
    }
    ~AccountingPageFixture() { m_page.reset(); }

    VaultDatabase *vault() const { return m_fresh->get(); }
    AccountingPage *page() const { return m_page.get(); }
    bool opened = false;
    ScriptedQuestions questions;

    void becomeRole(const QString &id, const QHash<QString, int> &levels)
    {
        PermissionMap map = fullAccessPermissionMap();
        for (auto it = levels.cbegin(); it != levels.cend(); ++it) setPermissionLevel(map, it.key(), it.value(), false);
        QJsonObject json;
        for (auto it = map.cbegin(); it != map.cend(); ++it) json.insert(it.key(), it.value());
        StaffRole role;
        role.id = id;
        role.tenant_id = kTillTenant;
        role.name = id;
        role.permissions_json = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
        QVERIFY(vault()->saveRole(role, false));
        vault()->setActiveRoleOverride(role.id);
    }

    AccountingPage *openPage()
    {
        m_page = std::make_unique<AccountingPage>(vault());
        m_page->setQuestions(&questions);
        m_page->resize(1500, 940);
        m_page->show();
        if (!QTest::qWaitForWindowExposed(m_page.get())) return nullptr;
        // The first show reads the bills and the balances in the turns after it.
        if (!QTest::qWaitFor([this] { return m_page->isComplete(); })) return nullptr;
        return m_page.get();
    }
    // Shows the page and returns at once, its first show's later turns to come.
    AccountingPage *showPage()
    {
        m_page = std::make_unique<AccountingPage>(vault());
        m_page->setQuestions(&questions);
        m_page->resize(1500, 940);
        m_page->show();
        return m_page.get();
    }
    void closePage() { m_page.reset(); }
    // Closes the page and the vault and opens the same folder again: nothing
    // read before is kept anywhere.
    bool reopenVault()
    {
        m_page.reset();
        m_fresh->recreate();
        if (!m_fresh->open().isEmpty()) return false;
        vault()->setFixedNow(kAccountingNow);
        return true;
    }
    // Every cell of every table, in the order shown, and the four figures.
    QStringList shownBooks() const { return booksOf(m_page.get()); }
    static QStringList booksOf(const AccountingPage *page)
    {
        QStringList texts;
        for (AccountingTableModel *model : {page->expensesModel(), page->suppliersModel(), page->chartModel(),
                                            page->journalModel(), page->reconciliationModel()}) {
            texts << QStringLiteral("-- table");
            for (int r = 0; r < model->rowCount(); ++r)
                for (int c = 0; c < model->columnCount(); ++c)
                    texts << model->index(r, c).data().toString();
        }
        for (const char *card : {"MonthlyExpensesCard", "UnpaidBillsCard", "LiquidCashCard", "InputVatCard"})
            texts << kpiOf(page, card);
        return texts;
    }

    template <class T> T *find(const QString &name) const { return m_page->findChild<T *>(name); }
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *b : m_page->findChildren<QPushButton *>())
            if (b->text() == text) return b;
        return nullptr;
    }
    void showTab(int index) const
    {
        SegmentedBar *bar = m_page->tabs();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->segmentBox(index).center().toPoint());
    }

    // The row of the model whose first cell reads `key`.
    static int rowOf(AccountingTableModel *model, const QString &key, int column = 0)
    {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, column).data().toString() == key) return r;
        return -1;
    }
    static QString cell(AccountingTableModel *model, const QString &key, int column, int keyColumn = 0)
    {
        const int r = rowOf(model, key, keyColumn);
        return r < 0 ? QStringLiteral("<no row>") : model->index(r, column).data().toString();
    }
    // Clicks a row's painted button as a mouse would.
    static void clickRowButton(QTableView *view, AccountingRowButtonsDelegate *delegate, int row, int column, int action)
    {
        QVERIFY(row >= 0);
        const QModelIndex index = view->model()->index(row, column);
        view->scrollTo(index);
        const QRect rect = delegate->buttonRect(view->visualRect(index), index, action);
        QVERIFY2(rect.isValid(), "the row has no such button");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void clickBill(const QString &ref, int action) const
    {
        clickRowButton(m_page->expensesTable(), m_page->billButtons(), rowOf(m_page->expensesModel(), ref), 7,
                       action);
    }
    void clickSupplier(const QString &name, int action) const
    {
        clickRowButton(m_page->suppliersTable(), m_page->supplierButtons(), rowOf(m_page->suppliersModel(), name), 6,
                       action);
    }
    QString kpi(const char *cardName) const { return kpiOf(m_page.get(), cardName); }
    static QString kpiOf(const AccountingPage *page, const char *cardName)
    {
        QWidget *card = page->findChild<QWidget *>(QString::fromLatin1(cardName));
        if (!card) return QStringLiteral("<no card>");
        QStringList texts;
        for (QLabel *l : card->findChildren<QLabel *>()) texts << l->text();
        return texts.join(QLatin1Char('|'));
    }
    ExpenseBill storedBill(const QString &ref) const
    {
        for (const ExpenseBill &b : vault()->listExpenseBills(kTillTenant, QString()))
            if (b.ref_number == ref) return b;
        return {};
    }

private:
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<AccountingPage> m_page;
};

// Sets a combo box to the entry whose data is `data`.
inline void chooseData(QComboBox *box, const QString &data)
{
    const int at = box->findData(data);
    QVERIFY(at >= 0);
    box->setCurrentIndex(at);
}

inline void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

inline void setNumber(QDoubleSpinBox *box, double value)
{
    box->setValue(value);
}

} // namespace solvanta::test
