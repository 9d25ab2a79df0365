// The start-up picture dialog: a chosen png is stored at the controller's
// screen size under bgfile, a file over the size limit or no image at all
// leaves the stored picture alone, and the download goes through the real UDP
// link to the fake controller while the progress follows the transfer.
#include "CConfig.h"
#include "CEvent.h"
#include "CFakeController.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CRecordingMessageSink.h"
#include "FakeControllerLinkSettings.h"
#include "setControllerBackGroud.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QImageReader>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Both link tests hand this factor to the link, because their waits are written in large values:
// 50000 ms would outlast the 8000 ms the failure test allows, but times 0.004 it is 200 ms.
constexpr double linkTimeScale = 0.004;

// Encodes a picture of one colour in memory, so a test can cut or pad the bytes before they become
// a file. The single colour lets a later pixel check tell which picture was stored.
QByteArray pngBytes(int width, int height, Qt::GlobalColor colour = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each test drives a real dialog through its buttons, with the file chooser, the command sender
// and the message output replaced. Slots ending in _data supply the rows for the slot of the same
// name, and init and cleanup run around every row.
class TestControllerBackground : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storesEveryPictureAtScreenSize_data();
    void storesEveryPictureAtScreenSize();
    void sizeLimit_data();
    void sizeLimit();
    void unreadableImageKeepsTheOldPicture_data();
    void unreadableImageKeepsTheOldPicture();
    void cancelledChooserOnlyMakesTheFolder();
    void opensWithTheStoredPicture();
    void downloadWithoutPictureSendsNothing();
    void downloadGoesThroughTheUdpLink();
    void linkFailureNeverShowsAFullBar_data();
    void linkFailureNeverShowsAFullBar();
    void cancelledProgressStopsTheCount();
    void wholeNetworkModeHasNoDownload();

private:
    std::unique_ptr<setControllerBackGroud> makeDialog();
    QString writeChosen(const QString &name, const QByteArray &bytes);
    void choose(setControllerBackGroud *dialog, const QString &path);
    // The 4 must match the controller id that init selects, otherwise the tests would look at a
    // different file from the one the dialog writes.
    QString picturePath() const { return setControllerBackGroud::pictureFile(m_dir->path(), 4); }
    static QSize previewSize(setControllerBackGroud *dialog);
    static QByteArray readFile(const QString &path);
    // The dialog on the link as the main window connects them; values gets
    // every value the progress bar shows from the start of each download.
    static void connectLink(setControllerBackGroud *dialog, CIOUDP *link, QList<int> *values,
                            std::function<void(int)> seen = {});

    // Working folder given to the dialog and to the link. The chosen files live in a second
    // folder, so they can't be mistaken for something the dialog has written.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_chosenDir;
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

// The mode, the selected controller and the stop flag belong to singletons that outlive a test.
// They are set here because other tests change them: one switches the mode to 1 and the cancel
// test leaves the stop flag true.
void TestControllerBackground::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_chosenDir = std::make_unique<QTemporaryDir>();
    m_sink = std::make_unique<CRecordingMessageSink>();
    CConfig::instance()->m_uchMode = 0;
    CGlobal::instance()->setSelectedControllerId(4);
    CGlobal::instance()->m_bTransferStopped = false;
}

// Runs after a failed test too, so the singletons don't carry its state onwards. Resetting the
// QTemporaryDir pointers deletes the folders from disk.
void TestControllerBackground::cleanup()
{
    m_sink.reset();
    m_chosenDir.reset();
    m_dir.reset();
    CConfig::instance()->m_uchMode = 0;
    CGlobal::instance()->setSelectedControllerId(0);
    CGlobal::instance()->m_bTransferStopped = false;
}

// The default chooser returns an empty path, which counts as a cancelled choice, so no real file
// dialog can block the run. Set the mode before calling this if a test needs another one, as
// wholeNetworkModeHasNoDownload does.
std::unique_ptr<setControllerBackGroud> TestControllerBackground::makeDialog()
{
    auto dialog = std::make_unique<setControllerBackGroud>(nullptr, m_dir->path());
    dialog->setSettleWait(0);
    dialog->setFileChooser([](QWidget *) { return QString(); });
    return dialog;
}

