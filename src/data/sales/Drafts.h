// Unfinished work kept so that a restart or a crash loses nothing: the till's
// cart ("pos_cart_draft") and the new-document editor's form
// ("doc_editor_draft"), one of each per vault.
#pragma once

#include "data/ports/CataloguePort.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "records/CartLine.h"
#include "vault/VaultCore.h"

#include <QJsonObject>

#include <vector>

namespace solvanta {

class Drafts {
public:
    Drafts(const DataContext &ctx, CataloguePort &cataloguePort);
    // A line keeps only the product id, quantity, discount and variant; a
    // line a desk handed over keeps its hand-off and its own price as well.
    bool savePosCartDraft(const std::vector<CartLine> &lines, const QString &customerName,
                          const QString &customerPhone, const QString &paymentMethod);
    // The stored cart with each line's product as it is in the current
    // tenant's catalogue now (inactive products included); lines of products
    // that no longer exist are dropped. The out-parameters are set only when
    // a draft is stored (payment method "Cash" when it has none).
    std::vector<CartLine> loadPosCartDraft(QString *customerName = nullptr, QString *customerPhone = nullptr,
                                           QString *paymentMethod = nullptr);
    bool clearPosCartDraft();

    bool saveDocEditorDraft(const QJsonObject &draft);
    // Empty when nothing (or nothing readable) is stored.
    QJsonObject loadDocEditorDraft();
    bool clearDocEditorDraft();

    // The stored cart object, as built by savePosCartDraft.
    static QJsonObject posCartDraftObject(const std::vector<CartLine> &lines, const QString &customerName,
                                          const QString &customerPhone, const QString &paymentMethod);
    // The lines of a stored cart object's "items" over `products` (looked up
    // by id): a catalogue line without its product is dropped; a handed-over
    // line (a booking, an outwork order, a tab line) comes back with its
    // hand-off and price, on its product when there is one.
    static std::vector<CartLine> posCartLinesOf(const QJsonArray &items,
                                                const std::vector<InventoryItem> &products);

private:
    // The current business's draft key; empty with no business selected.
    QString docEditorDraftKey() const;
    VaultCore &m_core;
    CataloguePort &m_cataloguePort;
};

} // namespace solvanta
