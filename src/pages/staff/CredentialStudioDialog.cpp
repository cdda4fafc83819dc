/*
 * Shows a live preview of a staff member's card and lets the user restyle, reissue, revoke, print
 * or export it. Option changes run into syncOptionsFromUi, which reads the widgets, prepares newly
 * sealed artwork and hands it to the canvas. Photo, version and revocation changes are made on a
 * copy of the member and adopted by writeBack once the vault has saved them. Printing and
 * exporting first pass mayWrite and storeBeforeOutput, then draw from artwork prepared again, so
 * the output carries the stored serial. The member on screen and its entry in the staff list must
 * be kept equal.
 */
#include "pages/staff/CredentialStudioDialog.h"

#include "data/VaultDatabase.h"
#include "records/access/Permissions.h"
#include "services/cards/CredentialOutput.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Holds the id of the last theme picked. It is written on each pick and read when the dialog is
// built, and it is not tied to a staff member.
const QString kDefaultThemeKey = QStringLiteral("card_studio_default_theme");
const QString kCaptionOk = QStringLiteral(
    "Protected by Guilloche wave mesh, microtext border, MRZ strip, and 192-bit HMAC-SHA256 signature.");
// Also shown for a member whose status is not "active", even when the card itself has not been
// revoked.
const QString kCaptionRevoked =
    QStringLiteral("WARNING: This card is currently REVOKED / INACTIVE and will fail verification scans.");

// Draws a small two-colour tile: the primary colour fills a rounded square and the accent covers
// the lower right triangle.
QIcon designSwatch(const CredentialDesign &design)
{
    QPixmap pix(18, 18);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(1, 1, 16, 16), 4.5, 4.5);
    // The clip rounds off the fill and the triangle, both of which are drawn past the rounded
    // square.
    p.setClipPath(clip);
    p.fillRect(pix.rect(), design.swatchPrimary);
    p.setPen(Qt::NoPen);
    p.setBrush(design.swatchAccent);
    p.drawPolygon(QPolygonF({{18, 0}, {18, 18}, {3, 18}}));
    // The clip is lifted before the outline is drawn; it runs along the clip's edge, and the outer
    // half of the line would otherwise be cut away.
    p.setClipping(false);
    p.setPen(QPen(QColor(15, 23, 42, 60), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1, 1, 16, 16), 4.5, 4.5);
    return QIcon(pix);
}

// Keeps the closed box narrow and its popup wide. The size hint follows a fixed minimum length, so
// a long entry cannot push the settings column wider, while the open list shows its entries
// without an ellipsis.
void setUpPicker(QComboBox *box, int popupWidth)
{
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(10);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    box->view()->setMinimumWidth(popupWidth);
    box->view()->setTextElideMode(Qt::ElideNone);
}

// Installs the form on the group itself, so hiding the group hides its rows and labels together.
QFormLayout *groupForm(QWidget *group)
{
    auto *form = new QFormLayout(group);
    form->setContentsMargins(0, 4, 0, 4);
    form->setSpacing(8);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    return form;
}

// Fixed notation with one decimal, so 54 reads "54.0" and 85.6 reads "85.6".
QString mmText(qreal mm)
{
    return QString::number(mm, 'f', 1);
}

} // namespace

// ---- preview ----

