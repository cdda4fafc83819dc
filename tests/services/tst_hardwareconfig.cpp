/*
 * Drives HardwareManager over a fresh vault and checks the hardware settings and the device list
 * it keeps there. Tests put JSON under the vault's keys or go through the manager's save and add
 * calls, then read the result back from the manager or the raw vault. Two secure values hold the
 * state: `pos_hardware_config` for the settings and `pos_manual_devices` for devices added by
 * hand. The built-in devices come from the code and are merged in front of the stored ones. Tests
 * that need a vault open their own, so the slots can run in any order.
 */
#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "services/hardware/HardwareManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Keeps the order of the list, so one comparison of ids checks which devices are there, how many,
// and in what order.
QStringList ids(const PosHardwareDeviceList &list)
{
    QStringList out;
    for (const PosHardwareDevice &d : list)
        out << d.id;
    return out;
}

// Sets the id alone, which is enough for the merge test at the end, since that one compares ids
// and nothing else.
PosHardwareDevice device(const QString &id)
{
    PosHardwareDevice d;
    d.id = id;
    return d;
}

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in `_data` supplies the rows for
// the slot named before that ending, which then runs once per row.
class TestHardwareConfig : public QObject {
    Q_OBJECT
private slots:
    void defaultsWithoutStoredConfig()
    {
        FreshVault<VaultDatabase> vault;
        // A failed open ends the test here with the vault's own error text, before the defaults
        // could pass for the wrong reason.
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        // The manager must give the same defaults with an empty vault and with no vault at all.
        // The cast is needed because the braced list deduces one element type, and a bare
        // `nullptr` has a type of its own.
        for (VaultDatabase *v : {vault.get(), static_cast<VaultDatabase *>(nullptr)}) {
            HardwareManager hw(v);
            const PosHardwareConfig c = hw.loadConfig();
            QCOMPARE(c.receipt_printer_uri, QStringLiteral("auto"));
            QCOMPARE(c.invoice_printer_uri, QStringLiteral("auto"));
            QCOMPARE(c.kitchen_printer_uri, QStringLiteral("disabled"));
            QCOMPARE(c.receipt_paper_width, QStringLiteral("80mm"));
            QVERIFY(c.auto_print_pos_receipt);
            QVERIFY(c.auto_cut_receipt);
            QVERIFY(c.auto_open_on_cash);
            QCOMPARE(c.cash_drawer_mode, QStringLiteral("printer_rj11"));
            QCOMPARE(c.cash_drawer_uri, QString());
            QCOMPARE(c.scanner_mode, QStringLiteral("hid_auto"));
            QCOMPARE(c.scanner_device_uri, QStringLiteral("hid://global"));
        }
    }

