// A product picked by typing: a line edit whose suggestions are narrowed over
// the catalogue snapshot's search texts (name, SKU, barcode) as each key is
// typed. A catalogue can hold tens of thousands of products, so it is never a
// list of them all; only the first few matches are offered, and typing one
// more letter finds the rest.
//
// What it gives is the picked product's id while the text still names that
// product; a text that names no product gives nothing, so a form that needs a
// product refuses it as blank instead of storing a made-up one.
#pragma once

#include <QLineEdit>
#include <QLocale>

#include <memory>
#include <vector>

class QCompleter;
class QStringListModel;

namespace solvanta {

struct CatalogueSnapshot;
struct CatalogueItem;

class DeskProductPicker : public QLineEdit {
    Q_OBJECT
public:
    explicit DeskProductPicker(QWidget *parent = nullptr);
    ~DeskProductPicker() override;

    // The products to pick from, and how their prices are shown.
    void setCatalogue(std::shared_ptr<const CatalogueSnapshot> catalogue);
    void setCurrency(const QString &currency, const QLocale &locale);
    const std::shared_ptr<const CatalogueSnapshot> &catalogue() const { return m_catalogue; }

    // Narrows the suggestions to the active products whose search text holds
    // every typed word, and shows them; run on every edit.
    void narrow(const QString &text);
    // Picks a product by id as a completion would; false when it is not in the catalogue.
    bool pick(const QString &productId);

    // The product the text names now: the one picked while its name stands,
    // else the one active product named exactly so; null when none.
    const CatalogueItem *product() const;
    QString productId() const;
    QString productName() const;

    QCompleter *completer() const { return m_completer; }
    QStringListModel *suggestions() const { return m_suggestions; }

signals:
    void productPicked(const QString &productId);

private:
    void pickRow(int suggestion);

    std::shared_ptr<const CatalogueSnapshot> m_catalogue;
    QString m_currency;
    QLocale m_locale{QLocale::English, QLocale::AnyScript, QLocale::AnyTerritory};
    QCompleter *m_completer = nullptr;
    QStringListModel *m_suggestions = nullptr;
    std::vector<int> m_suggested; // snapshot rows behind the suggestions
    int m_activated = -1;         // the suggestion a completion chose, until its text is set
    QString m_pickedId;
};

} // namespace solvanta
