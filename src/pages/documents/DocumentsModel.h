// The documents archive as a model over the vault's plain document columns:
// every document of the business is a row of a few plain values, filtered in
// memory by kind, segment, status and search text, so a keystroke never reads
// the vault. The party and notes the search also looks at come in afterwards
// (the "indexing" pass) and are kept current from the documents that moved.
// What a row shows beyond the plain values is read for the rows shown only,
// a block at a time, and dropped when the document moves.
#pragma once

#include "records/DocumentArchive.h"
#include "records/Documents.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <functional>
#include <vector>

namespace solvanta {

class DocumentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ReferenceColumn, TypeColumn, PartyColumn, StatusColumn, AmountColumn, ActionsColumn, ColumnCount };
    enum Role {
        DocumentIdRole = Qt::UserRole, // on every column
        PillTextColorRole,             // Type and Status: the pill's colours and glyph
        PillBackgroundRole,
        PillGlyphRole,
        ActionsRole,        // Actions: the row's buttons (QVariantList of Action)
        DisabledActionsRole // Actions: those shown but not enabled
    };
    enum Action {
        ViewStatementAction,
        StatementPdfAction,
        StatementPrintAction,
        ReceiveGoodsAction,
        ToBillAction,
        ToInvoiceAction,
        PayAction,
        PdfAction,
        PrintAction,
        ActionCount
    };

    // Reads the full documents of the ids given (in that order).
    using Fetcher = std::function<std::vector<FinancialDocument>(const QStringList &ids)>;

    explicit DocumentsModel(QObject *parent = nullptr);
    void setFetcher(Fetcher fetcher) { m_fetch = std::move(fetcher); }

    // Every document, newest first; the rows are rebuilt.
    void setEntries(std::vector<DocumentArchiveEntry> entries);
    // Documents written since (new ones or changed ones); others are kept.
    void updateEntries(const std::vector<DocumentArchiveEntry> &changed);
    // Party and notes of some documents, for the search.
    void setTexts(const std::vector<DocumentArchiveText> &texts);
    // Ids of documents whose party and notes are not known yet.
    QStringList idsWithoutTexts(int limit) const;
    bool textsComplete() const { return m_withoutTexts == 0; }
    QString newestUpdate() const { return m_newestUpdate; }
    int entryCount() const { return int(m_entries.size()); }

    // The filters: a kind key (wins over the segment), the segment's kinds
    // (empty: all), a status key ("", "paid", "unpaid") and the search text.
    void setFilter(const QString &kind, const QStringList &segmentKinds, const QString &status,
                   const QString &search);
    // The operator's levels of "documents.invoices" and "documents.payments",
    // and whether statements may be opened ("reports.financial").
    void setRights(int invoices, int payments, bool statements);

    const DocumentArchiveEntry *entryAt(int row) const;
    // The row's document as last read (read now when not yet read).
    const FinancialDocument *documentAt(int row) const;
    int rowOfId(const QString &id) const;
    QVariantList actionsFor(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString money(double value); // English, two decimals, separators

private:
    struct Row {
        DocumentArchiveEntry entry;
        QString plainHay; // lowered number, kind, badge title and amount
        QString textHay;  // lowered party and notes, once known
        bool hasTexts = false;
    };
    static QString plainHayOf(const DocumentArchiveEntry &e);
    bool accepts(const Row &row) const;
    void applyFilter();
    void reindex();
    void fetchAround(int row) const;

    Fetcher m_fetch;
    std::vector<Row> m_entries; // newest first
    QHash<QString, int> m_byId;
    std::vector<int> m_visible;
    int m_withoutTexts = 0;
    QString m_newestUpdate;

    QString m_kind;
    QStringList m_segmentKinds;
    QString m_status;
    QString m_search;
    int m_invoices = 0;
    int m_payments = 0;
    bool m_statements = false;

    mutable QHash<QString, FinancialDocument> m_documents; // of rows shown
};

} // namespace solvanta
