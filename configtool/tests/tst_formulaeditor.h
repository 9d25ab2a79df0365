/*
 * Drives the formula editor window against a fake controller and checks both ends of a transfer. A
 * test puts formulas in the project's tables, opens the editor, waits for its background load and
 * clicks a button. The records leave the editor through its sendEvent signal, CMainWindowStandIn
 * relays them, and they reach the fake as text commands over the link. The helpers below turn
 * spied records, received commands and table contents into plain lists, so that a test can compare
 * them as a whole. Uploaded formulas first wait in the store's queue, and its save timer has to
 * tick before they are in the tables.
 */
#pragma once

// The formula editor window against the fake controller: the test class, its
// fixture, the main-window stand-in and the helpers its three source files share.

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
    // Borrowed and null until a test fixture sets it; this class never deletes it.
    CLinkageManager *store = nullptr;

    // Invokable by name through the meta-object system, so a caller that holds a plain QObject
    // pointer can reach it without knowing this class.
    Q_INVOKABLE CLinkageManager *linkageManager() const { return store; }

signals:
    void sendEvent(QVariant event);

public slots:
    // The variant is relayed unchanged. A record with command 9, which the tests use for received
    // data, stops here.
    void receiveEvent(QVariant event)
    {
        const int command = event.value<CEvent>().m_nCommand;
        if (command == 0 || command == 1 || command == 3)
            emit sendEvent(event);
    }
};

namespace {

// QSignalSpy keeps a QVariant argument as it is, without wrapping it in a second variant, so one
// value<CEvent>() is enough to get the record.
inline QList<CEvent> records(const QSignalSpy &spy)
{
    QList<CEvent> events;
    for (const QList<QVariant> &arguments : spy)
        events.append(arguments.first().value<CEvent>());
    return events;
}

// Takes a snapshot in order of arrival and keeps duplicates. Commands arrive later than the click
// that causes them, so callers put the call inside QTRY_COMPARE, which evaluates it again until
// the sizes match.
inline QStringList commandsOf(const CFakeController &fake, const QString &prefix)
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
inline QList<QStringList> formulaRecordsOf(const CFakeController &fake)
{
    QList<QStringList> found;
    const QString head = QStringLiteral("@Download$1$108&5&");
    // Cuts off the head and the closing @, then splits: "1&51&1&2&text&3&1" gives Id 51 at index
    // 1, the record text at index 4, count 3 and position 1.
    for (const QString &command : commandsOf(fake, head))
        found.append(command.mid(head.size()).chopped(1).split(QLatin1Char('&')));
    return found;
}

// What a controller holding that downloaded record sends back on upload.
inline QByteArray uploadOf(const QStringList &downloaded)
{
    // The arguments are replaced in one pass, so a %1 inside a record's text stays as it is.
    // value() gives an empty string for a field that is absent.
    return QStringLiteral("@Upload$1$211&8&%1&%2&%3&%4&%5&1&1&x@")
        .arg(downloaded.value(0), downloaded.value(1), downloaded.value(2), downloaded.value(3), downloaded.value(4))
        .toUtf8();
}

// A NULL column and an empty one both read as "", and a statement that fails gives an empty list
// just like an empty table.
inline QStringList tableRows(const QString &statement)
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

// Qt Test calls init() before and cleanup() after each test and each data row; a slot ending in
// _data supplies the rows for the slot of the same name.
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

    // Members are destroyed in reverse order: whatever cleanup() leaves, the main window goes
    // before the store and the link before the fake controller.
    ZoneTestProject m_project;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    std::unique_ptr<CFakeController> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CIOUDP> m_link;
    std::unique_ptr<CLinkageManager> m_store;
    std::unique_ptr<CMainWindowStandIn> m_main;
    // Becomes null by itself when the editor is deleted elsewhere.
    QPointer<QWidgetFormula> m_editor;
    CManagerController *m_controller = nullptr;
};
