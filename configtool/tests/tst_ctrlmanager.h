#pragma once

// The controller manager on a project copied from the template: the test
// class, its fixture and the helpers its four source files share.

#include "CConfig.h"
#include "CFormulaTableSource.h"
#include "CGlobal.h"
#include "CManagerController.h"
#include "CManagerDevice.h"
#include "CProjectSchema.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTimerEvent>
#include <QtTest>

#include <memory>

namespace {

// Taking the address of the static member lets the tests call it like a free function, without
// naming the fixture class.
constexpr auto run = &CTemplateProjectFixture::run;

constexpr auto rows = &CTemplateProjectFixture::rows;

// Returns -1 when the statement fails or yields no row, so a broken query is not mistaken for a
// count of 0.
inline int count(const QString &statement)
{
    QSqlQuery query(statement);
    return query.next() ? query.value(0).toInt() : -1;
}

// Every event gets I/O key 4, and the batch goes into m_nJobPart. Controller and kind are cut to
// eight bits, so values must stay within 0 to 255.
inline CEvent routed(int controller, int kind, int command = 0, int batch = 0)
{
    CEvent event;
    event.m_nCommand = command;
    event.m_nIoKey = 4;
    event.m_uchControllerId = static_cast<quint8>(controller);
    event.m_uchKind = static_cast<quint8>(kind);
    event.m_nJobPart = batch;
    return event;
}

struct TreeNode
{
    int number;
    int kind;
    int first;
    int second;
    int third;
};

// A child manager that only records what is routed to it.
class CRecordingChild : public CManager
{
public:
    // The log belongs to the test and is only borrowed, so it must live longer than the child.
    explicit CRecordingChild(QList<CEvent> *log) : m_log(log) {}
    void loadTree() override { ++loads; }
    void receiveEvent(QVariant value) override { m_log->append(value.value<CEvent>()); }
    int loads = 0;

private:
    QList<CEvent> *m_log;
};

} // namespace

// A transport that counts what the child managers hand it.
class CRecordingTransport : public QObject
{
    Q_OBJECT

public:
    int events = 0;
    int records = 0;

public slots:
    void receiveEvent(QVariant) { ++events; }
    void receiveData(QVariant) { ++records; }
};

// Qt Test runs the private slots as tests, in the order declared, and pairs each with the slot of
// the same name ending in _data. Helpers therefore belong in the plain private section, and a
// renamed test needs its data slot renamed too.
class TestCtrlManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initMakesFormulaTablesChildrenAndTreeNode_data();
    void initMakesFormulaTablesChildrenAndTreeNode();
    void managerForBranchAnswersOnlyItsOwnController();
    void receiveEventAcceptsAndRoutes_data();
    void receiveEventAcceptsAndRoutes();
    void zoneUploadRecordPassesOnce();
    void connectManagersTwiceConnectsOnce();
    void handKeyPanelUploadAsksForLedsThenKeys();
    void addItemWritesRowsAndSlots_data();
    void addItemWritesRowsAndSlots();
    void addItemOfAnExistingNumberAddsNothingAndSaysSo();
    void addItemOutsideTheRangeChangesNothing_data();
    void addItemOutsideTheRangeChangesNothing();
    void deleteItemRemovesTheControllerEverywhere();
    void failedDeleteChangesNothing();
    void overviewRows_data();
    void overviewRows();
    void slotTable_data();
    void slotTable();
    void panelCountsSizeTheDownload_data();
    void panelCountsSizeTheDownload();
    void keyAndLedTexts_data();
    void keyAndLedTexts();
    void panelStepsOfAnOrvxController_data();
    void panelStepsOfAnOrvxController();
    void formulaStepsAndPauses_data();
    void formulaStepsAndPauses();
    void boardInformationText_data();
    void boardInformationText();
    void projectClosedDuringAPauseEndsTheDownload();
    void uploadImportsThePanelDatabaseAndRebuildsTheTree();
    void refusedUploadChangesNothing_data();
    void refusedUploadChangesNothing();
    void uploadRampClosesOnTheThirtiethTick();

private:
    void openProject(int family);
    CManagerController *initController(int id, const QString &name);
    void writePanelDatabase(bool korSeries, const QStringList &statements);
    // Holds only the messages of the current test: init() makes a new sink and cleanup() destroys
    // it, so there is nothing to read outside a test.
    QStringList messages() const { return m_sink->texts(); }
    // Every event the manager routes to a child, as "route kind branch batch step count controller".
    void recordRoutes(CManagerController *manager, QStringList *log);

    CTemplateProjectFixture m_fixture;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    int m_nFolder = 0;
};
