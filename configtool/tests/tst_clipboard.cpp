/*
 * Exercises the paste window against a project database: entries are put on the tree's clipboard,
 * the window is opened on a target, its buttons are clicked, and the recorded messages, the device
 * rows and the tree's click signal are compared. The project is opened once for the whole run,
 * while the device rows, the tree and the message sink start afresh for each test. An answer has
 * to be queued before the click that raises the question, because the question is settled while
 * click() is still running.
 */
#include "CConfig.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"
#include "ClipboardWindow.h"
#include "TreeView.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// The address converts to a plain function pointer only as long as run is a static member; the
// tests call it without a fixture object.
constexpr auto run = &CTemplateProjectFixture::run;

// Descriptions of a node's devices in device order.
QStringList devices(int controller, int number, int type)
{
    // A query built without a connection uses Qt's default one, so the fixture must have opened
    // the project there.
    QSqlQuery query;
    query.prepare(QStringLiteral("select Description from DeviceInfo where ControllerID = ? and loopId = ? "
                                 "and type = ? order by DevOneCode"));
    query.addBindValue(controller);
    query.addBindValue(number);
    query.addBindValue(type);
    QStringList texts;
    // A failed select gives the same empty list as a target without devices.
    if (query.exec()) {
        while (query.next())
            texts << query.value(0).toString();
    }
    return texts;
}

// Numbers the devices from 1 in list order, so devices() reads them back in the order given: three
// descriptions get DevOneCode 1, 2 and 3.
void addDevices(int controller, int number, int type, const QStringList &descriptions)
{
    for (int i = 0; i < descriptions.size(); ++i) {
        QSqlQuery query;
        query.prepare(QStringLiteral("insert into DeviceInfo (ControllerID, loopId, DevOneCode, type, ZoneNo, "
                                     "DeviceType, Description) values (?, ?, ?, ?, '000001', 23, ?)"));
        query.addBindValue(controller);
        query.addBindValue(number);
        query.addBindValue(i + 1);
        query.addBindValue(type);
        query.addBindValue(descriptions.at(i));
        // A failure here leaves only this helper; the calling test is marked as failed but runs
        // on.
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    }
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each row that a
// matching _data() slot supplies.
class TestClipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyClipboardAsksForASource_data();
    void emptyClipboardAsksForASource();
    void listsTheEntriesOfItsKindInKeyOrder();
    void pasteReplacesTheTargetsDevices_data();
    void pasteReplacesTheTargetsDevices();
    void answeringNoChangesNothing();
    void pasteOntoItselfIsRefused_data();
    void pasteOntoItselfIsRefused();
    void failedPasteIsReportedAndChangesNothing();
    void clearAllEmptiesBothKinds();

private:
    void copy(int controller, int number, int kind);
    // The window as the main window opens it for a paste action.
    std::unique_ptr<ClipboardWindow> openWindow(int kind, int targetController, int targetNumber);
    QRadioButton *entry(ClipboardWindow &window, const QString &text) const;

    // Declared first and so destroyed last: the tree is built on the project that the fixture
    // holds.
    CTemplateProjectFixture m_fixture;
    std::unique_ptr<TreeView> m_tree;
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

void TestClipboard::initTestCase()
{
    QVERIFY(m_fixture.open());
}

void TestClipboard::init()
{
    // The database outlives a single test, so rows left by the one before would show up in the
    // device comparisons.
    QVERIFY(run(QStringLiteral("delete from DeviceInfo")));
    m_tree = std::make_unique<TreeView>(nullptr, m_fixture.project());
    m_sink = std::make_unique<CRecordingMessageSink>();
}

void TestClipboard::cleanup()
{
    m_sink.reset();
    m_tree.reset();
}

// The key joins the three numbers as text, so controller 1, loop 10, kind 4 becomes "1104".
// Copying the same source twice leaves one entry.
void TestClipboard::copy(int controller, int number, int kind)
{
    const QString key = QString::number(controller) + QString::number(number) + QString::number(kind);
    // insert() would overwrite the raw pointer and leak the old entry. For an absent key take()
    // returns null, which delete accepts.
    delete m_tree->clipboard().take(key);
    m_tree->clipboard().insert(key, new ClipEntry{controller, number, kind});
}

// The caller holds the window in a local variable, so it is gone before cleanup() destroys the
// tree it was given.
std::unique_ptr<ClipboardWindow> TestClipboard::openWindow(int kind, int targetController, int targetNumber)
{
    auto window = std::make_unique<ClipboardWindow>(m_tree.get(), m_fixture.project(), kind);
    window->showEntries(targetController, targetNumber);
    return window;
}

// Compares the whole label and returns null if no button carries it. The button still belongs to
// the window.
QRadioButton *TestClipboard::entry(ClipboardWindow &window, const QString &text) const
{
    for (QRadioButton *button : window.findChildren<QRadioButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void TestClipboard::emptyClipboardAsksForASource_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("warning");
    QTest::newRow("loops") << 4 << "回路粘贴板" << "请选择源回路后再进行粘贴！";
    QTest::newRow("network nodes") << 8 << "网络节点粘贴板" << "请选择源网络节点后再进行粘贴！";
}

void TestClipboard::emptyClipboardAsksForASource()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, warning);
    // An entry of the other kind is not listed.
    copy(1, 3, kind == 4 ? 8 : 4);
    const auto window = openWindow(kind, 2, 5);
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Text"))->text(), QStringLiteral("粘贴板无信息"));
    QVERIFY(window->findChildren<QRadioButton *>().isEmpty());
    auto *paste = window->findChild<QPushButton *>(QStringLiteral("Paste_Button"));
    // With nothing to choose from, the button stays enabled and the click answers with a warning;
    // only clearing the clipboard disables it, as clearAllEmptiesBothKinds() checks.
    QVERIFY(paste->isEnabled());
    paste->click();
    QCOMPARE(m_sink->texts(), QStringList{warning});
}

