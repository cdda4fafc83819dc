// One A4 page of a report as a sheet of paper on the desk, at a zoom factor.
// The owner sets the members and asks for a repaint.
#pragma once

#include "pages/reports/engine/ReportDocument.h"

#include <QWidget>

namespace solvanta {

class ReportPaperCanvas : public QWidget {
public:
    explicit ReportPaperCanvas(QWidget *parent = nullptr);
    ~ReportPaperCanvas() override;

    // The sheet's size at `zoom` plus the desk around it.
    static QSize sizeForZoom(double zoom);
    // Where the sheet lies in the widget.
    QRectF sheetRect() const;

    ReportDocument document;
    int pageIndex = 0;
    double zoom = 0.85;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace solvanta
