#pragma once

#include <QAbstractButton>
#include <QStackedWidget>
#include <QPointer>
#include <QVector>

#include <functional>

class QGridLayout;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QTableView;
class QTableWidget;

namespace solvanta {

// Animated on/off switch.
class ModernToggle : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal offset READ offset WRITE setOffset)
public:
    explicit ModernToggle(const QString &text = QString(), QWidget *parent = nullptr);
    qreal offset() const { return m_offset; }
    void setOffset(qreal offset);
    QSize sizeHint() const override;
    // A long caption may go on to further lines beside the switch, the
    // toggle growing taller instead of wider; off by default.
    void setWordWrap(bool wrap);
    bool wordWrap() const { return m_wordWrap; }
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wordWrap && !text().isEmpty(); }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    qreal m_offset = 0.0;
    bool m_wordWrap = false;
    QPropertyAnimation *m_animation = nullptr;
};

// The placeholder shown instead of an empty table.
class EmptyStateWidget : public QWidget {
    Q_OBJECT
public:
    EmptyStateWidget(int codePoint, const QString &accent, const QString &title, const QString &message,
                     const QString &actionText = QString(), QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &message);
    QLabel *iconBadge() const { return m_badge; }
    QPushButton *actionButton() const { return m_action; }

signals:
    void actionClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_badge = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_action = nullptr;
};

// A table (page 0) and its empty state (page 1). The table is a table
// widget or a view over a model; its model's row count decides.
class TableViewStack : public QStackedWidget {
    Q_OBJECT
public:
    TableViewStack(QTableView *table, EmptyStateWidget *emptyState, QWidget *parent = nullptr);
    // Built before its pages, which are then made under it and handed to
    // setPages: a styled widget moved in from another parent is styled again.
    explicit TableViewStack(QWidget *parent);
    void setPages(QTableView *table, EmptyStateWidget *emptyState);
    // The same with an empty state made under the stack only when
    // refreshEmptyState first finds the table without rows: a list that is
    // never empty never builds it. The table shows until then.
    using EmptyStateMaker = std::function<EmptyStateWidget *(QWidget *parent)>;
    void setPagesMakingEmptyState(QTableView *table, EmptyStateMaker makeEmptyState);
    void refreshEmptyState();
    // The empty state; null while it has not been needed.
    EmptyStateWidget *emptyState() const { return m_empty; }

private:
    QTableView *m_table = nullptr;
    EmptyStateWidget *m_empty = nullptr;
    EmptyStateMaker m_makeEmpty;
};

// A form container that flows its fields into as many columns as fit.
class ResponsiveFormGrid : public QWidget {
    Q_OBJECT
public:
    ResponsiveFormGrid(int minimumColumnWidth, int maximumColumns, QWidget *parent = nullptr);
    void addField(const QString &label, QWidget *field, bool fullWidth = false);
    void addWidget(QWidget *widget);
    int columnCount() const { return m_columns; }
    QGridLayout *gridLayout() const { return m_grid; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        bool fullWidth = false;
    };
    void relayout();

    int m_minColumnWidth = 160;
    int m_maxColumns = 1;
    int m_columns = 0;
    QGridLayout *m_grid = nullptr;
    QVector<Entry> m_entries;
};

} // namespace solvanta
