#include "BoxAnswers.h"
#include "NewProjectJourney.h"
#include "QWidgetHandKeyDefineOrvx.h"
#include "QWidgetHandKeySetOrvx.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// An Orvx project made in the window (new project, one controller), and what
// an engineer does to its hand-key panels and network card; every question
// is answered by clicking the box's button, and the outcome read from the
// project database and the tree.
using namespace WindowJourney;
using BoxAnswers::answerNextBox;
using BoxAnswers::answerNextBoxAs;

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

    // One arrow key in the cell's list editor, as a person steps a list
    // once: the entry is taken at once.  False when no editor opens, or
    // when the editor is freed while its own key is still being handled.
    static bool stepCellOnce(QAbstractItemView *table, int row, int column, Qt::Key key)
    {
        const QModelIndex cell = table->model()->index(row, column);
        const QPoint at = table->visualRect(cell).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        auto *combo = qobject_cast<QComboBox *>(table->indexWidget(cell));
        if (!combo)
            return false;
        bool freedInUse = false;
        const QMetaObject::Connection watch =
            QObject::connect(combo, &QObject::destroyed, [&freedInUse] { freedInUse = true; });
        {
            const BoxAnswers::StepInProgress step;
            QTest::keyClick(combo, key);
        }
        if (!freedInUse)
            QObject::disconnect(watch);
        if (freedInUse)
            qWarning() << "the cell editor was freed while its key was handled";
        return !freedInUse;
    }

    QAbstractItemView *showBoards(const QString &branch)
    {
        if (!clickNode(m_window->treeView(), controllerBranch(branch)))
            return nullptr;
        auto *boards = qobject_cast<QAbstractItemView *>(m_window->boardsView());
        return boards && boards->isVisible() ? boards : nullptr;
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
        QVERIFY(clickNode(m_window->treeView(), controllerBranch("回路")));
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

private slots:
    void init()
    {
        setUpFolder();
        CGlobal::instance()->passwordMatches = false;
        writeConfig("Orvx");
        m_window = std::make_unique<MainWindow>();
        QVERIFY(shown(*m_window, {1400, 900}));
        // Active as a person's window is: a box that opens takes the focus
        // from the cell editor that asked it.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QVERIFY(NewProjectJourney::newProject(*m_window, "orvx", "ws"));
        QVERIFY(NewProjectJourney::addController(*m_window, "Orvx Fire Control panel"));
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
            boards = showBoards("回路");
            QVERIFY(boards);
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
};

QTEST_MAIN(tst_CfgOrvxRooms)
#include "tst_cfgorvxrooms.moc"
