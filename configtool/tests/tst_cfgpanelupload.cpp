#include "BoxAnswers.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QMessageBox>

using namespace WindowJourney;

// Uploads of the panel kinds of a KorSeries project in the main window, from
// the fake controller on loopback: the notice that ends an upload is a
// promise that the table and the project now hold what the controller gave
// back, so both are read while the notice is on screen.
class tst_CfgPanelUpload : public QObject, private WindowTestProject
{
    Q_OBJECT

    // What the screen and the database held while a closing notice was up.
    struct AtNotice
    {
        int count = 0;
        QString text;
        QString table;
        QString stored;
    };

    // Every notice of the upload's end read, the table's texts and the
    // stored rows taken while it shows, then its button clicked.
    std::shared_ptr<AtNotice> readNotices(MainWindow &window, const QString &stored, int timeoutMs)
    {
        auto seen = std::make_shared<AtNotice>();
        std::function<bool(QWidget *)> read = [&window, seen, stored](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box || !(box->text().startsWith("上传") || box->text().startsWith("保存失败")))
                return false;
            if (++seen->count == 1) {
                seen->text = box->text();
                if (auto *view = qobject_cast<QAbstractItemView *>(window.currentView()))
                    seen->table = shownTexts(view).join('\n');
                seen->stored = rows(stored);
            }
            QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
            return false;
        };
        CommandClicks::whenModalWidget(&window, read, timeoutMs);
        return seen;
    }

    static QString rows(const QString &statement)
    {
        QStringList texts;
        QSqlQuery query(statement);
        while (query.next())
            texts << query.value(0).toString();
        return texts.join('\n');
    }

    // 直控盘1 added with the panel count, as a person adds it.
    bool directPanelAdded(MainWindow &window)
    {
        QAbstractItemView *boards = showNode(window, {"1-A", "直控盘"});
        if (!boards || !chooseInCell(boards, 0, 3, "1"))
            return false;
        return QTest::qWaitFor(
            [&window] { return treeNode(window.treeView(), {"1-A", "直控盘", "直控盘1"}).isValid(); }, 5000);
    }

    // A network card put in the controller's first network slot, as a
    // person puts it; the number of its first node list, 0 when none came.
    int networkCardAdded(MainWindow &window)
    {
        QAbstractItemView *boards = showNode(window, {"1-A", "回路"});
        int slot = -1;
        for (int row = 0; boards && row < boards->model()->rowCount() && slot < 0; ++row) {
            if (boards->model()->index(row, 1).data().toString() == "C1/C2")
                slot = row;
        }
        if (slot < 0 || !chooseInCell(boards, slot, 2, "联网卡")
            || !QTest::qWaitFor([&window] { return treeNode(window.treeView(), {"1-A", "网络节点"}).isValid(); },
                                5000))
            return 0;
        const QStringList cards = childTexts(window, treeNode(window.treeView(), {"1-A", "网络节点"}));
        return cards.isEmpty() ? 0 : cards.first().mid(QString("网络节点").size()).toInt();
    }

