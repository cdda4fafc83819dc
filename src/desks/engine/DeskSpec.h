// A desk as data. Every industry desk is a form, an action, a table of one
// record family and row buttons; a desk's block in a table file under
// src/desks/<family>/ says which, and the generator turns the block into a
// DeskSpec plus a typed binding (the record type, its loader and the
// operations with their arguments in order), so a wrong field or argument
// fails the build instead of a sale.
#pragma once

#include "records/UsedMaterials.h"

#include <QColor>
#include <QDate>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <functional>
class QWidget;

#include <memory>
#include <vector>

namespace solvanta {

class FlowQuestions;
class VaultDatabase;
struct CatalogueSnapshot;

// The frames a desk can sit in: the five of the till's service desks, the
// gate desks' row and card, the inventory page's card and row and the
// documents page's row. They differ in margins, header and form container.
enum class DeskLayout {
    PanelGrid,    // info panel over a labelled grid
    TitledGrid,   // heading over a labelled grid, the button on its own row
    TitledStrip,  // heading over one row of unlabelled inputs
    SubtlePanel,  // bold title over rows of unlabelled inputs in a subtle panel
    BareRow,      // one row of inputs straight in the dialog
    GateRow,
    GateCard,
    InventoryCard,
    InventoryRow,
    DocumentsRow,
};

// Whether the form is a labelled grid or rows of unlabelled inputs.
bool deskLayoutIsGrid(DeskLayout layout);

enum class DeskInputKind {
    Text,     // line edit, trimmed when read
    Combo,    // a list of suggestions; editable when the block says so
    Choice,   // a list of labels, each with the value the record gets
    Integer,  // spin box
    Number,   // decimal spin box
    Payment,  // the tender: "M-Pesa", "Cash", "Card", "Bank Transfer", the first current
    Date,     // date picker starting `value` days after today; read as "yyyy-MM-dd"
    Product,  // a catalogue product found by typing; read as its id, blank when none is named
    Check,    // a check box (its text is the placeholder), read as a flag
    // Lines of a catalogue product and a quantity: the materials a batch
    // used, read as a list (none when no line names a product).
    Materials,
};

// One input of the form or of a row action's question.
struct DeskInput {
    QString name;
    DeskInputKind kind = DeskInputKind::Text;
    QString label;       // grid layouts: "Client:"
    QString placeholder; // "{currency}" is the desk currency
    QString initial;     // text inputs
    QStringList items;   // combo and choice labels
    QStringList values;  // choice: what the record gets for each label
    bool editable = false;
    double minimum = 0;
    double maximum = 99999999;
    double value = 0;
    int decimals = 2;
    QString prefix; // "{currency}" is the desk currency
    QString suffix;
    int row = 0;
    int column = 0;
    int span = 1;
    int stretch = 0;
    bool clearedOnSuccess = false;
    bool required = false; // the operation refuses it blank; in a question the desk does
    double step = 0;       // a number's single step; 0: the spin box's own
    // Combos whose items are the business's own: "staff" (the active team,
    // after the items given, each with its staff id), "vendors" (the
    // suppliers, each with its id), "customers" or "products" (the active
    // catalogue, each with its id).
    QString itemsFrom;
    // A text input that takes one measured figure (within the range, to the
    // decimals): it starts empty, so nothing stands in for a reading not taken.
    bool reading = false;
    // A list of the business's own: which entry is current at first (the
    // second bid row starts at the second supplier); past the list's end the
    // initial text stands typed in.
    int pick = 0;
    // A vendors (or products) list that gives the picked entry's id (the
    // text is the form's label), so two suppliers of one name stay apart.
    bool vendorIds = false;
    int fixedWidth = 0; // row layouts: the input's own width in pixels; 0: as its kind sizes it
    bool inlineLabel = false; // grid layouts: the label sits in the input's own cell, just before it
    QString displayFormat;    // a date: how the picker shows it; empty: "yyyy-MM-dd"
    // Row layouts: what the field is called over it where it starts with a
    // text of its own or shows no placeholder; empty: nothing.
    QString caption;
    // A question's input that is asked in a dialog of its own (with the
    // inputs after it), once those before it are answered; empty: with them.
    QString askTitle;
    QString askPrompt;
    // A question's text left blank ends the action with nothing done or said.
    bool blankEnds = false;
    // A reference, certificate or serial as the operator might type it,
    // shown greyed in the empty field (the placeholder gives it): never
    // stored, and no answer where the operation needs the field.
    QString sample;
};

struct DeskColumn {
    QString header;
    bool bold = false;
    bool stretch = false;
    // A drop-down in the row (a job's status): the stored values it offers,
    // in order, and what each shows; empty: a plain cell.
    QStringList choiceValues;
    QStringList choiceCaptions;
};

// A row button: which rows get it is the binding's test.
struct DeskRowAction {
    QString caption;
    QString objectName = QStringLiteral("AccentBtn");
    // Prints or exports only: open to a view-only operator too.
    bool reads = false;
    // An icon-font glyph drawn before the caption (0: none), its colour and size.
    int glyph = 0;
    QString glyphColor;
    int glyphSize = 11;
    QString toolTip = QString(); // shown where the pointer rests on the button; empty: none
};

// What an action works with: the business, the currency every new record and
// prefix takes, English number formatting and the clock's today.
struct DeskScope {
    QString tenantId;
    QString currency;
    QLocale locale{QLocale::English, QLocale::AnyScript, QLocale::AnyTerritory};
    QDate today;
    // Where a hook's own code reaches the desk: the page that owns it, the
    // desk's dialog and the questions its dialogs run through.
    QWidget *owner = nullptr;
    QWidget *dialog = nullptr;
    FlowQuestions *questions = nullptr;
    // The vault the desk reads, for a figure of what it holds now (the units
    // of a consignment the till has sold); null where a desk is drawn alone.
    VaultDatabase *vault = nullptr;
    // The catalogue copy a desk's figures read (the units a product holds),
    // taken once for a whole load or action of a desk that names it, not
    // asked for again for every row; null otherwise.
    std::shared_ptr<const CatalogueSnapshot> catalogue;
};

// The form's values at the moment of the action, in input order: texts
// trimmed, choices as their record values, numbers as they stand.
struct DeskForm {
    std::vector<QVariant> values;
    QString text(int i) const { return i < int(values.size()) ? values[size_t(i)].toString() : QString(); }
    int integer(int i) const { return i < int(values.size()) ? values[size_t(i)].toInt() : 0; }
    double number(int i) const { return i < int(values.size()) ? values[size_t(i)].toDouble() : 0.0; }
    // What a combo shows beside the value it gives (a staff member's name for the id).
    std::vector<QString> labels;
    QString label(int i) const { return i < int(labels.size()) ? labels[size_t(i)] : QString(); }
    bool flag(int i) const { return i < int(values.size()) && values[size_t(i)].toBool(); }
    UsedMaterials materials(int i) const
    {
        return i < int(values.size()) ? values[size_t(i)].value<UsedMaterials>() : UsedMaterials();
    }
};

// How an action ended. A cancelled question ends it with nothing done.
struct DeskReply {
    bool ok = false;
    bool cancelled = false;
    QString title;
    QString message;
    // A hand-off done: the desk closes and the toast shows on its page.
    bool closesDesk = false;
    // Done, and told on the desk's page rather than over the desk, which stays open.
    bool toastOnPage = false;
    // Done, but the result is outside its normal band: the toast warns.
    bool warning = false;
    // The document the action issued (its id); empty when none was. A desk of
    // the documents page shows it in the archive at once.
    QString documentId;
};

// A row action's question: a small form of its own.
struct DeskQuestion {
    QString title;
    QString prompt;
    std::vector<DeskInput> inputs;
    // The button that takes the answers in and runs the action.
    QString acceptCaption = QStringLiteral("OK");
};

// The table as loaded: one read of the family, every cell's text, colour and
// the lowered search text worked out once into flat arrays, so painting and
// searching never go back to the records.
struct DeskRows {
    virtual ~DeskRows() = default;
    int columns = 0;
    int count = 0;
    // The lines every row's cells hold as the desk's templates write them:
    // the rows' one height, known before any row is made. A row whose cells
    // hold more (an optional line, a stored text with its own line breaks)
    // says so in `lines` once it is made, and grows alone.
    int mostLines = 1;
    std::vector<quint8> lines;       // count; empty: every row holds mostLines
    std::vector<QString> cells;      // count × columns
    std::vector<QRgb> colours;       // count × columns; 0 = the theme's text colour
    // What the search reads in each row: the fields a desk names, as
    // stored (searchGiven), else the row's cells. It is lowered and joined
    // for every row only once the desk is first searched (searchReady), so a
    // desk opening does not prepare what nobody may type.
    std::vector<QString> search;     // count
    std::vector<char> searchGiven;   // count
    bool searchReady = false;
    // Makes `search` hold each row's lowered search text.
    void prepareSearch();
    std::vector<quint32> actionMask; // count: bit i = action i is offered
    std::vector<QString> doneText;   // count: shown when no action is offered
    std::vector<QRgb> donePill;      // count: the done text's pill colour; 0 = plain text
    std::vector<int> doneGlyph;      // count: the pill's glyph; 0 = none
    // The drop-down column (-1: none): each row's stored value and whether
    // it may be changed.
    int choiceColumn = -1;
    std::vector<QString> choiceValue; // count
    std::vector<char> choiceLocked;   // count
    // A pill after a row's buttons (the bill a finished job carries); an
    // empty text: none.
    std::vector<QString> pillText;  // count
    std::vector<QRgb> pillColour;   // count
    std::vector<QRgb> pillWash;     // count
    std::vector<int> pillGlyph;     // count

