// The reports centre: the catalogue of business reports by permission group,
// the selected report as paper pages with paging and zoom, print, PDF and CSV
// export, the end-of-day Z closure and the security audit log.
#pragma once

#include <functional>

#include "pages/reports/engine/ReportDocument.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace solvanta {

class FlowQuestions;
class ReportPaperCanvas;
class VaultDatabase;

struct ReportCatalogueEntry {
    int kind = 0;
    QString permissionKey;
    QPushButton *button = nullptr;
};

QString reportCatalogueTitle(int kind);
QString reportCatalogueDescription(int kind);

// A proposed export file name: the business name's letters, digits, "-" and
// "_" (spaces become "_"), the report code and the date.
QString reportExportFileName(const QString &companyName, const QString &reportCode, const QDate &date,
                             const QString &extension);

class ReportsPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportsPage(VaultDatabase *vault, QWidget *parent = nullptr);
    ~ReportsPage() override;

    // Where the page's dialogs run; the real ones unless a test drives them.
    // Not owned.
    void setQuestions(FlowQuestions *questions);
    // Sends what the page has just written to the cloud at once, not at the
    // next sync cycle; nothing is sent without it.
    void setPushNow(std::function<void()> push) { m_pushNow = std::move(push); }

    void selectReport(int kind);
    void showShiftHandover(const QString &attendanceId);

    int currentKind() const { return m_kind; }
    int pageIndex() const { return m_pageIndex; }
    double zoom() const { return m_zoom; }
    const ReportDocument &currentDocument() const { return m_document; }
    // False while every report group is locked for the operator.
    bool hasVisibleReports() const;
    ReportPaperCanvas *canvas() const { return m_canvas; }
    // How many times a report was built since the page was made.
    int buildCount() const { return m_buildCount; }

signals:
    void zReportSealed(const QString &zNumber);

public slots:
    void refreshCatalogAndRebuild();
    // Builds the report first shown ahead of the first showing, while the
    // window waits; a change before that showing builds it again then.
    void prepareFirstShowing();
    void rebuildCurrentDocument();
    void previousPage();
    void nextPage();
    void zoomOut();
    void zoomIn();

private slots:
    void onExportPdf();
    void onPrintReport();
    void onExportCsv();
    void onRunZClosureWizard();
    void openSecurityAuditLogDialog();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildCatalogue(QWidget *card);
    QWidget *buildToolbar();
    void reloadShiftChoices();
    void reloadClosureChoices();
    // The shift and closure lists are read again: now for the report shown,
    // the other when its report is chosen (fillChoicesFor).
    void oweChoices();
    void fillChoicesFor(int kind);
    void updateFilterVisibility();
    void updatePageIndicator();
    void applyCanvasGeometry();
    void setCurrentKind(int kind);
    void applyPreset(const QDate &from);
    void chooseCompanyLogo();
    void onThemeChanged();
    void scheduleRefresh();
    // Whether the report shown was built from the tables as they are now,
    // with the operator's rights unchanged since (consumes that change).
    bool shownReportCurrent();
    void onDataChanged();
    bool mayChangeBranding() const;
    FlowQuestions &questions();

    VaultDatabase *m_vault = nullptr;
    std::function<void()> m_pushNow;
    FlowQuestions *m_questions = nullptr;
    int m_kind = 0;
    ReportDocument m_document;
    int m_pageIndex = 0;
    double m_zoom = 0.85;
    bool m_filling = false;
    bool m_stale = false;
    bool m_refreshQueued = false;
    bool m_permissionsChanged = false;
    bool m_shiftChoicesOwed = true;
    bool m_closureChoicesOwed = true;
    int m_buildCount = 0;
    QString m_builtFrom; // the sources' fingerprint of the shown report
    std::vector<ReportCatalogueEntry> m_entries;

    QWidget *m_periodGroup = nullptr;
    QDateEdit *m_fromEdit = nullptr;
    QDateEdit *m_toEdit = nullptr;
    QWidget *m_shiftGroup = nullptr;
    QComboBox *m_shiftCombo = nullptr;
    QWidget *m_closureGroup = nullptr;
    QComboBox *m_closureCombo = nullptr;
    QComboBox *m_themeCombo = nullptr;
    QPushButton *m_logoButton = nullptr;
    QPushButton *m_zButton = nullptr;
    QPushButton *m_prevButton = nullptr;
    QLabel *m_pageLabel = nullptr;
    QPushButton *m_nextButton = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QPushButton *m_auditButton = nullptr;
    QPushButton *m_pdfButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_csvButton = nullptr;
    QScrollArea *m_scroll = nullptr;
    ReportPaperCanvas *m_canvas = nullptr;
};

} // namespace solvanta
