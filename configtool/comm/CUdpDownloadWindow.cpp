/*
 * Keeps one modal progress dialog through the phases of a download and words the notices at its
 * end. The preparing and progress calls create the dialog on first use and reuse it afterwards;
 * the storing text changes it only if it exists, and closing drops it so that a later call builds
 * a new one. The text and notice functions are static and take their counts from the job, so they
 * need no dialog.
 */
#include "CUdpDownloadWindow.h"

#include "CMessageSink.h"
#include "CUdpControllerLink.h"
#include "CUdpDownloadJob.h"

#include <QCoreApplication>

CUdpDownloadWindow::~CUdpDownloadWindow()
{
    close();
}

QProgressDialog *CUdpDownloadWindow::ensureDialog()
{
    if (m_dialog)
        return m_dialog;
    m_dialog = new QProgressDialog;
    m_dialog->setWindowTitle(tr("下载"));
    m_dialog->setCancelButtonText(tr("取消"));
    // Reaching the maximum must neither hide nor reset the dialog: showStoring() still writes to
    // it after the last record.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    connect(m_dialog.data(), &QProgressDialog::canceled, this, &CUdpDownloadWindow::cancelled);
    m_dialog->show();
    return m_dialog;
}

void CUdpDownloadWindow::showPreparing(int recordsFiled)
{
    QProgressDialog *dialog = ensureDialog();
    dialog->setLabelText(tr("正在准备下载数据，请稍候\n已准备%1条记录").arg(recordsFiled));
    // Minimum and maximum both 0 make Qt draw a busy bar, as no total is known yet.
    dialog->setRange(0, 0);
}

void CUdpDownloadWindow::showProgress(const QString &step, const CUdpDownloadJob &job)
{
    QProgressDialog *dialog = ensureDialog();
    const int total = job.total();
    dialog->setLabelText(tr("正在下载%1\n已下载%2条记录，共%3条").arg(step).arg(job.recordsSent()).arg(total));
    // A job with total 0 gets the range 0 to 1, because 0 to 0 would turn the bar into a busy
    // indicator.
    dialog->setRange(0, qMax(total, 1));
    // On a modal dialog setValue() processes events, so cancelled() can be emitted before this
    // call returns.
    dialog->setValue(qMin(job.recordsSent(), qMax(total, 1)));
}

void CUdpDownloadWindow::showStoring()
{
    if (m_dialog)
        m_dialog->setLabelText(tr("等待控制器完成，请稍候"));
}

void CUdpDownloadWindow::close()
{
    // A repeated call, such as the destructor's after an explicit close, ends here.
    if (!m_dialog)
        return;
    // Closing a progress dialog emits canceled(); that is not the operator's cancel.
    disconnect(m_dialog, nullptr, this, nullptr);
    m_dialog->close();
    // Deletion waits for the event loop, since close() may be running inside a slot called by the
    // dialog's own signal. The pointer is cleared by hand because QPointer turns null only once
    // the object is really deleted.
    m_dialog->deleteLater();
    m_dialog = nullptr;
}

QString CUdpDownloadWindow::completeText(const CUdpDownloadJob &job)
{
    // The first line is the one every download's end has said.
    QString text = tr("下载完成") + QLatin1Char('\n') + tr("控制器已收下%1条记录").arg(job.recordsSent());
    const QStringList lines = job.takenLines();
    if (!lines.isEmpty())
        text += tr("：") + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    // An acknowledgement carries no controller number: the operator reads
    // which address took the records.
    if (!job.takenBy().isEmpty())
        text += QLatin1Char('\n') + tr("收下记录的控制器地址：%1").arg(job.takenBy().join(tr("、")));
    return text;
}

QString CUdpDownloadWindow::cancelledText(const QString &step, const CUdpDownloadJob &job)
{
    return tr("下载已取消，停在“%1”：").arg(step) + job.sentSummary() + QLatin1Char('\n')
        + tr("控制器上的定义不完整，请重新下载。");
}

QString CUdpDownloadWindow::lostText(const QString &notice, const QString &step, const CUdpDownloadJob &job)
{
    return notice + QLatin1Char('\n') + tr("控制器在下载“%1”时不再应答：").arg(step) + job.sentSummary()
        + QLatin1Char('\n') + tr("控制器上的定义不完整。请检查控制器的网络连接，然后重新下载。");
}

void CUdpDownloadWindow::tellComplete(const CUdpDownloadJob &job)
{
    qCInfo(lcUdp).noquote() << "download complete:" << job.recordsSent() << "records taken ("
                            << job.takenLogLine() << ") by" << job.takenBy().join(QStringLiteral(", "));
    CUdpControllerLink::notify(completeText(job));
}

void CUdpDownloadWindow::tellCancelled(const QString &step, const CUdpDownloadJob &job)
{
    qCInfo(lcUdp).noquote() << "download cancelled by the operator:" << job.recordsSent() << "records taken,"
                            << job.recordsLeft() << "not sent";
    CMessageSink::information(nullptr, tr("提示"), cancelledText(step, job), tr("确定"));
}

void CUdpDownloadWindow::warn(const QString &text)
{
    // replace() edits in place, so it works on a copy: the log gets a single line while the
    // operator's text keeps its line breaks.
    qCWarning(lcUdp).noquote() << "download ended:" << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    CMessageSink::show(nullptr, {CMessageSink::Warning, tr("提示"), text, {tr("确定")}, 0});
}
