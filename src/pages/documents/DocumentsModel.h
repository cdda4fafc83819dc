// The documents archive as a model over the vault's plain document columns.
// Without a search text the list is read from the vault a screen at a time
// (its kind, segment and status filters are the read's own conditions), a
// few hundred rows about those in view held, more read as the view scrolls.
// A search looks through every document: each is a row of a few plain
// values (what the vault's index of the list holds), filtered in memory by
// kind, segment, status and search text, so a keystroke never reads the
// vault. No row keeps
// its sealed party and notes: the search finds them through the search index
// (their lowered texts by document id, built on a worker and filed here),
// and the view's rows open theirs when asked for, a block at a time, into a
// small cache that forgets the rows scrolled away. The rows are held
// compactly (DocumentRows) under keys that never move, so a new document
// or a changed one is filed without touching the others.
#pragma once

#include "data/documents/DocumentListPages.h"
#include "records/DocumentArchive.h"
#include "pages/documents/DocumentRows.h"
#include "pages/documents/DocumentTextIndex.h"
#include "records/Documents.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <functional>
#include <unordered_map>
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
        SignAction,
        PdfAction,
        PrintAction,
        MpesaAction, // with the payments gateway
        SendAction,  // with the messaging gateway
        ActionCount
    };

    // One document as it is handed to the list, built off the GUI thread
    // when it comes from a worker (a pure function of the entry).
    struct Row {
        DocumentArchiveEntry entry;
        // What the search looks in of the plain columns (DocumentRows::hayOf).
        QByteArray hay;
        int kind = 0;         // index in the kind table (its size for any other kind)
        bool paidLike = false; // paid, a receipt or a statement ("Paid / Finalized")
        bool isVoid = false;
    };
    // The rows of these entries; safe on any thread.
    static std::vector<Row> buildRows(std::vector<DocumentArchiveEntry> entries);

    // Reads the party, notes and fiscal mark of the documents with these ids.
    using Fetcher = std::function<std::vector<DocumentArchiveText>(const QStringList &ids)>;

    // Reads the list a screen at a time as its filters take it, and how
    // many documents come before a place (none: how many it takes in all).
    struct ScreenReader {
        std::function<std::vector<DocumentArchiveEntry>(const DocumentQuery &, const DocumentListKey &after,
                                                        int limit, int skip)>
            page;
        std::function<int(const DocumentQuery &, const DocumentListKey &before)> count;
    };

    explicit DocumentsModel(QObject *parent = nullptr);
    void setFetcher(Fetcher fetcher) { m_fetch = std::move(fetcher); }
    // With a reader, the list without a search text is read through it; a
    // model without one lists what it is handed.
    void setScreenReader(ScreenReader reader);
    // The rows read at most about those in view.
    static constexpr int kScreenRows = 100;
    static constexpr int kHeldScreenRows = 600;
    int heldScreenRows() const { return int(m_window.size()); }

    // Every document, newest first; the rows are rebuilt.
    void setEntries(std::vector<DocumentArchiveEntry> entries);
    // Older documents, read after the newest: appended, those already
    // listed passed over. Returns how many were added.
    int appendOlder(const std::vector<DocumentArchiveEntry> &older);
    // The same with rows built already (on a worker): the GUI thread only
    // files them and shows those the filter takes.
    int appendRows(std::vector<Row> rows);
    // Room for this many rows, so that the batches that follow never move
    // the rows already held nor rehash their index.
    void reserve(int rows);
    QString oldestCreated() const;
    // Documents written since (new ones or changed ones); others are kept,
    // and the view is told of the rows that came, went or moved alone.
    void updateEntries(const std::vector<DocumentArchiveEntry> &changed);
    // Party and notes of some documents as they are now: into the search
    // index, and into the rows shown.
    void setTexts(const std::vector<DocumentArchiveText> &texts);
    // The same, built on a worker; documents for which `skip` holds are
    // passed over (a newer text of theirs was filed since).
    void addSearchTexts(DocumentTextIndex::Part part, const std::function<bool(const QString &)> &skip = {});
    // Ids of documents whose party and notes are not searchable yet.
    QStringList idsWithoutTexts(int limit) const;
    // The party and notes of a listed document, opened when not at hand
    // (null when it is not listed or cannot be read).
    const DocumentArchiveText *textsOf(const QString &id) const;
    // How many documents' opened texts the rows shown keep at most.
    static constexpr int kOpenedTexts = 512;
    int openedTexts() const { return int(m_opened.size()); }
    bool textsComplete() const { return m_withoutTexts == 0; }
    QString newestUpdate() const { return m_newestUpdate; }
    int entryCount() const { return int(m_order.size()); }

    // The filters: a kind key (wins over the segment), the segment's kinds
    // (empty: all), a status key ("", "paid", "unpaid") and the search text.
    void setFilter(const QString &kind, const QStringList &segmentKinds, const QString &status,
                   const QString &search);
    // The operator's levels of "documents.invoices" and "documents.payments",
    // and whether statements may be opened ("reports.financial").
    void setRights(int invoices, int payments, bool statements);
    // Whether rows offer sending to the customer and an M-Pesa prompt for
    // the balance: both with the payments and messaging gateway (the prompt
    // whether or not a provider is verified yet), neither without it.
    void setMessaging(bool withGateway);
    // Whether documents can be signed here (a fiscal service is there).
    void setFiscalSigning(bool available);

    const DocumentArchiveEntry *entryAt(int row) const;
    int rowOfId(const QString &id) const;
    QVariantList actionsFor(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString money(double value); // English, two decimals, separators

private:
    static void classify(Row &row);
    bool passesKindAndStatus(int key) const;
    bool accepts(int key) const;
    // Files a row (new or changed): its plain columns and its hay. Returns its key.
    int fileRow(const Row &row);
    // Puts a new row's key in its place, newest first.
    void placeByTime(int key);
    // Where a row the filter takes goes among the rows shown.
    int shownPlaceOf(int key) const;
    // Shows, hides or moves one row as the filter now takes it, telling
    // the view of that row alone (`moved`: its time changed).
    void refileShown(int key, bool moved);
    // Search texts of up to this many documents are filed row by row.
    static constexpr int kRefiledTexts = 64;
    void applyFilter();
    void fetchAround(int row) const;
    // The party and notes of a shown row, read when they were not at hand.
    const DocumentArchiveText *shownTexts(int row) const;
    void keepOpened(const DocumentArchiveText &text) const;
    void forgetOpened(const QString &id) const;
    // Marks the rows of these documents searchable; whether any is listed.
    bool markIndexed(const std::vector<QString> &ids);
    void forgetRows();
    // Read a screen at a time: no search text and a reader.
    bool screened() const { return m_reader.page && m_searchBytes.isEmpty(); }
    DocumentQuery screenQuery() const;
    // The count of the filter now, the rows held forgotten (inside a reset).
    void readScreenCount();
    void resetScreen();
    // The row's document in the list read a screen at a time, read when it
    // is not held.
    const DocumentArchiveEntry *screenEntry(int row) const;
    // What a refresh changed, shown on the screen read: each document's row
    // in, out or moved alone. `before` says what the list held of each
    // before it was filed: -1 nothing, 0 a row the filter did not take,
    // 1 one it took; `created` its moment then.
    void updateScreen(const std::vector<DocumentArchiveEntry> &changed, const std::vector<int> &before,
                      const std::vector<QString> &created);
    void insertOnScreen(const DocumentArchiveEntry &e);
    // The moment of the screened list's row, and the row that moment starts
    // on, from the rows held; empty when they are not the whole list.
    QString momentOfRow(int row, int *momentRow) const;
    QString idAt(int row) const;
    const DocumentArchiveEntry *keepShown(int key, const DocumentArchiveEntry &entry) const;

    Fetcher m_fetch;
    ScreenReader m_reader;
    DocumentQuery m_query;
    int m_count = 0; // rows of the screened list
    // Every document from the newest down to this moment is listed (those
    // of a later refresh aside): one not listed above it is new.
    QString m_listedDownTo;
    // The rows held of it: m_window[i] is row m_windowFirst + i.
    mutable int m_windowFirst = 0;
    mutable std::vector<DocumentArchiveEntry> m_window;
    // The documents' ids, held once for the rows and the search index: a
    // row's key is its document's number here, so a hit of the index is a row.
    mutable IdPool m_ids;
    DocumentTextIndex m_index{m_ids};
    // Opened texts of rows shown, the oldest opened first out.
    mutable QHash<QString, DocumentArchiveText> m_opened;
    mutable std::vector<QString> m_openedOrder;
    mutable std::size_t m_openedHead = 0;
    // Every document listed, by key; m_order holds the keys newest first,
    // m_visible those the filter takes, in the same order.
    DocumentRows m_rows{m_ids};
    std::vector<int> m_order;
    std::vector<char> m_indexed; // by key: its party and notes are in the search index
    std::vector<int> m_visible;
    // The rows asked for by entryAt, as full entries: a row's entry keeps its
    // address until that many others were asked for after it.
    static constexpr int kShownEntries = 512;
    mutable std::unordered_map<int, DocumentArchiveEntry> m_shown;
    mutable std::vector<int> m_shownOrder;
    mutable std::size_t m_shownHead = 0;
    int m_withoutTexts = 0;
    qsizetype m_reservedRows = 0; // the rows reserve() made room for
    QString m_newestUpdate;

    QString m_kind;
    QStringList m_segmentKinds;
    QString m_status;
    QString m_search;
    QByteArray m_searchBytes;
    DocumentRows::HaySearch m_haySearch; // the same, as the rows' hays are searched
    int m_statusMode = 0;              // 1 "paid", 2 "unpaid", 0 all
    int m_kindIndex = -1;              // the kind filter's (-1: none)
    quint32 m_segmentMask = ~0u;       // kinds the segment shows
    bool m_narrowable = false; // the rows shown are those of the last filter
    int m_invoices = 0;
    int m_payments = 0;
    bool m_withGateway = false;
    bool m_statements = false;
    bool m_fiscalSigning = false;

};

} // namespace solvanta
