// The controller edit dialog on a project copied from the template: what it
// refuses, a rename, a renumber carried into every table, the formula tables
// and the start-up picture, and a renumber that fails and leaves all as it was.
#include "CGlobal.h"
#include "CProjectSchema.h"
#include "CRecordingMessageSink.h"
#include "DialogModifyController.h"
#include "ZoneTestProject.h"
#include "setControllerBackGroud.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// ControllerInfo has to stay first: init() skips it with mid(1) because its rows need a name and
// are inserted separately. The other tables get rows that hold nothing but the controller number.
const QStringList numberedTables{"ControllerInfo", "DeviceInfo", "GroupInfo", "KeyInfo",
                                 "LightKeyInfo",   "LoopInfo",   "PanelInfo", "RecordInfo"};
const QString forbiddenMessage = QStringLiteral("不能包括`~!@#$%^&*()|{}:;\"',?/");

} // namespace

// Each test edits controller 3, named A3, through an open dialog. Controller 5, named B5, supplies
// the taken number and name, and its rows must stay as they are. Inputs go in through type() and
// clickOk(); results are read from the message sink, the two signal spies, the tables and the
// picture files.
class TestControllerEditDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fillsFromTheSelectedController_data();
    void fillsFromTheSelectedController();
    void refusals_data();
    void refusals();
    void idFieldTakesThreeDigitsOnly();
    void sameNumberRenamesOnly_data();
    void sameNumberRenamesOnly();
    void renumberMovesEveryTableAndThePicture_data();
    void renumberMovesEveryTableAndThePicture();
    void failedRenumberRollsBack_data();
    void failedRenumberRollsBack();
    void secondRenumberInTheSameDialogIsRefused();

private:
    void openDialog();
    void type(const QString &id, const QString &name);
    void clickOk();
    static int rowsOf(const QString &table, int controllerId);
    // The path comes from the picture class itself, so the tests keep no naming rule of their own.
    QString picturePath(int controllerId) const
    {
        return setControllerBackGroud::pictureFile(m_project->folder(), controllerId);
    }
    static bool writeFile(const QString &path, const QByteArray &bytes);
    static QByteArray readFile(const QString &path);

    std::unique_ptr<ZoneTestProject> m_project;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    std::unique_ptr<QStandardItemModel> m_tree;
    std::unique_ptr<DialogModifyController> m_dialog;
    // Records the old number, the new number and the name. The new number is 0 when the controller
    // was merely renamed.
    std::unique_ptr<QSignalSpy> m_info;
    // Records the index of the edited tree item and its new label.
    std::unique_ptr<QSignalSpy> m_item;
};

