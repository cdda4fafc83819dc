/*
 * Holds the shared, untemplated half of the desk bindings: small lookups, the sink that writes a
 * row, and the arrays it writes to. DeskBindingOf::load sets the row and column counts, calls
 * sizeForRows and installs a maker; a row is then filled when first needed, by a DeskRowSink taken
 * through begin, the cell calls and end. Cells lie flat, row after row, while other values have
 * one slot per row. prepareSearch makes the remaining rows, since a search has to read them all.
 */
#include "desks/engine/DeskBinding.h"

#include "data/VaultDatabase.h"
#include "data/store/CollectionStore.h"

#include <algorithm>

#include <QColor>

namespace solvanta {

namespace {

// The colours a desk's table names are "#RRGGBB" written in its table: read
// here directly, as QColor would read them, since every row names one or
// more; any other spelling goes to QColor.
QRgb rgbOfName(const char *hex)
{
    // Gives -1 for anything but a hex digit, the closing null included, so the loop below stops at
    // the end of a short string.
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    if (hex && hex[0] == '#') {
        QRgb rgb = 0;
        int i = 1;
        for (; i <= 6; ++i) {
            const int d = digit(hex[i]);
            if (d < 0) break;
            rgb = (rgb << 4) | QRgb(d);
        }
        // Exactly six digits are accepted: "#1A2B3C" gives 0xFF1A2B3C, while "#ABC" falls through
        // to QColor. The full alpha keeps even black apart from the 0 that stands for an unset
        // colour.
        if (i == 7 && hex[7] == '\0') return 0xFF000000u | rgb;
    }
    return QColor(QLatin1String(hex)).rgb();
}

} // namespace

bool deskLayoutIsGrid(DeskLayout layout)
{
    switch (layout) {
    case DeskLayout::PanelGrid:
    case DeskLayout::TitledGrid:
    case DeskLayout::GateCard:
    case DeskLayout::InventoryCard:
        return true;
    // A layout not listed above counts as no grid, so a new grid layout has to be added there.
    default:
        return false;
    }
}

QString deskWithCurrency(const QString &text, const QString &currency)
{
    QString out = text;
    return out.replace(QStringLiteral("{currency}"), currency);
}

std::vector<FlatField> deskFieldsNamed(std::span<const FlatField> fields, std::initializer_list<const char *> names)
{
    std::vector<FlatField> named;
    for (const FlatField &field : fields)
        for (const char *name : names)
            if (qstrcmp(field.key, name) == 0) {
                named.push_back(field);
                // A name listed twice still adds its field once; a name the table lacks adds
                // nothing.
                break;
            }
    return named;
}

QJsonArray deskStoredList(VaultDatabase &vault, const QString &tenantId, const char *prefix, const char *label)
{
    // An unreadable list reads as none, as the family's loader reads it.
    return vault.collectionStore().readCollectionList(prefix, tenantId, label).items;
}

DeskScope deskScopeWithCatalogue(const DeskScope &scope)
{
    DeskScope withCopy = scope;
    // Without a vault the copy keeps whatever catalogue the given scope had.
    if (scope.vault) withCopy.catalogue = scope.vault->catalogueSnapshot(scope.tenantId);
    return withCopy;
}

QString deskCaption(const QString &key, std::initializer_list<std::pair<const char *, const char *>> captions)
{
    for (const auto &[stored, caption] : captions)
        if (key == QLatin1String(stored)) return QString::fromUtf8(caption);
    return key;
}

// Clears what the previous row left, so a call the binding skips means "none" for this row.
void DeskRowSink::begin(int row)
{
    m_row = row;
    m_column = 0;
    m_mask = 0;
    m_done.clear();
    m_pill = 0;
    m_glyph = 0;
    m_choice.clear();
    m_locked = false;
    m_pillText.clear();
    m_pillColour = 0;
    m_pillWash = 0;
    m_pillGlyph = 0;
    m_search.clear();
    m_searchGiven = false;
}

// The space keeps a match from running across two fields. An empty list still counts as given: the
// row then has no search text and does not fall back to its cells.
void DeskRowSink::search(std::initializer_list<QString> fields)
{
    m_search.clear();
    for (const QString &field : fields) {
        if (!m_search.isEmpty()) m_search += QLatin1Char(' ');
        m_search += field;
    }
    m_searchGiven = true;
}

void DeskRowSink::choice(int column, const QString &value, bool locked)
{
    // The column is one value for the whole table; only the value and the lock belong to the row.
    m_rows.choiceColumn = column;
    m_choice = value;
    m_locked = locked;
}

void DeskRowSink::pill(const QString &text, const char *hex, const char *wash, int glyph)
{
    m_pillText = text;
    m_pillColour = rgbOfName(hex);
    // Unlike the text colour, the wash keeps its alpha, so it can be translucent.
    m_pillWash = QColor(QLatin1String(wash)).rgba();
    m_pillGlyph = glyph;
}

// With 5 columns, the third cell of row 2 lands at 2 * 5 + 2 = 12. More calls than there are
// columns would run into the next row's slots.
void DeskRowSink::text(QString value)
{
    const size_t at = size_t(m_row * m_rows.columns + m_column);
    m_rows.cells[at] = std::move(value);
    m_rows.colours[at] = 0;
    ++m_column;
}

// Colours the cell written last, so it must follow its text(), which resets the colour; before the
// first cell it does nothing.
void DeskRowSink::colour(const char *hex)
{
    if (m_column > 0) m_rows.colours[size_t(m_row * m_rows.columns + m_column - 1)] = rgbOfName(hex);
}

void DeskRowSink::donePill(const char *hex, int glyph)
{
    m_pill = rgbOfName(hex);
    m_glyph = glyph;
}

void DeskRowSink::end()
{
    // The lines of the row's tallest cell, counted while its cells are at
    // hand; the search text waits for the first search (prepareSearch).
    const size_t row = size_t(m_row);
    const size_t first = row * size_t(m_rows.columns);
    int most = 1;
    for (size_t i = first; i < first + size_t(m_column); ++i) {
        const QString &cell = m_rows.cells[i];
        if (cell.contains(QLatin1Char('\n'))) most = std::max(most, int(cell.count(QLatin1Char('\n'))) + 1);
    }
    // Kept in one byte, so a cell of 300 lines counts as 255.
    m_rows.lines[row] = quint8(std::min(most, 255));
    m_rows.search[row] = m_searchGiven ? std::move(m_search) : QString();
    // Stored apart from the text, because an empty text alone cannot tell "given but empty" from
    // "not given".
    m_rows.searchGiven[row] = m_searchGiven ? 1 : 0;
    m_rows.actionMask[row] = m_mask;
    m_rows.doneText[row] = m_done;
    m_rows.donePill[row] = m_pill;
    m_rows.doneGlyph[row] = m_glyph;
    m_rows.choiceValue[row] = m_choice;
    m_rows.choiceLocked[row] = m_locked ? 1 : 0;
    m_rows.pillText[row] = m_pillText;
    m_rows.pillColour[row] = m_pillColour;
    m_rows.pillWash[row] = m_pillWash;
    m_rows.pillGlyph[row] = m_pillGlyph;
}

// count and columns must be set before this runs, as the sink writes by index and never grows a
// list. Clearing made causes the rows to be made afresh.
void DeskRows::sizeForRows()
{
    const size_t n = size_t(count);
    cells.assign(n * size_t(columns), QString());
    colours.assign(n * size_t(columns), 0);
    lines.assign(n, 1);
    search.assign(n, QString());
    searchGiven.assign(n, 0);
    actionMask.assign(n, 0);
    doneText.assign(n, QString());
    donePill.assign(n, 0);
    doneGlyph.assign(n, 0);
    choiceValue.assign(n, QString());
    choiceLocked.assign(n, 0);
    pillText.assign(n, QString());
    pillColour.assign(n, 0);
    pillWash.assign(n, 0);
    pillGlyph.assign(n, 0);
    made.assign(n, 0);
}

void DeskRows::makeRow(int row)
{
    // Marked first: what the row's own making reads of it is its own slots.
    made[size_t(row)] = 1;
    make(*this, row);
}

void DeskRows::needAll() const
{
    // Rows without a maker keep what their arrays already hold.
    if (!make) return;
    for (int row = 0; row < count; ++row)
        need(row);
}

void DeskRows::prepareSearch()
{
    // The texts are built once; cells changed afterwards do not reach them.
    if (searchReady) return;
    searchReady = true;
    // A search reads every row: the rows not made yet are made now.
    needAll();
    // Every cell of the row (or the fields the desk names), lowered once.
    search.resize(size_t(count));
    for (int row = 0; row < count; ++row) {
        QString &text = search[size_t(row)];
        // The size test covers rows whose searchGiven list was never filled; they are searched by
        // their cells.
        if (size_t(row) < searchGiven.size() && searchGiven[size_t(row)]) {
            text = std::move(text).toLower();
            continue;
        }
        // Adds up the final length first so the text is allocated once: cells "Ann" and "7" need 4
        // + 2 = 6 for "ann 7 ".
        qsizetype length = 0;
        for (int column = 0; column < columns; ++column) length += cell(row, column).size() + 1;
        QString haystack;
        haystack.reserve(length);
        for (int column = 0; column < columns; ++column) {
            haystack += cell(row, column);
            haystack += QLatin1Char(' ');
        }
        text = std::move(haystack).toLower();
    }
}

// Gives null for an unknown name, so callers must test the result; with equal names the first
// declared wins.
const DeskSpec *declaredDesk(const QString &name)
{
    for (const DeskSpec *spec : declaredDesks()) {
        if (spec->name == name) return spec;
    }
    return nullptr;
}

} // namespace solvanta
