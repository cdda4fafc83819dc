// The fixed-assets register: assets with their cost, depreciation so far and
// net book value, the registration form, removal, and the month's
// depreciation run booked as one journal. Below Full Access on the chart the
// register only shows.
#include "pages/accounting/AccountingPage.h"

#include "data/VaultDatabase.h"
#include "pages/accounting/AccountingDelegates.h"
#include "pages/accounting/AccountingRows.h"
#include "pages/accounting/AccountingDialogKit.h"
#include "records/CashModules.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

namespace {

// Ties the Remove button to its rows: the delegate defines a button under this id, and assetRow
// lists the id on the rows that may show it.
constexpr int kRemoveAssetAction = 0;

// Cost less depreciation, but not below the salvage value, and a negative salvage counts as 0.
// With a cost of 120000, depreciation of 115000 and a salvage of 10000 the plain difference is
// 5000, so the result is 10000.
double netBookValue(const FixedAsset &a)
{
    return std::max(a.purchase_cost - a.accumulated_depreciation, std::max(a.salvage_value, 0.0));
}

// Builds one table row. The source is the asset's index in the dialog's list, which is how a click
// on the row finds its asset again, so the rows and that list must be refilled together. Without
// canEdit the row carries no action.
AccountingRow assetRow(const FixedAsset &a, int source, bool canEdit)
{
    const auto cell = [](const QString &text, bool right = false) {
        AccountingCell c = textCell(text);
        c.right = right;
        return c;
    };
    AccountingRow row;
    row.source = source;
    // Any method other than reducing_balance reads as straight-line. A rate of 25 gives "Reducing
    // 25.0%/yr", a life of 60 gives "Straight-Line (60m)".
    const QString method = a.method == QLatin1String("reducing_balance")
                               ? QStringLiteral("Reducing %1%/yr").arg(QString::number(a.annual_rate_percent, 'f', 1))
                               : QStringLiteral("Straight-Line (%1m)").arg(a.useful_life_months);
    // The cells follow the order of the column headings in openFixedAssetsDialog. The last one is
    // empty because the button delegate is set on that column.
    row.cells = {cell(a.asset_code),
                 cell(a.name + QStringLiteral(" (") + a.category + QLatin1Char(')')),
                 cell(method),
                 cell(accountingMoney(a.currency, a.purchase_cost), true),
                 cell(accountingMoney(a.currency, a.accumulated_depreciation), true),
                 cell(accountingMoney(a.currency, netBookValue(a)), true),
                 cell(QString())};
    row.cells[0].bold = true;
    if (canEdit) row.actions << kRemoveAssetAction;
    return row;
}

} // namespace

