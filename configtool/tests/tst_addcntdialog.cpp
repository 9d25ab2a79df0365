/*
 * Drives the dialog that adds controllers and panels to a project, against a temporary copy of the
 * project database. A test puts rows into ControllerInfo or PanelInfo and sets limits in the
 * global CConfig before it opens the dialog, since the numbers, counts and names on offer depend
 * on both. Widgets are reached by object name, the signals sent by OK are collected in order by
 * Emitted, and refusals are read from the recording message sink. The database and CConfig outlive
 * a single test, so init puts them back before each test function and each data row.
 */
#include "Addcntdialog.h"
#include "CConfig.h"
#include "CEvent.h"
#include "CRecordingMessageSink.h"
#include "CTempAppFolder.h"
#include "WidgetTexts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// Runs on the default connection, the one initTestCase opens, because the query names no database.
// The failing statement is logged here, since the caller's QVERIFY would show only that the result
// was false.
bool run(const QString &statement)
{
    QSqlQuery query;
    const bool done = query.exec(statement);
    if (!done)
        qWarning() << statement << query.lastError().text();
    return done;
}

// Both ends are included: range(1, 3) gives 1, 2 and 3. A last below first gives an empty list.
QStringList range(int first, int last)
{
    QStringList texts;
    for (int i = first; i <= last; ++i)
        texts << QString::number(i);
    return texts;
}

// Searches at any depth by object name and type. Callers use the result without a check, so the
// warning is what names a widget that was renamed or changed its class.
template<typename T>
T *child(const Addcntdialog &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning() << "no" << name;
    return found;
}

// Every signal of the dialog, in order, with the request it carried.
struct Emitted
{
    // The lambdas hold this object's address and stay connected until the dialog is destroyed. An
    // Emitted must therefore not be copied or moved, and the dialog must send none of these
    // signals once it is gone.
    explicit Emitted(Addcntdialog &dialog)
    {
        QObject::connect(&dialog, &Addcntdialog::delZone, [this] { names << "delZone"; });
        QObject::connect(&dialog, &Addcntdialog::sendControllerEvent, [this](const QVariant &event) {
            names << "sendControllerEvent";
            requests << event.value<CEvent>();
        });
        QObject::connect(&dialog, &Addcntdialog::sendEvent, [this](const QVariant &event) {
            names << "sendEvent";
            requests << event.value<CEvent>();
        });
        QObject::connect(&dialog, &Addcntdialog::sendrefresh, [this] { names << "sendrefresh"; });
    }
    QStringList names;
    // Filled only by the two signals that carry a request, so its indexes do not match those of
    // names: OK for a controller gives four names and two requests.
    QList<CEvent> requests;
};

} // namespace

class TestAddcntDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void offersFreeNumbers_data();
    void offersFreeNumbers();
    void controllerCountsAndNames_data();
    void controllerCountsAndNames();
    void modelsOfTheSeries_data();
    void modelsOfTheSeries();
    void controllerRequest_data();
    void controllerRequest();
    void panelRequest();
    void refusedNames_data();
    void refusedNames();
    void noFreeNumberRefusesOk();
    void quitSendsNothing();

private:
    // Mode 0 adds controllers and is opened without caption or controller. The panel modes take
    // the number of the controller they add to, as text.
    std::unique_ptr<Addcntdialog> open(int mode, const QString &caption = QString(),
                                       const QString &controller = QString()) const;

    CTempAppFolder m_app;
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

void TestAddcntDialog::initTestCase()
{
    QVERIFY(m_app.isValid());
    // SQLite creates a missing file as an empty database, so a failed copy has to stop the run
    // here; otherwise it would show only later, as missing tables.
    QVERIFY(m_app.copyFromStaged(QStringLiteral("ZynFireSystem.db")));
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    database.setDatabaseName(m_app.filePath(QStringLiteral("ZynFireSystem.db")));
    QVERIFY(database.open());
    // Not waiting for the disk makes the many small deletes and inserts faster. A crash can cost
    // only the temporary copy.
    QVERIFY(run(QStringLiteral("pragma synchronous=off")));
}

