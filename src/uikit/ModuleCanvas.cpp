/*
 * Rebuilds a finished dialog in place: it looks for a table in the dialog's vertical layout, then
 * for an entry form above it, and moves that form's own widgets into a pop-up instead of creating
 * new ones. Since the widgets move, the connections the desk made to them keep working. Roles
 * stored as dynamic properties tell search boxes, summary labels and wide inputs apart, so they
 * must be set before the rearrangement runs. The field walk pairs labels with inputs and guesses a
 * caption where no label stands before one. The pop-up then compares the table and the first line
 * edit with their state at opening to decide whether a save succeeded.
 */
#include "uikit/ModuleCanvas.h"

#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/SharedWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace solvanta {

namespace {

// Key of the dynamic property that carries a CanvasRole as an int. The setter and the getter below
// share it, so a role needs no subclass or lookup table and disappears with its widget.
constexpr char kCanvasRoleProperty[] = "sd_canvas_role";

bool isSearchBox(const QLineEdit *edit)
{
    return edit && canvasRole(edit) == CanvasRole::SearchBox;
}

// Matches the object name, not the caption, so a translated button is still found. The first match
// in child order wins, and a null result means the frame is not treated as an entry form.
QPushButton *primaryButtonIn(QWidget *frame)
{
    const auto buttons = frame->findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        if (b->objectName() == QLatin1String("PrimaryBtn"))
            return b;
    return nullptr;
}

bool frameHasEntryInput(QWidget *frame)
{
    // Line edits first (any, search boxes included), then spin boxes.
    return frame->findChild<QLineEdit *>() || frame->findChild<QDoubleSpinBox *>() || frame->findChild<QSpinBox *>();
}

// The box is owned by the dialog, but the caller still has to place it in a layout. Its role is
// set so that a scan of the page counts it as a search and not as a form input.
QLineEdit *createSearchBox(QDialog *dialog, QTableWidget *table)
{
    auto *search = new QLineEdit(dialog);
    setCanvasRole(search, CanvasRole::SearchBox);
    search->setPlaceholderText(QStringLiteral("Live search records across all columns..."));
    search->setMinimumHeight(38);
    search->setClearButtonEnabled(true);
    addLineEditGlyph(search, 0xF002, QColor(QStringLiteral("#2563EB")));
    attachTableLiveFilter(search, table);
    return search;
}

// Drops every colon and then adds one, so a prefix ends with a single colon whether or not it had
// one: both "Qty: " and "Qty" become "Qty:".
QString prefixLabel(const QString &prefix)
{
    QString p = prefix;
    p.remove(QLatin1Char(':'));
    return p.trimmed() + QLatin1Char(':');
}

} // namespace

void setCanvasRole(QWidget *widget, CanvasRole role)
{
    if (widget) widget->setProperty(kCanvasRoleProperty, int(role));
}

CanvasRole canvasRole(const QWidget *widget)
{
    if (!widget) return CanvasRole::None;
    bool ok = false;
    const int value = widget->property(kCanvasRoleProperty).toInt(&ok);
    // A widget without the property yields an invalid value, so ok is false and the role is None.
    // The range test relies on None being the first enumerator and WideField the last: a role
    // added after WideField reads back as None until this bound moves with it.
    if (!ok || value < int(CanvasRole::None) || value > int(CanvasRole::WideField)) return CanvasRole::None;
    return CanvasRole(value);
}

