/*
 * Lays an About layer over a top-level window as a child widget and runs it from fade-in to
 * self-deletion. showOverlay creates and focuses it; the constructor fills a card in which one
 * index, 0 to 3, picks both the bar segment and the stack page, so the two are filled in the same
 * order. Page 0 holds contact rows that open links; pages 1 to 3 show the texts from
 * legalDocumentForSection and can save them as PDF. The close and Done buttons, Escape, a press
 * beside the card and the update check all end in closeAnimated.
 */
#include "uikit/about/AboutOverlay.h"

#include "uikit/Glyphs.h"
#include "uikit/MakerContacts.h"
#include "uikit/Navigation.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"
#include "uikit/about/LegalDocuments.h"

#include <QDesktopServices>
#include <QFont>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Turns each byte into one character, so it suits the maker constants only while they stay within
// Latin-1. A UTF-8 middle dot is two bytes and would come out as two characters, which is why the
// formats that hold one go through fromUtf8.
QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

// The parent owns the button, so callers only place it in a layout. Contact rows pass an empty
// text because they lay out labels inside the button instead.
QPushButton *handButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The product icon on the brand gradient.
class BrandBadgeWidget : public QWidget {
public:
    explicit BrandBadgeWidget(QWidget *parent) : QWidget(parent) { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(0x4F, 0x46, 0xE5));
        gradient.setColorAt(1, QColor(0x05, 0x96, 0x69));
        p.setBrush(gradient);
        p.setPen(QPen(QColor(0x81, 0x8C, 0xF8), 1.2));
        // Inset by 1 on each side, 62 by 62 in the 64 by 64 widget, because half of the 1.2 wide
        // outline falls outside the rectangle and would be cut off at the widget's edge.
        p.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 18, 18);
        const QPixmap icon(QStringLiteral(":/icons/solvanta-128.png"));
        // Without the icon resource the badge stays a plain gradient tile.
        if (icon.isNull()) return;
        // KeepAspectRatio can leave one side shorter than 42, so the centring uses the scaled
        // size: a 128 by 64 icon becomes 42 by 21 and is drawn at (11, 21).
        const QPixmap scaled = icon.scaled(42, 42, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
    }
};

// The wa.me path takes bare digits, so it has a constant apart from the kSupportPhone that the row
// displays. A new number has to go into both.
QUrl whatsAppSupportUrl()
{
    QUrl url(QStringLiteral("https://wa.me/%1").arg(latin(maker::kSupportWhatsAppDigits)));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("text"),
                       QStringLiteral("Hello Orvane Works, I need support with Solvanta Desk."));
    url.setQuery(query);
    return url;
}

QUrl supportMailUrl()
{
    QUrl url(QStringLiteral("mailto:%1").arg(latin(maker::kSupportEmail)));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Solvanta Desk Desktop Support"));
    url.setQuery(query);
    return url;
}

