// The overview page: a greeting, the quick actions, four key figures that open
// their breakdowns, the seven-day sales chart, the products running low with a
// one-click restock, and the newest documents with their preview.
#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace solvanta {

class ButtonsDelegate;
class RefreshWhenShown;
class FlowQuestions;
class RevenueChartWidget;
class TableViewStack;
class VaultDatabase;

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit DashboardPage(VaultDatabase *vault, QWidget *parent = nullptr);
    ~DashboardPage() override;

    // The local clock the greeting reads; tests pin it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Where the breakdowns' questions go.
    void setQuestions(FlowQuestions *questions) { m_questions = questions; }
    // The cloud: a whole sync round (the refresh-and-sync button) and the push
    // of what a breakdown's quick action wrote. Without them nothing is sent.
    void setCloudSync(std::function<void()> syncNow, std::function<void()> pushNow)
    {
        m_syncNow = std::move(syncNow);
        m_pushNow = std::move(pushNow);
    }
    // Opens the breakdown of a key figure (0 today, 1 month, 2 low stock, 3 unpaid).
    void openKpi(int kind);

    QLabel *greetingLabel() const { return m_greeting; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *kpiValue(int card) const { return m_kpiValues[card]; }
    QWidget *kpiRow() const { return m_kpiRow; }
    // The books' Stock Differences, shown while they are not zero.
    QWidget *stockDifferencesCard() const { return m_stockDifferences; }
    QLabel *stockDifferencesValue() const { return m_stockDifferencesValue; }
    QWidget *chartCard() const { return m_chartCard; }
    RevenueChartWidget *chart() const { return m_chart; }
    QTableView *lowStockTable() const { return m_lowTable; }
    QTableView *recentTable() const { return m_recentTable; }
    ButtonsDelegate *restockButtons() const { return m_restock; }
    QPushButton *newSaleButton() const { return m_newSale; }
    QPushButton *newInvoiceButton() const { return m_newInvoice; }
    QPushButton *productsButton() const { return m_products; }
    QPushButton *viewAllButton() const { return m_viewAll; }

signals:
    void navigateRequested(const QString &pageKey);

public slots:
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void restock(int row);
    void openRecent(int row);
    void refreshAndSync();

    VaultDatabase *m_vault;
    std::function<QDateTime()> m_clock;
    FlowQuestions *m_questions = nullptr;
    std::function<void()> m_syncNow;
    std::function<void()> m_pushNow;
    QLabel *m_greeting = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_kpiValues[4] = {};
    QWidget *m_kpiRow = nullptr;
    QWidget *m_stockDifferences = nullptr;
    QLabel *m_stockDifferencesValue = nullptr;
    QWidget *m_chartCard = nullptr;
    RevenueChartWidget *m_chart = nullptr;
    QPushButton *m_newSale = nullptr;
    QPushButton *m_newInvoice = nullptr;
    QPushButton *m_products = nullptr;
    QPushButton *m_viewAll = nullptr;
    QTableView *m_lowTable = nullptr;
    QTableView *m_recentTable = nullptr;
    QStandardItemModel *m_lowModel = nullptr;
    QStandardItemModel *m_recentModel = nullptr;
    TableViewStack *m_lowStack = nullptr;
    TableViewStack *m_recentStack = nullptr;
    ButtonsDelegate *m_restock = nullptr;
    std::unique_ptr<RefreshWhenShown> m_changes;
    int m_stockAdjustLevel = 0;
};

} // namespace solvanta
