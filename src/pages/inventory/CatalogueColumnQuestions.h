// What the catalogue import asks before it starts when a file has columns
// that read like prices or quantities but that no product field took: each
// is placed on a field or left out, and Import stays off until every one is
// answered.
#pragma once

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <vector>

class QComboBox;
class QPushButton;

namespace solvanta {

class CatalogueColumnQuestions : public QDialog {
    Q_OBJECT
public:
    CatalogueColumnQuestions(const QStringList &headings, QWidget *parent = nullptr);
    // The answers by heading (as the readers compare headings): an
    // ImportItemField bit, or 0 for a column left out.
    QHash<QString, unsigned> choices() const;

private:
    void updateImport();

    QStringList m_headings;
    std::vector<QComboBox *> m_choices;
    QPushButton *m_import = nullptr;
};

} // namespace solvanta
