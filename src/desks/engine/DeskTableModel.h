// The table of a desk: the loaded rows of one record family, one column per
// declared column and the action column last. Every text was worked out at
// load time, so painting and searching never go back to the records; a
// search keeps the stored order and shows the rows holding every word.
#pragma once

#include "desks/engine/DeskSpec.h"

#include "uikit/TableFit.h"

#include <QAbstractTableModel>

#include <memory>

namespace solvanta {

class DeskTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        ActionMaskRole = Qt::UserRole + 1, // bit i: row action i is offered
        SourceRowRole,                     // the row in the loaded list
        CaptionsRole,                      // optional: a row's own caption per action ("KOT (2)")
        ToolTipsRole,                      // optional: a row's own tool tip per action
        DonePillRole,                      // the action column of a finished row: its pill colour, or none
        DoneGlyphRole,                     // and the pill's glyph (0: none)
        ChoiceLockedRole,                  // the drop-down column: the row's drop-down cannot be changed
        PillTextRole,                      // the action column: a pill after the buttons; empty: none
        PillColourRole,                    // its text colour
        PillWashRole,                      // its background
        PillGlyphRole,                     // its glyph (0: none)
    };

    explicit DeskTableModel(const DeskSpec &spec, QObject *parent = nullptr);
    ~DeskTableModel() override;

    // Takes a fresh load and keeps the search that is typed.
    void setRows(std::unique_ptr<DeskRows> rows);
    const DeskRows *rows() const { return m_rows.get(); }
    // Counts the rows handed over: a search narrows the same rows, a reload
    // hands new ones.
    quint64 rowsGeneration() const { return m_generation; }
    // Words separated by spaces, compared without case; empty shows all.
    void setSearch(const QString &text);
    int actionColumn() const { return int(m_spec.columns.size()); }
    // The loaded row a visible row shows.
    int sourceRow(int visibleRow) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The drop-down's new stored value is asked for, not taken: the desk saves
    // it and, once saved, shows it with setChoice.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // A loaded row's drop-down shows `value` now; the rest of the row stays as drawn.
    void setChoice(int sourceRow, const QString &value);
    // A heading shown on the lines given in place of its one line (a desk
    // too narrow for its headings side by side); an invalid value: its own.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override;

signals:
    void choiceRequested(int sourceRow, const QString &value);

private:
    void applySearch();

    const DeskSpec &m_spec;
    std::unique_ptr<DeskRows> m_rows;
    quint64 m_generation = 0;
    QStringList m_words;
    std::vector<int> m_visible; // loaded rows in stored order; empty search: all
    bool m_filtered = false;
    ShownHeadings m_shownHeadings;
};

} // namespace solvanta
