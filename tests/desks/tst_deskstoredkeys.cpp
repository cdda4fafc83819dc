// Every desk shows words, not the keys it stores: with rows made through its
// own form (one more for each option of each list that feeds the record) and
// moved on by its row buttons, no visible cell, done text or pill carries a
// stored status or mode key ("ready_on_rack", "hourly_visitor"). The desks
// run in three groups, one per page that owns them.
#include "DeskFixture.h"
#include "StoredKeys.h"
#include "TestShard.h"

#include "desks/pos/hooks/ServiceHooks.h"
#include "uikit/SaveFileChooser.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// A list that feeds the record one of its stored values (not a flag).
bool feedsStoredValue(const DeskInput &input)
{
    return input.kind == DeskInputKind::Choice && input.values.size() > 1 &&
           input.values != QStringList{QStringLiteral("true"), QStringLiteral("false")};
}

// Types every required input with a text of its own, free of keys itself.
void fillEntry(DeskFixture &f, const DeskSpec &spec, int entry)
{
    int n = 0;
    for (const DeskInput *input : requiredInputs(spec))
        fill(f, *input, QStringLiteral("Seeded %1 %2").arg(entry).arg(++n));
}

// The keys the desk's table shows now, each named by row and column.
QStringList keysShown(DeskFixture &f)
{
    QStringList found;
    const DeskTableModel *model = f.dialog()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            QStringList texts{index.data(Qt::DisplayRole).toString()};
            if (c == model->actionColumn()) texts << index.data(DeskTableModel::PillTextRole).toString();
            for (const QString &text : texts)
                for (const QString &key : storedKeysIn(text))
                    found << QStringLiteral("row %1, %2: %3 in \"%4\"")
                                 .arg(r)
                                 .arg(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), key, text);
        }
    }
    return found;
}

void addDesks(const QString &page)
{
    QTest::addColumn<QString>("desk");
    TestShard shard;
    for (const DeskSpec *spec : declaredDesks())
        if (spec->pageKey == page && shard.takes()) QTest::newRow(qPrintable(spec->name)) << spec->name;
}

void checkDesk(const QString &desk)
{
    QTemporaryDir files;
    // A row button that writes a file writes it here, and nothing is opened.
    setSaveFileChooserForTests([&files](QWidget *, const QString &, const QString &name, const QString &) {
        const QString file = QFileInfo(name).fileName();
        return files.filePath(file.isEmpty() ? QStringLiteral("out.pdf") : file);
    });
    setServiceDocumentOpenerForTests([](const QString &) {});
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const DeskSpec &spec = f.dialog()->spec();
    if (opensOwnDialog(spec)) return;
    f.answers.answer = answerWith(nullptr);
    f.answers.text = QStringLiteral("Seeded reason");

    // The form as it opens, then each other option of each list.
    int entry = 0;
    fillEntry(f, spec, ++entry);
    f.clickPrimary();
    for (const DeskInput &input : spec.inputs) {
        if (!feedsStoredValue(input)) continue;
        auto *list = f.input<QComboBox>(input.name);
        QVERIFY(list);
        for (int option = 1; option < list->count(); ++option) {
            list->setCurrentIndex(option);
            fillEntry(f, spec, ++entry);
            f.clickPrimary();
        }
        list->setCurrentIndex(0);
    }
    QStringList found = keysShown(f);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));

    // Each row moved on by each of its buttons in turn, its question answered as it stands.
    for (int row = 0; row < f.rows() && f.dialog()->isVisible(); ++row) {
        for (int action = 0; action < int(spec.actions.size()) && f.dialog()->isVisible(); ++action) {
            if (spec.actions[size_t(action)].reads || row >= f.rows()) continue;
            const quint32 offered = f.dialog()->model()->index(row, f.dialog()->model()->actionColumn())
                                        .data(DeskTableModel::ActionMaskRole)
                                        .toUInt();
            if (!(offered & (1u << action))) continue;
            f.clickRowButton(row, action);
            found = keysShown(f);
            QVERIFY2(found.isEmpty(), qPrintable(spec.actions[size_t(action)].caption + QStringLiteral(": ") +
                                                 found.join(QStringLiteral("; "))));
        }
    }
}

} // namespace

class TestDeskStoredKeys : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        setSaveFileChooserForTests(nullptr);
        setServiceDocumentOpenerForTests(nullptr);
    }

    void tillDesks_data() { addDesks(QStringLiteral("pos")); }
    void tillDesks()
    {
        QFETCH(QString, desk);
        checkDesk(desk);
    }

    void inventoryDesks_data() { addDesks(QStringLiteral("inventory")); }
    void inventoryDesks()
    {
        QFETCH(QString, desk);
        checkDesk(desk);
    }

    void documentsDesks_data() { addDesks(QStringLiteral("documents")); }
    void documentsDesks()
    {
        QFETCH(QString, desk);
        checkDesk(desk);
    }
};

QTEST_MAIN(TestDeskStoredKeys)
#include "tst_deskstoredkeys.moc"