QWidget *buildAboutPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(12);

    auto *description = new QLabel(
        QStringLiteral(
            "Solvanta Desk empowers retail shops, supermarkets, wholesalers, pharmacies, restaurants, and "
            "growing enterprises to run high-speed Point of Sale, plug-and-play thermal & barcode hardware, "
            "KRA eTIMS & global fiscal signing, MSpace Bulk SMS & Paystack M-Pesa STK collections, and "
            "real-time LAN + Internet business monitoring."),
        page);
    description->setWordWrap(true);
    description->setObjectName(QStringLiteral("Muted"));
    layout->addWidget(description);

    auto *makerPanel = new QFrame(page);
    makerPanel->setObjectName(QStringLiteral("SubtlePanel"));
    // createBadgeRow returns the text column inside the panel. The three labels go there, while
    // only the panel itself is added to the page layout.
    QVBoxLayout *makerText = createBadgeRow(makerPanel, 0xF559, QStringLiteral("#4F46E5"));
    auto *eyebrow = new QLabel(QStringLiteral("ENGINEERED & MAINTAINED BY"), makerPanel);
    eyebrow->setObjectName(QStringLiteral("Eyebrow"));
    auto *makerName = new QLabel(latin(maker::kName), makerPanel);
    makerName->setStyleSheet(QStringLiteral("font-size: 15.5px; font-weight: 800;"));
    auto *makerCaption =
        new QLabel(QString::fromUtf8("%1, %2  ·  %3")
                       .arg(latin(maker::kCity), latin(maker::kCountry), latin(maker::kLineOfBusiness)),
                   makerPanel);
    makerCaption->setObjectName(QStringLiteral("Caption"));
    makerText->addWidget(eyebrow);
    makerText->addWidget(makerName);
    makerText->addWidget(makerCaption);
    layout->addWidget(makerPanel);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->addWidget(createContactRow(0xF0AC, QStringLiteral("#4F46E5"), QStringLiteral("Official Website"),
                                     latin(maker::kWebDomain), latin(maker::kWebsite), page),
                    0, 0);
    grid->addWidget(createContactRow(0xF54E, QStringLiteral("#0EA5E9"), QStringLiteral("Product Portal"),
                                     QStringLiteral("Solvanta Desk Cloud"), latin(maker::kProductPage), page),
                    0, 1);
    // The row takes its link as text and parses it again on a click. Passing it fully encoded
    // keeps the spaces of the prepared message as %20 through that round trip.
    grid->addWidget(createContactRow(0xF4AD, QStringLiteral("#059669"),
                                     QStringLiteral("WhatsApp & Direct Line"), latin(maker::kSupportPhone),
                                     whatsAppSupportUrl().toString(QUrl::FullyEncoded), page),
                    1, 0);
    // The row shows two addresses, but a click starts a mail to the support address only.
    grid->addWidget(createContactRow(0xF0E0, QStringLiteral("#7C3AED"),
                                     QStringLiteral("Support & Legal Desk"),
                                     QString::fromUtf8("%1 · %2").arg(latin(maker::kSupportEmail),
                                                                      latin(maker::kLegalEmail)),
                                     supportMailUrl().toString(QUrl::FullyEncoded), page),
                    1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    return page;
}

} // namespace

void AboutOverlay::showOverlay(QWidget *anchor, int section)
{
    if (!anchor) return;
    QWidget *window = anchor->window();
    if (!window) return;
    // deleteLater and not delete, since the call may come from a handler of the old overlay that
    // is still running. The old one lives until control returns to the event loop, so for a moment
    // both are children of the window and the new one has to be raised.
    for (AboutOverlay *old : window->findChildren<AboutOverlay *>())
        old->deleteLater();
    auto *overlay = new AboutOverlay(window, section);
    overlay->setGeometry(QRect(QPoint(0, 0), window->size()));
    overlay->show();
    overlay->raise();
    // Escape reaches keyPressEvent only while the focus is on the overlay or on a child that
    // passes the key up, so the focus is taken from the window's own widgets here.
    overlay->setFocus();
}

