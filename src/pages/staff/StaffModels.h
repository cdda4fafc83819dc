// The staff page's table models. The five record tables share one model of
// ready cells, filled from the records the page read (the page keeps the
// records, so a row's buttons act on the record of that row); the roles
// matrix is a model over the working permission map, edited in place.
#pragma once

#include "records/access/Permissions.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariantList>

#include <functional>
#include <vector>

namespace solvanta {

struct StaffCell {
    QString text;
    QColor foreground;    // invalid: the theme's text colour
    QString pillBackground; // non-empty: drawn as a pill
    int pillGlyph = 0;
    QVariantList buttons; // see staff_role::Buttons
    QIcon icon;
    int weight = 0; // 0: normal
    QString toolTip;
};

class StaffCellModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StaffCellModel(QStringList headers, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setRows(std::vector<std::vector<StaffCell>> rows);
    const StaffCell &cell(int row, int column) const { return m_rows.at(std::size_t(row)).at(std::size_t(column)); }

private:
    QStringList m_headers;
    std::vector<std::vector<StaffCell>> m_rows;
};

// One row per catalogue entry; column 2 holds the level and is editable
// while editing is allowed.
class PermissionMatrixModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PermissionMatrixModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    void setMap(const PermissionMap &map, bool editable);
    const PermissionMap &map() const { return m_map; }
    bool editable() const { return m_editable; }
    QString keyAt(int row) const;
    int rowOf(const QString &key) const;

signals:
    // A level box changed: the map has taken it with its cascade.
    void levelChanged(const QString &key, int level);

private:
    PermissionMap m_map;
    bool m_editable = false;
};

// The level box of the matrix: a combo opened on the cell, committing at once.
class PermissionLevelDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// The text, glyph and colour of an access level in the matrix.
QString permissionLevelText(int level);
int permissionLevelGlyph(int level);
QString permissionLevelColor(int level);

} // namespace solvanta
