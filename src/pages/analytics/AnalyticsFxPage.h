// "Reports & Currency": the all-time sales, tax and stock figures with their
// breakdowns, a converter over the saved exchange rates, the rate editor, the
// foreign-bill, FX bureau and referral desks, and the executive studio with
// its board pack PDF.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace solvanta {

class FlowQuestions;
class RefreshWhenShown;
struct KeptStudioReading;
struct SalesStudioFigures;
struct SalesStudioMoment;
class TableViewStack;
class VaultDatabase;

class AnalyticsFxPage : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsFxPage(VaultDatabase *vault, QWidget *parent = nullptr);
    ~AnalyticsFxPage() override;

    // Where the page's questions and dialogs go; the real dialogs unless a
    // test hands the page its own.
    void setQuestions(FlowQuestions *questions) { m_questions = questions; }

    // The 43 currencies the converter and the rate editor offer.
    static const QStringList &supportedCurrencyCodes();

    void openKpi(int kind);
    void openForeignVendorBillsFxDialog();
    void openFxBureauCounterDeskDialog();
    void openExternalReferralAgentsDialog();
    void openExecutiveBoardPackDialog();
    // Writes the board pack and returns once it is written or has failed;
    // false with the reason and nothing written without a vault or a path,
    // when the sales could not be read, on Cancel, or while another is
    // being prepared. The sales are read (unless the reading the page holds
    // is still current) and the PDF written on a worker under a progress
    // dialog, the window answering meanwhile.
    bool exportExecutiveBoardPackPdf(const QString &path, QString *error = nullptr);
    // Tests hold the studio's reading here (called on its thread once its
    // read transaction began); empty to clear.
    static void setStudioReadingHookForTests(std::function<void()> hook);

    QLabel *kpiValue(int card) const { return m_kpiValues[card]; }
    QWidget *kpiRow() const { return m_kpiRow; }
    QWidget *converterCard() const { return m_converterCard; }
    QPushButton *boardPackButton() const { return m_boardPack; }
    QPushButton *updateRateButton() const { return m_updateRate; }
    QDoubleSpinBox *amountBox() const { return m_amount; }
    QComboBox *fromBox() const { return m_from; }
    QComboBox *toBox() const { return m_to; }
    QLabel *resultLabel() const { return m_result; }
    QTableView *ratesTable() const { return m_rates; }

signals:
    void navigateRequested(const QString &pageKey);

public slots:
    void refresh();
    void recomputeFx();
    void addOrUpdateFxRate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool canRunDesks() const;
    QString baseCurrency() const;
    FlowQuestions &questions() const;
    void keepStudioReading(const SalesStudioMoment &moment, const SalesStudioFigures &figures);

    VaultDatabase *m_vault;
    FlowQuestions *m_questions = nullptr;
    QDialog *m_studio = nullptr; // the open studio, while it is open
    bool m_exporting = false;    // a board pack is being prepared
    std::shared_ptr<KeptStudioReading> m_kept; // the last reading of the sales, for the board pack
    QLabel *m_kpiValues[4] = {};
    QWidget *m_kpiRow = nullptr;
    QWidget *m_converterCard = nullptr;
    QPushButton *m_boardPack = nullptr;
    QPushButton *m_updateRate = nullptr;
    QDoubleSpinBox *m_amount = nullptr;
    QComboBox *m_from = nullptr;
    QComboBox *m_to = nullptr;
    QLabel *m_result = nullptr;
    QTableView *m_rates = nullptr;
    QStandardItemModel *m_ratesModel = nullptr;
    TableViewStack *m_ratesStack = nullptr;
    std::unique_ptr<RefreshWhenShown> m_changes;
};

} // namespace solvanta
