#pragma once

#include <QVariant>

// Conversions between the chart's axis values (numbers, times, dates,
// date-times) and plain numbers, shared by the limits and the painter.
// Times count milliseconds of the day, dates and date-times milliseconds
// since the epoch.
double variantToNumber(const QVariant &value);
QVariant numberToDateTimeVariant(qint64 msecsSinceEpoch);
QVariant numberToDateVariant(qint64 msecsSinceEpoch);
QVariant numberToTimeVariant(quint64 msecsOfDay);
