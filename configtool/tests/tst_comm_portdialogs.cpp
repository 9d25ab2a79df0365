/*
 * Exercises the port and network dialogs, two table delegates and a help page by building the real
 * widgets, clicking their buttons by object name and reading back signals, files, texts and
 * pixels. Outside influences are replaced: the port list comes from a function passed to the
 * dialog, ip.cfg lives in a temporary folder, and network entries are handed in as a list. Message
 * texts are gathered by a CRecordingMessageSink, which is never passed to a widget and so has to
 * exist before the action whose messages it is to record.
 */
#include "CRecordingMessageSink.h"
#include "DialogComSet.h"
#include "DialogNetSet.h"
#include "NetworkPage.h"
#include "PaintRow.h"
#include "canStart.h"
#include "netWorkPage_ForKor.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

QStringList comboItems(const DialogComSet &dialog)
{
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("comboBox"));
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

QComboBox *combo(const DialogComSet &dialog)
{
    return dialog.findChild<QComboBox *>(QStringLiteral("comboBox"));
}

// Finds the button through its base class, so push buttons and tool buttons both work. A failing
// QVERIFY records the failure but leaves only this helper; the calling test goes on.
void click(const QWidget &dialog, const char *name)
{
    auto *button = dialog.findChild<QAbstractButton *>(QString::fromLatin1(name));
    QVERIFY(button);
    button->click();
}

// A file that cannot be opened reads as empty, so a comparison with expected text fails rather
// than crashes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the old content. The file is closed when the function returns, so a dialog built
// afterwards reads the full data.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

class TestPortDialogs : public QObject
{
    Q_OBJECT

private slots:
    void portListAndFirstPort();
    void okAnnouncesThePort_data();
    void okAnnouncesThePort();
    void recheckKeepsTheCurrentPort();
    void storedPortComesFirst();

    void ipConfigIsRead_data();
    void ipConfigIsRead();
    void savingWritesOneLine_data();
    void savingWritesOneLine();
    void unwritableConfigIsReported();

    void networkSettingsFromTheWiredConnection();
    void settingTheAddressIsNotAvailableHere();
    void helpButtonSaysNotAvailable();

    void startColumnFillsTheSelection();
    void startColumnIgnoresOtherWidgets();
    void paintRowUsesTheDarkColour();
};

void TestPortDialogs::portListAndFirstPort()
{
    // Port 0 stands for no stored choice, and the dialog then takes the first port on the list,
    // COM1.
    DialogComSet dialog(0, nullptr, false, [] { return QStringList{"COM1", "COM3"}; });
    QCOMPARE(dialog.portNumber(), 1);
    QCOMPARE(comboItems(dialog), (QStringList{"COM1", "COM3"}));
    QCOMPARE(combo(dialog)->currentText(), QStringLiteral("COM1"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("串口设置"));
    auto *status = dialog.findChild<QPushButton *>(QStringLiteral("comStatus"));
    QCOMPARE(status->text(), QStringLiteral("通讯断开"));
    QVERIFY(!status->icon().isNull());
    // An icon made from a missing image file is not null, but it has no pixmap, so this second
    // check is the one that finds a lost resource.
    QVERIFY(!status->icon().pixmap(16, 16).isNull());
}

void TestPortDialogs::okAnnouncesThePort_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("usb");
    QTest::newRow("COM3") << QStringList{"COM1", "COM3"} << "COM3" << 3 << false;
    // The number is read from the end of the name, and the USB prefix is passed on as a separate
    // flag, since COM2 and USB2 give the same number.
    QTest::newRow("USB2") << QStringList{"COM1", "USB2"} << "USB2" << 2 << true;
    // With an empty list the box shows a placeholder entry, which OK announces as port 0.
    QTest::newRow("no port") << QStringList() << "无串口选择" << 0 << false;
    // The name contains USB, yet the flag stays false and the number is 0: a device path is not
    // treated like USB2.
    QTest::newRow("device path") << QStringList{"/dev/ttyUSB0"} << "/dev/ttyUSB0" << 0 << false;
}

