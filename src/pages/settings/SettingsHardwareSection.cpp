// The till's devices: what the hardware manager has found, and which device
// takes receipts, invoices, kitchen tickets and the drawer pulse. A printer
// that is unplugged today keeps its role: only the operator changes it.
#include "pages/settings/SettingsPage.h"

#include "pages/settings/SettingsCards.h"
#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "services/hardware/DeviceUris.h"
#include "services/hardware/HardwareManager.h"
#include "services/printing/PrintAnswer.h"
#include "services/printing/ReceiptPrint.h"
#include "uikit/ComboFit.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/SharedWidgets.h"
#include "uikit/TableFit.h"
#include "vault/WriteScope.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <numeric>
#include <vector>

namespace solvanta {

namespace {

// Builds the hardware page, fills its table and device lists from the hardware manager, and stores
// the chosen roles in the hardware configuration. buildHardwareSection adds only the fixed
// choices; refreshHardwareList then supplies the devices and selects the stored ones, so the
// printer and port lists are empty until it has run. Device ids travel as the data of combo items,
// and that data, not the visible text, is what a save writes. Scans, drawer pulses and test prints
// answer later through a signal or callback. The drawer and test receipt buttons save the page
// first and act only if that succeeded.
const QString kNotDetected = QStringLiteral("(not detected) ");

// The device table's columns: each as wide as its heading and its devices
// need when the table has that room, the device's name taking what is left;
// short of room, the texts give way in proportion down to their longest
// word and wrap, the category's pill keeping its width. The rows then take
// the lines they wrap to, and the table the height of all its rows: a till
// has a few devices, and each is read whole in the scrolling page.
void fitDeviceTable(QTableWidget *table)
{
    // Setting column widths and the table's height can bring resize work back into this function;
    // the flag makes such a nested call return at once. It is cleared on the last line, so an
    // early return added between would block every later fit.
    static bool fitting = false;
    // A viewport without width has not been laid out yet. DeviceTableFit calls again when the
    // table is shown or resized.
    if (fitting || table->viewport()->width() <= 0) return;
    fitting = true;
    QHeaderView *header = table->horizontalHeader();
    const int count = table->columnCount();
    constexpr int kCellRoom = 40; // the theme's padding and the style's margins round a cell's text
    constexpr int kPillColumn = 1;
    // For each column, need is the width that shows everything on one line and least the width
    // below which a word or the heading would be cut.
    std::vector<int> need(size_t(count), 0), least(size_t(count), 0);
    for (int c = 0; c < count; ++c) {
        const int caption = headerCaptionWidth(header, c);
        // The cast is there for access: QTableView declares this method protected while its base
        // class has it public. The call is virtual, so the table's own measure still runs.
        need[size_t(c)] = std::max(caption, static_cast<const QAbstractItemView *>(table)->sizeHintForColumn(c));
        // The category is a cell widget, not item text that could wrap, so this column may not
        // shrink at all.
        if (c == kPillColumn) {
            least[size_t(c)] = need[size_t(c)];
            continue;
        }
        // Text wraps at spaces, so the longest single word in the column sets how narrow it can
        // get.
        int word = 0;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem *item = table->item(row, c);
            if (!item) continue;
            const QFontMetrics fm(item->font());
            for (const QString &part : item->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                word = std::max(word, fm.horizontalAdvance(part));
        }
        // With a longest word of 90 px and a heading of 70 px the column may shrink to 130 px,
        // which is 90 plus the cell's 40.
        least[size_t(c)] = std::max(caption, word + kCellRoom);
    }
    const int view = table->viewport()->width();
    const int wanted = std::accumulate(need.begin(), need.end(), 0);
    const int leastTotal = std::accumulate(least.begin(), least.end(), 0);
    std::vector<int> widths = need;
    // Everything fits: with 700 px needed in a view of 900, the device name gets the spare 200 on
    // top of its own need.
    if (wanted <= view) {
        widths[0] += view - wanted;
    } else {
        // Zero when even the least widths do not fit. The columns then stay at their least and the
        // table scrolls sideways.
        const int spare = std::max(0, view - leastTotal);
        // At least 1, so the division below is defined even when no column has anything to give.
        const int giving = std::max(1, wanted - leastTotal);
        // Shares the spare room by how much each column would like to grow. With 1000 px needed,
        // 600 least and a view of 800, spare is 200 and giving 400, so a column between 100 and
        // 300 gets 100 + 200 * 200 / 400 = 200. The product is taken in 64 bits so that it cannot
        // overflow an int.
        for (int c = 0; c < count; ++c)
            widths[size_t(c)] = least[size_t(c)] + int(qint64(spare) * (need[size_t(c)] - least[size_t(c)]) / giving);
        // The divisions round down, which can leave a few pixels over; the name column takes them
        // so that no gap shows at the right edge.
        widths[0] += std::max(0, view - std::accumulate(widths.begin(), widths.end(), 0));
    }
    // Sections that already have the right width are left alone, so a repeated fit does not set
    // off another round of layout.
    for (int c = 0; c < count; ++c)
        if (header->sectionSize(c) != widths[size_t(c)]) header->resizeSection(c, widths[size_t(c)]);
    // Each row as tall as its most lines, laid out in the room the theme's
    // padding leaves of each column (the view's own measure leaves the
    // padding out and gave a long name an ellipsis).
    constexpr int kRowPadding = 18; // 8 px above and below a cell's text, and its rule
    for (int row = 0; row < table->rowCount(); ++row) {
        int lines = 0;
        for (int c = 0; c < count; ++c) {
            const QTableWidgetItem *item = table->item(row, c);
            // The category column holds a widget and no item, so it is passed over here; the
            // minimum row height leaves room for its pill.
            if (!item || item->text().isEmpty()) continue;
            const QFontMetrics fm(item->font().resolve(table->font()));
            const int room = std::max(1, widths[size_t(c)] - kCellRoom);
            // Measures the wrapped text in a rectangle as wide as the cell's room and practically
            // without a bottom, so the height found is that of all the lines.
            lines = std::max(lines, fm.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, item->text()).height());
        }
        // A text 51 px high gives a row of 69 px; a single line of 17 px would give 35 and is
        // raised to 40.
        const int rowHeight = std::max(40, lines + kRowPadding);
        if (table->rowHeight(row) != rowHeight) table->setRowHeight(row, rowHeight);
    }
    int height = header->height() + 2 * table->frameWidth();
    for (int row = 0; row < table->rowCount(); ++row) height += table->rowHeight(row);
    // When the least widths exceed the view a horizontal bar appears; its height is added so that
    // it does not cover the last row.
    if (leastTotal > view) height += table->horizontalScrollBar()->sizeHint().height();
    // Never lower than 185 px, so an empty or short list still looks like a table. A header of 36
    // px, a frame of 1 px and five rows of 40 give 36 + 2 + 200 = 238.
    table->setFixedHeight(std::max(185, height));
    fitting = false;
}

// Fits the device table again whenever its room, its theme or its font
// changes (a new theme lays its rows out afresh), once the change has settled.
class DeviceTableFit : public QObject {
public:
    // A child of the table, so it is deleted with it. Two filters are needed because the room for
    // the cells changes on the viewport, while style, font and show events arrive at the table
    // itself.
    explicit DeviceTableFit(QTableWidget *table) : QObject(table), m_table(table), m_viewport(table->viewport())
    {
        table->installEventFilter(this);
        m_viewport->installEventFilter(this);
    }

protected:
    // Only watches: it returns false for each event, so the table and its viewport still handle
    // them as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // (Compared by address only: the table may be going.)
        const bool resized = watched == m_viewport && event->type() == QEvent::Resize;
        const bool restyled = watched == m_table && (event->type() == QEvent::StyleChange ||
                                                     event->type() == QEvent::FontChange || event->type() == QEvent::Show);
        // Several events in a row, as when a window is dragged wider, lead to one fit. The zero
        // timer runs it after the present event is finished, and having this object as its context
        // cancels it if the table goes first.
        if ((resized || restyled) && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                // Cleared before the fit, so a resize that the fit itself causes can ask for one
                // more pass. That pass finds the columns and rows at their right sizes and
                // settles.
                m_pending = false;
                fitDeviceTable(m_table);
            });
        }
        return false;
    }

