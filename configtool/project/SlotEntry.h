#pragma once

#include <QString>

// One board slot of a controller as the project's slot tables keep it.
struct SlotEntry
{
    enum Kind : quint8 { DoubleLoop = 6, SingleLoop = 106, Empty = 99, NetworkCard = 7 };

    quint8 m_uchControllerId = 0;
    quint8 m_uchKind = Empty;
    quint8 m_uchSpare = 0;
    // The slot number, or the network node number of a network card.
    quint8 m_uchNumber = 0;
    QString m_strText1;
    QString m_strText2;
    // The running loop number of an odd slot; empty for an even slot.
    QString m_strText3;
};
