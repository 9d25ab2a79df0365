#include "CConfig.h"
#include "CElementContainer.h"
#include "CElementTreeWidget.h"
#include "CFakeController.h"
#include "CFormula.h"
#include "CFormulaTableSource.h"
#include "CFormulaTables.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CLinkageManager.h"
#include "CManagerController.h"
#include "CManagerFormula.h"
#include "CRecordingMessageSink.h"
#include "FakeControllerLinkSettings.h"
#include "FormulaNotation.h"
#include "QWidgetFormula.h"
#include "QWidgetFormulaForm.h"
#include "ZoneTestProject.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimerEvent>
#include <QToolButton>
#include <QtTest>

#include <memory>

using FormulaNotation::parseFormula;

// Stands in for the main window: hands the editor its formula store and, as
// the main window does, passes download, upload and clear records on to the
// managers of the project.
class CMainWindowStandIn : public QWidget
{
    Q_OBJECT

public:
    CLinkageManager *store = nullptr;

    Q_INVOKABLE CLinkageManager *linkageManager() const { return store; }

signals:
    void sendEvent(QVariant event);

public slots:
    void receiveEvent(QVariant event)
    {
        const int command = event.value<CEvent>().m_nCommand;
        if (command == 0 || command == 1 || command == 3)
            emit sendEvent(event);
    }
};

namespace {

QList<CEvent> records(const QSignalSpy &spy)
{
    QList<CEvent> events;
    for (const QList<QVariant> &arguments : spy)
        events.append(arguments.first().value<CEvent>());
    return events;
}

QStringList commandsOf(const CFakeController &fake, const QString &prefix)
{
    QStringList found;
    for (const QString &command : fake.commands()) {
        if (command.startsWith(prefix))
            found << command;
    }
    return found;
}

// The formula records among the commands, without their envelope:
// controller, Id, type, level, record, count and position.
QList<QStringList> formulaRecordsOf(const CFakeController &fake)
{
    QList<QStringList> found;
    const QString head = QStringLiteral("@Download$1$108&5&");
    for (const QString &command : commandsOf(fake, head))
        found.append(command.mid(head.size()).chopped(1).split(QLatin1Char('&')));
    return found;
}

// What a controller holding that downloaded record sends back on upload.
QByteArray uploadOf(const QStringList &downloaded)
{
    return QStringLiteral("@Upload$1$211&8&%1&%2&%3&%4&%5&1&1&x@")
        .arg(downloaded.value(0), downloaded.value(1), downloaded.value(2), downloaded.value(3), downloaded.value(4))
        .toUtf8();
}

QStringList tableRows(const QString &statement)
{
    QStringList rows;
    QSqlQuery query(statement);
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class tst_FormulaEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithCountsAndLoadsInTheBackground();
    void closingDuringALoadIsRefused();
    void orvxWindowOffersTheMixedSet();
    void saveNoticeDuringALoadReloadsAfterIt();
    void deletingDuringALoadWaitsForTheJob();
    void reloadWhileViewingShowsTheFormulaAgain();
    void rowTextsBreakEvery125Characters_data();
    void rowTextsBreakEvery125Characters();
    void palettesFollowTheType_data();
    void palettesFollowTheType();
    void paletteEntriesFollowTheCatalogue();
    void arrowsBrowseAndStopAtTheEnds();
    void exampleSetSwapsTheButtons();

    void clearReachesTheController();
    void downloadOfTheWholeListClearsFirst();
    void partialSelectionSendsOnlyThoseRows();
    void downloadPacesLongJobs();
    void emptyListDownloadIsAClearOnly();
    void downloadAllWaitsOnTheFirstNetworkedController();
    void cancelStopsTheRemainingRecords();
    void noMeansNothingIsSent();
    void uploadedFormulasBecomeRowsAndTheListReloads();
    void selectedRowsAreUploadedOneByOne();
    void uploadRequestOfTheList_data();
    void uploadRequestOfTheList();
    void otherRecordsAreDropped_data();
    void otherRecordsAreDropped();
    void unsendableRecordKeepsTheControllerAsItWas_data();
    void unsendableRecordKeepsTheControllerAsItWas();
    void controllerDownloadChecksBeforeItsClear();
    void uploadAfterAPanelImportUpdatesTheFormula();
    void failedSaveOfAnUploadIsReported();
    void bothDownloadsSendTheStoredLifetime();
    void steppedZoneRangeSurvivesRoundTrips();

private:
    void uploadFromTheFake(QWidgetFormula *editor, const QByteArray &answer);
    CFormulaTableSource tableSource() const;
    void addFormulas(int count, const QString &notation);
    QWidgetFormula *openEditor();
    void waitForLoad(QWidgetFormula *editor);
    void selectRows(QWidgetFormula *editor, const QList<int> &rows);

    ZoneTestProject m_project;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    std::unique_ptr<CFakeController> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CIOUDP> m_link;
    std::unique_ptr<CLinkageManager> m_store;
    std::unique_ptr<CMainWindowStandIn> m_main;
    QPointer<QWidgetFormula> m_editor;
    CManagerController *m_controller = nullptr;
};

void tst_FormulaEditor::initTestCase()
{
    QVERIFY(m_project.open());
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->reload(m_project.folder());
    CConfig::instance()->m_nControllerType = 250;
    CManager::setWaiter([](int) {});
    CManagerController::setChildFactory(CManagerController::FormulaChild,
                                        [](int id) { return new CManagerFormula(id); });
    QVERIFY(ZoneTestProject::run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) "
                                                "values (1, 'c1')")));
    m_project.project()->loadControllers();
    m_controller = m_project.project()->controllerManager(1);
    QVERIFY(m_controller);
    m_controller->init(0);
}

