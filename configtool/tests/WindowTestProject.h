#pragma once

// The main window's test project: a temporary application folder whose last
// project P1 is a copy of the template with controllers 1 (A) and 2 (B),
// loop 1 of ten devices each, and the fake controller on the UDP link's
// fixed ports (the heartbeat goes to loopback through Config.ini).
#include "CConfig.h"
#include "CEvent.h"
#include "CFakeController.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CManager.h"
#include "CManagerController.h"
#include "CManagerDevice.h"
#include "CPanelView.h"
#include "ControllerTypeInfo.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"
#include "MainWindow.h"
#include "QProject.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QSplitter>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

#include <memory>

class WindowTestProject
{
public:
    std::unique_ptr<CTemplateProjectFixture> m_fixture;
    CTempAppFolder *m_app = nullptr; // the fixture's application folder
    std::unique_ptr<CFakeController> m_fake;

    QString databasePath() const { return m_app->filePath("Projects/P1/ZynFireSystem.db"); }

    // Runs statements on the project database before the window opens it,
    // in one transaction.
    void execute(const QStringList &statements)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
            db.setDatabaseName(databasePath());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("begin"));
            for (const QString &statement : statements)
                QVERIFY2(query.exec(statement), qPrintable(statement));
            QVERIFY(query.exec("commit"));
            db.close();
        }
        QSqlDatabase::removeDatabase("setup");
    }

    // The first value of the statement's first row in the open project.
    static QString value(const QString &statement)
    {
        QSqlQuery query(statement);
        return query.next() ? query.value(0).toString() : QStringLiteral("<no row>");
    }

    void setDevice(int controller, int code, const QString &zone, int local)
    {
        execute({QString("update DeviceInfo set ZoneNo='%1', ZoneLocalNo=%2 where ControllerID=%3 and "
                         "LoopId=1 and DevOneCode=%4")
                     .arg(zone)
                     .arg(local)
                     .arg(controller)
                     .arg(code)});
    }

    // Controller 1 a KorSeries model with bus-control panel 1 of sixteen
    // keys, key 1 over zones 1 to 5 when asked, and device 5 of loop 1 a fire
    // display over zones 2 to 6.
    static QStringList korPanelRows(bool keyOneDefined)
    {
        QStringList rows{"update ControllerInfo set Description = 'JB-QB-ZYNR1200火灾报警控制器' where ControllerID = 1",
                         "insert into PanelInfo (ControllerID, PanelNo, PanelType) values (1, 1, 4)",
                         "update DeviceInfo set DeviceType = 10, config3 = '2', config4 = '6' where ControllerID = 1 "
                         "and LoopId = 1 and DevOneCode = 5"};
        for (int key = 1; key <= 16; ++key) {
            const bool defined = keyOneDefined && key == 1;
            rows << QString("insert into KeyInfo (ControllerID, PanelNo, KeyNo, KeyType, DeviceType, ZoneNo, "
                            "EndZoneNo, DeviceNumber, EndDeviceNumber, Description) "
                            "values (1, 1, %1, %2, %3, %4, %5, '', '', '')")
                        .arg(key)
                        .arg(defined ? 5 : 0)
                        .arg(defined ? 12 : 0)
                        .arg(defined ? "'000001'" : "''")
                        .arg(defined ? "'000005'" : "''");
        }
        return rows;
    }

    static bool connectedOnce(MainWindow &window, QObject *controller)
    {
        const bool first = QObject::disconnect(&window, SIGNAL(sendEvent(QVariant)), controller,
                                               SLOT(receiveEvent(QVariant)));
        const bool second = QObject::disconnect(&window, SIGNAL(sendEvent(QVariant)), controller,
                                                SLOT(receiveEvent(QVariant)));
        return first && !second;
    }

    void writeConfig(const QString &series, const QString &password = QString())
    {
        QSettings settings(m_app->filePath("Config.ini"), QSettings::IniFormat);
        settings.setIniCodec("GBK");
        settings.setValue("System/prjtype", series);
        settings.setValue("Network/HeartbeatAddress", "127.0.0.1");
        if (!password.isEmpty())
            settings.setValue("System/password", password);
    }

    // The application folder and the fake controller, without a project.
    void setUpFolder()
    {
        guardBoxes();
        m_fixture = std::make_unique<CTemplateProjectFixture>();
        m_app = &m_fixture->app();
        QVERIFY(m_fixture->stage());
        m_fake = std::make_unique<CFakeController>();
        QVERIFY(m_fake->bind({8090, 7758, 7759}));
        m_fake->setToolFilePort(8092);
    }

    // P1, the project the window opens at start.
    void makeLastProject()
    {
        writeConfig("Kor");
        QVERIFY(m_app->makeFolder("Projects/P1"));
        QVERIFY(QFile::copy(m_app->filePath("ZynFireSystem.db"), databasePath()));
        QVERIFY(m_app->writeFile("Projects/P1/P1.prj", QProject::markerLine("P1", 250).toLatin1()));
        QVERIFY(m_app->writeFile("lastProject.prj", "P1"));
        QStringList rows;
        for (int id = 1; id <= 2; ++id) {
            rows << QString("insert into ControllerInfo (ControllerID, ControllerName, Description, ControllerCode) "
                            "values (%1, '%2', 'K', 'c%1')")
                        .arg(id)
                        .arg(id == 1 ? "A" : "B")
                 << QString("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) "
                            "values (%1, 1, 6, '1')")
                        .arg(id);
            for (int code = 1; code <= 10; ++code)
                rows << QString("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, ZoneNo, ZoneLocalNo, "
                                "DeviceType, type) values (%1, 1, %2, '000000', %1, 1, 0)")
                            .arg(code)
                            .arg(id);
        }
        execute(rows);
    }

    void setUp()
    {
        setUpFolder();
        makeLastProject();
    }

    // A box nobody answers holds the test in the box's own loop until the
    // time-out kills it, saying nothing of the box: one left open this long
    // (an armed answer takes it at once) is closed with its way out, and the
    // test fails naming it.
    void guardBoxes()
    {
        m_unansweredBoxes.clear();
        m_boxGuard = std::make_unique<QTimer>();
        m_boxGuard->setInterval(250);
        QObject::connect(m_boxGuard.get(), &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box != m_openBox) {
                m_openBox = box;
                m_openSince.start();
                return;
            }
            if (!box || m_openSince.elapsed() < kUnansweredBoxMs)
                return;
            qWarning() << "box left unanswered, closed:" << box->text();
            m_unansweredBoxes << box->text();
            m_openBox = nullptr;
            box->reject();
        });
        m_boxGuard->start();
    }

    void tearDown()
    {
        CManager::resetWaiter();
        m_fake.reset();
        CConfig::instance()->setApplicationFolder(QString());
        CGlobal::instance()->setModified(false);
        m_app = nullptr;
        m_fixture.reset();
        m_boxGuard.reset();
        QVERIFY2(m_unansweredBoxes.isEmpty(), qPrintable("unanswered: " + m_unansweredBoxes.join(" | ")));
    }

private:
    static constexpr int kUnansweredBoxMs = 8000;
    std::unique_ptr<QTimer> m_boxGuard;
    QPointer<QMessageBox> m_openBox;
    QElapsedTimer m_openSince;
    QStringList m_unansweredBoxes;
};