// Returns an empty path if the file can't be opened or written in full, which the dialog then sees
// as a cancelled choice. Empty bytes are valid input: 0 bytes written equals size 0, so an empty
// file results.
QString TestControllerBackground::writeChosen(const QString &name, const QByteArray &bytes)
{
    const QString path = m_chosenDir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The click is delivered before mouseClick returns, so callers can check the result at once. The
// path is captured by value because the dialog keeps the chooser after this call; a later call
// replaces it.
void TestControllerBackground::choose(setControllerBackGroud *dialog, const QString &path)
{
    dialog->setFileChooser([path](QWidget *) { return path; });
    QTest::mouseClick(dialog->findChild<QPushButton *>("butOpenPic"), Qt::LeftButton);
}

// Gives the invalid QSize() when there is no scene, no item, or the first item is not a pixmap.
// Tests compare with that value to show that nothing is previewed.
QSize TestControllerBackground::previewSize(setControllerBackGroud *dialog)
{
    QGraphicsScene *scene = dialog->findChild<QGraphicsView *>("graphicsView")->scene();
    if (!scene || scene->items().isEmpty())
        return QSize();
    auto *item = qgraphicsitem_cast<QGraphicsPixmapItem *>(scene->items().first());
    return item ? item->pixmap().size() : QSize();
}

// A missing file and an empty one both give an empty array, so check that a picture was there
// before using an equal result as proof that it was kept.
QByteArray TestControllerBackground::readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestControllerBackground::connectLink(setControllerBackGroud *dialog, CIOUDP *link, QList<int> *values,
                                           std::function<void(int)> seen)
{
    // The progress is open when the command reaches the link.
    dialog->setCommandSender([dialog, link, values, seen](const QVariant &event) {
        // Every download has its own progress dialog, so the bar is hooked up again for each
        // command. The starting value is added by hand because valueChanged reports changes only.
        if (QProgressDialog *progress = dialog->progressDialog()) {
            *values << progress->value();
            connect(progress->findChild<QProgressBar *>(), &QProgressBar::valueChanged, dialog,
                    [values, seen](int value) {
                        *values << value;
                        // Empty by default, and calling an empty std::function would throw.
                        if (seen)
                            seen(value);
                    });
        }
        // Sent last, after the bar is connected, so that no value is missed even if the link
        // reports progress at once.
        link->sendCommand(event);
    });
    connect(link, &CIOUDP::sendPictureProgress, dialog, &setControllerBackGroud::pictureProgress);
    connect(link, &CIOUDP::sendPictureFailed, dialog, &setControllerBackGroud::pictureFailed);
}

void TestControllerBackground::storesEveryPictureAtScreenSize_data()
{
    QTest::addColumn<QSize>("chosen");

    // Keeping the aspect would turn 1600 x 600 into 800 x 300 and 40 x 90 into about 213 x 480.
    // The expected 800 x 480 in every row therefore proves that the picture is stretched.
    QTest::newRow("1600 x 600, aspect not kept") << QSize(1600, 600);
    QTest::newRow("800 x 480") << QSize(800, 480);
    QTest::newRow("small") << QSize(40, 90);
}

void TestControllerBackground::storesEveryPictureAtScreenSize()
{
    QFETCH(QSize, chosen);
    auto dialog = makeDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("设置控制器开机背景"));
    choose(dialog.get(), writeChosen("first.png", pngBytes(50, 50, Qt::blue)));
    choose(dialog.get(), writeChosen("chosen.png", pngBytes(chosen.width(), chosen.height())));
    QVERIFY(m_sink->texts().isEmpty());
    const QImage stored(picturePath());
    QCOMPARE(stored.size(), QSize(800, 480));
    QCOMPARE(QImageReader(picturePath()).format(), QByteArray("png"));
    // The second choice replaced the first picture.
    QCOMPARE(QColor(stored.pixel(400, 240)), QColor(Qt::red));
    QCOMPARE(previewSize(dialog.get()), QSize(800, 480));
    // The file is named after the controller id, not after first.png or chosen.png, so two choices
    // leave one file and nothing temporary beside it.
    QCOMPARE(QDir(m_dir->filePath("bgfile")).entryList(QDir::Files), QStringList{"bg4.png"});
}

