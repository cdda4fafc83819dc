// What the stock operation dialog tests share: the inventory page fixture, a
// few products, roles by the stock right, reading a toast, reaching a dialog's
// parts and reading a written PDF back with pdftotext.
#pragma once

#include "InventoryPageFixture.h"

#include "pages/inventory/InventoryDocuments.h"
#include "uikit/SaveFileChooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

namespace solvanta::test {

inline QString pdfToText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return QString();
    // Ligatures ("ﬁ", "ﬀ") read back as their letters.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// The roles of the rights table: an auditor sees stock, a storekeeper keeps
// it, the owner may do everything.
enum class Role { Auditor, Storekeeper, Owner };

inline void takeRole(InventoryPageFixture &f, Role role)
{
    switch (role) {
    case Role::Auditor:
        f.becomeRole(QStringLiteral("auditor"), {{QStringLiteral("inventory.stock_adjust"), 1},
                                                 {QStringLiteral("inventory.catalog"), 1}});
        break;
    case Role::Storekeeper:
        f.becomeRole(QStringLiteral("storekeeper"), {{QStringLiteral("inventory.catalog"), 1}});
        break;
    case Role::Owner:
        break;
    }
}

// The widget of that name a person sees: a sheet's row widgets removed by a
// reload are hidden and linger until the event loop deletes them.
template <class T> T *inDialog(QDialog *d, const QString &name)
{
    const QList<T *> all = d->findChildren<T *>(name);
    for (T *w : all)
        if (w->isVisibleTo(d)) return w;
    return all.value(0);
}

// Edits one cell of a sheet as a person would: opens its editor, types the
// value over it and presses Enter.
inline void typeIntoCell(QTableView *view, const QModelIndex &index, const QString &text)
{
    view->scrollTo(index);
    view->setCurrentIndex(index);
    view->edit(index);
    // The open editor is the viewport's one visible spin box or line edit.
    QWidget *editor = nullptr;
    for (QWidget *w : view->viewport()->findChildren<QWidget *>()) {
        if (!w->isVisible()) continue;
        if (qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QLineEdit *>(w)) {
            editor = w;
            break;
        }
    }
    QVERIFY(editor);
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor)) {
        spin->selectAll();
        QTest::keyClicks(spin, text);
        QTest::keyClick(spin, Qt::Key_Return);
    } else {
        if (auto *line = qobject_cast<QLineEdit *>(editor)) line->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QCoreApplication::processEvents();
}

inline QModelIndex sheetIndex(QTableView *view, const QString &rowText, int column)
{
    QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString().startsWith(rowText)) return m->index(r, column);
    return {};
}

// Saves land in a temporary folder; the opened files are noted, not shown.
class PdfSink {
public:
    PdfSink()
    {
        setSaveFileChooserForTests(
            [this](QWidget *, const QString &caption, const QString &proposed, const QString &) {
                captions << caption;
                proposals << proposed;
                if (cancel) return QString();
                return failing ? QStringLiteral("/nonexistent-folder/out.pdf") : dir.filePath(proposed);
            });
        setExportedFileOpenerForTests([this](const QString &path) { opened << path; });
    }
    ~PdfSink()
    {
        setSaveFileChooserForTests({});
        setExportedFileOpenerForTests({});
    }
    QString path(const QString &proposed) const { return dir.filePath(proposed); }
    QTemporaryDir dir;
    QStringList captions, proposals, opened;
    bool failing = false;
    bool cancel = false;
};

} // namespace solvanta::test
