// How a desk's form takes the room it is given: each field as wide as what it
// draws needs (a placeholder that is all that names its field shows whole),
// and a form wider than the room laid out on more lines, on the screen a desk
// opens on and inside the main window alike, whenever the room or the form
// changes (a list of a product's variants appearing).
#include "desks/engine/DeskDialog.h"

#include "desks/engine/DeskFieldWidths.h"
#include "uikit/ComboFit.h"
#include "uikit/ScreenFit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

bool deskFormIsGrid(const DeskSpec &spec)
{
    // The inventory card holds a labelled grid where its inputs carry
    // captions, else the one row of the gate desks.
    if (spec.layout != DeskLayout::InventoryCard) return deskLayoutIsGrid(spec.layout);
    for (const DeskInput &input : spec.inputs)
        if (!input.label.isEmpty() && !input.inlineLabel) return true;
    return false;
}

bool deskFieldNeedsCaption(const DeskInput &input)
{
    // Whether a field of a row says by itself what it holds: a number by its
    // prefix or suffix, a list by the entry it shows, a text by its
    // placeholder while it is empty. One that starts with a text of its own,
    // one whose placeholder is only a sample of what is typed, a date and a
    // list typed into need their caption.
    if (input.caption.isEmpty() || (input.inlineLabel && !input.label.isEmpty())) return false;
    switch (input.kind) {
    case DeskInputKind::Text:
    case DeskInputKind::Product:
        return !input.initial.isEmpty() || input.placeholder.isEmpty() ||
               (!input.sample.isEmpty() && input.placeholder == QStringLiteral("e.g. ") + input.sample);
    case DeskInputKind::Combo:
        return input.editable;
    case DeskInputKind::Date:
        return true;
    case DeskInputKind::Integer:
    case DeskInputKind::Number:
        return input.prefix.trimmed().isEmpty() && input.suffix.trimmed().isEmpty();
    default:
        return false;
    }
}

namespace {

// A text field is at least this wide, whatever names it; one named by a
// label beside it need not show all of a long example.
constexpr int kLeastText = 140;
constexpr int kMostExample = 240;

// The width a row of layout items takes at the least, `spacing` apart.
int leastWidth(const std::vector<QLayoutItem *> &items, int spacing)
{
    int width = 0;
    for (const QLayoutItem *item : items)
        width += item->minimumSize().width() + (width > 0 ? spacing : 0);
    return width;
}

} // namespace

void DeskDialog::sizeInputs()
{
    // Which inputs a label of the form names: in a grid, every input of a
    // cell that holds a labelled one; in a row, one with its caption beside
    // or over it. The others are named by what they show themselves.
    const bool grid = deskFormIsGrid(m_spec) || m_formDialog;
    QMap<QPair<int, int>, bool> labelledCells;
    const auto cellOf = [](const DeskInput &input) {
        const bool before = !input.label.isEmpty() && !input.inlineLabel;
        return qMakePair(input.row, before ? input.column + 1 : input.column);
    };
    for (const DeskInput &input : m_spec.inputs)
        if (!input.label.isEmpty()) labelledCells[cellOf(input)] = true;
    for (size_t i = 0; i < m_spec.inputs.size(); ++i) {
        const DeskInput &input = m_spec.inputs[i];
        QWidget *widget = m_inputs[i];
        widget->ensurePolished();
        const bool named =
            grid ? labelledCells.value(cellOf(input)) || m_formDialog
                 : (input.inlineLabel && !input.label.isEmpty()) || deskFieldNeedsCaption(input);
        int least = widget->minimumWidth();
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // A list shows each of its entries whole; a list typed into whose
            // example is all that names it shows the example whole.
            least = std::max(least, comboWidthForEntries(combo));
            if (combo->lineEdit() && !named && !combo->lineEdit()->placeholderText().isEmpty())
                least = std::max(
                    least,
                    comboWidthForTextWidth(
                        combo,
                        QFontMetrics(combo->font()).horizontalAdvance(combo->lineEdit()->placeholderText())));
        } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget)) {
            // What it shows, and an amount of five digits typed into it (not
            // the widest its range allows: a box of a grid grows with its cell).
            QString sample;
            if (auto *number = qobject_cast<QDoubleSpinBox *>(spin))
                sample = number->prefix() + number->textFromValue(12345.0) + number->suffix();
            else if (auto *whole = qobject_cast<QSpinBox *>(spin))
                sample = whole->prefix() + QString::number(12345) + whole->suffix();
            const QLineEdit *line = spin->findChild<QLineEdit *>();
            least = std::max({least, spinBoxWidthFor(spin, sample),
                              spinBoxWidthFor(spin, line ? line->text() : QString())});
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            least = std::max(least, kLeastText);
            const QString example = edit->placeholderText();
            if (!example.isEmpty())
                least = std::max(least, named ? std::min(lineEditWidthFor(edit, example), kMostExample)
                                              : lineEditWidthFor(edit, example));
            // A preset text reads whole, not scrolled to its end.
            if (!edit->text().isEmpty()) least = std::max(least, lineEditWidthFor(edit, edit->text()));
        }
        if (input.fixedWidth > 0) continue; // the declared width stands
        if (least > widget->minimumWidth()) widget->setMinimumWidth(least);
    }
}

