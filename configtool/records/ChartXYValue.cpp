/*
 * Puts every kind of axis value on one numeric scale, so that limits, tick labels and curve points
 * can share the same arithmetic, and turns results back into calendar values.
 */
#include "ChartXYValue.h"

#include <QDateTime>
#include <QTime>

double variantToNumber(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    {
        const QDateTime dateTime = value.toDateTime();
        return dateTime.isValid() ? static_cast<double>(dateTime.toMSecsSinceEpoch()) : 0;
    }
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        return static_cast<double>(time.hour() * 3600000 + time.minute() * 60000 + time.second() * 1000
                                   + time.msec());
    }
    default:
        break;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Text that is no number counts as 0, just like a real zero, so callers that must tell them
    // apart check the type first.
    return ok ? number : 0;
}

QVariant numberToDateTimeVariant(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
}

QVariant numberToDateVariant(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).date();
}

QVariant numberToTimeVariant(quint64 msecsOfDay)
{
    // Counts past one day wrap round: 90000000 ms gives 01:00, not an invalid time.
    const int hour = static_cast<int>((msecsOfDay % 86400000) / 3600000);
    const int minute = static_cast<int>((msecsOfDay % 3600000) / 60000);
    const int second = static_cast<int>((msecsOfDay % 60000) / 1000);
    const int msec = static_cast<int>(msecsOfDay % 1000);
    return QTime(hour, minute, second, msec);
}
