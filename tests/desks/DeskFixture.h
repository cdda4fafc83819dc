// What the desk tests share: a fresh vault, a page to own the desk, the
// desk's dialog shown offscreen, answers to its questions and the toast it
// showed last.
#pragma once

#include "DeskTyping.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "desks/engine/DeskActionDelegate.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskProductPicker.h"
#include "desks/engine/DeskTableModel.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

namespace solvanta::test {

// Drives the small form a row action asks with, as a person would; declines
// when no answer is set. Every question is noted by its title and prompt.
class DeskAnswers : public FlowQuestions {
public:
    std::function<int(QDialog *)> answer;
    QStringList titles;
    QStringList prompts;
    // What a line of text is answered with; none: declined. What it was
    // prefilled with is noted.
    std::optional<QString> text;
    QStringList initials;
    // Whether a yes-or-no question is answered yes, and the option a choice
    // is answered with (none: declined).
    bool yes = false;
    std::optional<int> pick;
    // Every text the questions put before a person: titles, prompts, options
    // and the labels of a question's own form.
    QStringList shown;

    bool askYesNo(QWidget *, const QString &title, const QString &question) override
    {
        titles << title;
        shown << title << question;
        return yes;
    }
    std::optional<QString> askText(QWidget *, const QString &title, const QString &prompt,
                                   const QString &initial) override
    {
        titles << title;
        prompts << prompt;
        initials << initial;
        shown << title << prompt;
        return text;
    }
    // A number is answered with the text, held to the question's limits.
    std::optional<double> askNumber(QWidget *, const QString &title, const QString &prompt,
                                    const NumberLimits &limits) override
    {
        titles << title;
        prompts << prompt;
        initials << QString::number(limits.value, 'f', limits.decimals);
        shown << title << prompt;
        if (!text) return std::nullopt;
        return limits.held(text->toDouble());
    }
    std::optional<QString> askChoice(QWidget *, const QString &title, const QString &prompt,
                                     const QStringList &options, bool) override
    {
        titles << title;
        shown << title << prompt << options;
        if (!pick || *pick < 0 || *pick >= options.size()) return std::nullopt;
        return options.at(*pick);
    }
    int runDialog(QDialog *dialog) override
    {
        // A desk's own form dialog, typed into as a person would before
        // pressing OK, is taken unless the test answers it itself.
        if (!answer && dialog->objectName() == QLatin1String("DeskFormDialog")) return QDialog::Accepted;
        titles << dialog->windowTitle();
        if (auto *label = dialog->findChild<QLabel *>()) prompts << label->text();
        shown << dialog->windowTitle();
        for (QLabel *label : dialog->findChildren<QLabel *>()) shown << label->text();
        for (QComboBox *list : dialog->findChildren<QComboBox *>())
            for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
        if (!answer) return QDialog::Rejected;
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog)) return QDialog::Rejected;
        const int result = answer(dialog);
        dialog->hide();
        return result;
    }
};

// Clicks the question's OK button (or the button a desk names in its place),
// after `fill` has typed into its form.
inline std::function<int(QDialog *)> answerWith(std::function<void(QDialog *)> fill)
{
    return [fill](QDialog *dialog) {
        if (fill) fill(dialog);
        QPushButton *ok = nullptr;
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("OK")) ok = b;
        if (!ok && dialog->objectName() == QLatin1String("DeskQuestion"))
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->isDefault()) ok = b;
        if (!ok) return int(QDialog::Rejected);
        QTest::mouseClick(ok, Qt::LeftButton);
        return dialog->result();
    };
}

// The texts of the dialog's newest toast: title, message.
inline QStringList deskToast(QWidget *anyWidget)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto cards = anyWidget->window()->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"));
    if (cards.isEmpty()) return {};
    QStringList texts;
    for (QLabel *label : cards.last()->findChildren<QLabel *>()) {
        if (!label->text().isEmpty() && label->pixmap().isNull()) texts << label->text();
    }
    return texts;
}

inline void dropDeskToasts(QWidget *anyWidget)
{
    for (QFrame *card : anyWidget->window()->findChildren<QFrame *>(QStringLiteral("FloatingToastCard")))
        delete card;
}

