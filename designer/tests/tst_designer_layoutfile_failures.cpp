// The layout file: missing, malformed, truncated and unwritable files.
#include "tst_designer_layoutfile.h"

// The scratch folder starts without a config.xml. Loading then creates one without any message,
// with a project named after the project file less its suffix: "Hotel.prj" gives "Hotel".
void TestDesignerLayoutFile::loadWritesNewLayoutWhenMissing()
{
    ScratchProjectDir project;
    CGlobal::instance()->m_strProjectFile = "Hotel.prj";
    const QStringList messages = CLayoutFile::load();
    QVERIFY(messages.isEmpty());
    QVERIFY(CTestFiles::read(project.filePath("config.xml")).contains("<project name=\"Hotel\" width=\"1024\""));
    QCOMPARE(firstProject()->m_strName, QStringLiteral("Hotel"));
}

// Each row gives the file, the line the first message must name and the number of zones that must
// survive from before the error.
void TestDesignerLayoutFile::malformedFileIsReportedAndKept_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("zonesRead");
    QTest::newRow("broken tag") << QByteArray("<Root>\n<project name=\"P\">\n<zone name=\"A\"/>\n<zone name=\"B\"\n</project>\n</Root>\n") << 5 << 1;
    QTest::newRow("truncated") << QByteArray("<Root>\n<project name=\"P\">\n<zone name=\"A\">\n<device") << 4 << 1;
    // No project comes out of an empty file, so the test must cope with a null firstProject().
    QTest::newRow("empty") << QByteArray() << 1 << 0;
    // Past what a layout may cost: refused where the limit is crossed, what
    // came before it kept.
    QByteArray attributes;
    // Numbered names keep the attributes distinct; a repeated name would be an XML error of its
    // own and hide the limit.
    for (int i = 0; i < 40000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    QTest::newRow("a device of 40,000 attributes")
        << QByteArray("<Root>\n<project name=\"P\">\n<zone name=\"A\"/>\n<zone name=\"B\">\n<device") + attributes
               + "/>\n</zone>\n</project>\n</Root>\n"
        << 5 << 2;
    QTest::newRow("200,000 devices")
        << QByteArray("<Root>\n<project name=\"P\">\n<zone name=\"A\">\n") + QByteArray("<device/>").repeated(200000)
               + "\n</zone>\n</project>\n</Root>\n"
        << 4 << 1;
}

// Follows one damaged file through load, a refused save and a confirmed save. The copy in
// config.xml.bak must equal the original bytes from the load to the end.
void TestDesignerLayoutFile::malformedFileIsReportedAndKept()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(int, zonesRead);
    CRecordingMessageSink sink;
    ScratchProjectDir project;
    QVERIFY(CTestFiles::write(project.filePath("config.xml"), content));
    const QStringList messages = CLayoutFile::load();
    QVERIFY(messages.size() >= 2);
    QVERIFY2(messages.first().contains(QString::number(line)), qPrintable(messages.first()));
    QCOMPARE(CLayoutFile::damagedBackup(), project.filePath("config.xml.bak"));
    QCOMPARE(CTestFiles::read(project.filePath("config.xml.bak")), content);
    QCOMPARE(firstProject() ? firstProject()->m_listZones.size() : 0, zonesRead);

    // Saving the partly read layout over the file needs the operator's yes.
    QVERIFY(!CLayoutFile::save(nullptr));
    // No answer is queued yet, so the question counts as declined and the file stays as it was.
    QCOMPARE(sink.messages().size(), 1);
    QCOMPARE(sink.messages().first().icon, CMessageSink::Question);
    QCOMPARE(CTestFiles::read(project.filePath("config.xml")), content);
    // Answer 0 is the one that lets the save go ahead.
    sink.queueAnswer(0);
    QVERIFY(CLayoutFile::save(nullptr));
    QVERIFY(CTestFiles::read(project.filePath("config.xml")).startsWith(kHeader));
    // A completed save forgets the damaged state, while the backup file itself stays on disk.
    QVERIFY(CLayoutFile::damagedBackup().isEmpty());
    QCOMPARE(CTestFiles::read(project.filePath("config.xml.bak")), content);
}

void TestDesignerLayoutFile::malformedFileWithoutBackupIsNotSavedOver()
{
    // Large enough that no copy of it fits under the limit, while the few
    // zones read before the error would.
    const QByteArray content = "<Root>\n<project name=\"P\">\n<zone name=\"A\"/>\n<!--" + QByteArray(4000, 'x')
        + "-->\n<zone name=\"B\"\n</project>\n</Root>\n";
    CRecordingMessageSink sink;
    ScratchProjectDir project;
    QVERIFY(CTestFiles::write(project.filePath("config.xml"), content));
    {
        // The limit covers both the load and the first save, so neither can copy the file of more
        // than 4000 bytes.
        FileSizeLimit noRoomForBackup(2000);
        const QStringList messages = CLayoutFile::load();
        QVERIFY(messages.contains(QString::fromUtf8("无法备份原文件")));
        QVERIFY(CLayoutFile::damagedBackup().isEmpty());
        QCOMPARE(firstProject()->m_listZones.size(), 1);

        QVERIFY(!CLayoutFile::save(nullptr));
        QCOMPARE(sink.messages().size(), 1);
        // Information rather than Question: without a copy the save refuses outright and offers no
        // choice.
        QCOMPARE(sink.messages().first().icon, CMessageSink::Information);
        QCOMPARE(CTestFiles::read(project.filePath("config.xml")), content);
    }

    // Once a copy can be made, the save makes it and then asks.
    sink.queueAnswer(0);
    QVERIFY(CLayoutFile::save(nullptr));
    // Two in all: the earlier refusal and the new question.
    QCOMPARE(sink.messages().size(), 2);
    QCOMPARE(sink.messages().last().icon, CMessageSink::Question);
    QCOMPARE(CTestFiles::read(project.filePath("config.xml.bak")), content);
    QVERIFY(CTestFiles::read(project.filePath("config.xml")).contains("<zone name=\"A\""));
}

