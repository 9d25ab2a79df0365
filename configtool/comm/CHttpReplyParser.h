#pragma once

#include "CEvent.h"

#include <QByteArray>
#include <QList>

// Reads the body of an HTTP controller reply: one "@Upload$<n>$<record>@"
// text, percent-encoded or not, whose record holds groups of fields; each
// group becomes an event with command 9.
class CHttpReplyParser
{
public:
    static QList<CEvent> parse(const QByteArray &body);
};
