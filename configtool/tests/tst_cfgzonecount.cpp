/*
 * Sets the zone count through the dialog of a real main window and compares the places that hold
 * the result: the MaxZone attribute in the settings file, the count in CConfig and the rows of the
 * zone table. A test puts a project in place, has ZoneCountJourney open the dialog and type a
 * count, then leaves the dialog by a button or a key and looks at what changed. One test walks
 * through the ways of leaving and the limits of the count, the other asks for a count that would
 * cut off zones still in use. The database rows a window should show must be written before that
 * window is built.
 */
#include "BoxAnswers.h"
#include "CProjectSchema.h"
#include "CSysSetFile.h"
#include "NewProjectJourney.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"
#include "ZoneCountJourney.h"

#include <QDomDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The zone count set from the zones node's menu in the real window, in both
// series, with every way the dialog is left: the window lives on, the file
// holds what was typed, and the zone table shows that many zones.
using namespace WindowJourney;

class tst_CfgZoneCount : public QObject, private WindowTestProject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;

    // Reads the file from disk again at each call instead of asking CConfig, so a count that
    // changed only in memory is noticed. The text given for a file that does not load turns into 0
    // in toInt(), which fails the check for more than 5 zones.
    QString maxZoneInFile() const
    {
        QDomDocument document;
        if (!CSysSetFile::load(CSysSetFile::pathIn(m_window->project()->projectPath()), &document))
            return QStringLiteral("<unreadable>");
        return CSysSetFile::sharedSettings(document).attribute(QStringLiteral("MaxZone"));
    }

    void openProject(const QString &series)
    {
        // The Kor project and its device are laid down first and the window is built over them.
        // The other series needs the window first, because its project and controller are made
        // through the window's own steps.
        if (series == QLatin1String("Kor")) {
            makeLastProject();
            setDevice(1, 1, "000002", 1);
            m_window = std::make_unique<MainWindow>();
            QVERIFY(shown(*m_window, {1400, 900}));
            return;
        }
        writeConfig("Orvx");
        m_window = std::make_unique<MainWindow>();
        QVERIFY(shown(*m_window, {1400, 900}));
        QVERIFY(NewProjectJourney::newProject(*m_window, "orvx", "ws"));
        QVERIFY(NewProjectJourney::addController(*m_window, "Orvx Fire Control panel"));
    }

    // A missing or hidden table gives an empty list, which then fails the comparison of sizes. The
    // numbers come from the model, so rows scrolled out of view count too.
    QStringList zoneNumbersShown()
    {
        auto *zones = qobject_cast<QAbstractItemView *>(m_window->definitionView(10));
        QStringList numbers;
        if (!zones || !zones->isVisible())
            return numbers;
        for (int row = 0; row < zones->model()->rowCount(); ++row)
            numbers << zones->model()->index(row, 0).data().toString();
        return numbers;
    }

