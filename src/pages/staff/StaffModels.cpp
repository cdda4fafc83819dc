/*
 * Feeds two table models to Qt views and supplies the combo that edits the matrix. One model hands
 * out cells prepared by its caller and swaps them wholesale; the other works out each answer from
 * the permission catalogue and a working map of levels. An edit travels from the combo through
 * setModelData to setData, which changes the map, announces the repaint and then emits
 * levelChanged. Catalogue order fixes the matrix rows, and levels 0, 1 and 2 double as combo
 * indexes, so the level helpers, the combo and the model must agree on them.
 */
#include "pages/staff/StaffModels.h"

#include "pages/staff/StaffDelegates.h"
#include "uikit/Glyphs.h"
#include "uikit/Theme.h"

#include <QComboBox>
#include <QFont>

namespace solvanta {

// Out-of-range levels still get a text: -3 reads as locked and 7 as full access.
QString permissionLevelText(int level)
{
    if (level <= 0) return QStringLiteral("Locked (Hidden)");
    if (level == 1) return QStringLiteral("View Only (Read)");
    return QStringLiteral("Full Access (Read & Write)");
}

// Cuts at the same points as permissionLevelText; change the two together, with the colour below,
// or a cell's icon and wording will disagree.
int permissionLevelGlyph(int level)
{
    return level <= 0 ? 0xF023 : level == 1 ? 0xF06E : 0xF00C;
}

QString permissionLevelColor(int level)
{
    return level <= 0 ? QStringLiteral("#EF4444") : level == 1 ? QStringLiteral("#0EA5E9") : QStringLiteral("#10B981");
}

// --- cells

StaffCellModel::StaffCellModel(QStringList headers, QObject *parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers))
{
}

// A valid parent asks for the children of a cell; a flat table has none, so the answer must be 0.
int StaffCellModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StaffCellModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant StaffCellModel::data(const QModelIndex &index, int role) const
{
    // Keeps stale or foreign indexes away from cell(), whose at() throws when out of range.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const StaffCell &c = cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return c.text;
    case Qt::ForegroundRole:
        return c.foreground.isValid() ? QVariant(c.foreground) : QVariant();
    case Qt::FontRole:
        // The font carries a weight and nothing else, so the styled delegate can take family and
        // size from the view.
        if (c.weight) {
            QFont f;
            f.setWeight(QFont::Weight(c.weight));
            return f;
        }
        return {};
    case Qt::DecorationRole:
        return c.icon.isNull() ? QVariant() : QVariant(c.icon);
    case Qt::ToolTipRole:
        return c.toolTip.isEmpty() ? QVariant() : QVariant(c.toolTip);
    case staff_role::Buttons:
        return c.buttons;
    case staff_role::PillBackground:
        return c.pillBackground;
    case staff_role::PillGlyph:
        return c.pillGlyph;
    default:
        return {};
    }
}

QVariant StaffCellModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return m_headers.value(section);
    return {};
}

// Each inner row needs a cell for every header: columnCount() follows the headers, and cell()
// throws on a shorter row. The swap has to sit between the begin and end calls, since a reset
// makes views drop their old indexes.
void StaffCellModel::setRows(std::vector<std::vector<StaffCell>> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// --- the matrix

PermissionMatrixModel::PermissionMatrixModel(QObject *parent) : QAbstractTableModel(parent) {}

int PermissionMatrixModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(permissionCatalog().size());
}

int PermissionMatrixModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QString PermissionMatrixModel::keyAt(int row) const
{
    const auto &catalog = permissionCatalog();
    return row >= 0 && row < catalog.size() ? catalog.at(row).key : QString();
}

// Linear search in catalogue order; -1 means the key is not in the catalogue.
int PermissionMatrixModel::rowOf(const QString &key) const
{
    const auto &catalog = permissionCatalog();
    for (int i = 0; i < catalog.size(); ++i)
        if (catalog.at(i).key == key) return i;
    return -1;
}