CardPreviewCanvas::CardPreviewCanvas(QWidget *parent) : QWidget(parent)
{
    // Fits the dialog's own minimum width: 1040 less 48 of outer margins, 420 for the settings
    // column and 16 of spacing leaves 556, just over the 540 asked for here.
    setMinimumSize(540, 440);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Keeps its own copy of the artwork, so a repaint does not depend on the dialog's object. update()
// only schedules the repaint, and several calls in a row may end in a single paint.
void CardPreviewCanvas::setCard(const CredentialArtwork &art, int faces)
{
    m_art = art;
    m_faces = faces;
    update();
}

// Finds where a face goes, at the card's true proportions and as large as fits. 56 is taken off
// for margins, and 26 more of the height for the caption. At 880 × 522 with a ratio of 1.6, two
// faces get (824 - 24) / 2 = 400 by 250, the front at x 28 and the back at x 452, both at y 125.
QRectF CardPreviewCanvas::faceRect(bool back) const
{
    const qreal w = width(), h = height();
    const QSizeF mm = credentialCardSizeMm(m_art.options.kind);
    const qreal a = mm.width() / mm.height();
    // The floor of 100 keeps the sizes positive when the widget is smaller than its margins.
    const qreal W = qMax<qreal>(w - 56, 100), H = qMax<qreal>(h - 56 - 26, 100);
    if (m_faces == BothFaces) {
        qreal fw = (W - 24) / 2, fh = fw / a;
        // Width is tried first. If the height it leads to is too tall, the height becomes the
        // limit and the width follows from it, so the proportions hold either way.
        if (fh > H) {
            fh = H;
            fw = H * a;
        }
        // The 22 lifts the face above true centre to make room for the caption, which paintEvent
        // draws below the card.
        const qreal y = (h - fh - 22) / 2;
        const qreal x = (w - (2 * fw + 24)) / 2;
        return QRectF(back ? x + fw + 24 : x, y, fw, fh);
    }
    // Returns an empty rectangle for the face that is not being shown: the back while the front is
    // chosen, or the front while the back is.
    if ((m_faces == BackOnly) != back) return QRectF();
    // A single face tries the height first. At 880 × 522 and a ratio of 1.6 that gives 440 tall
    // and 704 wide, which is within 824, so it sits at x 88 and y 30.
    qreal fh = H, fw = H * a;
    if (fw > W) {
        fw = W;
        fh = W / a;
    }
    return QRectF((w - fw) / 2, (h - fh - 22) / 2, fw, fh);
}

// Paints from back to front: panel, dot grid, then for each visible face its shadow, the card and
// the caption. Placement comes from faceRect and the content from the last artwork given to
// setCard.
void CardPreviewCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme();
    const qreal w = width(), h = height();
    p.setPen(QPen(themeBorderColor(), 1));
    p.setBrush(dark ? QColor(QStringLiteral("#0B0F1A")) : QColor(QStringLiteral("#F1F5F9")));
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 16, 16);
    p.setPen(dark ? QColor(255, 255, 255, 16) : QColor(15, 23, 42, 18));
    for (int x = 20; x < w - 12; x += 22)
        for (int y = 20; y < h - 12; y += 22) p.drawPoint(x, y);

    const QSizeF mm = credentialCardSizeMm(m_art.options.kind);
    const auto face = [&](bool back, const QString &caption) {
        const QRectF r = faceRect(back);
        if (r.isEmpty()) return;
        // Pen and brush are set again for each face, because the caption of the face before it
        // leaves a text pen on the painter.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(15, 23, 42, dark ? 95 : 32));
        // The shadow is the face's rectangle moved down by 6. It has to come before the card,
        // which covers all but its lower edge.
        p.drawRoundedRect(r.translated(0, 6), 14, 14);
        paintCredentialCard(&p, r, m_art, back);
        QFont f = font();
        f.setPixelSize(11);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(themeSecondaryTextColor());
        p.drawText(QRectF(r.x(), r.bottom() + 8, r.width(), 20), Qt::AlignCenter, caption);
    };
    // The last branch takes whatever is neither both faces nor the front. For a value other than
    // BackOnly, faceRect returns an empty rectangle and nothing is drawn.
    if (m_faces == BothFaces) {
        face(false, QStringLiteral("FRONT  •  %1 × %2 mm").arg(mmText(mm.width()), mmText(mm.height())));
        face(true, QStringLiteral("BACK  •  Security & Verification"));
    } else if (m_faces == FrontOnly) {
        face(false, QStringLiteral("FRONT FACE (%1 × %2 mm)").arg(mmText(mm.width()), mmText(mm.height())));
    } else {
        face(true, QStringLiteral("BACK FACE (ZOOMED)"));
    }
}

// ---- studio ----

CredentialStudioDialog::CredentialStudioDialog(VaultDatabase *vault, const StaffMember &member, int initialKind,
                                               QWidget *parent)
    : QDialog(parent), m_vault(vault), m_member(member)
{
    // The options come before buildUi, which copies the event, website and tagline texts from them
    // into the fields.
    m_options = openingCredentialOptions(initialKind);
    setWindowTitle(QStringLiteral("ID Cards, Expo Badges & Business Cards Studio"));
    resize(1240, 760);
    setMinimumSize(1040, 640);
    // Works on the dialog's own copy of the member. What it fills in reaches the vault later,
    // through writeBack or storeBeforeOutput.
    m_member.ensureCredentialDefaults(m_vault->today());
    m_staff = m_vault->listStaffMembers(m_vault->currentTenantId());
    // Gives the picker at least one row when the vault returns no staff.
    if (m_staff.empty()) m_staff.push_back(m_member);
    buildUi(initialKind);
    const bool full = accessLevel() == FullAccess;
    m_photoButton->setEnabled(full);
    m_reissueButton->setEnabled(full);
    m_revokeButton->setEnabled(full);
    // Last, because it reads every option widget. It produces the first artwork, which the link
    // buttons and the preview depend on.
    syncOptionsFromUi();
}

