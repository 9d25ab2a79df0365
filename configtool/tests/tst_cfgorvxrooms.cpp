#include "BoxAnswers.h"
#include "CDeviceOptionTexts.h"
#include "CDeviceOptionWords.h"
#include "ChangeXML.h"
#include "CXlsxSheets.h"
#include "NewProjectJourney.h"
#include "QWidgetHandKeyDefineOrvx.h"
#include "QWidgetFormula.h"
#include "QWidgetFormulaForm.h"
#include "QWidgetHandKeySetOrvx.h"
#include "WidgetTexts.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

// An Orvx project made in the window (new project, one controller), and what
// an engineer does to its hand-key panels and network card; every question
// is answered by clicking the box's button, and the outcome read from the
// project database and the tree.
using namespace WindowJourney;
using BoxAnswers::answerNextBox;
using BoxAnswers::answerNextBoxAs;
using BoxAnswers::stepCellOnce;

class tst_CfgOrvxRooms : public QObject, private WindowTestProject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;

    // Looked up afresh: the tree rebuilds its nodes on a refresh.
    QModelIndex controllerBranch(const QString &text)
    {
        return child(*m_window, child(*m_window, projectNode(*m_window), "1-"), text);
    }

    // The entries of the branch; none when the branch is gone too.
    QStringList branchEntries(const QString &text)
    {
        const QModelIndex branch = controllerBranch(text);
        return branch.isValid() ? childTexts(*m_window, branch) : QStringList();
    }

    static QStringList rows(const QString &statement) { return CTemplateProjectFixture::rows(statement); }

    QAbstractItemView *showBoards(const QString &branch)
    {
        if (!clickNode(m_window->treeView(), controllerBranch(branch)))
            return nullptr;
        auto *boards = qobject_cast<QAbstractItemView *>(m_window->boardsView());
        return boards && boards->isVisible() ? boards : nullptr;
    }

    QAbstractItemView *showDevices(const QString &loop)
    {
        if (!clickNode(m_window->treeView(), child(*m_window, controllerBranch("回路"), loop)))
            return nullptr;
        auto *devices = qobject_cast<QAbstractItemView *>(m_window->currentView());
        return devices && devices == m_window->definitionView(BranchLoop) && devices->isVisible() ? devices : nullptr;
    }

    // The description typed into the first device of the loop's grid.
    bool describeFirstDevice(const QString &loop, const QString &text)
    {
        QAbstractItemView *devices = showDevices(loop);
        return devices && typeInCell(devices, 0, 10, text);
    }

    // Opens the editor of the panel's LED or key on the panel picture; none
    // unless the editor shows with its 确定 in sight, above the panel.
    QWidgetHandKeyDefineOrvx *openDefinition(bool led, int number, const QString &panel = "手动盘")
    {
        const QModelIndex panels = controllerBranch("手动盘");
        if (!clickNode(m_window->treeView(), child(*m_window, panels, panel)))
            return nullptr;
        QWidgetHandKeySetOrvx *picture = m_window->handKeyWidget();
        QPushButton *button = led ? picture->ledButton(number) : picture->keyButton(number);
        if (!QTest::qWaitFor([button] { return !button->size().isEmpty(); }))
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        QWidgetHandKeyDefineOrvx *editor = picture->defineEditor();
        if (!editor->isVisible())
            return nullptr;
        auto *ok = editor->findChild<QPushButton *>("btn_ok");
        const QPoint okCentre = ok->mapTo(m_window.get(), ok->rect().center());
        if (m_window->childAt(okCentre) != ok) {
            qWarning() << "the editor's 确定 is covered by" << m_window->childAt(okCentre);
            return nullptr;
        }
        return editor;
    }

    // A zone indicator of the zone typed into the editor's zone field.
    static bool chooseZoneIndicator(QWidgetHandKeyDefineOrvx *editor, const QString &zone)
    {
        if (!stepTo(editor->findChild<QComboBox *>("comboBox_function"), "区指示"))
            return false;
        auto *zoneField = editor->findChild<QComboBox *>("comboBox_zone_zoneNum");
        QTest::mouseDClick(zoneField->lineEdit(), Qt::LeftButton);
        zoneField->lineEdit()->selectAll();
        QTest::keyClicks(zoneField->lineEdit(), zone);
        return zoneField->currentText() == zone;
    }

    static void clickOk(QWidgetHandKeyDefineOrvx *editor)
    {
        QTest::mouseClick(editor->findChild<QPushButton *>("btn_ok"), Qt::LeftButton);
    }

    void addHandKeyPanel()
    {
        QAbstractItemView *boards = showBoards("手动盘");
        QVERIFY(boards);
        QVERIFY(chooseInCell(boards, 0, 3, "1"));
        QTRY_COMPARE(branchEntries("手动盘").size(), 1);
    }

    void defineZoneLed(int number, const QString &zone)
    {
        QWidgetHandKeyDefineOrvx *editor = openDefinition(true, number);
        QVERIFY(editor);
        QVERIFY(chooseZoneIndicator(editor, zone));
        clickOk(editor);
        QVERIFY(!editor->isVisible());
    }

    // After the answer the window goes on taking a person's clicks: the
    // tree and the board table answer, and no editor is left open.
    void windowLivesOn()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A definition typed last is asked about when its node is left: kept.
        const auto kept = answerNextBox(m_window.get(), "是", 3000);
        QVERIFY(clickNode(m_window->treeView(), controllerBranch("回路")));
        if (kept->shown)
            QCOMPARE(kept->text, QString("有数据修改，是否保存"));
        QAbstractItemView *boards = showBoards("回路");
        QVERIFY(boards);
        for (const QComboBox *editor : boards->viewport()->findChildren<QComboBox *>())
            QVERIFY(!editor->isVisible());
    }

    // The slot row of the slot labelled so in the loop branch's board table.
    static int slotRow(QAbstractItemView *boards, const QString &label)
    {
        for (int row = 0; row < boards->model()->rowCount(); ++row) {
            if (boards->model()->index(row, 1).data().toString() == label)
                return row;
        }
        return -1;
    }

    // The records a download sent, each as its own line ("code&second&fields"),
    // heartbeats and cancels left out; the zones only the project's sends.
    QStringList downloadedRecords(const QString &node, const QString &question)
    {
        m_fake->clearCommands();
        const QModelIndex target = node.isEmpty() ? projectNode(*m_window) : child(*m_window, projectNode(*m_window), node);
        if (!clickNode(m_window->treeView(), target))
            return {"<no node>"};
        const auto asked = answerNextBox(m_window.get(), "是");
        const auto done = BoxAnswers::answerBoxStartingWith(m_window.get(), "下载完成", "确定", 60000);
        if (!runCommand(m_window.get(), "下载") || !QTest::qWaitFor([&] { return done->shown; }, 60000))
            return {"<no end of the download>"};
        if (asked->text != question)
            return {"<asked " + asked->text + ">"};
        m_doneText = done->text;
        QStringList records;
        for (const QString &command : m_fake->commands()) {
            if (!command.startsWith("@Download$"))
                continue;
            const QString body = command.mid(1, command.size() - 2).section('$', 2);
            if (!body.startsWith("113&"))
                records << body;
        }
        records.sort();
        return records;
    }

    // Whether the window's tool bar offers 撤销 to a click.
    bool undoOffered() const
    {
        for (const QToolButton *button : m_window->findChildren<QToolButton *>()) {
            if (button->defaultAction() && CommandClicks::isCommand(button->defaultAction(), "撤销"))
                return button->isVisible() && button->isEnabled();
        }
        return false;
    }

    QString m_doneText;

    // Every line of text the window's widgets hold for a person to read,
    // pages not in front included: a person reaches them by a choice.
    static QStringList readableLines(const QWidget *window)
    {
        QStringList texts;
        for (const QLabel *label : window->findChildren<QLabel *>())
            texts << label->text();
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
            texts << button->text();
        for (const QComboBox *box : window->findChildren<QComboBox *>())
            texts << itemTexts(box);
        for (const QTableWidget *table : window->findChildren<QTableWidget *>()) {
            for (int column = 0; column < table->columnCount(); ++column)
                texts << (table->horizontalHeaderItem(column) ? table->horizontalHeaderItem(column)->text() : QString());
        }
        for (const QTreeWidget *tree : window->findChildren<QTreeWidget *>()) {
            for (int row = 0; row < tree->topLevelItemCount(); ++row)
                texts << tree->topLevelItem(row)->text(0);
        }
        QStringList lines;
        for (const QString &text : texts)
            lines << text.split('\n');
        return lines;
    }

    // The lines that are English words an engineer of this Chinese window
    // would not read anywhere else in it.
    static QStringList englishLines(const QStringList &lines)
    {
        static const QStringList words{"UNDEFINE",  "UNDEFINED", "Zone:",    "ALARM",        "LED Color:",
                                       "Red",       "Green",     "Yellow",   "Matrix",       "Description",
                                       "In设备列表", "Out设备列表", "id",       "name",         "EventType",
                                       "picture",   "Resound",   "0-no Resound", "1-Resound by new fire"};
        QStringList english;
        for (const QString &line : lines) {
            if (words.contains(line.trimmed()))
                english << line;
        }
        return english;
    }

