// What the customers page tests share: a fresh vault, the page in a shown
// window with scripted questions, roles with chosen rights, and ways to reach
// the page's parts as a person would.
#pragma once

#include "TillPageFixture.h"

#include "pages/customers/CustomerDelegates.h"
#include "pages/customers/CustomerDirectoryModel.h"
#include "pages/customers/CustomerInboxModels.h"
#include "pages/customers/CustomersPage.h"
#include "records/Documents.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>

namespace solvanta::test {

// Drives a customers page over its own vault, so a test can seed records, act on the window and
// read back what was stored. The constructor opens the vault and openPage() later builds the page
// on it, so a test checks opened, seeds customers, invoices and a role, and then opens the page.
// Methods that look inside the page go through m_page and need openPage() first, while the seeding
// methods need only the vault. Clicks on painted row buttons go from a customer's name to a row,
// then to the delegate's rectangles, and end on the table's viewport.
class CustomersPageFixture {
public:
    CustomersPageFixture()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        opened = m_fresh->open().isEmpty();
    }
    // The page was built on the vault's raw pointer, so it must be gone before m_fresh closes
    // down.
    ~CustomersPageFixture() { m_page.reset(); }

    VaultDatabase *vault() const { return m_fresh->get(); }
    CustomersPage *page() const { return m_page.get(); }
    bool opened = false;
    ScriptedQuestions questions;

    Customer addCustomer(const QString &id, const QString &name, const QString &phone = QString(),
                         double openingDebt = 0)
    {
        Customer c;
        c.id = id;
        c.tenant_id = kTillTenant;
        c.name = name;
        c.phone = phone;
        c.opening_debt = openingDebt;
        QString error;
        // A failed save leaves only a warning in the log; the caller still gets the record as
        // built here, so stored() is the way to see what the vault holds.
        if (!vault()->saveCustomer(c, false, &error)) qWarning("%s", qPrintable(error));
        return c;
    }
    Customer stored(const QString &id) const
    {
        Customer c;
        vault()->findCustomerById(kTillTenant, id, &c);
        return c;
    }
    QString invoice(const QString &customerId, const QString &name, double total, const QString &created)
    {
        FinancialDocument d;
        d.id = VaultCore::newUuid();
        d.tenant_id = kTillTenant;
        d.doc_type = QStringLiteral("invoice");
        d.doc_number = QStringLiteral("INV-T-%1").arg(++m_seq);
        d.status = QStringLiteral("sent");
        d.currency = QStringLiteral("KES");
        d.customer_name = name;
        d.subtotal = total;
        d.grand_total = total;
        d.created_at = created;
        // The customer is linked by id inside the JSON text. The id is pasted in unescaped, so it
        // must hold no quotes or backslashes.
        d.metadata = QStringLiteral("{\"customer_id\":\"%1\"}").arg(customerId);
        if (!vault()->saveDocument(d, false)) qWarning("invoice not saved");
        return d.id;
    }

    // Takes on a role whose rights are Full Access except the given keys.
    void becomeRole(const QString &id, const QHash<QString, int> &levels)
    {
        PermissionMap map = fullAccessPermissionMap();
        for (auto it = levels.cbegin(); it != levels.cend(); ++it)
            setPermissionLevel(map, it.key(), it.value(), false);
        becomeRoleWith(id, map);
    }
    void becomeRoleWith(const QString &id, const PermissionMap &map)
    {
        StaffRole role;
        role.id = id;
        role.tenant_id = kTillTenant;
        role.name = id;
        role.permissions_json = permissionMapToJson(map);
        // On failure QVERIFY returns from this helper only: the override is not set and the
        // calling test runs on, already marked as failed.
        QVERIFY(vault()->saveRole(role, false));
        vault()->setActiveRoleOverride(role.id);
    }

    CustomersPage *openPage()
    {
        // A second call builds the new page before the old one is destroyed, and pointers taken
        // from the old page then dangle.
        m_page = std::make_unique<CustomersPage>(vault());
        m_page->setQuestions(&questions);
        m_page->resize(1440, 900);
        m_page->show();
        if (!QTest::qWaitForWindowExposed(m_page.get())) return nullptr;
        return m_page.get();
    }
    void closePage() { m_page.reset(); }

    template <class T> T *find(const QString &name) const { return m_page->findChild<T *>(name); }
    QPushButton *button(const QString &text) const { return buttonIn(m_page.get(), text); }
    static QPushButton *buttonIn(QWidget *root, const QString &text)
    {
        // The text must match exactly, including any & that marks a shortcut; the first match
        // wins, even if that button is hidden.
        for (QPushButton *b : root->findChildren<QPushButton *>())
            if (b->text() == text) return b;
        return nullptr;
    }

    CustomerDirectoryModel *directory() const { return m_page->directoryModel(); }
    int rowOf(const QString &name) const
    {
        for (int r = 0; r < directory()->rowCount(); ++r)
            if (directory()->customerAt(r)->name == name) return r;
        return -1;
    }
    QString cellText(const QString &name, int column) const
    {
        return directory()->index(rowOf(name), column).data().toString();
    }
    QStringList rowButtons(QTableView *table, int row, int column) const
    {
        QStringList ids;
        // These buttons are painted by the delegate and are not widgets, so button() can't find
        // them; their ids come from the cell's index.
        for (const RowButton &b : ButtonRowDelegate::buttonsOf(table->model()->index(row, column)))
            ids << b.id;
        return ids;
    }
    // Clicks a painted row button as a person would.
    bool clickRowButton(QTableView *table, int row, int column, const QString &id)
    {
        const QModelIndex index = table->model()->index(row, column);
        auto *delegate = qobject_cast<ButtonRowDelegate *>(table->itemDelegateForColumn(column));
        if (!delegate || !index.isValid()) return false;
        // Scrolling comes first because visualRect() depends on the scroll position, and a row out
        // of view has no place to click.
        table->scrollTo(index);
        const QList<RowButton> buttons = ButtonRowDelegate::buttonsOf(index);
        const QList<QRect> rects = delegate->buttonRects(table->visualRect(index), index);
        // Buttons and rectangles run in parallel: if the wanted id is second in the list, i is 1
        // and the click lands at the centre of rects.at(1). True means that the click was sent,
        // not that it had an effect.
        for (int i = 0; i < buttons.size(); ++i) {
            if (buttons.at(i).id != id) continue;
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rects.at(i).center());
            return true;
        }
        return false;
    }
    bool clickCustomerButton(const QString &name, const QString &id)
    {
        return clickRowButton(m_page->directoryTable(), rowOf(name), CustomerDirectoryModel::ActionsColumn,
                              id);
    }

    // The text of a register dialog's cell.
    static QString registerCell(QDialog *d, int row, int column)
    {
        // The table is found by a naming rule: a dialog whose object name is Foo must hold a table
        // named FooTable. A missing table and a missing item both read as an empty text.
        auto *table = d->findChild<QTableWidget *>(d->objectName() + QStringLiteral("Table"));
        if (!table || !table->item(row, column)) return {};
        return table->item(row, column)->text();
    }
    static QPushButton *registerButton(QDialog *d, int row, int column, const QString &text)
    {
        auto *table = d->findChild<QTableWidget *>(d->objectName() + QStringLiteral("Table"));
        QWidget *cell = table ? table->cellWidget(row, column) : nullptr;
        return cell ? buttonIn(cell, text) : nullptr;
    }

private:
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<CustomersPage> m_page;
    // Raised before use, so the first invoice of a fixture is INV-T-1.
    int m_seq = 0;
};

} // namespace solvanta::test
