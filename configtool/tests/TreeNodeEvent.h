#pragma once

#include "CEvent.h"
#include "TreeModel.h"

#include <QVariant>

// A node the project tree adds as the managers announce it: kind, controller,
// number and texts; the zones node (kind 10) carries 255 in m_uchFirst.
inline void addTreeNode(TreeModel *model, int kind, int controller, int loop, const QString &text1,
                        const QString &text2 = QString())
{
    CEvent event;
    event.m_nCommand = 2;
    event.m_uchKind = quint8(kind);
    event.m_uchControllerId = quint8(controller);
    event.m_uchAddress = quint8(loop);
    event.m_uchFirst = quint8(kind == 10 ? 255 : 0);
    event.m_strText1 = text1;
    event.m_strText2 = text2;
    model->receiveEvent(QVariant::fromValue(event));
}
