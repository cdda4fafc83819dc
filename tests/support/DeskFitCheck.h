// What a person finds wrong with an open desk on a small screen, beyond what
// every window is checked for (ScreenFitCheck.h): a field whose only name is
// cut or missing, a number box too narrow for what it shows, a list of a
// product's variants too narrow for the longest, a row of the form opening
// with a blank gap, and a row button of the table out of sight with no way
// to scroll to it. Each fault is one line.
#pragma once

#include "ScreenFitCheck.h"

#include "desks/engine/DeskActionDelegate.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskTableModel.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace solvanta::test {

// Whether a label of `top` names the field `box`: its form row's label, one
// just over it, or the nearest one before it on its line with only other
// fields between them, when it names as many ("Prev / Cur Reading:" before a
// pair of boxes names both; "Payout:" names only the box right after it).
inline bool labelNames(QWidget *box, QWidget *top, const QList<QLabel *> &labels)
{
    // A form's row: its label names its field, however wide the label column.
    for (const QFormLayout *form : top->findChildren<QFormLayout *>())
        if (auto *label = qobject_cast<QLabel *>(form->labelForField(box));
            label && label->isVisible() && !label->text().trimmed().isEmpty())
            return true;
    const QRect at(box->mapTo(top, QPoint(0, 0)), box->size());
    const auto sameLine = [&at](const QRect &r) { return r.bottom() >= at.top() && r.top() <= at.bottom(); };
    const QLabel *nearest = nullptr;
    QRect nearestAt;
    for (QLabel *label : labels) {
        if (!label->isVisible() || label->text().trimmed().isEmpty()) continue;
        const QRect l(label->mapTo(top, QPoint(0, 0)), label->size());
        const bool over = l.bottom() <= at.top() + 1 && at.top() - l.bottom() <= 24 &&
                          l.right() >= at.left() && l.left() <= at.right();
        if (over) return true;
        if (sameLine(l) && l.right() <= at.left() + 1 && (!nearest || l.right() > nearestAt.right())) {
            nearest = label;
            nearestAt = l;
        }
    }
    if (!nearest) return false;
    int gap = at.left() - nearestAt.right();
    int fieldsBefore = 0; // the fields between the label and this one
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible() || !isControl(w) || w == box || insideAnotherControl(w, top)) continue;
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        if (sameLine(r) && r.left() >= nearestAt.right() && r.right() <= at.left()) {
            gap -= r.width() + 8;
            if (!qobject_cast<const QAbstractButton *>(w)) ++fieldsBefore;
        }
    }
    const int named = int(nearest->text().count(QLatin1String(" / "))) + 1;
    return gap <= 40 && fieldsBefore < named;
}

// Every field of `form` says what it holds: a label beside it (or over it),
// or a name of its own that shows whole: a number its prefix or suffix, an
// empty text its placeholder, fitting the empty field. A list that is not
// typed into shows the entry picked; a field holding what a person typed
// into it (`typed`) shows that. Every number box shows its prefix, number
// and suffix whole.
inline QStringList fieldNameFaults(QWidget *form, QWidget *top, const QList<const QWidget *> &typed = {})
{
    QStringList faults;
    const QList<QLabel *> labels = top->findChildren<QLabel *>();
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != top->window()) continue;
        auto *combo = qobject_cast<QComboBox *>(w);
        auto *edit = qobject_cast<QLineEdit *>(w);
        auto *spin = qobject_cast<QAbstractSpinBox *>(w);
        if (edit && (qobject_cast<QAbstractSpinBox *>(w->parentWidget()) ||
                     qobject_cast<QComboBox *>(w->parentWidget())))
            continue; // read with the box it belongs to
        if (edit && edit->objectName() == QLatin1String("DeskSearch")) continue; // the search says so in it
        if (spin)
            if (const QString cut = spinTextFault(spin); !cut.isEmpty())
                faults << nameOf(w) + QStringLiteral(": ") + cut;
        if (!spin && !edit && !(combo && combo->isEditable())) continue;
        if (typed.contains(w) || labelNames(w, top, labels)) continue;
        QString own;
        if (auto *number = qobject_cast<QSpinBox *>(w)) own = number->prefix() + number->suffix();
        if (auto *number = qobject_cast<QDoubleSpinBox *>(w)) own = number->prefix() + number->suffix();
        if (spin && !spin->specialValueText().isEmpty()) own = spin->specialValueText();
        QLineEdit *typed = combo ? combo->lineEdit() : edit;
        if (typed && typed->text().isEmpty() && !typed->placeholderText().trimmed().isEmpty()) {
            // The placeholder is the field's only name: it must read whole.
            if (const QString cut = placeholderFault(typed); !cut.isEmpty())
                faults << nameOf(w) + QStringLiteral(": its only name is cut: ") + cut;
            continue;
        }
        if (own.trimmed().isEmpty()) faults << nameOf(w) + QStringLiteral(": a field without a label");
    }
    return faults;
}

// The fields of the desk holding a text a person typed (none it starts with).
inline QList<const QWidget *> typedFields(DeskDialog *desk)
{
    QList<const QWidget *> typed;
    for (const DeskInput &input : desk->spec().inputs) {
        QWidget *field = desk->input(input.name);
        auto *combo = qobject_cast<QComboBox *>(field);
        auto *edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(field);
        if (edit && !edit->text().isEmpty() && edit->text() != input.initial) typed << field;
    }
    return typed;
}