void TestClipboard::listsTheEntriesOfItsKindInKeyOrder()
{
    copy(1, 2, 4);
    copy(1, 10, 4);
    copy(2, 1, 8);
    // Repeats the first copy on purpose: the key is the same, so the list must still show loop 2
    // once.
    copy(1, 2, 4);
    const auto window = openWindow(4, 2, 5);
    QStringList texts;
    for (QRadioButton *button : window->findChildren<QRadioButton *>())
        texts << button->text() + QLatin1Char('=') + button->accessibleName();
    // Keys sort as text, not as numbers: "1104" comes before "124" because 1 is less than 2 at the
    // second character, which puts loop 10 ahead of loop 2. The accessible name carries controller
    // and number joined by an ampersand.
    QCOMPARE(texts, (QStringList{"控制器号：1回路10=1&10", "控制器号：1回路2=1&2"}));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Fapcid"))->text(), QStringLiteral("控制器号：2"));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("loopid"))->text(), QStringLiteral("回路5"));
    // The window is never shown, so isVisible() would be false for any child; isVisibleTo() tells
    // whether the button itself is hidden.
    QVERIFY(!window->findChild<QPushButton *>(QStringLiteral("btn_Clear"))->isVisibleTo(window.get()));
}

void TestClipboard::pasteReplacesTheTargetsDevices_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("entryText");
    QTest::addColumn<QString>("question");
    // The clipboard's kind and the type column are different numbers: kind 4 goes with type 0,
    // kind 8 with type 4.
    QTest::newRow("loop") << 4 << 0 << "控制器号：1回路3" << "是否将1#控制器  回路3粘贴到当前回路";
    QTest::newRow("network node") << 8 << 4 << "控制器号：1网络节点3" << "是否将1#控制器  网络节点3粘贴到当前网络节点";
}

void TestClipboard::pasteReplacesTheTargetsDevices()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(QString, entryText);
    QFETCH(QString, question);
    addDevices(1, 3, type, {"甲", "乙", "丙"});
    addDevices(2, 5, type, {"旧"});
    // Same controller and number as the target but the other type. This row must survive, which
    // shows that the paste deletes by type as well.
    addDevices(2, 5, type == 0 ? 4 : 0, {"别的类型"});
    copy(1, 3, kind);
    const auto window = openWindow(kind, 2, 5);
    QSignalSpy clicks(m_tree.get(), &TreeView::sendTreeClick);
    QRadioButton *source = entry(*window, entryText);
    QVERIFY(source);
    source->click();
    // Answer 0 accepts the question and 1 declines it, as answeringNoChangesNothing() shows.
    m_sink->queueAnswer(0);
    window->findChild<QPushButton *>(QStringLiteral("Paste_Button"))->click();
    QCOMPARE(m_sink->texts(), (QStringList{question, "粘贴完成"}));
    QCOMPARE(devices(2, 5, type), (QStringList{"甲", "乙", "丙"}));
    // The source keeps its devices: a paste copies and does not move.
    QCOMPARE(devices(1, 3, type), (QStringList{"甲", "乙", "丙"}));
    QCOMPARE(devices(2, 5, type == 0 ? 4 : 0), QStringList{"别的类型"});
    QCOMPARE(clicks.count(), 1);
    // The signal carries kind, number, controller, the reverse of the order copy() takes.
    QCOMPARE(clicks.first(), (QVariantList{kind, 5, 2}));
    // The window stays usable for another paste.
    QVERIFY(window->findChild<QPushButton *>(QStringLiteral("Paste_Button"))->isEnabled());
}