AboutOverlay::AboutOverlay(QWidget *window, int section) : QWidget(window)
{
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("AboutOverlay { background-color: rgba(8, 13, 26, 186); }"));
    // The overlay is in no layout of the window, so nothing would stretch it when the window
    // grows. The filter passes on the window's resize events instead.
    if (window) window->installEventFilter(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);

    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("ModalCard"));
    // Sized once from the window; later resizes move only the scrim.
    const QSize cardSize =
        window ? QSize(qBound(620, window->width() - 96, 790), qBound(560, window->height() - 72, 680))
               : QSize(760, 650);
    // The bounds keep the card between 620 by 560 and 790 by 680. A 1000 by 700 window leaves 904
    // by 628, so the card is 790 by 628; an 800 by 600 window leaves 704 by 528, so it is 704 by
    // 560.
    m_card->setFixedSize(cardSize);
    outer->addWidget(m_card, 0, Qt::AlignCenter);

    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(28, 22, 28, 20);
    cardLayout->setSpacing(13);

    // Header: brand badge, product identity, close button.
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new BrandBadgeWidget(m_card));
    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(3);
    auto *product = new QLabel(QStringLiteral("Solvanta Desk"), m_card);
    product->setStyleSheet(QStringLiteral("font-size: 21px; font-weight: 800;"));
    auto *version = new QLabel(
        QString::fromUtf8("Version %1  ·  Enterprise Desktop & POS Suite").arg(latin(maker::kProductVersion)),
        m_card);
    version->setObjectName(QStringLiteral("Muted"));
    auto *pillRow = new QHBoxLayout;
    pillRow->setContentsMargins(0, 2, 0, 0);
    pillRow->addWidget(createStatusPill(
        QStringLiteral("Offline-First Business, POS, KRA eTIMS & Cloud Platform"), QStringLiteral("#4F46E5"),
        QStringLiteral("rgba(79, 70, 229, 0.14)"), 0xE2CA, m_card));
    pillRow->addStretch(1);
    titleBlock->addWidget(product);
    titleBlock->addWidget(version);
    titleBlock->addLayout(pillRow);
    header->addLayout(titleBlock, 1);
    auto *closeButton = handButton(QString(), m_card);
    closeButton->setObjectName(QStringLiteral("GhostIconBtn"));
    closeButton->setFixedSize(34, 34);
    closeButton->setIcon(glyphIcon(0xF00D, themeSecondaryTextColor(), 15));
    closeButton->setToolTip(QStringLiteral("Close (Esc)"));
    connect(closeButton, &QPushButton::clicked, this, &AboutOverlay::closeAnimated);
    header->addWidget(closeButton, 0, Qt::AlignTop);
    cardLayout->addLayout(header);

    auto *bar = new SegmentedBar(m_card);
    // The order of the segments is the section numbering that callers of showOverlay use. The
    // colours of the three legal segments repeat the accentColor of their documents and are
    // changed together with them.
    bar->addSegment(QStringLiteral("About & Support"), 0xF05A, QColor(QStringLiteral("#4F46E5")));
    bar->addSegment(QStringLiteral("Terms"), 0xF56C, QColor(QStringLiteral("#4338CA")));
    bar->addSegment(QStringLiteral("Privacy"), 0xF3ED, QColor(QStringLiteral("#059669")));
    bar->addSegment(QStringLiteral("Disclaimer"), 0xF24E, QColor(QStringLiteral("#D97706")));
    cardLayout->addWidget(bar);

    auto *stack = new SmoothStackedWidget(m_card);
    stack->addWidget(buildAboutPage(stack));
    // The result is used without a null check, which holds because legalDocumentForSection has a
    // document for each of 1, 2 and 3. Raising the bound needs a further document in that list and
    // a further segment above.
    for (int s = 1; s <= 3; ++s) {
        const LegalDocument *doc = legalDocumentForSection(s);
        stack->addWidget(buildLegalPage(doc->reference, doc->title, doc->metaLine, doc->accentColor,
                                        doc->bodyHtml, doc->pdfFileName, stack));
    }
    cardLayout->addWidget(stack, 1);
    connect(bar, &SegmentedBar::currentChanged, stack, &SmoothStackedWidget::fadeToIndex);
    // Both are set, so the opening page does not depend on the bar reporting a change, for
    // instance when section is the one it already shows.
    bar->setCurrentIndex(section);
    stack->setCurrentIndex(section);

    // Footer: copyright, updates, done.
    auto *footer = new QHBoxLayout;
    auto *copyright =
        new QLabel(QString::fromUtf8("© 2026 %1 (%2 · %3)")
                       .arg(latin(maker::kName), latin(maker::kWebDomain), latin(maker::kSupportPhone)),
                   m_card);
    copyright->setObjectName(QStringLiteral("Caption"));
    footer->addWidget(copyright);
    footer->addStretch(1);
    auto *updates = handButton(QStringLiteral("  Check for Updates"), m_card);
    updates->setObjectName(QStringLiteral("TableActionBtn"));
    updates->setIcon(glyphIcon(0xF0ED, QColor(QStringLiteral("#059669")), 13));
    connect(updates, &QPushButton::clicked, this, &AboutOverlay::checkForUpdates);
    footer->addWidget(updates);
    auto *done = handButton(QStringLiteral("  Done"), m_card);
    done->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(done, &QPushButton::clicked, this, &AboutOverlay::closeAnimated);
    footer->addWidget(done);
    cardLayout->addLayout(footer);

    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.0);
    setGraphicsEffect(effect);
    auto *fadeIn = new QPropertyAnimation(effect, "opacity", this);
    fadeIn->setDuration(165);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->setEasingCurve(QEasingCurve::OutCubic);
    connect(fadeIn, &QPropertyAnimation::finished, this, [this]() {
        // If closing began during the 165 ms fade-in, the effect now on the widget belongs to the
        // fade-out, and removing it would take away that animation's target. Otherwise the effect
        // has done its work and later paints need not pass through it.
        if (!m_closing) setGraphicsEffect(nullptr);
    });
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
}

