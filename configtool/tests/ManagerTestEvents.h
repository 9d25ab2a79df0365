#pragma once

#include "CEvent.h"

#include <QCoreApplication>
#include <QTimerEvent>

// The add request the tree sends a manager: count items of a kind from first on.
inline CEvent addItemsEvent(int kind, int controller, int first, int count, int ioKey = 1)
{
    CEvent event;
    event.m_nCommand = 2;
    event.m_nIoKey = ioKey;
    event.m_uchKind = static_cast<quint8>(kind);
    event.m_uchControllerId = static_cast<quint8>(controller);
    event.m_uchAddress = static_cast<quint8>(first);
    event.m_nCount = count;
    return event;
}

// A transfer over the UDP link (command 0 download, 1 upload) of numbers
// first to last of one branch of a kind.
inline CEvent transferEvent(int command, int kind, int controller, int address, int first, int last)
{
    CEvent event;
    event.m_nCommand = command;
    event.m_nIoKey = 4;
    event.m_uchKind = static_cast<quint8>(kind);
    event.m_uchControllerId = static_cast<quint8>(controller);
    event.m_uchAddress = static_cast<quint8>(address);
    event.m_uchFirst = static_cast<quint8>(first);
    event.m_nLast = last;
    return event;
}

// One tick of a manager's quiet-save timer, as the timer itself would send it.
template <class Manager>
void quietSaveTick(Manager &manager)
{
    QTimerEvent event(manager.saveTimerId());
    QCoreApplication::sendEvent(&manager, &event);
}