void TestPortDialogs::okAnnouncesThePort()
{
    QFETCH(QStringList, ports);
    QFETCH(QString, choice);
    QFETCH(int, number);
    QFETCH(bool, usb);
    DialogComSet dialog(0, nullptr, false, [ports] { return ports; });
    // Shown first, because the check at the end that OK hides the dialog would otherwise pass
    // without a click.
    dialog.show();
    combo(dialog)->setCurrentText(choice);
    // Setting a text that is not on the list of a fixed combo box changes nothing, so this guards
    // the rest of the test against a choice that never took hold.
    QCOMPARE(combo(dialog)->currentText(), choice);
    QSignalSpy spy(&dialog, &DialogComSet::sendComOpen);
    click(dialog, "btnOK");
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().at(0).toInt(), number);
    QCOMPARE(spy.first().at(1).toBool(), usb);
    QVERIFY(!dialog.isVisible());
}

void TestPortDialogs::recheckKeepsTheCurrentPort()
{
    QStringList ports{"COM1", "COM3"};
    // The list is captured by reference, so each recheck sees what the test has assigned to it
    // since.
    DialogComSet dialog(0, nullptr, false, [&ports] { return ports; });
    combo(dialog)->setCurrentText(QStringLiteral("COM3"));
    ports = QStringList{"COM2", "COM3", "COM4"};
    click(dialog, "btnCheck");
    QCOMPARE(comboItems(dialog), ports);
    // COM3 has stayed the choice although its neighbours changed and the list was filled again.
    QCOMPARE(combo(dialog)->currentText(), QStringLiteral("COM3"));
    ports = QStringList{"COM2"};
    click(dialog, "btnCheck");
    // COM3 is gone from the new list, so the choice falls to its first entry.
    QCOMPARE(combo(dialog)->currentText(), QStringLiteral("COM2"));
}

void TestPortDialogs::storedPortComesFirst()
{
    DialogComSet dialog(3, nullptr, false, [] { return QStringList{"COM1", "COM3"}; });
    QCOMPARE(dialog.portNumber(), 3);
    QCOMPARE(combo(dialog)->currentText(), QStringLiteral("COM3"));
    // The stored port is moved ahead of COM1. Just the first two entries are compared, which
    // leaves open what follows them.
    QCOMPARE(comboItems(dialog).mid(0, 2), (QStringList{"COM3", "COM1"}));
}

void TestPortDialogs::ipConfigIsRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("20 characters") << QByteArray("http://1.2.3.4:8090/\n") << "1.2.3.4" << QStringList();
    // One character short of the limit, so the line is reported as a file error and the address
    // stays empty.
    QTest::newRow("19 characters") << QByteArray("http://1.2.3:8090/x\n") << "" << QStringList{"文件错误"};
    // Reading ends at the empty line without a message, so the good line after it is never
    // reached.
    QTest::newRow("empty line stops quietly") << QByteArray("\nhttp://1.2.3.4:8090/\n") << "" << QStringList();
    QTest::newRow("last line wins") << QByteArray("http://1.2.3.4:8090/\nhttp://10.0.0.25:8090/\n") << "10.0.0.25"
                                    << QStringList();
    QTest::newRow("short line keeps the last good address")
        << QByteArray("http://1.2.3.4:8090/\nbad\nhttp://10.0.0.25:8090/\n") << "1.2.3.4" << QStringList{"文件错误"};
}

void TestPortDialogs::ipConfigIsRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, address);
    QFETCH(QStringList, messages);
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("ip.cfg")), content);
    // Created before the dialog, because the constructor reads ip.cfg and may already report an
    // error.
    CRecordingMessageSink sink;
    DialogNetSet dialog(nullptr, dir.path());
    QCOMPARE(dialog.address(), address);
    QCOMPARE(sink.texts(), messages);
}

