#pragma once

#include <QDialog>
#include <QPixmap>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace solvanta {

// The built-in user guide: searchable chapter list, one chapter per page,
// full-size diagrams and an export of the whole guide as one PDF.
class HelpManualDialog : public QDialog {
    Q_OBJECT
public:
    explicit HelpManualDialog(QWidget *parent = nullptr, int initialChapter = 0);
    ~HelpManualDialog() override;

    static void openAtChapter(QWidget *parent, int chapterIndex);

    // Writes the whole illustrated guide to `filePath` as an A4 PDF; false
    // with a reason when the file could not be written.
    static bool writeFullPdfManual(const QString &filePath, QString *error = nullptr);
    static QString fullManualHtml();

    int currentChapter() const { return currentChapterIndex; }
    const std::vector<int> &visibleChapters() const { return visibleChapterIndices; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void filterChapters(const QString &query);
    void renderSelectedChapter();
    void exportFullPdfManual();
    void openImageZoomDialog();

private:
    void populateChapterList(const QString &query);
    void fitDiagramToViewport();
    void onRowChanged(int row);
    void openSupportChat();
    QWidget *newPage();

    std::vector<int> visibleChapterIndices;
    int currentChapterIndex = 0;
    QLineEdit *searchEdit = nullptr;
    QListWidget *chapterList = nullptr;
    QScrollArea *contentScroll = nullptr;
    QWidget *contentWidget = nullptr;
    QVBoxLayout *contentLayout = nullptr;
    QLabel *diagramLabel = nullptr;
    QPixmap currentDiagram;
    QPushButton *previousButton = nullptr;
    QPushButton *nextButton = nullptr;
    QLabel *positionLabel = nullptr;
};

} // namespace solvanta