void TestDesignerLayoutFile::everyTruncationReadsSafely()
{
    // A file cut anywhere reads what precedes the cut, reports its line,
    // and never hangs or crashes.
    for (int length = 0; length < kSample.trimmed().size(); ++length) {
        XMLProject reader;
        readInto(kSample.left(length), &reader);
        QVERIFY2(reader.errorLine() > 0, qPrintable(QString::number(length)));
        QVERIFY(!reader.m_listMessages.isEmpty());
        // No cleanup runs between the cuts, so this also shows that a read replaces the projects
        // of the one before.
        QVERIFY(CGlobal::instance()->m_listProjects.size() <= 1);
    }
}

void TestDesignerLayoutFile::failedSaveKeepsOldFileAndModifiedFlag()
{
    CRecordingMessageSink sink;
    CGlobal *global = CGlobal::instance();
    ScratchProjectDir project;
    const QByteArray old = "<Root><project name=\"Old\"/></Root>";
    QVERIFY(CTestFiles::write(project.filePath("config.xml"), old));
    XMLProject reader;
    readInto(kSample, &reader);
    global->m_bModified = true;

    bool result = true;
    {
        // 64 bytes leave room for the 39-byte XML declaration but not for the sample, so the save
        // fails while writing and not when it creates the file.
        FileSizeLimit fullDisk(64);
        result = CLayoutFile::save(nullptr);
    }
    QVERIFY(!result);
    QCOMPARE(CTestFiles::read(project.filePath("config.xml")), old);
    QVERIFY(global->m_bModified);
    QCOMPARE(sink.messages().size(), 1);
    QCOMPARE(sink.messages().first().title, QString::fromUtf8("提示"));
    // The cause in the interface's language, not the system's English.
    QCOMPARE(sink.texts().first(), QString::fromUtf8("保存文件失败：") + CLayoutFile::layoutPath()
                                       + QString::fromUtf8("\n写入不完整，磁盘可能已满"));
    // A partly written or temporary file must not stay behind in the project folder.
    QCOMPARE(QDir(project.path()).entryList(QDir::Files), QStringList{"config.xml"});

    // With the limit gone the same call succeeds, which shows that the failure left the open
    // projects whole.
    QVERIFY(CLayoutFile::save(nullptr));
    QVERIFY(!global->m_bModified);
    QCOMPARE(CTestFiles::read(project.filePath("config.xml")), kSample);
}

void TestDesignerLayoutFile::unopenableSaveIsReported()
{
    CRecordingMessageSink sink;
    CGlobal *global = CGlobal::instance();
    ScratchProjectDir project;
    // A folder of that name cannot be opened as a file. Nothing was loaded here, so the save gets
    // as far as trying to create the file.
    QVERIFY(QDir(project.path()).mkdir("config.xml"));
    global->m_bModified = true;
    QVERIFY(!CLayoutFile::save(nullptr));
    QCOMPARE(sink.texts(), QStringList{QString::fromUtf8("无法创建保存文件")});
    QVERIFY(global->m_bModified);
}

void TestDesignerLayoutFile::unreadableLayoutIsNotSavedOver()
{
    CRecordingMessageSink sink;
    ScratchProjectDir project;
    QVERIFY(QDir(project.path()).mkdir("config.xml"));
    // This load makes the difference from the test above: the save now knows that the original was
    // not read and refuses for that reason, with another message.
    QVERIFY(CLayoutFile::load().first().startsWith(QString::fromUtf8("无法打开文件：")));
    QVERIFY(!CLayoutFile::save(nullptr));
    QCOMPARE(sink.texts(), QStringList{QString::fromUtf8("原文件未能完整读入，且无法备份原文件，未保存。")});
    QVERIFY(QFileInfo(project.filePath("config.xml")).isDir());
}

void TestDesignerLayoutFile::messageTextShowsTenMessages()
{
    QStringList messages;
    for (int index = 1; index <= 11; ++index)
        messages.append(QString::number(index));
    // Eleven messages give the first ten and a line of dots; a short list gets no dots.
    QCOMPARE(CLayoutFile::messageText(messages), QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n......"));
    QCOMPARE(CLayoutFile::messageText(messages.mid(0, 2)), QStringLiteral("1\n2"));
}