// Sets a spin box to a value as a person would: select all, type it.
inline void typeNumber(QWidget *spin, double value, int decimals = 0)
{
    auto *box = qobject_cast<QAbstractSpinBox *>(spin);
    QVERIFY(box);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value, 'f', decimals));
    QTest::keyClick(box, Qt::Key_Tab);
}

inline void choose(QWidget *widget, const QString &label)
{
    auto *combo = qobject_cast<QComboBox *>(widget);
    QVERIFY(combo);
    const int index = combo->findText(label);
    QVERIFY2(index >= 0, qPrintable(label));
    combo->setCurrentIndex(index);
}

// A desk's row action by its caption as shown ("Bill & Collect" for " Bill && Collect"),
// or by its tool tip where it shows a glyph alone; -1 when none.
inline int deskActionNamed(const DeskSpec &spec, const QString &caption)
{
    for (size_t i = 0; i < spec.actions.size(); ++i) {
        const DeskRowAction &action = spec.actions[i];
        const QString shown = action.caption.trimmed().isEmpty() ? action.toolTip : action.caption.trimmed();
        if (QString(shown).replace(QStringLiteral("&&"), QStringLiteral("&")) == caption) return int(i);
    }
    return -1;
}

// Fills widgets of a form by object name from "name=value" pairs, as a person
// would: texts typed, numbers typed with the box's own decimals, list items
// chosen by their label.
inline void fillForm(QWidget *form, const QStringList &pairs)
{
    for (const QString &pair : pairs) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        const QString value = pair.section(QLatin1Char('='), 1);
        QWidget *widget = form->findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            edit->clear();
            if (!value.isEmpty()) QTest::keyClicks(edit, value);
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            choose(combo, value);
        } else if (auto *number = qobject_cast<QDoubleSpinBox *>(widget)) {
            typeNumber(number, value.toDouble(), number->decimals());
        } else {
            typeNumber(widget, value.toDouble());
        }
    }
}

