// The category manager: main categories and one level of subcategories,
// with their colours and product counts (counted in one pass over the
// catalogue snapshot). Every save and delete reports what the vault said.
#pragma once

#include "records/CatalogueRecords.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace solvanta {

class FlowQuestions;
class VaultDatabase;

class CategoryManagerDialog : public QDialog {
    Q_OBJECT
public:
    CategoryManagerDialog(VaultDatabase *vault, FlowQuestions &questions, bool canEdit, QWidget *parent);

    static const std::vector<std::pair<QString, QString>> &palette(); // label, colour

    // Parts the tests drive.
    QLineEdit *nameEdit() const { return m_name; }
    QComboBox *parentChoice() const { return m_parent; }
    QComboBox *colorChoice() const { return m_color; }
    QPushButton *addButton() const { return m_add; }
    QTableWidget *table() const { return m_table; }
    // The row buttons of a category: "sub", "edit" or "delete".
    QPushButton *rowButton(const QString &categoryId, const QString &action) const;

    void reload();
    void save();
    void startEdit(const InventoryCategory &category);
    void startSubcategory(const InventoryCategory &category);
    void cancelEdit();
    void remove(const InventoryCategory &category);

private:
    void parentChanged();
    void selectColor(const QString &color);

    VaultDatabase *m_vault = nullptr;
    FlowQuestions &m_questions;
    QString m_tenantId;
    bool m_canEdit = false;
    QString m_editingId;
    std::vector<InventoryCategory> m_categories;

    QLineEdit *m_name = nullptr;
    QComboBox *m_parent = nullptr;
    QComboBox *m_color = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_cancel = nullptr;
    QTableWidget *m_table = nullptr;
};

} // namespace solvanta
