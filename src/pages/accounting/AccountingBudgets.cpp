// Monthly budgets against the month's actual figures: a budget per income,
// cost-of-sales and expense account, saved together, and the comparison as a
// PDF. Below Full Access on the chart the dialog only shows.
#include "pages/accounting/AccountingPage.h"

#include "data/VaultDatabase.h"
#include "pages/accounting/AccountingDialogKit.h"
#include "pages/accounting/AccountingRows.h"
#include "records/BusinessFigures.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace solvanta {

namespace {

// The wording and colour of one line's status cell, chosen together in statusOf.
struct BudgetStatus {
    QString text;
    QColor color;
};

// Signed so that a positive figure is good news for either kind of account. An actual of 120
// against a budget of 100 gives +20 for income and -20 for an expense.
double variance(const BudgetVarianceLine &l)
{
    return l.account_type == QLatin1String("Income") ? l.actual - l.budget : l.budget - l.actual;
}

// Puts a line in words with the share of its budget used. Only accounts other than income can be
// near or over a limit, since income above its target is no overspending.
BudgetStatus statusOf(const BudgetVarianceLine &l)
{
    // A budget of half a cent or less counts as none, which also keeps a zero out of the division
    // below.
    if (!(l.budget > 0.005)) return {QStringLiteral("No Budget Set"), QColor("#64748B")};
    const double used = l.actual / l.budget * 100.0;
    QString word = QStringLiteral("ON TRACK ");
    QColor color("#059669");
    if (l.account_type != QLatin1String("Income")) {
        // The cent of slack keeps rounding in the sums from reading as overspending. Against a
        // budget of 1000, an actual of 1000 is 100.0% and near the limit, 1000.02 is overspent,
        // and 899 is 89.9% and on track.
        if (l.actual > l.budget + 0.01) {
            word = QStringLiteral("OVERSPENT ");
            color = QColor("#DC2626");
        } else if (used >= 90) {
            word = QStringLiteral("NEAR LIMIT ");
            color = QColor("#D97706");
        }
    }
    return {QStringLiteral("%1 (%2%)").arg(word, QString::number(used, 'f', 1)), color};
}

} // namespace

// Builds the comparison table, fills it and runs the dialog. The handlers capture the lines, the
// boxes and the fill step by reference, so they rely on this function waiting in runDialog while
// they are in use.
void AccountingPage::openBudgetsVarianceDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    // Fixed as the dialog opens: the figures, the saving and the PDF all use this month, even if
    // the date moves on meanwhile.
    const QString month = m_vault->today().toString(QStringLiteral("yyyy-MM"));
    QDialog dialog(this);
    QVBoxLayout *layout =
        registerLayout(dialog, QStringLiteral("Monthly Budgets vs. Actuals Variance Studio — ") + month, 920, 560);
    auto *top = new QHBoxLayout;
    auto *title = new QLabel(
        QStringLiteral("Monthly Revenue Targets & Expense Budgets vs. Actuals (") + month + QLatin1Char(')'), &dialog);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    top->addWidget(title);
    top->addStretch(1);
    auto *exportButton = new QPushButton(QStringLiteral("  Export Variance PDF"), &dialog);
    exportButton->setIcon(glyphIcon(0xF1C1, QColor("#E11D48"), 13));
    // Exporting changes no budget, so the button is given the read role, unlike Save.
    setModuleActionRole(exportButton, ModuleActionRole::Read);
    top->addWidget(exportButton);
    auto *save = new QPushButton(QStringLiteral("  Save Monthly Budgets"), &dialog);
    save->setObjectName(QStringLiteral("PrimaryBtn"));
    save->setIcon(glyphIcon(0xF0C7, Qt::white, 13));
    top->addWidget(save);
    layout->addLayout(top);
    auto *table = new QTableWidget(0, 6, &dialog);
    table->setObjectName(QStringLiteral("BudgetTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Account"), QStringLiteral("Category"),
                                      QStringLiteral("Monthly Budget"), QStringLiteral("Actual (") + month + ')',
                                      QStringLiteral("Variance"), QStringLiteral("Status / % Used")});
    styleDataTable(table, 42);
    // The cells themselves cannot be typed in; the budget is edited through the spin box placed in
    // its column.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Column 0 stretches, so the widths start from column 1.
    int column = 1;
    for (int width : {100, 170, 150, 150, 170})
        table->horizontalHeader()->resizeSection(column++, width);
    dialog.resize(1160, 620);
    layout->addWidget(table, 1);
    addCloseRow(dialog, layout);

    std::vector<BudgetVarianceLine> lines;
    // Runs parallel to lines: box i holds the budget of line i. The table owns the boxes, so these
    // pointers are good only until the next fill.
    std::vector<QDoubleSpinBox *> boxes;
    // Reads the month's lines again and rebuilds the rows. Amounts typed but not saved are lost,
    // because new boxes are made from the vault's figures and replace the old ones.
    const auto fill = [&] {
        lines = m_vault->computeBudgetVariance(tenant, month);
        // Emptied before the table drops the old boxes, so no pointer to a deleted box stays in
        // the list.
        boxes.clear();
        table->setRowCount(int(lines.size()));
        for (int r = 0; r < int(lines.size()); ++r) {
            const BudgetVarianceLine &l = lines[std::size_t(r)];
            table->setItem(r, 0, new QTableWidgetItem(l.account_code + QStringLiteral(" — ") + l.account_name));
            table->setItem(r, 1, new QTableWidgetItem(l.account_type));
            auto *box = new QDoubleSpinBox(table);
            // The range is set before the value, because the spin box would cut a larger budget
            // down to its default maximum.
            box->setRange(0, 999999999);
            box->setDecimals(2);
            box->setPrefix(m_currency + QLatin1Char(' '));
            box->setValue(l.budget);
            table->setCellWidget(r, 2, box);
            boxes.push_back(box);
            table->setItem(r, 3, new QTableWidgetItem(money(l.actual)));
            const double v = variance(l);
            // The sign is written apart from the amount, so a variance of -250 shows as a minus
            // and money(250). Zero gets the plus.
            table->setItem(r, 4, new QTableWidgetItem((v >= 0 ? QStringLiteral("+ ") : QStringLiteral("- ")) +
                                                      money(std::abs(v))));
            const BudgetStatus status = statusOf(l);
            auto *item = new QTableWidgetItem(status.text);
            item->setForeground(status.color);
            QFont bold = item->font();
            bold.setWeight(QFont::Bold);
            item->setFont(bold);
            table->setItem(r, 5, item);
        }
    };
    fill();
    connect(save, &QPushButton::clicked, &dialog, [&] {
        if (!checkFullAccess("accounting.coa")) return;
        QList<QPair<QString, double>> amounts;
        // Sends the amount of each line, changed or not, matched to its account by position. The
        // second bound guards against reading past the boxes.
        for (std::size_t i = 0; i < lines.size() && i < boxes.size(); ++i)
            amounts.append({lines[i].account_code, boxes[i]->value()});
        QString error;
        // After a failure the table is not refilled, so the typed amounts stay for another try.
        if (!m_vault->saveMonthlyBudgets(tenant, month, amounts, &error)) {
            showToast(this, QStringLiteral("Budgets not saved"), error, true);
            return;
        }
        // Reading the lines again brings the variance and status columns in line with the budgets
        // just saved; typing in a box does not update them.
        fill();
        showToast(this, QStringLiteral("Monthly Budgets Saved"),
                  QStringLiteral("Updated targets & variance tracking for ") + month + QLatin1Char('.'), false);
    });
    connect(exportButton, &QPushButton::clicked, &dialog, [&] {
        const QString path = chooseSaveFile(&dialog, QStringLiteral("Export Budget vs. Actuals Variance PDF"),
                                            QStringLiteral("Budget_Variance_") + month + QStringLiteral(".pdf"),
                                            QStringLiteral("PDF Documents (*.pdf)"));
        // An empty path means no file was chosen, so the export ends without a message.
        if (path.isEmpty()) return;
        if (!exportBudgetVariancePdf(month, path)) {
            showToast(this, QStringLiteral("Variance PDF not exported"),
                      QStringLiteral("No PDF was written to %1.").arg(path), true);
            return;
        }
        showToast(this, QStringLiteral("Budget Variance PDF Exported"), path, false);
        // The finished PDF opens in the system's viewer only when m_questions is not set.
        if (!m_questions) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });
    // Relies on the access levels being ordered, with the lesser ones comparing below FullAccess.
    if (level("accounting.coa") < AccessLevel::FullAccess) enforceViewOnly(&dialog);
    runDialog(&dialog);
}

