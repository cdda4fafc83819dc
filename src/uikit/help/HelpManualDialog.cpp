/*
 * Shows the built-in guide in a modal dialog, with a searchable chapter list beside a rendered
 * page, and builds an HTML manual from the same chapters for PDF export. The list rows,
 * visibleChapterIndices and currentChapterIndex are shared state: a row is only a position in the
 * filtered list and must be mapped to a chapter index before use. Clicking a row or the navigation
 * buttons changes the current row, whose signal leads through onRowChanged to
 * renderSelectedChapter. Searching rebuilds the list with signals blocked and then renders
 * directly. Rendering builds a new page and hands it to the scroll area, which deletes the old
 * one, so pointers into a page last only until the next render.
 */
#include "uikit/help/HelpManualDialog.h"

#include "uikit/ContrastFilter.h"
#include "uikit/Glyphs.h"
#include "uikit/MakerContacts.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"
#include "uikit/help/HelpChapters.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <functional>

namespace solvanta {

namespace {

// A label that runs a handler when it is clicked with the left button.
class ClickableImageLabel : public QLabel {
public:
    using QLabel::QLabel;
    ~ClickableImageLabel() override = default;
    // May be left empty, in which case a click does nothing beyond the normal label behaviour.
    std::function<void()> clickHandler;

protected:
    // Reacts on press, not on release. The handler runs before the base class sees the event, and
    // the zoom handler returns only once its dialog is closed, so a handler must not delete this
    // label or rebuild the page that holds it.
    void mousePressEvent(QMouseEvent *event) override
    {
        // Calling an empty std::function throws, hence the second test.
        if (event->button() == Qt::LeftButton && clickHandler)
            clickHandler();
        QLabel::mousePressEvent(event);
    }
};

// Builds a word-wrapping label owned by parent. The object name lets style sheet rules select the
// label, while style sets rules on this label alone; a null pointer skips either one. Both are
// read as Latin-1, so they must not contain other characters.
QLabel *wrapped(const QString &text, QWidget *parent, const char *objectName = nullptr, const char *style = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (objectName)
        label->setObjectName(QString::fromLatin1(objectName));
    if (style)
        label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

// The button belongs to parent; connecting it and adding it to a layout are left to the caller.
QPushButton *handButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Used for chapter and contact texts that go into the PDF markup, so a character such as < or & is
// printed instead of being read as HTML. Labels in the dialog get their texts without it.
QString esc(const QString &text) { return text.toHtmlEscaped(); }

// Converts the list size to int so that it can be compared with int chapter indices without mixing
// signed and unsigned values.
int chapterCount() { return int(helpChapters().size()); }

} // namespace

// Builds the whole widget tree first and fills the chapter list last. Selecting a row renders a
// page at once, and rendering uses the scroll area, both navigation buttons and the position
// label, so all of them must exist by then.
HelpManualDialog::HelpManualDialog(QWidget *parent, int initialChapter) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Solvanta Desk — Complete Illustrated User Guide & Documentation"));
    setModal(true);
    resize(1180, 780);
    setMinimumSize(880, 600);
    // Clamps the requested chapter to the list: with ten chapters, 99 becomes 9 and -1 becomes 0.
    currentChapterIndex = qBound(0, initialChapter, chapterCount() - 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 16, 18, 14);
    outer->setSpacing(12);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("Card"));
    QHBoxLayout *headerRow = nullptr;
    // Hands back two layouts: the returned one takes the title lines, and headerRow, filled
    // through the pointer, takes the buttons further down.
    QVBoxLayout *titles = createBadgeRow(header, 0xF15C, QStringLiteral("#4F46E5"), &headerRow);
    auto *title = new QLabel(QStringLiteral("Solvanta Desk — Complete Illustrated User Guide"), header);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 800;"));
    auto *subtitle = new QLabel(
        QStringLiteral("v%1 · 10 Offline Illustrated Chapters · Desktop & Mobile Workflows · Press F1 anytime")
            .arg(QString::fromLatin1(maker::kProductVersion)),
        header);
    subtitle->setObjectName(QStringLiteral("Muted"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    auto *exportButton = handButton(QStringLiteral("  Export Full PDF Guide"), header);
    exportButton->setObjectName(QStringLiteral("PrimaryBtn"));
    exportButton->setIcon(glyphIcon(0xF1C1, Qt::white, 13));
    exportButton->setToolTip(
        QStringLiteral("Export all 10 illustrated chapters as a printable A4 PDF manual for staff training"));
    connect(exportButton, &QPushButton::clicked, this, &HelpManualDialog::exportFullPdfManual);
    auto *whatsApp = handButton(QStringLiteral("  WhatsApp Support"), header);
    whatsApp->setIcon(glyphIcon(0xF4AD, QColor(QStringLiteral("#10B981")), 13));
    connect(whatsApp, &QPushButton::clicked, this, &HelpManualDialog::openSupportChat);
    auto *close = handButton(QStringLiteral("Close"), header);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    headerRow->addWidget(exportButton);
    headerRow->addWidget(whatsApp);
    headerRow->addWidget(close);
    outer->addWidget(header);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);

    auto *left = new QFrame(splitter);
    left->setObjectName(QStringLiteral("Card"));
    left->setMinimumWidth(260);
    left->setMaximumWidth(340);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(12, 12, 12, 12);
    leftLayout->setSpacing(10);
    searchEdit = new QLineEdit(left);
    searchEdit->setPlaceholderText(QStringLiteral("Search docs (M-Pesa, Daraja, Cashbox, Reset...)"));
    searchEdit->setClearButtonEnabled(true);
    searchEdit->setMinimumHeight(36);
    addLineEditGlyph(searchEdit, 0xF002, QColor(QStringLiteral("#6366F1")));
    // Filters on each change of the text, including the clear button, so no separate search action
    // is needed.
    connect(searchEdit, &QLineEdit::textChanged, this, &HelpManualDialog::filterChapters);
    auto *listTitle = new QLabel(QStringLiteral("DOCUMENTATION CHAPTERS"), left);
    listTitle->setObjectName(QStringLiteral("Eyebrow"));
    chapterList = new QListWidget(left);
    chapterList->setSpacing(3);
    chapterList->setFrameShape(QFrame::NoFrame);
    chapterList->setCursor(Qt::PointingHandCursor);
    chapterList->setIconSize(QSize(15, 15));
    // This connection is the usual way to a new page: mouse, keyboard and the navigation buttons
    // all go through the current row.
    connect(chapterList, &QListWidget::currentRowChanged, this, &HelpManualDialog::onRowChanged);
    leftLayout->addWidget(searchEdit);
    leftLayout->addWidget(listTitle);
    leftLayout->addWidget(chapterList, 1);

    auto *right = new QFrame(splitter);
    right->setObjectName(QStringLiteral("Card"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    contentScroll = new QScrollArea(right);
    contentScroll->setFrameShape(QFrame::NoFrame);
    contentScroll->setWidgetResizable(true);
    // An empty page gives the scroll area and contentLayout something valid until the first render
    // replaces it.
    contentScroll->setWidget(newPage());
    rightLayout->addWidget(contentScroll, 1);

    auto *nav = new QFrame(right);
    nav->setObjectName(QStringLiteral("SubtlePanel"));
    auto *navRow = new QHBoxLayout(nav);
    navRow->setContentsMargins(16, 10, 16, 10);
    previousButton = handButton(QStringLiteral("  Previous Chapter"), nav);
    previousButton->setIcon(glyphIcon(0xF053, QColor(QStringLiteral("#6366F1")), 12));
    positionLabel = new QLabel(nav);
    positionLabel->setObjectName(QStringLiteral("Muted"));
    positionLabel->setAlignment(Qt::AlignCenter);
    nextButton = handButton(QStringLiteral("Next Chapter  "), nav);
    nextButton->setObjectName(QStringLiteral("PrimaryBtn"));
    nextButton->setIcon(glyphIcon(0xF054, Qt::white, 12));
    // Reversing the layout direction puts the arrow icon to the right of the text.
    nextButton->setLayoutDirection(Qt::RightToLeft);
    // Moves only the list selection and leaves rendering to onRowChanged. Rows are those of the
    // filtered list, so with only chapters 3 and 7 listed, going back from 7 leads to 3.
    connect(previousButton, &QPushButton::clicked, this, [this]() {
        if (chapterList->currentRow() > 0)
            chapterList->setCurrentRow(chapterList->currentRow() - 1);
    });
    connect(nextButton, &QPushButton::clicked, this, [this]() {
        // Row is -1 when nothing is selected, and the last row has no successor; both cases are
        // ignored.
        const int row = chapterList->currentRow();
        if (row >= 0 && row < chapterList->count() - 1)
            chapterList->setCurrentRow(row + 1);
    });
    navRow->addWidget(previousButton);
    navRow->addStretch(1);
    navRow->addWidget(positionLabel);
    navRow->addStretch(1);
    navRow->addWidget(nextButton);
    rightLayout->addWidget(nav);

    splitter->addWidget(left);
    splitter->addWidget(right);
    // The list keeps its width when the dialog grows and the page takes the extra space. Stretch
    // factors go by position, so the left pane must be added before the right one.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({290, 860});
    outer->addWidget(splitter, 1);

    // An empty query lists every chapter, so the clamped start index can be found among the rows.
    populateChapterList(QString());
    // Populating blocks the list's signals, so nothing has been rendered yet. Setting the row here
    // emits the signal that draws the first page.
    for (size_t row = 0; row < visibleChapterIndices.size(); ++row) {
        if (visibleChapterIndices[row] == currentChapterIndex) {
            chapterList->setCurrentRow(int(row));
            break;
        }
    }
    if (chapterList->currentRow() < 0 && chapterList->count() > 0)
        chapterList->setCurrentRow(0);
}

HelpManualDialog::~HelpManualDialog() = default;

// Keeps the dialog on the stack and blocks until the user closes it, so nothing has to be deleted
// by the caller.
void HelpManualDialog::openAtChapter(QWidget *parent, int chapterIndex)
{
    HelpManualDialog dialog(parent, chapterIndex);
    dialog.exec();
}

// Points contentWidget and contentLayout at a fresh page while the old one is still on screen. The
// page has no parent, so the caller must pass it to contentScroll->setWidget, which takes
// ownership and deletes the previous page.
QWidget *HelpManualDialog::newPage()
{
    contentWidget = new QWidget;
    contentLayout = new QVBoxLayout(contentWidget);
    contentLayout->setContentsMargins(24, 20, 24, 24);
    contentLayout->setSpacing(16);
    return contentWidget;
}

// Rebuilds the list and its row-to-chapter map together. A chapter is listed when the trimmed,
// lower-cased query occurs as one piece in any of its searched texts: "  M-Pesa " looks for
// "m-pesa", while two words match only if they stand next to each other in that order. The caller
// must select a row afterwards.
void HelpManualDialog::populateChapterList(const QString &query)
{
    const QString q = query.trimmed().toLower();
    visibleChapterIndices.clear();
    // Clearing the list can change the current row. Without the blocker, onRowChanged could run
    // while visibleChapterIndices is empty or half filled.
    const QSignalBlocker blocker(chapterList);
    chapterList->clear();
    const auto &chapters = helpChapters();
    for (int i = 0; i < chapters.size(); ++i) {
        const HelpChapter &c = chapters.at(i);
        bool listed = q.isEmpty();
        const auto has = [&q](const QString &text) { return text.toLower().contains(q); };
        if (!listed)
            listed = has(c.title) || has(c.headline) || has(c.highlights) || has(c.overview);
        // This loop and the two after it stop at the first hit, and do not start if an earlier
        // text already matched.
        for (int s = 0; !listed && s < c.steps.size(); ++s)
            listed = has(c.steps.at(s).first) || has(c.steps.at(s).second);
        for (int t = 0; !listed && t < c.tips.size(); ++t)
            listed = has(c.tips.at(t));
        for (int f = 0; !listed && f < c.faqs.size(); ++f)
            listed = has(c.faqs.at(f).first) || has(c.faqs.at(f).second);
        if (!listed)
            continue;
        // Must stay paired with addItem below. If the chapters at indices 2 and 6 match, the map
        // is {2, 6} and row 1 stands for chapter index 6.
        visibleChapterIndices.push_back(i);
        auto *item = new QListWidgetItem(glyphIcon(c.iconCodePoint, QColor(c.accentColor), 14), c.title);
        item->setSizeHint(QSize(0, 38));
        chapterList->addItem(item);
    }
}

// Translates the list row into a chapter index before rendering. The list reports -1 when no row
// is current, and that leaves the page as it is.
void HelpManualDialog::onRowChanged(int row)
{
    if (row < 0 || row >= int(visibleChapterIndices.size()))
        return;
    currentChapterIndex = visibleChapterIndices[size_t(row)];
    renderSelectedChapter();
}

// Keeps the chapter being read if it still matches, otherwise moves to the first match. As
// currentChapterIndex is then overwritten, clearing the search later stays on that match and does
// not return to the earlier chapter.
void HelpManualDialog::filterChapters(const QString &query)
{
    populateChapterList(query);
    if (chapterList->count() > 0) {
        // Finds the new row of the open chapter. If chapter index 6 is open and the map is now {2,
        // 6}, the row is 1; if the map is {2, 3}, the row stays -1 and chapter index 2 is opened.
        int row = -1;
        for (size_t r = 0; r < visibleChapterIndices.size(); ++r)
            if (visibleChapterIndices[r] == currentChapterIndex)
                row = int(r);
        if (row < 0) {
            row = 0;
            currentChapterIndex = visibleChapterIndices.front();
        }
        // The page is rendered explicitly below, so the signal is blocked to avoid building it
        // twice. The row must be set first, because rendering reads it to enable the navigation
        // buttons.
        const QSignalBlocker blocker(chapterList);
        chapterList->setCurrentRow(row);
        renderSelectedChapter();
        return;
    }

    // With no match, a message takes the place of the chapter. currentChapterIndex is left alone,
    // so clearing the search brings back the chapter that was open.
    QWidget *page = newPage();
    // The old diagram label is deleted along with its page in setWidget below; a later resize must
    // not reach it through this pointer.
    diagramLabel = nullptr;
    contentLayout->addWidget(wrapped(
        QStringLiteral("No documentation chapters match \"%1\". Try searching for POS, M-Pesa, Paystack, Daraja, "
                       "Printer, Cashbox, Manufacturing, or Reset.")
            .arg(query.trimmed()),
        page, "Muted"));
    contentLayout->addStretch(1);
    contentScroll->setWidget(page);
    previousButton->setEnabled(false);
    nextButton->setEnabled(false);
    positionLabel->setText(QStringLiteral("0 matches"));
}

// Builds the page for currentChapterIndex from top to bottom and then swaps it in. It expects the
// matching list row to be current already, since the button states are taken from the list and not
// from the chapter index.
void HelpManualDialog::renderSelectedChapter()
{
    if (currentChapterIndex < 0 || currentChapterIndex >= chapterCount())
        return;
    const HelpChapter &c = helpChapters().at(currentChapterIndex);
    QWidget *page = newPage();
    // Stays null if this chapter has no loadable picture, which makes fitDiagramToViewport do
    // nothing.
    diagramLabel = nullptr;

    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    headerRow->addWidget(createIconBadge(c.iconCodePoint, c.accentColor, 44, page));
    auto *heads = new QVBoxLayout;
    heads->setSpacing(2);
    auto *eyebrow = new QLabel(QStringLiteral("CHAPTER %1 OF %2  ·  %3").arg(c.number).arg(chapterCount()).arg(c.highlights),
                               page);
    eyebrow->setObjectName(QStringLiteral("Eyebrow"));
    heads->addWidget(eyebrow);
    heads->addWidget(wrapped(c.headline, page, nullptr, "font-size: 20px; font-weight: 800;"));
    headerRow->addLayout(heads, 1);
    contentLayout->addLayout(headerRow);

    // Keeps the picture at full size for later rescaling and for the zoom dialog. If it cannot be
    // loaded the pixmap is null, and the whole panel with caption and zoom button is left out.
    currentDiagram = QPixmap(c.imagePath);
    if (!currentDiagram.isNull()) {
        auto *panel = new QFrame(page);
        panel->setObjectName(QStringLiteral("SubtlePanel"));
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(10, 10, 10, 10);
        panelLayout->setSpacing(6);
        auto *image = new ClickableImageLabel(panel);
        image->setCursor(Qt::PointingHandCursor);
        image->setAlignment(Qt::AlignCenter);
        image->setToolTip(QStringLiteral("Click to enlarge visual guide diagram"));
        image->clickHandler = [this]() { openImageZoomDialog(); };
        panelLayout->addWidget(image, 0, Qt::AlignHCenter);
        auto *captionRow = new QHBoxLayout;
        captionRow->addWidget(wrapped(c.imageCaption, panel, "Muted"), 1);
        auto *zoom = handButton(QStringLiteral("  Zoom Diagram"), panel);
        zoom->setObjectName(QStringLiteral("TableActionBtn"));
        zoom->setIcon(glyphIcon(0xF00E, QColor(QStringLiteral("#6366F1")), 12));
        connect(zoom, &QPushButton::clicked, this, &HelpManualDialog::openImageZoomDialog);
        captionRow->addWidget(zoom);
        panelLayout->addLayout(captionRow);
        diagramLabel = image;
        contentLayout->addWidget(panel);
        // Gives the label a first pixmap, sized to the viewport as it is before the new page is
        // installed.
        fitDiagramToViewport();
    }

    contentLayout->addWidget(wrapped(c.overview, page, nullptr, "font-size: 13.5px; line-height: 1.45;"));

    auto *stepsTitle = new QLabel(QStringLiteral("STEP-BY-STEP WALKTHROUGH"), page);
    stepsTitle->setObjectName(QStringLiteral("Eyebrow"));
    contentLayout->addWidget(stepsTitle);
    for (int k = 0; k < c.steps.size(); ++k) {
        auto *panel = new QFrame(page);
        panel->setObjectName(QStringLiteral("SubtlePanel"));
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        auto *number = new QLabel(QString::number(k + 1), panel);
        // A fixed 28 by 28 box with a 14 px radius, half the side, draws the step number as a
        // circle.
        number->setFixedSize(28, 28);
        number->setAlignment(Qt::AlignCenter);
        number->setStyleSheet(QStringLiteral("background-color: %1; color: #FFFFFF; border-radius: 14px; "
                                             "font-weight: 800; font-size: 13px;")
                                  .arg(c.accentColor));
        row->addWidget(number, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(wrapped(c.steps.at(k).first, panel, nullptr, "font-size: 13.5px; font-weight: 800;"));
        texts->addWidget(wrapped(c.steps.at(k).second, panel, "Muted"));
        row->addLayout(texts, 1);
        contentLayout->addWidget(panel);
    }

    if (!c.tips.isEmpty()) {
        auto *tipsTitle = new QLabel(QStringLiteral("PRO TIPS & BEST PRACTICES"), page);
        tipsTitle->setObjectName(QStringLiteral("Eyebrow"));
        contentLayout->addWidget(tipsTitle);
        for (const QString &tip : c.tips)
            contentLayout->addWidget(wrapped(QStringLiteral("✓  ") + tip, page, "SuccessBanner"));
    }
    if (!c.faqs.isEmpty()) {
        auto *faqTitle = new QLabel(QStringLiteral("FREQUENTLY ASKED QUESTIONS & TROUBLESHOOTING"), page);
        faqTitle->setObjectName(QStringLiteral("Eyebrow"));
        contentLayout->addWidget(faqTitle);
        for (const auto &faq : c.faqs) {
            auto *panel = new QFrame(page);
            panel->setObjectName(QStringLiteral("SubtlePanel"));
            auto *col = new QVBoxLayout(panel);
            col->setContentsMargins(14, 10, 14, 10);
            col->setSpacing(4);
            col->addWidget(wrapped(QStringLiteral("Q: ") + faq.first, panel, nullptr, "font-size: 13px; font-weight: 800;"));
            col->addWidget(wrapped(faq.second, panel, "Muted"));
            contentLayout->addWidget(panel);
        }
    }
    contentLayout->addStretch(1);
    // Deletes the previous page and takes ownership of the new one.
    contentScroll->setWidget(page);
    // Runs once the page is complete, so the whole tree is passed in; widgets added after this
    // point would not be.
    adaptWidgetTree(page, isDarkTheme());
    // Fits the diagram again now that the new page is in place, because a scroll bar that appears
    // or goes away changes the viewport width.
    fitDiagramToViewport();
    contentScroll->verticalScrollBar()->setValue(0);

    // The buttons follow the filtered rows, while the label shows the chapter's own number. With
    // only chapters 3 and 7 listed and 3 open, Previous is off, Next is on and the label still
    // counts against all chapters.
    const int row = chapterList->currentRow();
    previousButton->setEnabled(row > 0);
    nextButton->setEnabled(row >= 0 && row < chapterList->count() - 1);
    positionLabel->setText(QStringLiteral("Chapter %1 of %2").arg(c.number).arg(chapterCount()));
}

// Scales from the full-size pixmap each time, so repeated resizing does not blur the picture
// further. A viewport of 900 gives a target of 826: a picture 1600 wide is shown at 826, one 600
// wide stays at 600. A viewport of 500 would give 426, so the floor of 460 applies.
void HelpManualDialog::fitDiagramToViewport()
{
    if (!diagramLabel || currentDiagram.isNull())
        return;
    // The 74 px cover the side margins of the page (24 + 24) and of the panel (10 + 10), with 6 px
    // to spare.
    const int target = qMax(460, contentScroll->viewport()->width() - 74);
    const int shown = qMin(target, currentDiagram.width());
    diagramLabel->setPixmap(currentDiagram.scaledToWidth(shown, Qt::SmoothTransformation));
}

// The base class handles the event first; then the diagram is fitted to the viewport.
void HelpManualDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitDiagramToViewport();
}

// Opens the current diagram unscaled in a second modal dialog, from either the picture or the zoom
// button. Chapters can't be switched meanwhile, because the guide is blocked until the preview
// closes.
void HelpManualDialog::openImageZoomDialog()
{
    if (currentDiagram.isNull())
        return;
    const QString headline = currentChapterIndex >= 0 && currentChapterIndex < chapterCount()
                                 ? helpChapters().at(currentChapterIndex).headline
                                 : QStringLiteral("Visual Guide");
    QDialog zoom(this);
    zoom.setObjectName(QStringLiteral("HelpDiagramZoom"));
    zoom.setWindowTitle(headline + QStringLiteral(" — Full-Size Diagram"));
    zoom.resize(1240, 720);
    auto *layout = new QVBoxLayout(&zoom);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    auto *scroll = new QScrollArea(&zoom);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the label grow to fill the area so a small picture is centred; a larger one gets scroll
    // bars.
    scroll->setWidgetResizable(true);
    auto *image = new QLabel;
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(currentDiagram);
    // The label was created without a parent; the scroll area owns it from here.
    scroll->setWidget(image);
    layout->addWidget(scroll, 1);
    auto *close = handButton(QStringLiteral("Close Preview"), &zoom);
    close->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(close, &QPushButton::clicked, &zoom, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    zoom.exec();
}

// Builds the manual as one HTML string: a title block, then the chapters in list order, regardless
// of the search or the open chapter. Texts are escaped before they are inserted, while blocks that
// are already markup go in as they are.
QString HelpManualDialog::fullManualHtml()
{
    QString html = QStringLiteral(
                       "<html><body style='font-family:Inter,Noto Sans,Segoe UI,sans-serif;color:#0F172A;font-size:10pt;'>"
                       "<div style='text-align:center;padding:24px 12px;border-bottom:3px solid #4F46E5;margin-bottom:18px;'>"
                       "<h1 style='margin:0;color:#1E1B4B;font-size:22pt;'>Solvanta Desk — Complete Illustrated User "
                       "Guide</h1><p style='margin:6px 0 0 0;color:#475569;font-size:10.5pt;'>Version %1 · Desktop "
                       "&amp; Mobile POS, Inventory, Manufacturing, Accounting &amp; M-Pesa Manual</p>"
                       "<p style='margin:4px 0 0 0;color:#64748B;font-size:9pt;'>")
                       .arg(esc(QString::fromLatin1(maker::kProductVersion)));
    // The contact line is put together first and then escaped as a whole, so the constants need no
    // escaping of their own.
    html += esc(QStringLiteral("%1 · %2, %3 · %4 · %5")
                    .arg(QString::fromLatin1(maker::kName), QString::fromLatin1(maker::kCity),
                         QString::fromLatin1(maker::kCountry), QString::fromLatin1(maker::kSupportPhone),
                         QString::fromLatin1(maker::kSupportEmail)));
    html += QStringLiteral("</p></div>");

    for (const HelpChapter &c : helpChapters()) {
        // Stays empty when the picture cannot be loaded, and the chapter is then printed without
        // it.
        QString imageBlock;
        const QImage diagram(c.imagePath);
        if (!diagram.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // Scales to 720 px wide whatever the original width, which bounds the embedded data,
            // and writes PNG bytes straight into the array. They are complete when save returns,
            // so they can be encoded below while the buffer is still open.
            diagram.scaledToWidth(720, Qt::SmoothTransformation).save(&buffer, "PNG");
            imageBlock = QStringLiteral("<div style='text-align:center;margin:10px 0 12px 0;'><img "
                                        "src='data:image/png;base64,%1' width='660' /><div "
                                        "style='font-size:8.5pt;color:#64748B;margin-top:4px;'>%2</div></div>")
                             .arg(QString::fromLatin1(png.toBase64()), esc(c.imageCaption));
        }
        // One pass, so a %n inside a chapter text is never substituted again.
        html += QStringLiteral("<div style='page-break-inside:avoid;margin-bottom:24px;border-bottom:1px solid "
                               "#CBD5E1;padding-bottom:16px;'><div "
                               "style='font-size:8.5pt;font-weight:700;color:%1;letter-spacing:0.6px;'>CHAPTER %2 · "
                               "%3</div><h2 style='margin:3px 0 6px 0;color:#0F172A;font-size:15pt;'>%4</h2>%5<p "
                               "style='margin:6px 0 10px 0;color:#1E293B;'>%6</p><ol style='margin:0 0 10px "
                               "18px;padding:0;'>")
                    .arg(c.accentColor, QString::number(c.number), esc(c.highlights), esc(c.headline), imageBlock,
                         esc(c.overview));
        for (const auto &step : c.steps)
            html += QStringLiteral("<li style='margin-bottom:6px;'><b>%1:</b> %2</li>").arg(esc(step.first), esc(step.second));
        html += QStringLiteral("</ol>");
        for (const QString &tip : c.tips) {
            // Tips that carry their own label ("Tip: ", "Safety Gate: ") keep it instead of a second one.
            const qsizetype colon = tip.indexOf(QStringLiteral(": "));
            // A label must be 1 to 20 characters long. "Safety Gate: " has its colon at 11, so the
            // label is the first 11 characters and the text starts at 13. A colon further on is
            // taken as part of the sentence, and the tip gets the default label.
            const bool labelled = colon > 0 && colon <= 20;
            // The tip is cut before escaping, because escaping lengthens the text and would shift
            // the colon position.
            const QString body = labelled ? QStringLiteral("<b>%1:</b> %2").arg(esc(tip.left(colon)), esc(tip.mid(colon + 2)))
                                          : QStringLiteral("<b>Tip:</b> %1").arg(esc(tip));
            html += QStringLiteral("<div style='background:#ECFDF5;border-left:3px solid #10B981;padding:6px "
                                   "10px;margin:5px 0;font-size:9.2pt;color:#065F46;'>%1</div>")
                        .arg(body);
        }
        for (const auto &faq : c.faqs)
            html += QStringLiteral("<div style='background:#F8FAFC;border:1px solid #E2E8F0;padding:6px 10px;margin:5px "
                                   "0;font-size:9.2pt;'><b>Q: %1</b><br/>%2</div>")
                        .arg(esc(faq.first), esc(faq.second));
        html += QStringLiteral("</div>");
    }
    html += QStringLiteral("</body></html>");
    return html;
}

// Does the export without any user interface of its own, so it can be used apart from the button.
// The result and the error text are those of printHtmlToPdf.
bool HelpManualDialog::writeFullPdfManual(const QString &filePath, QString *error)
{
    return printHtmlToPdf(filePath, fullManualHtml(), QPrinter::HighResolution, 14, nullptr, error);
}

// Asks for a target, writes the file and reports the outcome in a toast, with the path on success
// and the error text on failure.
void HelpManualDialog::exportFullPdfManual()
{
    const QString path = chooseSaveFile(
        this, QStringLiteral("Export Complete Illustrated Solvanta Desk User Guide (PDF)"),
        QStringLiteral("Solvanta_Desk_v%1_User_Guide.pdf").arg(QString::fromLatin1(maker::kProductVersion)),
        QStringLiteral("PDF Document (*.pdf)"));
    // An empty path means no file was chosen, so the export ends without a message.
    if (path.isEmpty())
        return;
    QString error;
    if (writeFullPdfManual(path, &error))
        showToast(this, QStringLiteral("Illustrated PDF Guide Exported"), path, false);
    else
        showToast(this, QStringLiteral("PDF Guide Not Exported"), error, true);
}

// Hands a WhatsApp chat link with a prepared message to the desktop's URL handler.
void HelpManualDialog::openSupportChat()
{
    // Such links expect the number in international form as bare digits, so the constant must hold
    // no plus sign, spaces or dashes.
    QUrl url(QStringLiteral("https://wa.me/%1").arg(QString::fromLatin1(maker::kSupportWhatsAppDigits)));
    QUrlQuery query;
    // Going through QUrlQuery encodes the spaces in the message, which plain string joining would
    // leave to the caller.
    query.addQueryItem(QStringLiteral("text"),
                       QStringLiteral("Hello Orvane Works, I need help with Solvanta Desk."));
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

} // namespace solvanta