void tst_FormulaEditor::init()
{
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->m_uchMode = 0;
    CGlobal::instance()->setSelectedControllerId(1);
    CGlobal::instance()->m_bTransferStopped = false;
    QVERIFY(ZoneTestProject::run(QStringLiteral("delete from FormulaInfo_1")));
    QVERIFY(ZoneTestProject::run(QStringLiteral("delete from FormulaInItems_1")));
    QVERIFY(ZoneTestProject::run(QStringLiteral("delete from FormulaOutItems_1")));
    m_sink = std::make_unique<CRecordingMessageSink>();
    m_fake = std::make_unique<CFakeController>();
    QVERIFY(m_fake->bind());
    m_dir = std::make_unique<QTemporaryDir>();
    m_link = std::make_unique<CIOUDP>(fakeControllerLinkSettings(*m_fake), m_dir->path());
    m_link->setTimeScale(0.004);
    m_fake->setToolFilePort(m_link->filePort());
    m_controller->connectManagers({{4, m_link.get()}});
    connect(m_link.get(), &CIODevice::sendEvent, m_controller, &CManager::receiveEvent);
    m_store = std::make_unique<CLinkageManager>();
    m_main = std::make_unique<CMainWindowStandIn>();
    m_main->store = m_store.get();
    m_main->resize(1366, 768);
    connect(m_main.get(), &CMainWindowStandIn::sendEvent, m_controller, &CManager::receiveEvent);
}

void tst_FormulaEditor::cleanup()
{
    if (m_editor) {
        waitForLoad(m_editor);
        delete m_editor;
    }
    QWidgetFormula::resetWaiter();
    m_main.reset();
    m_store.reset();
    if (m_link)
        disconnect(m_link.get(), nullptr, m_controller, nullptr);
    m_link.reset();
    m_fake.reset();
    m_sink.reset();
}

void tst_FormulaEditor::addFormulas(int count, const QString &notation)
{
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<CFormula> formula(parseFormula(notation));
        formula->Title = QStringLiteral("t%1").arg(i + 1);
        QVERIFY(m_store->insertFormula(*formula) > 0);
    }
}

QWidgetFormula *tst_FormulaEditor::openEditor()
{
    auto *formulaManager = m_controller->managerForBranch(BranchFormula, 1);
    m_editor = QWidgetFormula::create(m_main.get(), nullptr, formulaManager);
    return m_editor;
}

void tst_FormulaEditor::waitForLoad(QWidgetFormula *editor)
{
    QTRY_VERIFY(!editor->isLoading());
}

void tst_FormulaEditor::selectRows(QWidgetFormula *editor, const QList<int> &rows)
{
    QTableWidget *table = editor->formulaTable();
    table->clearSelection();
    for (int row : rows)
        table->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, table->columnCount() - 1), true);
}

// ---- window and list ---------------------------------------------------------

