// What the generated bindings are written against: a binding for one record
// type keeps the loaded records beside the flat cell arrays, so a row action
// works on the record as it was drawn.
#pragma once

#include "data/desks/DeskStoredLists.h"
#include "desks/engine/DeskSpec.h"
#include "records/RecordFields.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>

namespace solvanta {

// Cell and toast texts. Counts are plain integers; money goes through
// deskMoney with the desk's English locale.
inline QString deskText(const QString &text) { return text; }
inline QString deskText(int value) { return QString::number(value); }
inline QString deskText(double value) { return QString::number(value); }
inline QString deskText(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }
inline QString deskMoney(double value, int decimals, const QLocale &locale)
{
    return locale.toString(value, 'f', decimals);
}
// A line break and the text, or nothing when the text is empty.
inline QString deskLine(const QString &text) { return text.isEmpty() ? QString() : QStringLiteral("\n") + text; }
inline QString deskUpper(const QString &text) { return text.toUpper(); }
// A stored value as the desk shows it: its caption from the desk's table, or
// the value itself when the table names no caption for it.
QString deskCaption(const QString &key, std::initializer_list<std::pair<const char *, const char *>> captions);
// "{currency}" in a prefix or placeholder is the desk currency.
QString deskWithCurrency(const QString &text, const QString &currency);
// The entries of a record's field table that `names` names, in the table's order.
std::vector<FlatField> deskFieldsNamed(std::span<const FlatField> fields, std::initializer_list<const char *> names);
// A family's stored list under `prefix`, as its loader reads it (empty when
// nothing readable is stored).
QJsonArray deskStoredList(VaultDatabase &vault, const QString &tenantId, const char *prefix, const char *label);
// The scope with the catalogue copy of its business taken from its vault
// (none where a desk is drawn without one).
DeskScope deskScopeWithCatalogue(const DeskScope &scope);

// The row being filled by a binding's cells().
class DeskRowSink {
public:
    // The rows' lists are sized for every row (DeskRows::sizeForRows); the
    // sink fills one row's slots, between begin and end.
    explicit DeskRowSink(DeskRows &rows) : m_rows(rows) {}
    void begin(int row);
    void text(QString value);
    void colour(const char *hex);
    void offer(int action) { m_mask |= 1u << action; }
    void done(const QString &text) { m_done = text; }
    void donePill(const char *hex, int glyph);
    // The row's drop-down (column `column`) stands at `value`; `locked`: it cannot be changed.
    void choice(int column, const QString &value, bool locked);
    void pill(const QString &text, const char *hex, const char *wash, int glyph);
    // What the search reads in this row instead of its cells: fields of the
    // record as stored, some of them shown in no cell (a card's technician).
    void search(std::initializer_list<QString> fields);
    void end();

private:
    DeskRows &m_rows;
    int m_row = 0;
    int m_column = 0;
    quint32 m_mask = 0;
    QString m_done;
    QRgb m_pill = 0;
    int m_glyph = 0;
    QString m_choice;
    bool m_locked = false;
    QString m_pillText;
    QRgb m_pillColour = 0;
    QRgb m_pillWash = 0;
    int m_pillGlyph = 0;
    QString m_search;
    bool m_searchGiven = false;
};

template <class Record> struct DeskRowsOf final : DeskRows {
    std::vector<Record> records;
    // The records as stored, where the list read of each only the fields it
    // shows (the records then hold those alone): a row's question, action or
    // drop-down reads its record whole from here.
    QList<QJsonObject> stored;
    // The stored objects are a data-layer loader's list: each row's record
    // is read whole from its object, as that loader reads it.
    bool storedWhole = false;
};

template <class Record> class DeskBindingOf : public DeskBinding {
public:
    std::unique_ptr<DeskRows> load(VaultDatabase &vault, const DeskScope &given) const final
    {
        const DeskScope scope = scopeFor(given);
        auto rows = std::make_unique<DeskRowsOf<Record>>();
        if (!readShown(vault, scope, *rows) && !readStoredList(vault, scope, *rows))
            rows->records = records(vault, scope);
        rows->columns = columnCount();
        rows->count = int(rows->records.size());
        rows->mostLines = templateLines();
        rows->choiceColumn = choiceColumn();
        rows->sizeForRows();
        // Each row is made from its record when first read, with the scope
        // (and the catalogue copy) of this load.
        rows->make = [this, scope](DeskRows &all, int row) {
            auto &of = static_cast<DeskRowsOf<Record> &>(all);
            Record &record = of.records[size_t(row)];
            readShownAt(of, row, record);
            DeskRowSink sink(all);
            sink.begin(row);
            cells(record, scope, sink);
            sink.end();
        };
        return rows;
    }
    DeskQuestion question(const DeskRows &rows, int row, int action, const DeskScope &scope) const final
    {
        return ask(wholeAt(rows, row), action, scopeFor(scope));
    }
    DeskReply act(VaultDatabase &vault, const DeskScope &scope, const DeskRows &rows, int row, int action,
                  const DeskForm &answers) const final
    {
        return run(vault, scopeFor(scope), wholeAt(rows, row), action, answers);
    }
    DeskReply choose(VaultDatabase &vault, const DeskScope &scope, const DeskRows &rows, int row,
                     const QString &value) const final
    {
        return change(vault, scopeFor(scope), wholeAt(rows, row), value);
    }

protected:
    // A desk whose figures read the catalogue copy: the copy is taken once
    // for a load (or a row's question or action) and read by every row.
    virtual bool readsCatalogue() const { return false; }
    // A family whose list shows a few of its fields: its stored list (under
    // this prefix, read as the family's loader reads it) and the fields its
    // cells, tests and texts read. Those alone are read for every row; null
    // or none: the loader reads the records whole.
    virtual const char *storedPrefix() const { return nullptr; }
    virtual const char *storedLabel() const { return ""; }
    virtual std::span<const FlatField> shownFields() const { return {}; }
    // A desk whose loader reads one stored list whole and types every record
    // (DeskStoredLists.h): the list's rule, and whether the desk shows it
    // oldest first. The stored objects alone are kept at load; null: the
    // loader's records are taken as it gives them.
    virtual const StoredListRule *storedList() const { return nullptr; }
    virtual bool oldestFirst() const { return false; }
    virtual int columnCount() const = 0;
    // The lines a row's cells hold as the templates write them (their line
    // breaks), and the column of the row's drop-down (-1: none): known
    // before any row is made.
    virtual int templateLines() const { return 1; }
    virtual int choiceColumn() const { return -1; }
    virtual std::vector<Record> records(VaultDatabase &vault, const DeskScope &scope) const = 0;
    virtual void cells(const Record &r, const DeskScope &scope, DeskRowSink &out) const = 0;
    virtual DeskQuestion ask(const Record &r, int action, const DeskScope &scope) const = 0;
    virtual DeskReply run(VaultDatabase &vault, const DeskScope &scope, const Record &r, int action,
                          const DeskForm &answers) const = 0;
    // The row's drop-down changed; a desk without one has nothing to save.
    virtual DeskReply change(VaultDatabase &, const DeskScope &, const Record &, const QString &) const
    {
        return {};
    }

private:
    DeskScope scopeFor(const DeskScope &scope) const
    {
        return readsCatalogue() ? deskScopeWithCatalogue(scope) : scope;
    }
    // The family's stored objects in order (those that are not objects
    // passed over, as the loader does); each row's record is read of them,
    // with its shown fields only, when the row is made (readShownAt).
    // False: the desk reads its records whole.
    bool readShown(VaultDatabase &vault, const DeskScope &scope, DeskRowsOf<Record> &rows) const
    {
        if constexpr (isFlatRecord<Record>) {
            const std::span<const FlatField> shown = shownFields();
            const char *prefix = storedPrefix();
            if (!prefix || shown.empty()) return false;
            const QJsonArray items = deskStoredList(vault, scope.tenantId, prefix, storedLabel());
            rows.stored.reserve(items.size());
            for (const QJsonValue &item : items)
                if (item.isObject()) rows.stored.append(item.toObject());
            rows.records.resize(size_t(rows.stored.size()));
            return true;
        } else {
            (void)vault, (void)scope, (void)rows;
            return false;
        }
    }
    // The stored objects of a data-layer loader's list, every element in
    // order as that loader reads them (one that is not an object reads as a
    // record of defaults); each row's record is typed when the row is made.
    bool readStoredList(VaultDatabase &vault, const DeskScope &scope, DeskRowsOf<Record> &rows) const
    {
        const StoredListRule *list = storedList();
        if (!list) return false;
        const QJsonArray items = deskStoredList(vault, scope.tenantId, list->prefix, list->label);
        rows.stored.reserve(items.size());
        for (const QJsonValue &item : items)
            rows.stored.append(item.toObject());
        if (oldestFirst()) std::reverse(rows.stored.begin(), rows.stored.end());
        rows.storedWhole = true;
        rows.records.resize(size_t(rows.stored.size()));
        return true;
    }
    // A row's record, where the list keeps the stored objects: read with
    // its shown fields (or whole, for a loader's list) as the row is made
    // (each row is made once).
    void readShownAt(const DeskRowsOf<Record> &rows, int row, Record &record) const
    {
        if (rows.storedWhole) {
            record = readRecord<Record>(rows.stored[qsizetype(row)]);
            return;
        }
        if constexpr (isFlatRecord<Record>) {
            if (rows.stored.isEmpty()) return;
            const std::span<const FlatField> shown = shownFields();
            detail::readFlatFields(&record, shown.data(), shown.size(), rows.stored[qsizetype(row)]);
        } else {
            (void)rows, (void)row, (void)record;
        }
    }
    // The row's record with every field, as the family's loader reads it.
    static Record wholeAt(const DeskRows &rows, int row)
    {
        const auto &of = static_cast<const DeskRowsOf<Record> &>(rows);
        if (of.storedWhole) return readRecord<Record>(of.stored[qsizetype(row)]);
        if constexpr (isFlatRecord<Record>) {
            if (!of.stored.isEmpty()) {
                Record whole{};
                detail::readFlatFields(&whole, flatFields<Record>.data(), flatFields<Record>.size(),
                                       of.stored[qsizetype(row)]);
                return whole;
            }
        }
        return of.records[size_t(row)];
    }
};

} // namespace solvanta