    // Columns: the raw text stored, then the three settings expected from it. Rows with unusable
    // text expect the plain defaults: true, "printer_rj11", true.
    void storedConfigIsRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("autoPrint");
        QTest::addColumn<QString>("drawerMode");
        QTest::addColumn<bool>("autoCut");
        // A stored false counts only together with `auto_print_default_v2`. Without that marker
        // the setting is read as true, so the expected value here differs from the stored one.
        QTest::addRow("auto print off before the opt-out marker")
            << "{\"auto_print_pos_receipt\":false}" << true << "printer_rj11" << true;
        QTest::addRow("auto print off with the marker")
            << "{\"auto_print_pos_receipt\":false,\"auto_print_default_v2\":true}" << false << "printer_rj11"
            << true;
        // A value of the wrong JSON type is passed over field by field: the number 5 is no drawer
        // mode and the string "no" is no boolean, so both fields keep their defaults.
        QTest::addRow("ill-typed values keep defaults")
            << "{\"cash_drawer_mode\":5,\"auto_cut_receipt\":\"no\"}" << true << "printer_rj11" << true;
        QTest::addRow("well-typed values")
            << "{\"cash_drawer_mode\":\"direct_port\",\"auto_cut_receipt\":false}" << true << "direct_port"
            << false;
        QTest::addRow("not json") << "{broken" << true << "printer_rj11" << true;
        // This is valid JSON, but its root is no object, so it has no settings to read and gives
        // the same result as broken text.
        QTest::addRow("an array") << "[1,2]" << true << "printer_rj11" << true;
        QTest::addRow("blank") << "   " << true << "printer_rj11" << true;
    }
    void storedConfigIsRead()
    {
        QFETCH(QString, stored);
        QFETCH(bool, autoPrint);
        QFETCH(QString, drawerMode);
        QFETCH(bool, autoCut);
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        // Writes under the key directly instead of through saveConfig, which is the way to get
        // broken or older-shaped text into the vault.
        vault->writeSecureValue(QStringLiteral("pos_hardware_config"), stored);
        HardwareManager hw(vault.get());
        const PosHardwareConfig c = hw.loadConfig();
        QCOMPARE(c.auto_print_pos_receipt, autoPrint);
        QCOMPARE(c.cash_drawer_mode, drawerMode);
        QCOMPARE(c.auto_cut_receipt, autoCut);
    }

    // Pairs a paper width with the `receipt_format` that saving it must write as well. Only "a4"
    // gives "a4" among these rows; both roll widths give "thermal80".
    void saveWritesConfigAndFormat_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QString>("format");
        QTest::addRow("58mm") << "58mm"
                              << "thermal80";
        QTest::addRow("80mm") << "80mm"
                              << "thermal80";
        QTest::addRow("a4") << "a4"
                            << "a4";
        // The match is case-sensitive: "A4" is stored as the paper width as it stands, but the
        // format falls to "thermal80".
        QTest::addRow("A4 in capitals") << "A4"
                                        << "thermal80";
    }
    void saveWritesConfigAndFormat()
    {
        QFETCH(QString, paper);
        QFETCH(QString, format);
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        HardwareManager hw(vault.get());
        PosHardwareConfig c;
        c.receipt_paper_width = paper;
        // Set against its default of true, so that reading it back as false shows the marker was
        // saved along with it.
        c.auto_print_pos_receipt = false;
        c.cash_drawer_mode = QStringLiteral("network_escpos");
        c.cash_drawer_uri = QStringLiteral("tcp://127.0.0.1:9100");
        hw.saveConfig(c);
        // Saving writes two secure values: the format under its own key, checked here, and the
        // whole configuration as JSON, checked next.
        QCOMPARE(vault->readSecureValue(QStringLiteral("receipt_format")), format);
        const QJsonObject stored =
            QJsonDocument::fromJson(vault->readSecureValue(QStringLiteral("pos_hardware_config")).toUtf8())
                .object();
        // The count covers the marker too. A setting added to or dropped from the stored object
        // changes this number.
        QCOMPARE(stored.size(), 12);
        // saveConfig adds the marker itself. Without it the next loadConfig would turn the saved
        // false for automatic printing back into true.
        QCOMPARE(stored.value(QLatin1String("auto_print_default_v2")).toBool(), true);
        const PosHardwareConfig back = hw.loadConfig();
        QCOMPARE(back.receipt_paper_width, paper);
        QVERIFY(!back.auto_print_pos_receipt);
        QCOMPARE(back.cash_drawer_uri, c.cash_drawer_uri);
    }

    void closedVaultChangesNothing()
    {
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        HardwareManager hw(vault.get());
        // Closed after the manager was built, so the manager holds a vault that exists but is no
        // longer open. Saving, adding and loading must all cope with that.
        vault->close();
        PosHardwareConfig c;
        c.cash_drawer_mode = QStringLiteral("disabled");
        hw.saveConfig(c);
        QSignalSpy finished(&hw, &HardwareManager::discoveryFinished);
        hw.addManualDevice(QStringLiteral("10.0.0.9"), QStringLiteral("thermal_printer"), QString());
        // An add that could not be stored must not announce a finished discovery.
        QCOMPARE(finished.count(), 0);
        // The mode given to saveConfig was "disabled". Getting the default back shows that nothing
        // was stored and that the failed save left no copy behind in the manager.
        QCOMPARE(hw.loadConfig().cash_drawer_mode, QStringLiteral("printer_rj11"));
        QVERIFY(hw.loadManualDevices().empty());
    }

    void manualDeviceAddedThenReplaced()
    {
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        HardwareManager hw(vault.get());
        // The spy must exist before the first add, since it records just the signals sent after it
        // was made.
        QSignalSpy finished(&hw, &HardwareManager::discoveryFinished);

        hw.addManualDevice(QStringLiteral(" 192.168.1.200 "), QStringLiteral("thermal_printer"), QString());
        // A port that is given stays, here 9101, and the name loses the blanks around it.
        hw.addManualDevice(QStringLiteral("192.168.1.201:9101"), QStringLiteral("thermal_printer"),
                           QStringLiteral(" Bar printer "));
        QCOMPARE(ids(hw.devices()), (QStringList{"hid://global", "rj11://receipt_printer",
                                                 "tcp://192.168.1.200:9100", "tcp://192.168.1.201:9101"}));
        const PosHardwareDevice first = hw.devices().at(2);
        // With an empty name the manager builds one from the transport and the completed address,
        // port included.
        QCOMPARE(first.name, QStringLiteral("Network / Wi-Fi POS Device (192.168.1.200:9100)"));
        QCOMPARE(first.address, QStringLiteral("192.168.1.200:9100"));
        QCOMPARE(first.transport, QStringLiteral("Network / Wi-Fi"));
        QCOMPARE(first.brand, QStringLiteral("LAN / Wi-Fi Raw ESC/POS"));
        QVERIFY(first.ready);
        QVERIFY(first.generic);
        QCOMPARE(hw.devices().at(3).name, QStringLiteral("Bar printer"));
        QCOMPARE(finished.count(), 2);
        // The signal's argument is the size of the whole list: two built-in devices and two manual
        // ones.
        QCOMPARE(finished.last().at(0).toInt(), 4);

        // The same address again: one stored element, now last; the list
        // entry keeps its place; the count is unchanged.
        hw.addManualDevice(QStringLiteral("192.168.1.200:9100"), QStringLiteral("cash_drawer"), QString());
        QCOMPARE(ids(hw.loadManualDevices()),
                 (QStringList{"tcp://192.168.1.201:9101", "tcp://192.168.1.200:9100"}));
        QCOMPARE(ids(hw.devices()).at(2), QStringLiteral("tcp://192.168.1.200:9100"));
        // The second add replaces the entry's data in place: the category changes from
        // "thermal_printer" to "cash_drawer" while the id stays.
        QCOMPARE(hw.devices().at(2).category, QStringLiteral("cash_drawer"));
        QCOMPARE(finished.count(), 3);
        QCOMPARE(finished.last().at(0).toInt(), 4);

        // An address of blanks alone adds nothing and sends no signal, so the count stays at 3.
        hw.addManualDevice(QStringLiteral("   "), QStringLiteral("thermal_printer"), QString());
        QCOMPARE(finished.count(), 3);

        // A new session reads them back.
        HardwareManager again(vault.get());
        // The order now follows the stored list, in which the replaced device moved to the end; in
        // the session before it stood at index 2.
        QCOMPARE(ids(again.devices()), (QStringList{"hid://global", "rj11://receipt_printer",
                                                    "tcp://192.168.1.201:9101", "tcp://192.168.1.200:9100"}));
    }

    void storedManualDevicesWithDefaults()
    {
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        // Four elements, four cases: an id alone, no id (dropped), the id of a built-in device,
        // and a stored false for `generic`.
        vault->writeSecureValue(
            QStringLiteral("pos_manual_devices"),
            QStringLiteral(
                "[{\"id\":\"tcp://10.0.0.5:9100\"},{\"name\":\"no id\"},"
                "{\"id\":\"hid://global\",\"name\":\"dup\"},"
                "{\"id\":\"serial:///dev/ttyUSB0:9600\",\"category\":\"cash_drawer\",\"generic\":false}]"));
        HardwareManager hw(vault.get());
        const PosHardwareDeviceList manual = hw.loadManualDevices();
        QCOMPARE(ids(manual),
                 (QStringList{"tcp://10.0.0.5:9100", "hid://global", "serial:///dev/ttyUSB0:9600"}));
        QCOMPARE(manual.at(0).category, QStringLiteral("thermal_printer"));
        QCOMPARE(manual.at(0).transport, QStringLiteral("Network / Wi-Fi"));
        QCOMPARE(manual.at(0).brand, QStringLiteral("Network ESC/POS"));
        QVERIFY(manual.at(0).generic);
        QVERIFY(manual.at(0).ready);
        QVERIFY(!manual.at(2).generic);
        // The built-in scanner is not listed twice.
        QCOMPARE(ids(hw.devices()), (QStringList{"hid://global", "rj11://receipt_printer",
                                                 "tcp://10.0.0.5:9100", "serial:///dev/ttyUSB0:9600"}));
        // The built-in entry wins over the stored one of the same id, so its name is not "dup".
        QCOMPARE(hw.devices().at(0).name.left(9), QStringLiteral("Automatic"));
    }

    void appendNewDevicesKeepsFirstOfEachId()
    {
        PosHardwareDeviceList list{device(QStringLiteral("a")), device(QStringLiteral("b"))};
        // "B" is new because ids are compared with their case, "b" is already in the list, and the
        // second "c" repeats one added in this same call.
        appendNewDevices(list, {device(QStringLiteral("B")), device(QStringLiteral("b")),
                                device(QStringLiteral("c")), device(QStringLiteral("c"))});
        QCOMPARE(ids(list), (QStringList{"a", "b", "B", "c"}));
        QCOMPARE(ids(withBuiltInDevices(
                     {device(QStringLiteral("rj11://receipt_printer")), device(QStringLiteral("x"))})),
                 (QStringList{"hid://global", "rj11://receipt_printer", "x"}));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestHardwareConfig)
#include "tst_hardwareconfig.moc"