void tst_FormulaEditor::opensWithCountsAndLoadsInTheBackground()
{
    addFormulas(3, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    addFormulas(2, QStringLiteral("6|11:0:000001:02::|13:8:000001:::"));
    addFormulas(1, QStringLiteral("4|11:0:000001:03::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    QWidgetFormulaForm *ui = editor->form();
    QCOMPARE(editor->windowTitle(), QStringLiteral("联动公式"));
    QCOMPARE(editor->size(), QSize(1366, 768));
    // Opened with type 0: the alarm button stays checked and alarms are read.
    QVERIFY(ui->radioButton_Alarm->isChecked());
    QCOMPARE(int(editor->currentType()), 1);
    QCOMPARE(ui->radioButton_Alarm->text(), QStringLiteral("火警\n3"));
    QCOMPARE(ui->radioButton_Fault->text(), QStringLiteral("故障\n0"));
    QCOMPARE(ui->radioButton_Action->text(), QStringLiteral("动作\n2"));
    QCOMPARE(ui->label_AllCount->text(), QStringLiteral("All:6"));
    QVERIFY(ui->radioButton_Example->isVisibleTo(editor));
    QVERIFY(!ui->radioButton_Mix->isVisibleTo(editor));
    QCOMPARE(editor->formulaTable()->columnCount(), 4);
    editor->show();
    waitForLoad(editor);
    QVERIFY(editor->isEnabled());
    QVERIFY(!ui->frame_loading->isVisible());
    QCOMPARE(ui->frame_loading->pos(), QPoint(467, 200));
    QCOMPARE(ui->widget_navi->pos(), QPoint(1016, 548));
    QCOMPARE(ui->widget_save->x(), 856);
    QCOMPARE(ui->verticalLayoutWidget->size(), QSize(1366, 728));
    QCOMPARE(editor->formulaTable()->rowCount(), 3);
    QCOMPARE(static_cast<QLabel *>(editor->formulaTable()->cellWidget(2, 1))->text(), QStringLiteral("t3"));
    QCOMPARE(editor->formulaTable()->item(0, 0)->text(), QStringLiteral("II"));

    ui->radioButton_Action->click();
    waitForLoad(editor);
    QCOMPARE(int(editor->currentType()), 6);
    QCOMPARE(editor->formulaTable()->rowCount(), 2);
}

void tst_FormulaEditor::closingDuringALoadIsRefused()
{
    addFormulas(2, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    editor->show();
    // The load runs from construction on; the window says so and stays open.
    QVERIFY(editor->isLoading());
    QVERIFY(!editor->isEnabled());
    QVERIFY(!editor->close());
    QVERIFY(m_editor);
    waitForLoad(editor);
    QVERIFY(!editor->form()->frame_loading->isVisible());
    QVERIFY(editor->close());
    QTRY_VERIFY(!m_editor);
}

void tst_FormulaEditor::saveNoticeDuringALoadReloadsAfterIt()
{
    addFormulas(1, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    QVERIFY(editor->isLoading());
    // Formulas saved while the first list is still being read.
    addFormulas(2, QStringLiteral("1|11:0:000001:02::|13:8:000001:::"));
    editor->receiveSaveOk(true);
    QCOMPARE(editor->form()->radioButton_Alarm->text(), QStringLiteral("火警\n3"));
    QTRY_COMPARE(editor->formulaTable()->rowCount(), 3);
    QVERIFY(!editor->isLoading());
    QCOMPARE(editor->formulas().size(), 3);
}

void tst_FormulaEditor::deletingDuringALoadWaitsForTheJob()
{
    addFormulas(20, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    QVERIFY(editor->isLoading());
    // The main window going away takes the editor with it, load or not.
    m_main.reset();
    QVERIFY(!m_editor);
    QTest::qWait(20);
}

void tst_FormulaEditor::orvxWindowOffersTheMixedSet()
{
    CConfig::instance()->m_nControllerType = 240;
    addFormulas(1, QStringLiteral("3|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    QWidgetFormulaForm *ui = editor->form();
    QVERIFY(ui->radioButton_Mix->isVisibleTo(editor));
    QVERIFY(!ui->radioButton_Example->isVisibleTo(editor));
    QCOMPARE(editor->formulaTable()->columnCount(), 3);
    QCOMPARE(editor->typeName(8), QStringLiteral("启动"));
    QCOMPARE(ui->radioButton_Fault->text(), QStringLiteral("故障\n1"));
    waitForLoad(editor);
    ui->radioButton_Fault->click();
    waitForLoad(editor);
    QCOMPARE(int(editor->currentType()), 3);
    QCOMPARE(editor->formulaTable()->item(0, 0)->text(), QStringLiteral("故障"));
}

void tst_FormulaEditor::reloadWhileViewingShowsTheFormulaAgain()
{
    addFormulas(2, QStringLiteral("1|11:0:000001:01::x11:0:000001:02::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    editor->show();
    waitForLoad(editor);
    editor->handleCellDoubleClick(1, 0);
    const int boxes = editor->canvas()->scene()->items().size();
    QVERIFY(boxes > 0);
    // The store's save notice reads the list anew under the viewed formula.
    editor->receiveSaveOk(true);
    waitForLoad(editor);
    QCOMPARE(editor->canvas()->m_pFormula, editor->formulas().at(1));
    QCOMPARE(editor->canvas()->scene()->items().size(), boxes);
    QCOMPARE(editor->form()->label_navi->text(), QStringLiteral("2/2"));
    QVERIFY(!editor->canvas()->grab().isNull());
}

void tst_FormulaEditor::rowTextsBreakEvery125Characters_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("breaks");
    QTest::addColumn<int>("height");
    QTest::newRow("empty") << 0 << QList<int>{} << 30;
    QTest::newRow("one line") << 125 << QList<int>{} << 50;
    QTest::newRow("one more") << 126 << QList<int>{125} << 70;
    QTest::newRow("three full lines") << 375 << QList<int>{125, 251} << 90;
}

void tst_FormulaEditor::rowTextsBreakEvery125Characters()
{
    QFETCH(int, length);
    QFETCH(QList<int>, breaks);
    const QString wrapped = QWidgetFormula::wrapDisplayText(QString(length, QLatin1Char('a')));
    QList<int> found;
    for (int i = 0; i < wrapped.size(); ++i) {
        if (wrapped.at(i) == QLatin1Char('\n'))
            found.append(i);
    }
    QCOMPARE(found, breaks);
    QCOMPARE(wrapped.size(), length + breaks.size());
    QTEST(QWidgetFormula::rowHeightFor(length), "height");
}

void tst_FormulaEditor::palettesFollowTheType_data()
{
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("inputHead");
    QTest::addColumn<QStringList>("outputHead");
    QTest::newRow("alarm 250") << 250 << "radioButton_Alarm" << QStringList{"火警设备1", "火警设备2"} << QStringList{};
    QTest::newRow("example 250") << 250 << "radioButton_Example" << QStringList{"火警设备1", "火警设备2"}
                                 << QStringList{};
    QTest::newRow("mixed 240") << 240 << "radioButton_Mix"
                               << QStringList{"Input Point", "Timer", "SelfCheck", "Reset", "ZCP Button",
                                              "Indicator Button"}
                               << QStringList{"ZCP Led", "NAC1", "NAC2", "Fire Relay"};
    QTest::newRow("alarm 240") << 240 << "radioButton_Alarm" << QStringList{} << QStringList{};
}

void tst_FormulaEditor::palettesFollowTheType()
{
    QFETCH(int, controllerType);
    QFETCH(QString, button);
    QFETCH(QStringList, inputHead);
    QFETCH(QStringList, outputHead);
    CConfig::instance()->m_nControllerType = controllerType;
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    // Over the mixed set first, so that a special entry left behind shows.
    if (controllerType == 240) {
        editor->form()->radioButton_Mix->click();
        waitForLoad(editor);
    }
    editor->findChild<QRadioButton *>(button)->click();
    waitForLoad(editor);
    const auto texts = [](CElementTreeWidget *palette) {
        QStringList result;
        QTreeWidgetItem *root = palette->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            result << root->child(i)->text(0);
        return result;
    };
    const QStringList inputs = texts(editor->inputPalette());
    const QStringList outputs = texts(editor->outputPalette());
    QCOMPARE(inputs.mid(0, inputHead.size()), inputHead);
    QCOMPARE(outputs.mid(0, outputHead.size()), outputHead);
    // After the head every entry is a device type of the catalogue: its
    // number with the family's digits, then its name; undefined names never.
    const int digits = controllerType == 240 ? 2 : 3;
    for (const QStringList &list : QList<QStringList>{inputs.mid(inputHead.size()), outputs.mid(outputHead.size())}) {
        QVERIFY(!list.isEmpty());
        for (const QString &text : list) {
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{%1,} ").arg(digits)).match(text).hasMatch(),
                     qPrintable(text));
            QVERIFY(!text.contains(QLatin1String("未定义")) && !text.contains(QLatin1String("UNDEFINE")));
        }
    }
    const QTreeWidgetItem *first = editor->inputPalette()->topLevelItem(0)->child(0);
    QCOMPARE(first->data(0, Qt::UserRole).toInt(), 1);
    QCOMPARE(editor->outputPalette()->topLevelItem(0)->child(0)->data(0, Qt::UserRole).toInt(), 2);
}

void tst_FormulaEditor::paletteEntriesFollowTheCatalogue()
{
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    const QMap<int, DeviceTypeInfo> &types = CConfig::instance()->m_mapDeviceType;
    const auto kinds = [](CElementTreeWidget *palette) {
        QList<int> result;
        QTreeWidgetItem *root = palette->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            result << root->child(i)->data(1, Qt::UserRole).toInt();
        return result;
    };
    // Alarm: the signal valve (187) whatever its event type, the alarm and
    // supervise types; only types that can be started as outputs.
    QVERIFY(types.contains(187) && types.value(187).eventType != 1);
    const QList<int> alarmInputs = kinds(editor->inputPalette());
    QVERIFY(alarmInputs.contains(187));
    for (int kind : alarmInputs.mid(2))
        QVERIFY(kind == 187 || types.value(kind).eventType == 1 || types.value(kind).eventType == 2);
    for (int kind : kinds(editor->outputPalette()))
        QVERIFY(types.value(kind).canStart);
    // Fault: every defined type of the catalogue is an input.
    editor->form()->radioButton_Fault->click();
    waitForLoad(editor);
    int defined = 0;
    for (const DeviceTypeInfo &type : types)
        defined += CConfig::isUndefinedName(type) ? 0 : 1;
    QVERIFY(defined < types.size());
    QCOMPARE(kinds(editor->inputPalette()).size(), defined);
}

void tst_FormulaEditor::arrowsBrowseAndStopAtTheEnds()
{
    addFormulas(5, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QWidgetFormulaForm *ui = editor->form();
    editor->handleCellDoubleClick(0, 0);
    QCOMPARE(ui->stackedWidget->currentIndex(), 1);
    QCOMPARE(ui->label_navi->text(), QStringLiteral("1/5"));
    QCOMPARE(ui->lineEdit_title->text(), QStringLiteral("t1"));
    QVERIFY(!ui->lineEdit_title->isEnabled());
    ui->btn_prev->click();
    QCOMPARE(editor->currentIndex(), 0);
    for (int i = 0; i < 6; ++i)
        ui->btn_next->click();
    QCOMPARE(editor->currentIndex(), 4);
    QCOMPARE(ui->label_navi->text(), QStringLiteral("5/5"));
    QCOMPARE(ui->lineEdit_title->text(), QStringLiteral("t5"));
    QCOMPARE(editor->formulaTable()->currentRow(), 4);
    // A row that is not in the list opens nothing.
    editor->handleCellDoubleClick(9, 0);
    QCOMPARE(ui->label_navi->text(), QStringLiteral("5/5"));
}

void tst_FormulaEditor::exampleSetSwapsTheButtons()
{
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QWidgetFormulaForm *ui = editor->form();
    ui->radioButton_Example->click();
    waitForLoad(editor);
    for (QToolButton *button : {ui->btn_DownLoad, ui->btn_UpLoad, ui->btn_Clear, ui->btn_query, ui->btn_new})
        QVERIFY(!button->isVisibleTo(editor));
    QVERIFY(ui->btn_newExample->isVisibleTo(editor));
    ui->radioButton_Alarm->click();
    waitForLoad(editor);
    QVERIFY(ui->btn_DownLoad->isVisibleTo(editor));
    QVERIFY(!ui->btn_newExample->isVisibleTo(editor));
}

// ---- transfers ---------------------------------------------------------------

void tst_FormulaEditor::clearReachesTheController()
{
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    editor->form()->btn_Clear->click();
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("控制器内联动公式将被清空，是否要继续?")});
    QCOMPARE(sent.count(), 1);
    const CEvent clear = records(sent).first();
    QCOMPARE(clear.m_nIoKey, 4);
    QCOMPARE(int(clear.m_uchKind), 17);
    QCOMPARE(clear.m_nTotal, 1);
    QCOMPARE(clear.m_nNumber4, 1);
    QVERIFY(m_fake->waitForCommands(1));
    QTRY_COMPARE(commandsOf(*m_fake, QStringLiteral("@Download$")),
                 QStringList{QStringLiteral("@Download$1$111&1&1&0@")});
}

void tst_FormulaEditor::downloadOfTheWholeListClearsFirst()
{
    addFormulas(3, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    selectRows(editor, {0, 1, 2});
    editor->form()->btn_DownLoad->click();
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("下载全部联动公式前控制器内联动公式将被清空，是否要继续?")});
    const QList<CEvent> events = records(sent);
    QCOMPARE(events.size(), 4);
    QCOMPARE(int(events.first().m_uchKind), 17);
    QCOMPARE(events.first().m_nTotal, 0);
    QCOMPARE(events.first().m_nNumber1, 1);
    for (int i = 1; i < 4; ++i) {
        const CEvent &record = events.at(i);
        QCOMPARE(int(record.m_uchKind), 5);
        QCOMPARE(record.m_nCount, 3);
        QCOMPARE(record.m_strText3, QString::number(i));
        QCOMPARE(record.m_nNumber1, editor->formulas().at(i - 1)->Id);
        QCOMPARE(int(record.m_uchFirst), 1);
        QVERIFY(record.m_strText2.endsWith(QStringLiteral("==t%1=0").arg(i)));
    }
    // The clear and the three formulas reach the controller, in that order.
    QTRY_COMPARE(commandsOf(*m_fake, QStringLiteral("@Download$")).size(), 4);
    const QStringList downloads = commandsOf(*m_fake, QStringLiteral("@Download$"));
    // The clear carries the type filter of the list.
    QCOMPARE(downloads.first(), QStringLiteral("@Download$1$111&1&1&1@"));
    for (int i = 1; i < 4; ++i) {
        QVERIFY2(downloads.at(i).contains(QStringLiteral("108&5&1&%1&1&").arg(editor->formulas().at(i - 1)->Id)),
                 qPrintable(downloads.at(i)));
        QVERIFY(downloads.at(i).endsWith(QStringLiteral("==t%1=0&3&%1@").arg(i)));
    }
}

void tst_FormulaEditor::partialSelectionSendsOnlyThoseRows()
{
    addFormulas(3, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    selectRows(editor, {0, 2});
    editor->form()->btn_DownLoad->click();
    QVERIFY(m_sink->texts().isEmpty());
    const QList<CEvent> events = records(sent);
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.at(0).m_nNumber1, editor->formulas().at(0)->Id);
    QCOMPARE(events.at(1).m_nNumber1, editor->formulas().at(2)->Id);
    QCOMPARE(events.at(1).m_nCount, 2);
    QCOMPARE(events.at(1).m_strText3, QStringLiteral("2"));
    QTRY_COMPARE(commandsOf(*m_fake, QStringLiteral("@Download$")).size(), 2);
}

void tst_FormulaEditor::downloadPacesLongJobs()
{
    // Two code characters per formula: "=" and the output's ";".
    const QString notation = QStringLiteral("1|11:0:000001:01::|13:8:000001:::");
    std::unique_ptr<CFormula> sample(parseFormula(notation));
    QCOMPARE(m_store->encodeFormula(*sample).count(QRegularExpression(QStringLiteral("[+x=;]"))), 2);
    addFormulas(120, notation);
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    // Only the records are looked at here: the link would take minutes.
    QVERIFY(disconnect(editor, SIGNAL(sendEvent(QVariant)), m_main.get(), SLOT(receiveEvent(QVariant))));
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    editor->form()->btn_DownLoad->click();
    const QList<CEvent> events = records(sent).mid(1);
    QCOMPARE(events.size(), 120);
    QMap<int, int> pauses;
    for (int i = 0; i < events.size(); ++i) {
        QCOMPARE(events.at(i).m_strText3, QString::number(i + 1));
        QCOMPARE(events.at(i).m_nCount, 120);
        if (events.at(i).m_nWaitMs)
            pauses.insert(i, events.at(i).m_nWaitMs);
    }
    // 150 characters after the 75th record; every 50th record waits longer.
    QCOMPARE(pauses, (QMap<int, int>{{50, 5000}, {74, 1000}, {100, 5000}}));
}

void tst_FormulaEditor::emptyListDownloadIsAClearOnly()
{
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    editor->form()->radioButton_Action->click();
    waitForLoad(editor);
    editor->form()->btn_DownLoad->click();
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("清空控制器内所有联动公式，是否要继续?")});
    const QList<CEvent> events = records(sent);
    QCOMPARE(events.size(), 1);
    QCOMPARE(int(events.first().m_uchKind), 17);
    QCOMPARE(events.first().m_nTotal, 1);
    QCOMPARE(events.first().m_nNumber1, 6);
    // The clear is the whole job: it goes out at once, not with the next job.
    QCOMPARE(events.first().m_nNumber4, 1);
    QVERIFY(m_fake->waitForCommands(1));
    QTRY_COMPARE(commandsOf(*m_fake, QStringLiteral("@Download$")).size(), 1);
}

void tst_FormulaEditor::downloadAllWaitsOnTheFirstNetworkedController()
{
    addFormulas(2, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    addFormulas(1, QStringLiteral("6|11:0:000001:01::|13:8:000001:::"));
    QList<int> waits;
    QWidgetFormula::setWaiter([&waits](int ms) { waits.append(ms); });
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    CConfig::instance()->m_uchMode = 1;
    editor->form()->btn_DownLoad_all->click();
    // Every stored formula, not just the alarms the list shows.
    const QList<CEvent> events = records(sent);
    QCOMPARE(events.size(), 4);
    QCOMPARE(events.first().m_nTotal, 0);
    QCOMPARE(events.first().m_nNumber1, 0);
    for (const CEvent &record : events.mid(1))
        QCOMPARE(record.m_nWaitMs, 0);
    QCOMPARE(waits, (QList<int>{500, 500, 500}));

    CConfig::instance()->m_uchMode = 0;
    waits.clear();
    editor->form()->btn_DownLoad_all->click();
    QVERIFY(waits.isEmpty());
}

void tst_FormulaEditor::cancelStopsTheRemainingRecords()
{
    addFormulas(4, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    // The operator cancels the transfer while the second formula is handed over.
    connect(editor, &QWidgetFormula::sendEvent, this, [](QVariant value) {
        if (value.value<CEvent>().m_strText3 == QLatin1String("2"))
            CGlobal::instance()->m_bTransferStopped = true;
    });
    editor->form()->btn_DownLoad->click();
    QCOMPARE(records(sent).size(), 3);
    // A new command starts from a cleared flag.
    sent.clear();
    selectRows(editor, {0, 1});
    editor->form()->btn_UpLoad->click();
    QCOMPARE(records(sent).size(), 2);
}

void tst_FormulaEditor::noMeansNothingIsSent()
{
    addFormulas(1, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    for (QToolButton *button : {editor->form()->btn_DownLoad, editor->form()->btn_DownLoad_all,
                                editor->form()->btn_Clear, editor->form()->btn_UpLoad_all,
                                editor->form()->btn_UpLoad}) {
        m_sink->queueAnswer(1);
        button->click();
    }
    QCOMPARE(m_sink->messages().size(), 5);
    QCOMPARE(sent.count(), 0);
}

void tst_FormulaEditor::uploadedFormulasBecomeRowsAndTheListReloads()
{
    m_fake->setQueryAnswers(11, {"@Upload$2$211&16&"
                                 "1&51&1&2&12,5,11xl12,6,11+z8:30=12,0,14,0,13,n30s;h2,7,b,3;=desc=t1=0&1&a&x&"
                                 "1&52&6&1&f1,1,11xh1,5><=1,0,13,g;=d2=t2=5&2&b&x@"});
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QCOMPARE(editor->formulaTable()->rowCount(), 0);
    editor->form()->btn_UpLoad_all->click();
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("上传全部联动公式，当前联动公式将被改写，是否要继续?")});
    QTRY_COMPARE(m_store->queuedCount(), 2);
    QCOMPARE(commandsOf(*m_fake, QStringLiteral("@Query$")), QStringList{QStringLiteral("@Query$1$11&3&1&0&0@")});
    for (int tick = 0; tick < 3; ++tick) {
        QTimerEvent event(m_store->saveTimerId());
        QCoreApplication::sendEvent(m_store.get(), &event);
    }
    waitForLoad(editor);
    QCOMPARE(editor->formulaTable()->rowCount(), 1);
    QCOMPARE(editor->formulas().first()->Id, 51);
    QCOMPARE(editor->form()->radioButton_Action->text(), QStringLiteral("动作\n1"));
    QCOMPARE(editor->form()->label_AllCount->text(), QStringLiteral("All:2"));
}

void tst_FormulaEditor::selectedRowsAreUploadedOneByOne()
{
    addFormulas(3, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    CGlobal::instance()->m_bTransferStopped = true;
    selectRows(editor, {2, 0});
    editor->form()->btn_UpLoad->click();
    QVERIFY(m_sink->texts().isEmpty());
    const QList<CEvent> events = records(sent);
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.at(0).m_nNumber1, editor->formulas().at(2)->Id);
    QCOMPARE(events.at(1).m_nNumber1, editor->formulas().at(0)->Id);
    for (const CEvent &request : events) {
        QCOMPARE(request.m_nCommand, 1);
        QCOMPARE(request.m_nLast, 1);
        QCOMPARE(int(request.m_uchFirst), 0);
    }
    QTRY_VERIFY(commandsOf(*m_fake, QStringLiteral("@Query$")).contains(
        QStringLiteral("@Query$1$11&3&1&%1&1@").arg(editor->formulas().at(2)->Id)));
}

void tst_FormulaEditor::uploadRequestOfTheList_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typeButton");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("query");
    QTest::newRow("upload, alarms listed") << "btn_UpLoad" << "radioButton_Alarm" << 1 << "@Query$1$11&3&1&1&0@";
    QTest::newRow("upload, faults listed") << "btn_UpLoad" << "radioButton_Fault" << 7 << "@Query$1$11&3&1&7&0@";
    QTest::newRow("upload all") << "btn_UpLoad_all" << "radioButton_Action" << 0 << "@Query$1$11&3&1&0&0@";
}

void tst_FormulaEditor::uploadRequestOfTheList()
{
    QFETCH(QString, button);
    QFETCH(QString, typeButton);
    QFETCH(int, filter);
    QFETCH(QString, query);
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    editor->findChild<QRadioButton *>(typeButton)->click();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    editor->findChild<QToolButton *>(button)->click();
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("上传全部联动公式，当前联动公式将被改写，是否要继续?")});
    QCOMPARE(sent.count(), 1);
    const CEvent request = records(sent).first();
    QCOMPARE(request.m_nCommand, 1);
    QCOMPARE(request.m_nLast, 0);
    QCOMPARE(request.m_nNumber1, filter);
    QTRY_COMPARE(commandsOf(*m_fake, QStringLiteral("@Query$")), QStringList{query});
}

void tst_FormulaEditor::otherRecordsAreDropped_data()
{
    QTest::addColumn<QVariant>("record");
    QTest::addColumn<int>("queued");
    const auto record = [](int command, int kind) {
        CEvent event;
        event.m_nCommand = command;
        event.m_uchKind = static_cast<quint8>(kind);
        event.m_uchControllerId = 1;
        event.m_strText2 = QStringLiteral("f1,1,11=1,0,13,g;===0");
        return QVariant::fromValue(event);
    };
    QTest::newRow("received formula") << record(9, 5) << 1;
    QTest::newRow("received clear") << record(9, 17) << 0;
    QTest::newRow("received zone") << record(9, 10) << 0;
    QTest::newRow("download") << record(0, 5) << 0;
    QTest::newRow("no record") << QVariant(42) << 0;
}

void tst_FormulaEditor::otherRecordsAreDropped()
{
    QFETCH(QVariant, record);
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    editor->receiveEvent(record);
    QTEST(m_store->queuedCount(), "queued");
}

// ---- what the controller is left with and what the project keeps -------------

void tst_FormulaEditor::uploadFromTheFake(QWidgetFormula *editor, const QByteArray &answer)
{
    m_fake->setQueryAnswers(11, {answer});
    const int queued = m_store->queuedCount();
    editor->form()->btn_UpLoad_all->click();
    QTRY_COMPARE(m_store->queuedCount(), queued + 1);
    for (int tick = 0; tick < 3; ++tick) {
        QTimerEvent event(m_store->saveTimerId());
        QCoreApplication::sendEvent(m_store.get(), &event);
    }
    waitForLoad(editor);
}

CFormulaTableSource tst_FormulaEditor::tableSource() const
{
    CLinkageManager *store = m_store.get();
    // As the main window builds it for a controller download.
    return CFormulaTableSource([store](int controllerId, int formulaId) {
        std::unique_ptr<CFormula> formula(CFormulaTables::ofController(controllerId).load(formulaId));
        return formula ? store->encodeFormula(*formula) : QString();
    });
}

void tst_FormulaEditor::unsendableRecordKeepsTheControllerAsItWas_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("field");
    QTest::newRow("list, & in the title") << "btn_DownLoad" << "a&b" << "" << "名称";
    QTest::newRow("list, = in the title") << "btn_DownLoad" << "a=b" << "" << "名称";
    QTest::newRow("all, @ in the description") << "btn_DownLoad_all" << "t" << "x@y" << "注释";
    QTest::newRow("all, $ in the title") << "btn_DownLoad_all" << "$" << "" << "名称";
}

void tst_FormulaEditor::unsendableRecordKeepsTheControllerAsItWas()
{
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QString, field);
    addFormulas(1, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    // Stored by an older version or an import, where nothing checked it.
    std::unique_ptr<CFormula> bad(parseFormula(QStringLiteral("1|11:0:000001:02::|13:8:000001:::")));
    bad->Title = title;
    bad->Description = description;
    const int badId = m_store->insertFormula(*bad);
    QVERIFY(badId > 0);
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    editor->findChild<QToolButton *>(button)->click();
    QCOMPARE(sent.count(), 0);
    const QString refusal = m_sink->texts().last();
    QVERIFY2(refusal.startsWith(QStringLiteral("联动公式%1的%2不能包含").arg(badId).arg(field)), qPrintable(refusal));

    // Once mended, the download goes out and the clear is the first command
    // the controller gets: nothing went out before.
    QVERIFY(ZoneTestProject::run(QStringLiteral("update FormulaInfo_1 set Title = 't', Description = ''")));
    editor->form()->radioButton_Alarm->click();
    waitForLoad(editor);
    editor->findChild<QToolButton *>(button)->click();
    QTRY_COMPARE(commandsOf(*m_fake, QStringLiteral("@Download$")).size(), 3);
    QVERIFY(commandsOf(*m_fake, QStringLiteral("@Download$")).first().startsWith(QStringLiteral("@Download$1$111&")));
}

void tst_FormulaEditor::controllerDownloadChecksBeforeItsClear()
{
    std::unique_ptr<CFormula> bad(parseFormula(QStringLiteral("1|11:0:000001:02::|13:8:000001:::")));
    bad->Description = QStringLiteral("1&2");
    const int badId = m_store->insertFormula(*bad);
    CFormulaTableSource source = tableSource();
    QVERIFY(!m_controller->downloadFormulas(&source, 0));
    QVERIFY(m_sink->texts().last().contains(QStringLiteral("联动公式%1的注释不能包含").arg(badId)));

    QVERIFY(ZoneTestProject::run(QStringLiteral("update FormulaInfo_1 set Description = '12'")));
    QVERIFY(m_controller->downloadFormulas(&source, 0));
    QTRY_COMPARE(commandsOf(*m_fake, QStringLiteral("@Download$")).size(), 2);
    QVERIFY(commandsOf(*m_fake, QStringLiteral("@Download$")).first().startsWith(QStringLiteral("@Download$1$111&")));
}

void tst_FormulaEditor::uploadAfterAPanelImportUpdatesTheFormula()
{
    // Written behind the store's back, as the panel import of a controller
    // upload writes them.
    QVERIFY(ZoneTestProject::run(QStringLiteral("insert into FormulaInfo_1 (Id, ControllerId, Type, Level, Title) "
                                                "values (51, 1, 1, 1, 'imported')")));
    QVERIFY(ZoneTestProject::run(QStringLiteral("insert into FormulaInItems_1 (FormulaId, DevType, State, Zone0, "
                                                "DevNum0, Zone1, DevNum1, InIndex, Sequence, Step) "
                                                "values (51, 11, 0, '000009', '01', '', '', 1, 1, 0)")));
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    m_fake->setQueryAnswers(11, {"@Upload$1$211&8&1&51&1&2&12,5,11=1,0,13,g;=desc=received=0&1&1&x@"});
    editor->form()->btn_UpLoad_all->click();
    QTRY_COMPARE(m_store->queuedCount(), 1);
    // Done is said only once the records are stored.
    QVERIFY(!m_sink->texts().contains(QStringLiteral("上传完成 ！")));
    for (int tick = 0; tick < 3; ++tick) {
        QTimerEvent event(m_store->saveTimerId());
        QCoreApplication::sendEvent(m_store.get(), &event);
    }
    waitForLoad(editor);
    QCOMPARE(m_sink->texts().last(), QStringLiteral("上传完成 ！"));
    QCOMPARE(tableRows(QStringLiteral("select Id, Level, Description, Title from FormulaInfo_1")),
             QStringList{QStringLiteral("51|2|desc|received")});
    QCOMPARE(tableRows(QStringLiteral("select Zone0, DevNum0 from FormulaInItems_1")),
             QStringList{QStringLiteral("000012|05")});
    QCOMPARE(editor->formulaTable()->rowCount(), 1);
    QCOMPARE(editor->formulas().first()->Title, QStringLiteral("received"));
}

void tst_FormulaEditor::failedSaveOfAnUploadIsReported()
{
    addFormulas(1, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    const QStringList before = tableRows(QStringLiteral("select * from FormulaInItems_1"));
    QVERIFY(ZoneTestProject::run(QStringLiteral("create temp trigger refuse before insert on FormulaOutItems_1 "
                                                "begin select raise(abort, 'refused'); end")));
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    uploadFromTheFake(editor, "@Upload$1$211&8&1&51&1&2&12,5,11=1,0,13,g;=desc=t=0&1&1&x@");
    QVERIFY(ZoneTestProject::run(QStringLiteral("drop trigger refuse")));
    QVERIFY(!m_sink->texts().contains(QStringLiteral("上传完成 ！")));
    QCOMPARE(m_sink->texts().last(), QStringLiteral("上传的联动公式未能保存，工程中的联动公式未改变！"));
    QCOMPARE(tableRows(QStringLiteral("select * from FormulaInItems_1")), before);
    QCOMPARE(tableRows(QStringLiteral("select Title from FormulaInfo_1")), QStringList{QStringLiteral("t1")});
}

void tst_FormulaEditor::bothDownloadsSendTheStoredLifetime()
{
    std::unique_ptr<CFormula> stepped(parseFormula(QStringLiteral("1|11:0:000001::000009::2|13:8:000001::000009::2")));
    stepped->Title = QStringLiteral("t1");
    stepped->Lifetime = 5;
    QVERIFY(m_store->insertFormula(*stepped) > 0);
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    editor->form()->btn_DownLoad->click();
    QTRY_COMPARE(formulaRecordsOf(*m_fake).size(), 1);
    CFormulaTableSource source = tableSource();
    QVERIFY(m_controller->downloadFormulas(&source, 0));
    QTRY_COMPARE(formulaRecordsOf(*m_fake).size(), 2);
    const QList<QStringList> records = formulaRecordsOf(*m_fake);
    QVERIFY2(records.at(0).value(4).endsWith(QStringLiteral("==t1=5")), qPrintable(records.at(0).value(4)));
    QCOMPARE(records.at(1).value(4), records.at(0).value(4));
}

void tst_FormulaEditor::steppedZoneRangeSurvivesRoundTrips()
{
    // As the device element editor stores a stepped range from zone 1 to
    // zone 1: the end zone is the start zone.
    addFormulas(1, QStringLiteral("1|11:0:000001::000001::2|13:8:000001::000001::2"));
    const QStringList inputs = tableRows(QStringLiteral("select DevType, Zone0, DevNum0, Zone1, DevNum1, Step "
                                                        "from FormulaInItems_1"));
    const QStringList outputs = tableRows(QStringLiteral("select DevType, Zone0, DevNum0, Zone1, DevNum1, Step "
                                                         "from FormulaOutItems_1"));
    QCOMPARE(inputs, QStringList{QStringLiteral("11|000001||000001||2")});
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    for (int trip = 1; trip <= 3; ++trip) {
        editor->form()->btn_DownLoad->click();
        QTRY_COMPARE(formulaRecordsOf(*m_fake).size(), trip);
        uploadFromTheFake(editor, uploadOf(formulaRecordsOf(*m_fake).last()));
        QCOMPARE(tableRows(QStringLiteral("select DevType, Zone0, DevNum0, Zone1, DevNum1, Step from FormulaInItems_1")),
                 inputs);
        QCOMPARE(tableRows(QStringLiteral("select DevType, Zone0, DevNum0, Zone1, DevNum1, Step from FormulaOutItems_1")),
                 outputs);
    }
}

QTEST_MAIN(tst_FormulaEditor)
#include "tst_formulaeditor.moc"