// The desk's lists of a product's variants, as they show now: each as wide
// as its longest variant's name.
inline QStringList variantListFaults(DeskDialog *desk)
{
    QStringList faults;
    for (const DeskInput &input : desk->spec().inputs) {
        if (!input.itemsFrom.startsWith(QLatin1String("variants:"))) continue;
        auto *list = qobject_cast<QComboBox *>(desk->input(input.name));
        if (!list || !list->isVisible()) continue;
        if (const QString cut = longestEntryFault(list); !cut.isEmpty())
            faults << nameOf(list) + QStringLiteral(": ") + cut;
    }
    return faults;
}

// The desk's table as it stands: its columns within its width or the table
// scrolling sideways to them, and every button of the rows in view inside
// the table, or brought inside by its own sideways scroll.
// Every row of a desk's form (one field after another on a line) opens at
// the form's left edge, as the first does: a row that opens right of the
// others leaves a blank gap the eye reads as a missing field.
inline QStringList formRowGapFaults(DeskDialog *desk)
{
    QStringList faults;
    const DeskSpec &spec = desk->spec();
    if (deskFormIsGrid(spec) || !spec.formDialogTitle.isEmpty()) return faults;
    QWidget *top = desk->window();
    QMap<int, int> opens; // form row -> where its first field (or its caption) starts
    for (const DeskInput &input : spec.inputs) {
        QWidget *field = desk->input(input.name);
        if (!field || !field->isVisible()) continue;
        int x = field->mapTo(top, QPoint(0, 0)).x();
        for (QLabel *label : desk->findChildren<QLabel *>())
            if (label->isVisible() && label->property("deskLabelFor").toString() == input.name)
                x = std::min(x, label->mapTo(top, QPoint(0, 0)).x());
        opens[input.row] = opens.contains(input.row) ? std::min(opens[input.row], x) : x;
    }
    if (opens.size() < 2) return faults;
    const int edge = *std::min_element(opens.cbegin(), opens.cend());
    constexpr int kSlack = 12;
    for (auto it = opens.cbegin(); it != opens.cend(); ++it)
        if (it.value() > edge + kSlack)
            faults << QStringLiteral("the form's row %1 opens %2 px right of its others: a blank gap before its first field")
                          .arg(it.key())
                          .arg(it.value() - edge);
    return faults;
}

inline QStringList tableReachFaults(DeskDialog *desk)
{
    QStringList faults;
    QTableView *table = desk->table();
    const QAbstractItemModel *model = table->model();
    QScrollBar *sideways = table->horizontalScrollBar();
    const bool scrolls = sideways->isVisible() && sideways->maximum() > 0;
    const int view = table->viewport()->width();
    const int beyond = table->horizontalHeader()->length() - view;
    if (beyond > 1 && !scrolls)
        faults << QStringLiteral(
                      "the table's columns run %1 px past its right edge and it does not scroll sideways")
                      .arg(beyond);
    if (scrolls) {
        // Scrolling sideways is for columns that cannot share the width: none
        // is wider than its heading, its longest line in the rows in view
        // (with a cell's room around it) or its buttons need.
        const QHeaderView *header = table->horizontalHeader();
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        constexpr int kCellRoom = 48;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString heading = model->headerData(c, Qt::Horizontal).toString();
            int need = std::max(header->sectionSizeHint(c),
                                QFontMetrics(header->font()).horizontalAdvance(heading) + 2 * margin);
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, c);
                const QRect cell = table->visualRect(index);
                if (cell.bottom() < 0 || cell.top() > table->viewport()->height()) continue;
                QStyleOptionViewItem option;
                option.initFrom(table->viewport());
                option.font = qvariant_cast<QFont>(index.data(Qt::FontRole)).resolve(table->font());
                int widest = table->itemDelegateForIndex(index)->sizeHint(option, index).width();
                for (const QString &line : index.data().toString().split(QLatin1Char('\n')))
                    widest = std::max(widest, QFontMetrics(option.font).horizontalAdvance(line) + kCellRoom);
                need = std::max(need, widest);
            }
            if (header->sectionSize(c) > need + 2)
                faults << QStringLiteral(
                              "the table scrolls sideways, and its column \"%1\" is %2 px wide for %3 px "
                              "of heading, text or buttons")
                              .arg(heading)
                              .arg(header->sectionSize(c))
                              .arg(need);
        }
    }
    DeskActionDelegate *buttons = desk->actionDelegate();
    if (!buttons) return faults;
    const int column = desk->model()->actionColumn();
    const int was = sideways->value();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        const QRect cell = table->visualRect(index);
        if (cell.bottom() < 0 || cell.top() > table->viewport()->height()) continue;
        for (int action = 0; action < int(desk->spec().actions.size()); ++action) {
            QRect button = buttons->buttonRect(table->visualRect(index), index, action);
            if (button.isEmpty()) continue;
            const auto inView = [&] { return button.left() >= 0 && button.right() < view; };
            if (!inView() && scrolls) {
                // As a person would: the scroll bar moved until the button shows.
                sideways->setValue(std::clamp(sideways->value() + button.right() - view + 4,
                                              sideways->minimum(), sideways->maximum()));
                button = buttons->buttonRect(table->visualRect(index), index, action);
            }
            if (!inView())
                faults
                    << QStringLiteral(
                           "row %1's button \"%2\" lies at %3 to %4 px of a table %5 px wide, out of reach")
                           .arg(row)
                           .arg(drawnButtonText(desk->spec().actions[size_t(action)].caption).trimmed())
                           .arg(button.left())
                           .arg(button.right())
                           .arg(view);
            sideways->setValue(was);
        }
    }
    return faults;
}

} // namespace solvanta::test