QVariant PermissionMatrixModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const PermissionDefinition &def = permissionCatalog().at(index.row());
    // An entry without a parent key is a menu; the others are submenus, shown indented and in a
    // lighter weight.
    const bool menu = def.parentKey.isEmpty();
    const int level = permissionLevel(m_map, def.key);
    if (index.column() == 0) {
        if (role == Qt::DisplayRole)
            return menu ? def.title : QStringLiteral("      \u21B3  ") + def.title;
        if (role == Qt::FontRole) {
            QFont f;
            f.setWeight(menu ? QFont::ExtraBold : QFont::Medium);
            return f;
        }
        if (role == Qt::DecorationRole && menu) return glyphIcon(0xF5FD, QColor(QStringLiteral("#4F46E5")), 13);
    } else if (index.column() == 1) {
        if (role == Qt::DisplayRole) return def.description;
        if (role == Qt::ForegroundRole) return themeSecondaryTextColor();
    } else {
        if (role == Qt::DisplayRole) return permissionLevelText(level);
        // The bare number is what the delegate reads to preselect the combo and to detect a real
        // change.
        if (role == Qt::EditRole) return level;
        if (role == Qt::DecorationRole)
            return glyphIcon(permissionLevelGlyph(level), QColor(permissionLevelColor(level)), 12);
        if (role == Qt::ForegroundRole && !m_editable) return themeSecondaryTextColor();
    }
    return {};
}

QVariant PermissionMatrixModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QStringList headers = {QStringLiteral("Menu / Submenu Feature"), QStringLiteral("What It Controls"),
                                        QStringLiteral("Access Permission")};
    return headers.value(section);
}

Qt::ItemFlags PermissionMatrixModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // setData tests the same two conditions again, because a caller can reach it without asking
    // for the flags.
    if (index.column() == 2 && m_editable) f |= Qt::ItemIsEditable;
    return f;
}

bool PermissionMatrixModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != 2 || !m_editable) return false;
    const int level = value.toInt();
    if (level < 0 || level > 2) return false;
    const QString key = keyAt(index.row());
    // The map changes before either signal goes out, so a slot that reads map() sees the new
    // levels. levelChanged names just the edited key; levels moved by the cascade have to be read
    // from the map.
    setPermissionLevel(m_map, key, level, true);
    // The cascade may move the menu and its submenus: repaint the column.
    emit dataChanged(this->index(0, 2), this->index(rowCount() - 1, 2));
    emit levelChanged(key, level);
    return true;
}

// Rows come from the catalogue and not from the map, so a data change is enough and the view keeps
// its selection. Both members are set first because the repaint reads them.
void PermissionMatrixModel::setMap(const PermissionMap &map, bool editable)
{
    m_map = map;
    m_editable = editable;
    emit dataChanged(index(0, 0), index(rowCount() - 1, 2));
}

QWidget *PermissionLevelDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                               const QModelIndex &) const
{
    // Items are added in level order, which makes the combo index equal to the level.
    // setEditorData and setModelData depend on that.
    auto *box = new QComboBox(parent);
    for (int level = 0; level <= 2; ++level)
        box->addItem(glyphIcon(permissionLevelGlyph(level), QColor(permissionLevelColor(level)), 12),
                     permissionLevelText(level), level);
    // A choice is taken at once, not when the editor loses focus.
    connect(box, &QComboBox::activated, this, [this, box](int) {
        // Signals are non-const while createEditor is const, hence the cast. Commit goes before
        // close, as closing discards the editor that holds the choice. The activated signal fires
        // on a user's pick and not on setCurrentIndex, so loading the editor commits nothing.
        auto *self = const_cast<PermissionLevelDelegate *>(this);
        emit self->commitData(box);
        emit self->closeEditor(box);
    });
    return box;
}

void PermissionLevelDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    box->setCurrentIndex(index.data(Qt::EditRole).toInt());
}

void PermissionLevelDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    // Picking the level already shown, say 1 on a cell at 1, stops here: no cascade runs and
    // levelChanged stays silent.
    if (box->currentIndex() >= 0 && box->currentIndex() != index.data(Qt::EditRole).toInt())
        model->setData(index, box->currentIndex(), Qt::EditRole);
}

} // namespace solvanta
