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
class CDailyLog
{
public:
    struct Format
    {
        std::function<QString()> folder;   // asked for every line
        QString prefix;
        QString dateFormat;
        QString suffix;
        bool writeInfo = true;             // informational messages, with an empty level
        QByteArray codec = "UTF-8";
    };

    explicit CDailyLog(Format format);

    void write(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QString filePath(const QDateTime &when) const;

    static QString levelText(QtMsgType type);
    static QString formatLine(QtMsgType type, const QMessageLogContext &context,
                              const QString &message, const QDateTime &when);

    void setClock(std::function<QDateTime()> clock);

private:
    Format m_format;
    QTextCodec *m_codec;
    std::function<QDateTime()> m_clock;
    QMutex m_mutex;
};
