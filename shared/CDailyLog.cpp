#include "CDailyLog.h"

#include <QFile>
#include <QMutexLocker>
#include <QTextCodec>
#include <QTextStream>

CDailyLog::CDailyLog(Format format)
    : m_format(std::move(format)),
      m_codec(QTextCodec::codecForName(m_format.codec)),
      m_clock([] { return QDateTime::currentDateTime(); })
{
}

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
    return QStringLiteral("%1 %2 %3 %4").arg(levelText(type), location, message, time);
}

QString CDailyLog::filePath(const QDateTime &when) const
{
    return m_format.folder() + QLatin1Char('/') + m_format.prefix
           + when.toString(m_format.dateFormat) + m_format.suffix;
}

void CDailyLog::write(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtInfoMsg && !m_format.writeInfo)
        return;
    QMutexLocker locker(&m_mutex);
    const QDateTime now = m_clock();
    QFile file(filePath(now));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    if (m_codec)
        stream.setCodec(m_codec);
    stream << formatLine(type, context, message, now) << "\r\n";
    stream.flush();
}