QPushButton *CredentialStudioDialog::makeButton(const QString &text, int glyph, const QString &color, int size,
                                                const QString &objectName)
{
    auto *b = new QPushButton(glyphIcon(glyph, QColor(color), size), text, this);
    b->setCursor(Qt::PointingHandCursor);
    if (!objectName.isEmpty()) b->setObjectName(objectName);
    return b;
}

// Finds a button by its exact text, leading spaces included, and gives null when none matches. The
// texts of the revoke and photo buttons change with the card's state, so they have to be looked up
// by their current wording.
QPushButton *CredentialStudioDialog::button(const QString &text) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// Lays out the dialog and fills in its starting values; signals are connected at the very end. A
// new control has to get its value above that point, or it would run syncOptionsFromUi before the
// rest exists.
void CredentialStudioDialog::buildUi(int initialKind)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 18);
    outer->setSpacing(14);

    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    m_kindBar = new SegmentedBar(this);
    // A segment's position is itself the card kind: syncOptionsFromUi copies the index into
    // m_options.kind and compares it with EventBadge and BusinessCard. Reordering the segments
    // would change which card is made.
    m_kindBar->addSegment(QStringLiteral("Staff Job ID Card"), 0xF2C2, QColor(QStringLiteral("#4F46E5")));
    m_kindBar->addSegment(QStringLiteral("Expo / Event Badge"), 0xF2C1, QColor(QStringLiteral("#059669")));
    m_kindBar->addSegment(QStringLiteral("Executive Business Card"), 0xF2BB, QColor(QStringLiteral("#D97706")));
    // A kind outside the three segments is pulled to the nearest one: -1 selects the first and 5
    // the last.
    m_kindBar->setCurrentIndex(qBound(0, initialKind, 2));
    m_faceBar = new SegmentedBar(this);
    // These positions are used as the face values in the same way, since the index goes straight
    // into m_faces.
    m_faceBar->addSegment(QStringLiteral("Front & Back"), 0xF5FD, QColor(QStringLiteral("#6366F1")));
    m_faceBar->addSegment(QStringLiteral("Front Only"), 0xF06E, QColor(QStringLiteral("#10B981")));
    m_faceBar->addSegment(QStringLiteral("Back Only"), 0xF029, QColor(QStringLiteral("#0EA5E9")));
    m_faceBar->setCurrentIndex(BothFaces);
    top->addWidget(m_kindBar, 2);
    top->addWidget(m_faceBar, 1);
    outer->addLayout(top);

    auto *main = new QHBoxLayout;
    main->setSpacing(16);
    auto *scroll = new QScrollArea(this);
    scroll->setFixedWidth(420);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has no parent at first; the scroll area takes ownership in setWidget, which is called after
    // the column's layout is complete.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("Card"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);

    // The column is narrow: each label goes above its field, so that a field
    // has the column's whole width (a card theme's name shows whole).
    auto *form = new QFormLayout;
    form->setSpacing(10);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    m_staffPicker = new QComboBox(card);
    setUpPicker(m_staffPicker, 320);
    int current = -1;
    // Rows follow the order of m_staff, and onStaffSelectionChanged uses the row number as an
    // index into it. Sorting or filtering the picker alone would select the wrong person.
    for (size_t i = 0; i < m_staff.size(); ++i) {
        const StaffMember &s = m_staff[i];
        m_staffPicker->addItem(QStringLiteral("%1 (%2)").arg(s.name, s.employee_id.isEmpty() ? QStringLiteral("Staff")
                                                                                              : s.employee_id),
                               s.id);
        if (s.id == m_member.id) current = int(i);
    }
    m_staffPicker->setCurrentIndex(current < 0 ? 0 : current);
    m_designPicker = new QComboBox(card);
    setUpPicker(m_designPicker, 375);
    m_designPicker->setIconSize(QSize(18, 18));
    m_designPicker->setMaxVisibleItems(8);
    bool parsed = false;
    // The theme is stored by id, not by row, so the choice survives a reordered catalogue. A
    // missing or non-numeric value leaves parsed false, and an id no longer in the catalogue
    // matches nothing; both fall back to row 0.
    const int stored = m_vault->readSecureValue(kDefaultThemeKey).toInt(&parsed);
    int designRow = 0;
    const std::vector<CredentialDesign> designs = credentialDesignCatalog();
    for (size_t i = 0; i < designs.size(); ++i) {
        m_designPicker->addItem(designSwatch(designs[i]), designs[i].name, designs[i].id);
        if (parsed && designs[i].id == stored) designRow = int(i);
    }
    m_designPicker->setCurrentIndex(designRow);
    // Created without text; updatePhotoButton supplies the wording that suits the member.
    m_photoButton = makeButton(QString(), 0xF030, QStringLiteral("#6366F1"), 14);
    updatePhotoButton();
    form->addRow(QStringLiteral("Team Member:"), m_staffPicker);
    form->addRow(QStringLiteral("Card Theme:"), m_designPicker);
    form->addRow(QStringLiteral("Passport Photo:"), m_photoButton);
    column->addLayout(form);

    // This group and the business one below share the same place in the column. syncOptionsFromUi
    // shows the one that belongs to the current kind, and neither for a staff ID card.
    m_eventGroup = new QWidget(card);
    QFormLayout *eventForm = groupForm(m_eventGroup);
    m_eventName = new QLineEdit(m_options.eventName, m_eventGroup);
    m_eventVenue = new QLineEdit(m_options.eventVenue, m_eventGroup);
    m_tierPicker = new QComboBox(m_eventGroup);
    setUpPicker(m_tierPicker, 260);
    m_tierPicker->addItems({QStringLiteral("STAFF"), QStringLiteral("EXHIBITOR"), QStringLiteral("VIP"),
                            QStringLiteral("SPEAKER"), QStringLiteral("ORGANIZER"), QStringLiteral("DELEGATE")});
    eventForm->addRow(QStringLiteral("Event Name:"), m_eventName);
    // The doubled ampersand shows as a single one. The form makes the field the label's buddy, and
    // a lone ampersand would be taken as a shortcut marker.
    eventForm->addRow(QStringLiteral("Venue && Dates:"), m_eventVenue);
    eventForm->addRow(QStringLiteral("Access Tier:"), m_tierPicker);
    column->addWidget(m_eventGroup);

    m_businessGroup = new QWidget(card);
    QFormLayout *bizForm = groupForm(m_businessGroup);
    m_website = new QLineEdit(m_options.website, m_businessGroup);
    m_tagline = new QLineEdit(m_options.tagline, m_businessGroup);
    m_qrAction = new QComboBox(m_businessGroup);
    setUpPicker(m_qrAction, 340);
    // syncOptionsFromUi tests the item data, 0 or 1, not the text, so the wording can change
    // without affecting the QR choice.
    m_qrAction->addItem(QStringLiteral("Online Verified Seal + Digital vCard"), 0);
    m_qrAction->addItem(QStringLiteral("Offline Direct Contact vCard"), 1);
    m_eightUp = new QCheckBox(QStringLiteral("Print 8 cards per A4 cardstock sheet"), m_businessGroup);
    bizForm->addRow(QStringLiteral("Website:"), m_website);
    bizForm->addRow(QStringLiteral("Tagline:"), m_tagline);
    bizForm->addRow(QStringLiteral("QR Action:"), m_qrAction);
    bizForm->addRow(QString(), m_eightUp);
    column->addWidget(m_businessGroup);

    auto *panel = new QFrame(card);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(14, 12, 14, 12);
    panelLayout->setSpacing(7);
    auto *heading = new QHBoxLayout;
    heading->addWidget(createInlineGlyphIcon(0xF3ED, QStringLiteral("#059669"), 15, panel));
    auto *headingText = new QLabel(QStringLiteral("Anti-Counterfeit Security Seal"), panel);
    headingText->setStyleSheet(QStringLiteral("font-size: 12.5px; font-weight: 800; background: transparent;"));
    heading->addWidget(headingText);
    heading->addStretch();
    panelLayout->addLayout(heading);
    m_serialLabel = new QLabel(panel);
    m_serialLabel->setWordWrap(true);
    m_serialLabel->setStyleSheet(QStringLiteral("font-size: 11.5px; font-weight: 600; background: transparent;"));
    m_sealLabel = new QLabel(panel);
    m_sealLabel->setWordWrap(true);
    m_sealLabel->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 800; color: #4F46E5; background: transparent;"));
    m_statusCaption = new QLabel(panel);
    m_statusCaption->setWordWrap(true);
    m_statusCaption->setObjectName(QStringLiteral("Caption"));
    panelLayout->addWidget(m_serialLabel);
    panelLayout->addWidget(m_sealLabel);
    panelLayout->addWidget(m_statusCaption);
    auto *linkRow = new QHBoxLayout;
    QPushButton *copy = makeButton(QStringLiteral(" Copy QR Link"), 0xF0C5, QStringLiteral("#6366F1"), 11,
                                   QStringLiteral("TableActionBtn"));
    QPushButton *online = makeButton(QStringLiteral(" Test Online"), 0xF08E, QStringLiteral("#10B981"), 11,
                                     QStringLiteral("TableActionBtn"));
    linkRow->addWidget(copy);
    linkRow->addWidget(online);
    panelLayout->addLayout(linkRow);
    auto *cardRow = new QHBoxLayout;
    m_reissueButton = makeButton(QStringLiteral(" Reissue New Version"), 0xF021, QStringLiteral("#4F46E5"), 11,
                                 QStringLiteral("TableActionBtn"));
    m_reissueButton->setToolTip(
        QStringLiteral("Increments card version and serial so any lost or stolen old card fails verification"));
    m_revokeButton = makeButton(QStringLiteral(" Revoke Card"), 0xF05E, QStringLiteral("#EF4444"), 11,
                                QStringLiteral("DangerBtn"));
    cardRow->addWidget(m_reissueButton);
    cardRow->addWidget(m_revokeButton);
    panelLayout->addLayout(cardRow);
    column->addWidget(panel);
    column->addStretch();
    scroll->setWidget(card);
    main->addWidget(scroll);
    m_canvas = new CardPreviewCanvas(this);
    main->addWidget(m_canvas, 1);
    outer->addLayout(main, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    QPushButton *pngs = makeButton(QStringLiteral("  Export High-Res PNGs"), 0xF019, QStringLiteral("#6366F1"), 13);
    QPushButton *exact = makeButton(QStringLiteral("  Save Card Printer PDF"), 0xF1C1, QStringLiteral("#0EA5E9"), 13);
    QPushButton *sheet = makeButton(QStringLiteral("  Save A4 Sheet PDF (With Cut Marks)"), 0xF0C4,
                                    QStringLiteral("#FFFFFF"), 13, QStringLiteral("AccentBtn"));
    QPushButton *cardPrinter = makeButton(QStringLiteral("  Card Printer..."), 0xF02F, QStringLiteral("#4F46E5"), 13);
    QPushButton *printNow = makeButton(QStringLiteral("  Print Now (A4 1:1 Scale)"), 0xF02F, QStringLiteral("#FFFFFF"),
                                       14, QStringLiteral("PrimaryBtn"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setCursor(Qt::PointingHandCursor);
    bottom->addWidget(pngs);
    bottom->addWidget(exact);
    bottom->addWidget(sheet);
    bottom->addStretch();
    bottom->addWidget(cardPrinter);
    bottom->addWidget(printNow);
    bottom->addWidget(close);
    outer->addLayout(bottom);

    // Every initial value is in place: connecting now fires nothing.
    connect(m_kindBar, &SegmentedBar::currentChanged, this, [this] { syncOptionsFromUi(); });
    // The face has to be stored before the sync, which passes m_faces on to the canvas.
    connect(m_faceBar, &SegmentedBar::currentChanged, this, [this](int index) {
        m_faces = index;
        syncOptionsFromUi();
    });
    connect(m_staffPicker, &QComboBox::currentIndexChanged, this, &CredentialStudioDialog::onStaffSelectionChanged);
    connect(m_designPicker, &QComboBox::currentIndexChanged, this, [this] {
        m_vault->writeSecureValue(kDefaultThemeKey, QString::number(m_designPicker->currentData().toInt()));
        syncOptionsFromUi();
    });
    // Runs on each keystroke, so the preview and its seal follow the text as it is typed.
    for (QLineEdit *edit : {m_eventName, m_eventVenue, m_website, m_tagline})
        connect(edit, &QLineEdit::textChanged, this, [this] { syncOptionsFromUi(); });
    for (QComboBox *box : {m_tierPicker, m_qrAction})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { syncOptionsFromUi(); });
    connect(m_eightUp, &QCheckBox::toggled, this, [this] { syncOptionsFromUi(); });
    connect(m_photoButton, &QPushButton::clicked, this, &CredentialStudioDialog::uploadOrChangePhoto);
    connect(m_reissueButton, &QPushButton::clicked, this, &CredentialStudioDialog::reissueNewCardVersion);
    connect(m_revokeButton, &QPushButton::clicked, this, &CredentialStudioDialog::toggleRevokeCard);
    // Reads the link at the moment of the click, so it belongs to the card then on screen and not
    // to the one the dialog opened with.
    connect(copy, &QPushButton::clicked, this, [this] {
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(m_art.sealed.url);
            showToast(this, QStringLiteral("Verification URL copied"),
                      QStringLiteral("Scan or open in browser to verify signature."), false);
        }
    });
    connect(online, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl(m_art.sealed.url, QUrl::TolerantMode)); });
    connect(sheet, &QPushButton::clicked, this, &CredentialStudioDialog::exportA4Pdf);
    connect(exact, &QPushButton::clicked, this, &CredentialStudioDialog::exportExactPdf);
    connect(pngs, &QPushButton::clicked, this, &CredentialStudioDialog::exportHighResPngs);
    connect(printNow, &QPushButton::clicked, this, &CredentialStudioDialog::printA4Sheet);
    connect(cardPrinter, &QPushButton::clicked, this, &CredentialStudioDialog::printDirectCard);
    // Closing has nothing left to save, as photo, version and revocation changes are stored when
    // they are made.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Takes its wording from m_member, so it has to be called after the member or the photo has