void TestControllerBackground::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("stored");

    // 1048576 is 1024 * 1024 and is still accepted; the limit is passed only by the next byte.
    QTest::newRow("exactly 1 MiB") << qint64(1048576) << true;
    QTest::newRow("one byte over") << qint64(1048577) << false;
}

void TestControllerBackground::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, stored);
    auto dialog = makeDialog();
    choose(dialog.get(), writeChosen("old.png", pngBytes(10, 10, Qt::blue)));
    // Must not be empty, or the comparison in the refused case would also hold if no picture had
    // ever been stored.
    const QByteArray old = readFile(picturePath());
    QVERIFY(!old.isEmpty());
    // Bytes after the end of a png do not change its picture.
    QByteArray big = pngBytes(20, 20);
    // Fills up with zero bytes to exactly the size of the row, so the two rows differ in file
    // length alone and not in the picture.
    big.append(QByteArray(int(size) - big.size(), '\0'));
    choose(dialog.get(), writeChosen("big.png", big));
    if (stored) {
        QVERIFY(m_sink->texts().isEmpty());
        // Red means that the padded file was decoded and replaced the blue picture.
        QCOMPARE(QColor(QImage(picturePath()).pixel(1, 1)), QColor(Qt::red));
    } else {
        QCOMPARE(m_sink->texts(), QStringList{"文件太大,请重新选择"});
        QCOMPARE(m_sink->messages().first().title, QStringLiteral("错误"));
        QCOMPARE(readFile(picturePath()), old);
    }
}

void TestControllerBackground::unreadableImageKeepsTheOldPicture_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("no image") << QByteArray("this is not a picture at all");
    // The first 33 bytes are the png signature (8) and the header chunk (25). The 7 left can't
    // hold another whole chunk, so the file still looks like a png and states its size but has no
    // pixel data.
    QTest::newRow("png cut short") << pngBytes(300, 300).left(40);
    QTest::newRow("empty file") << QByteArray();
    // A small file, but a picture too large to decode safely.
    QTest::newRow("12000 pixels wide") << pngBytes(12000, 2);
}

// Exactly one message is expected, so storing the good picture beforehand must have been silent.
// Only the start of the text is compared, which leaves the rest of it free to vary.
void TestControllerBackground::unreadableImageKeepsTheOldPicture()
{
    QFETCH(QByteArray, bytes);
    auto dialog = makeDialog();
    choose(dialog.get(), writeChosen("good.png", pngBytes(10, 10, Qt::blue)));
    const QByteArray old = readFile(picturePath());
    const QString bad = writeChosen("bad.png", bytes);
    choose(dialog.get(), bad);
    QCOMPARE(m_sink->texts().size(), 1);
    QVERIFY(m_sink->texts().first().startsWith(QStringLiteral("无法读取图片文件")));
    QCOMPARE(readFile(picturePath()), old);
    QCOMPARE(previewSize(dialog.get()), QSize(800, 480));
}

void TestControllerBackground::cancelledChooserOnlyMakesTheFolder()
{
    auto dialog = makeDialog();
    // The folder must not exist yet, which shows that the click makes it and not the constructor.
    QVERIFY(!QDir(m_dir->filePath("bgfile")).exists());
    choose(dialog.get(), QString());
    QVERIFY(QDir(m_dir->filePath("bgfile")).exists());
    QVERIFY(QDir(m_dir->filePath("bgfile")).entryList(QDir::Files).isEmpty());
    QVERIFY(m_sink->texts().isEmpty());
}

void TestControllerBackground::opensWithTheStoredPicture()
{
    QCOMPARE(previewSize(makeDialog().get()), QSize());
    // QImage::save doesn't create folders. The picture is written directly, without the dialog, so
    // the preview can only come from what the new dialog loads when it is built. Its pixels are
    // left unset, as only the size is compared.
    QVERIFY(QDir().mkpath(m_dir->filePath("bgfile")));
    QVERIFY(QImage(800, 480, QImage::Format_RGB32).save(picturePath()));
    QCOMPARE(previewSize(makeDialog().get()), QSize(800, 480));
}

