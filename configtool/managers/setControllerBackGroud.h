#pragma once

#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QVariant>

#include <functional>

namespace Ui {
class setControllerBackGroud;
}

// The picture a controller shows while it starts: chosen as a png, stored
// at the controller's screen size in the project's "bgfile" folder, previewed,
// and handed to the UDP link for the transfer.  The progress follows what the
// link reports of the transfer (pictureProgress, pictureFailed): it is full
// only once the whole picture is out, and a failed transfer closes it.
class setControllerBackGroud : public QDialog
{
    Q_OBJECT

public:
    static const int PictureWidth = 800;
    static const int PictureHeight = 480;
    static const qint64 MaxFileSize = 1048576;
    // Larger pictures are refused unread, like files that are no picture.
    static const int MaxPictureSide = 10000;

    // Asks for the png to store; empty when the operator chose none.
    using FileChooser = std::function<QString(QWidget *parent)>;
    // Hands a picture command (a CEvent in the variant) to the UDP link.
    using CommandSender = std::function<void(const QVariant &event)>;

    setControllerBackGroud(QWidget *mainWindow, const QString &baseFolder);
    ~setControllerBackGroud() override;

    // "<base>/bgfile/bg<n>.png"
    static QString pictureFile(const QString &baseFolder, int controllerId);
    QString pictureFile() const { return pictureFile(m_strProjectPath, m_nControllerId); }
    // The copy that exists while a download runs.
    QString transferFile() const;
    void makeBgFolder();

    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    void setCommandSender(CommandSender sender) { m_commandSender = std::move(sender); }
    // Tests shorten the pause after a stored picture.
    void setSettleWait(int milliseconds) { m_nSettleMs = milliseconds; }

    int controllerId() const { return m_nControllerId; }
    QProgressDialog *progressDialog() const { return m_pProgressDialog; }

public slots:
    void on_butOpenPic_clicked();
    void on_butDownLoad_clicked();
    void on_butCancel_clicked();
    // The link's reports of the transfer running.
    void pictureProgress(qint64 done, qint64 total);
    void pictureFailed();

private:
    bool storePicture(const QString &chosen);
    void showPreview(const QPixmap &pixmap);
    void openProgress();
    void closeProgress();
    void progressCancelled();
    void releaseTransferCopy();
    void warn(const QString &text);

    Ui::setControllerBackGroud *ui;
    QString m_strProjectPath;
    int m_nControllerId = 0;
    QFile m_file;
    QPointer<QProgressDialog> m_pProgressDialog;
    int m_nSettleMs = 1000;
    FileChooser m_fileChooser;
    CommandSender m_commandSender;
};