// Grabs a desk as painted and saves it beside the test program
// (screenshots/) and in `folder`, to be looked at; checks first that the
// theme reached it (its corner is dark in the dark theme).
inline void saveDeskShot(QWidget *desk, const QString &name, bool dark, const QString &folder)
{
    dropDeskToasts(desk);
    QTest::qWait(50);
    const QImage shot = desk->grab().toImage();
    QCOMPARE(qGray(shot.pixel(4, shot.height() - 4)) < 128, dark);
    // Also as it shows filling a small laptop's 1366x768 screen.
    const QSize kept = desk->size();
    desk->resize(1366, 768);
    QTest::qWait(50);
    const QImage laptop = desk->grab().toImage();
    desk->resize(kept);
    const QString theme = QLatin1String(dark ? "dark" : "light");
    for (const QString &where : {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots")), folder}) {
        QDir().mkpath(where);
        QVERIFY(shot.save(QDir(where).filePath(QStringLiteral("desk-%1-%2.png").arg(name, theme))));
        QVERIFY(laptop.save(QDir(where).filePath(QStringLiteral("desk-%1-%2-1366x768.png").arg(name, theme))));
    }
}

// The theme a screenshot is taken in, back to light when it goes, so a
// failed check leaves the next test in the theme it expects.
class ShotTheme {
public:
    explicit ShotTheme(bool dark) { applyTheme(qApp, dark); }
    ~ShotTheme() { applyTheme(qApp, false); }
    ShotTheme(const ShotTheme &) = delete;
    ShotTheme &operator=(const ShotTheme &) = delete;
};

class DeskFixture {
public:
    DeskFixture()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        opened = m_fresh->open().isEmpty();
        if (opened) vault()->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    }
    ~DeskFixture() { close(); }

    VaultDatabase *vault() const { return m_fresh->get(); }
    DeskDialog *dialog() const { return m_dialog.get(); }
    bool opened = false;
    DeskAnswers answers;
    // The references, certificates and serials a desk asks for start empty,
    // their samples greyed: a desk opened here has each typed in as the
    // operator holding the paper would type it (its sample), unless a test
    // looks at the empty form itself.
    bool typeReferences = true;

    // Shows the desk as its own window, the rights of the operator applied
    // as openDesk applies them.
    DeskDialog *open(const QString &name)
    {
        close();
        const DeskSpec *spec = declaredDesk(name);
        if (!spec) return nullptr;
        m_owner = std::make_unique<QWidget>();
        m_owner->resize(1280, 800);
        m_dialog = std::make_unique<DeskDialog>(m_owner.get(), vault(), *spec, &answers);
        if (!deskAccess(vault(), *spec).writable) m_dialog->makeViewOnly();
        m_dialog->resize(std::max(spec->width, 1000), std::max(spec->height, 640));
        m_dialog->show();
        if (!QTest::qWaitForWindowExposed(m_dialog.get())) return nullptr;
        if (typeReferences) typeDeskSamples(m_dialog.get(), *spec);
        return m_dialog.get();
    }
    void close()
    {
        m_dialog.reset();
        m_owner.reset();
    }

    // Takes on a role with these rights (a preview of it, as a manager would switch).
    bool becomeRole(const QString &id, const PermissionMap &map) const
    {
        StaffRole role;
        role.id = id;
        role.tenant_id = vault()->currentTenantId();
        role.name = id;
        role.permissions_json = permissionMapToJson(map);
        if (!vault()->saveRole(role, false)) return false;
        vault()->setActiveRoleOverride(role.id);
        return true;
    }

    int rows() const { return m_dialog->model()->rowCount(); }
    QString cell(int row, int column) const
    {
        return m_dialog->model()->index(row, column).data().toString();
    }
    QString actionText(int row) const { return cell(row, m_dialog->model()->actionColumn()); }

    template <class T> T *input(const QString &name) const { return qobject_cast<T *>(m_dialog->input(name)); }
    void type(const QString &inputName, const QString &text) const
    {
        auto *edit = input<QLineEdit>(inputName);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void clickPrimary() const { QTest::mouseClick(m_dialog->primaryButton(), Qt::LeftButton); }
    // Types the desk's form as a person would and takes the entry in.
    void enter(const QStringList &typed) const
    {
        fillForm(m_dialog.get(), typed);
        clickPrimary();
    }

    // Opens the desk and takes in each entry in turn; true when the desk
    // lists them all.
    bool openWith(const QString &name, const QList<QStringList> &entries)
    {
        if (!open(name)) return false;
        for (const QStringList &typed : entries) enter(typed);
        return rows() == int(entries.size());
    }

    // The receipts the business holds, and the one a toast or record names
    // (an empty one when none carries that number).
    std::vector<FinancialDocument> receipts() const
    {
        return vault()->listDocuments(vault()->currentTenantId(), QStringLiteral("receipt"));
    }
    FinancialDocument receiptNumbered(const QString &number) const
    {
        for (const FinancialDocument &d : receipts())
            if (!number.isEmpty() && d.doc_number == number) return d;
        return {};
    }

    // Clicks the painted button of `action` on a visible row, where a person would.
    bool clickRowButton(int row, int action) const
    {
        QTableView *view = m_dialog->table();
        const QModelIndex index = m_dialog->model()->index(row, m_dialog->model()->actionColumn());
        view->scrollTo(index);
        const QRect cell = view->visualRect(index);
        const QRect button = m_dialog->actionDelegate()->buttonRect(cell, index, action);
        if (button.isEmpty()) return false;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
        return true;
    }

private:
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<QWidget> m_owner;
    std::unique_ptr<DeskDialog> m_dialog;
};

// A desk whose button opens a dialog of its own (a form of many steps) has
// no inputs here; its own tests drive that dialog.
inline bool opensOwnDialog(const DeskSpec &spec) { return !spec.intakeHook.isEmpty() && spec.inputs.empty(); }

// Types a text into a required input, line edit or editable combo alike.
inline void fill(DeskFixture &f, const DeskInput &input, const QString &text)
{
    typeDeskInput(f.vault(), f.dialog(), input, text);
}

// Types every required text of the form, each as `tag` and its input name.
inline void fillRequired(DeskFixture &f, const DeskSpec &spec, const QString &tag)
{
    Q_UNUSED(spec);
    typeRequiredInputs(f.vault(), f.dialog(), tag);
}

} // namespace solvanta::test