void TestControllerBackground::downloadWithoutPictureSendsNothing()
{
    auto dialog = makeDialog();
    int sent = 0;
    dialog->setCommandSender([&sent](const QVariant &) { ++sent; });
    QTest::mouseClick(dialog->findChild<QPushButton *>("butDownLoad"), Qt::LeftButton);
    QCOMPARE(m_sink->texts(), QStringList{"没有背景照片，请选择背景照片后再下载"});
    QCOMPARE(m_sink->messages().first().title, QStringLiteral("错误"));
    QCOMPARE(sent, 0);
    QVERIFY(!dialog->progressDialog());
}

void TestControllerBackground::downloadGoesThroughTheUdpLink()
{
    CFakeController fake;
    QVERIFY(fake.bind());
    // Taken after bind, because the settings are made from the bound fake.
    CUdpLinkSettings settings = fakeControllerLinkSettings(fake);
    // With the time scale these are 8000 ms, longer than the 5000 ms QTRY_VERIFY waits by default,
    // so a slow machine doesn't run into the link's own timeouts first.
    settings.heartbeatWaitMs = 2000000;
    settings.chunkAckTimeoutMs = 2000000;
    CIOUDP link(settings, m_dir->path());
    link.setTimeScale(linkTimeScale);
    fake.setToolFilePort(link.filePort());

    auto dialog = makeDialog();
    QList<int> values;
    // Stays -1 if the bar never reaches 100, which the check for a value above 0 then catches.
    int receivedAtFull = -1;
    connectLink(dialog.get(), &link, &values, [&](int value) {
        if (value == 100)
            receivedAtFull = fake.pictureReceived().size();
    });
    choose(dialog.get(), writeChosen("logo.png", pngBytes(1024, 768)));
    const QByteArray stored = readFile(picturePath());
    QVERIFY(stored.size() > 0);

    QTest::mouseClick(dialog->findChild<QPushButton *>("butDownLoad"), Qt::LeftButton);
    // Runs the event loop until the dialog has dropped its progress window, which is how the end
    // of the transfer shows.
    QTRY_VERIFY(!dialog->progressDialog());
    QCOMPARE(fake.pictureReceived(), stored);
    QVERIFY(fake.commands().contains(
        QStringLiteral("@Download$1$216&9&4&%1&2@").arg(QFileInfo(picturePath()).absoluteFilePath())));
    QVERIFY(fake.commands().contains(QStringLiteral("@Download$1$217&9&picdownOK&2@")));
    // The bar follows the acknowledged chunks and is full only with the whole picture out.
    QVERIFY2(values.size() >= 3, qPrintable(QString::number(values.size())));
    QCOMPARE(values.first(), 0);
    QCOMPARE(values.last(), 100);
    // At least three values means 0, something in between and 100. A second 100 would mean that
    // the bar had fallen back and filled again.
    QCOMPARE(values.count(100), 1);
    QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
    // Full once the last chunk is out, every chunk before it acknowledged.
    QVERIFY2(receivedAtFull > 0 && receivedAtFull + 200 >= stored.size(), qPrintable(QString::number(receivedAtFull)));
    QVERIFY(!QFile::exists(dialog->transferFile()));
    QCOMPARE(readFile(picturePath()), stored);
    QVERIFY(m_sink->texts().isEmpty());
}

void TestControllerBackground::linkFailureNeverShowsAFullBar_data()
{
    QTest::addColumn<bool>("controllerAnswers");
    QTest::addColumn<int>("chunksAcknowledged");
    QTest::newRow("no controller answers") << false << 0;
    QTest::newRow("no chunk acknowledged") << true << 0;
    QTest::newRow("acknowledgements stop midway") << true << 4;
}