    // A family of thousands of records opens without making every row: a
    // row's texts, colours and offers are made the first time something
    // reads them (the rows in view, a search, a row's action). `make` fills
    // one row's slots; without it every row was filled as it was loaded.
    std::function<void(DeskRows &, int)> make;
    std::vector<char> made; // by row, where `make` is set
    // Every list above sized for `count` rows, none made yet.
    void sizeForRows();
    // The row's slots filled, if they were not yet: what reads a row's
    // lists directly asks for it first (cell, colour and offered do).
    void need(int row) const
    {
        if (make && !made[size_t(row)]) const_cast<DeskRows *>(this)->makeRow(row);
    }
    void needAll() const;

    const QString &cell(int row, int column) const
    {
        need(row);
        return cells[size_t(row * columns + column)];
    }
    QRgb colour(int row, int column) const
    {
        need(row);
        return colours[size_t(row * columns + column)];
    }
    quint32 offered(int row) const
    {
        need(row);
        return actionMask[size_t(row)];
    }
    // The lines the row's tallest cell holds.
    int linesOf(int row) const
    {
        need(row);
        return lines.empty() ? mostLines : std::max<int>(mostLines, lines[size_t(row)]);
    }

private:
    void makeRow(int row);
};

// The typed part of a desk, written by the generator.
class DeskBinding {
public:
    virtual ~DeskBinding() = default;
    virtual std::unique_ptr<DeskRows> load(VaultDatabase &vault, const DeskScope &scope) const = 0;
    virtual DeskReply submit(VaultDatabase &vault, const DeskScope &scope, const DeskForm &form) const = 0;
    // The question asked before a row action; no inputs: none is asked.
    virtual DeskQuestion question(const DeskRows &rows, int row, int action, const DeskScope &scope) const = 0;
    virtual DeskReply act(VaultDatabase &vault, const DeskScope &scope, const DeskRows &rows, int row,
                          int action, const DeskForm &answers) const = 0;
    // A row's drop-down set to `value` (a stored value): its hook saves it.
    virtual DeskReply choose(VaultDatabase &, const DeskScope &, const DeskRows &, int, const QString &) const
    {
        return {};
    }
};

// A label of the form that shows a figure of what is typed, worked out again
// whenever an input changes; it never reads the vault.
struct DeskLiveLabel {
    QString name;
    int row = 0;
    int column = 0;
    int span = 1;
    QString style;
    std::function<QString(const DeskForm &, const DeskScope &)> text;
};

// A button over the form that works on the whole register ("Run Due Now")
// or reads it (an export): its code is the desk's own hook, given the vault
// and the desk's scope.
struct DeskHeaderAction {
    QString name;
    QString caption;
    QString objectName = QStringLiteral("AccentBtn");
    int glyph = 0;
    int glyphSize = 13;
    QString glyphColour = QStringLiteral("#FFFFFF");
    bool reads = false; // prints or exports only: open to view-only operators
    std::function<DeskReply(VaultDatabase &, const DeskScope &)> run;
};

// An input whose change sets others (a trip mode resetting the amounts it
// prices): the rule is handed every input widget of the form, in input order.
struct DeskInputFollow {
    int source = 0;
    std::function<void(const std::vector<QWidget *> &inputs)> apply;
};

struct DeskSpec {
    QString name;        // the block's name, unique over every table
    QString hubKey;      // the industry hub's module key
    QString shortcutKey; // the business shortcut key; empty: none
    QString pageKey;     // the page that owns the desk ("pos", "inventory", "documents")
    QString permissionKey;
    QString code;
    QString title;
    int width = 880;
    int height = 560;
    bool fixedSize = false; // resize instead of a minimum size
    DeskLayout layout = DeskLayout::TitledStrip;
    QString heading;
    // A line under the heading that says what the desk does; empty: none.
    QString subtitle;
    QString subtitleObjectName = QStringLiteral("PageSubtitle");
    // PanelGrid: the info panel.
    QString panelBody;
    QString panelHowItWorks;
    int panelGlyph = 0;
    QString accent = QStringLiteral("#2563EB");
    // Slots of the owning page run after a successful action ("reloadCatalog").
    QStringList refreshes;
    std::vector<DeskInput> inputs;
    QString buttonCaption;
    int buttonGlyph = 0xF067;
    int buttonGlyphSize = 12;
    int buttonRow = 0;
    int buttonColumn = 0;
    int buttonSpan = 1;
    // The button beside the heading (or the info panel) rather than in the
    // form: a desk whose form is a dialog of its own.
    bool buttonInHeader = false;
    std::vector<DeskColumn> columns; // the action column follows them
    int rowHeight = 42;
    std::vector<DeskRowAction> actions;
    QString actionHeader = QStringLiteral("Action");
    QString closeCaption = QStringLiteral("Close");
    // The form in a dialog of its own that the desk's button opens (OK takes
    // the entry in), at least this wide; an empty title: the form on the desk.
    QString formDialogTitle;
    int formDialogWidth = 520;
    QString searchPlaceholder = QStringLiteral("Search records…");
    int searchGlyph = 0; // an icon-font glyph before the search's text (0: none), in its colour
    QString searchGlyphColour;
    int searchHeight = 0; // the search field's least height; 0: the theme's
    const DeskBinding *binding = nullptr;
    std::vector<DeskLiveLabel> liveLabels;
    // The hook the form's button runs instead of an operation; empty: none.
    QString intakeHook;
    // Buttons over the form that work on the whole register.
    std::vector<DeskHeaderAction> headerActions;
    // Inputs that set others when they change, in table order.
    std::vector<DeskInputFollow> follows;
    // Grid layouts: the columns that take the spare width; empty: 1 and 3.
    std::vector<int> gridStretch;
    std::vector<int> gridStretchFactors; // each one's stretch factor, in the same order