void TestPortDialogs::savingWritesOneLine_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("IPv4") << "192.0.2.7" << "网络地址修改成功!\n设置生效请重新启动程序"
                          << QByteArray("http://192.0.2.7:8090/\n");
    QTest::newRow("IPv6 unchanged") << "2001:db8::1" << "网络地址修改成功!\n设置生效请重新启动程序"
                                    << QByteArray("http://2001:db8::1:8090/\n");
    // When the input is refused the file must keep its old content, so the check has to come
    // before the file is opened for writing, which would empty it.
    QTest::newRow("empty") << "" << "地址不能为空!" << QByteArray("old\n");
    // 300 is more than a part of an IPv4 address can hold.
    QTest::newRow("not an address") << "300.1.1.1" << "IP地址错误" << QByteArray("old\n");
}

void TestPortDialogs::savingWritesOneLine()
{
    QFETCH(QString, address);
    QFETCH(QString, message);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ip.cfg"));
    writeFile(path, "old\n");
    CRecordingMessageSink sink;
    DialogNetSet dialog(nullptr, dir.path());
    // The old content is shorter than 20 characters, so building the dialog has already reported a
    // file error, which must not count here.
    sink.clear();
    dialog.setAddress(address);
    click(dialog, "OKButton");
    QCOMPARE(sink.texts(), QStringList{message});
    QCOMPARE(readFile(path), written);
}

void TestPortDialogs::unwritableConfigIsReported()
{
    QTemporaryDir dir;
    CRecordingMessageSink sink;
    // The folder does not exist, and opening a file for writing does not create folders, so saving
    // fails whatever rights the user has.
    DialogNetSet dialog(nullptr, dir.filePath(QStringLiteral("missing/folder")));
    dialog.setAddress(QStringLiteral("192.0.2.7"));
    click(dialog, "OKButton");
    // One message only: the missing ip.cfg was passed over in silence when the dialog was built.
    QCOMPARE(sink.texts(), QStringList{"无法创建文件"});
    QCOMPARE(sink.messages().first().icon, CMessageSink::Critical);
}

void TestPortDialogs::networkSettingsFromTheWiredConnection()
{
    // Taken from the page's own list of names, so the test holds for whatever name stands first
    // there.
    const QString wired = NetworkPage::candidateNames().first();
    // The loopback entry comes first and the IPv6 entry last under the wired name; neither may
    // displace the IPv4 values between them.
    const QList<NetworkPage::AddressEntry> entries{
        {QStringLiteral("lo"), QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("255.0.0.0"))},
        {wired, QHostAddress(QStringLiteral("198.51.100.17")), QHostAddress(QStringLiteral("255.255.254.0"))},
        {wired, QHostAddress(QStringLiteral("fe80::1")), QHostAddress(QStringLiteral("ffff:ffff::"))},
    };
    NetworkPage page(entries);
    const NetworkPage::Settings settings = page.settings();
    QCOMPARE(settings.connection, wired);
    QCOMPARE(settings.address, QStringLiteral("198.51.100.17"));
    QCOMPARE(settings.mask, QStringLiteral("255.255.254.0"));
    QCOMPARE(settings.gateway, QStringLiteral("198.51.100.1"));

    // Loopback alone matches no candidate name, so the initial settings stay in place and the
    // connection name is empty.
    NetworkPage unmatched(QList<NetworkPage::AddressEntry>{entries.first()});
    QCOMPARE(unmatched.settings().connection, QString());
    QCOMPARE(unmatched.settings().address, NetworkPage::initialSettings().address);
    QCOMPARE(unmatched.settings().gateway, NetworkPage::initialSettings().gateway);
}

void TestPortDialogs::settingTheAddressIsNotAvailableHere()
{
    CRecordingMessageSink sink;
    NetworkPage page(QList<NetworkPage::AddressEntry>{});
    page.slotSetIP();
    QCOMPARE(sink.texts(), QStringList{"not available on this system"});
    // The argument list is built from the initial settings even though the change itself is not
    // carried out. The name is empty because no connection was found.
    QCOMPARE(page.arguments(),
             (QStringList{"interface", "ip", "set", "address", "name=", "source=static", "addr=192.168.1.100",
                          "mask=255.255.255.0", "gateway=192.168.1.1", "gwmetric=0"}));
    sink.clear();
    page.setAddress(QStringLiteral("300.1.1.1"));
    page.slotSetIP();
    QCOMPARE(sink.texts(), QStringList{"IP地址错误"});
    // A bad address leaves an empty list, not the arguments of the call before.
    QVERIFY(page.arguments().isEmpty());
}

