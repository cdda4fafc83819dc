// The fleet log: fuel fill-ups, services and renewals of each vehicle, each
// booked as a paid transport expense, with the fuel efficiency since the
// vehicle's previous log. Recording needs Full Access to expenses; below it
// the log only shows.
#include "pages/accounting/AccountingPage.h"

#include "data/VaultDatabase.h"
#include "pages/accounting/AccountingDialogKit.h"
#include "records/PurchasingModules.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

// Builds the dialog on the stack and hands it to runDialog, so the fields, the table and the two
// lambdas below live no longer than this call. The refill lambda turns the stored logs into table
// rows; the click handler stores a new log, then runs refill and the page's own refresh. Without
// an open vault it returns and nothing is shown.
void AccountingPage::openFleetFuelLogsDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    // A copy, because the refresh after a recorded log can replace m_currency while the dialog is
    // still open. The cost field's prefix, the table's amounts and the currency stored with a log
    // must stay the same one.
    const QString cur = m_currency;
    QDialog dialog(this);
    QVBoxLayout *layout =
        registerLayout(dialog, QStringLiteral("Fleet, Delivery Vehicle Fuel & Service Maintenance Log (FLT)"), 950, 640);
    dialog.resize(1080, 660);
    auto *heading = new QLabel(
        QStringLiteral("Fleet Vans, Trucks & Delivery Riders — Fuel Efficiency (km/L), Servicing & Insurance Log"),
        &dialog);
    heading->setObjectName(QStringLiteral("CardTitle"));
    layout->addWidget(heading);
    QGridLayout *grid = addEntryGrid(dialog, layout, "Card");
    QWidget *panel = grid->parentWidget();
    auto *plate = new QLineEdit(panel);
    plate->setObjectName(QStringLiteral("FleetPlate"));
    plate->setPlaceholderText(QStringLiteral("Plate # (e.g. KDM 412T)"));
    auto *vehicle = new QLineEdit(panel);
    vehicle->setObjectName(QStringLiteral("FleetVehicle"));
    vehicle->setPlaceholderText(QStringLiteral("Vehicle / Bike (e.g. Isuzu NMR85 / Boxer 150)"));
    auto *driver = new QLineEdit(panel);
    driver->setObjectName(QStringLiteral("FleetDriver"));
    driver->setPlaceholderText(QStringLiteral("Driver / Rider Name"));
    auto *type = new QComboBox(panel);
    type->setObjectName(QStringLiteral("FleetLogType"));
    type->addItem(QStringLiteral("Fuel Fill-Up"), QStringLiteral("fuel"));
    type->addItem(QStringLiteral("Service / Tyres / Spares"), QStringLiteral("service"));
    type->addItem(QStringLiteral("Insurance / NTSA Inspection"), QStringLiteral("insurance_inspection"));
    auto *odometer = new QDoubleSpinBox(panel);
    odometer->setObjectName(QStringLiteral("FleetOdometer"));
    // The range comes before the value in each of these boxes: a new QDoubleSpinBox stops at 99.99
    // and would cut 45200 down to that. The cost box starts at 1, so no log can be entered with a
    // cost of zero.
    odometer->setRange(0, 9999999);
    odometer->setDecimals(0);
    odometer->setValue(45200);
    odometer->setSuffix(QStringLiteral(" km"));
    auto *litres = new QDoubleSpinBox(panel);
    litres->setObjectName(QStringLiteral("FleetLitres"));
    litres->setRange(0, 5000);
    litres->setDecimals(2);
    litres->setValue(35);
    litres->setSuffix(QStringLiteral(" L"));
    auto *cost = new QDoubleSpinBox(panel);
    cost->setObjectName(QStringLiteral("FleetCost"));
    cost->setRange(1, 99999999);
    cost->setDecimals(2);
    cost->setValue(6300);
    cost->setPrefix(cur + QLatin1Char(' '));
    auto *due = new QDateEdit(panel);
    due->setCalendarPopup(true);
    due->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
    // Three months after the vault's own today, which need not be the computer's date. addMonths
    // keeps to the end of a shorter month: 30 November gives the last day of February.
    due->setDate(m_vault->today().addMonths(3));
    auto *payment = new QComboBox(panel);
    payment->addItems({QStringLiteral("M-Pesa"), QStringLiteral("Cash"), QStringLiteral("Fuel Card")});
    // The doubled ampersand shows as a single one; a lone "&" would be taken as the mark of a
    // keyboard shortcut.
    auto *record = new QPushButton(QStringLiteral("  Record Fleet Log && Expense"), panel);
    record->setObjectName(QStringLiteral("PrimaryBtn"));
    record->setIcon(glyphIcon(0xF0D1, Qt::white, 12));
    // Puts two or three fields side by side in one grid cell, sharing its width equally. Adding
    // them to the row's layout makes the box their parent instead of the panel; a null third field
    // is passed over.
    const auto pair = [panel](QWidget *a, QWidget *b, QWidget *c = nullptr) {
        auto *box = new QWidget(panel);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (QWidget *w : {a, b, c})
            if (w) row->addWidget(w, 1);
        return box;
    };
    grid->addWidget(new QLabel(QStringLiteral("Plate #:"), panel), 0, 0);
    grid->addWidget(plate, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Vehicle / Rider:"), panel), 0, 2);
    grid->addWidget(pair(vehicle, driver), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Log Type:"), panel), 1, 0);
    grid->addWidget(type, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Odometer & Fuel:"), panel), 1, 2);
    grid->addWidget(pair(odometer, litres), 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Cost:"), panel), 2, 0);
    grid->addWidget(cost, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Next Due & Pay:"), panel), 2, 2);
    grid->addWidget(pair(due, payment, record), 2, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    auto *model = new AccountingTableModel({QStringLiteral("Log #"), QStringLiteral("Vehicle & Driver"),
                                            QStringLiteral("Type & Odometer"), QStringLiteral("Efficiency (km/L)"),
                                            QStringLiteral("Cost & Expense"), QStringLiteral("Next Renewal / Service")},
                                           &dialog);
    QTableView *table = registerTable(&dialog, model, "FleetTable", 46, {90, 0, 170, 150, 170, 150}, 1);
    // Its cells hold two lines each: the rows are taller than the kit's, so
    // both lines fit inside the cell padding.
    table->setWordWrap(true);
    // This height must leave room for two lines of text; a cell text with a third line would be
    // cut.
    table->verticalHeader()->setDefaultSectionSize(62);
    layout->addWidget(table, 1);
    addCloseRow(dialog, layout);

    static const QLocale english(QLocale::English);
    // Reads all logs again and replaces every row, so the figures of older logs follow whatever
    // the vault now gives as their previous reading. Capturing by reference holds because the
    // lambda is called only while this function runs.
    const auto refill = [&] {
        std::vector<AccountingRow> rows;
        const std::vector<FleetVehicleLog> logs = m_vault->loadFleetVehicleLogs(tenant);
        for (int i = 0; i < int(logs.size()); ++i) {
            const FleetVehicleLog &l = logs[std::size_t(i)];
            const auto cell = [](const QString &text) { return textCell(text); };
            QString who = l.plate_number;
            if (!l.vehicle_model.isEmpty()) who += QStringLiteral(" · ") + l.vehicle_model;
            if (!l.driver_name.isEmpty()) who += QStringLiteral("\nDriver: ") + l.driver_name;
            // A reading below the previous one gives 0 instead of a negative distance, and so no
            // efficiency. With 45,200 km before, 45,620 km now, 35 L and a cost of 6,300, the
            // distance is 420 km: 420 / 35 = 12.0 km/L and 6,300 / 420 = 15.0 per km. The tests on
            // litres and distance come first in the condition below, so neither division meets a
            // zero.
            const double distance = std::max(0.0, l.odometer_km - l.prev_odometer_km);
            // A vehicle's first log has nothing to measure from.
            const bool efficient = l.prev_odometer_km > 0.001 && l.fuel_litres > 0.01 && distance > 0.1 &&
                                   distance / l.fuel_litres > 0.01;
            AccountingCell efficiency;
            if (efficient) {
                efficiency.text = QStringLiteral("%1 km/L\n%2 %3/km")
                                      .arg(QString::number(distance / l.fuel_litres, 'f', 1), cur,
                                           QString::number(l.cost_amount / distance, 'f', 1));
                efficiency.bold = true;
                efficiency.color = QColor("#059669");
            } else {
                // Without an efficiency the cell still tells the fuel taken: a first fill-up of 35
                // litres shows "35.0 L", and a service, stored with 0 litres, shows a dash.
                efficiency.text = l.fuel_litres > 0.01 ? QString::number(l.fuel_litres, 'f', 1) + QStringLiteral(" L")
                                                       : QStringLiteral("—");
            }
            AccountingRow r;
            r.source = i;
            // Six cells in the order of the model's six headings; a column added to one list must
            // be added to the other. A line feed inside a text makes the second line that the
            // taller rows leave room for.
            r.cells = {cell(l.log_number),
                       cell(who),
                       cell(l.log_type.toUpper() + QLatin1Char('\n') + english.toString(l.odometer_km, 'f', 0) +
                            QStringLiteral(" km")),
                       efficiency,
                       cell(cur + QLatin1Char(' ') + english.toString(l.cost_amount, 'f', 2) + QLatin1Char('\n') +
                            l.expense_ref_number),
                       cell(l.next_due_expiry_date.isEmpty() ? QStringLiteral("—") : l.next_due_expiry_date)};
            r.cells[0].bold = true;
            rows.push_back(std::move(r));
        }
        model->setRows(std::move(rows));
    };
    refill();
    connect(record, &QPushButton::clicked, &dialog, [&] {
        // Asked again at the click although the dialog is already held to viewing for lower
        // levels: the rights can change while it stays open.
        if (!checkFullAccess("accounting.expenses")) return;
        FleetVehicleLog l;
        l.plate_number = plate->text().trimmed();
        l.vehicle_model = vehicle->text().trimmed();
        l.driver_name = driver->text().trimmed();
        l.log_type = type->currentData().toString();
        l.odometer_km = odometer->value();
        // The litres box keeps its number, 35 at the start, whichever type is chosen. Without this
        // test a tyre change would be stored with fuel and would show an efficiency of its own.
        l.fuel_litres = l.log_type == QLatin1String("fuel") ? litres->value() : 0;
        l.cost_amount = cost->value();
        l.payment_method = payment->currentText();
        l.next_due_expiry_date = due->date().toString(QStringLiteral("yyyy-MM-dd"));
        l.currency = cur;
        ExpenseBill expense;
        QString error;
        // Beyond the rights, nothing is checked here. A refusal comes back as false with its
        // reason in error; the dialog then stays open with the entries as typed, to be corrected
        // and sent again. On success the call fills in the log number and the expense reference
        // that the message below reads from l.
        if (!m_vault->recordFleetVehicleLog(tenant, l, &expense, &error)) {
            showToast(&dialog, QStringLiteral("Fleet Log Blocked"), error, true);
            return;
        }
        // First the dialog's own table, then the page behind it, whose bills and balances the
        // posted expense changes.
        refill();
        refresh();
        showToast(&dialog, QStringLiteral("Fleet Log Recorded — ") + l.log_number,
                  l.plate_number + QStringLiteral(" · Posted Expense ") + l.expense_ref_number, false);
    });
    // Comes last, when every field, button and table it has to deal with exists.
    if (level("accounting.expenses") < AccessLevel::FullAccess) enforceViewOnly(&dialog);
    runDialog(&dialog);
}

} // namespace solvanta
