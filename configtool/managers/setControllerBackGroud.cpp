/*
 * Keeps one start-up picture per controller and sends it on request. A chosen png is checked,
 * stretched to 800 by 480, stored under the controller's number and previewed. A download copies
 * the stored file to bg.png, opens the progress window and passes an event to the command sender;
 * the link's later calls of pictureProgress or pictureFailed end the cycle. m_file and
 * m_pProgressDialog carry the state of a transfer, so a new download first clears what the last
 * one left.
 */
#include "setControllerBackGroud.h"
#include "ui_setControllerBackGroud.h"

#include "CConfig.h"
#include "CEvent.h"
#include "CGlobal.h"
#include "CMessageSink.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QProgressDialog>
#include <QSaveFile>

namespace {

const int pictureBranch = 25;

QString chooseFile(QWidget *)
{
    return QFileDialog::getOpenFileName(nullptr, setControllerBackGroud::tr("open file"), QStringLiteral(" "),
                                        setControllerBackGroud::tr("Images(*.png)"));
}

} // namespace

setControllerBackGroud::setControllerBackGroud(QWidget *mainWindow, const QString &baseFolder)
    : QDialog(mainWindow),
      ui(new Ui::setControllerBackGroud),
      m_strProjectPath(baseFolder),
      m_fileChooser(chooseFile)
{
    // setupUi also connects the on_..._clicked slots by object name, so a renamed slot or button
    // loses its click without a compile error.
    ui->setupUi(this);
    setWindowTitle(tr("设置控制器开机背景"));
    // In whole-network mode a picture can be stored but not sent.
    if (CConfig::instance()->m_uchMode == 1) {
        ui->butDownLoad->setEnabled(false);
        ui->butDownLoad->hide();
    }
    m_nControllerId = CGlobal::instance()->selectedControllerId();
    if (QFile::exists(pictureFile()))
        showPreview(QPixmap::fromImage(QImage(pictureFile())));
}

// The progress window has no parent, so Qt would not delete it along with this dialog.
setControllerBackGroud::~setControllerBackGroud()
{
    closeProgress();
    releaseTransferCopy();
    delete ui;
}

QString setControllerBackGroud::pictureFile(const QString &baseFolder, int controllerId)
{
    return baseFolder + QStringLiteral("/bgfile/bg") + QString::number(controllerId) + QStringLiteral(".png");
}

QString setControllerBackGroud::transferFile() const
{
    return m_strProjectPath + QStringLiteral("/bgfile/bg.png");
}

void setControllerBackGroud::makeBgFolder()
{
    const QString folder = m_strProjectPath + QStringLiteral("/bgfile");
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        qWarning().noquote() << "picture folder" << folder << "cannot be made";
}

void setControllerBackGroud::on_butOpenPic_clicked()
{
    const QString chosen = m_fileChooser ? m_fileChooser(this) : QString();
    // A cancelled choice and a missing file both count as size 0, pass this check and end at the
    // exists test below. A file of exactly 1048576 bytes is still accepted.
    const qint64 size = chosen.isEmpty() ? 0 : QFileInfo(chosen).size();
    if (size > MaxFileSize) {
        warn(tr("文件太大,请重新选择"));
        return;
    }
    makeBgFolder();
    if (chosen.isEmpty() || !QFile::exists(chosen))
        return;
    if (!storePicture(chosen))
        return;
    qDebug() << "copy ok";
    // self turns null if the dialog is deleted during the wait; going on would then touch freed
    // members.
    QPointer<setControllerBackGroud> self(this);
    CGlobal::waitMs(unsigned(m_nSettleMs));
    if (!self)
        return;
    QImageReader reader(pictureFile());
    reader.setScaledSize(reader.size().scaled(PictureWidth, PictureHeight, Qt::KeepAspectRatio));
    showPreview(QPixmap::fromImage(reader.read()));
}