void DeskDialog::widenToKeptTexts()
{
    // What stays typed for the next entry (the client of several jobs)
    // shows whole, as far as a field may reasonably grow.
    constexpr int kMostKept = 360;
    for (size_t i = 0; i < m_spec.inputs.size(); ++i) {
        if (m_spec.inputs[i].fixedWidth > 0) continue;
        QWidget *widget = m_inputs[i];
        auto *combo = qobject_cast<QComboBox *>(widget);
        QLineEdit *edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(widget);
        if (!edit || edit->text().isEmpty()) continue;
        const int need =
            combo ? comboWidthForTextWidth(combo, QFontMetrics(combo->font()).horizontalAdvance(edit->text()))
                  : lineEditWidthFor(edit, edit->text());
        if (need > widget->minimumWidth()) widget->setMinimumWidth(std::min(need, kMostKept));
    }
}

int DeskDialog::formRoom() const
{
    // A window has the screen it opens on; a desk inside the main window the
    // width of the view it is shown in.
    if (isWindow() || !parentWidget()) return screenRoom();
    return parentWidget()->contentsRect().width();
}

bool DeskDialog::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize ||
        event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        keepFormInRoom();
    return handled;
}

void DeskDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *focus = QApplication::focusWidget();
        const bool inForm = focus && m_formBox && m_formBox->isAncestorOf(focus);
        if (!inForm) {
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void DeskDialog::keepFormInRoom()
{
    if (m_keepingInRoom || !m_formBox || !layout()) return;
    m_keepingInRoom = true;
    const int room = formRoom();
    if (room > 0) {
        fitFormToWidth(room);
        // A window is as large as its form needs (a box that appeared, a line
        // more), as far as the screen lets it; inside the main window the
        // view it is shown in sets its size.
        if (isWindow() && !m_spec.fixedSize) {
            const QSize needed = layout()->minimumSize().expandedTo(QSize(m_spec.width, m_spec.height));
            const QSize bounded(std::min(needed.width(), room), needed.height());
            if (bounded.width() > minimumWidth()) setMinimumWidth(bounded.width());
        } else if (!isWindow() && parentWidget() &&
                   layout()->minimumSize().height() > parentWidget()->contentsRect().height()) {
            // The view is all the height there is: a form too tall for it
            // scrolls, as a window too tall for its screen does.
            scrollDialogForm(this);
        }
    }
    m_keepingInRoom = false;
}

void DeskDialog::fitFormToWidth(int room)
{
    if (room <= 0 || !m_formBox || !m_formBox->layout()) return;
    m_formBox->ensurePolished();
    // The desk's margins, and room for the scroll bar of a form too tall for the screen.
    const QMargins outer = layout()->contentsMargins();
    const int across = room - outer.left() - outer.right() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (auto *rows = qobject_cast<QVBoxLayout *>(m_formBox->layout())) {
        const QMargins inside = rows->contentsMargins() + m_formBox->contentsMargins();
        flowRows(rows, across - inside.left() - inside.right());
        return;
    }
    auto *grid = qobject_cast<QGridLayout *>(m_formBox->layout());
    // Measured as the layout stands (it was just laid out), and again after
    // each change made here.
    if (!grid || m_formBox->minimumSizeHint().width() <= across) return;
    fitGridToWidth(grid, [&] {
        m_formBox->layout()->invalidate();
        return m_formBox->minimumSizeHint().width() <= across;
    });
}

void DeskDialog::flowRows(QVBoxLayout *rows, int lineRoom)
{
    // The rows as declared, in pieces that stay together (a caption with the
    // field after it), taken once; each is then laid out on as many lines as
    // the room needs, filled in turn, and again whenever that changes (a
    // field that appeared, a view that grew): a row goes back onto fewer
    // lines as readily as onto more.
    if (m_rowLines.empty()) {
        while (rows->count() > 0) {
            QLayoutItem *lineItem = rows->takeAt(0);
            auto *line = qobject_cast<QHBoxLayout *>(lineItem->layout());
            RowLine declared;
            declared.spacing = line ? line->spacing() : 8;
            bool joinNext = false;
            while (line && line->count() > 0) {
                const int stretch = line->stretch(0);
                QLayoutItem *item = line->takeAt(0);
                if (item->spacerItem()) {
                    delete item; // a line's leading stretch is put back where it is needed
                    continue;
                }
                if (QLayout *inner = item->layout()) inner->setParent(nullptr);
                if (!joinNext) declared.pieces.emplace_back();
                declared.pieces.back().items.push_back(item);
                declared.pieces.back().stretches.push_back(stretch);
                auto *label = qobject_cast<QLabel *>(item->widget());
                joinNext =
                    label && std::find(m_liveLabels.begin(), m_liveLabels.end(), label) == m_liveLabels.end();
            }
            delete lineItem;
            m_rowLines.push_back(std::move(declared));
        }
        m_rowBreaks.clear();
    }
    // Where each row breaks: the pieces that start a line of their own.
    std::vector<std::vector<size_t>> breaks;
    for (const RowLine &declared : m_rowLines) {
        breaks.emplace_back();
        std::vector<QLayoutItem *> current;
        for (size_t k = 0; k < declared.pieces.size(); ++k) {
            std::vector<QLayoutItem *> with = current;
            with.insert(with.end(), declared.pieces[k].items.begin(), declared.pieces[k].items.end());
            if (!current.empty() && leastWidth(with, declared.spacing) > lineRoom) {
                breaks.back().push_back(k);
                with = declared.pieces[k].items;
            }
            current = std::move(with);
        }
    }
    if (breaks == m_rowBreaks) return;
    // The lines as they stand give their items back, and the rows are laid
    // out afresh.
    while (rows->count() > 0) {
        QLayoutItem *lineItem = rows->takeAt(0);
        if (QLayout *line = lineItem->layout())
            while (line->count() > 0) {
                QLayoutItem *item = line->takeAt(0);
                if (item->spacerItem())
                    delete item;
                else if (QLayout *inner = item->layout())
                    inner->setParent(nullptr);
            }
        delete lineItem;
    }
    for (size_t r = 0; r < m_rowLines.size(); ++r) {
        const RowLine &declared = m_rowLines[r];
        QHBoxLayout *next = nullptr;
        int stretch = 0;
        const auto close = [&] {
            // A line of fixed widths reads from the left edge, as the row
            // did: what it leaves goes before its button, else after it.
            if (!next || stretch != 0) return;
            const int button = next->indexOf(m_primary);
            if (button >= 0)
                next->insertStretch(button, 1);
            else
                next->addStretch(1);
        };
        for (size_t k = 0; k < declared.pieces.size(); ++k) {
            if (!next || std::find(breaks[r].begin(), breaks[r].end(), k) != breaks[r].end()) {
                close();
                next = new QHBoxLayout;
                next->setSpacing(declared.spacing);
                rows->addLayout(next);
                stretch = 0;
            }
            const RowPiece &piece = declared.pieces[k];
            for (size_t i = 0; i < piece.items.size(); ++i) {
                if (QLayout *inner = piece.items[i]->layout())
                    next->addLayout(inner);
                else
                    next->addItem(piece.items[i]);
                next->setStretch(next->count() - 1, piece.stretches[i]);
                stretch += piece.stretches[i];
            }
        }
        close();
    }
    m_rowBreaks = std::move(breaks);
}

void DeskDialog::fitGridToWidth(QGridLayout *grid, const std::function<bool()> &fits)
{
    // First the button goes under the grid, at its right.
    if (!m_buttonUnderGrid) {
        m_buttonUnderGrid = true;
        for (int i = 0; i < grid->count(); ++i)
            if (auto *cell = qobject_cast<QBoxLayout *>(grid->itemAt(i)->layout()))
                cell->removeWidget(m_primary);
        grid->addWidget(m_primary, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignRight);
        if (fits()) return;
    }
    struct Placed {
        QLayoutItem *item;
        int row, column, rows, columns;
    };
    const auto placedItems = [grid] {
        std::vector<Placed> placed;
        for (int i = 0; i < grid->count(); ++i) {
            Placed p{grid->itemAt(i), 0, 0, 0, 0};
            grid->getItemPosition(i, &p.row, &p.column, &p.rows, &p.columns);
            placed.push_back(p);
        }
        return placed;
    };
    // A cell of several fields side by side.
    const auto sideBySide = [](const Placed &p) {
        auto *cell = qobject_cast<QBoxLayout *>(p.item->layout());
        return cell && cell->count() > 1 && cell->direction() == QBoxLayout::LeftToRight ? cell : nullptr;
    };
    // The row's pairs one under the other (rows after it move down); a text
    // from the first column goes across both columns.
    const auto splitRow = [&](int row, int pairs) {
        const std::vector<Placed> placed = placedItems();
        while (grid->count() > 0)
            grid->takeAt(0);
        for (const Placed &p : placed) {
            if (p.row != row) {
                grid->addItem(p.item, p.row > row ? p.row + pairs - 1 : p.row, p.column, p.rows, p.columns,
                              p.item->alignment());
                continue;
            }
            const int column = p.column % 2;
            const int columns = column == 0 && p.columns >= 2 ? 2 : 1;
            grid->addItem(p.item, row + p.column / 2, column, 1, columns, p.item->alignment());
        }
    };
    // The cell's fields one over the other; a caption in it stays beside the
    // field after it.
    const auto stack = [this](QBoxLayout *cell) {
        for (int k = 0; k + 1 < cell->count(); ++k) {
            auto *label = qobject_cast<QLabel *>(cell->itemAt(k)->widget());
            if (!label || std::find(m_liveLabels.begin(), m_liveLabels.end(), label) != m_liveLabels.end())
                continue;
            QWidget *field = cell->itemAt(k + 1)->widget();
            if (!field) continue;
            const int stretch = cell->stretch(k + 1);
            cell->removeWidget(label);
            cell->removeWidget(field);
            auto *pair = new QHBoxLayout;
            pair->setSpacing(cell->spacing());
            pair->addWidget(label);
            pair->addWidget(field, stretch);
            cell->insertLayout(k, pair);
        }
        cell->setDirection(QBoxLayout::TopToBottom);
    };
    const auto pairsIn = [](const std::vector<Placed> &placed, int row) {
        int pairs = 0;
        for (const Placed &p : placed)
            if (p.row == row) pairs = std::max(pairs, p.column / 2 + 1);
        return pairs;
    };
    // Every row's pairs on lines of their own, like a form (from the last
    // row up, so the rows above keep their places while it is done).
    bool split = false;
    const auto splitAll = [&] {
        if (split) return;
        split = true;
        int rows = 0;
        for (const Placed &p : placedItems())
            rows = std::max(rows, p.row + 1);
        for (int row = rows - 1; row >= 0; --row)
            if (const int pairs = pairsIn(placedItems(), row); pairs > 1) splitRow(row, pairs);
        // The fields' column takes the spare width now.
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setColumnStretch(c, c == 1 ? 1 : 0);
    };
    // The cells of several fields, the widest first, stacked until it fits.
    const auto stackUntilFits = [&] {
        std::vector<QBoxLayout *> cells;
        for (const Placed &p : placedItems())
            if (QBoxLayout *cell = sideBySide(p)) cells.push_back(cell);
        std::sort(cells.begin(), cells.end(), [](const QBoxLayout *a, const QBoxLayout *b) {
            return a->minimumSize().width() > b->minimumSize().width();
        });
        for (QBoxLayout *cell : cells) {
            if (fits()) return true;
            stack(cell);
        }
        return fits();
    };
    // Which first: the widest row's widest cell holding three fields or
    // more (stacked, it would be taller than its pairs one under the other)
    // makes the grid a form of one pair a line; else the cells stack.
    const std::vector<Placed> placed = placedItems();
    int widest = -1;
    int widestWidth = 0;
    for (const Placed &p : placed) {
        int width = 0;
        for (const Placed &q : placed)
            if (q.row == p.row) width += q.item->minimumSize().width() + grid->horizontalSpacing();
        if (width > widestWidth) {
            widest = p.row;
            widestWidth = width;
        }
    }
    QBoxLayout *widestCell = nullptr;
    for (const Placed &p : placed)
        if (QBoxLayout *cell = sideBySide(p);
            p.row == widest && cell &&
            (!widestCell || cell->minimumSize().width() > widestCell->minimumSize().width()))
            widestCell = cell;
    if (pairsIn(placed, widest) > 1 && (!widestCell || widestCell->count() >= 3)) splitAll();
    if (stackUntilFits()) return;
    splitAll();
    stackUntilFits();
}

} // namespace solvanta