private slots:
    void init()
    {
        setUpFolder();
        CGlobal::instance()->passwordMatches = false;
        writeConfig("Orvx");
        m_window = std::make_unique<MainWindow>();
        QVERIFY(NewProjectJourney::orvxProjectWithOneController(*m_window));
        QVERIFY(child(*m_window, projectNode(*m_window), "1-").isValid());
    }

    void cleanup()
    {
        m_window.reset();
        tearDown();
    }

    void loweringThePanelCountAsksBeforeDeletingDefinitions_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("removed");
        BoxAnswers::addAnswerRows("panel count");
    }

    // 手动盘1 with two defined LEDs goes from 1 to 0 panels: the engineer is
    // told how many definitions go, and keeps them by saying no (the
    // default); the window lives on whatever the answer.
    void loweringThePanelCountAsksBeforeDeletingDefinitions()
    {
        QFETCH(QString, answer);
        QFETCH(bool, removed);
        addHandKeyPanel();
        defineZoneLed(3, "5");
        defineZoneLed(4, "6");
        const QString defined = "select count(*) from KeyInfo where ControllerID = 1 and PanelNo = 1 and KeyType <> 0";
        QCOMPARE(value(defined), QString("2"));

        QAbstractItemView *boards = showBoards("手动盘");
        QVERIFY(boards);
        const auto box = answerNextBoxAs(m_window.get(), answer);
        QVERIFY(stepCellOnce(boards, 0, 3, Qt::Key_Up));
        QTRY_VERIFY(box->shown);
        // Asked once the editor has closed, not from inside its own key.
        QVERIFY(!box->duringStep);
        QVERIFY2(box->text.contains("手动盘1") && box->text.contains("2个"), qPrintable(box->text));
        const bool kept = !removed;
        QTRY_COMPARE(value("select count(*) from PanelInfo where ControllerID = 1 and PanelType = 3"),
                     QString(kept ? "1" : "0"));
        QCOMPARE(value(defined), QString(kept ? "2" : "0"));
        QCOMPARE(value("select count(*) from KeyInfo where ControllerID = 1 and PanelNo = 1"),
                 QString(kept ? "60" : "0"));
        QCOMPARE(boards->model()->index(0, 3).data().toString(), QString(kept ? "1" : "0"));
        QCOMPARE(branchEntries("手动盘").size(), kept ? 1 : 0);
        windowLivesOn();
    }

    // The editor refuses zone 9999, which the project does not have, and
    // stores the zone that exists.
    void handKeyEditorRefusesAZoneTheProjectLacks()
    {
        addHandKeyPanel();
        QWidgetHandKeyDefineOrvx *editor = openDefinition(true, 3);
        QVERIFY(editor);
        QCOMPARE(editor->findChild<QPushButton *>("btn_ok")->text(), QString("确定"));
        QCOMPARE(editor->findChild<QPushButton *>("btn_cancel")->text(), QString("取消"));
        const QString led = "select KeyType || ',' || ifnull(ZoneNo, '') from KeyInfo where ControllerID = 1 and "
                            "PanelNo = 1 and Type = 1 and KeyNo = 3";
        const QString undefined = value(led);
        QVERIFY2(undefined.startsWith("0,"), qPrintable(undefined));
        QVERIFY(chooseZoneIndicator(editor, "9999"));
        const auto box = answerNextBox(m_window.get(), "确定");
        clickOk(editor);
        QTRY_VERIFY(box->shown);
        QCOMPARE(box->text, QString("分区009999不存在"));
        QVERIFY(editor->isVisible());
        QCOMPARE(value(led), undefined);

        QVERIFY(chooseZoneIndicator(editor, "5"));
        clickOk(editor);
        QVERIFY(!editor->isVisible());
        QCOMPARE(value(led), QString("2,000005"));
    }

    void typedZoneLocalNumberIsTheNumberTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("one digit") << "1" << "1";
        QTest::newRow("another digit") << "3" << "3";
        QTest::newRow("two digits") << "12" << "12";
    }

    // Digits typed on a device's 区内码 list store the number typed, not
    // the first entry that starts with them.
    void typedZoneLocalNumberIsTheNumberTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TreeView *tree = m_window->treeView();
        if (branchEntries("回路").isEmpty()) {
            QAbstractItemView *boards = showBoards("回路");
            QVERIFY(boards);
            QVERIFY(chooseInCell(boards, slotRow(boards, "L1/L2"), 2, "双回路"));
            QTRY_VERIFY(!branchEntries("回路").isEmpty());
        }
        QVERIFY(clickNode(tree, child(*m_window, controllerBranch("回路"), branchEntries("回路").first())));
        auto *devices = qobject_cast<QAbstractItemView *>(m_window->currentView());
        QVERIFY(devices && devices == m_window->definitionView(BranchLoop) && devices->isVisible());
        const QString local = "select ifnull(ZoneLocalNo, 'null') from DeviceInfo where ControllerID = 1 and "
                              "type = 0 and LoopId = " + devices->model()->index(0, 0).data().toString()
                              + " and DevOneCode = " + devices->model()->index(0, 1).data().toString();
        const QModelIndex cell = doubleClickCell(devices, 0, 3);
        auto *list = qobject_cast<QComboBox *>(devices->indexWidget(cell));
        QVERIFY(list);
        QTest::keyClicks(list, typed);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(value(local), stored, 5000);
        QCOMPARE(devices->model()->index(0, 3).data().toString(), stored.rightJustified(2, '0'));
    }

    // Network-node rows belong to a controller's network card: a new
    // project has none, the card brings its node's rows under the
    // controller, and deleting the controller leaves no row of type 4.
    void networkNodeRowsBelongToTheirController()
    {
        // The project's own entries, one per node number, hold the name of
        // the controller of that number; a card's rows are its controller's.
        const QString cardRows = "select count(*) from DeviceInfo where type = 4 and ControllerID is not null";
        const QString firstName = "select ifnull(Description, '') from DeviceInfo where type = 4 "
                                  "and ControllerID is null and DevOneCode = 1";
        QCOMPARE(value("select count(*) from DeviceInfo where type = 4 and ControllerID is null"), QString("250"));
        QCOMPARE(value(cardRows), QString("0"));
        QAbstractItemView *boards = showBoards("回路");
        QVERIFY(boards);
        QVERIFY(chooseInCell(boards, slotRow(boards, "S1"), 2, "联网卡"));
        QTRY_COMPARE(branchEntries("网络节点"), QStringList{"网络节点2"});
        const int made = value(cardRows).toInt();
        QVERIFY(made > 0);
        QCOMPARE(value("select count(*) from DeviceInfo where type = 4 and ControllerID = 1 and LoopId is not null"),
                 QString::number(made));

        QVERIFY(!value(firstName).isEmpty());

        const QModelIndex controller = child(*m_window, projectNode(*m_window), "1-");
        QVERIFY(clickNode(m_window->treeView(), controller));
        const auto box = answerNextBox(m_window.get(), "是");
        QVERIFY(chooseFromTreeMenu(m_window->treeView(), controller, "删除控制器"));
        QTRY_VERIFY(box->shown);
        QTRY_COMPARE(value("select count(*) from ControllerInfo"), QString("0"));
        QCOMPARE(value(cardRows), QString("0"));
        QCOMPARE(value(firstName), QString());
        QCOMPARE(value("select count(*) from DeviceInfo where type = 4 and ControllerID is null"), QString("250"));
        QVERIFY(!child(*m_window, projectNode(*m_window), "1-").isValid());
    }

    // A 手动盘 just added by the count, and a second one after it, open
    // their first and last LED and a key at once, and what is confirmed
    // is stored for that panel.
    void newPanelsOpenTheirLeds()
    {
        addHandKeyPanel();
        QAbstractItemView *boards = showBoards("手动盘");
        QVERIFY(boards);
        QVERIFY(chooseInCell(boards, 0, 3, "2"));
        QTRY_COMPARE(branchEntries("手动盘"), (QStringList{"手动盘1", "手动盘2"}));
        for (int panel = 1; panel <= 2; ++panel) {
            const QString name = "手动盘" + QString::number(panel);
            for (int led : {1, 40}) {
                QWidgetHandKeyDefineOrvx *editor = openDefinition(true, led, name);
                QVERIFY2(editor, qPrintable(name + " LED " + QString::number(led)));
                QVERIFY(chooseZoneIndicator(editor, QString::number(led == 1 ? 5 : 6)));
                clickOk(editor);
                QVERIFY(!editor->isVisible());
            }
            QWidgetHandKeyDefineOrvx *key = openDefinition(false, 1, name);
            QVERIFY2(key, qPrintable(name + " key 1"));
            QTest::mouseClick(key->findChild<QPushButton *>("btn_cancel"), Qt::LeftButton);
            QVERIFY(!key->isVisible());
        }
        QCOMPARE(rows("select PanelNo || ':' || KeyNo || ':' || ZoneNo from KeyInfo where ControllerID = 1 and "
                      "Type = 1 and KeyType = 2 order by PanelNo, KeyNo"),
                 (QStringList{"1:1:000005", "1:40:000006", "2:1:000005", "2:40:000006"}));
    }

    // A network card in S1 brings 网络节点2, whose row shares its number
    // with loop 2; taking the double-loop card out of L1/L2 empties the loop
    // rows and leaves the node's row and branch as they were.
    void loopCardTakenOutLeavesTheNetworkNodeOfItsNumber()
    {
        QAbstractItemView *boards = showBoards("回路");
        QVERIFY(boards);
        const int loopSlot = slotRow(boards, "L1/L2");
        const int cardSlot = slotRow(boards, "S1");
        QVERIFY(loopSlot >= 0 && cardSlot >= 0);
        QVERIFY(chooseInCell(boards, cardSlot, 2, "联网卡"));
        QTRY_COMPARE(branchEntries("网络节点"), QStringList{"网络节点2"});
        QVERIFY(chooseInCell(boards, loopSlot, 2, "双回路"));
        QTRY_COMPARE(branchEntries("回路"), (QStringList{"回路1", "回路2"}));
        const QString nodeRow = "select PanelType || ':' || ifnull(PanelName, '') from PanelInfo "
                                "where ControllerID = 1 and PanelType = 7";
        const QString nodeBefore = value(nodeRow);
        QVERIFY(!nodeBefore.isEmpty());

        QVERIFY(stepCellOnce(boards, loopSlot, 2, Qt::Key_End));
        QTRY_COMPARE(boards->model()->index(loopSlot, 2).data().toString(), QString("NONE"));
        QTRY_COMPARE(branchEntries("回路"), QStringList());
        QCOMPARE(value("select count(*) from PanelInfo where ControllerID = 1 and PanelType in (6, 106) "
                       "and PanelName <> '99'"),
                 QString("0"));
        QCOMPARE(value(nodeRow), nodeBefore);
        QCOMPARE(branchEntries("网络节点"), QStringList{"网络节点2"});
    }

    void removingTheNetworkCardTakesItsNode_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("nodes without definitions") << QString() << true;
        BoxAnswers::addAnswerRows("defined node");
    }

    // A network card put into slot S1 brings 网络节点2; the slot set back to
    // NONE takes the node and its rows along (after a question when a node
    // is defined), or keeps both card and node when the engineer says no; a
    // card put back starts a fresh node.
    void removingTheNetworkCardTakesItsNode()
    {
        QFETCH(QString, answer);
        QFETCH(bool, removed);
        const bool definedNode = !answer.isEmpty();
        TreeView *tree = m_window->treeView();
        QAbstractItemView *boards = showBoards("回路");
        QVERIFY(boards);
        const int slot = slotRow(boards, "S1");
        QVERIFY(slot >= 0);
        QVERIFY(chooseInCell(boards, slot, 2, "联网卡"));
        QTRY_VERIFY(controllerBranch("网络节点").isValid());
        QTRY_COMPARE(branchEntries("网络节点"), QStringList{"网络节点2"});
        const QString nodePanels = "select count(*) from PanelInfo where ControllerID = 1 and PanelType = 7";
        const QString cards = "select count(*) from PanelInfo where ControllerID = 1 and PanelType = 77";
        QCOMPARE(value(nodePanels), QString("1"));
        QCOMPARE(value(cards), QString("1"));

        if (definedNode) {
            QVERIFY(clickNode(tree, child(*m_window, controllerBranch("网络节点"), "网络节点2")));
            auto *nodes = qobject_cast<QAbstractItemView *>(m_window->currentView());
            QVERIFY(nodes && nodes == m_window->definitionView(BranchNetNode) && nodes->isVisible());
            QVERIFY(typeInCell(nodes, 0, 6, "Gate"));
            QTRY_COMPARE_WITH_TIMEOUT(value("select count(*) from DeviceInfo where ControllerID = 1 and type = 4 "
                                            "and Description = 'Gate'"),
                                      QString("1"), 5000);
            const auto saved = answerNextBox(m_window.get(), "是");
            boards = showBoards("回路");
            QVERIFY(boards);
            QVERIFY(saved->shown);
            QCOMPARE(saved->text, QString("有数据修改，是否保存"));
        }

        std::shared_ptr<BoxAnswers::Answer> box;
        if (!answer.isEmpty())
            box = answerNextBoxAs(m_window.get(), answer);
        QVERIFY(stepCellOnce(boards, slot, 2, Qt::Key_Down));
        if (box) {
            QTRY_VERIFY(box->shown);
            QVERIFY(!box->duringStep);
            QVERIFY2(box->text.contains("网络节点2") && box->text.contains("1个"), qPrintable(box->text));
        }
        const bool kept = !removed;
        QTRY_COMPARE(boards->model()->index(slot, 2).data().toString(), QString(kept ? "联网卡" : "NONE"));
        // The kind is applied from the event loop once the editor has closed.
        QTRY_COMPARE(value(cards), QString(kept ? "1" : "0"));
        QCOMPARE(value(nodePanels), QString(kept ? "1" : "0"));
        QCOMPARE(branchEntries("网络节点"),
                 kept ? QStringList{"网络节点2"} : QStringList());
        // The node's rows go with the card, as the question said; kept, the
        // definition stays.
        const QString nodeRows = "select count(*) from DeviceInfo where ControllerID = 1 and type = 4";
        const QString gate = nodeRows + " and Description = 'Gate'";
        QCOMPARE(value(gate), QString(kept && definedNode ? "1" : "0"));
        if (kept) {
            windowLivesOn();
            return;
        }
        QCOMPARE(value(nodeRows), QString("0"));

        // A card put back brings a fresh node whose grid stores what is typed.
        QVERIFY(chooseInCell(boards, slot, 2, "联网卡"));
        QTRY_COMPARE(branchEntries("网络节点"), QStringList{"网络节点2"});
        QVERIFY(value(nodeRows).toInt() > 0);
        QVERIFY(clickNode(tree, child(*m_window, controllerBranch("网络节点"), "网络节点2")));
        auto *nodes = qobject_cast<QAbstractItemView *>(m_window->currentView());
        QVERIFY(nodes && nodes == m_window->definitionView(BranchNetNode) && nodes->isVisible());
        QCOMPARE(nodes->model()->index(0, 6).data().toString(), QString());
        QVERIFY(typeInCell(nodes, 0, 6, "East"));
        QTRY_COMPARE_WITH_TIMEOUT(value(nodeRows + " and Description = 'East'"), QString("1"), 5000);
        QCOMPARE(value(gate), QString("0"));
        windowLivesOn();
    }

    void loopCardSetToNoneKeepsItsDevices_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("removed");
        for (const char *card : {"单回路", "双回路"}) {
            QTest::newRow(qPrintable(QString("%1, nothing defined").arg(card))) << QString(card) << QString() << true;
            BoxAnswers::addAnswerRows(card, QString(card));
        }
    }

    // A loop card in L1/L2 whose loops hold described devices, set to NONE:
    // the engineer is asked (no is the default), told how many devices go
    // out of sight and out of downloads and that their rows stay; the rows
    // do stay, and the card put back shows them again.
    void loopCardSetToNoneKeepsItsDevices()
    {
        QFETCH(QString, card);
        QFETCH(QString, answer);
        QFETCH(bool, removed);
        const bool defined = !answer.isEmpty();
        const QStringList loops = card == "双回路" ? QStringList{"回路1", "回路2"} : QStringList{"回路1"};
        QAbstractItemView *boards = showBoards("回路");
        QVERIFY(boards);
        const int slot = slotRow(boards, "L1/L2");
        QVERIFY(slot >= 0);
        QVERIFY(chooseInCell(boards, slot, 2, card));
        QTRY_COMPARE(branchEntries("回路"), loops);
        const QString described = "select count(*) from DeviceInfo where ControllerID = 1 and type = 0 "
                                  "and Description like 'Hall%'";
        const QString deviceRows = "select count(*) from DeviceInfo where ControllerID = 1 and type = 0";
        if (defined) {
            // Each description is stored before the next loop is opened.
            // Each loop left is asked about, and its description kept.
            for (int stored = 1; stored <= loops.size(); ++stored) {
                const QString &loop = loops.at(stored - 1);
                std::shared_ptr<BoxAnswers::Answer> kept;
                if (stored > 1)
                    kept = answerNextBox(m_window.get(), "是");
                QVERIFY(describeFirstDevice(loop, "Hall" + loop.right(1)));
                if (kept)
                    QVERIFY(kept->shown);
                QTRY_COMPARE_WITH_TIMEOUT(value(described), QString::number(stored), 5000);
            }
            const auto kept = answerNextBox(m_window.get(), "是");
            boards = showBoards("回路");
            QVERIFY(boards);
            QVERIFY(kept->shown);
        }
        const QString rowsBefore = value(deviceRows);

        std::shared_ptr<BoxAnswers::Answer> box;
        if (defined)
            box = answerNextBoxAs(m_window.get(), answer);
        QVERIFY(stepCellOnce(boards, slot, 2, Qt::Key_End));
        if (box) {
            QTRY_VERIFY(box->shown);
            QVERIFY(!box->duringStep);
            for (const QString &loop : loops)
                QVERIFY2(box->text.contains(loop), qPrintable(box->text));
            QVERIFY2(box->text.contains(QString("%1个已定义的设备").arg(loops.size()))
                         && box->text.contains("不再显示") && box->text.contains("下载")
                         && box->text.contains("仍保留"),
                     qPrintable(box->text));
        }
        const bool kept = !removed;
        QTRY_COMPARE(boards->model()->index(slot, 2).data().toString(), kept ? card : QString("NONE"));
        // The kind is applied from the event loop once the editor has closed.
        QTRY_COMPARE(value("select count(*) from PanelInfo where ControllerID = 1 and PanelNo in (1, 2) "
                           "and PanelType in (6, 106) and ifnull(PanelName, '') <> '99'"),
                     QString::number(kept ? loops.size() : 0));
        QCOMPARE(branchEntries("回路"), kept ? loops : QStringList());
        // No device row is lost, whatever the answer.
        QCOMPARE(value(deviceRows), rowsBefore);
        QCOMPARE(value(described), QString::number(defined ? loops.size() : 0));
        if (kept || !defined) {
            windowLivesOn();
            return;
        }

        // The card put back shows the devices as they were described.
        QVERIFY(chooseInCell(boards, slot, 2, card));
        QTRY_COMPARE(branchEntries("回路"), loops);
        QCOMPARE(value(deviceRows), rowsBefore);
        for (const QString &loop : loops) {
            QAbstractItemView *devices = showDevices(loop);
            QVERIFY2(devices, qPrintable(loop));
            QCOMPARE(devices->model()->index(0, 10).data().toString(), "Hall" + loop.right(1));
        }
        windowLivesOn();
    }

    // The project node's 下载 leaves in the controller what the controller's
    // own 下载 leaves: its board record and its 手动盘 too.
    void projectDownloadSendsWhatTheControllerDownloadSends()
    {
        addHandKeyPanel();
        defineZoneLed(3, "5");
        fastTransfers(*m_window);
        const QStringList own = downloadedRecords("1-", "是否要下载本控制器下全部节点?");
        QVERIFY2(!own.filter(QRegularExpression("^116&")).isEmpty(), qPrintable(own.join('\n')));
        QVERIFY2(!own.filter(QRegularExpression("^104&4&1&1&")).isEmpty(), qPrintable(own.join('\n')));
        const QStringList project = downloadedRecords(QString(), "是否下载所有控制器信息？");
        QCOMPARE(project, own);
        QVERIFY2(m_doneText.contains("控制器1 手动盘") && m_doneText.contains("控制器1 板块信息"),
                 qPrintable(m_doneText));
    }
    void undoTakesBackEveryColumnOfANetworkNode_data()
    {
        QTest::addColumn<bool>("typeOnly");
        QTest::newRow("its type alone") << true;
        QTest::newRow("its description, then its type") << false;
    }

    // The first row of 网络节点2 edited: one 撤销 brings the whole row back,
    // 设备类型 included, and is offered after a type edit alone too.
    void undoTakesBackEveryColumnOfANetworkNode()
    {
        QFETCH(bool, typeOnly);
        QAbstractItemView *boards = showBoards("回路");
        QVERIFY(boards);
        const int slot = slotRow(boards, "S1");
        QVERIFY(slot >= 0);
        QVERIFY(chooseInCell(boards, slot, 2, "联网卡"));
        QTRY_COMPARE(branchEntries("网络节点"), QStringList{"网络节点2"});
        QVERIFY(clickNode(m_window->treeView(), child(*m_window, controllerBranch("网络节点"), "网络节点2")));
        auto *nodes = qobject_cast<QAbstractItemView *>(m_window->currentView());
        QVERIFY(nodes && nodes == m_window->definitionView(BranchNetNode) && nodes->isVisible());
        const QString row = "select ifnull(DeviceType, 'null') || ',' || ifnull(Description, 'null') from DeviceInfo "
                            "where ControllerID = 1 and type = 4 order by LoopId, DevOneCode limit 1";
        const QString before = value(row);

        if (!typeOnly) {
            QVERIFY(typeInCell(nodes, 0, 6, "Gate"));
            QTRY_VERIFY_WITH_TIMEOUT(value(row).endsWith(",Gate"), 5000);
        }
        // The type list's entry after the one the cell shows.
        doubleClickCell(nodes, 0, 4);
        auto *types = qobject_cast<QComboBox *>(nodes->indexWidget(nodes->model()->index(0, 4)));
        QVERIFY(types && types->count() > 1);
        const QString other = types->itemText(types->currentIndex() + 1 < types->count() ? types->currentIndex() + 1 : 0);
        QTest::keyClick(types, Qt::Key_Escape);
        const QString edited = value(row);
        QVERIFY(chooseInCell(nodes, 0, 4, other));
        QTRY_VERIFY_WITH_TIMEOUT(value(row) != edited, 5000);

        QVERIFY(runCommand(m_window.get(), "撤销"));
        QTRY_COMPARE_WITH_TIMEOUT(value(row), before, 5000);
    }
    // Every Orvx type with property words is given each choice its columns
    // offer; the export's 属性1–3 of every row are what the table shows.
    void exportWritesWhatTheTableShows()
    {
        QAbstractItemView *boards = showBoards("回路");
        QVERIFY(boards);
        QVERIFY(chooseInCell(boards, slotRow(boards, "L1/L2"), 2, "双回路"));
        QTRY_VERIFY(!branchEntries("回路").isEmpty());
        const QModelIndex loopNode = child(*m_window, controllerBranch("回路"), branchEntries("回路").first());
        QVERIFY(clickNode(m_window->treeView(), loopNode));
        auto *devices = qobject_cast<QAbstractItemView *>(m_window->currentView());
        QVERIFY(devices && devices == m_window->definitionView(BranchLoop));
        const QString loop = devices->model()->index(0, 0).data().toString();

        int code = 0;
        QSqlQuery query;
        for (const QString &typeText : CDeviceOptionTexts::typesWithOptions(240)) {
            const int type = typeText.toInt();
            const CDeviceOptionTexts::Options options =
                CDeviceOptionTexts::optionsFor(240, QString("%1").arg(type, 3, 10, QChar('0')));
            QStringList lists[3];
            for (int i = 0; i < 3; ++i)
                lists[i] = options.lists[i].isEmpty() ? QStringList{QString()} : options.lists[i];
            for (const QString &first : lists[0]) {
                for (const QString &second : lists[1]) {
                    for (const QString &third : lists[2]) {
                        const QStringList words = CDeviceOptionWords::encode(240, type, first, second, third).words;
                        QVERIFY(query.exec(QString("update DeviceInfo set DeviceType = %1, Config3 = '%2', "
                                                   "Config4 = '%3' where ControllerID = 1 and type = 0 and "
                                                   "LoopId = %4 and DevOneCode = %5")
                                               .arg(type)
                                               .arg(words.value(0), words.value(1), loop)
                                               .arg(++code)));
                    }
                }
            }
        }
        QVERIFY(code > 5);
        QVERIFY(clickNode(m_window->treeView(), controllerBranch("回路")));
        QVERIFY(clickNode(m_window->treeView(), loopNode));
        devices = qobject_cast<QAbstractItemView *>(m_window->currentView());
        QVERIFY(devices);

        const QString file = m_app->filePath("orvx.xlsx");
        auto title = std::make_shared<QString>();
        const auto saved = whenModal<QFileDialog>(m_window.get(), [file, title](QFileDialog *dialog) {
            *title = dialog->windowTitle();
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            if (!name) {
                dialog->reject();
                return;
            }
            QTest::keyClicks(name, file);
            QTest::keyClick(name, Qt::Key_Return);
        }, 20000);
        const auto done = answerNextBox(m_window.get(), "确定");
        QVERIFY(chooseFromTreeMenu(m_window->treeView(), child(*m_window, projectNode(*m_window), "1-"),
                                   "导出到EXCEL表"));
        QTRY_VERIFY_WITH_TIMEOUT(done->shown, 20000);
        QVERIFY(*saved);
        QCOMPARE(*title, QString("保存文件"));
        QCOMPARE(done->text, QString("导出成功！"));
        const QList<QStringList> sheet = CXlsxSheets(file).rows("回路信息表");
        for (int row = 0; row < code; ++row) {
            const QStringList shown{devices->model()->index(row, 5).data().toString(),
                                    devices->model()->index(row, 6).data().toString(),
                                    devices->model()->index(row, 7).data().toString()};
            QStringList exported{"<no row>"};
            for (const QStringList &line : sheet) {
                if (line.value(1) == loop && line.value(2) == QString::number(row + 1))
                    exported = line.mid(6, 3);
            }
            while (exported.size() < 3)
                exported << QString();
            QVERIFY2(exported == shown, qPrintable(QString("type %1, row %2: exported %3, shown %4")
                                                       .arg(devices->model()->index(row, 4).data().toString())
                                                       .arg(row + 1)
                                                       .arg(exported.join('|'), shown.join('|'))));
        }
    }
    // The LED editor, the panel picture and the formula window opened as a
    // person opens them read Chinese throughout.
    void handKeyAndFormulaWindowsReadChinese()
    {
        addHandKeyPanel();
        defineZoneLed(3, "5");
        QWidgetHandKeyDefineOrvx *editor = openDefinition(true, 4);
        QVERIFY(editor);
        const QStringList editorLines = readableLines(editor);
        QVERIFY2(editorLines.contains("分区:"), qPrintable(editorLines.join('|')));
        QCOMPARE(englishLines(editorLines), QStringList());
        QTest::mouseClick(editor->findChild<QPushButton *>("btn_cancel"), Qt::LeftButton);
        const QStringList pictureLines = readableLines(m_window->handKeyWidget());
        QVERIFY2(pictureLines.contains("000005"), qPrintable(pictureLines.join('|')));
        QCOMPARE(englishLines(pictureLines), QStringList());

        QStringList formulaLines;
        const auto opened = whenModal<QWidgetFormula>(m_window.get(), [&formulaLines](QWidgetFormula *dialog) {
            static_cast<void>(QTest::qWaitFor([dialog] { return dialog->isEnabled(); }, 20000));
            formulaLines = readableLines(dialog);
            QTest::mouseClick(dialog->form()->btnBack, Qt::LeftButton);
        }, 20000);
        QVERIFY(runCommand(m_window.get(), "联动公式"));
        QTRY_VERIFY_WITH_TIMEOUT(*opened, 20000);
        QVERIFY2(formulaLines.contains("类型"), qPrintable(formulaLines.join('|')));
        QCOMPARE(englishLines(formulaLines), QStringList());
    }
    void ledEditorOpensOnOneClick_data()
    {
        QTest::addColumn<bool>("caption");
        QTest::newRow("the LED's number") << false;
        QTest::newRow("the LED's caption") << true;
    }

    // As the help says: on a panel saved with 保存工程 and shown again, one
    // click on an LED's number or caption opens its editor, defined or not;
    // while it is open the other entries take no click.
    void ledEditorOpensOnOneClick()
    {
        QFETCH(bool, caption);
        addHandKeyPanel();
        defineZoneLed(3, "5");
        const auto checked = answerNextBox(m_window.get(), "确定");
        QVERIFY(runCommand(m_window.get(), "保存工程"));
        QTRY_VERIFY(checked->shown);
        QVERIFY(clickNode(m_window->treeView(), controllerBranch("回路")));
        QVERIFY(clickNode(m_window->treeView(), child(*m_window, controllerBranch("手动盘"), "手动盘")));
        QWidgetHandKeySetOrvx *picture = m_window->handKeyWidget();
        QVERIFY(picture && picture->isVisible());
        for (const int led : {3, 4}) {
            QPushButton *target = caption ? picture->ledLabel(led) : picture->ledButton(led);
            QTRY_VERIFY(!target->size().isEmpty());
            QTest::mouseClick(target, Qt::LeftButton);
            QWidgetHandKeyDefineOrvx *editor = picture->defineEditor();
            QVERIFY2(editor->isVisible(), qPrintable(QString("LED %1").arg(led)));
            QVERIFY(!picture->ledButton(5)->isEnabled());
            QTest::mouseClick(editor->findChild<QPushButton *>("btn_cancel"), Qt::LeftButton);
            QVERIFY(!editor->isVisible());
        }
    }

    // An LED's editor opened with a click takes the keys, and Escape leaves
    // it as 取消 does: it closes, and the panel takes clicks again.
    void ledEditorClosesOnEscape()
    {
        addHandKeyPanel();
        QWidgetHandKeyDefineOrvx *editor = openDefinition(true, 3);
        QVERIFY(editor);
        QWidgetHandKeySetOrvx *picture = m_window->handKeyWidget();
        const QString caption = picture->ledLabel(3)->text();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QWidget *keys = QApplication::focusWidget();
        QVERIFY(keys && editor->isAncestorOf(keys));
        QTest::keyClick(keys, Qt::Key_Escape);
        QTRY_VERIFY(!editor->isVisible());
        QVERIFY(picture->ledButton(5)->isEnabled());
        QCOMPARE(picture->ledLabel(3)->text(), caption);
    }

    // 设备类型定义 opened from its command, and the zone table with its
    // option lists, read Chinese: the catalogue's headers, the undefined
    // type's name, every column header of the zone table (the hidden walk
    // test's too) and the entries of its PAS, sounder and resound lists.
    void typeCatalogueAndZoneTableReadChinese()
    {
        QStringList catalogue;
        const auto opened = whenModal<ChangeXML>(m_window.get(), [&catalogue](ChangeXML *dialog) {
            catalogue = readableLines(dialog);
            const auto *table = dialog->findChild<QTableWidget *>("XMLtableWidget");
            for (int row = 0; table && row < table->rowCount(); ++row)
                catalogue << table->item(row, 0)->text() + "-" + table->item(row, 1)->text() << table->item(row, 1)->text();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QVERIFY(clickNode(m_window->treeView(), child(*m_window, projectNode(*m_window), "1-")));
        QVERIFY(runCommand(m_window.get(), "设备类型"));
        QTRY_VERIFY(*opened);
        QVERIFY2(catalogue.contains("编号") && catalogue.contains("99-未定义"), qPrintable(catalogue.join('|')));
        QCOMPARE(englishLines(catalogue), QStringList());

        // The tool started again on the project, as on the next day: the
        // controller's model, read at start, shows the PAS and sounder columns.
        m_window.reset();
        m_window = std::make_unique<MainWindow>();
        QVERIFY(shown(*m_window, {1400, 900}));
        QVERIFY(clickNode(m_window->treeView(), child(*m_window, projectNode(*m_window), "分区")));
        auto *zones = qobject_cast<QAbstractItemView *>(m_window->currentView());
        QVERIFY(zones && zones == m_window->definitionView(BranchZone) && zones->isVisible());
        QStringList zoneLines;
        // The words the tool puts there; the zones' names are the engineer's.
        QStringList toolWords;
        for (int column = 0; column < zones->model()->columnCount(); ++column) {
            toolWords << zones->model()->headerData(column, Qt::Horizontal).toString();
            zoneLines << toolWords.last() << zones->model()->index(0, column).data().toString();
        }
        for (int column : {2, 3, 4}) {
            doubleClickCell(zones, 0, column);
            auto *options = qobject_cast<QComboBox *>(zones->indexWidget(zones->model()->index(0, column)));
            QVERIFY2(options, qPrintable(QString("no list in column %1").arg(column)));
            toolWords << zones->model()->index(0, column).data().toString() << itemTexts(options);
            QTest::keyClick(options, Qt::Key_Escape);
        }
        zoneLines << toolWords;
        QVERIFY2(zoneLines.contains("复响") && zoneLines.contains("1-新火警复响"), qPrintable(zoneLines.join('|')));
        QCOMPARE(englishLines(zoneLines), QStringList());
        QCOMPARE(toolWords.filter(QRegularExpression("[A-Za-z]")).join("|"), QString());
    }
    // The hand-key panel stores each definition at once and cannot take one
    // back: 撤销 is not offered while it is shown. The network node's edit
    // is asked about as its table is left for the panel; kept, it stays, and
    // the panel's own definitions leave nothing to ask about.
    void undoIsNotOfferedOnTheHandKeyPanel()
    {
        addHandKeyPanel();
        QAbstractItemView *boards = showBoards("回路");
        QVERIFY(boards);
        QVERIFY(chooseInCell(boards, slotRow(boards, "S1"), 2, "联网卡"));
        QTRY_COMPARE(branchEntries("网络节点"), QStringList{"网络节点2"});
        const auto showNode = [this] {
            return clickNode(m_window->treeView(), child(*m_window, controllerBranch("网络节点"), "网络节点2"));
        };
        QVERIFY(showNode());
        auto *nodes = qobject_cast<QAbstractItemView *>(m_window->currentView());
        QVERIFY(nodes && nodes->isVisible());
        const QString row = "select ifnull(Description, 'null') from DeviceInfo "
                            "where ControllerID = 1 and type = 4 order by LoopId, DevOneCode limit 1";
        const QString before = value(row);
        QVERIFY(typeInCell(nodes, 0, 6, "Gate"));
        QTRY_COMPARE_WITH_TIMEOUT(value(row), QString("Gate"), 5000);
        QVERIFY(undoOffered());

        const auto kept = answerNextBox(m_window.get(), "是");
        defineZoneLed(3, "5");
        QVERIFY(kept->shown);
        QCOMPARE(kept->text, QString("有数据修改，是否保存"));
        QVERIFY(m_window->handKeyWidget()->isVisible());
        QVERIFY(!undoOffered());

        const auto again = answerNextBox(m_window.get(), "否", 3000);
        QVERIFY(showNode());
        QVERIFY(!again->shown);
        QVERIFY(!undoOffered());
        QCOMPARE(value(row), QString("Gate"));
        QVERIFY(before != "Gate");
    }
};

QTEST_MAIN(tst_CfgOrvxRooms)
#include "tst_cfgorvxrooms.moc"
