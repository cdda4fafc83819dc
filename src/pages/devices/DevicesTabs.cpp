// The capture, cameras, IoT and displays tabs of the devices page.
#include "pages/devices/DevicesPage.h"

#include "data/VaultDatabase.h"
#include "pages/devices/DisplayWindows.h"
#include "pages/devices/QueueTicketsModel.h"
#include "services/hardware/HardwareManager.h"
#include "services/lan/LanCaptures.h"
#include "services/lan/LanDevices.h"
#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanPairing.h"
#include "services/lan/LanQueue.h"
#include "services/lan/LanSyncServer.h"
#include "uikit/FlowLayout.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"
#include "uikit/codes/QrEncoder.h"

#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

namespace {

// Makes a push button with a small tinted glyph and a hand cursor. The parent owns it. Nothing is
// connected here, so a button that the caller leaves unconnected does nothing when pressed.
QPushButton *iconButton(int glyph, const QString &color, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(glyphIcon(glyph, QColor(color), 12), text, parent);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Puts the buttons of one table row into a single widget, because setCellWidget takes one widget
// per cell. Callers may create the buttons without a parent: they become children of the cell here
// and are deleted with it. The caller must place the returned widget, which comes from
// fitButtonRow, while cellOut hands back the inner cell.
QWidget *actionCell(QWidget *table, const QList<QPushButton *> &buttons, QWidget **cellOut = nullptr)
{
    auto *cell = new QWidget(table);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    for (QPushButton *b : buttons) {
        b->setParent(cell);
        // A name the caller has set is kept. In the screens table "Window" has no name and becomes
        // TableActionBtn, while "Fullscreen" keeps PrimaryBtn, so a style sheet that selects by
        // object name can tell them apart.
        b->setObjectName(b->objectName().isEmpty() ? QStringLiteral("TableActionBtn") : b->objectName());
        row->addWidget(b);
    }
    if (cellOut) *cellOut = cell;
    return fitButtonRow(cell);
}

// "Cancel" and the dialog's main action, right-aligned under its form; the
// caller connects the action.
QPushButton *addDialogButtons(QDialog &dialog, QVBoxLayout *layout, const QString &actionText)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    auto *action = new QPushButton(actionText, &dialog);
    action->setObjectName(QStringLiteral("PrimaryBtn"));
    buttons->addWidget(cancel);
    buttons->addWidget(action);
    layout->addLayout(buttons);
    // Cancel ends exec() with Rejected, and the callers then return without a refresh or a toast.
    // The action button does not close the dialog by itself: the caller's handler must call
    // accept(), which lets a refused save leave the dialog open with its entries intact.
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return action;
}

// Item data roles for tables whose row button is painted by a delegate instead of being a widget.
// The first tells the delegate whether the row offers the button, the second carries the id the
// click handler acts on. The IoT table sets both on its last column, and its handler must read the
// same role that refreshIotTab writes.
constexpr int kRowActionRole = Qt::UserRole + 11;
constexpr int kRowIdRole = Qt::UserRole + 12;

// The height of a table that shows its header and `rows` rows of the height
// it was styled with.
int tableHeightForRows(QTableView *table, int rows)
{
    // Call this after styleDataTable, since it reads the row height from the vertical header at
    // the time of the call. With a row height of 48 and two rows the result is the header height
    // plus 96 plus the frame on both edges. The larger of the header's minimum and hint is used,
    // so a header given a minimum height is not cut short.
    const QHeaderView *header = table->horizontalHeader();
    const int headerHeight = std::max(header->minimumHeight(), header->sizeHint().height());
    return headerHeight + rows * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth();
}

// Builds an endpoint URL with its key as the query, so path "/api/lan/iot/anpr" and token "abc"
// end in "/api/lan/iot/anpr?key=abc". The token is inserted without URL encoding and must hold
// only characters a query can carry. The three values go into one arg() call, so a percent
// sequence inside one of them is not replaced by the next.
QString withKey(const QString &base, const QString &path, const QString &token)
{
    return QStringLiteral("%1%2?key=%3").arg(base, path, token);
}

} // namespace

// ---------------------------------------------------------------- capture