void AboutOverlay::closeAnimated()
{
    // A second Escape or click during the 140 ms fade would otherwise replace the effect and start
    // the fade again.
    if (m_closing) return;
    m_closing = true;
    auto *effect = new QGraphicsOpacityEffect(this);
    // A widget has one graphics effect, and setting a new one deletes the old. A fade-in still
    // under way loses its target here and can no longer change the opacity.
    setGraphicsEffect(effect);
    auto *fadeOut = new QPropertyAnimation(effect, "opacity", this);
    fadeOut->setDuration(140);
    fadeOut->setStartValue(1.0);
    fadeOut->setEndValue(0.0);
    fadeOut->setEasingCurve(QEasingCurve::InCubic);
    // With WA_DeleteOnClose set, this close also deletes the overlay, and its children, the effect
    // and the animation go with it.
    connect(fadeOut, &QPropertyAnimation::finished, this, &QWidget::close);
    fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
}

void AboutOverlay::checkForUpdates()
{
    QWidget *window = parentWidget();
    closeAnimated();
    // The main window (built above this layer) offers the updater as an
    // invokable openSoftwareUpdaterDialog(bool); other windows only close.
    if (!window || window->metaObject()->indexOfMethod("openSoftwareUpdaterDialog(bool)") < 0) return;
    // The delay is 20 ms longer than the 140 ms fade, so the overlay is normally gone before the
    // updater opens. The window is the context object, not the overlay, which will be deleted by
    // then; if the window itself goes first, the call is dropped.
    QTimer::singleShot(160, window, [window]() {
        QMetaObject::invokeMethod(window, "openSoftwareUpdaterDialog", Q_ARG(bool, true));
    });
}

bool AboutOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The window already has its new size when this event arrives. Only the overlay's geometry is
    // set; its layout then centres the card again. The event is not consumed, so the window still
    // handles it.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(QRect(QPoint(0, 0), parentWidget()->size()));
    return QWidget::eventFilter(watched, event);
}

