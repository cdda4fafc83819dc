/*
 * Shows one drop-down for each heading and turns the picks into a map from heading key to field
 * bit. A pick's index is also its position in kPlaces, so that one table fills the boxes, decides
 * when Import is enabled and supplies the answers. The boxes report each change to updateImport(),
 * and choices() reads them on demand.
 */
#include "pages/inventory/CatalogueColumnQuestions.h"

#include "records/ImportItemList.h"
#include "services/interchange/AccountingImportReaders.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// The places offered, in the order shown; the first asks, the last leaves out.
struct Place {
    const char *label;
    unsigned field;
};
// The first and last entries both carry 0, so code must tell them apart by index, not by field.
constexpr Place kPlaces[] = {
    {"Choose where it goes...", 0},
    {"Selling price", ImportItemField::Price},
    {"Cost price", ImportItemField::Cost},
    {"Stock on hand", ImportItemField::Stock},
    {"Reorder level", ImportItemField::LowStock},
    {"VAT rate (%)", ImportItemField::Tax},
    {"Leave this column out", 0},
};
// Follows the table's size: with seven entries it is 6, so a new place goes in before the last
// one.
constexpr int kLeaveOut = int(std::size(kPlaces)) - 1;

} // namespace

CatalogueColumnQuestions::CatalogueColumnQuestions(const QStringList &headings, QWidget *parent)
    : QDialog(parent), m_headings(headings)
{
    setObjectName(QStringLiteral("CatalogueColumnQuestions"));
    setWindowTitle(QStringLiteral("Place the Columns"));
    auto *root = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("These columns look like prices or quantities, but the import cannot tell which field "
                       "they fill. Choose a place for each, or leave it out; nothing is imported until every "
                       "column is answered."),
        this);
    intro->setWordWrap(true);
    root->addWidget(intro);
    auto *form = new QFormLayout;
    for (int i = 0; i < headings.size(); ++i) {
        auto *choice = new QComboBox(this);
        choice->setObjectName(QStringLiteral("ColumnChoice%1").arg(i));
        for (const Place &p : kPlaces)
            choice->addItem(QString::fromLatin1(p.label));
        // Connected after the entries are added, because adding the first one moves the index from
        // -1 to 0 and updateImport() would then use m_import while it is still null.
        connect(choice, &QComboBox::currentIndexChanged, this, &CatalogueColumnQuestions::updateImport);
        // Kept in the order of m_headings, since choices() pairs the two by position.
        m_choices.push_back(choice);
        form->addRow(QStringLiteral("\u201C%1\u201D").arg(headings.at(i)), choice);
    }
    root->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_import = buttons->button(QDialogButtonBox::Ok);
    m_import->setText(QStringLiteral("Import"));
    markPrimary(m_import);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
    updateImport();
}

QHash<QString, unsigned> CatalogueColumnQuestions::choices() const
{
    QHash<QString, unsigned> placed;
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        const int at = m_choices[i]->currentIndex();
        // An unanswered column is absent from the map, while one left out is present with 0: index
        // 2 gives the Cost bit, index 6 gives 0.
        if (at <= 0) continue;
        placed.insert(importHeadingKey(m_headings.at(qsizetype(i))),
                      at == kLeaveOut ? 0u : kPlaces[at].field);
    }
    return placed;
}

void CatalogueColumnQuestions::updateImport()
{
    // With no headings this stays true and Import is enabled.
    bool answered = true;
    for (const QComboBox *c : m_choices)
        answered = answered && c->currentIndex() > 0;
    m_import->setEnabled(answered);
}

} // namespace solvanta
