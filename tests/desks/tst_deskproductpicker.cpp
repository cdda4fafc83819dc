// The product picker input of the desks: typing narrows the suggestions over
// the catalogue's search texts, a pick from the list feeds the product's id
// (and its name where the desk asks for it) and a text naming no product is
// read as blank, so a desk that needs a product refuses it.
#include "DeskFixture.h"

#include "desks/engine/DeskBinding.h"
#include "desks/engine/DeskProductPicker.h"
#include "records/Products.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>

using namespace solvanta;
using namespace solvanta::test;

namespace {

InventoryItem product(const QString &tenant, const QString &id, const QString &name, const QString &sku,
                      const QString &barcode, double price, bool active = true)
{
    InventoryItem p;
    p.id = id;
    p.tenant_id = tenant;
    p.name = name;
    p.sku = sku;
    p.barcode = barcode;
    p.unit_price = price;
    p.stock_qty = 12;
    p.is_active = active;
    return p;
}

// A desk of one required product input (feeding its name too) and no
// table: what its form gives is what an operation would get.
class PickerBinding : public DeskBinding {
public:
    mutable std::vector<DeskForm> submitted;
    std::unique_ptr<DeskRows> load(VaultDatabase &, const DeskScope &) const override
    {
        auto rows = std::make_unique<DeskRows>();
        rows->columns = 1;
        return rows;
    }
    DeskReply submit(VaultDatabase &, const DeskScope &, const DeskForm &form) const override
    {
        submitted.push_back(form);
        DeskReply reply;
        reply.ok = !form.text(0).isEmpty();
        reply.title = reply.ok ? QStringLiteral("Part Added") : QStringLiteral("Part Blocked");
        reply.message = reply.ok ? form.label(0) : QStringLiteral("Enter the spare part");
        return reply;
    }
    DeskQuestion question(const DeskRows &, int, int, const DeskScope &) const override { return {}; }
    DeskReply act(VaultDatabase &, const DeskScope &, const DeskRows &, int, int, const DeskForm &) const override
    {
        return {};
    }
};

DeskSpec pickerSpec(const PickerBinding &binding)
{
    DeskSpec d;
    d.name = QStringLiteral("picker_probe");
    d.title = QStringLiteral("Spare Parts");
    d.code = QStringLiteral("PP");
    d.layout = DeskLayout::PanelGrid;
    DeskInput part;
    part.name = QStringLiteral("part");
    part.kind = DeskInputKind::Product;
    part.label = QStringLiteral("Spare Part:");
    part.required = true;
    d.inputs.push_back(part);
    d.buttonCaption = QStringLiteral("Add");
    d.columns.push_back({QStringLiteral("Part"), false, true, {}, {}});
    d.binding = &binding;
    return d;
}

// The shop's catalogue: two brake products, one retired, one of a name
// that another shares.
void stockShop(VaultDatabase &vault)
{
    const QString t = vault.currentTenantId();
    QVERIFY(vault.saveInventoryItem(product(t, "p-pad", "Brake Pads Front", "BRK-01", "600100", 1800), false));
    QVERIFY(vault.saveInventoryItem(product(t, "p-disc", "Brake Disc Rear", "BRK-02", "600200", 4200), false));
    QVERIFY(vault.saveInventoryItem(product(t, "p-old", "Brake Shoe Kit", "BRK-03", "600300", 900, false), false));
    QVERIFY(vault.saveInventoryItem(product(t, "p-oil", "Engine Oil 5L", "OIL-5", "700500", 3500), false));
    QVERIFY(vault.saveInventoryItem(product(t, "p-ab1", "Air Filter", "AF-1", "800100", 650), false));
    QVERIFY(vault.saveInventoryItem(product(t, "p-ab2", "Air Filter", "AF-2", "800200", 700), false));
}

// The probe desk shown over the stocked shop, its picker found.
struct PickerDesk {
    DeskFixture f;
    PickerBinding binding;
    DeskSpec spec = pickerSpec(binding);
    std::unique_ptr<DeskDialog> desk;
    DeskProductPicker *picker = nullptr;

    bool open()
    {
        if (!f.opened) return false;
        stockShop(*f.vault());
        desk = std::make_unique<DeskDialog>(nullptr, f.vault(), spec, &f.answers);
        desk->show();
        if (!QTest::qWaitForWindowExposed(desk.get())) return false;
        picker = qobject_cast<DeskProductPicker *>(desk->input(QStringLiteral("part")));
        return picker != nullptr;
    }
};

QStringList suggestedNames(DeskProductPicker *picker)
{
    QStringList names;
    for (const QString &label : picker->suggestions()->stringList())
        names << label.section(QStringLiteral(" — "), 0, 0);
    return names;
}

// Chooses a suggestion in the completer's list as a person would: the row
// highlighted, then Return.
bool clickSuggestion(DeskProductPicker *picker, const QString &name)
{
    QAbstractItemView *popup = picker->completer()->popup();
    if (!popup->isVisible()) return false;
    const QStringList labels = picker->suggestions()->stringList();
    for (int row = 0; row < labels.size(); ++row) {
        if (!labels[row].startsWith(name + QStringLiteral(" — "))) continue;
        popup->setCurrentIndex(popup->model()->index(row, 0));
        QTest::keyClick(popup, Qt::Key_Return);
        QCoreApplication::processEvents();
        return true;
    }
    return false;
}

} // namespace