private:
    QTableWidget *m_table;
    QObject *m_viewport;
    bool m_pending = false;
};

// The size hint follows the given number of characters and not the longest entry, so a long device
// name cannot force the card wider than its page.
QComboBox *roleCombo(QWidget *parent, int minimumChars)
{
    auto *combo = new QComboBox(parent);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(minimumChars);
    return combo;
}

// For lists with a fixed set of choices: a value the list does not know leaves the present entry
// selected, and no item is added for it as selectStoredDevice does.
void selectByData(QComboBox *combo, const QString &value)
{
    const int index = combo->findData(value);
    if (index >= 0) combo->setCurrentIndex(index);
}

// Selects the stored device; one that is not in the list now (unplugged,
// switched off) is kept as its own item so that saving leaves it as it was.
void selectStoredDevice(QComboBox *combo, const QString &stored)
{
    // Nothing stored means no choice to restore, so the list keeps the entry it stands on.
    if (stored.isEmpty()) return;
    int index = combo->findData(stored);
    if (index < 0) {
        // The prefix is only in the visible text. The data is the stored id itself, so a save
        // writes back exactly what was read, and the same printer is found under its own name once
        // it is detected again.
        combo->addItem(kNotDetected + stored, stored);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

QPushButton *hardwareButton(const QString &text, int glyph, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setIcon(glyphIcon(glyph, color, 13));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Creates the widgets and sets the modes and switches from the stored configuration; without a
// hardware manager they show that configuration's defaults. The parentless content is handed to a
// scroll area at the end, which becomes its owner.
QWidget *SettingsPage::buildHardwareSection()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(14);
    const PosHardwareConfig config = m_hardware ? m_hardware->loadConfig() : PosHardwareConfig();

    // Card one: the devices found.
    auto *devices = new QFrame(content);
    devices->setObjectName(QStringLiteral("Card"));
    auto *devicesLayout = new QVBoxLayout(devices);
    devicesLayout->setContentsMargins(24, 20, 24, 20);
    devicesLayout->setSpacing(14);
    auto *head = new QHBoxLayout;
    head->addWidget(createIconBadge(0xF02F, QStringLiteral("#0EA5E9"), 40, devices), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Plug & Play POS Peripherals (Official & Generic Chinese Models)"), devices);
    title->setObjectName(QStringLiteral("SectionTitle"));
    // This line has a second use: the scan replaces the description with its progress and then
    // with the number of devices found.
    m_hardwareStatus = new QLabel(
        QStringLiteral("Automatically detects Epson, Star, Xprinter, Rongta, POS-58/80, Money Boxes, and 2D "
                       "QR/Barcode Scanners across USB, Serial, LAN, Wi-Fi & Bluetooth."),
        devices);
    m_hardwareStatus->setObjectName(QStringLiteral("Muted"));
    m_hardwareStatus->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(m_hardwareStatus);
    head->addLayout(titles, 1);
    devicesLayout->addLayout(head);

    auto *buttons = new QHBoxLayout;
    m_autoDetect = hardwareButton(QStringLiteral("  Auto-Detect Devices"), 0xF021, Qt::white, devices);
    m_autoDetect->setObjectName(QStringLiteral("PrimaryBtn"));
    m_addNetworkDevice = hardwareButton(QStringLiteral("  Add Network / Wi-Fi IP"), 0xF1EB, QColor(0x0E, 0xA5, 0xE9),
                                        devices);
    m_openMoneyBox = hardwareButton(QStringLiteral("  Open Money Box"), 0xF51E, QColor(0x10, 0xB9, 0x81), devices);
    m_testReceipt = hardwareButton(QStringLiteral("  Test Receipt"), 0xF543, QColor(0x4F, 0x46, 0xE5), devices);
    connect(m_autoDetect, &QPushButton::clicked, this, &SettingsPage::onAutoDetectDevicesClicked);
    connect(m_addNetworkDevice, &QPushButton::clicked, this, &SettingsPage::onAddNetworkDeviceClicked);
    connect(m_openMoneyBox, &QPushButton::clicked, this, &SettingsPage::onOpenMoneyBoxClicked);
    connect(m_testReceipt, &QPushButton::clicked, this, &SettingsPage::onTestReceiptClicked);
    for (QPushButton *button : {m_autoDetect, m_addNetworkDevice, m_openMoneyBox, m_testReceipt})
        buttons->addWidget(button);
    buttons->addStretch(1);
    devicesLayout->addLayout(buttons);

    // Starts without rows; refreshHardwareList sets their number and contents from the manager's
    // list.
    m_deviceTable = new QTableWidget(0, 5, devices);
    m_deviceTable->setHorizontalHeaderLabels({QStringLiteral("Detected Device"), QStringLiteral("Category"),
                                              QStringLiteral("Connection"), QStringLiteral("Model / Chipset"),
                                              QStringLiteral("Address / Port")});
    styleDataTable(m_deviceTable, 40);
    m_deviceTable->setMinimumHeight(185);
    m_deviceTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The columns as wide as what they hold where the card has room; on a
    // laptop the texts wrap and the rows grow, so every device reads whole.
    for (int column = 0; column < 5; ++column)
        m_deviceTable->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
    m_deviceTable->setWordWrap(true);
    // The same 40 px that fitDeviceTable uses as its lowest row. A larger minimum here would
    // overrule the heights the fit works out.
    m_deviceTable->verticalHeader()->setMinimumSectionSize(40);
    m_deviceTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed); // the rows are sized by the fit
    new DeviceTableFit(m_deviceTable);
    devicesLayout->addWidget(m_deviceTable);
    layout->addWidget(devices);

    // Card two: the roles.
    auto *roles = new QFrame(content);
    roles->setObjectName(QStringLiteral("Card"));
    auto *rolesLayout = new QVBoxLayout(roles);
    rolesLayout->setContentsMargins(22, 18, 22, 18);
    rolesLayout->setSpacing(12);
    auto *rolesTitle = new QLabel(QStringLiteral("Assign Devices to System Functions"), roles);
    rolesTitle->setObjectName(QStringLiteral("SectionTitle"));
    rolesLayout->addWidget(rolesTitle);

    // Left empty here. Their entries depend on the devices found, so refreshHardwareList adds and
    // selects them, and it clears whatever they held before.
    m_receiptPrinter = roleCombo(roles, 20);
    m_invoicePrinter = roleCombo(roles, 20);
    m_kitchenPrinter = roleCombo(roles, 20);
    m_scannerMode = roleCombo(roles, 20);
    // The configuration stores the data, such as "hid_auto". The wording shown to the operator can
    // change freely, but a changed data value would no longer match what is already stored.
    m_scannerMode->addItem(
        QStringLiteral("Automatic Plug & Play (All USB, Bluetooth & 2.4GHz Wireless Scanners)"), QStringLiteral("hid_auto"));
    m_scannerMode->addItem(QStringLiteral("Disabled"), QStringLiteral("disabled"));
    selectByData(m_scannerMode, config.scanner_mode);
    m_drawerMode = roleCombo(roles, 20);
    m_drawerMode->addItem(QStringLiteral("Connected to Counter Receipt Printer (RJ11 Pin 2 & Pin 5)"),
                          QStringLiteral("printer_rj11"));
    m_drawerMode->addItem(QStringLiteral("Direct USB / Serial RS-232 Money Box Trigger"), QStringLiteral("direct_port"));
    m_drawerMode->addItem(QStringLiteral("Network / Wi-Fi ESC/POS Drawer Port (IP:9100)"),
                          QStringLiteral("network_escpos"));
    m_drawerMode->addItem(QStringLiteral("No Cash Drawer / Disabled"), QStringLiteral("disabled"));
    selectByData(m_drawerMode, config.cash_drawer_mode);
    m_drawerPort = roleCombo(roles, 18);
    // Editable so that an address can be typed for a drawer the scan did not find.
    // shownDrawerAddress later tells a typed text from a chosen entry.
    m_drawerPort->setEditable(true);

    m_autoPrint = new ModernToggle(QStringLiteral("Print receipt automatically when POS sale completes"), roles);
    m_autoPrint->setChecked(config.auto_print_pos_receipt);
    m_autoCut = new ModernToggle(QStringLiteral("Send automatic paper-cutter command (ESC/POS GS V)"), roles);
    m_autoCut->setChecked(config.auto_cut_receipt);
    m_openOnCash = new ModernToggle(QStringLiteral("Automatically pop open Money Box on every Cash sale"), roles);
    m_openOnCash->setChecked(config.auto_open_on_cash);

    // One field under the other, each combo as wide as its longest entry (all
    // as wide as the widest); on a narrow card a label goes above its field.
    auto *form = new QFormLayout;
    form->setHorizontalSpacing(22);
    form->setVerticalSpacing(10);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const auto place = [form, roles](const QString &label, QWidget *control) {
        // A buddy label would read an "&" in the name as a shortcut marker and
        // hide it: such a name is shown as written, its field is its row's.
        auto *text = new QLabel(label, roles);
        if (!label.contains(QLatin1Char('&'))) text->setBuddy(control);
        form->addRow(text, control);
    };
    place(QStringLiteral("Counter Receipt Printer:"), m_receiptPrinter);
    place(QStringLiteral("Invoices & Reports Printer:"), m_invoicePrinter);
    place(QStringLiteral("Kitchen / Order Printer:"), m_kitchenPrinter);
    place(QStringLiteral("QR & Barcode Scanner:"), m_scannerMode);
    place(QStringLiteral("POS Money Box Connection:"), m_drawerMode);
    place(QStringLiteral("Direct Drawer Port / IP:"), m_drawerPort);
    // Only these two lists are complete at this point. The lists with devices are fitted in
    // refreshHardwareList, after each refill.
    for (QComboBox *combo : {m_scannerMode, m_drawerMode}) fitComboToEntries(combo);
    auto *formRow = new QHBoxLayout;
    formRow->addLayout(form);
    formRow->addStretch(1);
    rolesLayout->addLayout(formRow);
    for (ModernToggle *toggle : {m_autoPrint, m_autoCut, m_openOnCash}) rolesLayout->addWidget(toggle);
    layout->addWidget(roles);
    layout->addStretch(1);

    // Bound to the manager's signal and not to the button, so a scan started from another place
    // refreshes this page as well.
    if (m_hardware)
        connect(m_hardware, &HardwareManager::discoveryFinished, this, &SettingsPage::onHardwareDiscoveryFinished);
    return wrapInSettingsScroll(content, m_sectionHost);
}

// Rebuilds the table and the four device lists from nothing each time. The selections are taken
// from the stored configuration, not from what stood in the lists before. Without a built section
// there is no table and it returns at once.
void SettingsPage::refreshHardwareList()
{
    if (!m_deviceTable) return;
    const PosHardwareConfig config = m_hardware ? m_hardware->loadConfig() : PosHardwareConfig();
    const PosHardwareDeviceList list = m_hardware ? m_hardware->devices() : PosHardwareDeviceList();

    // The rows have to exist before items and pills are put into them. Setting a smaller number
    // also removes the rows of devices that have gone.
    m_deviceTable->setRowCount(int(list.size()));
    // Each printer list starts with a fixed entry, so it always has a valid choice even when no
    // printer was found.
    m_receiptPrinter->clear();
    m_receiptPrinter->addItem(QStringLiteral("Automatic (Prefer Detected Thermal / Default Printer)"),
                              QStringLiteral("auto"));
    m_invoicePrinter->clear();
    m_invoicePrinter->addItem(QStringLiteral("Automatic (System Default A4 / PDF Dialog)"), QStringLiteral("auto"));
    m_kitchenPrinter->clear();
    m_kitchenPrinter->addItem(QStringLiteral("Disabled (No Separate Kitchen Printer)"), QStringLiteral("disabled"));
    m_drawerPort->clear();

    for (int row = 0; row < int(list.size()); ++row) {
        const PosHardwareDevice &device = list[size_t(row)];
        auto *name = new QTableWidgetItem(device.name);
        QFont bold = name->font();
        bold.setWeight(QFont::DemiBold);
        name->setFont(bold);
        m_deviceTable->setItem(row, 0, name);
        // The starting values stand for a scanner, so a category that matches none of the names
        // below is labelled as one too. An office printer changes the label and keeps this colour.
        QString pill = QStringLiteral("QR / Barcode Scanner");
        QString color = QStringLiteral("#6366F1");
        if (device.category == QLatin1String("thermal_printer")) {
            pill = QStringLiteral("Thermal Printer");
            color = QStringLiteral("#0EA5E9");
        } else if (device.category == QLatin1String("office_printer")) {
            pill = QStringLiteral("Office / A4 Printer");
        } else if (device.category == QLatin1String("cash_drawer")) {
            pill = QStringLiteral("POS Money Box");
            color = QStringLiteral("#10B981");
        }
        // Placed as a widget without a table item behind it, which is why fitDeviceTable treats
        // this column on its own.
        m_deviceTable->setCellWidget(
            row, 1, createStatusPill(pill, color, QStringLiteral("rgba(14,165,233,0.12)"), 0, m_deviceTable));
        m_deviceTable->setItem(row, 2, new QTableWidgetItem(device.transport));
        m_deviceTable->setItem(row, 3, new QTableWidgetItem(device.brand));
        m_deviceTable->setItem(row, 4, new QTableWidgetItem(device.address));

        // Thermal and office printers are offered for all three roles; which kind suits a role is
        // left to the operator. Drawers and scanners are not listed as printers.
        if (device.category == QLatin1String("thermal_printer") || device.category == QLatin1String("office_printer")) {
            const QString text = QStringLiteral("[%1] %2").arg(device.transport, device.name);
            for (QComboBox *combo : {m_receiptPrinter, m_invoicePrinter, m_kitchenPrinter})
                combo->addItem(text, device.id);
        }
        // The test goes by the id and not by the category, so a printer with a direct address can
        // be chosen as a drawer port too.
        if (isDirectDeviceUri(device.id))
            m_drawerPort->addItem(QStringLiteral("%1 (%2)").arg(device.name, device.address), device.id);
    }

    // Has to follow the loop. Run earlier, it would not find connected devices in the lists and
    // would add them as not detected.
    selectStoredDevice(m_receiptPrinter, config.receipt_printer_uri);
    selectStoredDevice(m_invoicePrinter, config.invoice_printer_uri);
    selectStoredDevice(m_kitchenPrinter, config.kitchen_printer_uri);
    // With no port stored the field shows none as chosen, even when the scan found some; otherwise
    // the first one found could be saved as if it had been picked.
    if (config.cash_drawer_uri.isEmpty())
        m_drawerPort->setCurrentIndex(-1);
    else
        selectStoredDevice(m_drawerPort, config.cash_drawer_uri);
    // Comes after the selections, because an entry added for an undetected device counts towards
    // the width as well.
    for (QComboBox *combo : {m_receiptPrinter, m_invoicePrinter, m_kitchenPrinter, m_drawerPort})
        fitComboToEntries(combo);
    // Called directly because new cell contents alone raise none of the events DeviceTableFit
    // watches.
    fitDeviceTable(m_deviceTable);
}

QString SettingsPage::shownDrawerAddress() const
{
    // An item's text stands for its address; anything else is what was typed.
    const QString shown = m_drawerPort->currentText();
    const int index = m_drawerPort->currentIndex();
    if (index >= 0 && m_drawerPort->itemText(index) == shown) return m_drawerPort->itemData(index).toString();
    return shown.trimmed();
}

// Stores through the hardware manager and not through the scope it is handed. The manager must
// exist; error may be null. Starting from the loaded configuration keeps the settings that have no
// field on this page.
bool SettingsPage::writeHardwareSection(WriteScope &, QString *error)
{
    PosHardwareConfig config = m_hardware->loadConfig();
    // This combo belongs to the business section, so the paper size is stored even when the
    // hardware section was never opened. The business section has to be built by then.
    config.receipt_paper_width = m_paperSize->currentData().toString();
    // The roles are stored as shown; unbuilt, they stay as stored.
    if (!sectionBuilt(HardwareSection)) {
        if (m_hardware->saveConfig(config)) return true;
        if (error) *error = QStringLiteral("the device roles could not be stored.");
        return false;
    }
    // A list without a current entry gives an empty text; the receipt role is then stored as
    // "auto", so it is never left blank.
    const QString receipt = m_receiptPrinter->currentData().toString();
    config.receipt_printer_uri = receipt.isEmpty() ? QStringLiteral("auto") : receipt;
    config.auto_print_pos_receipt = m_autoPrint->isChecked();
    config.auto_cut_receipt = m_autoCut->isChecked();
    // Entries marked as not detected carry their original id as data, so an unplugged printer
    // keeps its role through this save.
    config.invoice_printer_uri = m_invoicePrinter->currentData().toString();
    config.kitchen_printer_uri = m_kitchenPrinter->currentData().toString();
    config.cash_drawer_mode = m_drawerMode->currentData().toString();
    config.cash_drawer_uri = shownDrawerAddress();
    config.auto_open_on_cash = m_openOnCash->isChecked();
    config.scanner_mode = m_scannerMode->currentData().toString();
    if (m_hardware->saveConfig(config)) return true;
    if (error) *error = QStringLiteral("the device roles could not be stored.");
    return false;
}

// Starts the scan and returns; the devices appear when onHardwareDiscoveryFinished is called. The
// progress text is set first so that it cannot overwrite the result.
void SettingsPage::onAutoDetectDevicesClicked()
{
    if (!m_hardware || !canEdit(QStringLiteral("settings.hardware"), QStringLiteral("Searching for devices"))) return;
    m_hardwareStatus->setText(
        QStringLiteral("Scanning USB, OS Spooler, Serial COM/ttyUSB, Bluetooth, and Wi-Fi/LAN subnet (port 9100)..."));
    m_hardware->scanAllAsync(true);
}

// The number is used only for the message. The rows come from the manager's own list, read again
// by refreshHardwareList.
void SettingsPage::onHardwareDiscoveryFinished(int totalFound)
{
    m_hardwareStatus->setText(
        QStringLiteral("Detected %1 ready POS peripheral channel(s) across USB, OS, Serial, Bluetooth & Network.")
            .arg(totalFound));
    refreshHardwareList();
}

void SettingsPage::onAddNetworkDeviceClicked()
{
    if (!m_hardware || !canEdit(QStringLiteral("settings.hardware"), QStringLiteral("Adding a network device")))
        return;
    const std::optional<QString> typed =
        questions().askText(this, QStringLiteral("Add Network / Wi-Fi Thermal Printer or Drawer"),
                            QStringLiteral("Enter Printer IP (and optional port, default 9100 — e.g. "
                                           "192.168.1.200:9100):"),
                            QStringLiteral("192.168.1.200:9100"));
    // A cancelled question gives no value at all, a confirmed blank one gives only spaces; both
    // end here without adding a device.
    if (!typed || typed->trimmed().isEmpty()) return;
    const QString address = typed->trimmed();
    // Registered as a thermal printer whatever was typed, which is what puts it into the printer
    // lists. No scan runs here, so no signal follows and the list has to be refreshed by hand.
    m_hardware->addManualDevice(address, QStringLiteral("thermal_printer"), QString());
    refreshHardwareList();
    showToast(this, QStringLiteral("Network device added"), address, false);
}

void SettingsPage::onOpenMoneyBoxClicked()
{
    if (!m_hardware || !canEdit(QStringLiteral("settings.hardware"), QStringLiteral("Opening the money box"))) return;
    // A pulse still out answers for this press too: nothing more is sent.
    if (m_hardware->handKickOut()) return;
    // The drawer mode and port on screen are the ones tried.
    saveBusinessAndAppSettings();
    if (!m_lastSaveOk) return; // the save's warning says why; nothing was tried
    // On the print worker, as the till's drawer goes; the answer comes back here.
    QPointer<SettingsPage> self(this);
    // The answer may arrive after the page has been closed. The lambda therefore holds a QPointer,
    // which turns null when the page is destroyed, and checks it before touching any member.
    m_hardware->openCashDrawerByHand(this, [self](bool opened, const QString &status) {
        if (!self) return;
        self->m_lastHardwareStatus = status;
        showToast(self, opened ? QStringLiteral("Money Box Triggered") : QStringLiteral("Money Box Status"), status,
                  !opened);
    });
}

// Saves first, so the printer, paper size and cutter setting on screen are the ones tested. Unlike
// the other buttons it goes on without a hardware manager and passes a null print queue.
void SettingsPage::onTestReceiptClicked()
{
    if (!canEdit(QStringLiteral("settings.hardware"), QStringLiteral("Printing a test receipt"))) return;
    saveBusinessAndAppSettings();
    if (!m_lastSaveOk) return;
    // A made-up sale held only in memory: this method hands it to the printer and does not store
    // it as a document.
    FinancialDocument doc;
    doc.doc_type = QStringLiteral("receipt");
    doc.doc_number = QStringLiteral("TEST-001");
    doc.status = QStringLiteral("paid");
    if (m_vault && m_vault->isOpen()) doc.currency = m_vault->loadTenantProfile().base_currency;
    doc.customer_name = QStringLiteral("Hardware Diagnostic Test");
    doc.payment_method = QStringLiteral("Cash");
    doc.created_at = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // The totals are written out and not calculated, so they have to agree with the line below: 1
    // x 100.00 at 16 % gives 16.00 tax and 116.00 in all. Change the figures together.
    doc.subtotal = 100.0;
    doc.tax_total = 16.0;
    doc.discount_amt = 0.0;
    doc.grand_total = 116.0;
    DocumentLineItem line;
    line.name = QStringLiteral("POS Thermal & QR Alignment Check");
    line.unit = QStringLiteral("pcs");
    line.qty = 1.0;
    line.unit_price = 100.0;
    line.discount_percent = 0.0;
    line.tax_rate = 16.0;
    doc.line_items.append(line);
    // On the print worker, as a sale's receipt goes; the answer comes back here.
    QPointer<SettingsPage> self(this);
    printReceiptBeside(m_hardware ? m_hardware->printQueue() : nullptr, this, m_vault, m_hardware, doc, true, true,
                       [self](bool printed, const QString &status) {
                           if (!self) return;
                           self->m_lastHardwareStatus = status;
                           // A success without a status text gets a standard sentence, so the
                           // toast is never blank. A failure is worded by sayPrintOutcome instead.
                           if (printed)
                               showToast(self, QStringLiteral("Test Receipt Sent"),
                                         status.isEmpty() ? QStringLiteral("Diagnostic receipt printed.") : status,
                                         false);
                           else
                               sayPrintOutcome(self, QStringLiteral("Test receipt"), false, status);
                       });
}

} // namespace solvanta