void TestControllerBackground::linkFailureNeverShowsAFullBar()
{
    QFETCH(bool, controllerAnswers);
    QFETCH(int, chunksAcknowledged);
    CFakeController fake;
    QVERIFY(fake.bind());
    if (!controllerAnswers)
        fake.setBehaviour(CFakeController::Silent);
    fake.setPictureChunksAcknowledged(chunksAcknowledged);
    CUdpLinkSettings settings = fakeControllerLinkSettings(fake);
    // Keeps the failures apart. A silent fake meets the short wait of 50000, scaled to 200 ms. An
    // answering one gets a wait 20 times the chunk timeout, so the missing acknowledgement, 400 ms
    // when scaled, ends the transfer.
    settings.heartbeatWaitMs = controllerAnswers ? 2000000 : 50000;
    settings.chunkAckTimeoutMs = 100000;
    CIOUDP link(settings, m_dir->path());
    link.setTimeScale(linkTimeScale);
    fake.setToolFilePort(link.filePort());

    auto dialog = makeDialog();
    QList<int> values;
    connectLink(dialog.get(), &link, &values);
    choose(dialog.get(), writeChosen("logo.png", pngBytes(1024, 768)));
    QTest::mouseClick(dialog->findChild<QPushButton *>("butDownLoad"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->progressDialog(), 8000);
    QCOMPARE(m_sink->texts(), QStringList{"通讯超时"});
    QVERIFY(!values.isEmpty());
    QVERIFY2(!values.contains(100), qPrintable(QString::number(values.last())));
    // With a silent fake no chunk may arrive: 0 > 0 is false. Otherwise at least one chunk beyond
    // the acknowledged ones must have come, so the row with 4 needs 5 or more.
    QCOMPARE(fake.pictureChunks() > chunksAcknowledged, controllerAnswers);
    QVERIFY(!fake.commands().contains(QStringLiteral("@Download$1$217&9&picdownOK&2@")));
    QVERIFY(!QFile::exists(dialog->transferFile()));
}

void TestControllerBackground::cancelledProgressStopsTheCount()
{
    auto dialog = makeDialog();
    QList<CEvent> sent;
    // There is no link here: the sender only records the events, and the test plays the link by
    // calling pictureProgress itself.
    dialog->setCommandSender([&sent](const QVariant &event) { sent << event.value<CEvent>(); });
    choose(dialog.get(), writeChosen("logo.png", pngBytes(10, 10)));
    QTest::mouseClick(dialog->findChild<QPushButton *>("butDownLoad"), Qt::LeftButton);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(int(sent.first().m_uchKind), 25);
    QCOMPARE(int(sent.first().m_uchControllerId), 4);
    QCOMPARE(sent.first().m_strText2, QFileInfo(picturePath()).absoluteFilePath());
    // QPointer turns null when the dialog is deleted, so the wait below can watch for the deletion
    // without touching freed memory.
    QPointer<QProgressDialog> progress = dialog->progressDialog();
    QVERIFY(progress);
    QCOMPARE(progress->windowModality(), Qt::ApplicationModal);
    QCOMPARE(progress->labelText(), QStringLiteral("下载中..."));
    QCOMPARE(progress->value(), 0);
    progress->close();  // the window's close button cancels it
    QTRY_VERIFY(!progress);
    QVERIFY(CGlobal::instance()->m_bTransferStopped);
    // Later reports of the transfer that goes on open nothing again.
    dialog->pictureProgress(100, 200);
    QVERIFY(!dialog->progressDialog());
    // A later download starts afresh and ends with its transfer.
    QTest::mouseClick(dialog->findChild<QPushButton *>("butDownLoad"), Qt::LeftButton);
    QCOMPARE(sent.size(), 2);
    progress = dialog->progressDialog();
    QVERIFY(progress);
    QCOMPARE(progress->value(), 0);
    // 150 of 200 is 75 percent.
    dialog->pictureProgress(150, 200);
    QCOMPARE(progress->value(), 75);
    QVERIFY(QFile::exists(dialog->transferFile()));
    // The full count ends the download within this call, so the progress window and the transfer
    // file are checked without waiting.
    dialog->pictureProgress(200, 200);
    QVERIFY(!dialog->progressDialog());
    QVERIFY(!QFile::exists(dialog->transferFile()));
}

void TestControllerBackground::wholeNetworkModeHasNoDownload()
{
    CConfig::instance()->m_uchMode = 1;
    auto dialog = makeDialog();
    // A child of a hidden window is never visible, so without show() the check on the button would
    // pass in any mode.
    dialog->show();
    auto *download = dialog->findChild<QPushButton *>("butDownLoad");
    QVERIFY(!download->isVisible());
    QVERIFY(!download->isEnabled());
    // Only the download is withheld in this mode; choosing still stores the picture under the
    // selected controller's name.
    choose(dialog.get(), writeChosen("logo.png", pngBytes(10, 10)));
    QVERIFY(QFile::exists(picturePath()));
}

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(TestControllerBackground)
#include "tst_ctrlbackground.moc"