// Builds the register, fills it and runs it as a dialog. The dialog, the asset list and the refill
// step are locals that the click handlers capture by reference, so the handlers depend on this
// function still being inside runDialog when they fire.
void AccountingPage::openFixedAssetsDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    // Taken once as the dialog opens and used for both the button's label and the posting, so a
    // register left open past the end of a month still posts the month its button names.
    const QString month = m_vault->today().toString(QStringLiteral("yyyy-MM"));
    // Decides what is shown while the dialog is built. The handlers that change data check the
    // access again when clicked.
    const bool canEdit = level("accounting.coa") == AccessLevel::FullAccess;
    QDialog dialog(this);
    QVBoxLayout *layout =
        registerLayout(dialog, QStringLiteral("Fixed Assets & Automatic Depreciation Register"), 880, 560);
    auto *top = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Fixed Assets & Monthly Depreciation Register"), &dialog);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    top->addWidget(heading);
    top->addStretch(1);
    auto *post = new QPushButton(QStringLiteral("  Post Depreciation (") + month + QLatin1Char(')'), &dialog);
    post->setObjectName(QStringLiteral("AccentBtn"));
    post->setIcon(glyphIcon(0xF0E7, Qt::white, 13));
    top->addWidget(post);
    auto *add = new QPushButton(QStringLiteral("  + Register Asset"), &dialog);
    add->setObjectName(QStringLiteral("PrimaryBtn"));
    add->setIcon(glyphIcon(0xF067, Qt::white, 13));
    top->addWidget(add);
    layout->addLayout(top);
    auto *summary = new QLabel(&dialog);
    summary->setObjectName(QStringLiteral("AssetSummary"));
    summary->setStyleSheet(QStringLiteral("font-size: 12.5px; font-weight: 700; color: #4F46E5;"));
    layout->addWidget(summary);
    auto *model = new AccountingTableModel({QStringLiteral("Code"), QStringLiteral("Asset & Category"),
                                            QStringLiteral("Method"), QStringLiteral("Cost"),
                                            QStringLiteral("Accum. Depr."), QStringLiteral("Net Book Value"),
                                            QStringLiteral("Action")},
                                           &dialog);
    dialog.resize(1100, 600);
    // Six widths for seven columns: the action column is sized below from the width its buttons
    // need.
    QTableView *table = registerTable(&dialog, model, "AssetsTable", 42, {95, 0, 150, 140, 130, 140}, 1);
    auto *buttons =
        new AccountingRowButtonsDelegate({{kRemoveAssetAction, QStringLiteral("Remove"), 0xF2ED, QColor("#EF4444"),
                                 QStringLiteral("Remove the asset from the register"), false}},
                               table);
    // The view does not take ownership of a delegate set this way; the table given as its parent
    // is what deletes it.
    table->setItemDelegateForColumn(6, buttons);
    table->horizontalHeader()->resizeSection(6, buttons->fullWidth());
    layout->addWidget(table, 1);
    addCloseRow(dialog, layout);

    // The list behind the table's rows. Each row's source indexes into it, so it has to outlive
    // the handlers and change only together with the model.
    std::vector<FixedAsset> assets;
    // Reloads the assets, then rebuilds the rows and the totals from the same list, which keeps
    // row sources and indexes in step. It runs on opening and again after a change.
    const auto refill = [&] {
        assets = m_vault->loadFixedAssets(tenant);
        std::vector<AccountingRow> rows;
        double cost = 0, depreciated = 0, book = 0;
        for (int i = 0; i < int(assets.size()); ++i) {
            const FixedAsset &a = assets[std::size_t(i)];
            rows.push_back(assetRow(a, i, canEdit));
            cost += a.purchase_cost;
            depreciated += a.accumulated_depreciation;
            // Sums the floored values, so the total can be higher than total cost less total
            // depreciation when some asset is held at its salvage value.
            book += netBookValue(a);
        }
        model->setRows(std::move(rows));
        summary->setText(QStringLiteral("Total Asset Cost: %1   |   Accumulated Depreciation: %2   |   Current Net "
                                        "Book Value: %3")
                             .arg(money(cost), money(depreciated), money(book)));
    };
    refill();
    connect(buttons, &AccountingRowButtonsDelegate::clicked, &dialog, [&](const QModelIndex &index, int) {
        // Goes from the clicked row to the asset's index through the model. An index outside the
        // list is ignored before it can be used to read an asset. The action id goes unused, as
        // Remove is the one action a row has.
        const int source = model->sourceAt(index.row());
        if (source < 0 || source >= int(assets.size()) || !checkFullAccess("accounting.coa")) return;
        QString error;
        // On a failure the table stays as it was and the vault's reason is shown.
        if (!m_vault->deleteFixedAsset(tenant, assets[std::size_t(source)].id, &error)) {
            showToast(&dialog, QStringLiteral("Asset not removed"), error, true);
            return;
        }
        // Needed at once: the assets after the removed one move up, so the old row sources would
        // point at the wrong assets.
        refill();
    });
    // Opens the registration form on top of the register. The form is a local of this handler, and
    // its save handler captures the form's fields by reference, so they last as long as the form
    // runs.
    connect(add, &QPushButton::clicked, &dialog, [&] {
        if (!checkFullAccess("accounting.coa")) return;
        QDialog form(&dialog);
        form.setWindowTitle(QStringLiteral("Register Fixed Asset"));
        form.setMinimumWidth(460);
        auto *formLayout = new QVBoxLayout(&form);
        formLayout->setContentsMargins(22, 20, 22, 18);
        auto *fields = new QFormLayout;
        fields->setSpacing(10);
        formLayout->addLayout(fields);
        auto *name = new QLineEdit(&form);
        name->setObjectName(QStringLiteral("AssetName"));
        name->setPlaceholderText(QStringLiteral("e.g. Isuzu Delivery Van / Commercial Bakery Oven"));
        auto *category = new QComboBox(&form);
        category->addItems({QStringLiteral("Equipment & Machinery"), QStringLiteral("Vehicles & Motorcycles"),
                            QStringLiteral("IT & POS Hardware"), QStringLiteral("Furniture & Fittings")});
        auto *serial = new QLineEdit(&form);
        serial->setPlaceholderText(QStringLiteral("Optional Serial / Chassis / Tag #"));
        // Makes an amount box in the page's currency with two decimals. The spin box holds its
        // value between the lower bound given and 999999999, so the save handler needs no range
        // check of its own for the cost or the salvage.
        const auto moneyBox = [&](const char *objectName, double low, double value) {
            auto *box = new QDoubleSpinBox(&form);
            box->setObjectName(QString::fromLatin1(objectName));
            box->setRange(low, 999999999);
            box->setDecimals(2);
            box->setPrefix(m_currency + QLatin1Char(' '));
            box->setValue(value);
            return box;
        };
        // The cost cannot go below 100 and opens at 120000; the salvage may be 0 and starts there.
        QDoubleSpinBox *cost = moneyBox("AssetCost", 100, 120000);
        QDoubleSpinBox *salvage = moneyBox("AssetSalvage", 0, 0);
        auto *method = new QComboBox(&form);
        method->setObjectName(QStringLiteral("AssetMethod"));
        // The second argument is the stored key, the first is just the label. assetRow compares
        // against reducing_balance, so a changed key here must be changed there as well.
        method->addItem(QStringLiteral("Straight-Line (Equal Monthly)"), QStringLiteral("straight_line"));
        method->addItem(QStringLiteral("Reducing Balance (% per Year)"), QStringLiteral("reducing_balance"));
        auto *life = new QSpinBox(&form);
        life->setObjectName(QStringLiteral("AssetLife"));
        // From 3 months to 600, which is 50 years, starting at 5 years.
        life->setRange(3, 600);
        life->setValue(60);
        life->setSuffix(QStringLiteral(" months"));
        auto *rate = new QDoubleSpinBox(&form);
        rate->setObjectName(QStringLiteral("AssetRate"));
        rate->setRange(1, 100);
        rate->setDecimals(1);
        rate->setValue(25);
        rate->setSuffix(QStringLiteral(" % / yr"));
        fields->addRow(QStringLiteral("Asset Name *:"), name);
        fields->addRow(QStringLiteral("Asset Class:"), category);
        fields->addRow(QStringLiteral("Serial / Reg #:"), serial);
        fields->addRow(QStringLiteral("Purchase Cost *:"), cost);
        fields->addRow(QStringLiteral("Residual / Salvage:"), salvage);
        fields->addRow(QStringLiteral("Depr. Method:"), method);
        fields->addRow(QStringLiteral("Useful Life:"), life);
        fields->addRow(QStringLiteral("Annual Rate (RB):"), rate);
        auto *error = new QLabel(&form);
        error->setObjectName(QStringLiteral("DialogError"));
        error->setWordWrap(true);
        error->setStyleSheet(QStringLiteral("color: #DC2626; font-weight: 700;"));
        error->hide();
        formLayout->addWidget(error);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), &form);
        setModuleActionRole(cancel, ModuleActionRole::Dismiss);
        connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
        row->addWidget(cancel);
        auto *save = new QPushButton(QStringLiteral("Save"), &form);
        save->setObjectName(QStringLiteral("PrimaryBtn"));
        row->addWidget(save);
        formLayout->addLayout(row);
        connect(save, &QPushButton::clicked, &form, [&] {
            if (name->text().trimmed().isEmpty()) {
                form.reject();
                return;
            }
            // The life and the rate are both stored whichever method is chosen; the method key
            // tells which of them the register shows.
            FixedAsset a;
            a.name = name->text().trimmed();
            a.category = category->currentText();
            a.serial_number = serial->text().trimmed();
            // The form has no date field, so the purchase date is the vault's current day, written
            // as yyyy-MM-dd.
            a.purchase_date = m_vault->today().toString(Qt::ISODate);
            a.purchase_cost = cost->value();
            a.salvage_value = salvage->value();
            a.method = method->currentData().toString();
            a.useful_life_months = life->value();
            a.annual_rate_percent = rate->value();
            a.currency = m_currency;
            QString message;
            // No asset code is set here; the toast below reads it from the record after this call.
            // On a failure the form stays open with its entries kept, and a fixed sentence stands
            // in for an empty message.
            if (!m_vault->saveFixedAsset(tenant, a, &message)) {
                error->setText(message.isEmpty() ? QStringLiteral("The asset was not saved.") : message);
                error->show();
                return;
            }
            // The register is refilled before the form closes, so the new asset is already listed
            // when the operator is back on it.
            refill();
            showToast(&dialog, QStringLiteral("Asset Registered — ") + a.asset_code, a.name, false);
            form.accept();
        });
        runDialog(&form);
    });
    connect(post, &QPushButton::clicked, &dialog, [&] {
        if (!checkFullAccess("accounting.coa")) return;
        double total = 0;
        JournalEntry entry;
        QString error;
        // The result is a count with three cases: below 0 is a failure with its reason in error, 0
        // means no asset was left to charge for the month, and above 0 is the number of assets
        // charged, with their total and the journal entry filled in for the toast.
        const int charged = m_vault->postMonthlyDepreciation(tenant, month, &total, &entry, &error);
        // Both the register and the page behind it are reloaded before the result is looked at, so
        // they show the vault's state on a failure too.
        refill();
        refresh();
        if (charged < 0) {
            showToast(&dialog, QStringLiteral("Depreciation Not Posted"), error, true);
            return;
        }
        if (charged == 0) {
            showToast(&dialog, QStringLiteral("Already Up to Date"),
                      QStringLiteral("All active fixed assets have already been depreciated for ") + month +
                          QLatin1Char('.'),
                      false);
            return;
        }
        showToast(this, QStringLiteral("Monthly Depreciation Posted — ") + entry.entry_number,
                  QStringLiteral("%1 asset(s) depreciated (%2) to General Ledger.").arg(charged).arg(money(total)),
                  false);
    });
    // Comes last, once the buttons and the table exist, so that the whole dialog is there for it
    // to act on.
    if (!canEdit) enforceViewOnly(&dialog);
    runDialog(&dialog);
}

} // namespace solvanta
