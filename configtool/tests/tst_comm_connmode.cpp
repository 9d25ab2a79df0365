/*
 * Tests the dialog that switches the connection mode, from the radio button through to the
 * settings file, the shared configuration and the two signals. A test sets the starting mode in
 * CConfig, builds the dialog, presses a choice together with the confirming button and then
 * compares what was stored, reported and emitted. CConfig is a single shared object, so init()
 * points it at a new folder and resets its mode before each test.
 */
#include "CConfig.h"
#include "CRecordingMessageSink.h"
#include "DialogConnMode.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two SysSettings elements, both with mode 0, so that a change to the second one would be noticed.
const QByteArray sysSet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<Settings><ShareSetting><SysSettings projectName=\"大楼\" Mode=\"0\"/>"
                          "<SysSettings Mode=\"0\"/></ShareSetting></Settings>";

// A file that cannot be opened reads as empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Replaces earlier content. The file is closed on return, so the dialog finds it complete.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

} // namespace

class TestConnMode : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void opensOnTheCurrentMode_data();
    void opensOnTheCurrentMode();
    void okStoresTheModeAndTellsTreeAndToolBar_data();
    void okStoresTheModeAndTellsTreeAndToolBar();
    void unreadableFileFailsWithoutSignals_data();
    void unreadableFileFailsWithoutSignals();
    void fileWithoutSharedSettingsIsWrittenBack();

private:
    QString sysSetPath() const { return m_dir->filePath(QStringLiteral("SysSet.xml")); }
    void press(DialogConnMode &dialog, const char *button);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestConnMode::init()
{
    // Replacing the old object also deletes its folder, so no settings file carries over to the
    // next test.
    m_dir = std::make_unique<QTemporaryDir>();
    CConfig::instance()->m_strFolder = m_dir->path();
    CConfig::instance()->m_strProjectName = QStringLiteral("大楼");
    CConfig::instance()->m_uchMode = 0;
}

// The mode is selected by the radio button's object name; nothing is stored until the push button
// is clicked.
void TestConnMode::press(DialogConnMode &dialog, const char *button)
{
    dialog.findChild<QRadioButton *>(button)->setChecked(true);
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
}

void TestConnMode::opensOnTheCurrentMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("network");

    QTest::newRow("single point") << 0 << true << false;
    QTest::newRow("whole network") << 1 << false << true;
    // A mode that neither button stands for leaves both unchecked.
    QTest::newRow("unknown") << 7 << false << false;
}

void TestConnMode::opensOnTheCurrentMode()
{
    QFETCH(int, mode);
    QFETCH(bool, single);
    QFETCH(bool, network);
    CConfig::instance()->m_uchMode = static_cast<quint8>(mode);
    DialogConnMode dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("模式设置"));
    QCOMPARE(dialog.findChild<QRadioButton *>(QStringLiteral("radioButton"))->isChecked(), single);
    QCOMPARE(dialog.findChild<QRadioButton *>(QStringLiteral("radioButton_2"))->isChecked(), network);
}

void TestConnMode::okStoresTheModeAndTellsTreeAndToolBar_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("mode");

    QTest::newRow("whole network") << QByteArray("radioButton_2") << 1;
    QTest::newRow("single point") << QByteArray("radioButton") << 0;
}

void TestConnMode::okStoresTheModeAndTellsTreeAndToolBar()
{
    QFETCH(QByteArray, button);
    QFETCH(int, mode);
    writeFile(sysSetPath(), sysSet);
    // Starts from the opposite mode, 0 for 1 and 1 for 0, so a dialog that stored nothing would
    // fail.
    CConfig::instance()->m_uchMode = static_cast<quint8>(1 - mode);
    CRecordingMessageSink sink;
    DialogConnMode dialog;
    QSignalSpy refresh(&dialog, &DialogConnMode::refreshView);
    QSignalSpy toolBar(&dialog, &DialogConnMode::setToolBar);
    press(dialog, button.constData());
    QCOMPARE(int(CConfig::instance()->m_uchMode), mode);
    QCOMPARE(sink.texts(), QStringList{QStringLiteral("设置成功!")});
    QCOMPARE(refresh.size(), 1);
    QCOMPARE(refresh.first().value(0).toString(), QStringLiteral("大楼"));
    QCOMPARE(refresh.first().value(1).toInt(), mode);
    // The tool bar is told true for the single-point mode, 0, and false for the whole network.
    QCOMPARE(toolBar.first().value(0).toBool(), mode == 0);
    const QString text = QString::fromUtf8(readFile(sysSetPath()));
    // The two attributes may be written in either order, so both are accepted.
    QVERIFY2(text.contains(QStringLiteral("Mode=\"%1\" projectName").arg(mode))
                 || text.contains(QStringLiteral("projectName=\"大楼\" Mode=\"%1\"").arg(mode)),
             qPrintable(text));
    // The sample has no line breaks inside its root element, so this indentation proves that the
    // file was written anew. In the count that follows, mode 1 appears once because the second
    // element keeps 0, while mode 0 appears in both.
    QVERIFY2(text.contains(QStringLiteral("\n    <ShareSetting>")), qPrintable(text));
    // Only the first shared-settings element changes.
    QCOMPARE(text.count(QStringLiteral("Mode=\"%1\"").arg(mode)), mode == 0 ? 2 : 1);
}

void TestConnMode::unreadableFileFailsWithoutSignals_data()
{
    QTest::addColumn<QByteArray>("content");

    // Empty content stands for no file at all, since the test then skips writing one.
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not well-formed") << QByteArray("<Settings><ShareSetting>");
}

void TestConnMode::unreadableFileFailsWithoutSignals()
{
    QFETCH(QByteArray, content);
    if (!content.isEmpty())
        writeFile(sysSetPath(), content);
    CRecordingMessageSink sink;
    DialogConnMode dialog;
    QSignalSpy refresh(&dialog, &DialogConnMode::refreshView);
    QSignalSpy toolBar(&dialog, &DialogConnMode::setToolBar);
    press(dialog, "radioButton_2");
    QCOMPARE(sink.texts(), QStringList{QStringLiteral("设置失败")});
    QCOMPARE(refresh.size(), 0);
    QCOMPARE(toolBar.size(), 0);
    // The mode in memory does change even though saving failed; only the signals and the file are
    // held back.
    QCOMPARE(int(CConfig::instance()->m_uchMode), 1);
    // A file that could not be parsed must stay as it was, byte for byte.
    if (!content.isEmpty())
        QCOMPARE(readFile(sysSetPath()), content);
}

// With no element to update, the dialog still reports success and signals the tool bar, but adds
// no mode to the file.
void TestConnMode::fileWithoutSharedSettingsIsWrittenBack()
{
    writeFile(sysSetPath(), "<Settings><Other a=\"1\"/></Settings>");
    CRecordingMessageSink sink;
    DialogConnMode dialog;
    QSignalSpy toolBar(&dialog, &DialogConnMode::setToolBar);
    press(dialog, "radioButton_2");
    QCOMPARE(sink.texts(), QStringList{QStringLiteral("设置成功!")});
    QCOMPARE(toolBar.size(), 1);
    QVERIFY(!readFile(sysSetPath()).contains("Mode"));
}

QTEST_MAIN(TestConnMode)
#include "tst_comm_connmode.moc"