QWidget *DevicesEcosystemPage::buildCaptureTab()
{
    // The cards and the captures under them keep their heights; the page
    // scrolls the tab on a short screen.
    auto *page = new QWidget(this);
    // Builds the widgets once and stores pointers to those that refreshCaptureTab fills later. The
    // link field, the QR label and the table are empty until that refresh runs, and it uses them
    // without a null check, so this must run first.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(14);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(14);
    // createDeviceCard returns the card and hands its inner layout back through the last argument.
    // The content goes into that layout, while the card itself is what the tab's row lays out.
    QVBoxLayout *one = nullptr;
    auto *phone = createDeviceCard(QStringLiteral("Scan QR with Any Phone Camera (or Solvanta Mobile App)"),
                                   QStringLiteral("Snap vehicle number plates, National IDs/Passports, supplier receipts, or "
                                                  "barcodes from your phone — fields autofill automatically in any open "
                                                  "Solvanta Desk form!"),
                                   page, &one);
    auto *qrRow = new QHBoxLayout;
    qrRow->setSpacing(16);
    m_companionQrLabel = new QLabel(phone);
    m_companionQrLabel->setObjectName(QStringLiteral("CompanionQr"));
    // The fixed square ties in with refreshCaptureTab, which scales the code to 166 pixels: 180
    // less 6 of padding and 1 of border on both sides. Change the size, the padding or the border
    // here and that number must change with them.
    m_companionQrLabel->setFixedSize(180, 180);
    m_companionQrLabel->setAlignment(Qt::AlignCenter);
    m_companionQrLabel->setStyleSheet(QStringLiteral("QLabel { background: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 12px; padding: 6px; }"));
    qrRow->addWidget(m_companionQrLabel);
    auto *col = new QVBoxLayout;
    col->setSpacing(8);
    col->addWidget(new QLabel(QStringLiteral("Zero-Install Phone Companion LAN Link:"), phone));
    m_companionLinkEdit = new QLineEdit(phone);
    m_companionLinkEdit->setReadOnly(true);
    m_companionLinkEdit->setMinimumHeight(36);
    col->addWidget(m_companionLinkEdit);
    auto *linkRow = new QHBoxLayout;
    auto *copy = iconButton(61637, QStringLiteral("#2563EB"), QStringLiteral("  Copy Link"), phone);
    auto *open = iconButton(61612, QStringLiteral("#059669"), QStringLiteral("  Test in Browser"), phone);
    linkRow->addWidget(copy);
    linkRow->addWidget(open);
    linkRow->addStretch();
    col->addLayout(linkRow);
    // The test buttons continue on a second line where the card is narrow.
    auto *tests = new QWidget(phone);
    tests->setObjectName(QStringLiteral("TransparentWrap"));
    auto *testRow = new FlowLayout(tests, 6, 6);
    auto *plate = iconButton(61488, QStringLiteral("#0EA5E9"), QStringLiteral("  Test Plate Snap"), tests);
    auto *id = iconButton(62146, QStringLiteral("#8B5CF6"), QStringLiteral("  Test ID Snap"), tests);
    auto *receipt = iconButton(62787, QStringLiteral("#10B981"), QStringLiteral("  Test Receipt Snap"), tests);
    // These three buttons store a capture when pressed. "Copy Link" and "Test in Browser" change
    // no data and are left out of the list.
    m_captureWriteButtons = {plate, id, receipt};
    testRow->addWidget(plate);
    testRow->addWidget(id);
    testRow->addWidget(receipt);
    col->addWidget(tests);
    qrRow->addLayout(col, 1);
    one->addLayout(qrRow);
    cards->addWidget(phone, 3);

    QVBoxLayout *two = nullptr;
    auto *scanners = createDeviceCard(QStringLiteral("Zero-Config Barcode & QR Scanners"),
                                      QStringLiteral("USB HID & Bluetooth barcode/QR scanners work automatically anywhere in "
                                                     "Solvanta Desk — no driver setup required."),
                                      page, &two);
    m_scannerTestEdit = new QLineEdit(scanners);
    m_scannerTestEdit->setObjectName(QStringLiteral("ScannerTest"));
    m_scannerTestEdit->setPlaceholderText(QStringLiteral("Scan any Barcode, QR, or National ID MRZ here to test & autofill..."));
    m_scannerTestEdit->setMinimumHeight(38);
    m_scannerTestEdit->setClearButtonEnabled(true);
    addLineEditGlyph(m_scannerTestEdit, 61482, QColor(QStringLiteral("#2563EB")));
    two->addWidget(m_scannerTestEdit);
    auto *detect = iconButton(61671, QStringLiteral("#D97706"), QStringLiteral("  Auto-Detect Connected USB / Serial Scanners"), scanners);
    two->addWidget(detect);
    two->addStretch();
    cards->addWidget(scanners, 2);
    layout->addLayout(cards);

    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Recent Smart Captures (Phone, Camera ANPR, ID & Barcode)"), page);
    title->setObjectName(QStringLiteral("CardTitle"));
    titleRow->addWidget(title);
    titleRow->addStretch();
    layout->addLayout(titleRow);
    m_capturesTable = new QTableWidget(0, 5, page);
    m_capturesTable->setObjectName(QStringLiteral("CapturesTable"));
    m_capturesTable->setHorizontalHeaderLabels({QStringLiteral("TIME"), QStringLiteral("TYPE"), QStringLiteral("SOURCE DEVICE"),
                                                QStringLiteral("EXTRACTED DATA (AUTOFILL)"), QStringLiteral("ACTIONS")});
    styleDataTable(m_capturesTable, 48);
    // The extracted data gets the spare width because its text is the longest and least
    // predictable. The other columns follow their content, which Qt measures.
    for (int c = 0; c < 5; ++c)
        m_capturesTable->horizontalHeader()->setSectionResizeMode(c, c == 3 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    // Room for two rows keeps the table usable when the cards above take most of the height. It
    // has to follow styleDataTable, because the height is worked out from the row size set there.
    m_capturesTable->setMinimumHeight(tableHeightForRows(m_capturesTable, 2));
    layout->addWidget(m_capturesTable, 1);

    // The handler reads the field when it is clicked, not when it is connected, so it copies the
    // link that the latest refresh put there.
    connect(copy, &QPushButton::clicked, this, [this]() {
        copyText(m_companionLinkEdit->text(), QStringLiteral("Companion Link Copied"),
                 QStringLiteral("Open on any phone connected to the same Wi-Fi."));
    });
    connect(open, &QPushButton::clicked, this, [this]() { QDesktopServices::openUrl(QUrl(m_companionLinkEdit->text())); });
    // The test buttons send fixed sample texts through storeTestCapture, so they exercise parsing,
    // storage, the table and the autofill signal without a phone or a camera. Each passes its own
    // type string, which is the type the capture is built with.
    connect(plate, &QPushButton::clicked, this, [this]() {
        storeTestCapture(QStringLiteral("plate"), QStringLiteral("Vehicle detected: KDK 482P"), QStringLiteral("Test ANPR Snap"));
    });
    connect(id, &QPushButton::clicked, this, [this]() {
        storeTestCapture(QStringLiteral("id_card"),
                         QStringLiteral("FULL NAMES: AMINA WANJIRU ODHIAMBO\nID NUMBER: 32145678\nDATE OF BIRTH: 1992-04-17\n"
                                        "SEX: FEMALE\nPHONE: 0712345678"),
                         QStringLiteral("Test Phone ID Snap"));
    });
    connect(receipt, &QPushButton::clicked, this, [this]() {
        storeTestCapture(QStringLiteral("receipt"),
                         QStringLiteral("NAIVAS SUPERMARKET\nPIN: P051234567Q\nM-Pesa Ref QK7A2B9XYZ\nTOTAL KES 3,450.00"),
                         QStringLiteral("Test Phone Receipt Snap"));
    });
    // Return is the trigger because a scanner that acts as a keyboard commonly ends a code with
    // it. Typing a code by hand and pressing Return takes the same path.
    connect(m_scannerTestEdit, &QLineEdit::returnPressed, this, &DevicesEcosystemPage::onScannerTestEntered);
    connect(detect, &QPushButton::clicked, this, [this]() {
        // The hardware manager is held by a QPointer, which turns null when the object is
        // destroyed, so it is tested at the time of the click.
        if (m_hardware) m_hardware->scanAllAsync(false);
        showToast(this, QStringLiteral("Scanning Hardware"),
                  QStringLiteral("Probing USB, Bluetooth HID, and Serial barcode scanners..."), false);
    });
    return page;
}

// Stores one capture and offers it to the open form: the text is turned into a record, the record
// is appended to the vault, the table is reloaded, and the signal is emitted with that same
// record. The row is therefore stored even if no form takes the autofill.
void DevicesEcosystemPage::storeTestCapture(const QString &type, const QString &text, const QString &source)
{
    // mayWrite comes last because it shows a warning when it refuses. With no open vault the
    // method ends before it, so the user sees no permission warning for something that could not
    // have been stored anyway.
    if (!m_vault || !m_vault->isOpen() || !mayWrite(CaptureTab)) return;
    const CaptureEventRecord capture = buildCaptureEvent(m_vault, type, text, QJsonObject(), QString(), source);
    appendCapture(m_vault, capture);
    refreshCaptureTab();
    emit smartCaptureAutofillRequested(capture);
}

// Takes one scan from the test field, decides its type from the text alone, and then follows the
// same steps as storeTestCapture: store, reload, emit. The differences are the guessed type and
// the clearing of the field.
void DevicesEcosystemPage::onScannerTestEntered()
{
    const QString text = m_scannerTestEdit->text().trimmed();
    // An empty field is tested before the permission, so pressing Return in a blank field does
    // nothing at all and raises no warning.
    if (text.isEmpty() || !m_vault || !m_vault->isOpen() || !mayWrite(CaptureTab)) return;
    QString type = QStringLiteral("barcode");
    // The order of the tests decides the type. Text with "<<", the filler used in machine-readable
    // zones of identity documents, or with "ID" becomes id_card, and no plate is looked for.
    // Otherwise a text in which extractNumberPlate finds something becomes plate, and the rest
    // stays barcode. The "ID" test is case-sensitive, so "id" alone does not match.
    if (text.contains(QLatin1String("<<")) || text.contains(QLatin1String("ID"))) type = QStringLiteral("id_card");
    else if (!extractNumberPlate(text).isEmpty()) type = QStringLiteral("plate");
    const CaptureEventRecord capture = buildCaptureEvent(m_vault, type, text, QJsonObject(), QString(), QStringLiteral("USB/HID Scanner"));
    appendCapture(m_vault, capture);
    // The field is emptied only after the capture is appended, ready for the next scan. A scan
    // refused by mayWrite returns earlier and leaves its text in the field.
    m_scannerTestEdit->clear();
    refreshCaptureTab();
    emit smartCaptureAutofillRequested(capture);
}

// Brings the link, the QR code and the captures table up to date with the vault. The link is
// written on each run because the address or port can change while the captures stay the same; the
// two costly parts, drawing the code and filling the table, are skipped when their input has not
// changed.
void DevicesEcosystemPage::refreshCaptureTab()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString link = companionPageUrl(m_vault, hostPort(), lanAddresses());
    m_companionLinkEdit->setText(link);
    if (link == m_qrLink && !link.isEmpty()) {
        // The same link draws the same code.
    } else if (!link.isEmpty()) {
        const QImage qr = renderQrImage(encodeQrText(link, 1), 460, QColor(QStringLiteral("#0F172A")), Qt::white, 3);
        // The code is drawn large and then scaled down smoothly to the 166 pixels left inside the
        // 180 pixel label, after 7 pixels of padding and border on both sides.
        m_companionQrLabel->setPixmap(QPixmap::fromImage(qr.scaled(166, 166, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        m_qrLink = link;
    } else {
        m_companionQrLabel->setPixmap(QPixmap());
    }
    std::vector<CaptureEventRecord> captures = loadRecentCaptures(m_vault);
    // The flag marks that the table has been filled at least once. The stored copy starts empty,
    // so comparing the rows alone could not tell "never filled" from "filled with no captures".
    if (m_capturesShown && captures == m_shownCaptures) return;
    m_capturesShown = true;
    m_shownCaptures = captures;
    m_capturesTable->setRowCount(int(captures.size()));
    for (int r = 0; r < int(captures.size()); ++r) {
        const CaptureEventRecord &c = captures[size_t(r)];
        // Takes eight characters from position 11, which for "yyyy-MM-dd HH:mm:ss" is the time:
        // ten characters of date and one separator are skipped. A shorter text gives a shorter or
        // empty cell, not an error, because mid() clips to the string.
        m_capturesTable->setItem(r, 0, new QTableWidgetItem(c.created_at.mid(11, 8)));
        m_capturesTable->setItem(r, 1, new QTableWidgetItem(c.capture_type.toUpper()));
        m_capturesTable->setItem(r, 2, new QTableWidgetItem(c.source_device));
        const QString fields = QString::fromUtf8(QJsonDocument(c.parsed_fields).toJson(QJsonDocument::Compact));
        // An object without fields is written as "{}" in compact JSON. Such a capture shows its
        // raw text instead, so the row still tells the user what was read.
        m_capturesTable->setItem(r, 3, new QTableWidgetItem(fields.isEmpty() || fields == QLatin1String("{}") ? c.raw_text : fields));
        auto *autofill = new QPushButton(QStringLiteral("Autofill"));
        // The record is captured by value. The reference c points into a local vector that is gone
        // when the method returns, long before the button can be clicked.
        connect(autofill, &QPushButton::clicked, this, [this, c]() { emit smartCaptureAutofillRequested(c); });
        // The table takes ownership of the cell widget. Setting a new one on a later refresh
        // disposes of the old cell along with its button and its connection.
        m_capturesTable->setCellWidget(r, 4, actionCell(m_capturesTable, {autofill}));
    }
}

// ---------------------------------------------------------------- cameras

QWidget *DevicesEcosystemPage::buildCamerasTab()
{
    // Builds the toolbar, the cameras table and the preview card. As with the other tabs, the
    // table and the webhook field stay empty until refreshCamerasTab fills them. The preview
    // labels are written by previewCameraSnapshot and not by the refresh, so a refresh does not
    // wipe a snapshot that is on show.
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(12);
    auto *tools = new QHBoxLayout;
    m_scanCamerasButton = iconButton(61442, QStringLiteral("#0EA5E9"), QStringLiteral("  Zero-Config Scan Cameras"), page);
    tools->addWidget(m_scanCamerasButton);
    m_addCameraButton = new QPushButton(glyphIcon(61543, Qt::white, 12), QStringLiteral("  + Add IP / RTSP / USB Camera"), page);
    m_addCameraButton->setObjectName(QStringLiteral("PrimaryBtn"));
    tools->addWidget(m_addCameraButton);
    tools->addSpacing(8);
    tools->addWidget(new QLabel(QStringLiteral("ANPR Webhook:"), page));
    m_anprWebhookEdit = new QLineEdit(page);
    m_anprWebhookEdit->setReadOnly(true);
    m_anprWebhookEdit->setMinimumHeight(36);
    m_anprWebhookEdit->setToolTip(QStringLiteral("Point Hikvision, Dahua, Axis, or generic ANPR camera HTTP webhooks to this URL"));
    tools->addWidget(m_anprWebhookEdit, 1);
    auto *copy = iconButton(61637, QStringLiteral("#2563EB"), QStringLiteral("  Copy ANPR Webhook"), page);
    tools->addWidget(copy);
    layout->addLayout(tools);

    auto *split = new QSplitter(Qt::Horizontal, page);
    m_camerasTable = new QTableWidget(0, 6, split);
    m_camerasTable->setObjectName(QStringLiteral("CamerasTable"));
    m_camerasTable->setHorizontalHeaderLabels({QStringLiteral("CAMERA"), QStringLiteral("ROLE"), QStringLiteral("PROTOCOL"),
                                               QStringLiteral("ENDPOINT / URL"), QStringLiteral("LAST PLATE"), QStringLiteral("ACTIONS")});
    styleDataTable(m_camerasTable, 48);
    // Widths in pixels by column, where 0 means "take what is left". The five set widths add up to
    // 660, and the endpoint column gets the rest because URLs are the longest values. The user can
    // drag the set columns. The array must keep one entry for each of the six columns.
    const int widths[] = {170, 100, 110, 0, 110, 170};
    for (int c = 0; c < 6; ++c) {
        m_camerasTable->horizontalHeader()->setSectionResizeMode(c, widths[c] == 0 ? QHeaderView::Stretch : QHeaderView::Interactive);
        if (widths[c] > 0) m_camerasTable->setColumnWidth(c, widths[c]);
    }
    split->addWidget(m_camerasTable);
    QVBoxLayout *preview = nullptr;
    auto *card = createDeviceCard(QStringLiteral("Live Camera Snapshot Preview"),
                                  QStringLiteral("Click 'Preview' on any HTTP snapshot camera to inspect live feed."), split, &preview);
    m_snapshotPreviewLabel = new QLabel(QStringLiteral("No camera selected yet.\nAdd an HTTP snapshot or RTSP camera\nto monitor your premises or gate."), card);
    m_snapshotPreviewLabel->setObjectName(QStringLiteral("SnapshotPreview"));
    m_snapshotPreviewLabel->setAlignment(Qt::AlignCenter);
    // previewCameraSnapshot scales images to the size of this label, so the minimum is also the
    // smallest area a snapshot is fitted into.
    m_snapshotPreviewLabel->setMinimumSize(300, 220);
    m_snapshotPreviewLabel->setStyleSheet(QStringLiteral("QLabel { background: #0F172A; color: #94A3B8; border-radius: 12px; font-size: 12.5px; font-weight: 600; }"));
    preview->addWidget(m_snapshotPreviewLabel, 1);
    m_snapshotCaptionLabel = new QLabel(card);
    m_snapshotCaptionLabel->setObjectName(QStringLiteral("Caption"));
    m_snapshotCaptionLabel->setWordWrap(true);
    preview->addWidget(m_snapshotCaptionLabel);
    split->addWidget(card);
    // The table and the preview card share extra width 3 to 2. The splitter still lets the user
    // move the border between them.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    connect(m_scanCamerasButton, &QPushButton::clicked, this, &DevicesEcosystemPage::onScanCamerasClicked);
    connect(m_addCameraButton, &QPushButton::clicked, this, &DevicesEcosystemPage::openAddCameraDialog);
    connect(copy, &QPushButton::clicked, this, [this]() {
        copyText(m_anprWebhookEdit->text(), QStringLiteral("ANPR Webhook Copied"),
                 QStringLiteral("Configure this endpoint on your gate ANPR camera."));
    });
    return page;
}

// Refreshes the webhook URL first and the table second. The URL sits before the early return
// because the host's address, port or pairing token can change while the camera rows do not.
void DevicesEcosystemPage::refreshCamerasTab()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString base = primaryLanUrl(hostPort(), lanAddresses());
    // A camera gets the device key: it opens the plate and reading routes only.
    m_anprWebhookEdit->setText(withKey(base, QStringLiteral("/api/lan/iot/anpr"),
                                       lanScopedKey(m_vault->monitorPairingToken(), LanKeyScope::Device)));
    // Level 2 is Full Access. Any lower level gives the same table without "Remove", which is why
    // the level is reduced to yes or no before it is compared and stored.
    const bool full = level(CamerasTab) == 2;
    const std::vector<EdgeCameraRecord> cameras = loadCameras(m_vault);
    // The table is left alone only if both the rows and the write access match what it shows. A
    // change of permission with unchanged cameras must still rebuild it, to add or drop the
    // "Remove" buttons. The stored level starts at -1, which matches neither 0 nor 1, so the first
    // refresh fills the table even when there are no cameras.
    if (m_shownCamerasLevel == int(full) && cameras == m_shownCameras) return;
    m_shownCamerasLevel = int(full);
    m_shownCameras = cameras;
    m_camerasTable->setRowCount(int(cameras.size()));
    for (int r = 0; r < int(cameras.size()); ++r) {
        const EdgeCameraRecord &c = cameras[size_t(r)];
        m_camerasTable->setItem(r, 0, new QTableWidgetItem(c.name));
        m_camerasTable->setItem(r, 1, new QTableWidgetItem(c.role));
        m_camerasTable->setItem(r, 2, new QTableWidgetItem(c.protocol));
        m_camerasTable->setItem(r, 3, new QTableWidgetItem(c.url));
        m_camerasTable->setItem(r, 4, new QTableWidgetItem(c.last_plate.isEmpty() ? QStringLiteral("—") : c.last_plate));
        QList<QPushButton *> buttons;
        auto *preview = new QPushButton(QStringLiteral("Preview"));
        // Preview works on a copy of the record as it was when the row was filled. It needs no
        // write access, so the button is present at lower levels too.
        connect(preview, &QPushButton::clicked, this, [this, c]() { previewCameraSnapshot(c); });
        buttons << preview;
        if (full) {
            auto *remove = new QPushButton(QStringLiteral("Remove"));
            // The id is copied out for the handler. The refresh that follows a removal replaces
            // the row's widgets, and the vector behind c no longer exists by the time of a click.
            const QString id = c.id;
            connect(remove, &QPushButton::clicked, this, [this, id]() {
                // The button exists only at Full Access, but the permission may have been lowered
                // since the row was drawn, so it is asked again before the camera is removed.
                if (!mayWrite(CamerasTab)) return;
                removeCamera(m_vault, id);
                refreshCamerasTab();
            });
            buttons << remove;
        }
        m_camerasTable->setCellWidget(r, 5, actionCell(m_camerasTable, buttons));
    }
}

// Stores the cameras found on this machine whose URL is not stored yet. With three found and one
// of them known, two are added and the toast says 2. When none are new, the toast points to adding
// a camera by hand instead.
void DevicesEcosystemPage::onScanCamerasClicked()
{
    if (!m_vault || !m_vault->isOpen() || !mayWrite(CamerasTab)) return;
    const std::vector<EdgeCameraRecord> found = discoverLocalCameras(m_vault, m_deviceRoot);
    const std::vector<EdgeCameraRecord> known = loadCameras(m_vault);
    int added = 0;
    for (const EdgeCameraRecord &f : found) {
        // The URL identifies a camera here. A known one is skipped before upsertCamera, so the
        // scan does not write the discovered name and role to the stored camera again. The
        // comparison uses the list loaded before the loop and is exact, so a difference in letter
        // case counts as another camera.
        if (std::any_of(known.begin(), known.end(), [&](const EdgeCameraRecord &k) { return k.url == f.url; })) continue;
        upsertCamera(m_vault, f);
        ++added;
    }
    refreshCamerasTab();
    showToast(this, QStringLiteral("Camera Discovery Complete"),
              added > 0 ? QStringLiteral("Discovered and added %1 camera device(s).").arg(added)
                        : QStringLiteral("No new local USB cameras found. Add any IP/RTSP camera with '+ Add Camera'."),
              false);
}

// Asks for a camera and stores it. The dialog lives on the stack and runs modally, so the handler
// can hold its fields by reference: it can run only while exec() is in progress and the fields
// still exist. Nothing outside the dialog changes until it has been accepted.
void DevicesEcosystemPage::openAddCameraDialog()
{
    if (!m_vault || !m_vault->isOpen() || !mayWrite(CamerasTab)) return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("AddCameraDialog"));
    dialog.setWindowTitle(QStringLiteral("Add IP / RTSP / USB Camera"));
    dialog.setMinimumWidth(480);
    auto *v = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    auto *name = new QLineEdit(&dialog);
    name->setObjectName(QStringLiteral("CameraName"));
    name->setPlaceholderText(QStringLiteral("e.g. Main Gate ANPR Camera"));
    auto *role = new QComboBox(&dialog);
    role->setObjectName(QStringLiteral("CameraRole"));
    // The visible text is for the user and the second argument is what gets stored. Rewording a
    // label is harmless, while changing a data value changes what new records hold compared with
    // those already in the vault.
    role->addItem(QStringLiteral("Gate ANPR (Vehicle Plates)"), QStringLiteral("anpr_gate"));
    role->addItem(QStringLiteral("POS Counter Monitor"), QStringLiteral("pos_counter"));
    role->addItem(QStringLiteral("Car Wash Bay Monitor"), QStringLiteral("car_wash"));
    role->addItem(QStringLiteral("Warehouse / Stockroom"), QStringLiteral("warehouse"));
    role->addItem(QStringLiteral("Main Entrance"), QStringLiteral("entrance"));
    auto *protocol = new QComboBox(&dialog);
    protocol->setObjectName(QStringLiteral("CameraProtocol"));
    protocol->addItem(QStringLiteral("HTTP Snapshot (JPG)"), QStringLiteral("http_snapshot"));
    protocol->addItem(QStringLiteral("RTSP Stream (ONVIF)"), QStringLiteral("rtsp"));
    protocol->addItem(QStringLiteral("USB / Local Webcam"), QStringLiteral("usb_webcam"));
    auto *url = new QLineEdit(&dialog);
    url->setObjectName(QStringLiteral("CameraUrl"));
    url->setPlaceholderText(QStringLiteral("e.g. http://192.168.1.50/ISAPI/Streaming/channels/1/picture or rtsp://..."));
    form->addRow(QStringLiteral("Camera Name *:"), name);
    form->addRow(QStringLiteral("Purpose / Role:"), role);
    form->addRow(QStringLiteral("Protocol:"), protocol);
    form->addRow(QStringLiteral("URL / Device Path *:"), url);
    v->addLayout(form);
    auto *save = addDialogButtons(dialog, v, QStringLiteral("  Save Camera"));
    connect(save, &QPushButton::clicked, &dialog, [&]() {
        // Names and URLs made only of spaces count as missing. Returning without accept() keeps
        // the dialog open, so the user can complete the entries already made.
        if (name->text().trimmed().isEmpty() || url->text().trimmed().isEmpty()) {
            showToast(&dialog, QStringLiteral("Required Fields"), QStringLiteral("Please enter Camera Name and Endpoint URL."), true);
            return;
        }
        // The permission is checked a second time because the dialog can stay open for as long as
        // the user likes, and the access granted when it opened may have changed by then.
        if (!mayWrite(CamerasTab)) return;
        EdgeCameraRecord record;
        record.name = name->text().trimmed();
        record.role = role->currentData().toString();
        record.protocol = protocol->currentData().toString();
        record.url = url->text().trimmed();
        // Swapping the "T" between date and time for a space changes one character for another, so
        // the positions of the parts in the text stay the same.
        record.last_seen = edgeTimestamp(m_vault).replace(QLatin1Char('T'), QLatin1Char(' '));
        record.is_online = true;
        upsertCamera(m_vault, record);
        dialog.accept();
    });
    // Cancel and closing the window both end here, with nothing stored and nothing to refresh.
    if (dialog.exec() != QDialog::Accepted) return;
    refreshCamerasTab();
    showToast(this, QStringLiteral("Camera Added"), QStringLiteral("Camera registered for live monitoring & ANPR."), false);
}

// Shows one picture from a camera with an HTTP address, or a text about the camera for any other
// kind. Fetching is asynchronous: the method returns once the request is sent, and the labels are
// filled when the reply finishes. It is a single picture, so a newer one takes another click.
void DevicesEcosystemPage::previewCameraSnapshot(const EdgeCameraRecord &camera)
{
    if (!m_snapshotPreviewLabel || !m_snapshotCaptionLabel) return;
    const QString lower = camera.url.trimmed().toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))) {
        m_snapshotPreviewLabel->setText(
            QStringLiteral("Device: %1\nProtocol: %2\nEndpoint: %3\n\n(Use an HTTP snapshot URL for in-app JPEG preview,\n"
                           "or point camera ANPR webhook to our LAN endpoint.)")
                .arg(camera.name, camera.protocol, camera.url));
        m_snapshotCaptionLabel->setText(QStringLiteral("Last Plate: ") +
                                        (camera.last_plate.isEmpty() ? QStringLiteral("None yet") : camera.last_plate));
        return;
    }
    m_snapshotPreviewLabel->setText(QStringLiteral("Fetching live snapshot from\n") + camera.name + QStringLiteral("..."));
    QNetworkRequest request(QUrl(camera.url.trimmed()));
    // The transfer is aborted after 5000 ms without progress. A camera that is switched off then
    // ends in the error branch, and the "Fetching" text does not stay up for good.
    request.setTransferTimeout(5000);
    QNetworkReply *reply = m_network->get(request);
    QPointer<DevicesEcosystemPage> self(this);
    // The page is the context object, so Qt drops the connection if the page is destroyed before
    // the reply arrives and the labels are not touched afterwards. The camera is captured by value
    // because the row that held the original may have been rebuilt in the meantime.
    connect(reply, &QNetworkReply::finished, this, [this, reply, camera]() {
        // Deleting the reply is scheduled first, so the early returns below cannot leak it.
        // deleteLater waits for the event loop, which keeps the reply readable for the rest of
        // this handler.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            m_snapshotPreviewLabel->setText(QStringLiteral("Could not fetch snapshot:\n") + reply->errorString());
            m_snapshotCaptionLabel->setText(QStringLiteral("Endpoint: ") + camera.url);
            return;
        }
        QImage image;
        // An answer without a network error need not be a picture: a login page also arrives
        // successfully. The image format is detected from the bytes, so the content type sent by
        // the camera plays no part.
        if (!image.loadFromData(reply->readAll())) {
            m_snapshotPreviewLabel->setText(QStringLiteral("Connected, but response was not a JPEG/PNG snapshot."));
            return;
        }
        // The picture is fitted into the label without distortion. A 1920 by 1080 image in a 300
        // by 220 label is limited by the width and becomes 300 by about 169.
        m_snapshotPreviewLabel->setPixmap(QPixmap::fromImage(
            image.scaled(m_snapshotPreviewLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        m_snapshotCaptionLabel->setText(QStringLiteral("Live Snapshot · ") + camera.name + QStringLiteral(" · ") +
                                        QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    });
}

// ---------------------------------------------------------------- IoT

namespace {

// The two looks of the alert counter. buildIotTab starts with the green one, and refreshIotTab
// picks one of them by whether any listed sensor is in alert.
const QString kGreenPill = QStringLiteral("QLabel { background: rgba(16,185,129,0.14); color: #059669; border-radius: 10px; "
                                          "padding: 6px 12px; font-size: 12.5px; font-weight: 800; }");
const QString kRedPill = QStringLiteral("QLabel { background: rgba(239,68,68,0.16); color: #DC2626; border-radius: 10px; "
                                        "padding: 6px 12px; font-size: 12.5px; font-weight: 800; }");

} // namespace

// Builds the alert counter, the API field and the sensor table. Unlike the camera and capture
// tables, the row button here is painted by one delegate for the whole column, so the click
// handler learns its row from the index it is given and not from a captured record.
QWidget *DevicesEcosystemPage::buildIotTab()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(12);
    auto *tools = new QHBoxLayout;
    m_iotAlertsLabel = new QLabel(QStringLiteral("0 Active Alerts"), page);
    m_iotAlertsLabel->setObjectName(QStringLiteral("IotAlerts"));
    m_iotAlertsLabel->setStyleSheet(kGreenPill);
    tools->addWidget(m_iotAlertsLabel);
    tools->addWidget(new QLabel(QStringLiteral("Zero-Config IoT Push API:"), page));
    m_iotApiUrlEdit = new QLineEdit(page);
    m_iotApiUrlEdit->setReadOnly(true);
    m_iotApiUrlEdit->setMinimumHeight(36);
    tools->addWidget(m_iotApiUrlEdit, 1);
    auto *copy = iconButton(61637, QStringLiteral("#2563EB"), QStringLiteral("  Copy API URL"), page);
    tools->addWidget(copy);
    m_addSensorButton = new QPushButton(glyphIcon(61543, Qt::white, 12), QStringLiteral("  + Add / Simulate Sensor"), page);
    m_addSensorButton->setObjectName(QStringLiteral("PrimaryBtn"));
    tools->addWidget(m_addSensorButton);
    layout->addLayout(tools);
    auto *caption = new QLabel(QStringLiteral(
        "Zero-Config Auto-Registration: Any IoT sensor posting {\"device_id\":\"FRIDGE-01\",\"name\":\"Vaccine Fridge\","
        "\"sensor_type\":\"temperature\",\"value\":4.2,\"unit\":\"°C\",\"min_threshold\":2,\"max_threshold\":8} appears "
        "automatically below and streams live into the Owner's Solvanta Desk Mobile App."), page);
    caption->setObjectName(QStringLiteral("Caption"));
    caption->setWordWrap(true);
    layout->addWidget(caption);
    m_iotTable = new QTableWidget(0, 7, page);
    m_iotTable->setObjectName(QStringLiteral("IotTable"));
    m_iotTable->setHorizontalHeaderLabels({QStringLiteral("SENSOR ID"), QStringLiteral("NAME"), QStringLiteral("TYPE"),
                                           QStringLiteral("LIVE READING"), QStringLiteral("SAFE RANGE"),
                                           QStringLiteral("STATUS / ALERT"), QStringLiteral("ACTIONS")});
    styleDataTable(m_iotTable, 48);
    // Fixed widths: measuring hundreds of rows on every reading is what made the tab slow.
    const int widths[] = {130, 0, 110, 130, 150, 0};
    for (int c = 0; c < 6; ++c) {
        m_iotTable->horizontalHeader()->setSectionResizeMode(c, widths[c] == 0 ? QHeaderView::Stretch : QHeaderView::Interactive);
        if (widths[c] > 0) m_iotTable->setColumnWidth(c, widths[c]);
    }
    auto *remove = new RowButtonDelegate(QStringLiteral("Remove"), kRowActionRole, m_iotTable);
    m_iotTable->setItemDelegateForColumn(6, remove);
    m_iotTable->setColumnWidth(6, 120);
    m_iotTable->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Fixed);
    connect(remove, &RowButtonDelegate::clicked, this, [this](const QModelIndex &index) {
        if (!mayWrite(IotTab)) return;
        // The device id comes from the clicked cell itself. It has to be read before the refresh,
        // which replaces the table's items and may leave the index pointing at another row or at
        // none.
        removeIotSensor(m_vault, index.data(kRowIdRole).toString());
        refreshIotTab();
    });
    layout->addWidget(m_iotTable, 1);
    connect(copy, &QPushButton::clicked, this, [this]() {
        copyText(m_iotApiUrlEdit->text(), QStringLiteral("IoT API Endpoint Copied"),
                 QStringLiteral("Any ESP32, MQTT bridge, cold-chain sensor, scale, or tank gauge can POST JSON here."));
    });
    connect(m_addSensorButton, &QPushButton::clicked, this, &DevicesEcosystemPage::openIotSensorDialog);
    return page;
}