void TestAddcntDialog::init()
{
    QVERIFY(run(QStringLiteral("delete from ControllerInfo")));
    QVERIFY(run(QStringLiteral("delete from PanelInfo")));
    CConfig *config = CConfig::instance();
    config->m_nControllerType = 250;
    // The empty name in the middle is there to be left out of the model box.
    config->m_strModelList = QStringList{QStringLiteral("K-2400"), QString(), QStringLiteral("K-1200")};
    config->m_strName = QStringLiteral("K-2400");
    // With the maximums at 0 the dialog falls back on its own limits. offersFreeNumbers_data
    // expects loops up to 9, hand-key panels up to 8, direct-control panels up to 4, and a single
    // display panel or network node.
    config->m_uchMaxLoop = 0;
    config->m_uchMaxHandKeyPanel = 0;
    config->m_uchMaxMulDevPanel = 0;
    config->m_uchMaxDisplayPanel = 0;
    config->m_uchMaxNetNode = 0;
    // Destroys the old sink before the new one is constructed. Assignment alone would do it the
    // other way round, with two sinks alive for a moment.
    m_sink.reset();
    m_sink = std::make_unique<CRecordingMessageSink>();
}

std::unique_ptr<Addcntdialog> TestAddcntDialog::open(int mode, const QString &caption,
                                                     const QString &controller) const
{
    return std::make_unique<Addcntdialog>(nullptr, mode, caption, controller, nullptr);
}

void TestAddcntDialog::offersFreeNumbers_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("counts");

    // PanelInfo rows: controller 2's loops 1 and 2, and controller 3's loop 5.
    const QString loops = "(2, 1, 6), (2, 2, 6), (3, 5, 6)";
    // Loops 1 and 2 of controller 2 are taken, so 3 to 9 remain: seven numbers, hence counts 1 to
    // 7. Loop 5 stays on offer because it belongs to controller 3.
    QTest::newRow("loops, default maximum") << 4 << loops << 0 << "添加回路：" << "回路号:" << "回路"
                                            << QStringList{"3", "4", "5", "6", "7", "8", "9"} << range(1, 7);
    // The configured maximum is itself not offered: with 5, only 3 and 4 remain, although loop 5
    // is free on controller 2.
    QTest::newRow("loops, maximum 5") << 4 << loops << 5 << "添加回路：" << "回路号:" << "回路"
                                      << QStringList{"3", "4"} << range(1, 2);
    // Only rows of the mode's own panel type take up numbers. The type 3 row removes 4, while the
    // type 6 row, a loop, leaves 2 free.
    QTest::newRow("hand-key panels") << 3 << "(2, 4, 3), (2, 2, 6)" << 0 << "添加手动盘：" << "手动盘号:" << "手动盘"
                                     << QStringList{"1", "2", "3", "5", "6", "7", "8"} << range(1, 7);
    QTest::newRow("direct-control panels") << 6 << "(2, 1, 11)" << 0 << "添加直控盘：" << "直控盘号:" << "直控盘"
                                           << QStringList{"2", "3", "4"} << range(1, 3);
    QTest::newRow("display panels, none yet") << 7 << "" << 0 << "添加显示盘：" << "显示盘号:" << "显示盘"
                                              << QStringList{"1"} << QStringList{"1"};
    QTest::newRow("display panel 1 present") << 7 << "(2, 1, 12)" << 0 << "添加显示盘：" << "显示盘号:" << "显示盘"
                                             << QStringList{} << QStringList{};
    QTest::newRow("network nodes") << 8 << "(3, 1, 7)" << 0 << "添加网络节点：" << "节点号:" << "网络节点"
                                   << QStringList{"1"} << QStringList{"1"};
    // A mode without a panel kind still opens, with empty texts and empty lists.
    QTest::newRow("mode without a kind") << 5 << loops << 0 << "" << "" << "" << QStringList{} << QStringList{};
}

