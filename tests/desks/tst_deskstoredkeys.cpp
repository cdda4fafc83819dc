// Every desk shows words, not the keys it stores: with rows made through its
// own form (one more for each option of each list that feeds the record) and
// moved on by its row buttons, no visible cell, done text or pill, no toast
// and no question it asks carries a stored status or mode key
// ("ready_on_rack", "hourly_visitor"). The desks run in three groups, one per
// page that owns them.
#include "DeskFixture.h"
#include "StoredKeys.h"
#include "TestShard.h"

#include "desks/pos/hooks/ServiceHooks.h"
#include "uikit/SaveFileChooser.h"

#include <QAbstractSpinBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QRegularExpression>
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

// Notes the texts of every toast as it shows, on whichever window it shows:
// one action may show more than one, each replacing the last.
class ToastWatch : public QObject {
public:
    ToastWatch() { qApp->installEventFilter(this); }
    ~ToastWatch() override { qApp->removeEventFilter(this); }
    QStringList shown;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("FloatingToastCard"))
            if (auto *card = qobject_cast<QFrame *>(watched))
                for (QLabel *label : card->findChildren<QLabel *>())
                    if (label->pixmap().isNull()) shown << label->text();
        return false;
    }
};

// The one-word codes the desk's lists store for what they show ("hourly" for
// "Hourly Visitor Tariff"): written as they are stored, they are keys too.
QStringList storedCodes(const DeskSpec &spec)
{
    static const QRegularExpression code(QStringLiteral("^[a-z][a-z0-9]*$"));
    QStringList codes;
    for (const DeskInput &input : spec.inputs) {
        if (!feedsStoredValue(input)) continue;
        for (int i = 0; i < input.values.size(); ++i)
            if (code.match(input.values[i]).hasMatch() && input.values[i] != input.items.value(i))
                codes << input.values[i];
    }
    codes.removeDuplicates();
    return codes;
}

// The keys in texts a person read since the last look (toasts, questions),
// each named by where it showed; the texts are taken.
QStringList keysRead(QStringList &texts, const QStringList &codes, const QString &where)
{
    // A key written in capitals ("CHECKED_IN") is still a key.
    static const QRegularExpression shouted(QStringLiteral("(?<![\\w@/.])[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+(?![\\w@/])"));
    QStringList found;
    for (const QString &text : std::as_const(texts)) {
        QStringList keys = storedKeysIn(text);
        for (auto it = shouted.globalMatch(text); it.hasNext();) keys << it.next().captured(0);
        for (const QString &code : codes)
            if (text.contains(QRegularExpression(QStringLiteral("(?<![\\w@/.])%1(?![\\w@/])")
                                                     .arg(QRegularExpression::escape(code)))))
                keys << code;
        for (const QString &key : std::as_const(keys))
            found << QStringLiteral("%1: %2 in \"%3\"").arg(where, key, text);
    }
    texts.clear();
    return found;
}

QStringList keysReadIn(ToastWatch &toasts, DeskAnswers &answers, const QStringList &codes)
{
    return keysRead(toasts.shown, codes, QStringLiteral("toast")) +
           keysRead(answers.shown, codes, QStringLiteral("question"));
}

// Types a text of its own into every blank a question's form leaves (a
// line, an editable list), so the answer goes through.
void typeBlanks(QDialog *dialog)
{
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
        if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && edit->text().isEmpty() &&
            !qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
            QTest::keyClicks(edit, QStringLiteral("Seeded answer"));
}

// Answers a question's form as a person who fills it would: its blanks
// typed, then its accepting button (OK, Save…) clicked.
int answerFilled(QDialog *dialog)
{
    typeBlanks(dialog);
    QAbstractButton *accept = nullptr;
    for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
        for (QAbstractButton *b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole && !accept) accept = b;
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (!accept && b->text() == QLatin1String("OK")) accept = b;
    if (!accept) return int(QDialog::Rejected);
    QTest::mouseClick(accept, Qt::LeftButton);
    return dialog->result();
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
    ToastWatch toasts;
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const DeskSpec &spec = f.dialog()->spec();
    f.answers.answer = answerFilled;
    f.answers.text = QStringLiteral("Seeded reason");
    const QStringList codes = storedCodes(spec);
    // A question is answered so the action goes through to what it reports.
    f.answers.yes = true;
    f.answers.pick = 0;

    // The form as it opens (or the desk's own dialog, its blanks typed), then
    // each other option of each list.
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
    QStringList found = keysShown(f) + keysReadIn(toasts, f.answers, codes);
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
            found = keysShown(f) + keysReadIn(toasts, f.answers, codes);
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
