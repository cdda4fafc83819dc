// The ingredient editor of the production batch dialog: raw-material rows
// (a product picker over the catalogue snapshot, the batch quantity, the unit
// cost), the live breakdown and the suggested prices. Its figures come from
// the costing the batch itself posts, so what it shows is what is booked.
#pragma once

#include "data/tables/CatalogueSnapshot.h"
#include "records/RecipeCosting.h"

#include <QObject>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTableWidget;

namespace solvanta {

struct ProductPicker;

class RecipeEditor : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QComboBox *finished = nullptr; // current data: the finished product's id
        QDoubleSpinBox *output = nullptr;
        QDoubleSpinBox *labour = nullptr;
        QTableWidget *table = nullptr; // product, quantity, unit cost, line cost, remove
        QLabel *status = nullptr;
        QLabel *breakdown = nullptr;
        QCheckBox *updatePrices = nullptr;
        QDoubleSpinBox *wholesale = nullptr;
        QDoubleSpinBox *retail = nullptr;
    };
    // The finished product's saved recipe, read from the vault by id: the
    // catalogue's rows say only how many components it has.
    using RecipeReader = std::function<QList<BomComponent>(const QString &productId)>;
    RecipeEditor(std::shared_ptr<const CatalogueSnapshot> catalogue, const QString &currency, Widgets widgets,
                 RecipeReader readRecipe, QObject *parent = nullptr);

    void setCatalogue(std::shared_ptr<const CatalogueSnapshot> catalogue)
    {
        m_catalogue = std::move(catalogue);
    }
    void addRow(const QString &productId, double qty, double unitCost);
    void recompute();
    void loadRecipe();
    void rescale(double output);
    void setBaseline(double output) { m_baseline = output; }

    const RecipeCosting &costing() const { return m_costing; }
    // Row reads for the batch: the product id, the quantity, the unit cost.
    int rowCount() const;
    QString rowProduct(int row) const;
    double rowQuantity(int row) const;
    double rowUnitCost(int row) const;
    QDoubleSpinBox *quantitySpin(int row) const;
    QDoubleSpinBox *costSpin(int row) const;
    ProductPicker *picker(int row) const;

private:
    const CatalogueItem *product(const QString &id) const;
    // What a component costs by default (its cost, else its price less 30 %).
    static double defaultCost(const CatalogueItem &material);
    QString firstOtherProduct() const;
    std::shared_ptr<const CatalogueSnapshot> m_catalogue;
    RecipeReader m_readRecipe;
    QString m_currency;
    Widgets m_w;
    double m_baseline = 0;
    bool m_loading = false;
    RecipeCosting m_costing;
};

} // namespace solvanta