class TestDeskProductPicker : public QObject {
    Q_OBJECT

private slots:
    void typingNarrows_data();
    void typingNarrows();
    void pickFeedsIdAndName();
    void unnamedTextIsBlank_data();
    void unnamedTextIsBlank();
};

void TestDeskProductPicker::typingNarrows_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names");
    // Every word must be found, in any order, in name, SKU or barcode; case is ignored.
    QTest::newRow("a word of the name") << "brake" << QStringList{"Brake Disc Rear", "Brake Pads Front"};
    QTest::newRow("two words, any order") << "front BRAKE" << QStringList{"Brake Pads Front"};
    QTest::newRow("sku") << "brk-02" << QStringList{"Brake Disc Rear"};
    QTest::newRow("barcode") << "7005" << QStringList{"Engine Oil 5L"};
    QTest::newRow("retired product not offered") << "shoe" << QStringList{};
    QTest::newRow("nothing matches") << "gearbox" << QStringList{};
}

void TestDeskProductPicker::typingNarrows()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    PickerDesk d;
    QVERIFY(d.open());
    DeskProductPicker *picker = d.picker;
    QTest::keyClicks(picker, typed);
    QCOMPARE(suggestedNames(picker), names);
    QCOMPARE(picker->completer()->popup()->isVisible(), !names.isEmpty());
    // Clearing the box leaves nothing to pick from.
    picker->selectAll();
    QTest::keyClick(picker, Qt::Key_Backspace);
    QVERIFY(picker->suggestions()->stringList().isEmpty());
}

void TestDeskProductPicker::pickFeedsIdAndName()
{
    PickerDesk d;
    QVERIFY(d.open());
    DeskProductPicker *picker = d.picker;
    PickerBinding &binding = d.binding;
    DeskDialog &desk = *d.desk;
    QTest::keyClicks(picker, QStringLiteral("brake"));
    QCOMPARE(picker->suggestions()->stringList().value(0), QStringLiteral("Brake Disc Rear — KES 4,200.00 (Stock: 12)"));
    QVERIFY(clickSuggestion(picker, QStringLiteral("Brake Pads Front")));
    QTRY_COMPARE(picker->text(), QStringLiteral("Brake Pads Front"));
    QTest::mouseClick(desk.primaryButton(), Qt::LeftButton);
    QCOMPARE(binding.submitted.size(), size_t(1));
    QCOMPARE(binding.submitted[0].text(0), QStringLiteral("p-pad"));
    QCOMPARE(binding.submitted[0].label(0), QStringLiteral("Brake Pads Front"));

    // Of two products of one name the picked one is fed, not the first of the name.
    picker->clear();
    QTest::keyClicks(picker, QStringLiteral("af-2"));
    QVERIFY(clickSuggestion(picker, QStringLiteral("Air Filter")));
    QTRY_COMPARE(picker->text(), QStringLiteral("Air Filter"));
    QTest::mouseClick(desk.primaryButton(), Qt::LeftButton);
    QCOMPARE(binding.submitted.back().text(0), QStringLiteral("p-ab2"));

    // A name typed out in full names its product without a pick.
    picker->clear();
    QTest::keyClicks(picker, QStringLiteral("engine oil 5l"));
    QTest::mouseClick(desk.primaryButton(), Qt::LeftButton);
    QCOMPARE(binding.submitted.back().text(0), QStringLiteral("p-oil"));
    QCOMPARE(binding.submitted.back().label(0), QStringLiteral("Engine Oil 5L"));
}

void TestDeskProductPicker::unnamedTextIsBlank_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("editAfterPick");
    QTest::newRow("no such product") << "Brake Caliper" << false;
    QTest::newRow("a retired product's name") << "Brake Shoe Kit" << false;
    QTest::newRow("a name two products share") << "Air Filter" << false;
    QTest::newRow("a pick then edited") << " Deluxe" << true;
}

void TestDeskProductPicker::unnamedTextIsBlank()
{
    QFETCH(QString, typed);
    QFETCH(bool, editAfterPick);
    PickerDesk d;
    QVERIFY(d.open());
    DeskProductPicker *picker = d.picker;
    PickerBinding &binding = d.binding;
    DeskDialog &desk = *d.desk;
    if (editAfterPick) {
        QTest::keyClicks(picker, QStringLiteral("pads"));
        QVERIFY(clickSuggestion(picker, QStringLiteral("Brake Pads Front")));
        QTRY_COMPARE(picker->text(), QStringLiteral("Brake Pads Front"));
        picker->end(false);
    }
    QTest::keyClicks(picker, typed);
    QVERIFY(!picker->text().trimmed().isEmpty());
    QTest::mouseClick(desk.primaryButton(), Qt::LeftButton);
    QCOMPARE(binding.submitted.size(), size_t(1));
    QCOMPARE(binding.submitted[0].text(0), QString());
    QCOMPARE(binding.submitted[0].label(0), QString());
    QCOMPARE(deskToast(&desk).value(0), QStringLiteral("Part Blocked"));
    // What was typed stays for the person to mend.
    QVERIFY(picker->text().endsWith(typed.trimmed()));
}

QTEST_MAIN(TestDeskProductPicker)
#include "tst_deskproductpicker.moc"
