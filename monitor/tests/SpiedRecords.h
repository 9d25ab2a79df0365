#pragma once

// The records a signal carried as its first argument, in the order it sent
// them; Record reads itself back from the QVariant (Record::fromVariant).
#include <QList>
#include <QSignalSpy>
#include <QVariant>

template <typename Record>
QList<Record> spiedRecords(const QSignalSpy &spy)
{
    QList<Record> records;
    for (const QList<QVariant> &arguments : spy)
        records.append(Record::fromVariant(arguments.at(0)));
    return records;
}
