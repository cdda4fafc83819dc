// A hand-drawn cell's background: painted as the view paints the cell, with
// its text (and, when asked, its icon or check box) left out for the
// delegate to draw in their place; what is not left out still shows.
#include "uikit/CellPainting.h"

#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace solvanta;

namespace {

const QColor kWash(200, 40, 40);

// Paints the model's one cell over white and reads back which pixels are
// not the cell's own background colour.
int foreignPixels(const QStandardItemModel &model, unsigned leaveOut)
{
    QTableView view;
    view.setModel(const_cast<QStandardItemModel *>(&model));
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.rect = QRect(0, 0, 160, 32);
    option.state &= ~QStyle::State_HasFocus;
    option.decorationSize = QSize(16, 16);
    option.showDecorationSelected = false;
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintCellWithoutText(&painter, option, model.index(0, 0), leaveOut);
    }
    int foreign = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != kWash) ++foreign;
    return foreign;
}

} // namespace

class TestCellPainting : public QObject {
    Q_OBJECT

private slots:
    void leavesOutWhatItIsAsked_data()
    {
        QTest::addColumn<bool>("icon");
        QTest::addColumn<bool>("check");
        QTest::addColumn<unsigned>("leaveOut");
        QTest::addColumn<bool>("clean");
        QTest::newRow("text alone") << false << false << 0u << true;
        QTest::newRow("icon kept") << true << false << 0u << false;
        QTest::newRow("icon left out") << true << false << unsigned(LeaveOutIcon) << true;
        QTest::newRow("check box kept") << false << true << 0u << false;
        QTest::newRow("check box left out") << false << true << unsigned(LeaveOutCheckBox) << true;
        QTest::newRow("both left out") << true << true << unsigned(LeaveOutIcon | LeaveOutCheckBox) << true;
    }
    void leavesOutWhatItIsAsked()
    {
        QFETCH(bool, icon);
        QFETCH(bool, check);
        QFETCH(unsigned, leaveOut);
        QFETCH(bool, clean);
        QStandardItemModel model(1, 1);
        auto *item = new QStandardItem(QStringLiteral("WWWW MMMM"));
        item->setBackground(kWash);
        item->setForeground(Qt::black);
        if (icon) {
            QPixmap black(16, 16);
            black.fill(Qt::black);
            item->setIcon(QIcon(black));
        }
        if (check) {
            item->setCheckable(true);
            item->setCheckState(Qt::Checked);
        }
        model.setItem(0, 0, item);
        const int foreign = foreignPixels(model, leaveOut);
        // The background always fills the cell: none of it is left white.
        if (clean)
            QCOMPARE(foreign, 0);
        else
            QVERIFY2(foreign > 0, "what is not left out is drawn");
    }
};

QTEST_MAIN(TestCellPainting)
#include "tst_cellpainting.moc"
