/*
 * Runs a module dialog either as an ordinary modal window or as a page inside a host widget, with
 * the same blocking call for the launcher in both cases. Arming leaves the host, its layout, two
 * callbacks and the view-only flag in one process-wide slot, and the next run takes them out and
 * empties it. The embedded run rearranges the page first, then applies view-only access, then
 * waits in a local event loop until the dialog finishes or is destroyed. View-only access rests on
 * the roles stored on buttons and on an event filter that reapplies the rule as widgets change.
 */
#include "uikit/ModuleHost.h"

#include "uikit/Glyphs.h"
#include "uikit/KeyboardReturn.h"
#include "uikit/ModuleCanvas.h"
#include "uikit/SharedWidgets.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace solvanta {

namespace {

// The host and layout are guarded pointers, so if either is destroyed between arming and use, the
// slot simply counts as not armed.
struct HostArming {
    QPointer<QWidget> host;
    QPointer<QBoxLayout> layout;
    std::function<void(QDialog *)> onShow;
    std::function<void()> onClose;
    bool viewOnly = false;
};

// A function-local static gives one slot for the whole process, created at first use. Arming again
// overwrites the earlier values; there is no stack of hosts.
HostArming &arming()
{
    static HostArming state;
    return state;
}

constexpr char kRoleProperty[] = "sd_action_role";
// Set on a button the guard disabled, so a later read role can enable it again.
constexpr char kGuardDisabledProperty[] = "sd_view_only_disabled";

// The walk starts at the widget itself, so a message box counts as inside one, as do its buttons
// at any depth.
bool insideMessageBox(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (qobject_cast<const QMessageBox *>(p))
            return true;
    return false;
}

// Starts at the parent, so a table is not inside itself. The widget must not be null.
bool insideTable(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QTableWidget *>(p))
            return true;
    return false;
}

// One guard serves a whole dialog and is owned by it. It works on two levels: it disables write
// buttons, and it also swallows clicks and activation keys, which covers a button that is enabled
// again for a moment.
class ViewOnlyGuard : public QObject {
public:
    explicit ViewOnlyGuard(QDialog *dialog) : QObject(dialog), m_dialog(dialog) { watchTree(dialog); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded: {
            // The child may still be under construction: settle it on the next turn.
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType()) {
                child->installEventFilter(this);
                // The child can be deleted before the next turn of the event loop, so the delayed
                // call checks a guarded pointer. The filter above is installed at once so that
                // events sent in between are not missed.
                QPointer<QObject> guarded(child);
                QTimer::singleShot(0, this, [this, guarded]() {
                    if (guarded)
                        watchTree(static_cast<QWidget *>(guarded.data()));
                });
            }
            break;
        }
        // Code in the desk may enable a button again, for example after a selection. The change
        // arrives here and the button is disabled once more.
        case QEvent::EnabledChange:
        case QEvent::Show:
        case QEvent::Polish:
            if (watched->isWidgetType())
                enforce(static_cast<QWidget *>(watched));
            break;
        case QEvent::DynamicPropertyChange: {
            // A desk may give a button its role after the dialog opened.
            const QByteArray name = static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName();
            if (watched->isWidgetType() && (name == kRoleProperty || name == "sd_read_only"))
                enforce(static_cast<QWidget *>(watched));
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Shortcut:
            // The press shows the notice, while release and double click are swallowed silently,
            // so one click gives one notice. Keys other than the activation keys pass, so Tab can
            // still move the focus on.
            if (auto *button = qobject_cast<QPushButton *>(watched); button && blocks(button)) {
                if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Shortcut ||
                    (event->type() == QEvent::KeyPress && isActivationKey(static_cast<QKeyEvent *>(event))))
                    showToast(button, QStringLiteral("View-only access"), QString(), true);
                if (event->type() != QEvent::KeyPress || isActivationKey(static_cast<QKeyEvent *>(event)))
                    return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    static bool isActivationKey(const QKeyEvent *key)
    {
        return key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
               key->key() == Qt::Key_Select;
    }

    bool blocks(const QPushButton *button) const
    {
        // Buttons of a message box are exempt whatever their role, since a question without a
        // usable button could not be answered.
        return !insideMessageBox(button) && !isReadOnlyModuleAction(button);
    }

    void watchTree(QWidget *root)
    {
        if (!root)
            return;
        // Installing the same filter again does not make it run twice, because Qt moves the
        // existing entry. A subtree may therefore be walked repeatedly as children are added.
        root->installEventFilter(this);
        enforce(root);
        const auto children = root->findChildren<QWidget *>();
        for (QWidget *child : children) {
            child->installEventFilter(this);
            enforce(child);
        }
    }

    void enforce(QWidget *w)
    {
        // Changing the enabled state or a property sends events straight back into the filter,
        // which calls this method again. The flag ends that recursion at its first step.
        if (m_busy || insideMessageBox(w))
            return;
        m_busy = true;
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            if (!isReadOnlyModuleAction(button)) {
                // Only a button that was enabled gets the mark. One the desk had disabled itself
                // stays unmarked, so a later read role does not enable it against the desk's wish.
                if (button->isEnabled()) {
                    button->setEnabled(false);
                    button->setProperty(kGuardDisabledProperty, true);
                }
                button->setToolTip(QString::fromUtf8(kViewOnlyTooltip));
            } else if (button->property(kGuardDisabledProperty).toBool()) {
                // Marked as a read action after the guard had disabled it.
                button->setProperty(kGuardDisabledProperty, QVariant());
                button->setToolTip(QString());
                button->setEnabled(true);
            }
        } else if (auto *table = qobject_cast<QTableWidget *>(w)) {
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // Combo boxes used as cell editors would change records, so they are disabled. Those
            // outside a table stay usable, for example as filters.
            if (insideTable(combo) && combo->isEnabled())
                combo->setEnabled(false);
        }
        m_busy = false;
    }