// changed.
void CredentialStudioDialog::updatePhotoButton()
{
    m_photoButton->setText(m_member.photo_b64.isEmpty() ? QStringLiteral("  Upload Passport Photo...")
                                                        : QStringLiteral("  Change Passport Photo..."));
}

// Asked of the vault on each call instead of being kept, so mayWrite judges by the permissions in
// force at the time of the action.
int CredentialStudioDialog::accessLevel() const
{
    return permissionLevel(m_vault->currentPermissions(), QStringLiteral("staff.cards"));
}

// The gate at the start of each print, export and card-changing action. It shows the refusal
// itself, so a caller simply returns on false.
bool CredentialStudioDialog::mayWrite()
{
    if (accessLevel() == FullAccess) return true;
    showToast(this, QStringLiteral("View-only access"),
              QStringLiteral("Making, printing or changing cards needs Full Access to ID & Business Cards."), true);
    return false;
}

// Uses the questions object set on this dialog if there is one, and the shared one otherwise. That
// lets a caller answer the prompts without a window.
FlowQuestions &CredentialStudioDialog::questions() const
{
    return m_questions ? *m_questions : dialogQuestions();
}

// The single path from the widgets to the preview. It rebuilds the options, prepares the artwork,
// then updates the labels and the canvas. Call it after any change to m_member too, or the serial,
// seal and caption would still describe the earlier card.
void CredentialStudioDialog::syncOptionsFromUi()
{
    m_options.kind = m_kindBar->currentIndex();
    m_options.designIndex = m_designPicker->currentData().toInt();
    m_options.eventName = m_eventName->text().trimmed();
    m_options.eventVenue = m_eventVenue->text().trimmed();
    m_options.website = m_website->text().trimmed();
    m_options.tagline = m_tagline->text().trimmed();
    m_options.accessTier = m_tierPicker->currentText();
    m_options.offlineVcardQr = m_qrAction->currentData().toInt() == 1;
    m_options.printEightPerSheet = m_eightUp->isChecked();
    // Hiding a group does not clear it: its fields are still copied into the options above, and
    // the texts are there again when the user switches back.
    m_eventGroup->setVisible(m_options.kind == EventBadge);
    m_businessGroup->setVisible(m_options.kind == BusinessCard);

    // One profile read, one seal and one QR symbol per change; the preview
    // repaints from them.
    m_art = prepareCredentialArtwork(m_vault, m_member, m_vault->loadTenantProfile(), m_options);
    m_serialLabel->setText(QStringLiteral("Serial: %1  •  Version v%2")
                               .arg(m_member.card_serial, QString::number(m_member.card_version)));
    m_sealLabel->setText(QStringLiteral("HMAC-SHA256 Seal: ") + m_art.sealed.fingerprint);
    // Both conditions must hold for the normal caption. The revoke button below looks at
    // card_revoked alone, so an inactive member with an unrevoked card gets the warning along with
    // "Revoke Card".
    const bool onDuty = !m_member.card_revoked && m_member.status == QLatin1String("active");
    if (onDuty) {
        m_statusCaption->setText(kCaptionOk);
        // The plain style is set again each time, since the red one from a revoked card would
        // otherwise stay after a restore or a change of member.
        m_statusCaption->setStyleSheet(QStringLiteral("background: transparent;"));
    } else {
        m_statusCaption->setText(kCaptionRevoked);
        m_statusCaption->setStyleSheet(QStringLiteral("color: #EF4444; font-weight: 700; background: transparent;"));
    }
    // The button only ever flips the revocation, so it names what it would do.
    m_revokeButton->setText(m_member.card_revoked ? QStringLiteral(" Restore Card") : QStringLiteral(" Revoke Card"));
    m_canvas->setCard(m_art, m_faces);
}

