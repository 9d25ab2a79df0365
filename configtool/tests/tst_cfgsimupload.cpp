#include "SimulatorWindowFixture.h"
#include "WindowJourney.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QSqlError>
#include <QTableView>

// Uploads from the controller simulator program into the main window, an
// Orvx project made and downloaded in the window: the notice that ends an
// upload is a promise that the table and the project now hold what the
// controller gave back. A person reads it with the row beside it, and the
// project may be closed the moment it is answered.
using namespace WindowJourney;

class tst_CfgSimUpload : public QObject, private SimulatorWindowFixture
{
    Q_OBJECT

    // What the screen and the database held while the upload's closing
    // notice was on screen.
    struct AtNotice
    {
        bool shown = false;
        QString text;
        QString cell;
        QStringList rows;
    };

    // The closing notice (or a failure) read, the cell of the table and the
    // loop's stored rows taken while it shows, then its button clicked.
    std::shared_ptr<AtNotice> readNotice(int row, int column)
    {
        auto seen = std::make_shared<AtNotice>();
        CommandClicks::whenModalWidget(
            m_window.get(),
            [this, seen, row, column](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                if (!box || !(box->text().startsWith("上传完成") || box->text().startsWith("上传失败")))
                    return false;
                seen->shown = true;
                seen->text = box->text();
                if (QAbstractItemView *devices = devicesShown())
                    seen->cell = devices->model()->index(row, column).data().toString();
                seen->rows = loopRows(1, 1);
                QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
                return true;
            },
            30000);
        return seen;
    }

    // The row chosen as a person chooses it: a click on one of its cells or
    // on its row header, or the arrow key from the row below; none, for the
    // whole loop.
    void choose(QAbstractItemView *devices, const QString &way, int row)
    {
        const auto clickCell = [devices](int at) {
            QTest::mouseClick(devices->viewport(), Qt::LeftButton, Qt::NoModifier,
                              devices->visualRect(devices->model()->index(at, 1)).center());
        };
        if (way == "cell") {
            clickCell(row);
        } else if (way == "header") {
            QHeaderView *header = qobject_cast<QTableView *>(devices)->verticalHeader();
            QVERIFY(header->isVisible());
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(header->width() / 2,
                                     header->sectionViewportPosition(row) + header->sectionSize(row) / 2));
        } else if (way == "keyboard") {
            clickCell(row + 1);
            QTest::keyClick(devices, Qt::Key_Up);
            QCOMPARE(devices->currentIndex().row(), row);
        }
    }

