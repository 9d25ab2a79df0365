#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>

class CUdpDownloadJob;

// What the operator reads of a download: one window with the step under
// way, the records the controller has taken of all the job's records and a
// 取消 that stops the job, and the notice at its end (complete, cancelled,
// controller lost), each also a line of the daily log.
class CUdpDownloadWindow : public QObject
{
    Q_OBJECT

public:
    ~CUdpDownloadWindow() override;

    QProgressDialog *dialog() const { return m_dialog; }
    // Records are still being prepared: the count so far, no bar yet.
    void showPreparing(int recordsFiled);
    void showProgress(const QString &step, const CUdpDownloadJob &job);
    // Every packet was taken; the addressed controller still stores them.
    void showStoring();
    void close();

    static QString completeText(const CUdpDownloadJob &job);
    static QString cancelledText(const QString &step, const CUdpDownloadJob &job);
    static QString lostText(const QString &notice, const QString &step, const CUdpDownloadJob &job);

    // Notices, also written to the daily log.
    static void tellComplete(const CUdpDownloadJob &job);
    static void tellCancelled(const QString &step, const CUdpDownloadJob &job);
    static void warn(const QString &text);

signals:
    // The operator clicked 取消 (or pressed Escape) while the window showed.
    void cancelled();

private:
    QProgressDialog *ensureDialog();

    QPointer<QProgressDialog> m_dialog;
};