void TestControllerEditDialog::init()
{
    m_project = std::make_unique<ZoneTestProject>();
    QVERIFY(m_project->open());
    for (const QString &statement :
         {QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (3, 'A3')"),
          QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (5, 'B5')")})
        QVERIFY(ZoneTestProject::run(statement));
    for (const QString &table : numberedTables.mid(1)) {
        // Controller 3 gets two rows in each table and controller 5 gets one. After a move from 3
        // to 7 the counts must read 0 for 3, 2 for 7 and still 1 for 5, so rows lost or taken from
        // the wrong controller show up.
        for (int id : {3, 3, 5})
            QVERIFY(ZoneTestProject::run(QStringLiteral("insert into %1 (ControllerID) values (%2)").arg(table).arg(id)));
    }
    for (int id : {3, 5})
        QVERIFY(CProjectSchema::createFormulaTables(QSqlDatabase::database(), id));
    // One formula and one input item give the formula tables some content, so a renumber that made
    // empty tables for the new number would be noticed.
    QVERIFY(ZoneTestProject::run("insert into FormulaInfo_3 (ControllerId, Type, Level) values (3, 1, 1)"));
    QVERIFY(ZoneTestProject::run("insert into FormulaInItems_3 (ControllerId, FormulaId) values (3, 1)"));
    // Set before the dialog is opened, because the dialog takes the number it edits from this
    // selection.
    CGlobal::instance()->setSelectedControllerId(3);
    m_sink = std::make_unique<CRecordingMessageSink>();
    m_tree = std::make_unique<QStandardItemModel>();
    m_tree->appendRow(new QStandardItem(QStringLiteral("3-A3")));
    openDialog();
}

void TestControllerEditDialog::cleanup()
{
    // Taken down in reverse order of use: the spies watch the dialog, the dialog was given an
    // index into the tree model, and the project, whose folder and database the dialog works on,
    // goes last.
    m_item.reset();
    m_info.reset();
    m_dialog.reset();
    m_tree.reset();
    m_sink.reset();
    CGlobal::instance()->setSelectedControllerId(0);
    m_project.reset();
}

void TestControllerEditDialog::openDialog()
{
    // There is no parent widget, so the unique_ptr is the dialog's one owner.
    m_dialog = std::make_unique<DialogModifyController>(nullptr, m_project->folder());
    m_dialog->setControllerInfo(m_tree->index(0, 0), QStringLiteral("3-A3"));
    // The spies are attached after the dialog is filled, so their counts cover what a test does
    // itself.
    m_info = std::make_unique<QSignalSpy>(m_dialog.get(), &DialogModifyController::sendModifyControllerInfo);
    m_item = std::make_unique<QSignalSpy>(m_dialog.get(), &DialogModifyController::sendModifyControllerTreeItem);
}

// setText() does not run a field's validator, so values such as "000" or "251" get as far as the
// dialog's own checks.
void TestControllerEditDialog::type(const QString &id, const QString &name)
{
    m_dialog->findChild<QLineEdit *>("lineId")->setText(id);
    m_dialog->findChild<QLineEdit *>("lineName")->setText(name);
}

// The click is handled before mouseClick() returns, so messages, signals and tables can be checked
// straight after it.
void TestControllerEditDialog::clickOk()
{
    QTest::mouseClick(m_dialog->findChild<QPushButton *>("OKButton"), Qt::LeftButton);
}

int TestControllerEditDialog::rowsOf(const QString &table, int controllerId)
{
    return ZoneTestProject::text(QStringLiteral("select count(*) from %1 where ControllerID = %2").arg(table).arg(controllerId))
        .toInt();
}

bool TestControllerEditDialog::writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile does not create missing folders, so the picture's folder is made first. The result is
    // true when all bytes were written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray TestControllerEditDialog::readFile(const QString &path)
{
    // A missing file reads as empty, which cannot be mistaken for the picture text the tests
    // compare with.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestControllerEditDialog::fillsFromTheSelectedController_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");

    // The 9 differs from the selected controller 3 on purpose, to show that the label supplies the
    // name and not the number.
    QTest::newRow("number-name") << "9-Main hall" << "Main hall";
    // The label is split at its first dash; later ones belong to the name.
    QTest::newRow("dash inside the name") << "3-East-wing" << "East-wing";
    QTest::newRow("no dash") << "Lobby" << "Lobby";
}

void TestControllerEditDialog::fillsFromTheSelectedController()
{
    QFETCH(QString, label);
    QFETCH(QString, name);
    m_dialog->setControllerInfo(m_tree->index(0, 0), label);
    // The number is the selected controller's, whatever the label says.
    QCOMPARE(m_dialog->findChild<QLineEdit *>("lineId")->text(), QStringLiteral("3"));
    QCOMPARE(m_dialog->findChild<QLineEdit *>("lineName")->text(), name);
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("修改控制器"));
}

void TestControllerEditDialog::refusals_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    // Two rules are broken at once, and the length message is expected, which fixes the order of
    // the checks. The limit counts characters, not bytes: 41 is one too many, while 40 of the same
    // character are accepted as a rename.
    QTest::newRow("41 characters before an empty number") << "" << QString(41, QChar(0x697c)) << "控制器名称不能超过40个字符!";
    QTest::newRow("empty name") << "3" << "" << "控制器名称和控制器ID不能为空!";
    QTest::newRow("empty number") << "" << "A3" << "控制器名称和控制器ID不能为空!";
    QTest::newRow("251") << "251" << "A3" << "控制器ID不能大于250!";
    QTest::newRow("0 is no controller") << "0" << "A3" << "控制器ID不能小于1!";
    QTest::newRow("000") << "000" << "A3" << "控制器ID不能小于1!";
    QTest::newRow("apostrophe") << "3" << "O'Neil" << forbiddenMessage;
    QTest::newRow("quotation mark") << "3" << "a\"b" << forbiddenMessage;
    QTest::newRow("command separator &") << "7" << "a&b" << forbiddenMessage;
    QTest::newRow("command separator @") << "3" << "a@" << forbiddenMessage;
    QTest::newRow("slash") << "3" << "a/b" << forbiddenMessage;
    // The number 5 is refused although the name is the controller's own. The reverse case follows:
    // number 3 is its own, but the name belongs to controller 5.
    QTest::newRow("another controller's number") << "5" << "A3" << "控制器ID已经存在，请更换ID!";
    QTest::newRow("another controller's name") << "3" << "B5" << "控制器名称已经存在，请更换控制器名称!";
    // The number 7 is free, so the name must be checked for a renumber as well as for a rename.
    QTest::newRow("another's name with a new number") << "7" << "B5" << "控制器名称已经存在，请更换控制器名称!";
}