void TestAddcntDialog::offersFreeNumbers()
{
    QFETCH(int, mode);
    QFETCH(QString, rows);
    QFETCH(int, maximum);
    QFETCH(QString, title);
    QFETCH(QString, label);
    QFETCH(QString, name);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, counts);
    if (!rows.isEmpty())
        QVERIFY(run("insert into PanelInfo (ControllerID, PanelNo, PanelType) values " + rows));
    CConfig::instance()->m_uchMaxLoop = quint8(maximum);
    // The caption is the same for all modes, so the differing titles and names expected must come
    // from the mode and not from the caption.
    auto dialog = open(mode, QStringLiteral("回路"), QStringLiteral("2"));
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(child<QLabel>(*dialog, "labId")->text(), label);
    QCOMPARE(child<QLineEdit>(*dialog, "editName")->text(), name);
    QCOMPARE(itemTexts(child<QComboBox>(*dialog, "cmbID")), numbers);
    QCOMPARE(itemTexts(child<QComboBox>(*dialog, "cmbCount")), counts);
    QVERIFY(child<QComboBox>(*dialog, "cmbType")->isHidden());
    QCOMPARE(dialog->size(), QSize(389, 360));
}

void TestAddcntDialog::controllerCountsAndNames_data()
{
    QTest::addColumn<QString>("controllers");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("firstNumbers");
    QTest::addColumn<int>("numberCount");
    QTest::addColumn<int>("lastCount");
    QTest::addColumn<QString>("name");

    // The highest count is one less than the free numbers from the chosen one upwards: 1 to 250
    // are 250 numbers, so 249.
    QTest::newRow("empty project") << "" << "1" << QStringList{"1", "2", "3", "4"} << 250 << 249 << "1-K-2400";
    QTest::newRow("controllers 1 and 5, first free") << "(1), (5)" << "2" << QStringList{"2", "3", "4", "6"} << 248
                                                     << 247 << "2-K-2400";
    // From 6 to 250 there are 245 free numbers, which gives 244. The free numbers 2 to 4 lie below
    // the choice and do not count.
    QTest::newRow("controllers 1 and 5, after them") << "(1), (5)" << "6" << QStringList{"2", "3", "4", "6"} << 248
                                                     << 244 << "6-K-2400";
    // Only one number is left from 250 upwards, and the count stays at 1 instead of dropping to 0.
    QTest::newRow("the last number") << "(1)" << "250" << QStringList{"2", "3", "4", "5"} << 249 << 1
                                     << "250-K-2400";
}

void TestAddcntDialog::controllerCountsAndNames()
{
    QFETCH(QString, controllers);
    QFETCH(QString, select);
    QFETCH(QStringList, firstNumbers);
    QFETCH(int, numberCount);
    QFETCH(int, lastCount);
    QFETCH(QString, name);
    if (!controllers.isEmpty())
        QVERIFY(run("insert into ControllerInfo (ControllerID) values " + controllers));
    auto dialog = open(0);
    auto *numbers = child<QComboBox>(*dialog, "cmbID");
    QCOMPARE(dialog->windowTitle(), QStringLiteral("添加控制器："));
    QCOMPARE(itemTexts(numbers).mid(0, 4), firstNumbers);
    QCOMPARE(numbers->count(), numberCount);
    // The choice refills the counts, the name and the nine-digit number, so these are read after
    // it. Choosing 6 must give 000000006.
    numbers->setCurrentText(select);
    QCOMPARE(itemTexts(child<QComboBox>(*dialog, "cmbCount")), range(1, lastCount));
    QCOMPARE(child<QLineEdit>(*dialog, "editName")->text(), name);
    QCOMPARE(child<QLineEdit>(*dialog, "editNumber")->text(), select.rightJustified(9, QLatin1Char('0')));
}