// Tries the input's kinds in turn, and within each kind goes from the most telling hint
// (placeholder, prefix, first item) to a general caption. It never returns an empty string for a
// known or unknown kind, so a form row has a caption even without a label.
QString inferredFieldLabel(QWidget *input)
{
    if (auto *edit = qobject_cast<QLineEdit *>(input)) {
        const QString placeholder = edit->placeholderText().trimmed();
        if (!placeholder.isEmpty()) {
            // Long placeholders are cut to 38 characters so that the caption stays short. The
            // second trim removes a space left at the cut, which would otherwise stand before the
            // colon.
            const QString cut = placeholder.left(38).trimmed();
            return cut.endsWith(QLatin1Char(':')) ? cut : cut + QLatin1Char(':');
        }
        const QString text = edit->text().trimmed();
        // Without a placeholder, the prefilled text is the only hint: "INV-7" contains a hyphen
        // and gives "Reference / Code:", while an empty edit gives "Details:".
        if (text.contains(QLatin1String("2026")) || text.contains(QLatin1Char('-')))
            return QStringLiteral("Reference / Code:");
        return QStringLiteral("Details:");
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(input)) {
        const QString prefix = spin->prefix().trimmed();
        // A currency prefix says nothing about what the amount is, so it falls through to the
        // suffix. "KES " with no suffix gives "Amount / Value:", and with the suffix " kg" it
        // gives "Quantity / Value (kg):".
        if (!prefix.isEmpty() && prefix != QLatin1String("KES") && prefix != QLatin1String("USD"))
            return prefixLabel(prefix);
        const QString suffix = spin->suffix().trimmed();
        if (suffix.isEmpty())
            return QStringLiteral("Amount / Value:");
        return QStringLiteral("Quantity / Value (%1):").arg(suffix);
    }
    if (auto *spin = qobject_cast<QSpinBox *>(input)) {
        if (!spin->prefix().trimmed().isEmpty())
            return prefixLabel(spin->prefix());
        const QString suffix = spin->suffix().trimmed();
        if (!suffix.isEmpty())
            return QStringLiteral("Count (%1):").arg(suffix);
        return QStringLiteral("Count:");
    }
    if (auto *combo = qobject_cast<QComboBox *>(input)) {
        // Only the first item is examined, in lower case, so the words below must be lower case
        // too. An empty combo box gives an empty string, matches nothing and ends at "Selection /
        // Mode:".
        const QString first = combo->count() > 0 ? combo->itemText(0).toLower() : QString();
        const auto has = [&first](std::initializer_list<const char *> words) {
            for (const char *w : words)
                if (first.contains(QLatin1String(w)))
                    return true;
            return false;
        };
        // The tests are substring matches and the first hit wins, so their order is part of the
        // result: "Bay 2 - 10:00" becomes "Bay / Station:" because that test runs before the one
        // for times.
        if (has({"m-pesa", "cash", "bank"}))
            return QStringLiteral("Payment Method:");
        if (has({"pass", "clear", "ok", "verified"}))
            return QStringLiteral("Compliance Gate:");
        if (has({"bay"}))
            return QStringLiteral("Bay / Station:");
        if (has({"specialist", "staff", "technician"}))
            return QStringLiteral("Assigned Specialist:");
        if (has({":00", ":30"}))
            return QStringLiteral("Time Slot:");
        return QStringLiteral("Selection / Mode:");
    }
    // Date and time editors derive from QDateTimeEdit: test the narrow kinds first.
    if (qobject_cast<QDateEdit *>(input))
        return QStringLiteral("Date:");
    if (qobject_cast<QTimeEdit *>(input))
        return QStringLiteral("Time:");
    if (qobject_cast<QDateTimeEdit *>(input))
        return QStringLiteral("Date & Time:");
    if (auto *check = qobject_cast<QCheckBox *>(input))
        return check->text().isEmpty() ? QStringLiteral("Option:") : check->text();
    return QStringLiteral("Field:");
}

// Walks the layout depth first in visual order and appends to the caller's lists, so one set of
// lists can gather several layouts. The seen set is shared through the recursion and keeps a
// widget from being taken twice. Labels used as captions are hidden here, which means the walk
// changes the page and is not a mere query.
void collectFormFields(QLayout *layout, QWidget *skip, QList<FormField> &fields, QList<QLabel *> &keptLabels,
                       QSet<QWidget *> &seen)
{
    if (!layout)
        return;
    QString pending;
    const int count = layout->count();
    for (int i = 0; i < count; ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (!item)
            continue;
        // A nested layout is a group of its own: it starts without a caption, and a caption
        // waiting before it is dropped, so it cannot attach to an input on the far side of the
        // group.
        if (QLayout *sub = item->layout()) {
            collectFormFields(sub, skip, fields, keptLabels, seen);
            pending.clear();
            continue;
        }
        QWidget *w = item->widget();
        if (!w || w == skip)
            continue;
        if (seen.contains(w))
            continue;
        seen.insert(w);

        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString text = label->text().trimmed();
            if (text.isEmpty())
                continue;
            // Looks past spacers, nested layouts and the skipped button to the next widget in this
            // layout. The search stops at the first one found, so a label is a caption only when
            // an input directly follows it among the widgets.
            QWidget *next = nullptr;
            for (int j = i + 1; j < count && !next; ++j) {
                QWidget *candidate = layout->itemAt(j) ? layout->itemAt(j)->widget() : nullptr;
                if (candidate && candidate != skip)
                    next = candidate;
            }
            if (next && isFormInputWidget(next)) {
                pending = text;
                // The text lives on as the field's label in the form grid; leaving the old label
                // visible would show the caption twice.
                label->hide();
            } else if (canvasRole(label) == CanvasRole::SummaryLabel) {
                keptLabels.append(label);
            }
            continue;
        }
        if (isFormInputWidget(w)) {
            FormField field;
            // A caption serves one input. In a row of label, edit, edit, the first edit takes the
            // label's text and the second falls back to an inferred caption.
            field.label = pending.isEmpty() ? inferredFieldLabel(w) : pending;
            pending.clear();
            field.fullWidth = canvasRole(w) == CanvasRole::WideField;
            field.widget = w;
            fields.append(field);
            continue;
        }
        // A plain container contributes the inputs inside it. Widgets without a layout, such as
        // further buttons, add nothing but are already recorded in seen.
        if (w->layout())
            collectFormFields(w->layout(), skip, fields, keptLabels, seen);
    }
}

