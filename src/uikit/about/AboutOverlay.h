#pragma once

#include <QWidget>

class QFrame;
class QPushButton;

namespace solvanta {

// The in-window About layer: a dark scrim over the whole top-level window with
// a card of four sections (About & Support, Terms, Privacy, Disclaimer).
class AboutOverlay : public QWidget {
    Q_OBJECT
public:
    // Shows the overlay over the anchor's top-level window at a section
    // (0 to 3); any overlay already on that window goes first.
    static void showOverlay(QWidget *anchor, int section);

    AboutOverlay(QWidget *window, int section);

    // Fades out, then closes (and so deletes) the overlay.
    void closeAnimated();

    QFrame *card() const { return m_card; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void checkForUpdates();

    QFrame *m_card = nullptr;
    bool m_closing = false;
};

// One legal section page: reference line, "Save Official PDF Copy" and the
// document in a read-only browser.
QWidget *buildLegalPage(const QString &documentRef, const QString &title, const QString &metaLine,
                        const QString &accentColour, const QString &bodyHtml, const QString &pdfFileName,
                        QWidget *parent);

// One contact row of the About section; clicking it opens url.
QPushButton *createContactRow(int codePoint, const QString &colourHex, const QString &title,
                              const QString &value, const QString &url, QWidget *parent);

// Asks for a file and prints the legal page to it as PDF. The success toast
// only follows a file that was written; a failed write shows a warning toast.
// False when cancelled or not written.
bool exportLegalPdf(QWidget *page, const QString &pageHtml, const QString &pdfFileName, const QString &title);

} // namespace solvanta
