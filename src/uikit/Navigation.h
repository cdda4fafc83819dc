#pragma once

#include <QColor>
#include <QStackedWidget>
#include <QVector>
#include <QWidget>

namespace solvanta {

// One entry of the main window's sidebar.
class SidebarNavItem : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel)
public:
    SidebarNavItem(const QString &label, int codePoint, const QString &shortcutHint, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    void setActive(bool active);
    void setCompact(bool compact);
    bool isActive() const { return m_active; }
    bool isCompact() const { return m_compact; }
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    QSize sizeHint() const override;

    // Where the glyph, the shortcut hint (empty without one) and the label are
    // painted; mirrored across the entry under a right-to-left layout.
    QRectF glyphBox() const;
    QRectF hintBox() const;
    QRectF labelBox() const;
    // The label's font and the lines it is drawn on: one where it fits, else
    // two broken between words (each elided only when a word is wider than
    // the box).
    QFont labelFont() const;
    QStringList labelLines() const;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont hintFont() const;

    QString m_label;
    int m_codePoint = 0;
    QString m_shortcutHint;
    bool m_active = false;
    bool m_compact = false;
    bool m_hovered = false;
    bool m_pressed = false;
};

// The row of tabs at the top of pages and overlays.
class SegmentedBar : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedBar(QWidget *parent = nullptr);
    int addSegment(const QString &label, int codePoint = 0, const QColor &accent = QColor(0x25, 0x63, 0xEB));
    void setSegmentBadge(int index, const QString &text);
    void setSegmentVisible(int index, bool visible);
    bool isSegmentVisible(int index) const;
    int visibleSegmentCount() const;
    void setCurrentIndex(int index);
    int currentIndex() const { return m_current; }
    int hoveredIndex() const { return m_hovered; }
    // The segment under a point, or -1.
    int segmentAt(const QPointF &pos) const;
    // Where a visible segment is painted (empty for a hidden one). Segments run
    // from the leading edge: the first is rightmost under a right-to-left layout.
    QRectF segmentBox(int index) const;

    Q_INVOKABLE int segmentCount() const { return int(m_segments.size()); }
    Q_INVOKABLE QString segmentLabel(int index) const;
    Q_INVOKABLE void setSegmentLabel(int index, const QString &text);

    QSize sizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Segment {
        QString label;
        int codePoint = 0;
        QColor accent;
        QString badge;
        bool visible = true;
    };
    QVector<Segment> m_segments;
    int m_current = 0;
    int m_hovered = -1;
};

// A page stack that fades a newly shown page in.
class SmoothStackedWidget : public QStackedWidget {
    Q_OBJECT
public:
    explicit SmoothStackedWidget(QWidget *parent = nullptr);
    bool isFading() const { return m_fading; }
    // A stack of whole pages that take the room they are given sets this
    // false: its height then asks no page for its height at a width, so
    // laying out the page shown does not measure every page behind it.
    void setHeightFollowsPages(bool follows) { m_heightFollowsPages = follows; }
    bool hasHeightForWidth() const override { return m_heightFollowsPages && QStackedWidget::hasHeightForWidth(); }
    // A stack whose size hint only needs its pages' own hints (the window's
    // page area, which takes whatever room is left) sets this false: its
    // layout would otherwise ask every page for its height at the stack's
    // width each time the hint is taken again, after every switch.
    void setHintAsksPageHeights(bool asks) { m_hintAsksPageHeights = asks; }
    QSize sizeHint() const override;
    // Lays out page `index`, hidden, at the size it will be shown at and
    // paints it once off screen, so its first showing finds its style,
    // layout, size hints, fonts and glyphs made. Nothing is shown and no
    // show event is sent: what a page does on its first showing (reading its
    // data) still happens then. Does nothing to the page shown.
    void prepareToShow(int index);

public slots:
    void fadeToIndex(int index);

private:
    bool m_fading = false;
    bool m_heightFollowsPages = true;
    bool m_hintAsksPageHeights = true;
};

} // namespace solvanta