// Needs a QVBoxLayout on the dialog with a table placed directly in it; any other dialog is left
// as it is. All searching comes before the first change, because the indexes found here are used
// to insert widgets later.
void arrangeModuleCanvas(QDialog *dialog)
{
    if (!dialog)
        return;
    auto *V = qobject_cast<QVBoxLayout *>(dialog->layout());
    if (!V)
        return;

    int tableIndex = -1;
    QTableWidget *table = nullptr;
    for (int i = 0; i < V->count() && !table; ++i) {
        if (QLayoutItem *item = V->itemAt(i); item && item->widget()) {
            if ((table = qobject_cast<QTableWidget *>(item->widget())))
                tableIndex = i;
        }
    }
    if (!table)
        return;

    // Only items above the table are candidates, and the scan ends at the first form. A form is
    // either a frame or a horizontal row, so exactly one of formFrame and formRow is set when
    // formIndex is not negative.
    bool hasSearch = false;
    int formIndex = -1;
    QPushButton *primary = nullptr;
    QFrame *formFrame = nullptr;
    QHBoxLayout *formRow = nullptr;
    for (int i = 0; i < tableIndex && formIndex < 0; ++i) {
        QLayoutItem *item = V->itemAt(i);
        QWidget *w = item->widget();
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (isSearchBox(edit))
                hasSearch = true;
        } else if (auto *frame = qobject_cast<QFrame *>(w)) {
            // Both an entry input and a primary button are required. A frame with inputs alone may
            // be a filter panel, and one with a button alone has nothing to fill in, so both stay
            // on the page.
            if (frameHasEntryInput(frame)) {
                if (QPushButton *p = primaryButtonIn(frame)) {
                    formIndex = i;
                    formFrame = frame;
                    primary = p;
                }
            }
        } else if (auto *row = qobject_cast<QHBoxLayout *>(item->layout())) {
            bool header = false;
            bool hasInput = false;
            QPushButton *rowPrimary = nullptr;
            for (int j = 0; j < row->count(); ++j) {
                QWidget *rw = row->itemAt(j)->widget();
                if (!rw)
                    continue;
                // A QLabel is itself a QFrame. The second test therefore excludes labels
                // explicitly, so that a label which merely bears the panel's object name does not
                // turn the row into a header.
                if (auto *label = qobject_cast<QLabel *>(rw); label && label->objectName() == QLatin1String("CardTitle"))
                    header = true;
                else if (auto *f = qobject_cast<QFrame *>(rw); f && !qobject_cast<QLabel *>(rw) &&
                                                                 f->objectName() == QLatin1String("SubtlePanel"))
                    header = true;
                if (auto *edit = qobject_cast<QLineEdit *>(rw)) {
                    if (isSearchBox(edit))
                        hasSearch = true;
                    else
                        hasInput = true;
                } else if (qobject_cast<QDoubleSpinBox *>(rw) || qobject_cast<QSpinBox *>(rw)) {
                    hasInput = true;
                } else if (auto *button = qobject_cast<QPushButton *>(rw);
                           button && button->objectName() == QLatin1String("PrimaryBtn")) {
                    rowPrimary = button;
                }
            }
            // Header rows keep their inputs and buttons in place. Line edits and number boxes
            // qualify a row as a form; a row with just combo boxes or date editors beside the
            // button does not.
            if (rowPrimary && hasInput && !header) {
                formIndex = i;
                formRow = row;
                primary = rowPrimary;
            }
        }
    }

    // With no form to move, the page needs at most a search box. Inserting it at the table's index
    // pushes the table down by one.
    if (formIndex < 0) {
        if (!hasSearch)
            V->insertWidget(tableIndex, createSearchBox(dialog, table));
        return;
    }

    // Two texts come from one caption. For "+ Add Parts && Tools" the title becomes "+ Add Parts &
    // Tools", since a window title has no mnemonics, while the new button's text becomes "Add
    // Parts && Tools" and keeps the doubled ampersand that a button draws as one.
    QString t1 = primary->text().trimmed();
    t1.replace(QLatin1String("&&"), QLatin1String("&"));
    QString n = primary->text().trimmed();
    if (n.startsWith(QLatin1Char('+')))
        n = n.mid(1).trimmed();
    if (n.isEmpty())
        n = QStringLiteral("New Record");

    // Built once and owned by the page dialog, then reused for each opening. That is why its
    // inputs and the primary button can be moved into it for good.
    auto *recordDialog = new QDialog(dialog);
    recordDialog->setObjectName(QStringLiteral("NewRecordDialog"));
    recordDialog->setWindowTitle(t1 + QStringLiteral(" — ") + dialog->windowTitle());
    recordDialog->setModal(true);
    recordDialog->setMinimumSize(360, 320);
    auto *R = new QVBoxLayout(recordDialog);
    R->setContentsMargins(22, 18, 22, 18);
    R->setSpacing(12);

    auto *header = new QWidget(recordDialog);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 4);
    headerLayout->setSpacing(2);
    auto *titleLabel = new QLabel(t1, header);
    titleLabel->setStyleSheet(QStringLiteral("font-size: 16.5px; font-weight: 800; background: transparent;"));
    auto *subtitle = new QLabel(dialog->windowTitle(), header);
    subtitle->setObjectName(QStringLiteral("Caption"));
    subtitle->setWordWrap(true);
    headerLayout->addWidget(titleLabel);
    headerLayout->addWidget(subtitle);
    R->addWidget(header);

    QList<FormField> fields;
    QList<QLabel *> kept;
    QSet<QWidget *> seen;
    if (formFrame) {
        // Removing the frame from the layout does not delete it. It goes to the pop-up as a hidden
        // child, so whatever the form does not take keeps an owner.
        V->removeWidget(formFrame);
        collectFormFields(formFrame->layout(), primary, fields, kept, seen);
        formFrame->setParent(recordDialog);
        formFrame->hide();
    } else {
        // removeItem hands the row back without deleting it, so it can still be walked for its
        // widgets and is deleted by hand at the end of this branch. The widgets belong to the
        // dialog and survive the row.
        V->removeItem(formRow);
        collectFormFields(formRow, primary, fields, kept, seen);
        // Widgets of the row that the form does not take (other buttons, plain
        // labels; the walk has seen them all) stay hidden in the dialog instead
        // of floating loose over the page once the row is gone.
        QSet<QWidget *> taken(kept.cbegin(), kept.cend());
        for (const FormField &field : std::as_const(fields))
            taken.insert(field.widget);
        for (int j = 0; j < formRow->count(); ++j) {
            QWidget *rw = formRow->itemAt(j)->widget();
            if (rw && rw != primary && !taken.contains(rw)) rw->hide();
        }
        delete formRow;
    }

    auto *scroll = new QScrollArea(recordDialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    auto *grid = new ResponsiveFormGrid(235, 3);
    QList<QPointer<QLineEdit>> lineEdits;
    for (const FormField &field : std::as_const(fields)) {
        QWidget *w = field.widget;
        w->setMinimumWidth(0);
        // This is Qt's own maximum widget size, so it lifts any width limit the desk had set for
        // the cramped inline row and lets the input fill its grid column.
        w->setMaximumWidth(16777215);
        w->setMinimumHeight(38);
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addField(field.label, w, field.fullWidth);
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            lineEdits.append(edit);
    }
    scroll->setWidget(grid);
    R->addWidget(scroll, 1);

    for (QLabel *label : std::as_const(kept)) {
        label->setParent(recordDialog);
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        R->addWidget(label);
        // Changing a widget's parent hides it, so each label has to be shown again. They sit below
        // the scroll area and stay in sight while a long form scrolls.
        label->show();
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    // The dismiss role keeps Cancel enabled under view-only access. It also stays visible, because
    // the host hides dismiss buttons only among the page dialog's direct children.
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), recordDialog);
    setModuleActionRole(cancel, ModuleActionRole::Dismiss);
    cancel->setMinimumHeight(38);
    cancel->setMinimumWidth(96);
    QObject::connect(cancel, &QPushButton::clicked, recordDialog, &QDialog::reject);
    buttons->addWidget(cancel);
    // The desk's button itself is moved, so a click still runs the desk's own save handler with
    // the desk's own inputs.
    primary->setParent(recordDialog);
    primary->setMinimumHeight(38);
    primary->setMaximumWidth(16777215);
    primary->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Leaves 52 px around the caption but never less than 148 px in all: a 110 px caption gives
    // 162, an 80 px one gives 148.
    primary->setMinimumWidth(qMax(148, QFontMetrics(primary->font()).horizontalAdvance(primary->text()) + 52));
    buttons->addWidget(primary);
    primary->show();
    R->addLayout(buttons);

    const int count = int(fields.size());
    const int width = count <= 4 ? 580 : (count <= 8 ? 720 : 820);
    // Estimates two fields per line at 74 px each. Five fields give 3 * 74 + 220 = 442; two give
    // 294, raised to 340; twelve give 664, held at 620, where the scroll area takes over.
    const int height = qBound(340, ((count + 1) / 2) * 74 + 220, 620);
    recordDialog->resize(width, height);

    // What the dialog remembers when it opens, shared by its two handlers.
    struct OpenState {
        int rows = 0;
        QString firstText;
    };
    // Both handlers hold the shared pointer, so the state outlives this function and lasts as long
    // as the connections do.
    auto state = std::make_shared<OpenState>();
    QPointer<QLineEdit> firstEdit = lineEdits.isEmpty() ? nullptr : lineEdits.first();
    QPointer<QTableWidget> guardedTable(table);

    // Connected after the desk's own handler, so it sees the outcome.
    QObject::connect(primary, &QPushButton::clicked, recordDialog, [recordDialog, state, firstEdit, guardedTable]() {
        // The outcome is read 15 ms later from the event loop, after the click's handlers have
        // returned. With the dialog as context object, the check is dropped if the dialog is
        // destroyed meanwhile.
        QTimer::singleShot(15, recordDialog, [recordDialog, state, firstEdit, guardedTable]() {
            if (!recordDialog->isVisible())
                return;
            // One more row than at opening, say 13 after 12, counts as a save. If the desk refused
            // the input, neither test holds and the dialog stays open with what was typed.
            if (guardedTable && guardedTable->rowCount() > state->rows) {
                recordDialog->accept();
                return;
            }
            // Covers a save that adds no row: a first line edit that held text at opening and is
            // now empty is taken as cleared by the desk after success.
            if (firstEdit && !state->firstText.isEmpty() && firstEdit->text().isEmpty())
                recordDialog->accept();
        });
    });

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    if (hasSearch)
        toolbar->addStretch(1);
    else
        toolbar->addWidget(createSearchBox(dialog, table), 1);
    // It gets no action role, so it counts as a write action and view-only access disables it,
    // which closes the way into the form.
    auto *newButton = new QPushButton(QStringLiteral("  ") + n, dialog);
    newButton->setObjectName(QStringLiteral("PrimaryBtn"));
    newButton->setIcon(glyphIcon(0xF067, Qt::white, 12));
    newButton->setCursor(Qt::PointingHandCursor);
    newButton->setMinimumHeight(38);
    newButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    toolbar->addWidget(newButton);
    // The form has left the layout, so its old index is now the gap where it stood, still above
    // the table.
    V->insertLayout(formIndex, toolbar);

    QObject::connect(newButton, &QPushButton::clicked, recordDialog, [recordDialog, state, firstEdit, guardedTable]() {
        // The comparison values are taken afresh at each opening; values from an earlier opening
        // would make an old row look like a new save.
        state->rows = guardedTable ? guardedTable->rowCount() : 0;
        state->firstText = firstEdit ? firstEdit->text().trimmed() : QString();
        if (firstEdit) {
            // Nothing here clears the form between openings. Focusing the first edit and selecting
            // its text lets typing replace what was left there.
            firstEdit->setFocus();
            firstEdit->selectAll();
        }
        recordDialog->exec();
    });
}

} // namespace solvanta
