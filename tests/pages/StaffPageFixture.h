// What the staff page tests share: a fresh vault, the page in a shown window
// with scripted questions, members and roles made to order, and the page's
// row buttons pressed as a person would.
#pragma once

#include "TillPageFixture.h"

#include "pages/staff/StaffDelegates.h"
#include "pages/staff/StaffModels.h"
#include "pages/staff/StaffPage.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"
#include "uikit/SaveFileChooser.h"

#include <QTableView>

namespace solvanta::test {

inline StaffMember teamMember(const QString &id, const QString &name, double salary = 45000)
{
    StaffMember m;
    m.id = id;
    m.tenant_id = kTillTenant;
    m.name = name;
    m.salary = salary;
    return m;
}

class StaffPageFixture {
public:
    StaffPageFixture()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        opened = m_fresh->open().isEmpty();
        if (opened) {
            vault()->setFixedNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC));
            vault()->ensureBuiltInRoles(kTillTenant);
        }
    }
    ~StaffPageFixture()
    {
        m_page.reset();
        setSaveFileChooserForTests({});
    }

    VaultDatabase *vault() const { return m_fresh->get(); }
    StaffPage *page() const { return m_page.get(); }
    bool opened = false;
    ScriptedQuestions questions;

    bool save(const StaffMember &m) { return vault()->saveStaffMember(m, false); }

    StaffPage *openPage()
    {
        m_page = std::make_unique<StaffPage>(vault());
        m_page->setQuestions(&questions);
        m_page->resize(1440, 900);
        m_page->show();
        if (!QTest::qWaitForWindowExposed(m_page.get())) return nullptr;
        return m_page.get();
    }

    const StaffRole *role(const QString &slug) const
    {
        m_roles = vault()->listRoles(kTillTenant);
        for (const StaffRole &r : m_roles)
            if (r.slug == slug || roleSlug(r.name) == slug) return &r;
        return nullptr;
    }

    // Saves a custom role with the given levels over a base template and
    // makes a member of it the active operator.
    QString becomeMemberOf(const QString &roleName, PermissionMap map)
    {
        StaffRole r;
        r.id = QStringLiteral("r-") + roleSlug(roleName);
        r.tenant_id = kTillTenant;
        r.name = roleName;
        r.permissions_json = permissionMapToJson(map);
        if (!vault()->saveRole(r, false)) return {};
        StaffMember m = teamMember(QStringLiteral("op-") + r.id, roleName + QStringLiteral(" Operator"));
        m.role_id = r.id;
        m.role_name = r.name;
        if (!save(m)) return {};
        vault()->setActiveOperatorStaffId(m.id);
        return r.id;
    }

    // Presses button `button` of a row's button cell.
    void pressRowButton(StaffPage::Segment segment, int row, int column, int button = 0)
    {
        QTableView *view = page()->table(segment);
        const QModelIndex index = view->model()->index(row, column);
        view->scrollTo(index);
        const QRect cell = view->visualRect(index);
        const QRect rect = page()->buttons(segment)->buttonRect(cell, index, button);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    QString cell(StaffPage::Segment segment, int row, int column) const
    {
        return page()->model(segment)->index(row, column).data().toString();
    }

private:
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<StaffPage> m_page;
    mutable std::vector<StaffRole> m_roles;
};

} // namespace solvanta::test