void TestAddcntDialog::modelsOfTheSeries_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("models");

    // This family ignores the configured model list: K-2400 is set but must not appear.
    QTest::newRow("Orvx fixed entries") << 240 << QStringList{"K-2400"}
                                        << QStringList{"Orvx Fire Control panel", "Repeater Control panel"};
    QTest::newRow("KorSeries non-empty names") << 250 << QStringList{"A", "", "B"} << QStringList{"A", "B"};
    // With no model configured the box still gets one entry, equal to the m_strName that init
    // sets.
    QTest::newRow("KorSeries without names") << 250 << QStringList{} << QStringList{"K-2400"};
}

void TestAddcntDialog::modelsOfTheSeries()
{
    QFETCH(int, family);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, models);
    CConfig::instance()->m_nControllerType = family;
    CConfig::instance()->m_strModelList = settings;
    auto dialog = open(0);
    QCOMPARE(itemTexts(child<QComboBox>(*dialog, "cmbType")), models);
    QCOMPARE(child<QLineEdit>(*dialog, "editName")->text(), "1-" + models.first());
}

void TestAddcntDialog::controllerRequest_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("text3");

    // 2 lies below the existing controller 5, so the third text is the word insert. 6 lies above
    // the last controller, and there the text is the number itself.
    QTest::newRow("before controller 5") << "2" << "3" << "insert";
    QTest::newRow("after controller 5") << "6" << "1" << "6";
}

void TestAddcntDialog::controllerRequest()
{
    QFETCH(QString, select);
    QFETCH(QString, count);
    QFETCH(QString, text3);
    QVERIFY(run(QStringLiteral("insert into ControllerInfo (ControllerID) values (1), (5)")));
    auto dialog = open(0);
    // Connected before the choices are made, so a signal sent by a mere choice would show up as an
    // extra name.
    Emitted emitted(*dialog);
    child<QComboBox>(*dialog, "cmbID")->setCurrentText(select);
    child<QComboBox>(*dialog, "cmbType")->setCurrentText(QStringLiteral("K-1200"));
    child<QComboBox>(*dialog, "cmbCount")->setCurrentText(count);
    // Emptied just before the click, so the final check proves that OK itself stores the chosen
    // model.
    CConfig::instance()->m_strName.clear();
    child<QPushButton>(*dialog, "btnOK")->click();
    QCOMPARE(emitted.names, (QStringList{"delZone", "sendControllerEvent", "sendEvent", "sendrefresh"}));
    QVERIFY(m_sink->messages().isEmpty());
    // sendControllerEvent and sendEvent must carry the same request, so both are held to one set
    // of values.
    for (const CEvent &request : emitted.requests) {
        QCOMPARE(request.m_nCommand, 2);
        QCOMPARE(request.m_nIoKey, 1);
        QCOMPARE(int(request.m_uchControllerId), select.toInt());
        QCOMPARE(int(request.m_uchAddress), select.toInt());
        QCOMPARE(int(request.m_uchKind), 0);
        QCOMPARE(request.m_nCount, count.toInt());
        QCOMPARE(request.m_strText1, select + "-K-1200");
        QCOMPARE(request.m_strText2, QStringLiteral("K-1200"));
        QCOMPARE(request.m_strText3, text3);
    }
    QCOMPARE(CConfig::instance()->m_strName, QStringLiteral("K-1200"));
}

