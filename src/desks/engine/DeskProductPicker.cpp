#include "desks/engine/DeskProductPicker.h"

#include "data/tables/CatalogueSnapshot.h"
#include "desks/engine/DeskBinding.h"

#include <QCompleter>
#include <QStringListModel>

namespace solvanta {

namespace {

// Enough to pick from; a longer list only means typing one more letter.
constexpr int kSuggestions = 40;

} // namespace

DeskProductPicker::DeskProductPicker(QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("Type a product name, SKU or barcode…"));
    setClearButtonEnabled(true);
    m_suggestions = new QStringListModel(this);
    m_completer = new QCompleter(m_suggestions, this);
    // The list is narrowed here, over the snapshot's search texts; the completer only shows it.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setMaxVisibleItems(12);
    setCompleter(m_completer);
    connect(this, &QLineEdit::textEdited, this, &DeskProductPicker::narrow);
    connect(m_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            [this](const QModelIndex &index) { pickRow(index.row()); });
}

DeskProductPicker::~DeskProductPicker() = default;

void DeskProductPicker::setCatalogue(std::shared_ptr<const CatalogueSnapshot> catalogue)
{
    m_catalogue = std::move(catalogue);
    m_suggested.clear();
    m_suggestions->setStringList({});
}

void DeskProductPicker::setCurrency(const QString &currency, const QLocale &locale)
{
    m_currency = currency;
    m_locale = locale;
}

void DeskProductPicker::narrow(const QString &text)
{
    m_suggested.clear();
    QStringList labels;
    const std::vector<QByteArray> needles = foldedWords(text);
    if (m_catalogue && !needles.empty()) {
        for (size_t row = 0; row < m_catalogue->rows.size() && int(m_suggested.size()) < kSuggestions; ++row) {
            const CatalogueItem &p = m_catalogue->rows[row];
            if (!p.is_active) continue;
            const FoldedText &haystack = m_catalogue->searchText[row];
            bool all = true;
            for (const QByteArray &w : needles)
                all = all && haystack.contains(QByteArrayView(w));
            if (!all) continue;
            m_suggested.push_back(int(row));
            labels << QStringLiteral("%1 — %2 %3 (Stock: %4)")
                          .arg(p.name, m_currency, deskMoney(p.unit_price, 2, m_locale),
                               QString::number(p.stock_qty, 'f', 0));
        }
    }
    m_suggestions->setStringList(labels);
    if (!labels.isEmpty()) m_completer->complete();
}

void DeskProductPicker::pickRow(int suggestion)
{
    if (!m_catalogue || suggestion < 0 || suggestion >= int(m_suggested.size())) return;
    const CatalogueItem &p = m_catalogue->rows[size_t(m_suggested[size_t(suggestion)])];
    m_pickedId = p.id;
    // The name alone is what should stand in the box; a focused box gets
    // the suggestion's label from the completer after this, so it is put
    // back once that is done.
    const QString name = p.name;
    setText(name);
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            if (text().startsWith(name + QStringLiteral(" — "))) setText(name);
        },
        Qt::QueuedConnection);
    emit productPicked(m_pickedId);
}

bool DeskProductPicker::pick(const QString &productId)
{
    if (!m_catalogue) return false;
    const auto it = m_catalogue->byId.constFind(productId);
    if (it == m_catalogue->byId.cend()) return false;
    m_pickedId = productId;
    setText(m_catalogue->rows[*it].name);
    emit productPicked(m_pickedId);
    return true;
}

const CatalogueItem *DeskProductPicker::product() const
{
    if (!m_catalogue) return nullptr;
    const QString typed = text().trimmed();
    if (typed.isEmpty()) return nullptr;
    const auto it = m_catalogue->byId.constFind(m_pickedId);
    if (it != m_catalogue->byId.cend()) {
        const CatalogueItem &p = m_catalogue->rows[*it];
        // The name, or the suggestion's label the completer put in the box.
        if (typed == p.name.trimmed() || typed.startsWith(p.name.trimmed() + QStringLiteral(" — ")))
            return &p;
    }
    // Typed out in full without picking: the one active product of that name.
    const CatalogueItem *named = nullptr;
    for (const CatalogueItem &p : m_catalogue->rows) {
        if (!p.is_active || p.name.trimmed().compare(typed, Qt::CaseInsensitive) != 0) continue;
        if (named) return nullptr; // two of that name: only a pick tells which
        named = &p;
    }
    return named;
}

QString DeskProductPicker::productId() const
{
    const CatalogueItem *p = product();
    return p ? p->id : QString();
}

QString DeskProductPicker::productName() const
{
    const CatalogueItem *p = product();
    return p ? p->name : QString();
}

} // namespace solvanta
