// The formula editor: what the controller is left with and what the project keeps.
#include "tst_formulaeditor.h"

// Each row puts one separator of the protocol into a text: & parts the fields, @ and $ belong to
// the envelope, and = parts the sections of a record. The last column is the word by which the
// refusal names the field, 名称 for the title and 注释 for the description.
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

// One bad formula has to stop the whole download before the clear, or the controller would lose
// its formulas and get none or some of the new ones.
void tst_FormulaEditor::unsendableRecordKeepsTheControllerAsItWas()
{
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QString, field);
    // The good formula is stored first. A check made record by record would have sent the clear
    // and this one before it reached the bad one.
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
    // The SQL update went past the editor, so its list is loaded again before the second try.
    editor->form()->radioButton_Alarm->click();
    waitForLoad(editor);
    editor->findChild<QToolButton *>(button)->click();
    // One clear and two formulas. A command that had slipped out during the refused try would
    // raise this count.
    QTRY_COMPARE(commandsOf(*m_fake, QStringLiteral("@Download$")).size(), 3);
    QVERIFY(commandsOf(*m_fake, QStringLiteral("@Download$")).first().startsWith(QStringLiteral("@Download$1$111&")));
}

// The same rule on the path that bypasses the editor: the controller manager reads the formulas
// from a table source and must refuse before it sends its own clear.
void tst_FormulaEditor::controllerDownloadChecksBeforeItsClear()
{
    std::unique_ptr<CFormula> bad(parseFormula(QStringLiteral("1|11:0:000001:02::|13:8:000001:::")));
    bad->Description = QStringLiteral("1&2");
    const int badId = m_store->insertFormula(*bad);
    CFormulaTableSource source = tableSource();
    QVERIFY(!m_controller->downloadFormulas(&source, 0));
    QVERIFY(m_sink->texts().last().contains(QStringLiteral("联动公式%1的注释不能包含").arg(badId)));

    QVERIFY(ZoneTestProject::run(QStringLiteral("update FormulaInfo_1 set Description = '12'")));
    // The source was made before the update and is used again, so this call succeeds only if the
    // texts are read from the tables anew.
    QVERIFY(m_controller->downloadFormulas(&source, 0));
    QTRY_COMPARE(commandsOf(*m_fake, QStringLiteral("@Download$")).size(), 2);
    QVERIFY(commandsOf(*m_fake, QStringLiteral("@Download$")).first().startsWith(QStringLiteral("@Download$1$111&")));
}

// The store has not been told of formula 51, yet an upload with that Id must overwrite the row
// instead of adding a second one or failing on it.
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
    // Same Id 51, now with level 2 and the input 12,5,11: zone 12, device 5, type 11. Stored, that
    // reads 000012 and 05 in place of the imported 000009 and 01.
    m_fake->setQueryAnswers(11, {"@Upload$1$211&8&1&51&1&2&12,5,11=1,0,13,g;=desc=received=0&1&1&x@"});
    editor->form()->btn_UpLoad_all->click();
    QTRY_COMPARE(m_store->queuedCount(), 1);
    // Done is said only once the records are stored.
    QVERIFY(!m_sink->texts().contains(QStringLiteral("上传完成 ！")));
    // Timer events are handed to the store directly, so the test does not have to wait for the
    // real interval.
    for (int tick = 0; tick < 3; ++tick) {
        QTimerEvent event(m_store->saveTimerId());
        QCoreApplication::sendEvent(m_store.get(), &event);
    }
    waitForLoad(editor);
    QCOMPARE(m_sink->texts().last(), QStringLiteral("上传完成 ！"));
    QCOMPARE(tableRows(QStringLiteral("select Id, Level, Description, Title from FormulaInfo_1")),
             QStringList{QStringLiteral("51|2|desc|received")});
    // A single row shows that the old input was replaced and the new one not just added to it.
    QCOMPARE(tableRows(QStringLiteral("select Zone0, DevNum0 from FormulaInItems_1")),
             QStringList{QStringLiteral("000012|05")});
    QCOMPARE(editor->formulaTable()->rowCount(), 1);
    QCOMPARE(editor->formulas().first()->Title, QStringLiteral("received"));
}

