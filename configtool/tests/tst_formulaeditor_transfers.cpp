// The formula editor: clears, downloads and uploads through the controller manager.
#include "tst_formulaeditor.h"

// Follows one clear from the button through the question and the record to the command. The test
// queues no answer, and the sink then lets the question pass as agreed.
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
    // A clear that stands alone has a total of 1; one that formulas follow has 0, as
    // downloadOfTheWholeListClearsFirst() checks.
    QCOMPARE(clear.m_nTotal, 1);
    QCOMPARE(clear.m_nNumber4, 1);
    QVERIFY(m_fake->waitForCommands(1));
    // The record is there as soon as click() returns, but the command crosses the link later, so
    // it is polled for.
    QTRY_COMPARE(commandsOf(*m_fake, QStringLiteral("@Download$")),
                 QStringList{QStringLiteral("@Download$1$111&1&1&0@")});
}

// Selecting all the rows counts as downloading the whole list: the question is asked and a clear
// goes ahead of the formulas.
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
    // One clear and three formulas.
    QCOMPARE(events.size(), 4);
    QCOMPARE(int(events.first().m_uchKind), 17);
    QCOMPARE(events.first().m_nTotal, 0);
    QCOMPARE(events.first().m_nNumber1, 1);
    for (int i = 1; i < 4; ++i) {
        const CEvent &record = events.at(i);
        QCOMPARE(int(record.m_uchKind), 5);
        // The clear is not counted: each formula carries a count of 3 and its own position from 1,
        // so event i belongs to row i - 1.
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
        // For the second formula the command holds "108&5&1&", its Id and type 1, and ends in
        // "==t2=0&3&2@": title t2, lifetime 0, count 3, position 2.
        QVERIFY2(downloads.at(i).contains(QStringLiteral("108&5&1&%1&1&").arg(editor->formulas().at(i - 1)->Id)),
                 qPrintable(downloads.at(i)));
        QVERIFY(downloads.at(i).endsWith(QStringLiteral("==t%1=0&3&%1@").arg(i)));
    }
}

// Part of the list goes out without a question and without a clear, since a clear would also
// remove the formulas that are not being sent again.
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
    // Count and position refer to the job and not to the list: row 2 is the second of two records.
    QCOMPARE(events.at(1).m_nCount, 2);
    QCOMPARE(events.at(1).m_strText3, QStringLiteral("2"));
    QTRY_COMPARE(commandsOf(*m_fake, QStringLiteral("@Download$")).size(), 2);
}