private slots:
    void init()
    {
        setUp();
        execute(korPanelRows(false));
    }
    void cleanup() { tearDown(); }

    void theNoticeComesWithWhatTheControllerGaveBack_data()
    {
        QTest::addColumn<QStringList>("node");
        QTest::addColumn<int>("queryCode");
        QTest::addColumn<QList<QByteArray>>("answer");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<QStringList>("texts");

        const QString points = "select DevOneCode || '|' || ZoneNo || '|' || ifnull(Description, '') from DeviceInfo "
                               "where ControllerID = 1 and type = 1 and DevOneCode <= 3 order by DevOneCode";
        const QByteArray first = "1&1&1&00000902004&0&West&6&0&0&0&0&0&0";
        const QByteArray second = "1&1&2&00000803005&0&East&6&0&0&0&0&0&0";
        const QByteArray third = "1&1&3&00000704006&0&North&6&0&0&0&0&0&0";
        QTest::newRow("a 直控盘 point") << QStringList{"1-A", "直控盘", "直控盘1"} << 2
                                      << QList<QByteArray>{"@Upload$1$202&13&" + first + "@"} << points
                                      << "1|000009|West\n2|000000|\n3|000000|" << QStringList{"West"};
        QTest::newRow("a 直控盘 answer in two frames")
            << QStringList{"1-A", "直控盘", "直控盘1"} << 2
            << QList<QByteArray>{"@Upload$2$202&13&" + first + "&" + second + "@", "@Upload$1$202&13&" + third + "@"}
            << points << "1|000009|West\n2|000008|East\n3|000007|North" << QStringList{"West", "East", "North"};
        QTest::newRow("a 总线控制盘 key")
            << QStringList{"1-A", "总线控制盘", "总线控制盘1"} << 3
            << QList<QByteArray>{"@Upload$1$203&6&1&1&1&2 000003 * 12&0&0@"}
            << "select KeyNo || '|' || ZoneNo || '|' || DeviceType from KeyInfo where ControllerID = 1 and "
               "PanelNo = 1 and KeyNo = 2"
            << "2|000003|12" << QStringList{"000003"};
        // A KorSeries panel's keys come a frame each.
        QTest::newRow("a 总线控制盘 answer in two frames")
            << QStringList{"1-A", "总线控制盘", "总线控制盘1"} << 3
            << QList<QByteArray>{"@Upload$1$203&6&1&1&1&2 000003 * 12&0&0@", "@Upload$1$203&6&1&1&1&3 000004 * 12&0&0@"}
            << "select KeyNo || '|' || ZoneNo || '|' || DeviceType from KeyInfo where ControllerID = 1 and "
               "PanelNo = 1 and KeyNo in (2, 3) order by KeyNo"
            << "2|000003|12\n3|000004|12" << QStringList{"000003", "000004"};
        QTest::newRow("a 火灾显示盘")
            << QStringList{"1-A", "火灾显示盘"} << 6
            << QList<QByteArray>{"@Upload$1$2201&13&1&1&5&00000210010&10&D&3&7&0&0&1@"}
            << "select DevOneCode || '|' || config3 || '|' || config4 from DeviceInfo where ControllerID = 1 "
               "and LoopId = 1 and DevOneCode = 5"
            << "5|3|7" << QStringList{"000003"};
        // CARD stands for the number of the network card the journey adds.
        QTest::newRow("an empty 网络节点")
            << QStringList{"1-A", "网络节点", "网络节点CARD"} << 14
            << QList<QByteArray>{"@Upload$1$214&8&1&CARD&1&00000000000&&0@"}
            << "select DevOneCode || '|' || ZoneNo || '|' || DeviceType from DeviceInfo where "
               "ControllerID = 1 and type = 4 and LoopId = CARD and DevOneCode = 1"
            << "1|000000|0" << QStringList{};
        QTest::newRow("a 网络节点")
            << QStringList{"1-A", "网络节点", "网络节点CARD"} << 14
            << QList<QByteArray>{"@Upload$1$214&8&1&CARD&1&00000902012&Gate&1@"}
            << "select DevOneCode || '|' || ZoneNo || '|' || ifnull(Description, '') from DeviceInfo where "
               "ControllerID = 1 and type = 4 and LoopId = CARD and DevOneCode = 1"
            << "1|000009|Gate" << QStringList{"Gate"};
    }

    // 上传 on the branch answered 是: while the one notice of its end is on
    // screen, the table shows what the controller gave back and the project
    // database holds it; no second notice follows.
    void theNoticeComesWithWhatTheControllerGaveBack()
    {
        QFETCH(QStringList, node);
        QFETCH(int, queryCode);
        QFETCH(QList<QByteArray>, answer);
        QFETCH(QString, stored);
        QFETCH(QString, storedAfter);
        QFETCH(QStringList, texts);
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        fastTransfers(window);
        // The upload's own pauses run as in the program: the end of an answer
        // is known only by the wait for a further frame.
        CManager::resetWaiter();
        if (node.contains("直控盘"))
            QVERIFY(directPanelAdded(window));
        if (node.contains("网络节点")) {
            const QString card = QString::number(networkCardAdded(window));
            QVERIFY(card != "0");
            node.replaceInStrings("CARD", card);
            stored.replace("CARD", card);
            for (QByteArray &frame : answer)
                frame.replace("CARD", card.toUtf8());
        }
        QVERIFY(showNode(window, node));
        const QString before = rows(stored);
        QVERIFY(before != storedAfter);
        m_fake->setAnswerGapMs(200);
        m_fake->setQueryAnswers(queryCode, answer);

        const auto asked = BoxAnswers::answerNextBox(&window, "是");
        const auto notice = readNotices(window, stored, 30000);
        QVERIFY(runCommand(&window, "上传"));
        QTRY_VERIFY_WITH_TIMEOUT(notice->count > 0, 30000);
        QCOMPARE(asked->text, QString("是否上传信息？"));
        QVERIFY2(notice->text.startsWith("上传") && notice->text.contains("完成"), qPrintable(notice->text));
        QCOMPARE(notice->stored, storedAfter);
        for (const QString &text : texts)
            QVERIFY2(notice->table.contains(text), qPrintable(notice->table));
        // A later frame would bring a second notice within the answer's gaps.
        QVERIFY(!QTest::qWaitFor([notice] { return notice->count > 1; }, 2000));
        QCOMPARE(rows(stored), storedAfter);
        // The table reads as it reads built afresh from the database.
        auto *view = qobject_cast<QAbstractItemView *>(window.currentView());
        QVERIFY(view);
        const QStringList shown = shownTexts(view);
        const auto kept = BoxAnswers::answerNextBox(&window, "是", 3000);
        QVERIFY(showNode(window, {"1-A"}));
        QVERIFY(showNode(window, node));
        QCOMPARE(shown, shownTexts(qobject_cast<QAbstractItemView *>(window.currentView())));
    }
};

QTEST_MAIN(tst_CfgPanelUpload)
#include "tst_cfgpanelupload.moc"