// Refreshes the push URL, then the rows, then the alert counter. The counter is worked out from
// the same rows that fill the table, so skipping both when the sensors and the access are
// unchanged leaves them in agreement.
void DevicesEcosystemPage::refreshIotTab()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString base = primaryLanUrl(hostPort(), lanAddresses());
    m_iotApiUrlEdit->setText(withKey(base, QStringLiteral("/api/lan/iot/reading"),
                                     lanScopedKey(m_vault->monitorPairingToken(), LanKeyScope::Device)));
    const bool full = level(IotTab) == 2;
    const std::vector<IotSensorRecord> sensors = loadIotSensors(m_vault);
    // Works like the check in refreshCamerasTab: the starting level of -1 forces the first fill,
    // and a change of access rebuilds the rows so that "Remove" appears or goes.
    if (m_shownSensorsLevel == int(full) && sensors == m_shownSensors) return;
    m_shownSensorsLevel = int(full);
    m_shownSensors = sensors;
    m_iotTable->setRowCount(int(sensors.size()));
    int alerts = 0;
    for (int r = 0; r < int(sensors.size()); ++r) {
        const IotSensorRecord &s = sensors[size_t(r)];
        m_iotTable->setItem(r, 0, new QTableWidgetItem(s.device_id));
        m_iotTable->setItem(r, 1, new QTableWidgetItem(s.name));
        m_iotTable->setItem(r, 2, new QTableWidgetItem(s.sensor_type));
        // Readings are shown with two decimals and thresholds with one, so 4.5 °C reads "4.50 °C".
        // Both texts go through one arg() call, so a percent sign in the unit is not taken for a
        // placeholder.
        m_iotTable->setItem(r, 3, new QTableWidgetItem(QStringLiteral("%1 %2").arg(QString::number(s.value, 'f', 2), s.unit)));
        // Thresholds near a million in size stand for "no limit". One real limit is enough to show
        // a range: 2 and 8 give "2.0 .. 8.0 °C", whereas -999999 and 999999, the ends of the
        // dialog's spin boxes, give "No threshold".
        const bool ranged = s.min_threshold > -999000 || s.max_threshold < 999000;
        m_iotTable->setItem(r, 4, new QTableWidgetItem(
                                      ranged ? QStringLiteral("%1 .. %2 %3")
                                                   .arg(QString::number(s.min_threshold, 'f', 1),
                                                        QString::number(s.max_threshold, 'f', 1), s.unit)
                                             : QStringLiteral("No threshold")));
        // The alert is taken from the record as stored and is not worked out here from the value
        // and the thresholds. A sensor in its normal state shows the time part of last_seen
        // instead of a message.
        auto *status = new QTableWidgetItem(s.alert_active ? QStringLiteral("ALERT: ") + s.alert_message
                                                           : QStringLiteral("Normal · ") + s.last_seen.mid(11, 8));
        status->setForeground(QColor(s.alert_active ? "#DC2626" : "#059669"));
        m_iotTable->setItem(r, 5, status);
        if (s.alert_active) ++alerts;
        // "Remove" is painted by the column's delegate: hundreds of sensors cost no widgets.
        auto *action = new QTableWidgetItem;
        // The delegate column gets plain data: whether the row offers "Remove", and which sensor
        // it would remove. The flag only governs what is offered; the click handler still asks
        // mayWrite.
        action->setData(kRowActionRole, full);
        action->setData(kRowIdRole, s.device_id);
        m_iotTable->setItem(r, 6, action);
    }
    // With no alerts the label turns green, and that includes an empty table, as the count then
    // stays at 0.
    m_iotAlertsLabel->setText(alerts > 0 ? QStringLiteral("%1 Active Alert(s)").arg(alerts) : QStringLiteral("All Sensors Normal"));
    m_iotAlertsLabel->setStyleSheet(alerts > 0 ? kRedPill : kGreenPill);
}