// Switches the dialog to another member by copying their entry from m_staff. Row -1, which a combo
// reports when nothing is selected, is ignored.
void CredentialStudioDialog::onStaffSelectionChanged(int row)
{
    if (row < 0 || row >= int(m_staff.size())) return;
    m_member = m_staff[size_t(row)];
    m_member.ensureCredentialDefaults(m_vault->today());
    updatePhotoButton();
    syncOptionsFromUi();
}

// Saves first and adopts the change second, so after a failure the dialog still shows what the
// vault holds. It reports the failure itself but redraws nothing on success; callers follow it
// with syncOptionsFromUi.
bool CredentialStudioDialog::writeBack(const StaffMember &changed)
{
    if (!m_vault->saveStaffMember(changed, true)) {
        showToast(this, QStringLiteral("Could not save the card"),
                  QStringLiteral("%1's card was not changed; try again.").arg(changed.name), true);
        return false;
    }
    m_member = changed;
    // Without this the picker's list would keep the old card, and switching to someone else and
    // back would bring it up again.
    for (StaffMember &s : m_staff)
        if (s.id == m_member.id) s = m_member;
    return true;
}

// Makes sure the card can be proved and its details are on record before anything is printed or
// written. It returns false after telling the user why, and the caller then stops.
bool CredentialStudioDialog::storeBeforeOutput()
{
    // A card the vault could not seal would print with no proof on it.
    if (!m_art.sealed.isSealed()) {
        showToast(this, QStringLiteral("Could not seal the card"),
                  QStringLiteral("The business's card key could not be read; nothing was made."), true);
        return false;
    }
    // The store works on a copy that it may alter, so a failure leaves m_member as it was.
    StaffMember stored = m_member;
    if (!storeCredentialFields(m_vault, &stored)) {
        showToast(this, QStringLiteral("Could not save the card"),
                  QStringLiteral("The card was not made: its serial could not be stored."), true);
        return false;
    }
    // Refreshes only if storing changed the serial, a date or the version. The preview and the
    // seal were then made from details that are no longer right, so the stored ones are adopted
    // and the artwork is prepared again.
    if (stored.card_serial != m_member.card_serial || stored.join_date != m_member.join_date ||
        stored.card_expiry_date != m_member.card_expiry_date || stored.card_version != m_member.card_version) {
        m_member = stored;
        for (StaffMember &s : m_staff)
            if (s.id == m_member.id) s = m_member;
        syncOptionsFromUi();
    }
    return true;
}

