/*
 * Drives the run log dialog on top of a real EventRecord in a temporary folder. init files three
 * records of different age beside the log's own start record, and the dialog queries the log as
 * soon as it is constructed. The tests then change the choice boxes, search again and read the
 * rows from the table view, or export and print what is shown. Warnings land in a recording sink
 * and the file question goes to a callback or a watcher, so no test waits for a person.
 */
#include "CClientFixture.h"
#include "CommandClicks.h"
#include "CRecordingMessageSink.h"
#include "CRunLogDialog.h"
#include "CSysConfig.h"
#include "EventRecord.h"
#include "WidgetTexts.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QPushButton>
#include <QPrinter>
#include <QSqlTableModel>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {

// The time goes through EventRecord::timeText, so it has the log's own text form and compares
// correctly with the dialog's range. Controller and user keep their defaults.
EventRecordStru record(const QString &content, const QDateTime &time, const QString &action = QStringLiteral("火警"))
{
    EventRecordStru entry;
    entry.m_strAction = action;
    entry.m_strTimeText = EventRecord::timeText(time);
    entry.m_strContent = content;
    entry.m_strSubsystem = QStringLiteral("火灾报警系统");
    return entry;
}

// Reads what the view's model holds at the moment, in display order; column 3 is the content.
QStringList shownContents(const CRunLogDialog &dialog)
{
    QStringList contents;
    const QAbstractItemModel *model = dialog.tableView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        contents << model->index(row, 3).data().toString();
    return contents;
}

} // namespace

class tst_RunLogDialog : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    std::unique_ptr<CTempAppFolder> m_pFolder;
    std::unique_ptr<EventRecord> m_pLog;

    // Also writes the start record that the log queued when it was constructed.
    void write(const QList<EventRecordStru> &records)
    {
        for (const EventRecordStru &entry : records)
            m_pLog->onWriteEventRec(QVariant::fromValue(entry));
        m_pLog->saveAll();
    }

