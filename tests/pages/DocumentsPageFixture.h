// What the documents page tests share: a fresh vault, the page in a shown
// window with scripted questions, roles with chosen rights, documents of
// every kind, and ways to reach the page's parts as a person would.
#pragma once

#include "InventoryPageFixture.h"
#include "TillPageFixture.h"

#include "pages/documents/DocumentKinds.h"
#include "pages/documents/DocumentsDelegates.h"
#include "pages/documents/DocumentsModel.h"
#include "pages/documents/DocumentsPage.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"
#include "uikit/Navigation.h"

#include <QComboBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTableView>

namespace solvanta::test {

// Builds documents, stores them in a fresh vault and drives a documents page that lists them. The
// free functions only fill in records; nothing reaches the vault until a test passes them to
// save(). The fixture pins the vault's clock when it opens, so results that depend on that clock
// do not shift with the day of the run. After openPage(), the reading methods take rows from the
// page's model by document number, while the acting ones send mouse clicks and keys or set a combo
// box. Those methods use m_page unchecked and so need an open page.
inline FinancialDocument archivedDoc(const QString &type, const QString &number, const QString &status, double total,
                                     const QString &created, const QJsonObject &meta = {})
{
    FinancialDocument d;
    d.id = VaultCore::newUuid();
    d.local_uuid = d.id;
    d.tenant_id = kTillTenant;
    d.doc_type = type;
    d.doc_number = number;
    d.status = status;
    d.currency = QStringLiteral("KES");
    d.subtotal = total;
    d.grand_total = total;
    d.customer_name = QStringLiteral("Wanjiku Stores");
    d.created_at = created;
    if (!meta.isEmpty()) d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return d;
}

// The i-th of a run of paid receipts made an hour apart from New Year's
// morning, each 10 + i: more than the page opens with, to see the older ones
// come in later steps.
inline FinancialDocument hourlyReceipt(int i, const QJsonObject &meta = {})
{
    // For i = 0 this gives RCP-0000, total 10, at 08:00 UTC on 1 January; for i = 25, RCP-0025,
    // total 35, at 09:00 on 2 January. The cast keeps the multiplication in 64 bits, as an int
    // would overflow once i passes 596523.
    const QDateTime first(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    return archivedDoc("receipt", QStringLiteral("RCP-%1").arg(i, 4, 10, QLatin1Char('0')), "paid", 10 + i,
                       first.addSecs(qint64(i) * 3600).toString(Qt::ISODateWithMs), meta);
}

class DocumentsPageFixture {
public:
    DocumentsPageFixture()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        opened = m_fresh->open().isEmpty();
        // Receipts from hourlyReceipt() lie before this moment up to i = 8353, which falls at
        // 09:00 on the same day; i = 8354 is already later than the clock.
        if (opened) vault()->setFixedNow(QDateTime(QDate(2026, 12, 15), QTime(9, 30), Qt::UTC));
    }
    ~DocumentsPageFixture() { m_page.reset(); }

    VaultDatabase *vault() const { return m_fresh->get(); }
    DocumentsPage *page() const { return m_page.get(); }
    DocumentsModel *model() const { return m_page->model(); }
    bool opened = false;
    ScriptedQuestions questions;

    bool save(const FinancialDocument &d)
    {
        QString error;
        const bool ok = vault()->saveDocument(d, false, &error);
        if (!ok) qWarning("%s", qPrintable(error));
        return ok;
    }
    FinancialDocument stored(const QString &id) const
    {
        FinancialDocument d;
        vault()->findDocument(kTillTenant, id, &d);
        return d;
    }

    void becomeLevels(const QString &id, const PermissionMap &map)
    {
        QJsonObject json;
        // Writes just the keys the map holds, each with its level, so a test can store a role that
        // lacks some keys; becomeRole() starts from the full map instead.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            json.insert(it.key(), it.value());
        StaffRole role;
        role.id = id;
        role.tenant_id = kTillTenant;
        role.name = id;
        role.permissions_json = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
        // If the save fails, QVERIFY leaves this method before the override is set, but the
        // calling test goes on.
        QVERIFY(vault()->saveRole(role, false));
        vault()->setActiveRoleOverride(role.id);
    }
    // Full Access except the given keys.
    void becomeRole(const QString &id, const QHash<QString, int> &levels)
    {
        PermissionMap map = fullAccessPermissionMap();
        for (auto it = levels.cbegin(); it != levels.cend(); ++it)
            setPermissionLevel(map, it.key(), it.value(), false);
        becomeLevels(id, map);
    }

    // `indexNow`: the idle reading of the archive and its search texts is
    // run to its end before the page is handed back.
    DocumentsPage *openPage(bool indexNow = true)
    {
        m_page = std::make_unique<DocumentsPage>(vault(), nullptr);
        m_page->setQuestions(&questions);
        m_page->resize(1500, 900);
        m_page->show();
        // When the window is not exposed in time, the caller gets null and the indexing is not
        // run, though m_page still holds the page.
        if (!QTest::qWaitForWindowExposed(m_page.get())) return nullptr;
        if (indexNow) m_page->finishIndexing();
        return m_page.get();
    }
    void closePage() { m_page.reset(); }

    template <class T> T *find(const QString &name) const { return m_page->findChild<T *>(name); }
    QPushButton *button(const QString &text) const
    {
        // Finds real button widgets only; the actions in the table's rows are painted and are
        // reached through buttons() and clickRowAction().
        for (QPushButton *b : m_page->findChildren<QPushButton *>())
            if (b->text() == text) return b;
        return nullptr;
    }
    QStringList listedNumbers() const
    {
        QStringList numbers;
        // Keeps the model's order, so a test can check sorting, and covers only the rows the model
        // holds at this moment.
        for (int r = 0; r < model()->rowCount(); ++r)
            numbers << model()->entryAt(r)->doc_number;
        return numbers;
    }
    int rowOf(const QString &number) const
    {
        for (int r = 0; r < model()->rowCount(); ++r)
            if (model()->entryAt(r)->doc_number == number) return r;
        return -1;
    }
    QString cell(const QString &number, int column, int role = Qt::DisplayRole) const
    {
        const int row = rowOf(number);
        // The marker tells an unlisted document from a cell that is merely empty.
        return row < 0 ? QStringLiteral("<no row>") : model()->index(row, column).data(role).toString();
    }
    // The texts of the row's buttons ("icon:<tooltip>" for icon-only ones),
    // and the disabled ones marked "(off)".
    QStringList buttons(const QString &number) const
    {
        const int row = rowOf(number);
        if (row < 0) return {QStringLiteral("<no row>")};
        const QModelIndex index = model()->index(row, DocumentsModel::ActionsColumn);
        // Disabled actions are a second list beside the full one. An action with blank button text
        // and the tooltip Print reads "icon:Print", and "icon:Print (off)" if it is in both lists.
        const QVariantList off = index.data(DocumentsModel::DisabledActionsRole).toList();
        QStringList texts;
        for (const QVariant &a : index.data(DocumentsModel::ActionsRole).toList()) {
            QString text = DocumentActionsDelegate::buttonText(a.toInt()).trimmed();
            if (text.isEmpty()) text = QStringLiteral("icon:") + DocumentActionsDelegate::tooltip(a.toInt());
            if (off.contains(a)) text += QStringLiteral(" (off)");
            texts << text;
        }
        return texts;
    }
    // Clicks a row's painted button as a mouse would.
    void clickRowAction(const QString &number, int action) const
    {
        const int row = rowOf(number);
        QVERIFY(row >= 0);
        QTableView *view = m_page->table();
        const QModelIndex index = model()->index(row, DocumentsModel::ActionsColumn);
        // Must come before visualRect(), whose result moves with the scroll position.
        view->scrollTo(index);
        const QRect cell = view->visualRect(index);
        const QRect rect = m_page->actionsDelegate()->buttonRect(cell, index, action);
        // An empty rectangle means there is no button to hit; without this check the click would
        // still be sent, to a point that has nothing to do with the action.
        QVERIFY(!rect.isEmpty());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    QString kpi(const char *cardName) const
    {
        QWidget *card = m_page->findChild<QWidget *>(QString::fromLatin1(cardName));
        if (!card) return QStringLiteral("<no card>");
        QStringList texts;
        // Empty labels are kept, so texts Paid, 10 and an empty one join as "Paid|10|".
        for (QLabel *l : card->findChildren<QLabel *>())
            texts << l->text();
        return texts.join(QLatin1Char('|'));
    }
    void search(const QString &text) const
    {
        QLineEdit *edit = find<QLineEdit>(QStringLiteral("DocumentSearch"));
        // Typed keys add to what is there, so the old text has to go first. The new text arrives
        // key by key: "ab" passes through "a", and the page sees each step.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void pick(const QString &comboName, const QString &key) const
    {
        auto *combo = find<QComboBox>(comboName);
        // Looks up the item's data, not its visible text. An unknown key gives -1, which clears
        // the selection, and picking the current item again emits no change signal.
        combo->setCurrentIndex(combo->findData(key));
    }

private:
    // Declared before m_page so that it is destroyed after it; the page holds on to this vault's
    // pointer.
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<DocumentsPage> m_page;
};

} // namespace solvanta::test
