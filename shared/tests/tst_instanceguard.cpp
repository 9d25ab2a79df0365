/*
 * Checks CInstanceGuard, which holds a TCP port so that one program at a time can run, and the
 * texts CGuardTexts gives it. Programs are plain numbers: 1 is the server, 2 the tool, 3 the
 * designer. The later tests start guards on one port in turn, then look at what take() returns, at
 * the number left in crt.lock and at the boxes caught by CRecordingMessageSink.
 */
#include "CGuardTexts.h"
#include "CInstanceGuard.h"
#include "CRecordingMessageSink.h"
#include "CTempAppFolder.h"

#include <QApplication>
#include <QFile>
#include <QTcpServer>
#include <QTranslator>
#include <QtTest>

// Answers every lookup with "context|source", so a test sees in which
// context a text was looked up.
class CContextTranslator : public QTranslator
{
public:
    // For context QObject and source OK the answer is "QObject|OK". A text that comes back without
    // the bar was never looked up.
    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override
    {
        return QString::fromUtf8(context) + QLatin1Char('|') + QString::fromUtf8(sourceText);
    }
    // A QTranslator that has loaded no file calls itself empty; this one has answers without a
    // file.
    bool isEmpty() const override { return false; }
};

// The guard on a free port of its own, so these cases need no system port.
class tst_InstanceGuard : public QObject
{
    Q_OBJECT

private:
    // Without a port argument listen() lets the system choose one. The probe closes on return,
    // which frees the number for the guard.
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::Any);
        return probe.serverPort();
    }