// Writes the month's comparison to filePath and shows no message itself; the caller reports the
// result. A missing vault or a blank path gives false before anything is read.
bool AccountingPage::exportBudgetVariancePdf(const QString &month, const QString &filePath)
{
    if (!m_vault || filePath.trimmed().isEmpty()) return false;
    // The saved budgets, not what the table shows unsaved.
    const std::vector<BudgetVarianceLine> lines = m_vault->computeBudgetVariance(tenantId(), month);
    QString rows;
    for (const BudgetVarianceLine &l : lines) {
        // The same threshold as in statusOf, so a line without a budget prints a dash here and is
        // not divided by zero.
        const bool budgeted = l.budget > 0.005;
        // The account texts are escaped because a character such as & or < in a name would
        // otherwise be read as markup. Passing all the texts to one arg call fills the places in a
        // single pass, so a %1 inside a name is left alone.
        rows += QStringLiteral("<tr><td>%1 — %2</td><td>%3</td><td align='right'>%4</td><td align='right'>%5</td>"
                               "<td align='right'><b>%6</b></td><td>%7</td></tr>")
                    .arg(l.account_code.toHtmlEscaped(), l.account_name.toHtmlEscaped(),
                         l.account_type.toHtmlEscaped(), QString::number(l.budget, 'f', 2),
                         QString::number(l.actual, 'f', 2), QString::number(variance(l), 'f', 2),
                         budgeted ? QString::number(l.actual / l.budget * 100.0, 'f', 1) + QLatin1Char('%')
                                  : QStringLiteral("—"));
    }
    // The rows go in together with the other texts in one arg call, as they contain percent signs
    // that a later call could take for places to fill.
    const QString html =
        QStringLiteral("<html><body style='font-family:sans-serif; padding:18px;'><h2>%1 — BUDGET VS. ACTUALS "
                       "VARIANCE REPORT (%2)</h2><table width='100%' border='1' cellspacing='0' cellpadding='6' "
                       "style='border-collapse:collapse; border-color:#CBD5E1;'><tr style='background:#F1F5F9;'>"
                       "<th>Account</th><th>Type</th><th>Budget (%3)</th><th>Actual (%3)</th><th>Variance</th>"
                       "<th>% Used</th></tr>%4</table></body></html>")
            .arg(m_vault->loadTenantProfile().name.toHtmlEscaped(), month.toHtmlEscaped(),
                 m_currency.toHtmlEscaped(), rows);
    QFont font(QStringLiteral("Inter"));
    font.setPointSize(10);
    if (!printHtmlToPdf(filePath, html, QPrinter::ScreenResolution, 10, &font)) return false;
    // Success needs both the printing to report no failure and a file to be present at the path.
    return QFileInfo::exists(filePath);
}

} // namespace solvanta
