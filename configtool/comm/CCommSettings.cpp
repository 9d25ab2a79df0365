/*
 * Keeps one process-wide set of connection and project values behind static accessors, created on
 * first use, so a setter's change is seen by the next read anywhere.
 */
#include "CCommSettings.h"

#include <QEventLoop>
#include <QTimer>

namespace {

struct Values
{
    int mode = 0;
    int controllerType = 250;
    QString projectName;
    QString projectNote;
};

Values &values()
{
    static Values v;
    return v;
}

} // namespace

int CCommSettings::mode()
{
    return values().mode;
}

void CCommSettings::setMode(int mode)
{
    values().mode = mode;
}

int CCommSettings::controllerType()
{
    return values().controllerType;
}

void CCommSettings::setControllerType(int type)
{
    values().controllerType = type;
}

QString CCommSettings::projectName()
{
    return values().projectName;
}

QString CCommSettings::projectNote()
{
    return values().projectNote;
}

void CCommSettings::setProjectInfo(const QString &name, const QString &note)
{
    values().projectName = name;
    values().projectNote = note;
}

void CCommSettings::waitMs(int ms)
{
    if (ms <= 0)
        return;
    // The local loop keeps timers and sockets served while waiting, so other slots may run and
    // change these settings before the call returns.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