// Each input is tried twice, first through checkInput() and then through the button. Both must
// give the same single message, and the click must not send a signal or change the tables.
void TestControllerEditDialog::refusals()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, message);
    type(id, name);
    QVERIFY(!m_dialog->checkInput());
    // Comparing the whole list means that one message appears, even where the input breaks more
    // than one rule.
    QCOMPARE(m_sink->texts(), QStringList{message});
    QCOMPARE(m_sink->messages().first().title, QStringLiteral("提示"));
    m_sink->clear();
    clickOk();
    QCOMPARE(m_sink->texts(), QStringList{message});
    QCOMPARE(m_info->count(), 0);
    QCOMPARE(m_item->count(), 0);
    QCOMPARE(ZoneTestProject::text("select ControllerName from ControllerInfo where ControllerID = 3"), QStringLiteral("A3"));
    QCOMPARE(rowsOf("DeviceInfo", 3), 2);
    // The inputs stay as typed.
    QCOMPARE(m_dialog->findChild<QLineEdit *>("lineName")->text(), name);
}

void TestControllerEditDialog::idFieldTakesThreeDigitsOnly()
{
    auto *line = m_dialog->findChild<QLineEdit *>("lineId");
    line->clear();
    // The letters and the dash are dropped, leaving 1, 2 and 4. The 5 would be a fourth digit and
    // is dropped as well.
    QTest::keyClicks(line, "1a2-b45");
    QCOMPARE(line->text(), QStringLiteral("124"));
}

void TestControllerEditDialog::sameNumberRenamesOnly_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");

    QTest::newRow("new name") << "3" << "主机房";
    QTest::newRow("40 characters") << "3" << QString(40, QChar(0x697c));
    // The controller's own name must not count as taken.
    QTest::newRow("name kept") << "3" << "A3";
    QTest::newRow("leading zero is the same number") << "03" << "Hall";
}

void TestControllerEditDialog::sameNumberRenamesOnly()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    type(id, name);
    clickOk();
    // A plain rename reports success without asking for a restart, unlike a renumber.
    QCOMPARE(m_sink->texts(), QStringList{"控制器修改成功!"});
    QCOMPARE(ZoneTestProject::text("select ControllerName from ControllerInfo where ControllerID = 3"), name);
    QCOMPARE(rowsOf("DeviceInfo", 3), 2);
    QVERIFY(CProjectSchema::tableExists(QSqlDatabase::database(), "FormulaInfo_3"));
    QCOMPARE(m_info->count(), 1);
    // The 0 says that the number stays. For the input "03" the old number is still reported as 3,
    // since numbers are compared by value and not as text.
    QCOMPARE(m_info->first(), (QVariantList{3, 0, name}));
    QCOMPARE(m_item->count(), 1);
    QCOMPARE(m_item->first().at(0).value<QModelIndex>(), m_tree->index(0, 0));
    QCOMPARE(m_item->first().at(1).toString(), "3-" + name);
    QVERIFY(m_dialog->findChild<QLineEdit *>("lineId"));
}

void TestControllerEditDialog::renumberMovesEveryTableAndThePicture_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("newId");
    QTest::addColumn<bool>("stalePicture");

    QTest::newRow("3 to 7") << "7" << 7 << false;
    // 250 is the highest number the dialog accepts; 251 is among the refusals.
    QTest::newRow("3 to 250") << "250" << 250 << false;
    QTest::newRow("007 is 7") << "007" << 7 << false;
    QTest::newRow("a stale picture of 7 is replaced") << "7" << 7 << true;
}