// The controller needs time to take in a long job, so some records carry a wait in m_nWaitMs. This
// test fixes where those waits fall.
void tst_FormulaEditor::downloadPacesLongJobs()
{
    // Two code characters per formula: "=" and the output's ";".
    const QString notation = QStringLiteral("1|11:0:000001:01::|13:8:000001:::");
    std::unique_ptr<CFormula> sample(parseFormula(notation));
    // Guards the arithmetic below: if the notation encoded to another number of these characters,
    // the expected pauses would move.
    QCOMPARE(m_store->encodeFormula(*sample).count(QRegularExpression(QStringLiteral("[+x=;]"))), 2);
    addFormulas(120, notation);
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    // Only the records are looked at here: the link would take minutes.
    QVERIFY(disconnect(editor, SIGNAL(sendEvent(QVariant)), m_main.get(), SLOT(receiveEvent(QVariant))));
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    editor->form()->btn_DownLoad->click();
    // Leaves out the clear, so that index 0 is the first formula.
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

// With no formula to send, the download shrinks to a clear with a question of its own.
void tst_FormulaEditor::emptyListDownloadIsAClearOnly()
{
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    // No formula of this type is stored. Its number, 6, comes back below as the filter of the
    // clear.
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

// Depending on the mode, the editor itself waits between records instead of writing a wait into
// them.
void tst_FormulaEditor::downloadAllWaitsOnTheFirstNetworkedController()
{
    addFormulas(2, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    addFormulas(1, QStringLiteral("6|11:0:000001:01::|13:8:000001:::"));
    QList<int> waits;
    // Records the waits instead of sleeping. The waiter is static and refers to a local list, so
    // it must not be called once this test has returned.
    QWidgetFormula::setWaiter([&waits](int ms) { waits.append(ms); });
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    // Set after the editor was opened: the mode counts at the time of the click.
    CConfig::instance()->m_uchMode = 1;
    editor->form()->btn_DownLoad_all->click();
    // Every stored formula, not just the alarms the list shows.
    const QList<CEvent> events = records(sent);
    // One clear, two formulas of type 1 and one of type 6. The filter of the clear is 0 here,
    // where a download of the list sends the listed type.
    QCOMPARE(events.size(), 4);
    QCOMPARE(events.first().m_nTotal, 0);
    QCOMPARE(events.first().m_nNumber1, 0);
    for (const CEvent &record : events.mid(1))
        QCOMPARE(record.m_nWaitMs, 0);
    // Three waits for four records. The records' own m_nWaitMs stays 0, so no pause is made twice.
    QCOMPARE(waits, (QList<int>{500, 500, 500}));

    CConfig::instance()->m_uchMode = 0;
    waits.clear();
    editor->form()->btn_DownLoad_all->click();
    // In mode 0 the same click on the same editor makes no wait at all.
    QVERIFY(waits.isEmpty());
}

// The stop flag is looked at between records: what has been handed over stays sent, and the rest
// of the job is dropped.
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
    // The clear and formulas 1 and 2, out of four.
    QCOMPARE(records(sent).size(), 3);
    // A new command starts from a cleared flag.
    sent.clear();
    selectRows(editor, {0, 1});
    editor->form()->btn_UpLoad->click();
    // The flag was still set from the cancelled download. Both requests go out only if the click
    // resets it first.
    QCOMPARE(records(sent).size(), 2);
}

// No row is selected, so the two plain buttons act on the whole list as well, and all five have to
// ask.
void tst_FormulaEditor::noMeansNothingIsSent()
{
    addFormulas(1, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    for (QToolButton *button : {editor->form()->btn_DownLoad, editor->form()->btn_DownLoad_all,
                                editor->form()->btn_Clear, editor->form()->btn_UpLoad_all,
                                editor->form()->btn_UpLoad}) {
        // Answer 1 is the "no". One is queued for each click; a button that did not ask would
        // leave its answer for the next one, and the count of five below would fall short.
        m_sink->queueAnswer(1);
        button->click();
    }
    QCOMPARE(m_sink->messages().size(), 5);
    QCOMPARE(sent.count(), 0);
}

// A single answer carries two formulas of different types. Both must be stored, while the list
// shows just the one of its own type.
void tst_FormulaEditor::uploadedFormulasBecomeRowsAndTheListReloads()
{
    // Eight fields for each formula make the 16 in the head. The first four are controller, Id,
    // type and level: formula 51 has type 1, formula 52 type 6.
    m_fake->setQueryAnswers(11, {"@Upload$2$211&16&"
                                 "1&51&1&2&12,5,11xl12,6,11+z8:30=12,0,14,0,13,n30s;h2,7,b,3;=desc=t1=0&1&a&x&"
                                 "1&52&6&1&f1,1,11xh1,5><=1,0,13,g;=d2=t2=5&2&b&x@"});
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QCOMPARE(editor->formulaTable()->rowCount(), 0);
    editor->form()->btn_UpLoad_all->click();
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("上传全部联动公式，当前联动公式将被改写，是否要继续?")});
    // Received formulas are queued and not yet in the tables, so the list cannot show them before
    // the ticks below.
    QTRY_COMPARE(m_store->queuedCount(), 2);
    QCOMPARE(commandsOf(*m_fake, QStringLiteral("@Query$")), QStringList{QStringLiteral("@Query$1$11&3&1&0&0@")});
    for (int tick = 0; tick < 3; ++tick) {
        QTimerEvent event(m_store->saveTimerId());
        QCoreApplication::sendEvent(m_store.get(), &event);
    }
    waitForLoad(editor);
    QCOMPARE(editor->formulaTable()->rowCount(), 1);
    QCOMPARE(editor->formulas().first()->Id, 51);
    // Formula 52 is not in the alarm list but is counted on the button of its type and in the
    // total of 2.
    QCOMPARE(editor->form()->radioButton_Action->text(), QStringLiteral("动作\n1"));
    QCOMPARE(editor->form()->label_AllCount->text(), QStringLiteral("All:2"));
}

// Selected rows are asked for by Id, one request each and without the question that goes with a
// whole list.
void tst_FormulaEditor::selectedRowsAreUploadedOneByOne()
{
    addFormulas(3, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    // As a cancelled transfer leaves it; a new upload must start all the same.
    CGlobal::instance()->m_bTransferStopped = true;
    selectRows(editor, {2, 0});
    editor->form()->btn_UpLoad->click();
    QVERIFY(m_sink->texts().isEmpty());
    const QList<CEvent> events = records(sent);
    QCOMPARE(events.size(), 2);
    // The rows were selected as 2, then 0, and the requests keep that order instead of the order
    // in the table.
    QCOMPARE(events.at(0).m_nNumber1, editor->formulas().at(2)->Id);
    QCOMPARE(events.at(1).m_nNumber1, editor->formulas().at(0)->Id);
    for (const CEvent &request : events) {
        QCOMPARE(request.m_nCommand, 1);
        // 1 marks a request for one formula, 0 a request for a list. It is also the last field of
        // the query and tells whether the number before it is an Id or a type filter.
        QCOMPARE(request.m_nLast, 1);
        QCOMPARE(int(request.m_uchFirst), 0);
    }
    QTRY_VERIFY(commandsOf(*m_fake, QStringLiteral("@Query$")).contains(
        QStringLiteral("@Query$1$11&3&1&%1&1@").arg(editor->formulas().at(2)->Id)));
}

// The buttons are looked up by object name, so these strings must match the names in the form. In
// the last row type 6 is listed, yet "upload all" still sends filter 0.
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
    // Choosing a type starts a new load, and the upload is clicked only after it has ended.
    waitForLoad(editor);
    QSignalSpy sent(editor, &QWidgetFormula::sendEvent);
    editor->findChild<QToolButton *>(button)->click();
    // Without selected rows both buttons ask the same question; the filter in the request is what
    // tells them apart.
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
    // The record text is the same valid formula each time, with empty description and title and
    // lifetime 0, so command and kind alone decide what happens to it.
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
    // Kind 5 is right but command 0 is a download, the direction the editor itself sends in, so it
    // must not come back as an upload.
    QTest::newRow("download") << record(0, 5) << 0;
    // A variant that holds no record converts to a default CEvent, which must be ignored as well.
    QTest::newRow("no record") << QVariant(42) << 0;
}

// Hands the record straight to the editor, without link or controller, and reads the queue before
// the test has sent a save tick.
void tst_FormulaEditor::otherRecordsAreDropped()
{
    QFETCH(QVariant, record);
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    editor->receiveEvent(record);
    // QTEST compares with the column named "queued" of the current row, so that column needs no
    // QFETCH.
    QTEST(m_store->queuedCount(), "queued");
}