void AboutOverlay::mousePressEvent(QMouseEvent *event)
{
    // Presses that the card and its labels ignore travel up to the overlay too, so the position
    // has to be checked. Both sides are in overlay coordinates, as geometry() is relative to the
    // parent.
    if (!m_card->geometry().contains(event->position().toPoint())) {
        closeAnimated();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AboutOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeAnimated();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget *buildLegalPage(const QString &documentRef, const QString &title, const QString &metaLine,
                        const QString &accentColour, const QString &bodyHtml, const QString &pdfFileName,
                        QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(8);

    // The struct takes the file name before the body, while the parameters have the body first.
    // All six are strings, so the compiler would not notice a swap.
    const LegalDocument document{documentRef, title, metaLine, accentColour, pdfFileName, bodyHtml};
    // Rendered once, in the theme current when the page is built. The browser and the PDF export
    // share this string, so both have the same colours.
    const QString html = legalPageHtml(document, isDarkTheme());

    auto *top = new QHBoxLayout;
    auto *reference =
        new QLabel(QString::fromUtf8("%1  ·  Governed by the Laws of Kenya").arg(documentRef), page);
    reference->setObjectName(QStringLiteral("Caption"));
    top->addWidget(reference);
    top->addStretch(1);
    auto *save = handButton(QStringLiteral("  Save Official PDF Copy"), page);
    save->setObjectName(QStringLiteral("TableActionBtn"));
    save->setIcon(glyphIcon(0xF1C1, QColor(accentColour), 12));
    // The strings are captured by value because the references passed in may not outlive this
    // call. With page as context, the connection ends when the page is destroyed.
    QObject::connect(save, &QPushButton::clicked, page,
                     [page, html, pdfFileName, title]() { exportLegalPdf(page, html, pdfFileName, title); });
    top->addWidget(save);
    layout->addLayout(top);

    auto *browser = new QTextBrowser(page);
    browser->setReadOnly(true);
    browser->setOpenExternalLinks(true);
    browser->setHtml(html);
    browser->setStyleSheet(QStringLiteral("QTextBrowser { padding: 10px 14px; border-radius: 13px; }"));
    layout->addWidget(browser, 1);
    return page;
}

QPushButton *createContactRow(int codePoint, const QString &colourHex, const QString &title,
                              const QString &value, const QString &url, QWidget *parent)
{
    auto *row = handButton(QString(), parent);
    row->setObjectName(QStringLiteral("ContactRowBtn"));
    // A push button takes its size hint from its own text and icon, not from a layout placed in
    // it. With an empty text the row would otherwise shrink below its two lines of labels.
    row->setMinimumHeight(56);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    layout->addWidget(createIconBadge(codePoint, colourHex, 36, row));
    auto *text = new QVBoxLayout;
    text->setSpacing(1);
    auto *titleLabel = new QLabel(title.toUpper(), row);
    titleLabel->setObjectName(QStringLiteral("Eyebrow"));
    titleLabel->setStyleSheet(QStringLiteral(
        "font-size: 10px; font-weight: 800; letter-spacing: 0.5px; background: transparent; border: none;"));
    auto *valueLabel = new QLabel(value, row);
    valueLabel->setStyleSheet(
        QStringLiteral("font-size: 12.5px; font-weight: 700; background: transparent; border: none;"));
    text->addWidget(titleLabel);
    text->addWidget(valueLabel);
    layout->addLayout(text, 1);
    layout->addWidget(createInlineGlyphIcon(0xF08E, colourHex, 12, row));
    // Keeps the target readable on the widget. The click uses the captured copy, so changing the
    // property later does not change where the row leads.
    row->setProperty("sd_contact_url", url);
    QObject::connect(row, &QPushButton::clicked, row,
                     [url]() { QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode)); });
    return row;
}

bool exportLegalPdf(QWidget *page, const QString &pageHtml, const QString &pdfFileName, const QString &title)
{
    const QString proposed =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') + pdfFileName;
    const QString path = chooseSaveFile(page ? page->window() : nullptr,
                                        QStringLiteral("Export Official Legal Document (PDF)"), proposed,
                                        QStringLiteral("PDF Document (*.pdf)"));
    // An empty path means the chooser was cancelled, which ends quietly without a toast.
    if (path.isEmpty()) return false;
    const QFont font(QStringLiteral("Inter"), 10);
    QString error;
    // The page goes in exactly as the browser got it, and error receives the text for the warning
    // toast. title serves only the success message; the heading inside the PDF is already part of
    // pageHtml.
    if (!printHtmlToPdf(path, pageHtml, QPrinter::ScreenResolution, 14, &font, &error)) {
        showToast(page, QStringLiteral("Legal PDF Not Saved"), error, true);
        return false;
    }
    showToast(page, QStringLiteral("Legal PDF Saved"), title + QStringLiteral(" exported cleanly."), false);
    return true;
}

} // namespace solvanta
