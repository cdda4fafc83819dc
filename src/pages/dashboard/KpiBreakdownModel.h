// The rows of a key figure's breakdown: documents or products as the vault
// handed them over a page at a time, filtered in memory as the person types,
// laid out in the eight columns of the figure's layout.
#pragma once

#include "records/Documents.h"
#include "records/Products.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QVector>

#include <vector>

namespace solvanta {

class KpiBreakdownModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Layout { LowStockLayout, ValuationLayout, UnpaidLayout, SalesLayout };
    static Layout layoutFor(int kind);

    explicit KpiBreakdownModel(int kind, QObject *parent = nullptr);

    Layout layout() const { return m_layout; }
    bool listsProducts() const { return m_layout == LowStockLayout || m_layout == ValuationLayout; }
    // The column that takes the spare width and the column of row buttons (-1: none).
    int stretchColumn() const;
    int buttonColumn() const;

    void setCurrency(const QString &currency) { m_currency = currency; }
    void setRowButtonsEnabled(bool enabled);
    // Replaces the loaded rows, or adds a further page after them.
    void setDocuments(std::vector<FinancialDocument> docs);
    void appendDocuments(std::vector<FinancialDocument> docs);
    void setItems(std::vector<InventoryItem> items);
    void appendItems(std::vector<InventoryItem> items);
    int loadedCount() const;
    // Keeps the loaded rows that contain the text (trimmed, letter case ignored).
    void setFilter(const QString &text);

    const FinancialDocument *documentAt(int row) const;
    const InventoryItem *itemAt(int row) const;
    // The text a cell shows (a pill's text, never its glyph).
    QString cellText(int row, int column) const;
    // The cell as a file of figures holds it: an amount as a plain number
    // ("1234.50", no currency, no grouping), a date with its year
    // ("2026-03-05 14:30"), any other cell as shown.
    QString exportText(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool passes(int loadedRow) const;
    void rebuildShown();
    QString money(double amount, const QString &currency) const;
    QString docCurrency(const FinancialDocument &doc) const;
    void addDateTexts(std::size_t from);
    QIcon iconOf(int loadedRow) const;

    int m_kind;
    Layout m_layout;
    QString m_currency = QStringLiteral("KES");
    QString m_filter;
    bool m_buttonsEnabled = false;
    std::vector<FinancialDocument> m_docs;
    // Each loaded document's date as its first column shows it, made once
    // when the row arrives: a parse and a time-zone turn per cell paint
    // would cost more than the filtering itself.
    QVector<QString> m_dateTexts;
    // Each loaded document's part of the figure, as the tiles add it up (a
    // credit note's taken away, a refundable deposit left out): its tax and
    // total, made once when the row arrives, so the rows add up to the tiles.
    struct Part {
        double tax = 0;
        double total = 0;
    };
    std::vector<Part> m_parts;
    std::vector<InventoryItem> m_items;
    mutable QVector<QIcon> m_icons; // by loaded row, drawn when first shown
    QVector<int> m_shown; // loaded row of each shown row
};

// A stock quantity in the general number form: up to six significant digits,
// no grouping, no trailing zeros (2.5, 12, 1.23457e+06).
QString quantityText(double value);

} // namespace solvanta
