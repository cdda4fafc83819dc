// The settings page as a test drives it: a fresh vault, a role to act as,
// and answers to the page's questions and dialogs.
#pragma once

#include "FreshVault.h"
#include "SettingsSections.h"
#include "ShotFolder.h"

#include "data/VaultDatabase.h"
#include "pages/settings/SettingsPage.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Navigation.h"

#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace solvanta {
class ApiClient;
class HardwareManager;
class IntegrationGateway;
class FiscalDeviceManager;
} // namespace solvanta

namespace solvanta::settingstest {

using solvanta::test::FreshVault;

inline const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Answers Yes/No from a list and types a text into any dialog the page runs.
class Answers : public FlowQuestions {
public:
    QList<bool> yesNo;
    std::optional<QString> typed; // nothing: the dialog is cancelled
    QStringList asked;
    bool askYesNo(QWidget *, const QString &title, const QString &) override
    {
        asked << title;
        return yesNo.isEmpty() ? false : yesNo.takeFirst();
    }
    std::optional<QString> text; // the answer to a typed question; nothing: cancelled
    std::optional<double> askNumber(QWidget *, const QString &, const QString &, const NumberLimits &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askText(QWidget *, const QString &title, const QString &, const QString &) override
    {
        asked << title;
        return text;
    }
    std::optional<QString> askChoice(QWidget *, const QString &, const QString &, const QStringList &,
                                     bool) override
    {
        return std::nullopt;
    }
    // Drives a dialog as a person would; the result is what the dialog ends with.
    std::function<int(QDialog *)> drive;
    int runDialog(QDialog *dialog) override
    {
        asked << dialog->windowTitle();
        if (drive) return drive(dialog);
        if (!typed) return QDialog::Rejected;
        dialog->show();
        auto *edit = dialog->findChild<QLineEdit *>();
        if (!edit) return QDialog::Rejected;
        echo = edit->echoMode();
        QTest::keyClicks(edit, *typed);
        QTest::keyClick(edit, Qt::Key_Return);
        return dialog->result();
    }
    QLineEdit::EchoMode echo = QLineEdit::Normal;
};

class Fixture {
public:
    Fixture() { opened = fresh.open().isEmpty(); }
    ~Fixture() { page.reset(); }

    VaultDatabase *vault() { return fresh.get(); }

    // Acts as a stored role: a built-in one by its slug, or a custom map.
    void becomeRole(const QString &id, const PermissionMap &map)
    {
        StaffRole role;
        role.id = id;
        role.tenant_id = kTenant;
        role.name = id;
        role.slug = roleSlug(id);
        role.permissions_json = permissionMapToJson(map);
        QVERIFY(vault()->saveRole(role, false));
        vault()->setActiveRoleOverride(id);
    }
    void becomeBuiltInRole(const QString &slug)
    {
        if (slug == QLatin1String("owner")) return;
        becomeRole(QStringLiteral("role-") + slug, defaultPermissionsForRole(slug));
    }

    SettingsPage *open()
    {
        page = std::make_unique<SettingsPage>(vault(), api, hardware, gateway, fiscal);
        page->setQuestions(&answers);
        page->resize(1280, 820);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get())) return nullptr;
        return page.get();
    }

    QStringList visibleSegments() const
    {
        static const QStringList labels = {"Business", "Modules", "Hardware", "Payments & SMS",
                                           "KRA & Tax", "Staff IDs", "Security"};
        QStringList out;
        for (int i = 0; i < SettingsPage::SectionCount; ++i)
            if (page->segmentBar()->isSegmentVisible(i)) out << labels[i];
        return out;
    }
    template <class T> T *byText(const QString &text) const
    {
        for (T *w : page->findChildren<T *>())
            if (w->text() == text) return w;
        return nullptr;
    }
    // The field a form row's label names: its buddy, or (for a name with an
    // "&", which a buddy label would hide) the field of its row in the form.
    QWidget *fieldOf(const QString &label) const
    {
        for (QLabel *l : page->findChildren<QLabel *>()) {
            if (l->text() != label) continue;
            if (l->buddy()) return l->buddy();
            QWidget *holder = l->parentWidget();
            for (QFormLayout *form : holder ? holder->findChildren<QFormLayout *>() : QList<QFormLayout *>()) {
                int row = -1;
                QFormLayout::ItemRole role;
                form->getWidgetPosition(l, &row, &role);
                if (row < 0 || role != QFormLayout::LabelRole) continue;
                if (QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole)) return field->widget();
            }
        }
        return nullptr;
    }
    QLineEdit *formField(const QString &label) const { return qobject_cast<QLineEdit *>(fieldOf(label)); }
    template <class T> T *formControl(const QString &label) const { return qobject_cast<T *>(fieldOf(label)); }
    QString setting(const char *key) { return vault()->readSecureValue(QString::fromLatin1(key)); }
    void save() { QTest::mouseClick(page->saveButton(), Qt::LeftButton); }
    bool openSection(int section) { return solvanta::test::openSettingsSection(page.get(), section); }

    FreshVault<VaultDatabase> fresh;
    bool opened = false;
    ApiClient *api = nullptr;           // set before open()
    HardwareManager *hardware = nullptr; // set before open()
    IntegrationGateway *gateway = nullptr; // set before open()
    FiscalDeviceManager *fiscal = nullptr; // set before open()
    Answers answers;
    std::unique_ptr<SettingsPage> page;
};

// Replaces a field's text as a person would: select all, delete, type.
inline void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Saves the section shown, as it opens and scrolled to its end, under
// the shots folder as <name>-<variant>.png and <name>-lower-<variant>.png.
inline bool saveSectionShots(SettingsPage *page, const QString &name, bool dark, bool rtl)
{
    if (rtl) page->setLayoutDirection(Qt::RightToLeft);
    page->setDarkModeToggleSilently(dark);
    QTest::qWait(400); // let the section fade in
    const QString folder = solvanta::test::shotFolder();
    QDir().mkpath(folder);
    const QString variant = rtl ? QStringLiteral("rtl") : dark ? QStringLiteral("dark") : QStringLiteral("light");
    if (!page->grab().toImage().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, variant))) return false;
    for (QScrollArea *area : page->findChildren<QScrollArea *>())
        if (area->isVisible()) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QTest::qWait(50);
    return page->grab().toImage().save(QStringLiteral("%1/%2-lower-%3.png").arg(folder, name, variant));
}

inline PermissionMap onlySecurity(int level)
{
    PermissionMap map = uniformPermissionMap(0);
    setPermissionLevel(map, QStringLiteral("settings"), level, false);
    setPermissionLevel(map, QStringLiteral("settings.security"), level, false);
    return map;
}

} // namespace solvanta::settingstest