void TestAddcntDialog::panelRequest()
{
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType) values (3, 1, 6)")));
    auto dialog = open(4, QStringLiteral("回路"), QStringLiteral("3"));
    Emitted emitted(*dialog);
    child<QComboBox>(*dialog, "cmbID")->setCurrentText(QStringLiteral("4"));
    child<QComboBox>(*dialog, "cmbCount")->setCurrentText(QStringLiteral("2"));
    child<QPushButton>(*dialog, "btnOK")->click();
    QCOMPARE(emitted.names, (QStringList{"sendEvent", "sendrefresh"}));
    const CEvent request = emitted.requests.first();
    // For a panel these two differ: 3 is the controller it is added to and 4 the first new panel
    // number. For a controller both hold its own number.
    QCOMPARE(int(request.m_uchControllerId), 3);
    QCOMPARE(int(request.m_uchAddress), 4);
    QCOMPARE(int(request.m_uchKind), 4);
    QCOMPARE(request.m_nIoKey, 1);
    QCOMPARE(request.m_nCount, 2);
    QCOMPARE(request.m_strText1, QStringLiteral("回路"));
    QCOMPARE(request.m_strText2, QStringLiteral("回路"));
    QCOMPARE(request.m_strText3, QStringLiteral("4"));
}

void TestAddcntDialog::refusedNames_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("message");

    const QString forbidden = QStringLiteral("不能包括`~!@#$%^&*()|{}:;\"',?/");
    QTest::newRow("parenthesis in the model") << "K(2400)" << forbidden;
    QTest::newRow("ampersand") << "K&2400" << forbidden;
    QTest::newRow("dollar") << "K$" << forbidden;
    QTest::newRow("at sign") << "K@net" << forbidden;
    QTest::newRow("slash") << "K/2" << forbidden;
    // The default name is "1-" and the model, so this is 2 + 18 × 2 + 1 = 39 bytes at two bytes a
    // Chinese character, and the ampersand is what gets refused. At three bytes each it would be
    // 57 and the length message would come instead.
    QTest::newRow("within 40 bytes, ampersand") << QString(18, QChar(0x4E2D)) + "&" << forbidden;
    // 2 + 20 × 2 = 42 bytes.
    QTest::newRow("over 40 bytes") << QString(20, QChar(0x4E2D)) << "名称不能超过40个字符!";
    // The length is tested first, and only its message appears when both rules are broken.
    QTest::newRow("over 40 bytes and forbidden") << QString(20, QChar(0x4E2D)) + "&" << "名称不能超过40个字符!";
}

void TestAddcntDialog::refusedNames()
{
    QFETCH(QString, model);
    QFETCH(QString, message);
    CConfig::instance()->m_strModelList = QStringList{model};
    auto dialog = open(0);
    Emitted emitted(*dialog);
    // A dialog that was never shown is not visible, so without this the last check would fail
    // whatever OK did.
    dialog->show();
    child<QPushButton>(*dialog, "btnOK")->click();
    QVERIFY(emitted.names.isEmpty());
    QCOMPARE(m_sink->texts(), QStringList{message});
    QCOMPARE(m_sink->messages().first().title, QStringLiteral("提示"));
    QVERIFY(dialog->isVisible());
}

// Every display panel number in use: nothing to add, and OK sends no number 0.
void TestAddcntDialog::noFreeNumberRefusesOk()
{
    // Type 12 is the display panel, and number 1 is the only one a controller can have.
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType) values (2, 1, 12)")));
    auto dialog = open(7, QStringLiteral("显示盘"), QStringLiteral("2"));
    Emitted emitted(*dialog);
    auto *ok = child<QPushButton>(*dialog, "btnOK");
    QVERIFY(!ok->isEnabled());
    // click() does nothing on a disabled button, so the slot is called by name to check that it
    // refuses by itself as well.
    QMetaObject::invokeMethod(dialog.get(), "on_btnOK_clicked");
    QVERIFY(emitted.names.isEmpty());
}

void TestAddcntDialog::quitSendsNothing()
{
    auto dialog = open(0);
    Emitted emitted(*dialog);
    // Shown first, or the check for a closed dialog would hold even without the click.
    dialog->show();
    child<QPushButton>(*dialog, "btnQuit")->click();
    QVERIFY(!dialog->isVisible());
    QVERIFY(emitted.names.isEmpty());
}

// Widgets need the QApplication this creates. The class with Q_OBJECT is defined in this source
// file, so its moc output has to be included here too.
QTEST_MAIN(TestAddcntDialog)
#include "tst_addcntdialog.moc"
