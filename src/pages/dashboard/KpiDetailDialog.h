// The breakdown behind one key figure: its four tiles, a filter, the records
// that make up the figure (newest 200 first, more as the table scrolls), quick
// actions on the rows and the CSV and PDF exports of what the table shows.
#pragma once

#include <functional>

#include "records/KpiBreakdown.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace solvanta {

class ButtonsDelegate;
class FlowQuestions;
class KpiBreakdownModel;
class TableViewStack;
class VaultDatabase;

class KpiDetailDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPageSize = 200;

    KpiDetailDialog(int kind, VaultDatabase *vault, QWidget *parent = nullptr);
    ~KpiDetailDialog() override;

    // Where the dialog's questions go (the payment method of Mark Paid).
    void setQuestions(FlowQuestions *questions) { m_questions = questions; }
    // Sends what a quick action (restock, Mark Paid) wrote to the cloud at once.
    void setPushNow(std::function<void()> push) { m_pushNow = std::move(push); }

    int kind() const { return m_kind; }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QTableView *table() const { return m_table; }
    KpiBreakdownModel *model() const { return m_model; }
    QLineEdit *filterEdit() const { return m_filter; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *navigationButton() const { return m_navigate; }
    QLabel *tileValue(int tile) const { return m_tiles[std::size_t(tile)].value; }
    QLabel *tileCaption(int tile) const { return m_tiles[std::size_t(tile)].caption; }
    QLabel *tileEyebrow(int tile) const { return m_tiles[std::size_t(tile)].eyebrow; }
    ButtonsDelegate *buttons() const { return m_buttons; }

    // The cells the exports write: every column but the row buttons, in table order.
    QStringList exportedHeaders() const;
    // The shown rows as shown, or (`figures`) as a file of figures holds them.
    std::vector<QStringList> exportedRows(bool figures = false) const;

signals:
    void navigateRequested(const QString &pageKey);

public slots:
    void refresh();
    void exportCsv();
    void exportPdfReport();
    // Reads the next page of records after those loaded.
    void loadMore();

private:
    void scheduleRefresh();
    void filterTyped();
    void reloadFiltered();
    void showTiles(const KpiBreakdownFigures &f);
    void updateCount();
    void fitRowHeight();
    void onRowButton(int row, int action);
    void openPreview(int row);
    QString currency() const;
    FlowQuestions &questions() const;

    struct Tile {
        QLabel *eyebrow = nullptr;
        QLabel *value = nullptr;
        QLabel *caption = nullptr;
    };

    int m_kind;
    VaultDatabase *m_vault;
    QString m_title, m_subtitle, m_accent = QStringLiteral("#4F46E5"), m_target, m_targetText;
    int m_icon = 0;
    std::array<Tile, 4> m_tiles;
    QLineEdit *m_filter = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_navigate = nullptr;
    QTableView *m_table = nullptr;
    TableViewStack *m_stack = nullptr;
    KpiBreakdownModel *m_model = nullptr;
    ButtonsDelegate *m_buttons = nullptr;
    QTimer *m_filterTimer = nullptr;
    int m_matching = 0;
    bool m_exhausted = false;
    bool m_refreshQueued = false;
    bool m_rowHeightFitted = false;
    FlowQuestions *m_questions = nullptr;
    std::function<void()> m_pushNow;
};

} // namespace solvanta
