#pragma once

#include "CEvent.h"

#include <QCoreApplication>
#include <QString>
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

// A manager's grid edited as the table view edits it: the first two rows of
// a column, then again the first row's cell, and submitted. The second edit
// of the same cell keeps the value captured for undo by the first; false
// when it does not find it captured.
template <class Manager>
bool editTwiceAndSubmit(Manager &manager, int column, const QString &first, const QString &second)
{
    manager.beforeUpdate(0, column, 2);
    manager.receiveUpdate(first, 0, 2, column);
    manager.beforeUpdate(0, column, 1);
    if (!manager.alreadyCaptured())
        return false;
    manager.receiveUpdate(second, -1, 0, column);
    manager.DataSubmit();
    return true;
}
