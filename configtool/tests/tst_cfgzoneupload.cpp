#include "BoxAnswers.h"
#include "CManagerZone.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QMessageBox>
#include <QProgressDialog>

// 上传 on the zones node of the real window, answered 是, against the fake
// controller: however the upload ends, the engineer is told how, once, and
// a success is told only once the zones it brought are stored.
using namespace WindowJourney;

class tst_CfgZoneUpload : public QObject, private WindowTestProject
{
    Q_OBJECT

    struct Notice
    {
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The stored zones as the box showed: number, description, the four switches.
        QStringList storedThen;
    };

    // One zone of the controller's answer to the query of every zone.
    static QByteArray zoneAnswer(int position, const QString &zone, const QString &description, int zones)
    {
        return QStringLiteral("@Upload$1$213&9&%1&%2&%1&%3&1*1*0*1&%4&%4&0&0@")
            .arg(position)
            .arg(zone, description)
            .arg(zones)
            .toUtf8();
    }

    static QStringList storedZones()
    {
        QStringList rows;
        QSqlQuery query("select ZoneNo, Description, PAS || SounderMode || ResounderMode || WalkTest from ZoneInfo "
                        "where id <= 3 order by id");
        while (query.next())
            rows << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()}
                        .join(',');
        return rows;
    }

    // Every box that ends the upload, read with what was stored as it showed,
    // and answered with its button as a person answers it.
    std::shared_ptr<QList<Notice>> readNotices(QObject *context)
    {
        auto seen = std::make_shared<QList<Notice>>();
        auto *poll = new QTimer(context);
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, poll, [poll, seen] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->text().startsWith("上传") || box->property("zynNoticeRead").toBool())
                return;
            box->setProperty("zynNoticeRead", true);
            seen->append({box->text(), box->icon(), storedZones()});
            // The click runs the box's end inside this call.
            poll->stop();
            QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
            poll->start();
        });
        poll->start();
        return seen;
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void theEndOfAZoneUploadIsTold_data()
    {
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("every zone answered")
            << "answers" << "上传完成！"
            << QStringList{"000011,大厅,1101", "000012,走廊,1101", "000013,楼梯,1101"};
        QTest::newRow("the query unanswered") << "silent query" << "上传失败：控制器没有应答" << QStringList();
        // The zones that came are kept; the third keeps what it held.
        QTest::newRow("silent after two zones")
            << "two zones" << "上传失败：控制器没有应答" << QStringList{"000011,大厅,1101", "000012,走廊,1101"};
        QTest::newRow("no controller") << "absent" << "上传失败：没有找到控制器" << QStringList();
    }

    void theEndOfAZoneUploadIsTold()
    {
        QFETCH(QString, controller);
        QFETCH(QString, told);
        QFETCH(QStringList, stored);
        if (controller == "answers")
            m_fake->setQueryAnswers(13, {zoneAnswer(1, "000011", "大厅", 3), zoneAnswer(2, "000012", "走廊", 3),
                                         zoneAnswer(3, "000013", "楼梯", 3)});
        else if (controller == "two zones")
            m_fake->setQueryAnswers(13, {zoneAnswer(1, "000011", "大厅", 3), zoneAnswer(2, "000012", "走廊", 3)});
        else if (controller == "absent")
            m_fake->setBehaviour(CFakeController::Silent);
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        fastTransfers(window);
        // A wait for the next zone far above a loaded machine's pauses
        // between two datagrams, far below the notice's bound.
        static_cast<CManagerZone *>(window.zoneManager())->setAnswerWaitScale(0.05);
        QVERIFY(clickNode(window.treeView(), treeNode(window.treeView(), {"分区"})));
        const QStringList before = storedZones();
        QCOMPARE(before.size(), 3);

        const auto asked = BoxAnswers::answerNextBox(&window, "是");
        const auto notices = readNotices(&window);
        QVERIFY(runCommand(&window, "上传"));
        QTRY_VERIFY(asked->shown);
        QCOMPARE(asked->text, QString("是否上传信息？"));
        QTRY_VERIFY_WITH_TIMEOUT(!notices->isEmpty(), 15000);
        // A second notice would follow the first at once.
        QVERIFY2(!QTest::qWaitFor([notices] { return notices->size() > 1; }, 1000),
                 qPrintable(notices->value(1).text));
        const Notice notice = notices->first();
        QVERIFY2(notice.text.startsWith(told), qPrintable(notice.text));
        // A success reads as information, not as a warning.
        if (told == "上传完成！")
            QCOMPARE(notice.icon, QMessageBox::Information);
        // The zones the controller gave, then those it did not give as they were.
        const QStringList expected = stored + before.mid(stored.size());
        QCOMPARE(notice.storedThen, expected);
        QCOMPARE(storedZones(), expected);
        // Nothing is left waiting on screen for an answer that will not come.
        QTRY_VERIFY(!qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()));
    }
};

QTEST_MAIN(tst_CfgZoneUpload)
#include "tst_cfgzoneupload.moc"
