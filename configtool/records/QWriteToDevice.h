/*
 * Declares a QObject base whose virtual hooks follow the course of an export, from its beginning
 * through titles, headers, rows and progress to its end.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// Base of the table writers: hooks a writer may implement for other targets.
// The workbook writer uses none of them.
class QWriteToDevice : public QObject
{
    Q_OBJECT

public:
    explicit QWriteToDevice(QObject *parent = nullptr);
    ~QWriteToDevice() override;

    // The hooks have empty bodies instead of being pure virtual, so a derived writer overrides
    // just those it needs and a call to another one does nothing.
    virtual void begin(const QString &target) { Q_UNUSED(target) }
    virtual void writeTitle(const QString &table, const QString &title) { Q_UNUSED(table) Q_UNUSED(title) }
    virtual void writeHeader(const QString &table, const QStringList &headers) { Q_UNUSED(table) Q_UNUSED(headers) }
    virtual void writeRow(const QString &table, const QStringList &cells) { Q_UNUSED(table) Q_UNUSED(cells) }
    virtual void writeValue(const QString &column, const QVariant &value) { Q_UNUSED(column) Q_UNUSED(value) }
    virtual void endTable(const QString &table, int rows) { Q_UNUSED(table) Q_UNUSED(rows) }
    virtual void reportProgress(const QString &table, int value) { Q_UNUSED(table) Q_UNUSED(value) }
    virtual void end(const QString &target, bool ok) { Q_UNUSED(target) Q_UNUSED(ok) }
};