private slots:
    void init()
    {
        setUpFolder();
        // CGlobal is one object for the whole process, so a value left by an earlier row would
        // carry over into this one.
        CGlobal::instance()->passwordMatches = false;
    }

    void cleanup()
    {
        // The window is destroyed before the project it was opened on is taken down.
        m_window.reset();
        tearDown();
    }

    // Seven ways through the dialog for two series make fourteen rows. An empty warning means that
    // no box is expected, and stored says whether the typed count replaces the old one.
    void settingTheZoneCount_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("stored");
        for (const char *series : {"Kor", "Orvx"}) {
            const QString name = QString::fromLatin1(series);
            QTest::newRow(qPrintable(name + ", 5 taken by 确定")) << name << "5" << "确定" << "" << true;
            QTest::newRow(qPrintable(name + ", 5 taken by Return")) << name << "5" << "Return" << "" << true;
            QTest::newRow(qPrintable(name + ", 5 dropped by 退出")) << name << "5" << "退出" << "" << false;
            QTest::newRow(qPrintable(name + ", 5 dropped by Escape")) << name << "5" << "Escape" << "" << false;
            QTest::newRow(qPrintable(name + ", nothing typed, 确定"))
                << name << "" << "确定" << "请填写完整信息！" << false;
            QTest::newRow(qPrintable(name + ", 0 typed, 确定")) << name << "0" << "确定" << "数量不能小于1!" << false;
            // 2000 separates the series: Kor stops at 1000, so it warns and keeps the old count,
            // while for Orvx 2000 is the limit itself and is taken.
            QTest::newRow(qPrintable(name + ", 2000 typed, 确定"))
                << name << "2000" << "确定" << (name == "Kor" ? "数量不能大于1000!" : "") << (name != "Kor");
        }
    }

    // 设置分区 opens the dialog titled for setting; whatever ends it, the
    // window goes on, and only a count taken reaches SysSet.xml and the table.
    void settingTheZoneCount()
    {
        QFETCH(QString, series);
        QFETCH(QString, typed);
        QFETCH(QString, leave);
        QFETCH(QString, warning);
        QFETCH(bool, stored);
        openProject(series);
        const QString before = maxZoneInFile();
        // The typed 5 has to differ from the starting count, or a count taken and a count dropped
        // would look alike.
        QVERIFY(before.toInt() > 5);
        // The QPointer turns null when the dialog is deleted, which is how the end of the dialog
        // is seen further down.
        const QPointer<DelZoneDialog> dialog = ZoneCountJourney::typeZoneCount(*m_window, typed);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("设置分区: "));
        // The hint names the largest count the check takes.
        QCOMPARE(dialog->findChild<QLabel *>("label")->text(),
                 QString("*请输入1至%1").arg(series == "Kor" ? 1000 : 2000));
        auto *count = dialog->findChild<QLineEdit *>("cmbCount");
        // Armed before the dialog is left, because the box comes up in answer to that step. It
        // stays null when no warning is expected, and the block that checks the box is then
        // skipped.
        std::shared_ptr<BoxAnswers::Answer> box;
        if (!warning.isEmpty())
            box = BoxAnswers::answerNextBox(m_window.get(), "OK");
        if (leave == "Return" || leave == "Escape")
            QTest::keyClick(count, leave == "Return" ? Qt::Key_Return : Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(leave == "确定" ? "btnOK" : "pushButton"),
                              Qt::LeftButton);
        // A refused count leaves the dialog open, so the test still has to leave it through the
        // button that also serves the 退出 rows.
        if (box) {
            QTRY_VERIFY(box->shown);
            QCOMPARE(box->text, warning);
            QVERIFY(dialog && dialog->isVisible());
            QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        }
        QTRY_VERIFY(!dialog);
        QCOMPARE(maxZoneInFile(), stored ? typed : before);
        QCOMPARE(CConfig::instance()->m_nMaxZone, (stored ? typed : before).toInt());

        // The zones node shows what the project now holds.
        QVERIFY(clickNode(m_window->treeView(), child(*m_window, projectNode(*m_window), "分区")));
        const int zones = (stored ? typed : before).toInt();
        const QStringList numbers = zoneNumbersShown();
        QCOMPARE(numbers.size(), zones);
        QCOMPARE(numbers.value(1), QString("000002"));
        // The table has a row for each zone up to the count, but the map holds only zones with a
        // ZoneInfo row. With 9 such rows, a count of 5 gives 5 entries and a count of 2000 gives
        // 9.
        QCOMPARE(m_window->project()->zoneMap().size(), qMin(zones, value("select count(*) from ZoneInfo").toInt()));

        // Read again from its folder, the project keeps that count.
        const QString folder = m_window->project()->projectPath();
        // With the window gone, CConfig is loaded from the folder again, so the count compared
        // next comes from disk. The path is copied beforehand because it is reached through the
        // window.
        m_window.reset();
        CConfig::instance()->reload(folder);
        QCOMPARE(CConfig::instance()->m_nMaxZone, zones);
    }

    void aZoneInsideARangeIsInUse_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("used");
        QTest::newRow("a fire display showing zones 5 to 8")
            << QStringList{"update DeviceInfo set DeviceType = 10, config3 = '5', config4 = '8' where ControllerID = 1 "
                           "and LoopId = 1 and DevOneCode = 4"}
            << "个火灾显示盘";
        QTest::newRow("a bus key over zones 5 to 8")
            << QStringList{"insert into PanelInfo (ControllerID, PanelNo, PanelType) values (1, 1, 4)",
                           "insert into KeyInfo (ControllerID, PanelNo, KeyNo, KeyType, DeviceType, ZoneNo, EndZoneNo, "
                           "DeviceNumber, EndDeviceNumber, Description) values (1, 1, 1, 5, 12, '000005', '000008', "
                           "'', '', '')"}
            << "个按键";
        // The statements that create the formula tables of controller 1 go first, since the two
        // inserts after them need those tables.
        QTest::newRow("a formula item over zones 5 to 8")
            << (CProjectSchema::createFormulaTableStatements(1)
                + QStringList{"insert into FormulaInfo_1 (Id, ControllerId, Type, Level, Title) values (1, 1, 0, 1, 'F1')",
                              "insert into FormulaInItems_1 (ControllerId, FormulaId, DevType, State, Zone0, DevNum0, "
                           "Zone1, DevNum1, InIndex, Sequence) values (1, 1, 23, 1, '000005', '', '000008', '', 1, 1)"})
            << "条联动公式";
    }

    // 设置分区 ▸ 6 on a KorSeries project of zones 1 to 9 whose zones 5
    // to 8 are a range of one fire display, key or formula item: zones 7
    // and 8 are named as in use, zone 9 is not, and 否 keeps the count.
    void aZoneInsideARangeIsInUse()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, used);
        makeLastProject();
        QStringList rows{"delete from ZoneInfo"};
        // arg() pads the number to six digits, so zone 7 is stored as 000007.
        for (int zone = 1; zone <= 9; ++zone)
            rows << QString("insert into ZoneInfo (ZoneNo, Description) values ('%1', 'Hall %2')")
                        .arg(zone, 6, 10, QChar('0'))
                        .arg(zone);
        execute(rows + statements);
        m_window = std::make_unique<MainWindow>();
        QVERIFY(shown(*m_window, {1400, 900}));
        const int before = CConfig::instance()->m_nMaxZone;
        const QPointer<DelZoneDialog> dialog = ZoneCountJourney::typeZoneCount(*m_window, "6");
        QVERIFY(dialog);
        const auto asked = BoxAnswers::answerNextBox(m_window.get(), "否");
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        QTRY_VERIFY(asked->shown);
        // A count of 6 drops zones 7, 8 and 9, and the range 5 to 8 covers the first two. One
        // arg() fills both %1 places, giving for the key row 分区000007：1个按键 and the same for
        // 000008.
        const QString expected =
            QString("以下分区正在使用：\n分区000007：1%1\n分区000008：1%1\n").arg(used);
        // Only the start is compared, as more text may follow the list; the next check therefore
        // searches the whole text for zone 9.
        QVERIFY2(asked->text.startsWith(expected), qPrintable(asked->text));
        QVERIFY2(!asked->text.contains("000009"), qPrintable(asked->text));
        QVERIFY(dialog && dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(CConfig::instance()->m_nMaxZone, before);
    }
};

QTEST_MAIN(tst_CfgZoneCount)
#include "tst_cfgzonecount.moc"