    QPointer<QDialog> m_dialog;
    bool m_busy = false;
};

QFrame *createViewOnlyBanner(QDialog *dialog)
{
    auto *banner = new QFrame(dialog);
    banner->setObjectName(QStringLiteral("ViewOnlyBanner"));
    banner->setStyleSheet(QStringLiteral("QFrame { background-color: rgba(245, 158, 11, 0.14); border: 1px solid "
                                         "rgba(245, 158, 11, 0.45); border-radius: 10px; }"));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(createInlineGlyphIcon(0xF06E, QStringLiteral("#D97706"), 14, banner));
    auto *label = new QLabel(QString::fromUtf8(kViewOnlyBannerText), banner);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: #B45309; font-size: 12px; font-weight: 700; background: "
                                        "transparent; border: none; }"));
    row->addWidget(label, 1);
    return banner;
}

} // namespace

void setModuleActionRole(QPushButton *button, ModuleActionRole role)
{
    if (!button) return;
    switch (role) {
    case ModuleActionRole::Write:
        button->setProperty(kRoleProperty, QStringLiteral("write"));
        break;
    case ModuleActionRole::Read:
        button->setProperty(kRoleProperty, QStringLiteral("read"));
        break;
    case ModuleActionRole::Dismiss:
        button->setProperty(kRoleProperty, QStringLiteral("dismiss"));
        break;
    }
}

// Anything not clearly marked is a write action: a null button, an unknown role text or no role at
// all. The older property is consulted only when no role is set, so an explicit "write" wins over
// it.
ModuleActionRole moduleActionRole(const QPushButton *button)
{
    if (!button) return ModuleActionRole::Write;
    const QString role = button->property(kRoleProperty).toString();
    if (role == QLatin1String("dismiss")) return ModuleActionRole::Dismiss;
    if (role == QLatin1String("read")) return ModuleActionRole::Read;
    if (role.isEmpty() && button->property("sd_read_only").toBool()) return ModuleActionRole::Read;
    return ModuleActionRole::Write;
}

bool isReadOnlyModuleAction(const QPushButton *button)
{
    return button && moduleActionRole(button) != ModuleActionRole::Write;
}