// Stores a reading typed by hand, which is also how a sensor gets into the table without hardware.
// The fields start with a complete vaccine fridge example, so pressing the button right away
// already gives a row.
void DevicesEcosystemPage::openIotSensorDialog()
{
    if (!m_vault || !m_vault->isOpen() || !mayWrite(IotTab)) return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SensorDialog"));
    dialog.setWindowTitle(QStringLiteral("Add / Simulate IoT Sensor Reading"));
    dialog.setMinimumWidth(460);
    auto *v = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    auto *id = new QLineEdit(QStringLiteral("FRIDGE-01"), &dialog);
    auto *name = new QLineEdit(QStringLiteral("Cold-Chain Vaccine Fridge"), &dialog);
    auto *type = new QComboBox(&dialog);
    type->setObjectName(QStringLiteral("SensorType"));
    type->addItems({QStringLiteral("temperature"), QStringLiteral("weight_scale"), QStringLiteral("fuel_tank"),
                    QStringLiteral("power_meter"), QStringLiteral("gate_counter"), QStringLiteral("bay_sensor"),
                    QStringLiteral("humidity")});
    auto spin = [&](double value) {
        auto *s = new QDoubleSpinBox(&dialog);
        // The range has to be set before the value. A new spin box allows 0 to 99.99 and clamps
        // what it is given, so a larger or negative starting value would be changed without
        // notice. The ends of this range lie beyond the 999000 mark at which refreshIotTab treats
        // a threshold as absent.
        s->setRange(-999999, 999999);
        s->setDecimals(2);
        s->setValue(value);
        return s;
    };
    auto *reading = spin(4.5);
    auto *unit = new QLineEdit(QStringLiteral("°C"), &dialog);
    auto *min = spin(2);
    auto *max = spin(8);
    form->addRow(QStringLiteral("Sensor ID *:"), id);
    form->addRow(QStringLiteral("Display Name:"), name);
    form->addRow(QStringLiteral("Sensor Type:"), type);
    form->addRow(QStringLiteral("Current Reading:"), reading);
    form->addRow(QStringLiteral("Unit:"), unit);
    form->addRow(QStringLiteral("Min Safe Alert:"), min);
    form->addRow(QStringLiteral("Max Safe Alert:"), max);
    v->addLayout(form);
    auto *push = addDialogButtons(dialog, v, QStringLiteral("  Push Reading"));
    connect(push, &QPushButton::clicked, &dialog, [&]() {
        // Asked again at the moment of storing, because access may have changed while the dialog
        // was open. A refusal leaves the dialog and its values in place.
        if (!mayWrite(IotTab)) return;
        ingestIotReading(m_vault, id->text().trimmed(), name->text().trimmed(), type->currentText(), unit->text().trimmed(),
                         reading->value(), min->value(), max->value(), QStringLiteral("127.0.0.1"), true);
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted) return;
    refreshIotTab();
    showToast(this, QStringLiteral("IoT Reading Saved"), QStringLiteral("Telemetry updated and ready for Mobile Live Monitor."), false);
}

// ---------------------------------------------------------------- displays

void DevicesEcosystemPage::addDisplayUrlRow(QGridLayout *grid, int row, const QString &label, QLineEdit **fieldOut)
{
    // The new widgets take the widget on which the grid is installed as their parent. The grid
    // must therefore already belong to a widget, as it does in buildDisplaysTab; a loose grid
    // would give a null parent.
    auto *parent = grid->parentWidget();
    grid->addWidget(new QLabel(label, parent), row, 0);
    auto *field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setMinimumHeight(34);
    grid->addWidget(field, row, 1);
    auto *copy = new QPushButton(QStringLiteral("Copy"), parent);
    auto *open = new QPushButton(QStringLiteral("Open"), parent);
    grid->addWidget(copy, row, 2);
    grid->addWidget(open, row, 3);
    // The handlers hold the field and read its text on each click, so they use the URL that the
    // latest refreshDisplaysTab wrote. The label is copied by value because the caller passes a
    // temporary.
    connect(copy, &QPushButton::clicked, this, [this, field, label]() {
        copyText(field->text(), label + QStringLiteral(" Copied"),
                 QStringLiteral("Open this URL on any Smart TV or tablet browser on the same Wi-Fi."));
    });
    connect(open, &QPushButton::clicked, this, [field]() { QDesktopServices::openUrl(QUrl(field->text(), QUrl::TolerantMode)); });
    *fieldOut = field;
}

// Builds three blocks: the screens with their URLs, the desk that runs the queue, and the tickets.
// It must run before refreshDisplaysTab, which fills all three without checking the pointers. The
// handlers connected here end in methods that reload the tab, so the blocks do not update each
// other directly.
QWidget *DevicesEcosystemPage::buildDisplaysTab()
{
    // The mapper, the queue desk and the tickets each keep the height their
    // fields and rows need; the page scrolls the tab on a short screen.
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(14);
    QVBoxLayout *mapper = nullptr;
    auto *card = createDeviceCard(
        QStringLiteral("Multi-Screen Display Mapper (Physical Monitors + Zero-Cable Smart TVs)"),
        QStringLiteral("Assign each connected monitor to a dedicated role (Queue Ticketing TV, Touch Kiosk, Customer POS "
                       "Display, or Workshop Status Board), or open the LAN URL on any Smart TV or tablet browser."),
        page, &mapper);
    auto *countRow = new QHBoxLayout;
    m_displayCountLabel = new QLabel(QStringLiteral("0 Secondary Displays Active"), card);
    m_displayCountLabel->setObjectName(QStringLiteral("DisplayCount"));
    m_displayCountLabel->setStyleSheet(QStringLiteral("QLabel { font-weight: 800; color: #2563EB; }"));
    countRow->addWidget(m_displayCountLabel);
    countRow->addStretch();
    auto *closeAll = new QPushButton(glyphIcon(0xF00D, QColor(QStringLiteral("#EF4444")), 12), QStringLiteral("  Close All Secondary Displays"), card);
    closeAll->setObjectName(QStringLiteral("DangerBtn"));
    countRow->addWidget(closeAll);
    mapper->addLayout(countRow);
    m_screensTable = new QTableWidget(0, 4, card);
    m_screensTable->setObjectName(QStringLiteral("ScreensTable"));
    m_screensTable->setHorizontalHeaderLabels({QStringLiteral("MONITOR / DISPLAY"), QStringLiteral("RESOLUTION"),
                                               QStringLiteral("ASSIGNED DISPLAY ROLE"), QStringLiteral("LAUNCH")});
    styleDataTable(m_screensTable, 48);
    m_screensTable->setMaximumHeight(170);
    // The minimum is two rows but is capped at the maximum set just before, so the two limits
    // cannot contradict each other when the header or the rows are tall. Further screens are
    // reached by scrolling inside the table.
    m_screensTable->setMinimumHeight(std::min(170, tableHeightForRows(m_screensTable, 2)));
    for (int c = 0; c < 4; ++c)
        m_screensTable->horizontalHeader()->setSectionResizeMode(c, c == 0 || c == 2 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    mapper->addWidget(m_screensTable);
    auto *urls = new QWidget(card);
    auto *grid = new QGridLayout(urls);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    addDisplayUrlRow(grid, 0, QStringLiteral("Queue TV URL:"), &m_queueUrlEdit);
    addDisplayUrlRow(grid, 1, QStringLiteral("Touch Kiosk URL:"), &m_kioskUrlEdit);
    addDisplayUrlRow(grid, 2, QStringLiteral("Workshop Board URL:"), &m_boardUrlEdit);
    mapper->addWidget(urls);
    layout->addWidget(card);

    auto *desk = new QHBoxLayout;
    m_nowServingLabel = new QLabel(QStringLiteral("Now Serving: ---"), page);
    m_nowServingLabel->setObjectName(QStringLiteral("NowServing"));
    m_nowServingLabel->setStyleSheet(QStringLiteral("QLabel { background: rgba(37,99,235,0.14); color: #1D4ED8; border-radius: 10px; "
                                                    "padding: 7px 14px; font-size: 13.5px; font-weight: 800; }"));
    desk->addWidget(m_nowServingLabel);
    desk->addWidget(new QLabel(QStringLiteral("Service Point:"), page));
    m_queueServicePointEdit = new QLineEdit(QStringLiteral("Counter 1"), page);
    m_queueServicePointEdit->setObjectName(QStringLiteral("QueueServicePoint"));
    m_queueServicePointEdit->setMaximumWidth(150);
    m_queueServicePointEdit->setMinimumHeight(36);
    desk->addWidget(m_queueServicePointEdit);
    desk->addStretch();
    m_issueTicketButton = new QPushButton(glyphIcon(0xF067, Qt::white, 12), QStringLiteral("  + Issue Queue Ticket"), page);
    m_issueTicketButton->setObjectName(QStringLiteral("PrimaryBtn"));
    m_callNextButton = new QPushButton(glyphIcon(0xF0F3, Qt::white, 12), QStringLiteral("  Call Next Customer"), page);
    m_callNextButton->setObjectName(QStringLiteral("AccentBtn"));
    m_clearCompletedButton = new QPushButton(QStringLiteral("  Clear Completed"), page);
    desk->addWidget(m_issueTicketButton);
    desk->addWidget(m_callNextButton);
    desk->addWidget(m_clearCompletedButton);
    layout->addLayout(desk);

    // How many customers one department may keep waiting: a kiosk or a
    // display key cannot grow the queue past it.
    auto *limitRow = new QHBoxLayout;
    // The label takes its bounds from the same constants that saveQueueWaitingLimit tests against,
    // so the range the user reads is the range that is accepted.
    limitRow->addWidget(new QLabel(QStringLiteral("Waiting Limit per Department (%1–%2):")
                                       .arg(kQueueWaitingLimitMin)
                                       .arg(kQueueWaitingLimitMax),
                                   page));
    m_queueLimitEdit = new QLineEdit(page);
    m_queueLimitEdit->setObjectName(QStringLiteral("QueueWaitingLimit"));
    m_queueLimitEdit->setMaximumWidth(90);
    m_queueLimitEdit->setMinimumHeight(36);
    limitRow->addWidget(m_queueLimitEdit);
    m_saveQueueLimitButton = new QPushButton(QStringLiteral("  Save Limit"), page);
    limitRow->addWidget(m_saveQueueLimitButton);
    limitRow->addStretch();
    layout->addLayout(limitRow);

    m_ticketsModel = new QueueTicketsModel(this);
    m_ticketsView = new QTableView(page);
    m_ticketsView->setObjectName(QStringLiteral("TicketsView"));
    m_ticketsView->setModel(m_ticketsModel);
    styleDataTable(m_ticketsView, 46);
    // The customer column takes the spare width and the others can be dragged from the starting
    // widths below. The loop covers ColumnCount, so a column added to the model gets a resize mode
    // here without further work.
    for (int c = 0; c < QueueTicketsModel::ColumnCount; ++c)
        m_ticketsView->horizontalHeader()->setSectionResizeMode(
            c, c == QueueTicketsModel::CustomerColumn ? QHeaderView::Stretch : QHeaderView::Interactive);
    m_ticketsView->setColumnWidth(QueueTicketsModel::TicketColumn, 110);
    m_ticketsView->setColumnWidth(QueueTicketsModel::DepartmentColumn, 220);
    m_ticketsView->setColumnWidth(QueueTicketsModel::ServicePointColumn, 150);
    m_ticketsView->setColumnWidth(QueueTicketsModel::StatusColumn, 120);
    m_ticketsView->setColumnWidth(QueueTicketsModel::ActionColumn, 130);
    // One delegate serves the whole action column. The model supplies, through CanCompleteRole,
    // whether a row can be completed, and refreshDisplaysTab tells the model whether the user has
    // Full Access.
    auto *complete = new RowButtonDelegate(QStringLiteral("Complete"), QueueTicketsModel::CanCompleteRole, m_ticketsView);
    m_ticketsView->setItemDelegateForColumn(QueueTicketsModel::ActionColumn, complete);
    // Without mouse tracking Qt reports moves over the view only while a button is held down.
    m_ticketsView->setMouseTracking(true);
    m_ticketsView->setMinimumHeight(tableHeightForRows(m_ticketsView, 3));
    layout->addWidget(m_ticketsView, 1);

    connect(complete, &RowButtonDelegate::clicked, this, [this](const QModelIndex &index) {
        completeTicket(index.data(QueueTicketsModel::TicketIdRole).toString());
    });
    connect(closeAll, &QPushButton::clicked, this, [this]() {
        // The windows are closed first, so the refresh that follows counts what is left and
        // corrects the label.
        m_displays->closeAll();
        refreshDisplaysTab();
    });
    connect(m_clearCompletedButton, &QPushButton::clicked, this, &DevicesEcosystemPage::clearCompletedTickets);
    connect(m_callNextButton, &QPushButton::clicked, this, &DevicesEcosystemPage::callNextCustomer);
    connect(m_issueTicketButton, &QPushButton::clicked, this, &DevicesEcosystemPage::openIssueTicketDialog);
    connect(m_saveQueueLimitButton, &QPushButton::clicked, this, &DevicesEcosystemPage::saveQueueWaitingLimit);
    connect(m_queueLimitEdit, &QLineEdit::returnPressed, this, &DevicesEcosystemPage::saveQueueWaitingLimit);
    return page;
}

// Reloads the whole tab: URLs, limit, screens, "Now Serving" and tickets. Unlike the other tabs it
// has no check for unchanged rows, so the role boxes and launch buttons are built anew on each
// run, and code that outlives one run must not rely on a raw pointer to them.
void DevicesEcosystemPage::refreshDisplaysTab()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const quint16 port = hostPort();
    const QStringList addresses = lanAddresses();
    m_queueUrlEdit->setText(displayPageUrl(m_vault, QStringLiteral("queue"), port, addresses));
    m_kioskUrlEdit->setText(displayPageUrl(m_vault, QStringLiteral("kiosk"), port, addresses));
    m_boardUrlEdit->setText(displayPageUrl(m_vault, QStringLiteral("board"), port, addresses));
    // A refresh can come at any moment from a server signal. While the cursor is in the field the
    // stored number is not written over what the user is typing.
    if (!m_queueLimitEdit->hasFocus()) m_queueLimitEdit->setText(QString::number(queueWaitingLimit(m_vault)));
    m_displayCountLabel->setText(QStringLiteral("%1 Secondary Display Window(s) Active").arg(m_displays->visibleDisplayCount()));

    const QList<DisplayScreenInfo> screens = m_displays->screens();
    const std::vector<DisplayMapping> mappings = loadDisplayMappings(m_vault);
    m_screensTable->setRowCount(int(screens.size()));
    // Pairs of the text shown and the role stored. The first pair is also the default: a screen
    // with no mapping, or with a mode not listed here, shows "Queue & Ticketing TV" because the
    // box stays at its first entry.
    static const char *const kinds[][2] = {{"Queue & Ticketing TV", "queue_tv"},
                                           {"Self-Service Touch Kiosk", "kiosk_self_service"},
                                           {"Customer Counter Display", "customer_pos"},
                                           {"Workshop & Car Wash Board", "status_board"}};
    for (int r = 0; r < screens.size(); ++r) {
        const DisplayScreenInfo &s = screens.at(r);
        // Screens are numbered from 1 for the user, while r, the mapping's screen_index and the
        // call to openScreen count from 0. "Screen 1" is therefore index 0.
        m_screensTable->setItem(r, 0, new QTableWidgetItem(QStringLiteral("Screen %1: %2%3").arg(r + 1).arg(s.name, s.primary ? QStringLiteral(" (Primary)") : QString())));
        m_screensTable->setItem(r, 1, new QTableWidgetItem(QStringLiteral("%1 × %2").arg(s.geometry.width()).arg(s.geometry.height())));
        auto *combo = new QComboBox(m_screensTable);
        for (const auto &k : kinds) combo->addItem(QString::fromUtf8(k[0]), QString::fromLatin1(k[1]));
        for (const DisplayMapping &m : mappings)
            if (m.screen_index == r) {
                // The first mapping for this screen decides and the search then stops. findData
                // returns -1 for an unknown mode, and the box then keeps its default instead of
                // going blank.
                const int found = combo->findData(m.mode);
                if (found >= 0) combo->setCurrentIndex(found);
                break;
            }
        m_screensTable->setCellWidget(r, 2, combo);
        auto *window = new QPushButton(QStringLiteral("Window"));
        auto *full = new QPushButton(QStringLiteral("Fullscreen"));
        full->setObjectName(QStringLiteral("PrimaryBtn"));
        // The box is held weakly because a later refresh replaces it. A handler that still runs
        // after that finds null and does nothing.
        QPointer<QComboBox> kind(combo);
        // Makes the click handler for either button, so that the two differ only in the
        // full-screen flag. The inner lambda copies what it uses, since the loop variables and the
        // outer lambda are gone by the time of a click.
        const auto opener = [this, r, kind](bool fullScreen) {
            return [this, r, kind, fullScreen]() {
                if (!kind) return;
                // The role is read from the box at the time of the click, so a choice the user has
                // just made counts. The refresh afterwards brings the window count up to date.
                m_displays->openScreen(r, kind->currentData().toString(), fullScreen, QString(), QString());
                refreshDisplaysTab();
            };
        };
        connect(window, &QPushButton::clicked, this, opener(false));
        connect(full, &QPushButton::clicked, this, opener(true));
        m_screensTable->setCellWidget(r, 3, actionCell(m_screensTable, {window, full}));
    }

    std::vector<ServiceQueueTicket> tickets = pollServiceQueue(m_vault);
    const ServiceQueueTicket *serving = nullptr;
    // The first ticket in the order returned that is being called or served is the one announced.
    // With several counters busy, the others appear only in the table.
    for (const ServiceQueueTicket &t : tickets)
        if (t.status == QLatin1String("calling") || t.status == QLatin1String("serving")) {
            serving = &t;
            break;
        }
    m_nowServingLabel->setText(serving ? QStringLiteral("Now Serving: %1  @  %2")
                                             .arg(serving->ticket_number,
                                                  serving->service_point.isEmpty() ? QStringLiteral("Counter 1") : serving->service_point)
                                       : QStringLiteral("Now Serving: ---"));
    // The ticket list is moved into the model, so this has to stay last: serving points into that
    // list, and the label above must be written before it is given away.
    m_ticketsModel->setTickets(std::move(tickets), level(DisplaysTab) == 2);
}

// Marks one ticket as completed. The status is stored first, then this tab is reloaded, then the
// open display windows, so both read the new state. callNextCustomer, openIssueTicketDialog and
// clearCompletedTickets keep the same order.
void DevicesEcosystemPage::completeTicket(const QString &ticketId)
{
    if (!m_vault || !m_vault->isOpen() || !mayWrite(DisplaysTab)) return;
    setQueueTicketStatus(m_vault, ticketId, QStringLiteral("completed"), QString());
    refreshDisplaysTab();
    m_displays->refreshAll();
}

void DevicesEcosystemPage::clearCompletedTickets()
{
    if (!m_vault || !m_vault->isOpen() || !mayWrite(DisplaysTab)) return;
    clearCompletedQueueTickets(m_vault);
    refreshDisplaysTab();
    m_displays->refreshAll();
}

// Checks and stores the number in the limit field. It is reached from the button and from Return
// in the field, and each way out shows the user a message, apart from a missing vault or a refusal
// by mayWrite.
void DevicesEcosystemPage::saveQueueWaitingLimit()
{
    if (!m_vault || !m_vault->isOpen() || !mayWrite(DisplaysTab)) return;
    bool number = false;
    // The flag is needed because a failed conversion gives 0, which by itself looks like a typed
    // number. An empty field, "12.5", "ten" and a number too large for an int all leave it false.
    const int limit = m_queueLimitEdit->text().trimmed().toInt(&number);
    // What was typed stays in the field to be put right.
    if (!number || limit < kQueueWaitingLimitMin || limit > kQueueWaitingLimitMax) {
        showToast(this, QStringLiteral("Waiting Limit Not Saved"),
                  QStringLiteral("The waiting limit must be a whole number from %1 to %2 customers per department.")
                      .arg(kQueueWaitingLimitMin)
                      .arg(kQueueWaitingLimitMax),
                  true);
        return;
    }
    if (!setQueueWaitingLimit(m_vault, limit)) {
        showToast(this, QStringLiteral("Waiting Limit Not Saved"),
                  QStringLiteral("The vault could not store the waiting limit."), true);
        return;
    }
    // Written here explicitly because refreshDisplaysTab skips the field while it has the focus,
    // as it does after Return. It also tidies the entry: " 050 " becomes "50", provided 50 is
    // within the limits.
    m_queueLimitEdit->setText(QString::number(limit));
    showToast(this, QStringLiteral("Waiting Limit Saved"),
              QStringLiteral("At most %1 customers can wait per department.").arg(limit), false);
}

// Calls the next waiting ticket to the service point named in the desk's field. The name is stored
// with the call and repeated in the toast, so an empty field is first replaced by "Counter 1", the
// same fallback that refreshDisplaysTab uses when a ticket has no service point.
void DevicesEcosystemPage::callNextCustomer()
{
    if (!m_vault || !m_vault->isOpen() || !mayWrite(DisplaysTab)) return;
    QString servicePoint = m_queueServicePointEdit->text().trimmed();
    if (servicePoint.isEmpty()) servicePoint = QStringLiteral("Counter 1");
    ServiceQueueTicket called;
    // The called ticket comes back through the last argument and is used only after success, for
    // its number in the toast.
    if (!callNextQueueTicket(m_vault, servicePoint, QString(), &called)) {
        showToast(this, QStringLiteral("Queue Empty"), QStringLiteral("No waiting tickets to call."), true);
        return;
    }
    refreshDisplaysTab();
    m_displays->refreshAll();
    showToast(this, QStringLiteral("Calling ") + called.ticket_number,
              QStringLiteral("Assigned to ") + servicePoint + QStringLiteral(" — customer displays updated."), false);
}

// Issues a ticket from the desk. The department box can be edited, so its entries are suggestions
// and any typed name is passed on after trimming. The customer may be left empty.
void DevicesEcosystemPage::openIssueTicketDialog()
{
    if (!m_vault || !m_vault->isOpen() || !mayWrite(DisplaysTab)) return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("IssueTicketDialog"));
    dialog.setWindowTitle(QStringLiteral("Issue Customer Queue Ticket"));
    dialog.setMinimumWidth(420);
    auto *v = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    auto *department = new QComboBox(&dialog);
    department->setObjectName(QStringLiteral("Department"));
    department->setEditable(true);
    department->addItems({QStringLiteral("General Service"), QStringLiteral("Cashier & Payments"),
                          QStringLiteral("Workshop & Service Bay"), QStringLiteral("Pharmacy & Lab"),
                          QStringLiteral("Priority / Enquiries")});
    auto *customer = new QLineEdit(&dialog);
    customer->setObjectName(QStringLiteral("Customer"));
    customer->setPlaceholderText(QStringLiteral("Optional: Customer Name or Plate (e.g. KDA 482P)"));
    form->addRow(QStringLiteral("Service Department:"), department);
    form->addRow(QStringLiteral("Customer / Plate:"), customer);
    v->addLayout(form);
    auto *issue = addDialogButtons(dialog, v, QStringLiteral("  Issue Ticket"));
    // Declared outside the handler because it is needed after the dialog closes: the handler fills
    // it, and the final toast shows its number and department.
    ServiceQueueTicket ticket;
    connect(issue, &QPushButton::clicked, &dialog, [&]() {
        if (!mayWrite(DisplaysTab)) return;
        bool issued = false;
        QString refusal;
        ticket = issueQueueTicket(m_vault, department->currentText().trimmed(), customer->text().trimmed(), &issued,
                                  &refusal);
        // A refused ticket leaves the dialog open so the entry can be changed or tried again. The
        // reason given by issueQueueTicket is shown if there is one; an empty reason is reported
        // as a failure to store.
        if (!issued) {
            showToast(&dialog, QStringLiteral("No Ticket Issued"),
                      refusal.isEmpty() ? QStringLiteral("The ticket could not be stored.") : refusal, true);
            return;
        }
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted) return;
    // Reached only after a ticket was issued, since accept() is called only in that case. The tab
    // and the open display windows are then reloaded before the toast says the ticket is live.
    refreshDisplaysTab();
    m_displays->refreshAll();
    showToast(this, QStringLiteral("Ticket Issued: ") + ticket.ticket_number,
              ticket.department + QStringLiteral(" — live on Queue Display."), false);
}

} // namespace solvanta
