// A desk's form typed as a person types it: the texts its operation cannot
// do without, a product picked from the catalogue (the shop stocks one of
// the name typed), a required amount given a round figure. Shared by the desk
// tests, which open a desk on its own, and the window tests, which open it
// from its page.
#pragma once

#include "data/VaultDatabase.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskProductPicker.h"
#include "records/Products.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>

#include <vector>

namespace solvanta::test {

inline std::vector<const DeskInput *> requiredInputs(const DeskSpec &spec)
{
    std::vector<const DeskInput *> required;
    for (const DeskInput &input : spec.inputs)
        if (input.required) required.push_back(&input);
    return required;
}

// Types a text into an input of the open desk, line edit or editable combo alike.
inline void typeDeskInput(VaultDatabase *vault, DeskDialog *desk, const DeskInput &input, const QString &text)
{
    // A product is picked from the catalogue: the shop stocks one of that name.
    if (input.kind == DeskInputKind::Product && !text.trimmed().isEmpty()) {
        InventoryItem stocked;
        stocked.id = QStringLiteral("p-") + QString::number(qHash(text));
        stocked.tenant_id = vault->currentTenantId();
        stocked.name = text;
        stocked.unit_price = 100;
        stocked.stock_qty = 1000;
        QVERIFY(vault->saveInventoryItem(stocked, false));
        // As if it had been on the shelf when the desk opened.
        if (auto *picker = qobject_cast<DeskProductPicker *>(desk->input(input.name)))
            picker->setCatalogue(vault->catalogueSnapshot(vault->currentTenantId()));
    }
    QWidget *widget = desk->input(input.name);
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        edit->clear();
        if (!text.isEmpty()) QTest::keyClicks(edit, text);
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        QVERIFY(combo->isEditable());
        combo->lineEdit()->clear();
        if (!text.isEmpty()) QTest::keyClicks(combo->lineEdit(), text);
    } else if (auto *amount = qobject_cast<QDoubleSpinBox *>(widget)) {
        // A required amount starts blank: a round figure within its range, or
        // blank again for a blank text.
        amount->setValue(text.trimmed().isEmpty() ? amount->minimum()
                                                  : qBound(amount->minimum() + 1, 1000.0, amount->maximum()));
    }
}

// Types every required text of the open desk's form, each as `tag` and its input name.
// The references, certificates and serials `desk` shows only a sample of,
// typed in as the operator holding the paper would type them (the sample).
inline void typeDeskSamples(DeskDialog *desk, const DeskSpec &spec)
{
    for (const DeskInput &input : spec.inputs) {
        if (input.sample.isEmpty()) continue;
        QWidget *widget = desk->input(input.name);
        auto *edit = qobject_cast<QLineEdit *>(widget);
        if (auto *combo = qobject_cast<QComboBox *>(widget)) edit = combo->lineEdit();
        if (edit) QTest::keyClicks(edit, input.sample);
    }
}

inline void typeRequiredInputs(VaultDatabase *vault, DeskDialog *desk, const QString &tag)
{
    for (const DeskInput *input : requiredInputs(desk->spec()))
        typeDeskInput(vault, desk, *input, tag + QLatin1Char(' ') + input->name);
    // A quote matrix saves nothing without a quote, and none is filled in
    // for the operator: its first bid is typed as theirs would be.
    auto *vendor = qobject_cast<QComboBox *>(desk->input(QStringLiteral("vendor1")));
    auto *cost = qobject_cast<QDoubleSpinBox *>(desk->input(QStringLiteral("cost1")));
    if (vendor && cost && vendor->isEditable()) {
        vendor->lineEdit()->clear();
        QTest::keyClicks(vendor->lineEdit(), tag + QStringLiteral(" vendor1"));
        cost->setValue(qBound(cost->minimum() + 1, 1000.0, cost->maximum()));
    }
}

} // namespace solvanta::test
