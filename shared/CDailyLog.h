#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <functional>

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
    // Writes the line; returns the cap note when this line stopped the file.
    QString append(QtMsgType type, const QMessageLogContext &context, const QString &message);

    Format m_format;
    QTextCodec *m_codec;
    std::function<QDateTime()> m_clock;
    CapListener m_capListener;
    QMutex m_mutex;
    // The day's file that reached its cap; nothing more is written to it.
    QString m_stoppedPath;
};