void TestClipboard::answeringNoChangesNothing()
{
    addDevices(1, 3, 0, {"甲"});
    addDevices(2, 5, 0, {"旧"});
    copy(1, 3, 4);
    const auto window = openWindow(4, 2, 5);
    entry(*window, QStringLiteral("控制器号：1回路3"))->click();
    m_sink->queueAnswer(1);
    window->findChild<QPushButton *>(QStringLiteral("Paste_Button"))->click();
    // Just the question was recorded; a completion message would make it two.
    QCOMPARE(m_sink->texts().size(), 1);
    QCOMPARE(devices(2, 5, 0), QStringList{"旧"});
}

void TestClipboard::pasteOntoItselfIsRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("entryText");
    QTest::addColumn<QString>("warning");
    QTest::newRow("loop") << 4 << 0 << "控制器号：1回路3" << "源回路与当前回路相同，不能粘贴！";
    QTest::newRow("network node") << 8 << 4 << "控制器号：1网络节点3" << "源网络节点与当前网络节点相同，不能粘贴！";
}

void TestClipboard::pasteOntoItselfIsRefused()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(QString, entryText);
    QFETCH(QString, warning);
    addDevices(1, 3, type, {"甲", "乙"});
    copy(1, 3, kind);
    // The target equals the copied source. No answer is queued, since the refusal must come before
    // any question.
    const auto window = openWindow(kind, 1, 3);
    QSignalSpy clicks(m_tree.get(), &TreeView::sendTreeClick);
    entry(*window, entryText)->click();
    window->findChild<QPushButton *>(QStringLiteral("Paste_Button"))->click();
    QCOMPARE(m_sink->texts(), QStringList{warning});
    QCOMPARE(devices(1, 3, type), (QStringList{"甲", "乙"}));
    QCOMPARE(clicks.count(), 0);
}

// A row the database refuses spoils the copy: the target keeps its devices.
void TestClipboard::failedPasteIsReportedAndChangesNothing()
{
    // The loopId condition lets addDevices() store the bad row in loop 3 and refuses it only when
    // it is pasted into loop 5. SQLite's abort undoes just the failing statement, so getting back
    // the old target rows depends on the paste itself.
    QVERIFY(run(QStringLiteral("create trigger refuse_paste before insert on DeviceInfo "
                               "when new.Description = '坏' and new.loopId = 5 "
                               "begin select raise(abort, 'refused'); end")));
    addDevices(1, 3, 0, {"甲", "坏", "丙"});
    addDevices(2, 5, 0, {"旧一", "旧二"});
    copy(1, 3, 4);
    const auto window = openWindow(4, 2, 5);
    QSignalSpy clicks(m_tree.get(), &TreeView::sendTreeClick);
    entry(*window, QStringLiteral("控制器号：1回路3"))->click();
    m_sink->queueAnswer(0);
    window->findChild<QPushButton *>(QStringLiteral("Paste_Button"))->click();
    // Dropped before the comparisons, because a failing one returns at once and would leave the
    // trigger in the database that later tests share.
    QVERIFY(run(QStringLiteral("drop trigger refuse_paste")));
    // The question comes first in the list, so the outcome is the last text.
    QCOMPARE(m_sink->texts().last(), QStringLiteral("粘贴失败，回路未改变！"));
    QCOMPARE(devices(2, 5, 0), (QStringList{"旧一", "旧二"}));
    QCOMPARE(clicks.count(), 0);
}

void TestClipboard::clearAllEmptiesBothKinds()
{
    copy(1, 3, 4);
    copy(1, 2, 8);
    // Opened for kind 8, yet the clearing must also remove the entry of kind 4.
    const auto window = openWindow(8, 2, 1);
    m_sink->queueAnswer(0);
    window->findChild<QPushButton *>(QStringLiteral("btn_ClearAll"))->click();
    QCOMPARE(m_sink->texts(), (QStringList{"是否清除全部粘贴板信息", "清除全部粘贴板信息"}));
    QVERIFY(m_tree->clipboard().isEmpty());
    QVERIFY(window->findChildren<QRadioButton *>().isEmpty());
    QVERIFY(!window->findChild<QPushButton *>(QStringLiteral("Paste_Button"))->isEnabled());
    // The target labels fall back to 0, although the window was opened on controller 2, node 1.
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Fapcid"))->text(), QStringLiteral("控制器号：0"));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("loopid"))->text(), QStringLiteral("网络节点0"));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Text"))->text(), QStringLiteral("粘贴板无信息"));
}

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