// The stored picture is replaced only by a complete new one: a file that is
// no readable image, or a save that fails, leaves the previous picture as it was.
bool setControllerBackGroud::storePicture(const QString &chosen)
{
    // A small file may still claim a huge picture; its size is read from
    // the header before anything is decoded.
    QImageReader reader(chosen);
    // 10000 by 10000 is still decoded; a width of 10001, or a header that yields no size, leaves
    // image null and ends in the warning below.
    const QSize size = reader.size();
    QImage image;
    if (size.isValid() && size.width() <= MaxPictureSide && size.height() <= MaxPictureSide)
        image = reader.read();
    if (image.isNull()) {
        warn(tr("无法读取图片文件：%1").arg(QDir::toNativeSeparators(chosen)));
        return false;
    }
    const QImage scaled = image.scaled(PictureWidth, PictureHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (m_file.fileName() == pictureFile())
        m_file.close();
    QSaveFile out(pictureFile());
    // QSaveFile writes to a temporary file and replaces the target only in commit, which is
    // skipped once open or save fails.
    if (!out.open(QIODevice::WriteOnly) || !scaled.save(&out, "PNG") || !out.commit()) {
        qWarning().noquote() << "picture" << pictureFile() << "not saved:" << out.errorString();
        return false;
    }
    return true;
}

void setControllerBackGroud::showPreview(const QPixmap &pixmap)
{
    QGraphicsScene *previous = ui->graphicsView->scene();
    auto *scene = new QGraphicsScene(this);
    scene->addPixmap(pixmap);
    ui->graphicsView->setScene(scene);
    // Deleted only after the view has its new scene; null on the first preview, which delete
    // accepts.
    delete previous;
}

void setControllerBackGroud::on_butDownLoad_clicked()
{
    const QString picture = pictureFile();
    if (!QFile::exists(picture)) {
        warn(tr("没有背景照片，请选择背景照片后再下载"));
        return;
    }
    // QFile::copy does not overwrite, so a copy left by an earlier transfer would make the next
    // step fail.
    releaseTransferCopy();
    if (!QFile::copy(picture, transferFile())) {
        qWarning().noquote() << "transfer copy" << transferFile() << "not made";
        return;
    }
    m_file.setFileName(transferFile());
    if (!m_file.open(QIODevice::ReadOnly))
        qWarning().noquote() << "transfer copy" << transferFile() << "not opened";

    CEvent event;
    event.m_uchControllerId = quint8(m_nControllerId);
    event.m_uchKind = pictureBranch;
    event.m_strText2 = QFileInfo(picture).absoluteFilePath();
    // Open before the link starts: it reports while it sends, and a failure
    // found at once must find the progress to close.
    openProgress();
    // Without a sender no report would ever arrive, so the failure path closes the window and
    // removes the copy at once.
    if (!m_commandSender) {
        qWarning() << "no UDP link for the picture of controller" << m_nControllerId;
        pictureFailed();
        return;
    }
    m_commandSender(QVariant::fromValue(event));
}

void setControllerBackGroud::pictureProgress(qint64 done, qint64 total)
{
    // A cancelled progress stays closed: the transfer goes on unwatched.
    if (!m_pProgressDialog || total <= 0)
        return;
    if (done < total) {
        // Integer division keeps 100 for the end: 500000 of 800000 bytes shows 62, and 799999
        // still shows 99.
        m_pProgressDialog->setValue(int(qMin<qint64>(done * 100 / total, 99)));
        return;
    }
    // setValue on a modal progress dialog handles pending events, so the operator may have closed
    // the window by the time it returns; closeProgress accepts a null pointer.
    m_pProgressDialog->setValue(100);
    releaseTransferCopy();
    closeProgress();
}

void setControllerBackGroud::pictureFailed()
{
    closeProgress();
    releaseTransferCopy();
}

void setControllerBackGroud::openProgress()
{
    closeProgress();
    m_pProgressDialog = new QProgressDialog(QString(), QObject::tr("取消"), 0, 0);
    m_pProgressDialog->setCancelButton(nullptr);
    m_pProgressDialog->setWindowModality(Qt::ApplicationModal);
    m_pProgressDialog->show();
    m_pProgressDialog->setLabelText(QObject::tr("下载中..."));
    m_pProgressDialog->setMaximum(100);
    m_pProgressDialog->setValue(0);
    // Closing its window is the only cancel it has.
    connect(m_pProgressDialog.data(), &QProgressDialog::canceled, this, &setControllerBackGroud::progressCancelled);
    // Lets the window paint before the sender takes over; user input stays queued, so no second
    // click is handled here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The pointer is cleared and the signal cut before close(), because closing emits canceled and
// would run progressCancelled as if the operator had done it. deleteLater is needed since this can
// run inside the dialog's own signal.
void setControllerBackGroud::closeProgress()
{
    if (!m_pProgressDialog)
        return;
    QProgressDialog *dialog = m_pProgressDialog;
    m_pProgressDialog = nullptr;
    disconnect(dialog, nullptr, this, nullptr);
    dialog->close();
    dialog->deleteLater();
}

// A progress window closed by the operator stops only the watching: the
// picture already handed to the link goes on.
void setControllerBackGroud::progressCancelled()
{
    closeProgress();
    CGlobal::instance()->m_bTransferStopped = true;
}

void setControllerBackGroud::releaseTransferCopy()
{
    // Closed before the removal, because Windows refuses to remove a file that is still open.
    if (m_file.fileName() == transferFile())
        m_file.close();
    if (QFile::exists(transferFile()) && !QFile::remove(transferFile()))
        qWarning().noquote() << "transfer copy" << transferFile() << "cannot be removed";
}

void setControllerBackGroud::on_butCancel_clicked()
{
    close();
}

void setControllerBackGroud::warn(const QString &text)
{
    CMessageSink::show(this, {CMessageSink::Warning, tr("错误"), text, {tr("OK")}, 0});
}