private slots:
    void init() { setUpWithSimulator(); }
    void cleanup() { tearDownWithSimulator(); }

    void theNoticeComesWithWhatTheControllerGaveBack_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("stored");
        QTest::newRow("one row chosen by a click on a cell, a defined device") << "cell" << 0 << true;
        QTest::newRow("one row chosen by a click on a cell, an empty address") << "cell" << 1 << true;
        QTest::newRow("one row chosen by its row header") << "header" << 0 << true;
        QTest::newRow("one row chosen by the arrow key") << "keyboard" << 0 << true;
        QTest::newRow("one row chosen at once, its edit not yet stored") << "cell" << 0 << false;
        // The row is the one whose editor still holds the typed text when
        // 上传 is clicked.
        QTest::newRow("one row with its editor open") << "editor" << 0 << false;
        QTest::newRow("the whole loop") << "loop" << 0 << true;
    }

    // A description changed after the download, then uploaded: while
    // "上传完成" is on screen, the table's row and the stored row are
    // already what the controller holds; after it, the database, the table
    // and the controller hold the same records.
    void theNoticeComesWithWhatTheControllerGaveBack()
    {
        QFETCH(QString, way);
        QFETCH(int, row);
        QFETCH(bool, stored);
        constexpr int description = 10;
        QVERIFY(orvxProjectDownloaded());
        const QStringList downloaded = loopRows(1, 1);
        QCOMPARE(keptLoopRows(1), downloaded);
        const QString controllerHolds = downloaded.value(row).section('|', 6, 6);

        // The upload's own pauses run as in the program.
        CManager::resetWaiter();
        QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
        QAbstractItemView *devices = devicesShown();
        QVERIFY(devices);
        QCOMPARE(devices->model()->index(row, description).data().toString(), controllerHolds);
        QVERIFY(typeInCell(devices, row, description, "Changed", Typing::Keys,
                           way == "editor" ? Qt::Key_unknown : Qt::Key_Return));
        if (stored)
            QTRY_VERIFY_WITH_TIMEOUT(loopRows(1, 1).value(row) != downloaded.value(row), 5000);
        if (way == "editor") {
            QVERIFY(devices->indexWidget(devices->model()->index(row, description)));
        } else if (way == "loop") {
            // The loop shown afresh, nothing chosen in it.
            QVERIFY(clickSaving(projectChild("分区")));
            QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
            devices = devicesShown();
            QVERIFY(devices);
            QVERIFY(devices->selectionModel()->selectedIndexes().isEmpty());
        } else {
            choose(devices, way, row);
            const QModelIndexList chosen = devices->selectionModel()->selectedIndexes();
            QVERIFY(!chosen.isEmpty());
            QVERIFY(std::all_of(chosen.cbegin(), chosen.cend(), [row](const QModelIndex &cell) { return cell.row() == row; }));
        }
        if (way != "editor")
            QCOMPARE(devices->model()->index(row, description).data().toString(), QString("Changed"));

        const auto asked = BoxAnswers::answerNextBox(m_window.get(), "是");
        const auto notice = readNotice(row, description);
        QVERIFY(runCommand(m_window.get(), "上传"));
        QTRY_VERIFY_WITH_TIMEOUT(notice->shown, 30000);
        QCOMPARE(asked->text, QString("是否上传信息？"));
        QVERIFY2(notice->text.startsWith("上传完成"), qPrintable(notice->text));
        QCOMPARE(notice->cell, controllerHolds);
        QCOMPARE(notice->rows, downloaded);

        QCOMPARE(devices->model()->index(row, description).data().toString(), controllerHolds);
        QCOMPARE(loopRows(1, 1), downloaded);
        QCOMPARE(keptLoopRows(1), loopRows(1, 1));
        // Shown afresh, the table holds it too; leaving the loop keeps what is shown.
        const auto kept = BoxAnswers::answerNextBox(m_window.get(), "是", 5000);
        QVERIFY(clickNode(m_window->treeView(), projectChild("分区")));
        QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
        QVERIFY(devicesShown());
        QCOMPARE(devicesShown()->model()->index(row, description).data().toString(), controllerHolds);
        QCOMPARE(loopRows(1, 1), downloaded);
    }

    // The project's database refuses the uploaded row: the person is told
    // the store failed, never that the upload is complete, and the row stays
    // unsaved rather than passing for stored.
    void aRefusedStoreIsToldInsteadOfTheNotice()
    {
        QVERIFY(orvxProjectDownloaded());
        const QStringList downloaded = loopRows(1, 1);
        CManager::resetWaiter();
        QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
        QAbstractItemView *devices = devicesShown();
        QVERIFY(devices);
        QVERIFY(typeInCell(devices, 0, 10, "Changed"));
        QTRY_VERIFY_WITH_TIMEOUT(loopRows(1, 1).value(0) != downloaded.value(0), 5000);
        const QStringList edited = loopRows(1, 1);
        choose(devices, "cell", 0);
        QSqlQuery refuse;
        QVERIFY2(refuse.exec("create trigger refuse before update on DeviceInfo begin select raise(abort, 'refused'); end"),
                 qPrintable(refuse.lastError().text()));

        const auto asked = BoxAnswers::answerNextBox(m_window.get(), "是");
        const auto failed = BoxAnswers::acceptBoxWhere(
            m_window.get(), [](const QString &text) { return text.startsWith("保存失败"); }, 30000);
        const auto notice = readNotice(0, 10);
        CGlobal::instance()->m_bTransferStopped = false;
        QVERIFY(runCommand(m_window.get(), "上传"));
        QTRY_VERIFY_WITH_TIMEOUT(failed->shown, 30000);
        QCOMPARE(asked->text, QString("是否上传信息？"));
        // The upload's end has passed once the transfer is marked stopped.
        QTRY_VERIFY_WITH_TIMEOUT(CGlobal::instance()->m_bTransferStopped, 10000);
        QVERIFY2(!notice->shown, qPrintable(notice->text));
        QCOMPARE(loopRows(1, 1), edited);
        QVERIFY(CGlobal::instance()->isModified());
    }
};

QTEST_MAIN(tst_CfgSimUpload)
#include "tst_cfgsimupload.moc"
