// The one dialog every declared desk runs in: the frame's header and form,
// a search box over the table, the painted row buttons and the Close button,
// all built from the desk's declaration. Actions read the form, call the desk's
// operation through its binding, reload the table and show the outcome in a
// toast; a refused action shows the operation's own words.
#pragma once

#include "desks/engine/DeskSpec.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QComboBox;
class QFont;
class QFontMetrics;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLayoutItem;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace solvanta {

class DeskActionDelegate;
class DeskNameList;
class DeskTableModel;
class FlowQuestions;
class VaultDatabase;

// What the operator may do with a desk: open it at all, and write from it.
struct DeskAccess {
    bool allowed = false;
    bool writable = false;
    QString refusal; // the toast's message when not allowed
};
DeskAccess deskAccess(VaultDatabase *vault, const DeskSpec &spec);

class DeskDialog : public QDialog {
    Q_OBJECT
public:
    // `owner` is the page the desk belongs to; the slots its declaration
    // names under refreshes run after each successful action. Questions go to
    // `questions`, the real dialogs when null.
    DeskDialog(QWidget *owner, VaultDatabase *vault, const DeskSpec &spec, FlowQuestions *questions = nullptr);
    ~DeskDialog() override;

    const DeskSpec &spec() const { return m_spec; }
    const DeskScope &scope() const { return m_scope; }
    VaultDatabase *vault() const { return m_vault; }
    DeskTableModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    DeskActionDelegate *actionDelegate() const { return m_delegate; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *primaryButton() const { return m_primary; }
    // The dialog the desk's button opens for its form; null: the form is on the desk.
    QDialog *formDialog() const { return m_formDialog; }
    // The form's widget of a declared input, by its name.
    QWidget *input(const QString &name) const;

    // Keeps every write action of the desk refused from now on.
    void makeViewOnly();
    bool isWritable() const;

    // What the primary button and the row buttons run.
    DeskReply submit();
    DeskReply runRowAction(int visibleRow, int action);
    // What a row's drop-down runs when set to another stored value (a loaded row).
    DeskReply runChoice(int row, const QString &value);
    // Reads the family again.
    void reload();
    // A live label of the form, by its name.
    QLabel *liveLabel(const QString &name) const;
    // What a header button runs: the hook, then the reload and the toast.
    DeskReply runHeaderAction(int action);
    QPushButton *headerButton(const QString &name) const;

protected:
    bool event(QEvent *event) override;
    // Return presses the desk's default button only when typed in the desk's
    // own form; a Return that reaches the desk from anywhere else (its table,
    // or the desk itself when nothing in it has the keyboard) presses nothing.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildHeader(QVBoxLayout *root);
    QWidget *buildForm();
    void buildTable(QVBoxLayout *root);
    // Columns as wide as their rows need where the table has room, else
    // the columns of text giving way (or the table scrolling sideways).
    void fitColumns();
    // Headings too long side by side for the view go onto two lines; need and least measured again.
    void wrapHeadings(std::vector<int> &need, std::vector<int> &least, int view);
    // The width a cell of the table keeps around its text.
    int cellChrome() const;
    // What each column needs on one line for its heading and its rows in
    // view, and the least a column of text may take (its longest word).
    void columnNeeds(std::vector<int> &need, std::vector<int> &least) const;
    // The width of `text` in `font` (whose metrics `fm` are), kept while the
    // desk is open: the table is fitted several times as it is laid out and
    // shown, over the same rows in view.
    int advanceOf(const QFont &font, const QFontMetrics &fm, const QString &text) const;
    mutable QHash<QString, QHash<QString, int>> m_advances; // by the font's key, then by text
    bool m_fittingColumns = false;
    int m_refits = 0; // fits run again because the table's width changed during one
    std::vector<char> m_columnsGivingWay; // by column: narrower than its rows need, so its text wraps
    // Rows as tall as the cell with the most lines needs.
    void fitRowsToLines();
    // The rows in view not measured yet grown to a text their column wraps.
    void fitRowsInView();
    int rowHeightFor(int lines) const;
    // A window at least as wide as the table's headings (and the rows of its
    // columns that do not wrap) need, where the screen has room.
    void widenToHeaders();
    quint64 m_widenedFor = 0; // the rows the desk was last widened for
    // The width the screen the desk opens on leaves a window, its frame taken off; 0: no screen.
    int screenRoom() const;
    // The width the desk has: its screen's as a window, its view's inside the main window.
    int formRoom() const;
    // Each input at least as wide as what it draws needs.
    void sizeInputs();
    // The texts an entry leaves in the form shown whole.
    void widenToKeptTexts();
    // A form wider than `room` lays its rows out on more lines.
    void fitFormToWidth(int room);
    void fitGridToWidth(QGridLayout *grid, const std::function<bool()> &fits);
    // The rows of a form of rows laid out on as many lines as `lineRoom` needs.
    void flowRows(QVBoxLayout *rows, int lineRoom);
    struct RowPiece {
        std::vector<QLayoutItem *> items;
        std::vector<int> stretches;
    };
    struct RowLine {
        std::vector<RowPiece> pieces;
        int spacing = 8;
    };
    std::vector<RowLine> m_rowLines;                // the form's rows as declared
    std::vector<std::vector<size_t>> m_rowBreaks; // by row: the pieces that start a line
    // The form laid out again for the room it has now, and a window at
    // least as large as its form needs.
    void keepFormInRoom();
    bool m_keepingInRoom = false;
    bool m_buttonUnderGrid = false;
    // Sets a date to the vault's today and shows the lists of the
    // business's own (one shared list each, however many inputs show it).
    void fillFromVault(const DeskInput &input, QWidget *widget);
    void showNames(QComboBox *combo, DeskNameList *names);
    static void fitComboToEntries(QComboBox *combo);
    // Every input back to what it shows when the desk opens.
    void resetInputs();
    void announce(const DeskReply &reply);
    void runRefreshes();
    QLabel *makeLiveLabel(const DeskLiveLabel &live, QWidget *parent);
    void updateLiveLabels();

    QWidget *m_owner = nullptr;
    VaultDatabase *m_vault = nullptr;
    const DeskSpec &m_spec;
    FlowQuestions *m_questions = nullptr;
    DeskScope m_scope;
    std::vector<QWidget *> m_inputs;
    DeskTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    DeskActionDelegate *m_delegate = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_primary = nullptr;
    std::vector<QLabel *> m_liveLabels;
    void buildHeaderActions(QVBoxLayout *root);
    // The heading label over the form (not the info panel's title); null: none.
    QLabel *m_headingLabel = nullptr;
    // The row of the heading where the desk's button stands beside it; null: none.
    QHBoxLayout *m_headerRow = nullptr;
    QVBoxLayout *m_headingBlock = nullptr; // the heading and, under it, what the desk does
    std::vector<QPushButton *> m_headerButtons;
    // The rows' fitting: one line's height, the height of every row, each
    // record's height once measured for a wrapping text (0: not yet), and
    // which listed rows were given theirs since the rows were last listed.
    int m_lineSpacing = 0;
    int m_uniformRowHeight = 0;
    quint64 m_fittedGeneration = 0; // the model's rows the record heights are of
    std::vector<int> m_recordHeights; // by record (source row)
    std::vector<char> m_rowsFitted;   // by listed row
    std::vector<int> m_measuredRooms; // the wrapping columns' room (and the row height) the records were measured at
    // The dialog the form is taken in, where the desk has one; null: the form is on the desk.
    QDialog *m_formDialog = nullptr;
    // The card holding the form's rows (or grid).
    QWidget *m_formBox = nullptr;
};

// Checks the operator's rights and runs the desk (embedded in the main
// window when its host is armed, else modally); refused below View Only
// with a toast on `owner`, view-only below Full Access. A closed vault runs
// only the inventory page's row-form desks (with an empty table). True when
// it ran.
bool openDesk(QWidget *owner, VaultDatabase *vault, const DeskSpec &spec, FlowQuestions *questions = nullptr);

// Whether the desk's form is a labelled grid (else rows of inputs named by
// what they show), and whether a field of a row carries its caption over it.
bool deskFormIsGrid(const DeskSpec &spec);
bool deskFieldNeedsCaption(const DeskInput &input);

// The form's value of an input as an action reads it: texts trimmed,
// choices as their record values, numbers as they stand.
QVariant deskInputValue(const DeskInput &input, const QWidget *widget);

} // namespace solvanta
