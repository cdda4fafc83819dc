// What the inventory page tests share: a fresh vault, the page in a shown
// window with scripted questions, roles with chosen rights, and ways to reach
// the page's parts as a person would.
#pragma once

#include "TillPageFixture.h"

#include "data/tables/CatalogueSnapshot.h"
#include "pages/inventory/InventoryDelegates.h"
#include "pages/inventory/InventoryModel.h"
#include "pages/inventory/InventoryPage.h"
#include "records/access/Permissions.h"
#include "records/access/StaffRole.h"

#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>

namespace solvanta::test {

// Builds products and variants, stores products in a fresh vault and drives an inventory page over
// it. Items get a fixed low stock threshold of 5, so a test places a product around that limit
// through its stock alone. The usual path is to check opened, save items, take a role, call
// openPage() and then read or click rows found by product name. Everything that reads the page
// needs it open, while save(), stored() and becomeRole() work on the vault alone.
inline InventoryItem stockItem(const QString &id, const QString &name, double price, double stock)
{
    InventoryItem p;
    p.id = id;
    p.tenant_id = kTillTenant;
    p.name = name;
    p.unit_price = price;
    p.stock_qty = stock;
    p.low_stock_threshold = 5;
    return p;
}

// Sets no tenant and no threshold, unlike stockItem().
inline ProductVariant variantOf(const QString &id, const QString &name, double price, double stock)
{
    ProductVariant v;
    v.id = id;
    v.name = name;
    v.unit_price = price;
    v.stock_qty = stock;
    return v;
}

// Owns the vault, the page and the scripted answers together; the page gets plain pointers to the
// other two, so both must outlive it.
class InventoryPageFixture {
public:
    InventoryPageFixture()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        opened = m_fresh->open().isEmpty();
        // A test that finds the vault unopened says no more than that.
        if (!opened) qWarning("The fixture's vault did not open: %s", qPrintable(m_fresh->lastError));
    }
    ~InventoryPageFixture() { m_page.reset(); }

    VaultDatabase *vault() const { return m_fresh->get(); }
    InventoryPage *page() const { return m_page.get(); }
    bool opened = false;
    ScriptedQuestions questions;

    bool save(const InventoryItem &item)
    {
        QString error;
        const bool ok = vault()->saveInventoryItem(item, false, &error);
        if (!ok) qWarning("%s", qPrintable(error));
        return ok;
    }
    InventoryItem stored(const QString &id) const
    {
        // Goes through the vault's list on each call, so it shows the saved state and not the
        // page's. An unknown id gives a default item, which a test can tell by its id.
        for (const InventoryItem &p : vault()->listInventoryItems(kTillTenant, false))
            if (p.id == id) return p;
        return {};
    }

    // Takes on a role whose rights are Full Access except the given keys.
    void becomeRole(const QString &id, const QHash<QString, int> &levels)
    {
        PermissionMap map = fullAccessPermissionMap();
        // Lowers or raises only the named keys; the rest of the map keeps its full access level.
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

    InventoryPage *openPage()
    {
        // Replaces an earlier page, so widgets found before a second call must not be used after
        // it.
        m_page = std::make_unique<InventoryPage>(vault());
        m_page->setQuestions(&questions);
        m_page->resize(1440, 900);
        m_page->show();
        // Clicks and cell rectangles need a window that is really on screen; null tells the test
        // it never got there.
        if (!QTest::qWaitForWindowExposed(m_page.get())) return nullptr;
        return m_page.get();
    }
    void closePage() { m_page.reset(); }

    template <class T> T *find(const QString &name) const { return m_page->findChild<T *>(name); }
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *b : m_page->findChildren<QPushButton *>())
            if (b->text() == text) return b;
        return nullptr;
    }
    QTableView *table() const { return m_page->table(); }
    QStringList listedNames() const
    {
        QStringList names;
        InventoryModel *model = m_page->model();
        for (int r = 0; r < model->rowCount(); ++r) names << model->productAt(r)->name;
        // Sorted by name, so comparisons don't depend on the page's order. Capitals sort before
        // small letters: "Zinc" comes ahead of "apple". For the order on screen, use rowOf().
        names.sort();
        return names;
    }
    int rowOf(const QString &name) const
    {
        InventoryModel *model = m_page->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->productAt(r)->name == name) return r;
        return -1;
    }
    // Clicks a row's painted action button as a mouse would.
    void clickRowAction(const QString &name, int action) const
    {
        const int row = rowOf(name);
        QVERIFY(row >= 0);
        QTableView *view = table();
        view->scrollTo(view->model()->index(row, InventoryModel::ActionsColumn));
        const QRect cell = view->visualRect(view->model()->index(row, InventoryModel::ActionsColumn));
        // The rectangle is worked out from the cell and the action number alone, with no look at
        // the row, so it does not show whether that row offers the action.
        const QPoint at = RowActionsDelegate::buttonRect(cell, action).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    QString kpi(const char *cardName) const
    {
        QWidget *card = m_page->findChild<QWidget *>(QString::fromLatin1(cardName));
        if (!card) return QStringLiteral("<no card>");
        QStringList texts;
        // Joins the card's label texts with a bar, empty ones included, so two labels Items and 3
        // read "Items|3".
        for (QLabel *l : card->findChildren<QLabel *>()) texts << l->text();
        return texts.join(QLatin1Char('|'));
    }

private:
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    // Null until openPage() and again after closePage().
    std::unique_ptr<InventoryPage> m_page;
};

// A button of a dialog by its text.
inline QPushButton *dialogButton(QWidget *dialog, const QString &text)
{
    // Takes the first exact match at any depth below the dialog, or gives null, so callers check
    // the result before clicking.
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

} // namespace solvanta::test
