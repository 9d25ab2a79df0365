#pragma once

#include "CDevice.h"
#include "CEvent.h"

#include <QList>
#include <QString>

// Command texts of the HTTP transport: the UDP link's query texts in a
// shorter set, and a download text packed in one of its own.
class CHttpCommandText
{
public:
    // Empty unless the event is a query (command 1) of a kind the HTTP
    // controller answers.
    static QString query(const CEvent &event);
    // Empty for an empty queue.  A finished record text (record kinds 7 and
    // 8) or a loop record (kind 2) replaces everything packed before it.
    static QString download(const QList<CDevice> &records);
};