    // The submenu of its page's Tools menu the desk's entry goes in (empty:
    // the menu itself); submenus follow their order.
    QString menuFamily;
    int menuFamilyOrder = 0;
    // The desk's entry in its page's Tools menu; empty: the title and "...".
    QString menuText;
    int menuOrder = 0; // its place among the entries of its submenu; 0: table order
    int menuGlyph = 0;
    QString menuColour;
    // A refused row action reloads the table: its operation may store what it
    // was told (a wet reading) while it refuses the step.
    bool reloadAfterRefusal = false;
    // The fields the desk sets on every new record that no input changes
    // (the desk's currency left out): each one's value is the table's alone.
    QStringList fixedFields;
    QStringList fixedValues; // each as the table writes it: a text in double quotes
    // The record type the desk keeps and the fields its form puts into a new
    // record (an input's, its pick's name, a value worked out from them): the
    // type's own defaults stand in the rest.
    QString recordType;
    QStringList fedFields;
    // A new record of that type as stored before the form fills it: every
    // default it starts with, whether its type is declared in a table or
    // written by hand.
    std::function<QJsonObject()> recordDefaults;
    // Run once when the form is built, with the owning page and every input
    // widget in input order: what the page already holds (the till's
    // customer and amount due) is put into the form.
    std::function<void(QWidget *owner, const std::vector<QWidget *> &inputs)> opening;
    // Run after each successful intake, once the identifying texts are
    // cleared, with every input widget in input order: the form set up for
    // the next entry.
    std::function<void(const std::vector<QWidget *> &inputs)> afterSave;
};

// Every desk the table files declare, in table order.
const std::vector<const DeskSpec *> &declaredDesks();
const DeskSpec *declaredDesk(const QString &name);

} // namespace solvanta