void TestPortDialogs::helpButtonSaysNotAvailable()
{
    CRecordingMessageSink sink;
    netWorkPage_ForKor help;
    help.show();
    click(help, "toolButton");
    QCOMPARE(sink.texts(), QStringList{"not available on this system"});
    QVERIFY(!help.isVisible());
}

void TestPortDialogs::startColumnFillsTheSelection()
{
    QTableWidget table(4, 6);
    for (int row = 0; row < 4; ++row) {
        table.setItem(row, 3, new QTableWidgetItem(QStringLiteral("keep")));
        // Only row 0 has a value in column 4. Column 3 holds a marker that shows any write to the
        // wrong column.
        table.setItem(row, 4, new QTableWidgetItem(row == 0 ? QStringLiteral("1") : QString()));
    }
    canStart delegate(&table);
    // The table is the editor's parent as well, but the pointer is declared later and so deletes
    // the editor first.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&table, QStyleOptionViewItem(), table.model()->index(0, 4)));
    // Nothing selected: nothing changes.
    delegate.setEditorData(editor.get(), table.model()->index(0, 4));
    QCOMPARE(table.item(1, 4)->text(), QString());

    table.setSelectionMode(QAbstractItemView::MultiSelection);
    for (int row : {0, 1, 2}) {
        table.selectionModel()->select(table.model()->index(row, 4), QItemSelectionModel::Select);
        // Column 3 is selected too, to show that the delegate limits itself to its own column.
        table.selectionModel()->select(table.model()->index(row, 3), QItemSelectionModel::Select);
    }
    std::unique_ptr<QWidget> second(delegate.createEditor(&table, QStyleOptionViewItem(), table.model()->index(0, 4)));
    // Loading the editor is enough to copy the 1 of row 0 to the selected rows 1 and 2; row 3 is
    // not selected and stays empty.
    delegate.setEditorData(second.get(), table.model()->index(0, 4));
    for (int row : {0, 1, 2})
        QCOMPARE(table.item(row, 4)->text(), QStringLiteral("1"));
    QCOMPARE(table.item(3, 4)->text(), QString());
    QCOMPARE(table.item(1, 3)->text(), QStringLiteral("keep"));

    // Entry 0 is the empty text, so storing it clears column 4 in the three selected rows.
    qobject_cast<QComboBox *>(second.get())->setCurrentIndex(0);
    delegate.setModelData(second.get(), table.model(), table.model()->index(0, 4));
    for (int row : {0, 1, 2})
        QCOMPARE(table.item(row, 4)->text(), QString());
    QCOMPARE(table.item(0, 3)->text(), QStringLiteral("keep"));
}

void TestPortDialogs::startColumnIgnoresOtherWidgets()
{
    QStandardItemModel model(2, 6);
    // Given as the delegate's parent in place of a table, so there is no selection to fill.
    QObject notATable;
    canStart delegate(&notATable);
    QWidget parent;
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 4)));
    delegate.process(QStringLiteral("1"));
    delegate.setModelData(editor.get(), &model, model.index(0, 4));
    // A QStandardItemModel creates an item when a value is first written, so a null item proves
    // that nothing was stored.
    QVERIFY(!model.item(0, 4));
}

void TestPortDialogs::paintRowUsesTheDarkColour()
{
    QStandardItemModel model(1, 1);
    PaintRow delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 20, 10);
    // An unusual colour, unlike the white background, so the pixel can only match if the palette
    // entry was used.
    option.palette.setColor(QPalette::Dark, QColor(10, 20, 30));
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    // The painter has to finish before the image is read.
    painter.end();
    QCOMPARE(image.pixelColor(10, 5), QColor(10, 20, 30));
}

// Widgets need a QApplication, which this macro creates and the GUI-less variant does not.
QTEST_MAIN(TestPortDialogs)
#include "tst_comm_portdialogs.moc"