// The save breaks off at the output rows. The trigger's abort undoes just the failing statement,
// so whatever the save had written before it must be undone as well.
void tst_FormulaEditor::failedSaveOfAnUploadIsReported()
{
    addFormulas(1, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    const QStringList before = tableRows(QStringLiteral("select * from FormulaInItems_1"));
    QVERIFY(ZoneTestProject::run(QStringLiteral("create temp trigger refuse before insert on FormulaOutItems_1 "
                                                "begin select raise(abort, 'refused'); end")));
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    uploadFromTheFake(editor, "@Upload$1$211&8&1&51&1&2&12,5,11=1,0,13,g;=desc=t=0&1&1&x@");
    // Dropped ahead of the checks, because a check that fails leaves the function at once and
    // would keep the trigger in place.
    QVERIFY(ZoneTestProject::run(QStringLiteral("drop trigger refuse")));
    QVERIFY(!m_sink->texts().contains(QStringLiteral("上传完成 ！")));
    QCOMPARE(m_sink->texts().last(), QStringLiteral("上传的联动公式未能保存，工程中的联动公式未改变！"));
    QCOMPARE(tableRows(QStringLiteral("select * from FormulaInItems_1")), before);
    // The upload carried the title "t"; "t1" is the one stored before it.
    QCOMPARE(tableRows(QStringLiteral("select Title from FormulaInfo_1")), QStringList{QStringLiteral("t1")});
}

// The editor's button and the controller manager build their records on separate paths; both must
// give the same text for the same stored formula.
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
    // The tail of a record is description, title and lifetime, each after an =. An empty
    // description, t1 and 5 give "==t1=5".
    QVERIFY2(records.at(0).value(4).endsWith(QStringLiteral("==t1=5")), qPrintable(records.at(0).value(4)));
    QCOMPARE(records.at(1).value(4), records.at(0).value(4));
}

// A range whose ends are equal could be taken for a single zone, which would lose the end zone or
// the step on the way to the controller and back.
void tst_FormulaEditor::steppedZoneRangeSurvivesRoundTrips()
{
    // As the device element editor stores a stepped range from zone 1 to
    // zone 1: the end zone is the start zone.
    addFormulas(1, QStringLiteral("1|11:0:000001::000001::2|13:8:000001::000001::2"));
    // Read once before the first trip. Each trip is compared with this state and not with the trip
    // before, so a slow drift shows too.
    const QStringList inputs = tableRows(QStringLiteral("select DevType, Zone0, DevNum0, Zone1, DevNum1, Step "
                                                        "from FormulaInItems_1"));
    const QStringList outputs = tableRows(QStringLiteral("select DevType, Zone0, DevNum0, Zone1, DevNum1, Step "
                                                         "from FormulaOutItems_1"));
    QCOMPARE(inputs, QStringList{QStringLiteral("11|000001||000001||2")});
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    for (int trip = 1; trip <= 3; ++trip) {
        editor->form()->btn_DownLoad->click();
        // The fake keeps its commands, so after trip 2 there are two records, and the last one is
        // what this trip sent.
        QTRY_COMPARE(formulaRecordsOf(*m_fake).size(), trip);
        uploadFromTheFake(editor, uploadOf(formulaRecordsOf(*m_fake).last()));
        QCOMPARE(tableRows(QStringLiteral("select DevType, Zone0, DevNum0, Zone1, DevNum1, Step from FormulaInItems_1")),
                 inputs);
        QCOMPARE(tableRows(QStringLiteral("select DevType, Zone0, DevNum0, Zone1, DevNum1, Step from FormulaOutItems_1")),
                 outputs);
    }
}