// Prepares the artwork anew from the current member and tenant profile instead of reusing the
// preview's. It belongs after storeBeforeOutput, so that the stored serial and version are the
// ones sealed.
CredentialArtwork CredentialStudioDialog::outputArtwork()
{
    return prepareCredentialArtwork(m_vault, m_member, m_vault->loadTenantProfile(), m_options);
}

void CredentialStudioDialog::uploadOrChangePhoto()
{
    if (!mayWrite()) return;
    const QString path = chooseOpenFile(this, QStringLiteral("Select Staff Passport Photo"), QString(),
                                        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
    // An empty path means the chooser was cancelled, so it ends without a message.
    if (path.isEmpty()) return;
    const QImage image = loadPassportPhoto(path);
    if (image.isNull()) {
        showToast(this, QStringLiteral("Could not load image"), QStringLiteral("Please choose a valid JPG or PNG image."),
                  true);
        return;
    }
    // The photo goes onto a copy; if the save fails, the member on screen keeps the old picture.
    StaffMember changed = m_member;
    changed.photo_b64 = passportPhotoJpegBase64(image);
    if (!writeBack(changed)) return;
    updatePhotoButton();
    syncOptionsFromUi();
    showToast(this, QStringLiteral("Passport photo updated"), QStringLiteral("Cropped and saved to team member profile."),
              false);
}

// Replaces the member's card with a new version under a new serial. After confirmation the steps
// are change a copy, save it, then redraw; declining leaves everything untouched.
void CredentialStudioDialog::reissueNewCardVersion()
{
    if (!mayWrite()) return;
    // Filling all four places in one arg call means that a name containing something like "%3" is
    // not itself replaced. That form takes strings, hence the number conversions. For a card at v2
    // the question offers v3 and names v2 as the one to be superseded.
    const QString text = QStringLiteral("Issue a new card version (v%1) for %2?\n\nAny previously printed card (v%3, %4) "
                                        "will immediately be marked SUPERSEDED if scanned.")
                             .arg(QString::number(m_member.card_version + 1), m_member.name,
                                  QString::number(m_member.card_version), m_member.card_serial);
    if (!questions().askYesNo(this, QStringLiteral("Reissue Replacement Card"), text)) return;
    StaffMember changed = m_member;
    changed.card_version += 1;
    // Reads the staff list from the vault again instead of using m_staff, so the new serial is
    // checked against cards stored since the dialog opened.
    changed.card_serial =
        uniqueCredentialSerial(m_vault->listStaffMembers(m_vault->currentTenantId()), changed.id, m_vault->today());
    // A new version starts out valid, so reissuing a revoked card also lifts the revocation.
    changed.card_revoked = false;
    if (!writeBack(changed)) return;
    syncOptionsFromUi();
    showToast(this, QStringLiteral("New card version issued"),
              QStringLiteral("Now on v%1 (%2). Old cards invalidated.")
                  .arg(QString::number(m_member.card_version), m_member.card_serial),
              false);
}

// Flips the revocation flag and nothing else. Serial and version stay the same, so restoring
// brings back the very card that was revoked, with no reprint needed.
void CredentialStudioDialog::toggleRevokeCard()
{
    if (!mayWrite()) return;
    StaffMember changed = m_member;
    changed.card_revoked = !changed.card_revoked;
    if (!writeBack(changed)) return;
    syncOptionsFromUi();
    // Reads the state after writeBack has adopted it, so the message names what the card has just
    // become.
    if (m_member.card_revoked)
        showToast(this, QStringLiteral("Card revoked"), m_member.name, true);
    else
        showToast(this, QStringLiteral("Card restored"), m_member.name, false);
}

void CredentialStudioDialog::exportExactPdf()
{
    if (!mayWrite()) return;
    const QString name = QStringLiteral("%1_%2_ExactCard.pdf")
                             .arg(credentialFileStem(m_member.name), credentialKindTag(m_options.kind));
    const QString path = chooseSaveFile(this, QStringLiteral("Save Exact-Size Card PDF"), name,
                                        QStringLiteral("PDF Document (*.pdf)"));
    // The path is tested first, so cancelling the file chooser stores nothing. The card's details
    // are stored before the file is written and stay stored if the export then fails.
    if (path.isEmpty() || !storeBeforeOutput()) return;
    QString error;
    if (!exportExactCardPdf(path, outputArtwork(), &error)) {
        showToast(this, QStringLiteral("Could not save the PDF"), error, true);
        return;
    }
    showToast(this, QStringLiteral("Saved Exact Card PDF"),
              QStringLiteral("2-page Front & Back PDF ready for direct card printer."), false);
}

void CredentialStudioDialog::exportA4Pdf()
{
    if (!mayWrite()) return;
    const QString name = QStringLiteral("%1_%2_A4_Sheet.pdf")
                             .arg(credentialFileStem(m_member.name), credentialKindTag(m_options.kind));
    const QString path = chooseSaveFile(this, QStringLiteral("Save A4 Print Sheet PDF"), name,
                                        QStringLiteral("PDF Document (*.pdf)"));
    if (path.isEmpty() || !storeBeforeOutput()) return;
    QString error;
    // The sheet export takes a list of cards; this dialog passes the one on screen. The
    // eight-per-sheet choice reaches it through the options given to outputArtwork.
    if (!exportCredentialSheetPdf(path, {outputArtwork()}, &error)) {
        showToast(this, QStringLiteral("Could not save the PDF"), error, true);
        return;
    }
    showToast(this, QStringLiteral("Saved A4 Print Sheet PDF"), QFileInfo(path).fileName(), false);
}

void CredentialStudioDialog::exportHighResPngs()
{
    if (!mayWrite()) return;
    const QString caption = QStringLiteral("Choose Folder for High-Res 600 DPI PNGs");
    // A chooser set on the dialog takes the place of the normal folder window. An empty answer
    // from either one counts as a cancel.
    const QString folder = m_folderChooser ? m_folderChooser(this, caption)
                                           : chooseFolder(this, caption, QString(), QStringLiteral("images"));
    if (folder.isEmpty() || !storeBeforeOutput()) return;
    QString error;
    // Passes a path without an extension, made of the folder and the member's file stem. The
    // exporter fills in the reason if it fails.
    if (!exportCredentialPngs(folder + QLatin1Char('/') + credentialFileStem(m_member.name), outputArtwork(), &error)) {
        showToast(this, QStringLiteral("Could not export the PNGs"), error, true);
        return;
    }
    showToast(this, QStringLiteral("Exported 600 DPI PNGs"),
              QStringLiteral("Saved Front & Back high-resolution card images."), false);
}

void CredentialStudioDialog::printA4Sheet()
{
    // There is no file to choose here, so the card's details are stored before printing is started
    // and stay stored whatever happens there.
    if (!mayWrite() || !storeBeforeOutput()) return;
    // The toast once the sheet is out says where it went.
    printCredentials(this, {outputArtwork()}, false);
}

void CredentialStudioDialog::printDirectCard()
{
    if (!mayWrite() || !storeBeforeOutput()) return;
    // Takes the same route as printA4Sheet; the final argument, true here and false there, selects
    // the card printer instead of the A4 sheet.
    printCredentials(this, {outputArtwork()}, true);
}

} // namespace solvanta