void TestControllerEditDialog::renumberMovesEveryTableAndThePicture()
{
    QFETCH(QString, id);
    QFETCH(int, newId);
    QFETCH(bool, stalePicture);
    QVERIFY(writeFile(picturePath(3), "picture of 3"));
    // A file already lying at the target path must not stop the move or survive it.
    if (stalePicture)
        QVERIFY(writeFile(picturePath(newId), "left by a deleted controller"));
    type(id, "Hall");
    clickOk();
    QCOMPARE(m_sink->texts(), QStringList{"控制器修改成功! 请重启配置管理工具!"});
    for (const QString &table : numberedTables) {
        QCOMPARE(rowsOf(table, 3), 0);
        // ControllerInfo holds one row per controller; the other tables had two rows for
        // controller 3.
        QCOMPARE(rowsOf(table, newId), table == QLatin1String("ControllerInfo") ? 1 : 2);
        QCOMPARE(rowsOf(table, 5), 1);
    }
    QCOMPARE(ZoneTestProject::text(QString("select ControllerName from ControllerInfo where ControllerID = %1").arg(newId)),
             QStringLiteral("Hall"));
    const QSqlDatabase database = QSqlDatabase::database();
    for (const QString &table : CProjectSchema::formulaTableNames(newId))
        QVERIFY2(CProjectSchema::tableExists(database, table), qPrintable(table));
    for (const QString &table : CProjectSchema::formulaTableNames(3))
        QVERIFY2(!CProjectSchema::tableExists(database, table), qPrintable(table));
    // The number occurs both in the table's name and in its ControllerId column, and both have to
    // change: FormulaInfo_3 with 3 becomes FormulaInfo_7 with 7.
    QCOMPARE(ZoneTestProject::text(QString("select ControllerId from FormulaInfo_%1").arg(newId)), QString::number(newId));
    QCOMPARE(ZoneTestProject::text(QString("select count(*) from FormulaInItems_%1").arg(newId)), QStringLiteral("1"));
    // The picture is moved, not copied, so nothing stays behind under the old number.
    QVERIFY(!QFile::exists(picturePath(3)));
    QCOMPARE(readFile(picturePath(newId)), QByteArray("picture of 3"));
    // The tree item keeps the number it was loaded with; the project moves the controller.
    QCOMPARE(m_item->count(), 1);
    QCOMPARE(m_item->first().at(1).toString(), QStringLiteral("3-Hall"));
    QCOMPARE(m_info->count(), 1);
    QCOMPARE(m_info->first(), (QVariantList{3, newId, QStringLiteral("Hall")}));
}

void TestControllerEditDialog::failedRenumberRollsBack_data()
{
    QTest::addColumn<QString>("breakage");

    // Both cases leave the input valid, since 7 and "Hall" are free. The failure therefore comes
    // during the renumber itself, when other tables may already have been changed.
    QTest::newRow("formula tables of the new number exist") << "create table FormulaInfo_7 (Id integer)";
    QTest::newRow("a numbered table is missing") << "drop table RecordInfo";
}

void TestControllerEditDialog::failedRenumberRollsBack()
{
    QFETCH(QString, breakage);
    QVERIFY(ZoneTestProject::run(breakage));
    QVERIFY(writeFile(picturePath(3), "picture of 3"));
    type("7", "Hall");
    clickOk();
    QCOMPARE(m_sink->texts(), QStringList{"控制器ID修改失败，所有修改已撤销!"});
    QCOMPARE(ZoneTestProject::text("select ControllerName from ControllerInfo where ControllerID = 3"), QStringLiteral("A3"));
    for (const QString &table : numberedTables) {
        // One of the cases drops RecordInfo, so a table is counted only if it is there.
        if (CProjectSchema::tableExists(QSqlDatabase::database(), table))
            QCOMPARE(rowsOf(table, 7), 0);
    }
    QCOMPARE(rowsOf("DeviceInfo", 3), 2);
    QCOMPARE(rowsOf("PanelInfo", 3), 2);
    for (const QString &table : CProjectSchema::formulaTableNames(3))
        QVERIFY2(CProjectSchema::tableExists(QSqlDatabase::database(), table), qPrintable(table));
    QCOMPARE(ZoneTestProject::text("select ControllerId from FormulaInfo_3"), QStringLiteral("3"));
    // The database rollback does not cover files, so the picture is checked on its own: still
    // under 3, and none under 7.
    QCOMPARE(readFile(picturePath(3)), QByteArray("picture of 3"));
    QVERIFY(!QFile::exists(picturePath(7)));
    // Tree and project hear of a change through these signals, so a failed renumber must send
    // neither.
    QCOMPARE(m_info->count(), 0);
    QCOMPARE(m_item->count(), 0);
}

void TestControllerEditDialog::secondRenumberInTheSameDialogIsRefused()
{
    type("7", "Hall");
    clickOk();
    m_sink->clear();
    // The fields still read 7, and the first click made 7 a number in use, so the same input is
    // now refused. The count of 1 below comes from the first click.
    clickOk();
    QCOMPARE(m_sink->texts(), QStringList{"控制器ID已经存在，请更换ID!"});
    QCOMPARE(m_info->count(), 1);
}

QTEST_MAIN(TestControllerEditDialog)
#include "tst_ctrleditdialog.moc"
