/*
 * Appends log lines to one file per day and holds that file to a cap in bytes. write() drops
 * unwanted info lines and hands the rest to append(), which under m_mutex works out the day's
 * path, formats and encodes the line and checks the limits. Lines from outsiders must also fit a
 * share of the cap, so they cannot use up the day's file. When the cap is reached append() returns
 * a note, and write() passes it to stderr and the listener after the lock is released.
 */
#include "CDailyLog.h"

#include "COperationLog.h"

#include <QFile>
#include <QMutexLocker>
#include <QTextCodec>

#include <cstdio>

// The codec name is read from m_format, not from the parameter, which has been moved from by then;
// m_format must therefore stay declared before m_codec.
CDailyLog::CDailyLog(Format format)
    : m_format(std::move(format)),
      m_codec(QTextCodec::codecForName(m_format.codec)),
      m_clock([] { return QDateTime::currentDateTime(); })
{
}

// append() calls the clock with the lock held, so a clock must not log through this object.
void CDailyLog::setClock(std::function<QDateTime()> clock)
{
    QMutexLocker locker(&m_mutex);
    m_clock = std::move(clock);
}

QString CDailyLog::levelText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("Debug:");
    case QtWarningMsg: return QStringLiteral("Warning:");
    case QtCriticalMsg: return QStringLiteral("Critical:");
    case QtFatalMsg: return QStringLiteral("Fatal:");
    // Info has no label, so such a line begins with the space that formatLine() puts after it.
    case QtInfoMsg: break;
    }
    return QString();
}

QString CDailyLog::formatLine(QtMsgType type, const QMessageLogContext &context,
                              const QString &message, const QDateTime &when)
{
    const QString location = QStringLiteral("File:(%1) Line:(%2)")
                                 .arg(QString::fromUtf8(context.file))
                                 .arg(context.line);
    const QString time = QStringLiteral("(%1)").arg(when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ddd")));
    // Joined, not substituted: arg() copies a long message many times over.
    const QChar space(QLatin1Char(' '));
    return levelText(type) + space + location + space + message + space + time;
}

// The path also marks the day: append() and outsiderFits() compare it with the one they remember,
// and a new date text starts both limits afresh.
QString CDailyLog::filePath(const QDateTime &when) const
{
    return m_format.folder() + QLatin1Char('/') + m_format.prefix
           + when.toString(m_format.dateFormat) + m_format.suffix;
}

QByteArray CDailyLog::encoded(const QString &line) const
{
    const QString text = line + QStringLiteral("\r\n");
    // Without a codec of the given name the file is written in UTF-8. The limits count these
    // encoded bytes, line end included.
    return m_codec ? m_codec->fromUnicode(text) : text.toUtf8();
}

void CDailyLog::setCapListener(CapListener listener)
{
    QMutexLocker locker(&m_mutex);
    m_capListener = std::move(listener);
}

QString CDailyLog::capNote(const QString &path) const
{
    return QStringLiteral("log stopped: the file of the day %1 reached its cap of %2 "
                          "bytes; the day's later lines are left out")
        .arg(path)
        .arg(m_format.maxBytesPerDay);
}

// Call with m_mutex held. The count lives in memory only, so it starts at 0 in each run, even when
// the day's file already holds outsiders' lines.
bool CDailyLog::outsiderFits(const QString &path, QFile &file, qint64 bytes, const QDateTime &now)
{
    if (path != m_outsiderPath) {
        m_outsiderPath = path;
        m_nOutsiderBytes = 0;
        m_bOutsidersStopped = false;
    }
    // Dividing first keeps the product small but rounds down to whole hundreds: a cap of 1050 at
    // 20 percent gives 10 * 20 = 200, and a cap below 100 gives 0.
    const qint64 share = m_format.maxBytesPerDay / 100 * m_format.outsiderPercent;
    if (m_nOutsiderBytes + bytes <= share) {
        m_nOutsiderBytes += bytes;
        return true;
    }
    if (!m_bOutsidersStopped) {
        m_bOutsidersStopped = true;
        const QString note = QStringLiteral("outsiders' lines stopped: they used their share of %1 bytes of the "
                                            "day's file; the day's later ones are left out, the site's own go on")
                                 .arg(share);
        const QByteArray noteLine = encoded(formatLine(QtWarningMsg, QMessageLogContext(), note, now));
        if (file.size() + noteLine.size() <= m_format.maxBytesPerDay)
            file.write(noteLine);
    }
    return false;
}

void CDailyLog::write(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtInfoMsg && !m_format.writeInfo)
        return;
    const QString note = append(type, context, message);
    if (note.isEmpty())
        return;
    // Told outside the lock: the listener may log, which comes back here.
    std::fprintf(stderr, "Warning: %s\n", note.toLocal8Bit().constData());
    std::fflush(stderr);
    CapListener listener;
    {
        QMutexLocker locker(&m_mutex);
        // A copy taken under the lock, so setCapListener() may replace the listener while this one
        // runs.
        listener = m_capListener;
    }
    if (listener)
        listener(note);
}

// Returns the cap note once for a day's path; an empty result covers a written line as well as one
// left out.
QString CDailyLog::append(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker locker(&m_mutex);
    const QDateTime now = m_clock();
    const QString path = filePath(now);
    // Once stopped, the day stays stopped, even for a line short enough to fit. A listener that
    // logs the note ends here too, instead of raising another note.
    if (path == m_stoppedPath)
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return QString();
    const QByteArray line = encoded(formatLine(type, context, message, now));
    if (COperationLog::isOutsider(context) && !outsiderFits(path, file, line.size(), now))
        return QString();
    // With a cap of 1000 and 950 bytes in the file, a line of 50 still goes in; one of 60 stops
    // the day. The note is then written past this check, so the file can end above the cap by less
    // than the note's length plus one.
    if (file.size() + line.size() <= m_format.maxBytesPerDay) {
        file.write(line);
        return QString();
    }
    m_stoppedPath = path;
    const QString note = capNote(path);
    // A file already at its cap carries the note of an earlier run.
    if (file.size() < m_format.maxBytesPerDay)
        file.write(encoded(formatLine(QtWarningMsg, QMessageLogContext(), note, now)));
    return note;
}