// The property makes a second call harmless; two guards would show each notice twice. The guard is
// not kept in a variable because the dialog owns it.
void enforceViewOnly(QDialog *dialog)
{
    if (!dialog || dialog->property("sd_view_only_enforced").toBool())
        return;
    dialog->setProperty("sd_view_only_enforced", true);
    new ViewOnlyGuard(dialog);
}

void armModuleDialogHost(QWidget *hostWidget, QBoxLayout *hostLayout, std::function<void(QDialog *)> onShow,
                         std::function<void()> onClose, bool viewOnly)
{
    HostArming &a = arming();
    a.host = hostWidget;
    a.layout = hostLayout;
    a.onShow = std::move(onShow);
    a.onClose = std::move(onClose);
    a.viewOnly = viewOnly;
}

// Clearing the callbacks also releases whatever they captured, so nothing is kept alive until the
// next arming.
void disarmModuleDialogHost()
{
    HostArming &a = arming();
    a.host = nullptr;
    a.layout = nullptr;
    a.onShow = nullptr;
    a.onClose = nullptr;
    a.viewOnly = false;
}

bool isModuleDialogHostArmed()
{
    const HostArming &a = arming();
    return a.host && a.layout;
}

int execModuleDialog(QDialog *dialog)
{
    if (!dialog)
        return 0;
    // Whichever way it runs, the keyboard goes back to what had it.
    const KeyboardReturn keyboard;
    if (!isModuleDialogHostArmed())
        return dialog->exec();

    // Everything is taken out of the slot before the dialog runs. A further dialog opened from
    // inside this one then finds the slot empty and opens as its own window, not in the same host.
    HostArming &a = arming();
    const QPointer<QWidget> host = a.host;
    const QPointer<QBoxLayout> layout = a.layout;
    const auto onShow = std::move(a.onShow);
    const auto onClose = std::move(a.onClose);
    const bool viewOnly = a.viewOnly;
    disarmModuleDialogHost();

    dialog->setObjectName(QStringLiteral("EmbeddedModuleCanvas"));
    // The Qt::Widget flag turns the dialog from a window into a child of the host. Changing the
    // parent also hides it, so it is shown explicitly once it is in the layout.
    dialog->setParent(host, Qt::Widget);
    dialog->setModal(false);
    dialog->setMinimumSize(0, 0);
    dialog->setMaximumSize(16777215, 16777215);
    dialog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (QLayout *own = dialog->layout())
        own->setContentsMargins(24, 18, 24, 18);

    // Must come before the view-only step, so that the banner lands above the finished page and
    // the guard's first walk already covers the search box, the new button and the pop-up form.
    arrangeModuleCanvas(dialog);

    if (viewOnly) {
        if (auto *box = qobject_cast<QVBoxLayout *>(dialog->layout()))
            box->insertWidget(0, createViewOnlyBanner(dialog));
        enforceViewOnly(dialog);
    }

    // Restricted to direct children so that the Cancel button of the nested record dialog stays
    // visible; that one still opens as a window and needs it.
    const auto direct = dialog->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (QPushButton *button : direct) {
        if (moduleActionRole(button) == ModuleActionRole::Dismiss) button->hide();
    }

    layout->addWidget(dialog, 1);
    dialog->show();
    if (onShow)
        onShow(dialog);

    // The loop also ends when the dialog is destroyed. The guarded pointer tells that case apart,
    // and 0 is returned without touching the dialog again.
    QPointer<QDialog> guarded(dialog);
    {
        QEventLoop loop;
        QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
        // Blocks the launcher as QDialog::exec would, while the rest of the window keeps handling
        // events.
        loop.exec(QEventLoop::DialogExec);
    }
    if (!guarded)
        return 0;
    if (layout)
        layout->removeWidget(dialog);
    dialog->hide();
    // Without a parent the dialog is the caller's again, so it is not deleted with the host and
    // its fields can still be read after the call.
    dialog->setParent(nullptr);
    if (onClose)
        onClose();
    return dialog->result();
}

} // namespace solvanta
