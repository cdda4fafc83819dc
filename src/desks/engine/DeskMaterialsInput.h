// The materials a production batch used, as the operator names them: one
// line a material, its product picked from the catalogue by typing and how
// much of it went in, with a button for one more line. Naming none is
// allowed: the batch then says nothing of what it used, and its goods' value
// shows on Stock Differences.
#pragma once

#include "records/UsedMaterials.h"

#include <QWidget>

#include <memory>
#include <vector>

class QDoubleSpinBox;
class QPushButton;
class QVBoxLayout;

namespace solvanta {

struct CatalogueSnapshot;
class DeskProductPicker;

class DeskMaterialsInput : public QWidget {
    Q_OBJECT
public:
    explicit DeskMaterialsInput(QWidget *parent = nullptr);

    void setCatalogue(std::shared_ptr<const CatalogueSnapshot> catalogue);
    // One more line, empty; its index.
    int addLine();
    // Every line gone (after a batch is saved: the next one names its own).
    void clearLines();

    // The lines that name a product, with what they say was used.
    UsedMaterials materials() const;

    int lineCount() const { return int(m_lines.size()); }
    DeskProductPicker *picker(int line) const { return m_lines[size_t(line)].picker; }
    QDoubleSpinBox *quantity(int line) const { return m_lines[size_t(line)].quantity; }
    QPushButton *addButton() const { return m_add; }

private:
    struct Line {
        QWidget *row = nullptr;
        DeskProductPicker *picker = nullptr;
        QDoubleSpinBox *quantity = nullptr;
    };
    void removeLine(QWidget *row);

    std::shared_ptr<const CatalogueSnapshot> m_catalogue;
    std::vector<Line> m_lines;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_add = nullptr;
};

} // namespace solvanta
