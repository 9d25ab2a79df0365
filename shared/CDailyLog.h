#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <functional>

class QFile;
class QTextCodec;

// Appends debug output to one file a day: <folder>/<prefix><date><suffix>.
// Each line is "level File:(name) Line:(n) message (time)" ending in CR LF.
// The file is opened and closed for every line under one mutex, so lines from
// any thread never interleave.  A missing folder loses the line silently.
// A day's file stops growing at its cap: the line that would pass it is
// replaced by one note that the log stopped, and the day's later lines are
// left out, so a flood of messages cannot fill the disk.  That stop is also
// told once where an installer looks: on the terminal and to the listener
// (the server shows it in its window).
// Outsiders' lines (COperationLog::isOutsider) have one share of the day's
// cap together; beyond it they are left out with one note, so the rest of
// the cap is always the site's own lines'.
class CDailyLog
{
public:
    static constexpr qint64 defaultMaxBytesPerDay = 32 * 1024 * 1024;

    struct Format
    {
        std::function<QString()> folder;   // asked for every line
        QString prefix;
        QString dateFormat;
        QString suffix;
        bool writeInfo = true;             // informational messages, with an empty level
        QByteArray codec = "UTF-8";
        qint64 maxBytesPerDay = defaultMaxBytesPerDay;
        // The outsiders' share of maxBytesPerDay, in percent.
        int outsiderPercent = 25;
    };

    explicit CDailyLog(Format format);

    void write(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QString filePath(const QDateTime &when) const;

    static QString levelText(QtMsgType type);
    static QString formatLine(QtMsgType type, const QMessageLogContext &context,
                              const QString &message, const QDateTime &when);

    void setClock(std::function<QDateTime()> clock);
    // Called once per capped file, from the thread whose line hit the cap.
    using CapListener = std::function<void(const QString &note)>;
    void setCapListener(CapListener listener);

private:
    QByteArray encoded(const QString &line) const;
    QString capNote(const QString &path) const;
    // Whether an outsider's line of that many bytes still fits the day's share.
    bool outsiderFits(const QString &path, QFile &file, qint64 bytes, const QDateTime &now);
    // Writes the line; returns the cap note when this line stopped the file.
    QString append(QtMsgType type, const QMessageLogContext &context, const QString &message);

    Format m_format;
    QTextCodec *m_codec;
    std::function<QDateTime()> m_clock;
    CapListener m_capListener;
    QMutex m_mutex;
    // The day's file that reached its cap; nothing more is written to it.
    QString m_stoppedPath;
    // Outsiders' bytes written to the day's file by this run.
    QString m_outsiderPath;
    qint64 m_nOutsiderBytes = 0;
    bool m_bOutsidersStopped = false;
};