private slots:
    void boxTextsAreLookedUpInTheirProgramsContext_data()
    {
        QTest::addColumn<int>("program");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        // Title and button come from a different context for each program, while the name is
        // looked up in CMyApplication for all three. The space ending the tool's name is part of
        // the text.
        QTest::newRow("tool") << 2 << "QObject|Notice" << "QObject|OK"
                              << "CMyApplication|ZYNNDef program ";
        QTest::newRow("server") << 1 << "CMyApplication|提示" << "CMyApplication|确定"
                                << "CMyApplication|服务器";
        QTest::newRow("designer") << 3 << "QApplication|提示" << "QApplication|确定"
                                  << "CMyApplication|图形组态工具";
    }
    void boxTextsAreLookedUpInTheirProgramsContext()
    {
        QFETCH(int, program);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, name);
        CContextTranslator translator;
        QCoreApplication::installTranslator(&translator);
        const CGuardTexts texts = CGuardTexts::forProgram(program);
        // The translator is gone before the comparisons, so the texts must have been looked up
        // while forProgram() ran.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(texts.title, title);
        QCOMPARE(texts.button, button);
        QCOMPARE(texts.names.value(program), name);
    }

    void refusalText_data()
    {
        QTest::addColumn<int>("program");
        QTest::addColumn<int>("holder");
        QTest::addColumn<QString>("text");

        QTest::newRow("tool, tool") << 2 << 2 << "ZYNNDef program Running Already";
        QTest::newRow("tool, server") << 2 << 1 << "服务器正在运行，无法启动ZYNNDef program ";
        QTest::newRow("tool, designer") << 2 << 3 << "图形组态工具在运行，无法启动ZYNNDef program ";
        // Holder 0 stands for nobody known and 7 for a number no program has. Both lead to the
        // same general text, to which the server and the designer add their own name and the tool
        // does not.
        QTest::newRow("tool, none") << 2 << 0 << "无法启动";
        QTest::newRow("tool, seven") << 2 << 7 << "无法启动";
        QTest::newRow("server, server") << 1 << 1 << "服务器已经运行";
        // As a holder the tool goes by another name than the one it uses when it is itself
        // refused.
        QTest::newRow("server, tool") << 1 << 2 << "配置管理工具在运行，无法启动服务器";
        QTest::newRow("server, designer") << 1 << 3 << "图形组态工具在运行，无法启动服务器";
        QTest::newRow("server, none") << 1 << 0 << "无法启动服务器";
        QTest::newRow("designer, designer") << 3 << 3 << "图形组态工具已经运行";
        QTest::newRow("designer, server") << 3 << 1 << "服务器正在运行，无法启动图形组态工具";
        QTest::newRow("designer, tool") << 3 << 2 << "配置管理工具在运行，无法启动图形组态工具";
        QTest::newRow("designer, seven") << 3 << 7 << "无法启动图形组态工具";
    }

    void refusalText()
    {
        QFETCH(int, program);
        QFETCH(int, holder);
        QFETCH(QString, text);
        // No take() is needed first: the text follows from the guard's own number and the
        // holder's.
        QCOMPARE(CInstanceGuard(program).refusalText(holder), text);
    }

    void readHolder_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("holder");

        QTest::newRow("missing") << QByteArray() << false << 0;
        QTest::newRow("empty") << QByteArray() << true << 0;
        QTest::newRow("server") << QByteArray("1") << true << 1;
        QTest::newRow("designer") << QByteArray("3") << true << 3;
        QTest::newRow("garbage") << QByteArray("\x01zz\xff") << true << 0;
        // The whole content must be a number: "2abc" gives 0, not 2. Digits too many for an int
        // give 0 as well, so the caller falls back to the general text.
        QTest::newRow("digits then text") << QByteArray("2abc") << true << 0;
        QTest::newRow("long run of digits") << QByteArray(100000, '9') << true << 0;
    }

    void readHolder()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(int, holder);
        CTempAppFolder folder;
        // The missing and the empty row have the same content; only this flag tells a file that is
        // absent from one with nothing in it.
        if (exists)
            QVERIFY(folder.writeFile("crt.lock", content));
        QCOMPARE(CInstanceGuard::readHolder(CInstanceGuard::lockPath(folder.path())), holder);
    }

    void takeWritesOwnNumber()
    {
        CTempAppFolder folder;
        // The old content is longer than the new one, so a write that failed to cut the file would
        // leave "37".
        QVERIFY(folder.writeFile("crt.lock", "17"));
        CInstanceGuard guard(3, freePort());
        QVERIFY(guard.take(folder.path()));
        QVERIFY(guard.isHeld());
        QCOMPARE(folder.readFile("crt.lock"), QByteArray("3"));
    }

    void refusedStartTellsHolderAndKeepsLock()
    {
        CTempAppFolder folder;
        const quint16 port = freePort();
        CInstanceGuard first(1, port);
        QVERIFY(first.take(folder.path()));

        CRecordingMessageSink sink;
        CInstanceGuard second(2, port);
        QVERIFY(!second.take(folder.path()));
        QCOMPARE(sink.messages().size(), 1);
        const CMessageSink::Message box = sink.messages().first();
        QCOMPARE(box.title, QString("Notice"));
        QCOMPARE(box.text, QString("服务器正在运行，无法启动ZYNNDef program "));
        QCOMPARE(box.buttons, QStringList{"OK"});
        // The refused guard must not put its own 2 here, because the next refusal reads this
        // number to name the holder.
        QCOMPARE(folder.readFile("crt.lock"), QByteArray("1"));

        // A further refusal still names the real holder.
        CInstanceGuard third(3, port);
        QVERIFY(!third.take(folder.path()));
        QCOMPARE(sink.messages().last().text, QString("服务器正在运行，无法启动图形组态工具"));
        QCOMPARE(sink.messages().last().title, QString("提示"));
        QCOMPARE(sink.messages().last().buttons, QStringList{"确定"});
    }

    void foreignHolderWithoutLockFile()
    {
        CTempAppFolder folder;
        QTcpServer foreign;
        // The port is taken by something that is no guard and writes no lock file. The holder then
        // reads as 0, which gives the general text, and the refused start must not create the file
        // either.
        QVERIFY(foreign.listen(QHostAddress::LocalHost));
        CRecordingMessageSink sink;
        CInstanceGuard guard(2, foreign.serverPort());
        QVERIFY(!guard.take(folder.path()));
        QCOMPARE(sink.texts(), QStringList{"无法启动"});
        QVERIFY(!QFile::exists(folder.filePath("crt.lock")));
    }

    void unwritableFolderStillTakesGuard()
    {
        CInstanceGuard guard(2, freePort());
        // The lock file cannot be written here. The port alone decides who holds the guard; the
        // file only serves to name the holder.
        QVERIFY(guard.take(QStringLiteral("/nonexistent/folder")));
        QVERIFY(guard.isHeld());
    }

    void releaseFreesThePort()
    {
        CTempAppFolder folder;
        const quint16 port = freePort();
        CInstanceGuard first(2, port);
        QVERIFY(first.take(folder.path()));
        first.release();
        // The first guard still exists at this point, so it is release() and not the destructor
        // that gave up the port.
        CInstanceGuard second(3, port);
        QVERIFY(second.take(folder.path()));
    }
};

QTEST_MAIN(tst_InstanceGuard)
#include "tst_instanceguard.moc"