private slots:
    void initTestCase() { m_fixture.loadDefaults(); }

    void init()
    {
        // One test switches the interface to English and the setting outlives it, so it is set
        // back before each test.
        CSysConfig::instance().m_bEnglishUi = false;
        m_pFolder = std::make_unique<CTempAppFolder>();
        m_pLog = std::make_unique<EventRecord>(nullptr, QStringLiteral("EventRec.db"), m_pFolder->path());
        // All three times derive from one reading of the clock, so their distances are exact. The
        // oldest lies outside the range the dialog starts with.
        const QDateTime now = QDateTime::currentDateTime();
        write({record("two days ago", now.addDays(-2)), record("an hour ago", now.addSecs(-3600)),
               record("a minute ago", now.addSecs(-60), QStringLiteral("故障"))});
    }

    void cleanup()
    {
        m_pLog.reset();
        m_pFolder.reset();
    }

    void choicesComeFromCatalogueControllersAndSystems()
    {
        // The controller must be in the configuration before the dialog is built, as the box is
        // expected to be filled right after construction. The box shows the id text "03", not the
        // hash key 3.
        auto *status = new ControllerStatus;
        status->m_strControllerId = QStringLiteral("03");
        CSysConfig::instance().m_hashControllers.insert(3, status);
        CRunLogDialog dialog(m_pLog.get(), {QStringLiteral("火灾报警系统")});
        // The categories, then what the controllers, the client and the
        // operator file besides them.
        QCOMPARE(itemTexts(dialog.actionBox()),
                 (QStringList{"全部", "火警", "报警", "故障", "控制器事件", "系统事件", "复位", "消音", "对时", "启动",
                              "停动", "屏蔽", "取消屏蔽", "维保记录"}));
        QCOMPARE(itemTexts(dialog.controllerBox()), (QStringList{"全部", "03"}));
        QCOMPARE(itemTexts(dialog.subsystemBox()), (QStringList{"全部", "火灾报警系统"}));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("运行日志"));
        // The range runs to the last second of today, so records filed while the dialog is open
        // still fall inside it.
        QCOMPARE(dialog.endEdit()->dateTime(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
        // The hash stores a bare pointer, so the test takes the entry out and deletes it itself;
        // later tests find no controller 3.
        delete CSysConfig::instance().m_hashControllers.take(3);
    }

    void firstQueryShowsTheLastDayNewestFirst()
    {
        CRunLogDialog dialog(m_pLog.get(), {});
        // No search is called: the constructor has already run the query. The start record is
        // newest because the log was made just before the others were dated back.
        QCOMPARE(shownContents(dialog), (QStringList{"系统开机", "a minute ago", "an hour ago"}));
    }

    void searchTakesTheChoices()
    {
        CRunLogDialog dialog(m_pLog.get(), {QStringLiteral("火灾报警系统"), QStringLiteral("气体")});
        dialog.actionBox()->setCurrentText(QStringLiteral("故障"));
        dialog.onSearchRecord();
        QCOMPARE(shownContents(dialog), QStringList{"a minute ago"});
        // Index 0 is 全部, which lifts the action condition, so the empty result comes from the
        // subsystem alone: none of the records was filed under 气体.
        dialog.actionBox()->setCurrentIndex(0);
        dialog.subsystemBox()->setCurrentText(QStringLiteral("气体"));
        dialog.onSearchRecord();
        QVERIFY(shownContents(dialog).isEmpty());
    }

    void englishInterfaceIgnoresTheSubsystem()
    {
        CSysConfig::instance().m_bEnglishUi = true;
        CRunLogDialog dialog(m_pLog.get(), {QStringLiteral("气体")});
        // A real subsystem is selected on purpose: the hidden box has a value, and the filter must
        // leave it out all the same.
        dialog.subsystemBox()->setCurrentIndex(1);
        QVERIFY(dialog.subsystemBox()->isHidden());
        QVERIFY(!dialog.currentFilter().contains("msystem"));
    }

    // The dialog open for a shift holds nothing back: each record is in the
    // file at the next write and shows at the next search.
    void recordsAreWrittenWhileTheDialogIsOpen()
    {
        CRunLogDialog dialog(m_pLog.get(), {});
        m_pLog->onWriteEventRec(
            QVariant::fromValue(record("while open", QDateTime::currentDateTime(), QStringLiteral("故障"))));
        m_pLog->saveAll();
        QVERIFY(m_pLog->pendingRecords().isEmpty());
        dialog.onSearchRecord();
        QVERIFY2(shownContents(dialog).contains(QStringLiteral("while open")), qPrintable(shownContents(dialog).join(',')));
    }

    void exportWritesTheShownRows()
    {
        CRecordingMessageSink sink;
        CRunLogDialog dialog(m_pLog.get(), {});
        // Chosen without a suffix; the file is expected as log.xls. The comparison with
        // recordsToHtml holds because dialog and log share the rows of the last search.
        const QString chosen = m_pFolder->filePath("log");
        dialog.setFileChooser([&](QWidget *) { return chosen; });
        dialog.onExportData();
        QVERIFY(sink.messages().isEmpty());
        QCOMPARE(m_pFolder->readFile("log.xls"), m_pLog->recordsToHtml().toUtf8());
    }

    // 导出 clicked: the save dialog says what it saves, in the interface's
    // language.
    void exportAsksUnderItsOwnTitle()
    {
        CRecordingMessageSink sink;
        CRunLogDialog dialog(m_pLog.get(), {});
        dialog.show();
        QString title;
        // Set up before the click that opens the file dialog. Rejecting it stands for the operator
        // cancelling, which must end the export without a message.
        auto asked = CommandClicks::whenModal<QFileDialog>(&dialog, [&title](QFileDialog *files) {
            title = files->windowTitle();
            files->reject();
        });
        QPushButton *exportButton = nullptr;
        // The button is looked up by its caption, so this depends on the Chinese interface set in
        // init.
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("导出"))
                exportButton = button;
        QVERIFY(exportButton);
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QTRY_VERIFY(*asked);
        QCOMPARE(title, QStringLiteral("导出运行日志"));
        QVERIFY(sink.messages().isEmpty());
    }

    void emptyResultIsRefused()
    {
        CRecordingMessageSink sink;
        CRunLogDialog dialog(m_pLog.get(), {});
        // No record has this action, and the match is on the whole text, so 火警 does not count and
        // the result is empty.
        dialog.actionBox()->setCurrentText(QStringLiteral("报警"));
        dialog.onSearchRecord();
        bool asked = false;
        dialog.setFileChooser([&](QWidget *) {
            asked = true;
            return QString();
        });
        dialog.onExportData();
        dialog.onPrintView();
        // The export is refused before a file name is asked for. The two messages below come in
        // the order of the two calls.
        QVERIFY(!asked);
        QCOMPARE(sink.texts(), (QStringList{"导出文件记录不应该为空或者大于2000", "打印记录不应该为空或者大于2000"}));
    }

    void printJobPrintsTheTable()
    {
        CRunLogDialog dialog(m_pLog.get(), {});
        QPrinter printer;
        // Writing to a PDF file makes the test independent of an installed printer.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pFolder->filePath("log.pdf"));
        bool waitShown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, &dialog, [&] {
            waitShown = waitShown || (dialog.waitWindow() && dialog.waitWindow()->isVisible());
        });
        // A zero timer fires whenever events are processed, so it can see the wait window only if
        // printPreview shows it and lets events run while it works.
        watch.start(0);
        dialog.printPreview(&printer);
        watch.stop();
        QVERIFY(m_pFolder->readFile("log.pdf").startsWith("%PDF"));
        // The window may go only after printPreview has returned, so its end is waited for;
        // waitWindow() is null from then on.
        QTRY_VERIFY(!dialog.waitWindow());
        QVERIFY(waitShown);
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output is included here, after the
// class.
QTEST_MAIN(tst_RunLogDialog)
#include "tst_runlogdialog.moc"
