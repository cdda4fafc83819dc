// A row of controls that continues on a new line when the width runs out:
// each control keeps its own width, so no caption is squeezed, and the rows
// are as tall as their tallest control.
#pragma once

#include <QLayout>
#include <QList>

class QBoxLayout;

namespace solvanta {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~FlowLayout() override;

    // Controls of a line line up at its right edge instead of its left.
    void setRightAligned(bool right) { m_right = right; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    int m_hSpacing;
    int m_vSpacing;
    bool m_right = false;
};

// A row for a page's action buttons under its header, at the right, each
// with its whole caption; on a narrow page they continue on a second line.
FlowLayout *addHeaderActionRow(QBoxLayout *root, QWidget *parent);

} // namespace solvanta
